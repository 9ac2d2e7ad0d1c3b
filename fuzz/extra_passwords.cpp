// Password CSV files of single-password mode, read from arbitrary bytes.

#include "FuzzSupport.h"

#include "base/TextLines.h"
#include "lists/ExtraPasswords.h"

using namespace selvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text = selvane::fuzz::inputBytes(data, size);

    const ExtraPasswordList entries = parseExtraPasswordsCsv(text);
    FUZZ_CHECK(entries.size() <= splitTextLines(text).size());

    // Exporting what was imported and importing it again gives the same rows.
    const QByteArray exported = extraPasswordsCsvText(entries);
    FUZZ_CHECK(exported.size() <= 3 * text.size() + 8);
    FUZZ_CHECK(parseExtraPasswordsCsv(exported) == entries);

    ExtraPasswords model;
    model.setEntries(entries);
    FUZZ_CHECK(model.count() == entries.size());
    return 0;
}
