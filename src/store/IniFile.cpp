/*
 * Keeps an INI text as ordered sections of ordered entries, and answers lookups through hash
 * indexes built beside them. parse splits the text into lines, opens or reopens a section at each
 * bracketed line and appends each key=value line to the current one; serialize writes the lists
 * back out in the same order. Reads go through value(), which finds a section and then the first
 * entry of a key by their ASCII-lowercased names. The typed readers turn that text into numbers or
 * yes/no values with parseIniInteger and parseIniBool, and fall back on anything unreadable.
 * writeString replaces the first entry of a key or appends one, keeping m_sections and both
 * indexes in step.
 */
#include "store/IniFile.h"

#include "base/TextLines.h"

#include <algorithm>
#include <limits>

namespace selvane {

namespace {

// Names match without regard to the case of ASCII letters, as
// QByteArray::compare(..., Qt::CaseInsensitive) matches them.
QByteArray foldedName(const QByteArray& name) {
    QByteArray folded = name;
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

// The value of one hexadecimal digit in either letter case, or -1 for any other character; decimal
// parsing turns away 10 to 15 through the base check.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Reads an optional sign, then an optional base marker, then digits into a 64-bit magnitude. For
// example, "-12" gives -12, "0x1F" and "$1f" give 31, and "0x", "-" or "" give no integer because
// no digit follows.
std::optional<int> parseIniInteger(const QByteArray& text) {
    qsizetype pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        negative = text[pos] == '-';
        ++pos;
    }
    int base = 10;
    if (pos < text.size() && text[pos] == '$') {
        base = 16;
        ++pos;
    } else if (pos + 1 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
        base = 16;
        pos += 2;
    }
    if (pos >= text.size()) return std::nullopt;

    long long magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const int digit = hexDigit(text[pos]);
        if (digit < 0 || digit >= base) return std::nullopt;
        magnitude = magnitude * base + digit;
        // Stopping once the magnitude passes 2^32 keeps it far from overflowing long long, however
        // many digits follow; a decimal 4294967296 still gets through here and is refused by the
        // range check below.
        if (magnitude > 0x100000000LL) return std::nullopt;
    }
    // Hexadecimal text names the 32 bits as they stand ("$FFFFFFFF" is -1).
    if (base == 16 && magnitude <= 0xFFFFFFFFLL) {
        const auto bits = static_cast<quint32>(magnitude);
        const auto value = static_cast<qint32>(bits);
        // A sign in front of hexadecimal text negates the 32-bit value, so "-$FFFFFFFF" reads as
        // -1 and is then negated to 1.
        return negative ? static_cast<int>(-static_cast<long long>(value)) : value;
    }
    // Decimal text, and hexadecimal text above 0xFFFFFFFF, must fit an int: "-2147483648" is
    // accepted and "2147483648" is not.
    const long long value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

std::optional<bool> parseIniBool(const QByteArray& text) {
    // Numbers are tried first, so "0x0" and "$00" read as false and "-3" reads as true.
    if (const std::optional<int> number = parseIniInteger(text)) return *number != 0;
    const QByteArray word = foldedName(text);
    if (word == "true" || word == "yes") return true;
    if (word == "false" || word == "no") return false;
    return std::nullopt;
}

// Lines before the first section header have no section to go into and are dropped.
IniFile IniFile::parse(const QByteArray& text) {
    IniFile ini;
    qsizetype current = -1;
    for (const QByteArray& rawLine : splitTextLines(text)) {
        const QByteArray line = trimBlanks(rawLine);
        if (line.isEmpty() || line.startsWith(';')) continue;
        // A repeated header reopens the earlier section, so its keys join that section's entries;
        // "[]" names a section with an empty name.
        if (line.startsWith('[') && line.endsWith(']') && line.size() >= 2) {
            const QByteArray name = trimBlanks(line.mid(1, line.size() - 2));
            current = ini.sectionIndex(name);
            if (current < 0) current = ini.appendSection(name);
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        // Lines with no '=', or starting with one, are skipped; a value may hold further '='
        // signs, since only the first one splits the line.
        if (current < 0 || equals <= 0) continue;
        const QByteArray key = trimBlanks(line.left(equals));
        if (key.isEmpty()) continue;
        ini.appendEntry(current, key, trimBlanks(line.mid(equals + 1)));
    }
    return ini;
}

QByteArray IniFile::serialize() const {
    // A line break inside a value would end the line early and turn the rest
    // into a key of its own, so it is written as a blank.
    const auto oneLine = [](QByteArray text) {
        return text.replace('\r', ' ').replace('\n', ' ');
    };
    QByteArray out;
    for (const Section& section : m_sections) {
        out += '[' + oneLine(section.name) + "]\r\n";
        for (const Entry& entry : section.entries) {
            out += oneLine(entry.key) + '=' + oneLine(entry.value) + "\r\n";
        }
        // Every section is followed by an empty line, and duplicate entries are written back as
        // they were held.
        out += "\r\n";
    }
    return out;
}

qsizetype IniFile::sectionIndex(const QByteArray& name) const {
    // Gives -1 when no section of that name exists in any ASCII case.
    return m_sectionIndex.value(foldedName(name), -1);
}

// A key index is appended alongside, so m_keyIndex holds one hash per section at the same position
// as m_sections.
qsizetype IniFile::appendSection(const QByteArray& name) {
    m_sections.append(Section{name, {}});
    m_keyIndex.append(QHash<QByteArray, qsizetype>());
    const qsizetype index = m_sections.size() - 1;
    m_sectionIndex.insert(foldedName(name), index);
    return index;
}

void IniFile::appendEntry(qsizetype section, const QByteArray& key, const QByteArray& value) {
    QList<Entry>& entries = m_sections[section].entries;
    entries.append(Entry{key, value});
    QHash<QByteArray, qsizetype>& keys = m_keyIndex[section];
    const QByteArray folded = foldedName(key);
    // A later entry with the same folded key stays in the list but is not indexed, so lookups keep
    // answering with the first one.
    if (!keys.contains(folded)) keys.insert(folded, entries.size() - 1);
}

IniFile::Section* IniFile::findSection(const QByteArray& name) {
    const qsizetype index = sectionIndex(name);
    return index < 0 ? nullptr : &m_sections[index];
}

const IniFile::Section* IniFile::findSection(const QByteArray& name) const {
    const qsizetype index = sectionIndex(name);
    return index < 0 ? nullptr : &m_sections[index];
}

bool IniFile::hasSection(const QByteArray& section) const {
    return findSection(section) != nullptr;
}

bool IniFile::hasKey(const QByteArray& section, const QByteArray& key) const {
    return value(section, key).has_value();
}

std::optional<QByteArray> IniFile::value(const QByteArray& section, const QByteArray& key) const {
    const qsizetype index = sectionIndex(section);
    if (index < 0) return std::nullopt;
    // Both names are folded before lookup: value("selvane", "KEY") finds the entry read from a
    // "[SELVANE]" section as "Key=...".
    const qsizetype entry = m_keyIndex[index].value(foldedName(key), -1);
    if (entry < 0) return std::nullopt;
    return m_sections[index].entries[entry].value;
}

QByteArray IniFile::readString(const QByteArray& section, const QByteArray& key,
                               const QByteArray& fallback) const {
    return value(section, key).value_or(fallback);
}

int IniFile::readInteger(const QByteArray& section, const QByteArray& key, int fallback) const {
    const std::optional<QByteArray> text = value(section, key);
    if (!text) return fallback;
    // Number text that cannot be read falls back just as a missing key does.
    return parseIniInteger(*text).value_or(fallback);
}

bool IniFile::readBool(const QByteArray& section, const QByteArray& key, bool fallback) const {
    const std::optional<QByteArray> text = value(section, key);
    if (!text) return fallback;
    return parseIniBool(*text).value_or(fallback);
}

QList<QByteArray> IniFile::keys(const QByteArray& section) const {
    QList<QByteArray> result;
    const qsizetype index = sectionIndex(section);
    if (index < 0) return result;
    const QList<Entry>& entries = m_sections[index].entries;
    for (qsizetype e = 0; e < entries.size(); ++e) {
        // An entry is listed only when it is the one its folded key indexes, which leaves out
        // later duplicates.
        if (m_keyIndex[index].value(foldedName(entries[e].key)) == e) result.append(entries[e].key);
    }
    return result;
}

void IniFile::writeString(const QByteArray& section, const QByteArray& key, const QByteArray& value) {
    qsizetype index = sectionIndex(section);
    if (index < 0) index = appendSection(section);
    // Only the first entry of a duplicated key is changed, and the key keeps the spelling it
    // already has.
    const qsizetype entry = m_keyIndex[index].value(foldedName(key), -1);
    if (entry >= 0) {
        m_sections[index].entries[entry].value = value;
    } else {
        appendEntry(index, key, value);
    }
}

void IniFile::writeInteger(const QByteArray& section, const QByteArray& key, int value) {
    writeString(section, key, QByteArray::number(value));
}

void IniFile::writeBool(const QByteArray& section, const QByteArray& key, bool value) {
    // Written as "1" or "0", which parseIniBool reads back through parseIniInteger.
    writeString(section, key, value ? "1" : "0");
}

}  // namespace selvane
