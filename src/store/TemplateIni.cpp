/*
 * Converts the two template lists to and from template.ini sections, and loads and saves them for
 * an installation. On writing, templates inside the installation folder are named relative to it.
 * On reading, relative paths are joined to the current installation, and absolute paths into
 * another installation's template folders are redirected to the same file here when it exists.
 * TemplateLists::load first fills both lists from the template folders and selects row 0;
 * template.ini then replaces a list only when it holds at least one section for it.
 * checkedTemplatePath ties the selected row to the login-template check before a job runs.
 */
#include "store/TemplateIni.h"

#include "base/FileIo.h"
#include "base/TextFile.h"
#include "base/UserInteraction.h"
#include "engine/TemplateCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace selvane {

namespace {

// Sections are numbered from 0 in row order with no gaps, so readTemplateSections, which stops at
// the first missing number, reads back exactly count() rows; two single rows give Single0 and
// Single1.
void writeSections(IniFile& ini, const QByteArray& prefix, const TemplateList& list, const QString& installPath) {
    for (int n = 0; n < list.count(); ++n) {
        const QByteArray section = prefix + QByteArray::number(n);
        const TemplateEntry& entry = list.entries()[n];
        ini.writeString(section, "Name", entry.name.toLocal8Bit());
        ini.writeString(section, "File", QFile::encodeName(storedTemplatePath(entry.file, installPath)));
    }
}

// The path of a template below one of the two template folders, such as
// "style/singleuser/classic.htm", and the folder above them; empty when the
// file lies elsewhere.
struct TemplateFolderPath {
    QString relative;
    QString installation;
};

// Expects a cleaned path, since a doubled slash or ".." would hide the marker. lastIndexOf takes
// the innermost match, and only a file directly in the folder counts:
// "/opt/a/style/singleuser/classic.htm" gives relative "style/singleuser/classic.htm" and
// installation "/opt/a", while ".../style/singleuser/sub/x.htm" gives nothing.
TemplateFolderPath templateFolderPath(const QString& cleanFile) {
    for (const char* folder : {kSingleUserTemplateFolder, kMultiUserTemplateFolder}) {
        const QString marker = u'/' + QString::fromLatin1(folder) + u'/';
        const qsizetype at = cleanFile.lastIndexOf(marker);
        if (at < 0) continue;
        const QString name = cleanFile.mid(at + marker.size());
        if (name.isEmpty() || name.contains(u'/')) continue;
        // A match at position 0 leaves nothing to the left of the marker, so the installation is
        // the root "/".
        return {cleanFile.mid(at + 1), at == 0 ? QStringLiteral("/") : cleanFile.left(at)};
    }
    return {};
}

}  // namespace

// The prefix ends in a slash so that "/opt/ab/x.htm" is not taken as inside "/opt/a";
// "/opt/a/style/x.htm" with install "/opt/a" gives "style/x.htm". Relative paths and files outside
// are returned exactly as given, not cleaned.
QString storedTemplatePath(const QString& file, const QString& installPath) {
    if (installPath.isEmpty() || file.isEmpty()) return file;
    const QString clean = QDir::cleanPath(file);
    const QString prefix = QDir::cleanPath(installPath) + u'/';
    if (QFileInfo(clean).isAbsolute() && clean.startsWith(prefix)) return clean.mid(prefix.size());
    return file;
}

QString resolvedTemplatePath(const QString& stored, const QString& installPath) {
    if (installPath.isEmpty() || stored.isEmpty()) return stored;
    const QDir install(installPath);
    // A relative path always lies inside this installation, whether or not the file exists.
    if (QFileInfo(stored).isRelative()) return QDir::cleanPath(install.filePath(stored));
    const QString clean = QDir::cleanPath(stored);
    const TemplateFolderPath inFolder = templateFolderPath(clean);
    // Absolute paths outside both template folders, or inside this installation's own folders
    // (compared as cleaned paths), stay unchanged.
    if (inFolder.relative.isEmpty() || inFolder.installation == QDir::cleanPath(installPath)) return stored;
    const QString own = QDir::cleanPath(install.filePath(inFolder.relative));
    // Without the same template here there is nothing to redirect to, so the stored path is kept.
    if (!QFileInfo(own).isFile()) return stored;
    const bool anotherInstallation =
        QFileInfo(inFolder.installation + QStringLiteral("/help/index.html")).isFile();
    // The foreign folder counts as an installation when it has help/index.html; otherwise the path
    // is redirected only when the stored file is gone, so a user's own copy of a template folder
    // elsewhere keeps working.
    return anotherInstallation || !QFileInfo::exists(clean) ? own : stored;
}

