// Settings files: the INI reader, integer values, the options of [SELVANE] and
// the rows of template.ini, each read from arbitrary bytes.

#include "FuzzSupport.h"

#include "store/IniFile.h"
#include "store/OptionsStore.h"
#include "store/TemplateIni.h"

using namespace selvane;

namespace {

// Compares in order: the sections by name, and each section's entries by key and value. A
// difference in any count or position counts as unequal.
bool sameSections(const IniFile& a, const IniFile& b) {
    const QList<IniFile::Section>& x = a.sections();
    const QList<IniFile::Section>& y = b.sections();
    if (x.size() != y.size()) return false;
    for (qsizetype s = 0; s < x.size(); ++s) {
        if (x[s].name != y[s].name || x[s].entries.size() != y[s].entries.size()) return false;
        for (qsizetype e = 0; e < x[s].entries.size(); ++e) {
            if (x[s].entries[e].key != y[s].entries[e].key ||
                x[s].entries[e].value != y[s].entries[e].value) {
                return false;
            }
        }
    }
    return true;
}

void checkIntegers(const IniFile& ini) {
    for (const IniFile::Section& section : ini.sections()) {
        for (const IniFile::Entry& entry : section.entries) {
            // Values that do not parse as integers are passed over. Only the ones that do parse
            // are checked.
            const std::optional<int> number = parseIniInteger(entry.value);
            if (!number) continue;
            // Whatever spelling was read, the written decimal reads back the same.
            FUZZ_CHECK(parseIniInteger(QByteArray::number(*number)) == number);
        }
    }
}

// Round trip of the options: they are read from the fuzzed file, written into an empty IniFile,
// serialized, parsed again and read again. The result must equal the first reading.
void checkOptions(const IniFile& ini) {
    OptionSettings options;
    readOptions(ini, options);
    IniFile written;
    writeOptions(written, options);
    OptionSettings again;
    readOptions(IniFile::parse(written.serialize()), again);
    FUZZ_CHECK(again == options);
}

// Names or files that start with a byte-order mark lose one mark on each write and read, so lists
// that contain one are excluded from the round trip.
bool anyStartsWithByteOrderMark(const TemplateList& list) {
    for (const TemplateEntry& entry : list.entries()) {
        if (selvane::fuzz::startsWithByteOrderMark(entry.name) ||
            selvane::fuzz::startsWithByteOrderMark(entry.file)) {
            return true;
        }
    }
    return false;
}

void checkTemplateRows(const IniFile& ini) {
    TemplateList single;
    TemplateList multi;
    readTemplateSections(ini, "Single", single);
    readTemplateSections(ini, "Multi", multi);
    if (anyStartsWithByteOrderMark(single) || anyStartsWithByteOrderMark(multi)) return;
    // The two lists are rebuilt into one template.ini, serialized and parsed. Reading them back
    // must give the same entries in the same order.
    const IniFile reread = IniFile::parse(templateIni(single, multi).serialize());
    TemplateList singleAgain;
    TemplateList multiAgain;
    readTemplateSections(reread, "Single", singleAgain);
    readTemplateSections(reread, "Multi", multiAgain);
    FUZZ_CHECK(singleAgain.entries() == single.entries());
    FUZZ_CHECK(multiAgain.entries() == multi.entries());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text = selvane::fuzz::inputBytes(data, size);
    // The result is discarded. For the raw input, only a crash or a sanitizer report counts as a
    // failure.
    parseIniInteger(text);

    const IniFile ini = IniFile::parse(text);
    const QByteArray written = ini.serialize();
    // Each line grows by its CR and each section by one blank line at most.
    FUZZ_CHECK(written.size() <= 3 * text.size() + 8);
    // What is written reads back as it was read.
    const IniFile reread = IniFile::parse(written);
    FUZZ_CHECK(sameSections(reread, ini));
    // Serializing must settle after one pass: a second write gives exactly the same bytes.
    FUZZ_CHECK(reread.serialize() == written);

    // These checks run on the file as read from the raw input, not on the reread copy.
    checkIntegers(ini);
    checkOptions(ini);
    checkTemplateRows(ini);
    return 0;
}
