#include "engine/StandaloneLogin.h"

#include "engine/OptionScripts.h"
#include "engine/StrongPage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <iterator>

namespace selvane {

namespace {

constexpr char kGuardEnd[] = "\";</script>\r\n\r\n";

// A file name as a relative address: every byte of its UTF-8 form outside the
// unreserved characters is percent-encoded, so "#", "?", "%", blanks and
// quotes reach the server as part of the name. The result needs no escaping in
// an HTML attribute; in a script literal it is escaped all the same.
QByteArray addressOf(const QString& fileName) {
    return QUrl::toPercentEncoding(fileName);
}

bool isUtf16LittleEndian(const QByteArray& bytes) {
    return bytes.size() > 2 && bytes.startsWith("\xFF\xFE");
}

bool isUtf16BigEndian(const QByteArray& bytes) {
    return bytes.size() > 2 && bytes.startsWith("\xFE\xFF");
}

// The first "</head>" of a UTF-16 text, in any letter case, as a byte offset;
// the text's code units are compared in place so that every byte stays.
qsizetype findHeadEndUtf16(const QByteArray& bytes, bool littleEndian) {
    static constexpr char kTag[] = "</head>";
    constexpr qsizetype kTagLength = sizeof(kTag) - 1;
    for (qsizetype at = 2; at + 2 * kTagLength <= bytes.size(); at += 2) {
        bool match = true;
        for (qsizetype k = 0; k < kTagLength && match; ++k) {
            const char low = bytes[at + 2 * k + (littleEndian ? 0 : 1)];
            const char high = bytes[at + 2 * k + (littleEndian ? 1 : 0)];
            const char lower = (low >= 'A' && low <= 'Z') ? char(low - 'A' + 'a') : low;
            match = high == '\0' && lower == kTag[k];
        }
        if (match) return at;
    }
    return -1;
}

}  // namespace

QByteArray ContentGuardScript(const QString& pageFileName) {
    QByteArray script = "<script language=\"JavaScript\">";
    script += ContentGuardMark();
    script += EscapeJavaScriptString(addressOf(pageFileName));
    script += kGuardEnd;
    return script;
}

QByteArray ContentFileText(const QByteArray& pageFileBytes, const QString& pageFileName) {
    const QByteArray guard = ContentGuardScript(pageFileName);
    const bool littleEndian = isUtf16LittleEndian(pageFileBytes);
    if (littleEndian || isUtf16BigEndian(pageFileBytes)) {
        // Zero bytes belong to the text here; the guard goes in as UTF-16 too.
        QByteArray text = pageFileBytes;
        const qsizetype headEnd = findHeadEndUtf16(text, littleEndian);
        text.insert(headEnd < 0 ? 2 : headEnd, AsciiAsUtf16(guard, littleEndian));
        return text;
    }
    QByteArray text = pageFileBytes;
    const qsizetype zero = text.indexOf('\0');
    if (zero >= 0) text.truncate(zero);
    const qsizetype headEnd = text.toLower().indexOf("</head>");
    text.insert(headEnd < 0 ? 0 : headEnd, guard);
    return text;
}

QByteArray RedirectPage(const QString& contentFileName) {
    const QByteArray address = addressOf(contentFileName);
    QByteArray page =
        "<HTML><HEAD><TITLE>Title</TITLE></HEAD><BODY><script language=\"JavaScript\">"
        "document.cookie='qorvverify=grumo;path=/';this.location.href=\"";
    page += EscapeJavaScriptString(address);
    page += "\" + window.location.search;</script>If the page does not redirect automatically, "
            "please <a href=\"";
    page += address;
    page += "\">click here</a></BODY></HTML>";
    return page;
}

QStringList SortedFolderFileNames(const QString& folderPath) {
    QStringList names =
        QDir(folderPath).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort);
    std::sort(names.begin(), names.end());
    return names;
}

QStringList RemoveStandaloneContentFiles(const QString& pagePath) {
    return RemoveStandaloneContentFiles(pagePath, SortedFolderFileNames(QFileInfo(pagePath).absolutePath()));
}

QStringList RemoveEarlierContentFiles(const QString& pagePath, const QString& keepPath) {
    QStringList names = SortedFolderFileNames(QFileInfo(pagePath).absolutePath());
    if (!keepPath.isEmpty()) names.removeAll(QFileInfo(keepPath).fileName());
    return RemoveStandaloneContentFiles(pagePath, names);
}

QStringList RemoveStandaloneContentFiles(const QString& pagePath, const QStringList& sortedFolderFileNames) {
    const QFileInfo page(pagePath);
    const QString prefix = ContentFilePrefix(page.fileName());
    const QByteArray guard = ContentGuardScript(page.fileName());
    const QByteArray guards[] = {guard, AsciiAsUtf16(guard, true), AsciiAsUtf16(guard, false)};

    QStringList removed;
    const QDir folder = page.absoluteDir();
    // The names that start with the prefix sit together in the sorted listing.
    for (auto it = std::lower_bound(sortedFolderFileNames.begin(), sortedFolderFileNames.end(), prefix);
         it != sortedFolderFileNames.end() && it->startsWith(prefix); ++it) {
        const QString& name = *it;
        if (!IsContentFileNameOf(page.fileName(), name)) continue;
        const QFileInfo entry(folder.filePath(name));
        if (entry.isSymLink() || !entry.isFile()) continue;
        QFile file(entry.filePath());
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = file.readAll();
        file.close();
        // A content file of a strong page is itself a strong page.
        const bool ours = IsStrongPage(bytes) ||
                          std::any_of(std::begin(guards), std::end(guards),
                                      [&bytes](const QByteArray& g) { return bytes.contains(g); });
        if (ours && QFile::remove(entry.filePath())) removed.append(entry.filePath());
    }
    return removed;
}

}  // namespace selvane