IniFile templateIni(const TemplateList& single, const TemplateList& multi, const QString& installPath) {
    IniFile ini;
    writeSections(ini, "Single", single, installPath);
    writeSections(ini, "Multi", multi, installPath);
    return ini;
}

// Rows are collected first and set in one call, so an ini without <prefix>0 leaves the list and
// its folder rows untouched; setEntries also clears the selection.
void readTemplateSections(const IniFile& ini, const QByteArray& prefix, TemplateList& list,
                          const QString& installPath) {
    QList<TemplateEntry> entries;
    for (int n = 0;; ++n) {
        const QByteArray section = prefix + QByteArray::number(n);
        if (!ini.hasSection(section)) break;
        const QString file = QFile::decodeName(ini.readString(section, "File", {}));
        entries.append(TemplateEntry{QString::fromLocal8Bit(ini.readString(section, "Name", {})),
                                     resolvedTemplatePath(file, installPath)});
    }
    if (!entries.isEmpty()) list.setEntries(entries);
}

TemplateLists::TemplateLists(QObject* parent) : QObject(parent) {}

void TemplateLists::load(const InstallFolder& installFolder) {
    load(installFolder, installFolder.templateIni());
}

// Order matters: reset, fill from the folders, choose row 0, then let template.ini replace a list.
// setSelectedRow(0) on an empty list chooses none, and a list replaced from the ini ends with no
// row chosen until selectFromOptions or selectedTemplatePath chooses one.
void TemplateLists::load(const InstallFolder& installFolder, const QString& templateIniPath) {
    m_installPath = installFolder.path();
    m_single.setEntries({});
    m_multi.setEntries({});
    m_single.appendFolder(installFolder.filePath(QString::fromLatin1(kSingleUserTemplateFolder)));
    m_multi.appendFolder(installFolder.filePath(QString::fromLatin1(kMultiUserTemplateFolder)));
    m_single.setSelectedRow(0);
    m_multi.setSelectedRow(0);

    // A missing or unreadable template.ini leaves the folder rows in place.
    if (templateIniPath.isEmpty() || !QFileInfo::exists(templateIniPath)) return;
    const Result<QByteArray> bytes = readTextFile(templateIniPath);
    if (!bytes) return;
    const IniFile ini = IniFile::parse(*bytes);
    readTemplateSections(ini, "Single", m_single, m_installPath);
    readTemplateSections(ini, "Multi", m_multi, m_installPath);
}

// Relativizes against the given folder's path rather than the installation that was loaded.
Result<void> TemplateLists::save(const InstallFolder& installFolder) const {
    return writeFileAtomically(installFolder.templateIni(),
                               templateIni(m_single, m_multi, installFolder.path()).serialize());
}

// Relativizes against the path of the last load; before any load that path is empty and files are
// written as they are.
Result<void> TemplateLists::save(const QString& templateIniPath) const {
    return writeFileAtomically(templateIniPath, templateIni(m_single, m_multi, m_installPath).serialize());
}

void TemplateLists::selectFromOptions(int singleStyle, int multiStyle) {
    m_single.setSelectedRow(singleStyle);
    m_multi.setSelectedRow(multiStyle);
}

// Not const because selectedTemplatePath may choose row 0 and emit selectedRowChanged. The path is
// checked for the lock mode of the chosen password mode; on failure the check's message is shown
// and an empty path tells the caller to stop.
QString TemplateLists::checkedTemplatePath(bool singleMode, UserInteraction& ui) {
    const QString path = forMode(singleMode).selectedTemplatePath();
    const Result<void> checked =
        CheckLoginTemplateFile(path, singleMode ? LockMode::Single : LockMode::MultiUser);
    if (!checked) {
        ui.notify(MessageIcon::Error, checked.errorMessage());
        return {};
    }
    return path;
}

}  // namespace selvane
