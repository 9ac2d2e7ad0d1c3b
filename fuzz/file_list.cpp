// List files (.lst), read from arbitrary bytes into the file list.

#include "FuzzSupport.h"

#include "base/TextLines.h"
#include "lists/FileList.h"
#include "lists/FileListFile.h"

using namespace selvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text = selvane::fuzz::inputBytes(data, size);

    FileList list;
    addFileListText(list, text);
    FUZZ_CHECK(list.count() <= splitTextLines(text).size());

    // Saving the list and reading it again gives the same entries.
    const QByteArray saved = fileListText(list);
    // A byte that is no UTF-8 comes back as a replacement character (3 bytes),
    // and every line gets CR LF.
    FUZZ_CHECK(saved.size() <= 5 * text.size() + 2);
    FileList again;
    addFileListText(again, saved);
    if (!selvane::fuzz::anyStartsWithByteOrderMark(list.paths())) {
        FUZZ_CHECK(again.paths() == list.paths());
    }
    return 0;
}
