#include "store/IniFile.h"

#include "base/TextLines.h"

#include <algorithm>
#include <limits>

namespace selvane {

namespace {

bool sameName(const QByteArray& a, const QByteArray& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

QByteArray trimBlanks(const QByteArray& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
    return text.mid(begin, end - begin);
}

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
        if (magnitude > 0x100000000LL) return std::nullopt;
    }
    // Hexadecimal text names the 32 bits as they stand ("$FFFFFFFF" is -1).
    if (base == 16 && magnitude <= 0xFFFFFFFFLL) {
        const auto bits = static_cast<quint32>(magnitude);
        const auto value = static_cast<qint32>(bits);
        return negative ? static_cast<int>(-static_cast<long long>(value)) : value;
    }
    const long long value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

IniFile IniFile::parse(const QByteArray& text) {
    IniFile ini;
    Section* current = nullptr;
    for (const QByteArray& rawLine : splitTextLines(text)) {
        const QByteArray line = trimBlanks(rawLine);
        if (line.isEmpty() || line.startsWith(';')) continue;
        if (line.startsWith('[') && line.endsWith(']') && line.size() >= 2) {
            const QByteArray name = trimBlanks(line.mid(1, line.size() - 2));
            current = ini.findSection(name);
            if (!current) {
                ini.m_sections.append(Section{name, {}});
                current = &ini.m_sections.last();
            }
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!current || equals <= 0) continue;
        const QByteArray key = trimBlanks(line.left(equals));
        if (key.isEmpty()) continue;
        current->entries.append(Entry{key, trimBlanks(line.mid(equals + 1))});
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
        out += "\r\n";
    }
    return out;
}

IniFile::Section* IniFile::findSection(const QByteArray& name) {
    for (Section& section : m_sections) {
        if (sameName(section.name, name)) return &section;
    }
    return nullptr;
}

const IniFile::Section* IniFile::findSection(const QByteArray& name) const {
    for (const Section& section : m_sections) {
        if (sameName(section.name, name)) return &section;
    }
    return nullptr;
}

bool IniFile::hasSection(const QByteArray& section) const {
    return findSection(section) != nullptr;
}

bool IniFile::hasKey(const QByteArray& section, const QByteArray& key) const {
    return value(section, key).has_value();
}

std::optional<QByteArray> IniFile::value(const QByteArray& section, const QByteArray& key) const {
    const Section* found = findSection(section);
    if (!found) return std::nullopt;
    for (const Entry& entry : found->entries) {
        if (sameName(entry.key, key)) return entry.value;
    }
    return std::nullopt;
}

QByteArray IniFile::readString(const QByteArray& section, const QByteArray& key,
                               const QByteArray& fallback) const {
    return value(section, key).value_or(fallback);
}

int IniFile::readInteger(const QByteArray& section, const QByteArray& key, int fallback) const {
    const std::optional<QByteArray> text = value(section, key);
    if (!text) return fallback;
    return parseIniInteger(*text).value_or(fallback);
}

bool IniFile::readBool(const QByteArray& section, const QByteArray& key, bool fallback) const {
    return readInteger(section, key, fallback ? 1 : 0) != 0;
}

QList<QByteArray> IniFile::keys(const QByteArray& section) const {
    QList<QByteArray> result;
    const Section* found = findSection(section);
    if (!found) return result;
    for (const Entry& entry : found->entries) {
        const bool seen = std::any_of(result.cbegin(), result.cend(),
                                      [&](const QByteArray& k) { return sameName(k, entry.key); });
        if (!seen) result.append(entry.key);
    }
    return result;
}

void IniFile::writeString(const QByteArray& section, const QByteArray& key, const QByteArray& value) {
    Section* target = findSection(section);
    if (!target) {
        m_sections.append(Section{section, {}});
        target = &m_sections.last();
    }
    for (Entry& entry : target->entries) {
        if (sameName(entry.key, key)) {
            entry.value = value;
            return;
        }
    }
    target->entries.append(Entry{key, value});
}

void IniFile::writeInteger(const QByteArray& section, const QByteArray& key, int value) {
    writeString(section, key, QByteArray::number(value));
}

void IniFile::writeBool(const QByteArray& section, const QByteArray& key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

void IniFile::eraseSection(const QByteArray& section) {
    m_sections.removeIf([&](const Section& s) { return sameName(s.name, section); });
}

}  // namespace selvane
