/*
 * Writes and reads the protected form of a site's non-page files in two formats. The earlier one
 * is a format line, one JSON header with the wrapped keys and nonce, then the whole content under
 * one AES-GCM key. In the segmented one, WriteProtectedSiteFile derives a key from the file's
 * path, deflates text types through ZStream, and seals 64 KiB segments through SiteFileSegments;
 * ReadProtectedSiteFile opens them back in order. Both directions use the header bytes as every
 * segment's additional data and the nonce from SiteFileSegmentNonce, so a segment opens only at
 * its own index and last flag. The remaining functions sort files by name, type or content and
 * pick the worker's login page.
 */
#include "engine/SiteFile.h"

#include "base/CryptoLibraries.h"
#include "engine/PageScriptFiles.h"
#include "engine/StrongCrypto.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

namespace selvane {

namespace {

// The line feed is part of the magic, so a line that merely begins with the format name, such as a
// longer name, does not match.
QByteArray formatLine() {
    return QByteArray(kSiteFileFormatName) + '\n';
}

QByteArray segmentedFormatLine() {
    return QByteArray(kSiteFileFormat2Name) + '\n';
}

// The header object and where the encrypted bytes start; nullopt when the
// bytes are no protected file or the header is damaged.
struct SiteFileParts {
    QJsonObject header;
    qsizetype contentStart = 0;
};

// The header is the single line after the format line, parsed as JSON on its own; the encrypted
// bytes begin right after its line feed. A missing line feed, or a line that is not a JSON object,
// counts as damage and not as a foreign file.
Result<SiteFileParts> splitSiteFile(const QByteArray& file) {
    if (!file.startsWith(formatLine())) return Error{QStringLiteral("This is not a protected site file.")};
    const qsizetype headerStart = formatLine().size();
    const qsizetype headerEnd = file.indexOf('\n', headerStart);
    const Error damaged{QStringLiteral("The file's encrypted data is damaged.")};
    if (headerEnd < 0) return damaged;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.mid(headerStart, headerEnd - headerStart), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) return damaged;
    return SiteFileParts{document.object(), headerEnd + 1};
}

// The header's nonce must decode to the GCM IV size. Everything after the header line is
// ciphertext, and either failure gives the same damage message.
Result<QByteArray> decryptContent(const SiteFileParts& parts, const QByteArray& file, const QByteArray& contentKey) {
    const std::optional<QByteArray> nonce = StrongBase64Member(parts.header, "nonce", kGcmIvSize);
    if (!nonce) return Error{QStringLiteral("The file's encrypted data is damaged.")};
    Result<QByteArray> bytes = aesGcmDecrypt(contentKey, *nonce, file.mid(parts.contentStart));
    if (!bytes) return Error{QStringLiteral("The file's encrypted data is damaged.")};
    return bytes;
}

// One error value, built on first use, returned for every kind of damage in the segmented format.
const Error& damagedFile() {
    static const Error damaged{QStringLiteral("The file's encrypted data is damaged.")};
    return damaged;
}

// zlib's stream, set up for one direction and ended whatever happens.
class ZStream {
public:
    explicit ZStream(bool compress) : m_compress(compress) {}
    // Ends the stream only when start succeeded, using the end call of its direction; a stream
    // never started releases nothing.
    ~ZStream() {
        if (m_started) m_compress ? m_z->deflateEnd(&m_stream) : m_z->inflateEnd(&m_stream);
    }
    ZStream(const ZStream&) = delete;
    ZStream& operator=(const ZStream&) = delete;

    // Loads zlib through libZ and initialises the stream for its direction, at the default level
    // when compressing. run needs this to have succeeded, since m_z stays null until then.
    Result<void> start() {
        const Result<const LibZ*> z = libZ();
        if (!z) return z.error();
        m_z = *z;
        const int status = m_compress ? m_z->deflateInit_(&m_stream, Z_DEFAULT_COMPRESSION, ZLIB_VERSION,
                                                          static_cast<int>(sizeof(z_stream)))
                                      : m_z->inflateInit_(&m_stream, ZLIB_VERSION, static_cast<int>(sizeof(z_stream)));
        if (status != Z_OK) return Error{QStringLiteral("The compression library failed.")};
        m_started = true;
        return {};
    }

