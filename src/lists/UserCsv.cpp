#include "lists/UserCsv.h"

#include "base/TextLines.h"

namespace selvane {

namespace {

QByteArray unquoted(const QByteArray& field) {
    if (field.size() >= 2 && field.startsWith('"') && field.endsWith('"')) {
        return field.mid(1, field.size() - 2);
    }
    return field;
}

}  // namespace

QByteArray EscapeNotes(const QByteArray& notes) {
    QByteArray text;
    text.reserve(notes.size());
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
    notes.replace("\\n", "\n");
    return notes;
}

bool needsLongForm(const TUserList& user) {
    return !user.Email.isEmpty() || !user.FullName.isEmpty() || !EscapeNotes(user.Notes).isEmpty();
}

QByteArray userCsvFields(const TUserList& user) {
    QByteArray line = '"' + user.User + "\",\"" + user.Password + '"';
    if (needsLongForm(user)) {
        line += ",\"" + user.Email + "\",\"" + user.FullName + "\",\"" + EscapeNotes(user.Notes) + '"';
    }
    return line;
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
    const qsizetype firstComma = line.indexOf(',');
    if (firstComma < 0 || firstComma + 1 >= line.size()) return std::nullopt;

    QByteArray fields[5];
    fields[0] = line.left(firstComma);
    QByteArray rest = line.mid(firstComma + 1);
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
    for (const QByteArray& line : splitTextLines(text)) {
        if (std::optional<TUserList> user = parseUserCsvLine(line)) users.append(std::move(*user));
    }
    return users;
}

}  // namespace selvane
