#pragma once

#include "base/Result.h"
#include "engine/SiteKeys.h"
#include "engine/StrongCrypto.h"
#include "engine/StrongPage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace selvane {

// A protected site file: any file of a site that is not a page (an image, a
// style sheet, a PDF, a data file), encrypted under the site's key. It keeps
// its name, so links to it still work; the site's service worker opens it for
// the browser after a login (docs/strong-page-format.md).
//
// Written today: the text "selvane-file-2" and a line break, one line of JSON
// (the key epoch, the type, the file's nonce, whether it is compressed), then
// the bytes sealed in segments of 64 KiB, each on its own under AES-256-GCM
// with a nonce made of the file's nonce, the segment's number and a flag on
// the last one, and the two header lines as additional data. The key is
// derived from the site key and the file's path below the site's root, so a
// file renamed, swapped, re-typed, cut short or reordered does not open. A
// reader needs only the segments it reads, and a writer never holds a file
// whole.
//
// Still read: "selvane-file-1", the whole file under one key wrapped for every
// credential in the file itself.

inline constexpr char kSiteFileFormatName[] = "selvane-file-1";
inline constexpr char kSiteFileFormat2Name[] = "selvane-file-2";
inline constexpr qsizetype kSiteFileSegmentSize = 64 * 1024;
inline constexpr qsizetype kSiteFileSealedSegmentSize = kSiteFileSegmentSize + kGcmTagSize;
inline constexpr int kSiteFileNoncePrefixSize = 7;
// A reader may refuse a header (both lines) longer than this.
inline constexpr qsizetype kSiteFileHeaderLimit = 4096;

// The name of the service worker script a protected site gets at its root.
inline constexpr char kSiteWorkerName[] = "selvane-site-worker.js";

// The service worker script (resources/script/site-worker.js). `loginPage` is
// the page, relative to the site's root, that leads a visitor without a key
// to the login; empty: none.
QByteArray SiteWorkerScript(const QString& loginPage = {});

// The page of a site (paths relative to its root) that the worker leads a
// visitor to when a protected file is opened without a key: the root's index
// page, else the page nearest the root; empty for a site without pages.
QString SiteLoginPage(const QStringList& pages);

// Pieces of bytes read from somewhere: fills the buffer with up to `size`
// bytes, fewer only at the end; -1 when reading fails.
using ReadPiece = std::function<qsizetype(char* buffer, qsizetype size)>;
// Takes bytes written out; false stops the writer.
using WritePiece = std::function<bool(QByteArrayView bytes)>;

// The key of one file: HKDF-SHA256 of the site key with the file's path below
// the site's root (UTF-8, "/" between folders) as info.
Result<QByteArray> SiteFileKey(const QByteArray& siteKey, const QString& relativePath);

// The nonce of segment `index` (counted from 0): the file's 7-byte nonce, the
// index as 4 bytes big-endian and 1 on the last segment, else 0.
QByteArray SiteFileSegmentNonce(const QByteArray& noncePrefix, quint64 index, bool last);

// Where segment `index` starts in a file whose header takes `headerSize` bytes.
qint64 SiteFileSegmentOffset(qint64 headerSize, quint64 index);

// The segments of one file, sealed or opened one by one in any order.
class SiteFileSegments {
public:
    // `header` is the file's two header lines, the additional data of every segment.
    static Result<SiteFileSegments> start(const QByteArray& fileKey, const QByteArray& header,
                                          const QByteArray& noncePrefix);
    // Segment `index` of at most kSiteFileSegmentSize bytes, sealed; an error
    // past the last index the nonce can count (2^32 - 1).
    Result<QByteArray> seal(quint64 index, bool last, QByteArrayView plain);
    // The bytes of a sealed segment, or an error when it is not segment
    // `index` of this file (last or not as said).
    Result<QByteArray> open(quint64 index, bool last, QByteArrayView sealed);

private:
    SiteFileSegments(AesGcmMessages cipher, QByteArray header, QByteArray noncePrefix);
    AesGcmMessages m_cipher;
    QByteArray m_header;
    QByteArray m_noncePrefix;
};