    // Runs `in` through the stream, handing what comes out to `out` piece by
    // piece. Returns zlib's status: Z_OK, Z_STREAM_END once the stream is
    // complete (inflating: with no byte behind it), or an error (Z_DATA_ERROR
    // also when `out` refuses).
    int run(QByteArrayView in, bool finish, const std::function<bool(QByteArrayView)>& out) {
        // The cast only fits zlib's field type; the input is read, not written.
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        m_stream.avail_in = static_cast<uInt>(in.size());
        // Output comes in 64 KiB pieces on the stack; each pass hands the piece to `out` before
        // zlib fills it again.
        unsigned char room[64 * 1024];
        for (;;) {
            m_stream.next_out = room;
            m_stream.avail_out = sizeof room;
            const int status = m_compress ? m_z->deflate(&m_stream, finish ? Z_FINISH : Z_NO_FLUSH)
                                          : m_z->inflate(&m_stream, Z_NO_FLUSH);
            const auto made = static_cast<qsizetype>(sizeof room - m_stream.avail_out);
            if (made > 0 && !out(QByteArrayView(reinterpret_cast<const char*>(room), made))) return Z_DATA_ERROR;
            // A stream that has ended while input is left means bytes follow the compressed data,
            // which is reported as an error so a reader can refuse trailing bytes.
            if (status == Z_STREAM_END) return m_stream.avail_in == 0 ? Z_STREAM_END : Z_DATA_ERROR;
            // Z_BUF_ERROR with all input taken and no finish only means zlib needs more input, so
            // the caller moves on to its next piece.
            if (status == Z_BUF_ERROR && m_stream.avail_in == 0 && !finish) return Z_OK;
            if (status != Z_OK) return status;
            // Room left in the output with all input taken means nothing more comes until more
            // input does. When finishing, the loop goes on until Z_STREAM_END.
            if (m_stream.avail_out != 0 && m_stream.avail_in == 0 && !finish) return Z_OK;
        }
    }

private:
    bool m_compress;
    // Set only after a successful init, so the destructor ends only streams that exist.
    bool m_started = false;
    const LibZ* m_z = nullptr;
    z_stream m_stream{};
};

}  // namespace

// Puts the login page's address in place of the script's empty placeholder line. An empty page, or
// a script without that exact placeholder text, leaves the script unchanged.
QByteArray SiteWorkerScript(const QString& loginPage) {
    QByteArray script = pagescript::site_worker_js();
    if (loginPage.isEmpty()) return script;
    // The address as a URL path of percent-encoded segments, written as a
    // JSON string: no name of a page can end the string or the script.
    QByteArrayList segments;
    // Each segment is encoded on its own, so the slashes stay separators: "docs/Über uns.html"
    // becomes "docs/%C3%9Cber%20uns.html".
    for (const QString& segment : loginPage.split(u'/')) segments += QUrl::toPercentEncoding(segment);
    const QByteArray place = "var LOGIN_PAGE = '';";
    const qsizetype at = script.indexOf(place);
    if (at < 0) return script;
    const QByteArray line = "var LOGIN_PAGE = " + StrongJsonString(segments.join('/')) + ';';
    return script.replace(at, place.size(), line);
}

