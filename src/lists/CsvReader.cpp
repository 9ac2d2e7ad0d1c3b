/*
 * Parses CSV bytes into records with a single forward cursor. records() loops over lines,
 * readField reads one field and hands quoted ones to readQuoted, and skipLineBreak moves past one
 * line break while counting lines for records and error messages. The cursor and the line count
 * are the parser's only state, so each parser reads its text once.
 */
#include "lists/CsvReader.h"

#include <optional>

namespace selvane {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

class CsvParser {
public:
    explicit CsvParser(const QByteArray& text) : m_text(text) {
        if (m_text.startsWith("\xEF\xBB\xBF"))
            m_at = 3;
    }

    Result<QList<CsvRecord>> records() {
        QList<CsvRecord> records;
        while (m_at < m_text.size()) {
            // A record never starts on a line break, so blank lines yield no empty records.
            if (atLineBreak()) {  // an empty line
                skipLineBreak();
                continue;
            }
            CsvRecord record;
            record.line = m_line;
            // A comma just before a line break or the end still yields a field: "a," gives the
            // fields "a" and "".
            while (true) {
                Result<QByteArray> field = readField();
                if (!field)
                    return field.error();
                record.fields.append(std::move(field).value());
                if (m_at < m_text.size() && m_text[m_at] == ',') {
                    ++m_at;
                    continue;
                }
                break;
            }
            skipLineBreak();
            records.append(std::move(record));
        }
        return records;
    }

private:
    bool atLineBreak() const {
        return m_at < m_text.size() && (m_text[m_at] == '\r' || m_text[m_at] == '\n');
    }

    // CR LF counts as one break and one line; a lone CR or a lone LF also counts as one.
    void skipLineBreak() {
        if (m_at >= m_text.size())
            return;
        if (m_text[m_at] == '\r' && m_at + 1 < m_text.size() && m_text[m_at + 1] == '\n')
            ++m_at;
        ++m_at;
        ++m_line;
    }

    Error errorHere(const QString& what) const {
        return Error{QStringLiteral("line %1: %2").arg(m_line).arg(what)};
    }

    // Blanks are skipped only to look for an opening quote; an unquoted field is read from the
    // cursor and trimmed afterwards, so "  a b  " gives "a b".
    Result<QByteArray> readField() {
        qsizetype start = m_at;
        while (start < m_text.size() && isBlank(m_text[start]))
            ++start;
        if (start < m_text.size() && m_text[start] == '"') {
            m_at = start + 1;
            return readQuoted();
        }
        QByteArray field;
        while (m_at < m_text.size() && m_text[m_at] != ',' && !atLineBreak()) {
            if (m_text[m_at] == '"')
                return errorHere(QStringLiteral("a quote inside a field that is not quoted"));
            field += m_text[m_at++];
        }
        qsizetype from = 0;
        qsizetype to = field.size();
        while (from < to && isBlank(field[from]))
            ++from;
        while (to > from && isBlank(field[to - 1]))
            --to;
        return field.mid(from, to - from);
    }

    // Counts lines inside the field so later records keep their right numbers, but an unclosed
    // quote is reported at the line it opened on; a doubled quote inside yields one quote.
    Result<QByteArray> readQuoted() {
        const int opened = m_line;
        QByteArray field;
        while (true) {
            if (m_at >= m_text.size()) {
                return Error{QStringLiteral("line %1: a quote that is never closed").arg(opened)};
            }
            const char c = m_text[m_at++];
            if (c == '"') {
                if (m_at < m_text.size() && m_text[m_at] == '"') {
                    field += '"';
                    ++m_at;
                    continue;
                }
                break;
            }
            if (c == '\n' || (c == '\r' && !(m_at < m_text.size() && m_text[m_at] == '\n')))
                ++m_line;
            field += c;
        }
        while (m_at < m_text.size() && isBlank(m_text[m_at]))
            ++m_at;
        // After the closing quote and any blanks, only a comma, a line break or the end may
        // follow.
        if (m_at < m_text.size() && m_text[m_at] != ',' && !atLineBreak()) {
            return errorHere(QStringLiteral("text after the closing quote of a field"));
        }
        return field;
    }

    const QByteArray& m_text;
    qsizetype m_at = 0;
    int m_line = 1;
};

}  // namespace

Result<QList<CsvRecord>> readCsvRecords(const QByteArray& text) {
    return CsvParser(text).records();
}

// A line holding a break, or one that yields no record (an empty line), gives nothing.
std::optional<QList<QByteArray>> csvLineFields(const QByteArray& line) {
    if (line.contains('\r') || line.contains('\n'))
        return std::nullopt;
    const Result<QList<CsvRecord>> records = readCsvRecords(line);
    if (!records || records->size() != 1)
        return std::nullopt;
    return records->first().fields;
}

// Example: a"b becomes "a""b".
QByteArray csvQuoted(const QByteArray& field) {
    QByteArray quoted = field;
    quoted.replace("\"", "\"\"");
    return '"' + quoted + '"';
}

}  // namespace selvane
