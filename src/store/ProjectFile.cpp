/*
 * Turns a project's options, lock target, file list and user list into an IniFile and reads them
 * back. projectIni fills [SELVANE] through writeOptions and writeLockTarget, then adds FILE<n> and
 * USER<n> entries; SaveProject serializes that text and writes it in one piece. LoadProject loads
 * the options through loadOptions first and, only when that succeeds, reads and parses the same
 * file again for the lists and the lock target. The lists and the target are replaced even when
 * nothing was loaded. A user list with repeated names is kept as read, with a warning.
 */
#include "store/ProjectFile.h"

#include "base/FileIo.h"
#include "base/TextFile.h"
#include "base/TextLines.h"
#include "base/UserInteraction.h"
#include "lists/FileList.h"
#include "lists/UserCsv.h"
#include "lists/UserList.h"
#include "lists/UserNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace selvane {

namespace {

// A field of a [USERLIST] value: shorter than 2 characters it is empty,
// otherwise it loses its first and last character, whatever they are.
QByteArray innerText(const QByteArray& field) {
    // For example "\"bob\"" (5 characters) gives bob, and a lone "x" gives an empty field.
    return field.size() < 2 ? QByteArray() : field.mid(1, field.size() - 2);
}

// Section names are matched without regard to case. The pointer refers into ini's own sections, so
// it stays usable only while ini is unchanged.
const IniFile::Section* findSection(const IniFile& ini, const QByteArray& name) {
    for (const IniFile::Section& section : ini.sections()) {
        if (section.name.compare(name, Qt::CaseInsensitive) == 0) return &section;
    }
    return nullptr;
}

// The values of a section in file order, one per key: a key written twice
// counts once, with its first value.
QList<QByteArray> valuesInFileOrder(const IniFile& ini, const QByteArray& name) {
    QList<QByteArray> values;
    const IniFile::Section* section = findSection(ini, name);
    if (!section) return values;
    QSet<QByteArray> seen;
    for (const IniFile::Entry& entry : section->entries) {
        // Keys are compared in lower case, so FILE0 and file0 count as one key.
        const QByteArray key = entry.key.toLower();
        if (seen.contains(key)) continue;
        seen.insert(key);
        values.append(entry.value);
    }
    return values;
}

}  // namespace

QByteArray projectUserValue(const TUserList& user) {
    return '"' + userCsvFields(user) + '"';
}

std::optional<TUserList> parseProjectUserValue(QByteArray value) {
    // A value this short, such as "\"\"", cannot hold a field and a comma.
    if (value.size() <= 2) return std::nullopt;
    // Only when both ends carry doubled quotes, one quote is taken off each end. That removes the
    // outer pair projectUserValue added, so the CSV reader sees the bare fields.
    if (value.startsWith("\"\"") && value.endsWith("\"\"")) {
        value = value.mid(1, value.size() - 2);
    }
    // Values written with their quotes doubled read back whole; values of
    // earlier versions that are not such CSV are split at their commas.
    if (std::optional<TUserList> user = userFromCsvFields(value)) return user;
    // The comma split below needs at least one comma with text after it.
    const qsizetype firstComma = value.indexOf(',');
    if (firstComma < 0 || firstComma + 1 >= value.size()) return std::nullopt;

    QByteArray fields[5];
    qsizetype start = 0;
    int field = 0;
    // At most four cuts are made, so the fifth field keeps any further commas. With fewer commas
    // the loop stops early and the rest goes into the current field. For example "\"a\",\"b\""
    // gives User a and Password b, with the other fields empty.
    for (; field < 4; ++field) {
        const qsizetype comma = value.indexOf(',', start);
        if (comma < 0) break;
        fields[field] = value.mid(start, comma - start);
        start = comma + 1;
    }
    fields[field] = value.mid(start);

    TUserList user;
    user.User = innerText(fields[0]);
    user.Password = innerText(fields[1]);
    user.Email = innerText(fields[2]);
    user.FullName = innerText(fields[3]);
    user.Notes = UnescapeNotes(innerText(fields[4]));
    return user;
}

void writeLockTarget(IniFile& ini, const LockTarget& target) {
    // A project that locks in place, as every project did before, keeps its text.
    if (!target.intoFolder && target.folder.isEmpty() && target.publicFiles.isEmpty()) return;
    // Both keys are written together once any part of the target is set. projectIni calls this
    // after writeOptions, so they follow the options.
    ini.writeBool(kOptionsSection, "LockIntoFolder", target.intoFolder);
    ini.writeString(kOptionsSection, "OutputFolder", QFile::encodeName(target.folder));
    if (!target.publicFiles.isEmpty()) {
        ini.writeString(kOptionsSection, "PublicFiles", target.publicFiles.join(u';').toUtf8());
    }
}