// Ranks each .html or .htm page: the root's index gets 0, any other page one plus its count of
// slashes. The lowest rank wins, and ties go to the smaller name (case-sensitive). Among
// "a/index.html", "about.html" and "b.htm", the first has rank 2 and the others rank 1, so
// "about.html" wins. A list without HTML pages gives an empty string.
QString SiteLoginPage(const QStringList& pages) {
    QString best;
    int bestRank = 0;
    for (const QString& page : pages) {
        const QString lower = page.toLower();
        if (!lower.endsWith(u".html") && !lower.endsWith(u".htm")) continue;
        // The root's index first, then pages by their depth, then by name.
        const bool index = lower == u"index.html" || lower == u"index.htm";
        const int rank = index ? 0 : 1 + int(page.count(u'/'));
        if (best.isEmpty() || rank < bestRank || (rank == bestRank && page < best)) {
            best = page;
            bestRank = rank;
        }
    }
    return best;
}

// Each call draws a fresh content key and nonce, encrypts the whole content in one piece, and has
// StrongKeyEntries wrap the content key for the keyring. An empty keyring is refused before any
// randomness is drawn.
Result<QByteArray> BuildProtectedSiteFile(const StrongKeyring& keyring, const QByteArray& bytes,
                                          const QByteArray& contentType) {
    if (keyring.keys.isEmpty()) return Error{QStringLiteral("No password or user opens the file.")};
    Result<QByteArray> contentKey = secureRandomBytes(kAesKeySize);
    if (!contentKey) return contentKey.error();
    Result<QByteArray> nonce = secureRandomBytes(kGcmIvSize);
    if (!nonce) return nonce.error();
    Result<QByteArray> content = aesGcmEncrypt(*contentKey, *nonce, bytes);
    if (!content) return content.error();
    Result<QByteArray> keys = StrongKeyEntries(keyring, *contentKey);
    if (!keys) return keys.error();

    // The header is one hand-written JSON line, in the layout splitSiteFile expects: format line,
    // an object with the shared members, type, keys and nonce, a line feed, then the ciphertext.
    // The 512 reserved bytes are only a size guess for the header.
    QByteArray out;
    out.reserve(content->size() + keys->size() + 512);
    out += formatLine();
    out += '{';
    out += StrongHeaderMembers(keyring, kSiteFileFormatName);
    out += ",\"type\":" + StrongJsonString(contentType);
    out += ",\"keys\":[" + *keys + ']';
    out += ",\"nonce\":\"" + nonce->toBase64() + "\"}\n";
    out += *content;
    return out;
}

// HKDF with no salt and the UTF-8 path as info, so one site key gives each path its own file key.
// A file moved to another path derives another key and does not open.
Result<QByteArray> SiteFileKey(const QByteArray& siteKey, const QString& relativePath) {
    return hkdfSha256(siteKey, {}, relativePath.toUtf8(), kAesKeySize);
}

// With a prefix of kSiteFileNoncePrefixSize bytes the nonce has 7 + 4 + 1 = 12 bytes: the index's
// low 32 bits big-endian, then the last flag. For segment 258, not last, the suffix is 00 00 01 02
// 00.
QByteArray SiteFileSegmentNonce(const QByteArray& noncePrefix, quint64 index, bool last) {
    QByteArray nonce = noncePrefix;
    for (int shift = 24; shift >= 0; shift -= 8) nonce += char((index >> shift) & 0xff);
    nonce += char(last ? 1 : 0);
    return nonce;
}

// Every segment before `index` is a full sealed segment, so the offset grows linearly: with a
// 100-byte header, segment 2 starts at 100 + 2 × kSiteFileSealedSegmentSize.
qint64 SiteFileSegmentOffset(qint64 headerSize, quint64 index) {
    return headerSize + static_cast<qint64>(index) * kSiteFileSealedSegmentSize;
}

SiteFileSegments::SiteFileSegments(AesGcmMessages cipher, QByteArray header, QByteArray noncePrefix)
    : m_cipher(std::move(cipher)), m_header(std::move(header)), m_noncePrefix(std::move(noncePrefix)) {}

