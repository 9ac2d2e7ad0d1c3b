#include "jobs/RecoverPage.h"

#include "base/FileIo.h"
#include "engine/SiteFile.h"
#include "engine/StrongHtml.h"
#include "engine/StrongPage.h"
#include "jobs/ProtectedFileOpening.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <new>

namespace selvane {

namespace {

// The content file a stand-alone login page leads to, or empty when the
// decrypted bytes are not such a page's way to its content file.
QString contentFileOf(const QByteArray& decrypted) {
    constexpr char kStart[] = "<script>location.replace(\"";
    const qsizetype start = decrypted.indexOf(kStart);
    if (start < 0) return {};
    const qsizetype from = start + qsizetype(sizeof kStart) - 1;
    const qsizetype end = decrypted.indexOf('"', from);
    if (end < 0) return {};
    const QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(decrypted.mid(from, end - from)));
    if (decrypted != StrongRedirectPage(name) || name.contains(u'/')) return {};
    return name;
}

}  // namespace

namespace {

Result<void> recoverFile(const QString& pagePath, const QByteArray& password, const QByteArray& user) {
    // Only regular files are opened, never through a link: a pipe named as a
    // page would keep the job waiting for ever.
    FileFault fault = FileFault::None;
    const Result<FileSnapshot> page = readFileSnapshot(pagePath, &fault);
    if (!page) return page.error();
    const QByteArray* locked = &page->bytes;
    WriteOptions options;
    options.expected = page->stamp;
    if (IsProtectedSiteFile(*locked)) {
        const OpenedProtectedFile original = OpenProtectedSiteFileAt(pagePath, *locked, password, user);
        if (original.fault != ProtectedFileFault::None) return Error{pagePath + QStringLiteral(": ") + original.reason};
        const Result<FileStamp> written = writeFileAtomically(pagePath, original.bytes, options);
        if (!written) return written.error();
        return {};
    }
    if (!IsStrongPage(*locked)) {
        return Error{pagePath + QStringLiteral(" is not locked with strong encryption: it can only be "
                                               "un-locked from its backup copy.")};
    }
    const Result<StrongPageContent> content = DecryptStrongPage(*locked, password, user);
    if (!content) return Error{pagePath + QStringLiteral(": ") + content.errorMessage()};

    // The page is replaced only while it is the file that was read.
    const auto writePage = [&](const QByteArray& bytes) -> Result<void> {
        const Result<FileStamp> written = writeFileAtomically(pagePath, bytes, options);
        if (!written) return written.error();
        return {};
    };
    const QString contentName = contentFileOf(content->bytes);
    if (contentName.isEmpty()) return writePage(content->bytes);

    const QString contentPath = QFileInfo(pagePath).absolutePath() + QLatin1Char('/') + contentName;
    const Result<FileSnapshot> contentLocked = readFileSnapshot(contentPath);
    if (!contentLocked) return contentLocked.error();
    const Result<StrongPageContent> original = DecryptStrongPage(contentLocked->bytes, password, user);
    if (!original) return Error{contentPath + QStringLiteral(": ") + original.errorMessage()};
    const Result<void> written = writePage(original->bytes);
    if (!written) return written;
    if (!QFile::remove(contentPath)) {
        return Error{QStringLiteral("The page was recovered, but its content file could not be removed: ") +
                     contentPath};
    }
    return {};
}

}  // namespace

Result<void> RecoverStrongPage(const QString& pagePath, const QByteArray& password, const QByteArray& user) {
    // A file too large for the memory left is not recovered, with its
    // reason, never the end of the program; the file stays as it was.
    try {
        return recoverFile(pagePath, password, user);
    } catch (const std::bad_alloc&) {
        return Error{pagePath + QStringLiteral(": there is not enough memory to recover it; it has been left as it is.")};
    }
}

}  // namespace selvane
