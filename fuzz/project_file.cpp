// Project files: the file list and the users of a project, read from
// arbitrary bytes into the list models as loading a project does.

#include "FuzzSupport.h"

#include "lists/FileList.h"
#include "lists/UserList.h"
#include "store/IniFile.h"
#include "store/OptionsStore.h"
#include "store/ProjectFile.h"

using namespace selvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text = selvane::fuzz::inputBytes(data, size);
    if (const std::optional<TUserList> user = parseProjectUserValue(text)) {
        // A user value keeps its bytes: no field is longer than the value.
        FUZZ_CHECK(user->User.size() + user->Password.size() + user->Email.size() +
                       user->FullName.size() <= text.size());
        FUZZ_CHECK(user->Notes.size() <= text.size());
    }

    const IniFile ini = IniFile::parse(text);
    OptionSettings options;
    readOptions(ini, options);
    const ProjectLists lists = readProjectLists(ini);

    // Saving what was read and reading it again gives the same lists.
    const ProjectLists again =
        readProjectLists(IniFile::parse(projectIni(options, lists.files, lists.users).serialize()));
    if (!selvane::fuzz::anyStartsWithByteOrderMark(lists.files)) {
        FUZZ_CHECK(again.files == lists.files);
    }
    FUZZ_CHECK(again.users == lists.users);

    FileList files;
    files.addAll(lists.files);
    FUZZ_CHECK(files.count() <= lists.files.size());
    UserList users;
    users.setUsers(lists.users);
    FUZZ_CHECK(users.count() == lists.users.size());
    return 0;
}