// Refuses a prefix of any other length, so every segment nonce has the same length. It sets up one
// AES-GCM context for the file key, which every seal and open of this object uses.
Result<SiteFileSegments> SiteFileSegments::start(const QByteArray& fileKey, const QByteArray& header,
                                                 const QByteArray& noncePrefix) {
    if (noncePrefix.size() != kSiteFileNoncePrefixSize) return damagedFile();
    Result<AesGcmMessages> cipher = AesGcmMessages::start(fileKey);
    if (!cipher) return cipher.error();
    return SiteFileSegments(std::move(cipher).value(), header, noncePrefix);
}

namespace {

// The highest index four nonce bytes can hold; a larger index would wrap to the nonce of an
// earlier segment.
constexpr quint64 kLastSegmentIndex = 0xffffffffULL;

}  // namespace

// The sealed output is the plain bytes plus the GCM tag, with the header lines as additional data,
// so a segment carried into a file with another header does not open. An empty `plain` still gives
// a tag-only segment, which is how an empty file's last segment looks.
Result<QByteArray> SiteFileSegments::seal(quint64 index, bool last, QByteArrayView plain) {
    if (index > kLastSegmentIndex) return Error{QStringLiteral("The file is too large to protect.")};
    if (plain.size() > kSiteFileSegmentSize) return Error{QStringLiteral("A segment is too long.")};
    QByteArray sealed(plain.size() + kGcmTagSize, Qt::Uninitialized);
    if (!m_cipher.seal(SiteFileSegmentNonce(m_noncePrefix, index, last), m_header, plain, sealed.data())) {
        return Error{QStringLiteral("The encryption library failed (AES-GCM).")};
    }
    return sealed;
}

// Sizes below a bare tag or above one full sealed segment are refused before decrypting. A wrong
// index or last flag gives another nonce, so authentication fails with the same damage error.
Result<QByteArray> SiteFileSegments::open(quint64 index, bool last, QByteArrayView sealed) {
    if (index > kLastSegmentIndex || sealed.size() < kGcmTagSize || sealed.size() > kSiteFileSealedSegmentSize) {
        return damagedFile();
    }
    QByteArray plain(sealed.size() - kGcmTagSize, Qt::Uninitialized);
    if (!m_cipher.open(SiteFileSegmentNonce(m_noncePrefix, index, last), m_header, sealed, plain.data())) {
        return damagedFile();
    }
    return plain;
}

// The header line must end within kSiteFileHeaderLimit bytes. The format member must repeat the
// format name, epoch and nonce must decode to their fixed sizes, type must be a string and deflate
// a boolean. `bytes` keeps both lines with the final line feed, the exact additional data the
// writer used.
Result<SiteFileHeader> ParseSiteFileHeader(const QByteArray& start) {
    const QByteArray magic = segmentedFormatLine();
    if (!start.startsWith(magic)) return Error{QStringLiteral("This is not a protected site file.")};
    const qsizetype end = start.indexOf('\n', magic.size());
    if (end < 0 || end >= kSiteFileHeaderLimit) return damagedFile();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(start.mid(magic.size(), end - magic.size()), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) return damagedFile();
    const QJsonObject object = document.object();
    const std::optional<QByteArray> epoch = StrongBase64Member(object, "epoch", kSiteEpochSize);
    const std::optional<QByteArray> nonce = StrongBase64Member(object, "nonce", kSiteFileNoncePrefixSize);
    const QJsonValue type = object.value(QStringLiteral("type"));
    const QJsonValue deflate = object.value(QStringLiteral("deflate"));
    if (object.value(QStringLiteral("format")).toString() != QLatin1String(kSiteFileFormat2Name) || !epoch ||
        !nonce || !type.isString() || !deflate.isBool()) {
        return damagedFile();
    }
    return SiteFileHeader{start.left(end + 1), *epoch, type.toString().toLatin1(), deflate.toBool(), *nonce};
}

// Any text/ type, plus the few listed structured text types, is compressed; every other type is
// sealed as it is.
bool SiteFileTypeIsText(const QByteArray& contentType) {
    static const QByteArrayList kText = {"application/json", "application/xml", "image/svg+xml",
                                         "application/javascript", "application/rtf"};
    return contentType.startsWith("text/") || kText.contains(contentType);
}

