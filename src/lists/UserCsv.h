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
// and, in the long form, "Email","FullName","escaped notes". Quotes and commas
// inside the fields are written as they stand.
QByteArray userCsvFields(const TUserList& user);

// The user CSV file: one line per user, each ended by CR LF.
QByteArray usersCsvText(const UserChainList& users);

// Reads one line of a user CSV file. The line is split at its first four commas
// without regard to quotes (so a comma inside a field shifts the fields after
// it, while the notes keep theirs); a field that begins and ends with a quote
// loses both. A line without a comma, or with nothing after it, is no user.
std::optional<TUserList> parseUserCsvLine(const QByteArray& line);
UserChainList parseUsersCsv(const QByteArray& text);

}  // namespace selvane
