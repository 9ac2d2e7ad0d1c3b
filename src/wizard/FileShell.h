#pragma once

#include <QString>

class QWidget;

namespace selvane {

class WizardInteraction;

// What the desktop offers for a file, without a shell: every path goes to the
// program as one argument, never through a command interpreter.
class FileShell {
public:
    FileShell(WizardInteraction& ui, QWidget* owner) : m_ui(ui), m_owner(owner) {}

    // The default program of the file (for a page, the web browser).
    void OpenFile(const QString& path);
    // The user's editor (VISUAL, else EDITOR), else the desktop's program for
    // plain text; never the browser. Says so when there is none.
    void EditWithEditor(const QString& path);
    // Server pages are edited as plain text: Notepad where it exists, else as
    // EditWithEditor.
    void EditInNotepad(const QString& path);
    // The file's properties in a dialog of our own.
    void ShowFileProperties(const QString& path);

    // Whether a page is protected on the server (.php, .asp, .aspx in any case).
    static bool isServerPage(const QString& path);

private:
    WizardInteraction& m_ui;
    QWidget* m_owner;
};

}  // namespace selvane