// The header is built first because its bytes are every segment's additional data, and it is
// written before any segment. Each call draws a fresh nonce prefix, so two writes of one path
// under one key use different nonces except by chance.
Result<void> WriteProtectedSiteFile(const SiteKey& siteKey, const QString& relativePath,
                                    const QByteArray& contentType, const ReadPiece& read,
                                    const WritePiece& write) {
    Result<QByteArray> noncePrefix = secureRandomBytes(kSiteFileNoncePrefixSize);
    if (!noncePrefix) return noncePrefix.error();
    Result<QByteArray> fileKey = SiteFileKey(siteKey.key, relativePath);
    if (!fileKey) return fileKey.error();
    const bool deflate = SiteFileTypeIsText(contentType);
    QByteArray header = segmentedFormatLine();
    // Members are written in a fixed order. Since these exact bytes are authenticated, the reader
    // passes them on unchanged rather than rebuilding them.
    header += "{\"format\":\"" + QByteArray(kSiteFileFormat2Name) + "\",\"epoch\":\"" + siteKey.epoch.toBase64() +
              "\",\"type\":" + StrongJsonString(contentType) + ",\"deflate\":" + (deflate ? "true" : "false") +
              ",\"nonce\":\"" + noncePrefix->toBase64() + "\"}\n";
    Result<SiteFileSegments> segments = SiteFileSegments::start(*fileKey, header, *noncePrefix);
    if (!segments) return segments.error();
    const Error cannotWrite{QStringLiteral("The protected file could not be written.")};
    if (!write(header)) return cannotWrite;

    ZStream compressor(true);
    // The compressor is started only for text types; otherwise it stays unstarted and its
    // destructor does nothing.
    if (deflate) {
        if (Result<void> started = compressor.start(); !started) return started;
    }
    // `pending` holds the bytes to seal; a segment is sealed once more bytes
    // are known to follow it, so the last one is known to be the last.
    QByteArray pending;
    // A read shorter than the buffer marks the end. A file whose size is an exact multiple of the
    // buffer therefore takes one more read, which returns 0.
    QByteArray piece(kSiteFileSegmentSize, Qt::Uninitialized);
    quint64 index = 0;
    bool atEnd = false;
    while (!atEnd) {
        const qsizetype got = read(piece.data(), piece.size());
        if (got < 0) return Error{QStringLiteral("The file could not be read.")};
        atEnd = got < piece.size();
        const QByteArrayView in(piece.constData(), got);
        if (deflate) {
            // On the final piece the compressor is told to finish, so all remaining compressed
            // output lands in `pending` before the last seal.
            const int status = compressor.run(in, atEnd, [&pending](QByteArrayView out) {
                pending += out;
                return true;
            });
            if (status != Z_OK && status != Z_STREAM_END) return Error{QStringLiteral("The compression library failed.")};
        } else {
            pending += in;
        }
        qsizetype used = 0;
        // A full segment is sealed only while more than one segment's bytes are pending, so the
        // last seal always has a remainder. For example, 150000 pending bytes seal two segments
        // (131072 bytes) and keep 18928.
        while (pending.size() - used > kSiteFileSegmentSize) {
            const Result<QByteArray> sealed =
                segments.value().seal(index++, false, QByteArrayView(pending).sliced(used, kSiteFileSegmentSize));
            if (!sealed) return sealed.error();
            if (!write(*sealed)) return cannotWrite;
            used += kSiteFileSegmentSize;
        }
        // Removing the sealed bytes in one step after the loop shifts the buffer once rather than
        // once per segment.
        pending.remove(0, used);
    }
    // The remainder, from none up to one full segment, is sealed with the last flag. An empty file
    // ends with a tag-only segment, and a file of exact segment multiples ends with a full one.
    const Result<QByteArray> last = segments.value().seal(index, true, pending);
    if (!last) return last.error();
    if (!write(*last)) return cannotWrite;
    return {};
}

