#pragma once

#include <QString>

#include <initializer_list>

class QCheckBox;
class QDialog;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace selvane {

// The title and explanation at the top of a step panel, added to its layout.
// Returns the layout the step's own controls go into.
QVBoxLayout* makeStepLayout(QWidget* panel, const QString& panelName, QLabel*& logo,
                            const QString& logoName, const QString& logoText, QLabel*& content,
                            const QString& contentName, const QString& contentText);

QLabel* makeLabel(const QString& text, const QString& objectName, QWidget* parent);
QCheckBox* makeCheckBox(const QString& text, const QString& objectName, QWidget* parent);

// Tab moves through the widgets in the order given (their order on screen).
void setTabChain(std::initializer_list<QWidget*> widgets);

// Each time the dialog shows, the keyboard focus starts in this field, its
// text selected, whatever had the focus when the dialog last closed.
void focusOnShow(QDialog* dialog, QWidget* field);

// Turns a text of the system into a widget's text and back. Passwords and page
// texts are 8-bit bytes; widgets show them one character a byte.
QString shownText(const QByteArray& bytes);
QByteArray typedText(const QString& text);

}  // namespace selvane