// What the header of a protected file says.
struct SiteFileHeader {
    QByteArray bytes;        // both header lines, line feeds included
    QByteArray epoch;        // the key epoch of the site key it is sealed under
    QByteArray type;         // the content type it is served with
    bool deflate = false;    // the sealed bytes are the file's bytes compressed (zlib stream)
    QByteArray noncePrefix;  // kSiteFileNoncePrefixSize bytes
};

// The header at the start of a file of the current format; an error when the
// start holds no complete, well-formed one.
Result<SiteFileHeader> ParseSiteFileHeader(const QByteArray& start);

// Whether files of this content type are compressed before they are sealed:
// text (HTML, CSS, scripts, JSON, SVG, XML, plain text and the like).
bool SiteFileTypeIsText(const QByteArray& contentType);

// Writes the protected form of the bytes `read` gives, segment by segment:
// never more than a few segments are in memory, whatever the file's size.
Result<void> WriteProtectedSiteFile(const SiteKey& siteKey, const QString& relativePath,
                                    const QByteArray& contentType, const ReadPiece& read,
                                    const WritePiece& write);

// Reads a protected file of the current format from `read` and hands its
// original bytes to `write` as each segment opens. An error for a file that
// is not of this site key's epoch, is not the file at this path, has been
// changed, cut short or lengthened; bytes handed on before such an error
// are to be thrown away.
Result<SiteFileHeader> ReadProtectedSiteFile(const SiteKey& siteKey, const QString& relativePath,
                                             const ReadPiece& read, const WritePiece& write);

// The earlier format's protected form of a file's bytes (every credential's
// wrapped key in the file); `contentType` is what the worker answers with.
Result<QByteArray> BuildProtectedSiteFile(const StrongKeyring& keyring, const QByteArray& bytes,
                                          const QByteArray& contentType);

// Whether the bytes (or their start) are a protected site file, of either format.
bool IsProtectedSiteFile(const QByteArray& bytes);
// Whether they are one of the current format, opened with the site's key file.
bool IsSegmentedSiteFile(const QByteArray& bytes);

// Whether a protected site file's entries belong to users.
bool ProtectedSiteFileOpensForUsers(const QByteArray& file);

// The original bytes of a protected site file of the earlier format, with a password (and, for a
// user list, a user name). Errors: not such a file, damaged, or no entry opens.
Result<QByteArray> OpenProtectedSiteFile(const QByteArray& file, const QByteArray& password,
                                         const QByteArray& user = {});

// Whether the file is the same original under one of the keyring's keys: a
// second run leaves such a file as it is.
bool ProtectedSiteFileHolds(const QByteArray& file, const StrongKeyring& keyring,
                            const QByteArray& bytes);

// The content type a site file is served with, from its name's extension;
// application/octet-stream when the extension is not known.
QByteArray SiteFileContentType(const QString& fileName);

// Files the web server reads itself (its configuration, server-side scripts)
// stay as they are: encrypted, the server could not run or obey them.
bool IsServerReadFile(const QString& fileName);

// Files the host reads at the site's root (CNAME, _headers, _redirects) and
// below .well-known/: encrypted, the host could not read them, so they stay
// as they are unless the user asks for them to be protected.
bool IsHostingFile(const QString& relativePath);

// Whether a file's bytes register a service worker: a site's own worker takes
// the site's requests from the site's worker, which then opens no file.
bool RegistersServiceWorker(const QByteArray& bytes);

// Whether a path below the site's folder matches one of the public patterns
// (shell wildcards; a pattern without "/" matches the file name in any folder,
// one with "/" the whole relative path).
bool MatchesPublicPattern(const QString& relativePath, const QStringList& patterns);

}  // namespace selvane
