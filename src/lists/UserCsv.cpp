/*
 * Converts users to and from CSV text at two levels of strictness. usersCsvText writes each user
 * with userCsvFields in the short or long form and escapes line breaks in the notes. parseUsersCsv
 * reads loosely: each line is tried as proper CSV and otherwise split at commas, and lines that
 * give no user are dropped. readUsersCsvStrict parses whole records, maps columns by an optional
 * header row and gathers every bad row, so a list with any bad row gives no users at all.
 */
#include "lists/UserCsv.h"

#include "base/TextLines.h"
#include "lists/CsvReader.h"
#include "lists/UserNames.h"

#include <QHash>

namespace selvane {

namespace {

QByteArray unquoted(const QByteArray& field) {
    // Only one quote at each end is removed, and doubled quotes inside are kept as they are. A
    // lone `"` of one byte stays unchanged.
    if (field.size() >= 2 && field.startsWith('"') && field.endsWith('"')) {
        return field.mid(1, field.size() - 2);
    }
    return field;
}

}  // namespace

QByteArray EscapeNotes(const QByteArray& notes) {
    QByteArray text;
    text.reserve(notes.size());
    // Each CR or LF becomes two bytes: "a", CR, LF, "b" is written as the six bytes a\r\nb.
    for (const char c : notes) {
        if (c == '\r') {
            text += "\\r";
        } else if (c == '\n') {
            text += "\\n";
        } else {
            text += c;
        }
    }
    return text;
}

QByteArray UnescapeNotes(const QByteArray& text) {
    QByteArray notes = text;
    // Two passes, each over the whole text, as the notes were always read back.
    notes.replace("\\r", "\r");
    // Each replace runs over the whole text: a note whose own text holds a backslash and "r" reads
    // back with a CR there.
    notes.replace("\\n", "\n");
    return notes;
}

bool needsLongForm(const TUserList& user) {
    // Escaping keeps an empty note empty, so a user with only a name and a password is written in
    // the two-field form.
    return !user.Email.isEmpty() || !user.FullName.isEmpty() || !EscapeNotes(user.Notes).isEmpty();
}

QByteArray userCsvFields(const TUserList& user) {
    QByteArray line = csvQuoted(user.User) + ',' + csvQuoted(user.Password);
    if (needsLongForm(user)) {
        line += ',' + csvQuoted(user.Email) + ',' + csvQuoted(user.FullName) + ',' + csvQuoted(EscapeNotes(user.Notes));
    }
    return line;
}

std::optional<TUserList> userFromCsvFields(const QByteArray& line) {
    // This check sends a line that is not fully quoted, such as an old unquoted one, straight to
    // the comma split in parseUserCsvLine.
    if (!line.startsWith('"') || !line.endsWith('"')) return std::nullopt;
    const std::optional<QList<QByteArray>> fields = csvLineFields(line);
    // value() gives an empty array for a missing index, so a line of two to four fields leaves the
    // later fields empty.
    if (!fields || fields->size() < 2 || fields->size() > 5) return std::nullopt;
    TUserList user;
    user.User = fields->value(0);
    user.Password = fields->value(1);
    user.Email = fields->value(2);
    user.FullName = fields->value(3);
    user.Notes = UnescapeNotes(fields->value(4));
    // A line whose name and password are both empty gives no user here, and parseUserCsvLine then
    // tries it with the comma split.
    if (user.User.isEmpty() && user.Password.isEmpty()) return std::nullopt;
    return user;
}

QByteArray usersCsvText(const UserChainList& users) {
    QByteArray text;
    for (const TUserList& user : users) {
        text += userCsvFields(user) + "\r\n";
    }
    return text;
}

std::optional<TUserList> parseUserCsvLine(const QByteArray& line) {
    if (line.isEmpty()) return std::nullopt;
    if (std::optional<TUserList> user = userFromCsvFields(line)) return user;
    const qsizetype firstComma = line.indexOf(',');
    // "abc" has no comma and "abc," has nothing after its comma, so neither gives a user.
    if (firstComma < 0 || firstComma + 1 >= line.size()) return std::nullopt;

    QByteArray fields[5];
    fields[0] = line.left(firstComma);
    QByteArray rest = line.mid(firstComma + 1);
    // This loop takes up to three more commas, so the notes keep every comma after the fourth:
    // "a,b,c,d,e,f" gives the notes "e,f". When the text runs out early, the later fields stay
    // empty.
    for (int field = 1; field < 4 && !rest.isEmpty(); ++field) {
        const qsizetype comma = rest.indexOf(',');
        if (comma < 0) {
            fields[field] = rest;
            rest.clear();
        } else {
            fields[field] = rest.left(comma);
            rest = rest.mid(comma + 1);
        }
    }
    fields[4] = rest;

    TUserList user;
    user.User = unquoted(fields[0]);
    user.Password = unquoted(fields[1]);
    user.Email = unquoted(fields[2]);
    user.FullName = unquoted(fields[3]);
    user.Notes = UnescapeNotes(unquoted(fields[4]));
    return user;
}

UserChainList parseUsersCsv(const QByteArray& text) {
    UserChainList users;
    // Empty lines give no user and are skipped.
    for (const QByteArray& line : splitTextLines(text)) {
        if (std::optional<TUserList> user = parseUserCsvLine(line)) users.append(std::move(*user));
    }
    return users;
}

namespace {

enum class UserColumn { User, Password, Email, FullName, Notes, Other };

UserColumn columnNamed(const QByteArray& name) {
    const QByteArray key = name.trimmed().toLower();
    // Names are compared after trimming and QByteArray's ASCII lower-casing: " E-Mail " maps to
    // the email column.
    if (key == "user" || key == "username" || key == "user name" || key == "name" || key == "login") {
        return UserColumn::User;
    }
    if (key == "password" || key == "passwd" || key == "pass") return UserColumn::Password;
    if (key == "email" || key == "e-mail" || key == "mail") return UserColumn::Email;
    if (key == "full name" || key == "fullname") return UserColumn::FullName;
    if (key == "notes" || key == "note") return UserColumn::Notes;
    return UserColumn::Other;
}

// The columns that a first row of column names gives, or nothing when the
// first row is a user.
std::optional<QList<UserColumn>> headerColumns(const QList<QByteArray>& fields) {
    QList<UserColumn> columns;
    for (const QByteArray& field : fields) columns.append(columnNamed(field));
    // The first row counts as a header only if it names both a user column and a password column.
    if (!columns.contains(UserColumn::User) || !columns.contains(UserColumn::Password)) return std::nullopt;
    return columns;
}

}  // namespace

Result<UserChainList> readUsersCsvStrict(const QByteArray& text, bool ignoreCase) {
    const Result<QList<CsvRecord>> records = readCsvRecords(text);
    if (!records) return Error{QStringLiteral("The user list is not valid CSV: ") + records.errorMessage()};

    // Without a header the columns are taken in this fixed order.
    QList<UserColumn> columns{UserColumn::User, UserColumn::Password, UserColumn::Email, UserColumn::FullName,
                              UserColumn::Notes};
    qsizetype first = 0;
    // Text with no records skips the header test and ends in the "holds no user" error.
    if (!records->isEmpty()) {
        if (std::optional<QList<UserColumn>> header = headerColumns(records->first().fields)) {
            columns = *header;
            first = 1;
        }
    }

    UserChainList users;
    QStringList problems;
    // The line and spelling of each name met, by its compared form.
    QHash<QByteArray, std::pair<int, QByteArray>> lineOfName;
    for (qsizetype i = first; i < records->size(); ++i) {
        const CsvRecord& record = records->at(i);
        // Rows with fewer fields than there are columns are accepted and their missing fields stay
        // empty. With a three-column header, a row of four fields is refused.
        if (record.fields.size() > columns.size()) {
            problems.append(QStringLiteral("line %1: %2 fields, where a user has at most %3")
                                .arg(record.line)
                                .arg(record.fields.size())
                                .arg(columns.size()));
            continue;
        }
        TUserList user;
        for (qsizetype c = 0; c < record.fields.size(); ++c) {
            const QByteArray& field = record.fields[c];
            // A column named Other is dropped. If a header names the user column twice, the later
            // field wins.
            switch (columns[c]) {
                case UserColumn::User: user.User = field; break;
                case UserColumn::Password: user.Password = field; break;
                case UserColumn::Email: user.Email = field; break;
                case UserColumn::FullName: user.FullName = field; break;
                case UserColumn::Notes: user.Notes = UnescapeNotes(field); break;
                case UserColumn::Other: break;
            }
        }
        // A name of blanks only counts as missing, but an accepted name is stored untrimmed.
        if (user.User.trimmed().isEmpty()) {
            problems.append(QStringLiteral("line %1: no user name").arg(record.line));
            continue;
        }
        if (user.Password.trimmed().isEmpty()) {
            problems.append(QStringLiteral("line %1: no password for the user %2")
                                .arg(record.line)
                                .arg(QString::fromUtf8(user.User)));
            continue;
        }
        // The key decides what counts as the same name: with ignoreCase, "Bob" and "bob" have one
        // key.
        const QByteArray key = UserNameKey(user.User, ignoreCase);
        if (const auto earlier = lineOfName.constFind(key); earlier != lineOfName.cend()) {
            problems.append(QStringLiteral("line %1: the user %2 is on line %3 already%4")
                                .arg(record.line)
                                .arg(QString::fromUtf8(trimBlanks(user.User)))
                                .arg(earlier->first)
                                .arg(SameNameNote(user.User, earlier->second)));
            continue;
        }
        // Only accepted rows are recorded, so a refused row never makes a later row count as a
        // duplicate.
        lineOfName.insert(key, {record.line, user.User});
        users.append(std::move(user));
    }
    // Any problem discards every user read, and the error names each bad row on a line of its own.
    if (!problems.isEmpty()) {
        return Error{QStringLiteral("The user list has rows that cannot be used; nothing was locked:\n") +
                     problems.join(u'\n')};
    }
    if (users.isEmpty()) return Error{QStringLiteral("The user list holds no user.")};
    return users;
}

}  // namespace selvane
