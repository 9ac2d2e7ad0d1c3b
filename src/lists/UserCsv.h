#pragma once

#include "base/Result.h"
#include "lists/TUserList.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace selvane {

// Notes on one line: CR becomes backslash "r" and LF backslash "n"; nothing else
// is escaped, so a note that already holds those pairs does not come back as it
// was.
QByteArray EscapeNotes(const QByteArray& notes);
QByteArray UnescapeNotes(const QByteArray& text);

// Whether a user is written with all five fields rather than name and password.
bool needsLongForm(const TUserList& user);

// One user as a line of quoted fields without a line break: "User","Password",
// and, in the long form, "Email","FullName","escaped notes". A quote inside a
// field is doubled, so that commas and quotes in passwords read back as they
// were (userFromCsvFields).
QByteArray userCsvFields(const TUserList& user);

// A user of a line of two to five quoted CSV fields (RFC 4180, see
// csvLineFields), as userCsvFields writes them; nothing when the line is not
// such CSV or does not begin and end with a quote.
std::optional<TUserList> userFromCsvFields(const QByteArray& line);

// The user CSV file: one line per user, each ended by CR LF.
QByteArray usersCsvText(const UserChainList& users);

// Reads one line of a user CSV file: as CSV fields (userFromCsvFields) when
// it is such CSV; otherwise, as lines written by earlier versions may be, it
// is split at its first four commas without regard to quotes, and a field
// that begins and ends with a quote loses both. A line without a comma, or
// with nothing after it, is no user.
std::optional<TUserList> parseUserCsvLine(const QByteArray& line);
UserChainList parseUsersCsv(const QByteArray& text);

// Reads a user list as a CSV file (RFC 4180, see readCsvRecords) for a job
// that locks with it: columns in the order "user", "password", "email",
// "full name", "notes", or in the order a first row of column names gives
// (it needs a user or name column and a password column; names are matched
// without regard to case). Every row that cannot be used (no name, no
// password, too many fields, a name given twice, also as another spelling
// of one name when names ignore letter case, see UserNameKey) is named with
// its line number, and then the error lists them all: no user of a bad list
// is used.
Result<UserChainList> readUsersCsvStrict(const QByteArray& text, bool ignoreCase);

}  // namespace selvane