LockTarget readLockTarget(const IniFile& ini) {
    LockTarget target;
    target.intoFolder = ini.readBool(kOptionsSection, "LockIntoFolder", false);
    target.folder = QFile::decodeName(ini.readString(kOptionsSection, "OutputFolder", {}));
    // An into-folder target without a folder falls back to locking in place.
    if (target.folder.isEmpty()) target.intoFolder = false;
    const QString patterns = QString::fromUtf8(ini.readString(kOptionsSection, "PublicFiles", {}));
    // Patterns are trimmed and blank ones are dropped, so " *.css ; ;robots.txt" gives "*.css" and
    // "robots.txt".
    for (const QString& pattern : patterns.split(u';', Qt::SkipEmptyParts)) {
        if (!pattern.trimmed().isEmpty()) target.publicFiles.append(pattern.trimmed());
    }
    return target;
}

IniFile projectIni(const OptionSettings& options, const QStringList& files,
                   const UserChainList& users, const LockTarget& target) {
    IniFile ini;
    writeOptions(ini, options);
    writeLockTarget(ini, target);
    // Entries are numbered from 0 in list order. An empty list writes no key, so its section is
    // not created.
    for (qsizetype n = 0; n < files.size(); ++n) {
        ini.writeString(kFileListSection, "FILE" + QByteArray::number(n), QFile::encodeName(files[n]));
    }
    for (qsizetype n = 0; n < users.size(); ++n) {
        ini.writeString(kUserListSection, "USER" + QByteArray::number(n), projectUserValue(users[n]));
    }
    return ini;
}

Result<void> SaveProject(const QString& path, const OptionSettings& options, const FileList& files,
                         const UserList& users, const LockTarget& target) {
    // A project holds passwords in clear: a new one is the user's alone.
    WriteOptions write;
    write.newFileMode = 0600;
    // A write error is passed on as it is, and the returned FileStamp is not used.
    const Result<FileStamp> written =
        writeFileAtomically(path, projectIni(options, files.paths(), users.users(), target).serialize(), write);
    if (!written) return written.error();
    return {};
}

ProjectLists readProjectLists(const IniFile& ini, const QString& projectFolder) {
    ProjectLists lists;
    const QDir folder(projectFolder);
    for (const QByteArray& value : valuesInFileOrder(ini, kFileListSection)) {
        const QString path = QFile::decodeName(value);
        // Relative paths are joined to the folder only when both are non-empty. cleanPath then
        // folds "..", so folder /p and "../a.html" give /a.html.
        const bool relative = !path.isEmpty() && !projectFolder.isEmpty() && QDir::isRelativePath(path);
        lists.files.append(relative ? QDir::cleanPath(folder.filePath(path)) : path);
    }
    for (const QByteArray& value : valuesInFileOrder(ini, kUserListSection)) {
        // Values that parse as no user are skipped, so the users after them move up a row.
        if (std::optional<TUserList> user = parseProjectUserValue(value)) {
            lists.users.append(std::move(*user));
        }
    }
    return lists;
}

bool LoadProject(const QString& path, OptionSettings& options, FileList& files, UserList& users,
                 const InstallFolder& installFolder, UserInteraction& ui, TemplateCounts counts,
                 LockTarget* target) {
    // An empty path calls nothing and says nothing, and leaves the options untouched.
    const bool loaded = !path.isEmpty() && loadOptions(path, options, installFolder, ui, counts);
    ProjectLists lists;
    LockTarget lockTarget;
    if (loaded) {
        // If this second read fails, loaded stays true but the lists and the target stay empty.
        const Result<QByteArray> bytes = readTextFile(path);
        if (bytes) {
            const IniFile ini = IniFile::parse(*bytes);
            lists = readProjectLists(ini, QFileInfo(path).absolutePath());
            lockTarget = readLockTarget(ini);
        }
    }
    // The caller's target is overwritten in every case, with the default when nothing was read.
    if (target) *target = lockTarget;
    files.clear();
    // The list was saved from one that keeps case twins of distinct files.
    files.addPages(lists.files);
    files.refresh();
    users.setUsers(lists.users);
    // Loaded as it is, so that the user can mend the list; no job locks with it
    // meanwhile (CheckLockRequest).
    const UserChainList& shown = users.users();
    // The check uses the project's own UserCase option, and the rows in the message count from 1.
    if (const std::optional<SameNameRows> same = FindSameNames(shown, options.lock.UserCase)) {
        const QByteArray& name = shown[same->second].User;
        ui.notify(MessageIcon::Warning,
                  QStringLiteral("The user list of the project %1 has the user name \"%2\" on rows %3 and %4%5: each "
                                 "user needs a name of its own. Please change or remove one of them before "
                                 "locking.")
                      .arg(path, QString::fromUtf8(trimBlanks(name)))
                      .arg(same->first + 1)
                      .arg(same->second + 1)
                      .arg(SameNameNote(name, shown[same->first].User)));
    }
    // The result reports only the options load, not whether the lists were read.
    return loaded;
}

}  // namespace selvane
