#pragma once

#include "base/InstallFolder.h"
#include "base/Result.h"
#include "lists/TUserList.h"
#include "store/IniFile.h"
#include "store/OptionsStore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace selvane {

class FileList;
class UserInteraction;
class UserList;

inline constexpr char kFileListSection[] = "FILELIST";
inline constexpr char kUserListSection[] = "USERLIST";

// A user as a project holds it: the user's CSV fields (two, or five when there
// is an e-mail address, a full name or notes) wrapped in one more pair of
// quotes.
QByteArray projectUserValue(const TUserList& user);

// Reads a [USERLIST] value back. Values of 2 characters or fewer, and values
// without a comma or with nothing after it, are no user. The value is split at
// its first four commas without regard to quotes; a field shorter than 2
// characters becomes empty, a longer one loses its first and last character.
std::optional<TUserList> parseProjectUserValue(QByteArray value);

// Where a project's pages are locked: in place (with backups beside them), or
// into an output folder. Kept in [SELVANE] after the options as LockIntoFolder
// and OutputFolder; a project without them locks in place. PublicFiles holds
// the patterns of the site's files a strong job into the folder copies as they
// are, separated by ";".
struct LockTarget {
    bool intoFolder = false;
    QString folder;
    QStringList publicFiles = {};

    friend bool operator==(const LockTarget&, const LockTarget&) = default;
};

void writeLockTarget(IniFile& ini, const LockTarget& target);
LockTarget readLockTarget(const IniFile& ini);

// The project text: [SELVANE] with the options (and the lock target), then
// [FILELIST] with FILE<n> and [USERLIST] with USER<n>, each section only when
// it has entries.
IniFile projectIni(const OptionSettings& options, const QStringList& files,
                   const UserChainList& users, const LockTarget& target = {});

// Writes a project file in one piece.
Result<void> SaveProject(const QString& path, const OptionSettings& options, const FileList& files,
                         const UserList& users, const LockTarget& target = {});

// The files and users of a project, in the order the file holds them. A
// relative file path is taken from the project's folder (when it is given);
// absolute ones stay as they are.
struct ProjectLists {
    QStringList files;
    UserChainList users;
};
ProjectLists readProjectLists(const IniFile& ini, const QString& projectFolder = {});

// Loads a project: the options (a missing file says "Config File Not Found:
// <path>"), then the file list and the users, both emptied first. A file that
// cannot be found or read leaves both lists empty. Returns whether the file was
// read.
bool LoadProject(const QString& path, OptionSettings& options, FileList& files, UserList& users,
                 const InstallFolder& installFolder, UserInteraction& ui,
                 TemplateCounts counts = {}, LockTarget* target = nullptr);

}  // namespace selvane
