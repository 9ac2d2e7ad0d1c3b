#pragma once

// Shared by every fuzz target: the libFuzzer entry point, the input as bytes
// and the check that stops a run when a property fails.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace selvane::fuzz {

// The input without a copy: a reader that looks past its end touches memory
// outside the fuzzer's buffer, which AddressSanitizer reports.
inline QByteArray inputBytes(const std::uint8_t* data, std::size_t size) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data),
                                   static_cast<qsizetype>(size));
}

// Names and paths are decoded with QFile::decodeName and fromLocal8Bit, which
// drop a byte-order mark at the start of the text. A text that still begins
// with one after decoding (it had two) loses one more each time it is written
// and read again, so round trips are checked only for texts without it.
inline bool startsWithByteOrderMark(const QString& text) {
    return text.startsWith(QChar(0xFEFF));
}

inline bool anyStartsWithByteOrderMark(const QStringList& texts) {
    for (const QString& text : texts) {
        if (startsWithByteOrderMark(text)) return true;
    }
    return false;
}

[[noreturn]] inline void propertyFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace selvane::fuzz

// A failed property stops the run at once, so the fuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                  \
    do {                                                                       \
        if (!(condition)) selvane::fuzz::propertyFailed(#condition, __FILE__, __LINE__); \
    } while (false)
