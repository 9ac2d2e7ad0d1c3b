#pragma once

#include "base/Result.h"
#include "base/TextLines.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <optional>

namespace selvane {

// An INI file held in memory, as the settings and project files use it: 8-bit
// text, CR LF lines, sections and keys matched without regard to letter case,
// keys and values trimmed on reading, ";" lines skipped, no quoting or escaping.
// Reading never fails: lines that cannot be understood are passed over.
class IniFile {
public:
    struct Entry {
        QByteArray key;
        QByteArray value;
    };
    struct Section {
        QByteArray name;
        QList<Entry> entries;
    };

    static IniFile parse(const QByteArray& text);
    QByteArray serialize() const;

    bool hasSection(const QByteArray& section) const;
    bool hasKey(const QByteArray& section, const QByteArray& key) const;
    std::optional<QByteArray> value(const QByteArray& section, const QByteArray& key) const;

    QByteArray readString(const QByteArray& section, const QByteArray& key,
                          const QByteArray& fallback) const;
    int readInteger(const QByteArray& section, const QByteArray& key, int fallback) const;
    // A value that parseIniBool cannot read gives the fallback.
    bool readBool(const QByteArray& section, const QByteArray& key, bool fallback) const;

    // Keys of a section in file order (the first spelling of each).
    QList<QByteArray> keys(const QByteArray& section) const;
    const QList<Section>& sections() const { return m_sections; }

    // Replaces the value of an existing key or appends the key to its section,
    // creating the section at the end when it is new.
    void writeString(const QByteArray& section, const QByteArray& key, const QByteArray& value);
    void writeInteger(const QByteArray& section, const QByteArray& key, int value);
    void writeBool(const QByteArray& section, const QByteArray& key, bool value);

private:
    Section* findSection(const QByteArray& name);
    const Section* findSection(const QByteArray& name) const;
    qsizetype sectionIndex(const QByteArray& name) const;
    qsizetype appendSection(const QByteArray& name);
    void appendEntry(qsizetype section, const QByteArray& key, const QByteArray& value);

    QList<Section> m_sections;
    // Names are looked up through hashes of their lowercased spelling, so that a
    // file of many sections or keys is read in linear time: the position of each
    // section, and per section the position of the first entry of each key.
    QHash<QByteArray, qsizetype> m_sectionIndex;
    QList<QHash<QByteArray, qsizetype>> m_keyIndex;
};

// Integer text as the settings files hold it: optional sign, then decimal digits
// or hexadecimal digits after "0x" or "$". Anything else, or a value outside the
// 32-bit range, is no integer.
std::optional<int> parseIniInteger(const QByteArray& text);

// A yes/no value: an integer (true when not 0), or "true", "false", "yes" or
// "no" in any letter case. Anything else is no yes/no value.
std::optional<bool> parseIniBool(const QByteArray& text);

}  // namespace selvane