// Reads up to the header limit first, so the header parses whole. The epoch is checked before any
// key is derived, so a file of another site key reports that rather than damage. The parsed header
// is returned, with the content type.
Result<SiteFileHeader> ReadProtectedSiteFile(const SiteKey& siteKey, const QString& relativePath,
                                             const ReadPiece& read, const WritePiece& write) {
    const Error cannotRead{QStringLiteral("The file could not be read.")};
    QByteArray buffer(kSiteFileHeaderLimit, Qt::Uninitialized);
    qsizetype got = read(buffer.data(), buffer.size());
    if (got < 0) return cannotRead;
    buffer.truncate(got);
    bool atEnd = got < kSiteFileHeaderLimit;
    Result<SiteFileHeader> header = ParseSiteFileHeader(buffer);
    if (!header) return header.error();
    if (header->epoch != siteKey.epoch) {
        return Error{QStringLiteral("The file was written under another key of the site; the site's key file "
                                    "does not open it.")};
    }
    Result<QByteArray> fileKey = SiteFileKey(siteKey.key, relativePath);
    if (!fileKey) return fileKey.error();
    Result<SiteFileSegments> segments = SiteFileSegments::start(*fileKey, header->bytes, header->noncePrefix);
    if (!segments) return segments.error();
    // Bytes read past the header are already the start of the first segment, so they stay in the
    // buffer.
    buffer.remove(0, header->bytes.size());

    ZStream inflater(false);
    if (header->deflate) {
        if (Result<void> started = inflater.start(); !started) return started.error();
    }
    bool inflated = false;
    // Without compression each opened segment goes straight to `write`. With it, segments feed the
    // inflater. Once the zlib stream has ended, any further non-empty segment counts as trailing
    // data, and the last segment must have ended it, so a compressed stream cut short is refused.
    const auto handOn = [&](const QByteArray& plain, bool last) -> Result<void> {
        if (!header->deflate) {
            if (!write(plain)) return Error{QStringLiteral("The opened file could not be written.")};
            return {};
        }
        if (inflated && !plain.isEmpty()) return damagedFile();  // bytes behind the compressed stream
        bool written = true;
        // `written` records whether `write` refused, so a write failure is told apart from the
        // Z_DATA_ERROR that run reports for it.
        const int status = inflater.run(plain, false, [&](QByteArrayView out) { return written = write(out); });
        if (!written) return Error{QStringLiteral("The opened file could not be written.")};
        if (status == Z_STREAM_END) inflated = true;
        else if (status != Z_OK) return damagedFile();
        if (last && !inflated) return damagedFile();
        return {};
    };
    quint64 index = 0;
    for (;;) {
        // Tops the buffer up, one sealed segment's worth per read, until it holds more than one
        // sealed segment or the input ends. Only then is it known whether the front segment is the
        // last.
        while (!atEnd && buffer.size() <= kSiteFileSealedSegmentSize) {
            const qsizetype had = buffer.size();
            buffer.resize(had + kSiteFileSealedSegmentSize);
            got = read(buffer.data() + had, kSiteFileSealedSegmentSize);
            if (got < 0) return cannotRead;
            buffer.truncate(had + got);
            atEnd = got < kSiteFileSealedSegmentSize;
        }
        // A segment is last exactly when the input has ended and nothing follows it, matching the
        // writer. With 2 × kSiteFileSealedSegmentSize + 100 bytes left, two full segments open as
        // not last, then the 100 bytes open as last.
        const bool last = buffer.size() <= kSiteFileSealedSegmentSize;
        const qsizetype size = std::min(buffer.size(), kSiteFileSealedSegmentSize);
        const Result<QByteArray> plain = segments.value().open(index, last, QByteArrayView(buffer).first(size));
        if (!plain) return plain.error();
        // Any segment before the last must hold a full kSiteFileSegmentSize of plain bytes,
        // because the writer seals only full segments before its last one.
        if (!last && plain->size() != kSiteFileSegmentSize) return damagedFile();
        if (Result<void> handed = handOn(*plain, last); !handed) return handed.error();
        if (last) break;
        buffer.remove(0, size);
        ++index;
    }
    return header;
}

