#pragma once

#include "base/InstallFolder.h"
#include "base/Result.h"
#include "store/IniFile.h"
#include "store/OptionsStore.h"
#include "store/TemplateList.h"

#include <QObject>
#include <QString>

namespace selvane {

// Where the login templates lie below the installation folder. The installation
// ships classic.htm, classicyellow.htm, classicblack.htm and textonly.htm in
// each of the two folders.
inline constexpr char kSingleUserTemplateFolder[] = "style/singleuser";
inline constexpr char kMultiUserTemplateFolder[] = "style/multiusers";
inline constexpr const char* kShippedTemplateFiles[] = {"classic.htm", "classicyellow.htm",
                                                        "classicblack.htm", "textonly.htm"};

// How template.ini names a template file: one inside the installation folder by
// its path relative to it, so that whichever copy of the program reads the file
// finds the template in its own installation; any other file by its path.
QString storedTemplatePath(const QString& file, const QString& installPath);

// The file a path from template.ini names for the installation at installPath:
// a relative path lies inside it. An absolute path into the template folders of
// another installation (a folder that also holds help/index.html, or a file
// that is gone) names the same template of this installation when it has one;
// the user's own templates stay where they are.
QString resolvedTemplatePath(const QString& stored, const QString& installPath);

// template.ini: a section Single<N> per row of the single-password list, then
// Multi<N> per row of the multi-user list, N from 0 without gaps, each with
// Name before File; files as storedTemplatePath writes them (installPath empty:
// as they are).
IniFile templateIni(const TemplateList& single, const TemplateList& multi, const QString& installPath = {});

// Reads the rows of one list (prefix "Single" or "Multi") while the sections
// <prefix>0, <prefix>1, ... exist; the first missing N ends the list. Missing
// keys read as empty texts. When <prefix>0 is missing the list keeps its rows.
// Files are resolved by resolvedTemplatePath (installPath empty: as they are).
void readTemplateSections(const IniFile& ini, const QByteArray& prefix, TemplateList& list,
                          const QString& installPath = {});

// Both template lists of the installation.
class TemplateLists : public QObject {
    Q_OBJECT

public:
    explicit TemplateLists(QObject* parent = nullptr);

    TemplateList& single() { return m_single; }
    TemplateList& multi() { return m_multi; }
    const TemplateList& single() const { return m_single; }
    const TemplateList& multi() const { return m_multi; }
    TemplateList& forMode(bool singleMode) { return singleMode ? m_single : m_multi; }

    // Start-up: both folders, row 0 of each non-empty list chosen, then
    // template.ini when it exists. Missing folders and files are passed over.
    void load(const InstallFolder& installFolder);
    // The same with the template.ini at the given path (none when empty).
    void load(const InstallFolder& installFolder, const QString& templateIniPath);
    // Closing: template.ini is replaced by the rows of both lists, the templates
    // of the installation that was loaded named relative to it.
    Result<void> save(const InstallFolder& installFolder) const;
    Result<void> save(const QString& templateIniPath) const;

    // What the options need to know to choose rows.
    TemplateCounts counts() const { return {m_single.count(), m_multi.count()}; }
    // Chooses the rows the options name (SingleStyle, MultiStyle).
    void selectFromOptions(int singleStyle, int multiStyle);

    // The checked template of a password mode for the next step and the job: an
    // empty list, a missing file or one that cannot give a working login form
    // (CheckLoginTemplateFile) is reported and gives an empty path.
    QString checkedTemplatePath(bool singleMode, UserInteraction& ui);

private:
    TemplateList m_single;
    TemplateList m_multi;
    QString m_installPath;
};

}  // namespace selvane
