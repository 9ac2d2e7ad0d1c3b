// User CSV files, read from arbitrary bytes.

#include "FuzzSupport.h"

#include "base/TextLines.h"
#include "lists/UserCsv.h"
#include "lists/UserList.h"

using namespace selvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text = selvane::fuzz::inputBytes(data, size);
    parseUserCsvLine(text);

    const UserChainList users = parseUsersCsv(text);
    FUZZ_CHECK(users.size() <= splitTextLines(text).size());

    // Exporting what was imported and importing it again gives the same users.
    const QByteArray exported = usersCsvText(users);
    FUZZ_CHECK(exported.size() <= 4 * text.size() + 16);
    FUZZ_CHECK(parseUsersCsv(exported) == users);

    UserList list;
    list.setUsers(users);
    FUZZ_CHECK(list.count() == users.size());
    return 0;
}