// Only the leading format line of either format is checked, so a file's first bytes are enough.
bool IsProtectedSiteFile(const QByteArray& bytes) {
    return bytes.startsWith(formatLine()) || IsSegmentedSiteFile(bytes);
}

bool IsSegmentedSiteFile(const QByteArray& bytes) {
    return bytes.startsWith(segmentedFormatLine());
}

// False for anything splitSiteFile refuses, and for a header whose users member is missing or not
// true.
bool ProtectedSiteFileOpensForUsers(const QByteArray& file) {
    const Result<SiteFileParts> parts = splitSiteFile(file);
    return parts && parts->header.value(QStringLiteral("users")).toBool();
}

// Earlier format only: the content key is unwrapped from the header with the password and user,
// then the whole content decrypts in one piece.
Result<QByteArray> OpenProtectedSiteFile(const QByteArray& file, const QByteArray& password,
                                         const QByteArray& user) {
    const Result<SiteFileParts> parts = splitSiteFile(file);
    if (!parts) return parts.error();
    const Result<QByteArray> contentKey =
        UnwrapStrongContentKey(parts->header, kSiteFileFormatName, password, user, QStringLiteral("file"));
    if (!contentKey) return contentKey.error();
    return decryptContent(*parts, file, *contentKey);
}

// Decrypts rather than comparing files, because each build draws a new key and nonce, so two
// builds of the same bytes differ byte for byte.
bool ProtectedSiteFileHolds(const QByteArray& file, const StrongKeyring& keyring, const QByteArray& bytes) {
    const Result<SiteFileParts> parts = splitSiteFile(file);
    if (!parts || parts->contentStart > file.size()) return false;
    // The file must open for exactly the keyring's keys, under its settings.
    if (!StrongHeaderMatches(parts->header, keyring, kSiteFileFormatName)) return false;
    const std::optional<QByteArray> contentKey = UnwrapWithKeyring(parts->header, keyring);
    if (!contentKey) return false;
    const Result<QByteArray> opened = decryptContent(*parts, file, *contentKey);
    return opened && *opened == bytes;
}

