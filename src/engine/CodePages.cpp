/*
 * Decodes bytes of a numbered code page into UTF-16 units through iconv. iconvName maps the number
 * to an iconv encoding name, and Converter owns the iconv handle for the length of one call.
 * DecodeCodePage converts through a fixed buffer, block by block, and turns each byte iconv
 * rejects into U+FFFD.
 */
#include "engine/CodePages.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace selvane {

namespace {

const char* iconvName(int codePage) {
    switch (codePage) {
        case -1:
        case 28591: return "ISO-8859-1";
        case 28592: return "ISO-8859-2";
        case 28593: return "ISO-8859-3";
        case 28594: return "ISO-8859-4";
        case 28595: return "ISO-8859-5";
        case 28596: return "ISO-8859-6";
        case 28597: return "ISO-8859-7";
        case 28598: return "ISO-8859-8";
        case 28599: return "ISO-8859-9";
        case 28603: return "ISO-8859-13";
        case 28605: return "ISO-8859-15";
        case 1250: return "CP1250";
        case 1251: return "CP1251";
        case 1252: return "CP1252";
        case 1253: return "CP1253";
        case 1254: return "CP1254";
        case 1255: return "CP1255";
        case 1256: return "CP1256";
        case 1257: return "CP1257";
        case 1258: return "CP1258";
        case 932: return "CP932";
        case 936: return "CP936";
        case 949: return "CP949";
        case 950: return "CP950";
        case 1200: return "UTF-16LE";
        case 1201: return "UTF-16BE";
        case 1361: return "JOHAB";
        case 10000: return "MACINTOSH";
        case 20932: return "EUC-JP";
        case 65000: return "UTF-7";
        case 65001: return "UTF-8";
        case 874: return "CP874";
        // An unlisted number gives nullptr, which DecodeCodePage reports as a code page it cannot
        // convert.
        default: return nullptr;
    }
}

class Converter {
public:
    // The target is UTF-16LE, so flush can build each unit from a low and a high byte whatever the
    // host's byte order.
    explicit Converter(const char* from) : m_handle(iconv_open("UTF-16LE", from)) {}
    ~Converter() {
        if (valid()) iconv_close(m_handle);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // iconv_open signals failure with (iconv_t)-1, so only a handle that really opened is closed.
    bool valid() const { return m_handle != reinterpret_cast<iconv_t>(-1); }
    iconv_t handle() const { return m_handle; }

private:
    iconv_t m_handle;
};

}  // namespace

Result<std::u16string> DecodeCodePage(const QByteArray& bytes, int codePage) {
    const char* name = iconvName(codePage);
    // An unknown number still builds a converter, with an empty name. The check below rejects both
    // an unknown number and a failed open with the same message.
    Converter converter(name ? name : "");
    if (!name || !converter.valid()) {
        return Error{QStringLiteral("The code page %1 cannot be converted on this system.")
                         .arg(codePage)};
    }

    std::u16string units;
    units.reserve(static_cast<std::size_t>(bytes.size()));
    // iconv takes a non-const input pointer, so the conversion runs on a copy of the bytes.
    QByteArray input = bytes;
    char* in = input.data();
    std::size_t inLeft = static_cast<std::size_t>(input.size());
    char buffer[4096];
    const auto flush = [&](const char* end) {
        // Pairs bytes with the low byte first, e.g. 0x41 0x00 becomes u'A'.
        for (const char* p = buffer; p + 1 < end; p += 2) {
            units.push_back(static_cast<char16_t>(static_cast<unsigned char>(p[0]) |
                                                  (static_cast<unsigned char>(p[1]) << 8)));
        }
    };
    while (true) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        // Empty input goes straight to the null-input call. It succeeds, the state flush below
        // runs, and the result is empty.
        const std::size_t done = inLeft == 0 ? iconv(converter.handle(), nullptr, nullptr, &out, &outLeft)
                                             : iconv(converter.handle(), &in, &inLeft, &out, &outLeft);
        flush(out);
        if (done != static_cast<std::size_t>(-1)) {
            if (inLeft == 0) {
                // Flushes the shift state of stateful code pages such as UTF-7.
                out = buffer;
                outLeft = sizeof buffer;
                iconv(converter.handle(), nullptr, nullptr, &out, &outLeft);
                flush(out);
                break;
            }
            continue;
        }
        // E2BIG means the buffer filled. Its units are already flushed, so the loop calls again
        // with a fresh buffer and the remaining input.
        if (errno == E2BIG) continue;
        // An invalid or incomplete sequence: one replacement character for the
        // byte, then go on after it.
        units.push_back(u'\uFFFD');
        ++in;
        --inLeft;
        // Resets the conversion state so decoding restarts cleanly at the next byte. Each byte of
        // a bad or incomplete sequence is skipped one at a time, so e.g. two leftover bytes of a
        // cut UTF-8 sequence give two U+FFFD.
        iconv(converter.handle(), nullptr, nullptr, nullptr, nullptr);
        if (inLeft == 0) break;
    }
    return units;
}

}  // namespace selvane