// Looks up the lower-cased last suffix in a fixed table. "Photo.JPG" gives image/jpeg, while
// "archive.tar.gz" looks up "gz", which is not listed, and gives application/octet-stream.
QByteArray SiteFileContentType(const QString& fileName) {
    static const QList<std::pair<const char*, const char*>> kTypes = {
        {"png", "image/png"},           {"jpg", "image/jpeg"},          {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},           {"webp", "image/webp"},         {"avif", "image/avif"},
        {"svg", "image/svg+xml"},       {"ico", "image/x-icon"},        {"bmp", "image/bmp"},
        {"css", "text/css"},            {"js", "text/javascript"},      {"mjs", "text/javascript"},
        {"json", "application/json"},   {"xml", "application/xml"},     {"txt", "text/plain"},
        {"csv", "text/csv"},            {"htm", "text/html"},           {"html", "text/html"},
        {"pdf", "application/pdf"},     {"zip", "application/zip"},     {"woff", "font/woff"},
        {"woff2", "font/woff2"},        {"ttf", "font/ttf"},            {"otf", "font/otf"},
        {"mp3", "audio/mpeg"},          {"ogg", "audio/ogg"},           {"wav", "audio/wav"},
        {"mp4", "video/mp4"},           {"webm", "video/webm"},         {"wasm", "application/wasm"},
        {"md", "text/markdown"},        {"doc", "application/msword"},  {"rtf", "application/rtf"},
        {"xhtml", "application/xhtml+xml"}, {"xht", "application/xhtml+xml"}, {"vtt", "text/vtt"},
        {"srt", "application/x-subrip"}, {"m4v", "video/x-m4v"},       {"m4a", "audio/mp4"},
        {"mov", "video/quicktime"},     {"ogv", "video/ogg"},           {"oga", "audio/ogg"},
        {"opus", "audio/ogg"},          {"flac", "audio/flac"},         {"aac", "audio/aac"},
        {"webmanifest", "application/manifest+json"},                   {"atom", "application/atom+xml"},
        {"rss", "application/rss+xml"}, {"ics", "text/calendar"},       {"jxl", "image/jxl"},
        {"apng", "image/apng"},         {"tif", "image/tiff"},          {"tiff", "image/tiff"},
        {"map", "application/json"},    {"geojson", "application/geo+json"}, {"yaml", "text/yaml"},
        {"yml", "text/yaml"},           {"epub", "application/epub+zip"},
        {"odt", "application/vnd.oasis.opendocument.text"},
        {"ods", "application/vnd.oasis.opendocument.spreadsheet"},
        {"odp", "application/vnd.oasis.opendocument.presentation"},
        {"xls", "application/vnd.ms-excel"}, {"ppt", "application/vnd.ms-powerpoint"},
        {"eot", "application/vnd.ms-fontobject"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    };
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    for (const auto& [extension, type] : kTypes) {
        if (suffix == QLatin1String(extension)) return type;
    }
    return "application/octet-stream";
}

// Goes by the lower-cased file name only: the four configuration names must match whole, and
// script extensions only at the name's end, so "index.PHP7" and "page.shtm" both match.
bool IsServerReadFile(const QString& fileName) {
    const QString name = QFileInfo(fileName).fileName().toLower();
    if (name == u".htaccess" || name == u".htpasswd" || name == u".user.ini" || name == u"web.config") return true;
    static const QRegularExpression serverScript(
        QStringLiteral("\\.(php[0-9]?|phtml|phps|asp|aspx|asa|ashx|asmx|cgi|pl|py|rb|jsp|shtml?|inc)$"));
    return serverScript.match(name).hasMatch();
}

// Compares without case: anything under .well-known/ at the root, and the three names only as the
// whole path, so "docs/CNAME" is no hosting file.
bool IsHostingFile(const QString& relativePath) {
    if (relativePath.startsWith(QLatin1String(".well-known/"), Qt::CaseInsensitive)) return true;
    for (const char* name : {"CNAME", "_headers", "_redirects"}) {
        if (relativePath.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

// Finds each "serviceWorker" with a plain byte search and tries the call pattern only on the 64
// bytes from there, allowing whitespace around the dot and before the parenthesis, as in
// "serviceWorker .register(".
bool RegistersServiceWorker(const QByteArray& bytes) {
    static const QRegularExpression registration(QStringLiteral("serviceWorker\\s*\\.\\s*register\\s*\\("));
    qsizetype at = bytes.indexOf("serviceWorker");
    while (at >= 0) {
        // Only the few bytes after each mention are read as text.
        if (registration.match(QString::fromLatin1(bytes.mid(at, 64))).hasMatch()) return true;
        at = bytes.indexOf("serviceWorker", at + 1);
    }
    return false;
}

bool MatchesPublicPattern(const QString& relativePath, const QStringList& patterns) {
    const QString name = QFileInfo(relativePath).fileName();
    for (const QString& pattern : patterns) {
        // Whether a pattern names a path is decided before its leading slash is dropped, so
        // "/x.pdf" is matched against the whole relative path, that is, only the root's x.pdf.
        // Other patterns match the file name, case-insensitively and anchored, so "*.pdf" matches
        // "docs/a.PDF".
        const bool whole = pattern.contains(u'/');
        QString wanted = pattern;
        if (wanted.startsWith(u'/')) wanted.remove(0, 1);
        const QRegularExpression anchored = QRegularExpression::fromWildcard(wanted, Qt::CaseInsensitive);
        if (anchored.match(whole ? relativePath : name).hasMatch()) return true;
    }
    return false;
}

}  // namespace selvane
