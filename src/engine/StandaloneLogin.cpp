#include "engine/StandaloneLogin.h"

#include "engine/OptionScripts.h"
#include "engine/StrongPage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <iterator>

namespace selvane {

namespace {

// The digits appear twice; a draw picks among the first 70 characters only, so
// "y" and "z" never occur.
constexpr char kIdentifierAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234567890123456789abcdefghijklmnopqrstuvwxyz";
constexpr int kIdentifierLength = 12;
constexpr quint32 kIdentifierChoices = 70;

constexpr char kContentInfix[] = "_lockcontent";

constexpr char kCheckValid[] =
    "function checkvalid(){var c=document.cookie;var i=c.indexOf(\"qorvverify=\");"
    "if(i<0)return false;var v=c.substring(i+11);var e=v.indexOf(\";\");"
    "if(e>=0)v=v.substring(0,e);return unescape(v)==\"grumo\";}";
constexpr char kGuardRedirect[] = "var bRet = checkvalid();if (!bRet) this.location.href=\"";

// A file name as a relative address: every byte of its UTF-8 form outside the
// unreserved characters is percent-encoded, so "#", "?", "%", blanks and
// quotes reach the server as part of the name. The result needs no escaping in
// an HTML attribute; in a script literal it is escaped all the same.
QByteArray addressOf(const QString& fileName) {
    return QUrl::toPercentEncoding(fileName);
}

struct NameParts {
    QString base;
    QString extension;  // lowercased, with its dot; empty without a dot
};

NameParts splitName(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return {fileName, {}};
    return {fileName.left(dot), fileName.mid(dot).toLower()};
}

bool isUtf16LittleEndian(const QByteArray& bytes) {
    return bytes.size() > 2 && bytes.startsWith("\xFF\xFE");
}

bool isUtf16BigEndian(const QByteArray& bytes) {
    return bytes.size() > 2 && bytes.startsWith("\xFE\xFF");
}

QByteArray toUtf16(const QByteArray& ascii, bool littleEndian) {
    QByteArray out;
    out.reserve(ascii.size() * 2);
    for (const char c : ascii) {
        if (littleEndian) {
            out += c;
            out += '\0';
        } else {
            out += '\0';
            out += c;
        }
    }
    return out;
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

StandaloneRunValues DrawStandaloneRunValues(const std::function<quint32()>& draw) {
    const qint64 r1 = draw();
    const qint64 r2 = draw();
    StandaloneRunValues run;
    run.number = QByteArray::number(r1 % 268435456 + r2 % 228872456 + 834528479);
    for (int i = 0; i < kIdentifierLength; ++i) {
        run.identifier += kIdentifierAlphabet[draw() % kIdentifierChoices];
    }
    return run;
}

const StandaloneRunValues& StandaloneRunValuesOfThisRun() {
    static const StandaloneRunValues run = DrawStandaloneRunValues(
        [] { return QRandomGenerator::system()->generate() & 0x7FFFFFFFu; });
    return run;
}

QString ContentFileName(const QString& pageFileName, const StandaloneRunValues& run) {
    const NameParts parts = splitName(pageFileName);
    return parts.base + QLatin1String(kContentInfix) + QLatin1Char('_') +
           QString::fromLatin1(run.number) + QString::fromLatin1(run.identifier) + parts.extension;
}

QByteArray ContentGuardScript(const QString& pageFileName) {
    QByteArray script = "<script language=\"JavaScript\">";
    script += kCheckValid;
    script += kGuardRedirect;
    script += EscapeJavaScriptString(addressOf(pageFileName));
    script += "\";</script>\r\n\r\n";
    return script;
}

QByteArray ContentFileText(const QByteArray& pageFileBytes, const QString& pageFileName) {
    const QByteArray guard = ContentGuardScript(pageFileName);
    const bool littleEndian = isUtf16LittleEndian(pageFileBytes);
    if (littleEndian || isUtf16BigEndian(pageFileBytes)) {
        // Zero bytes belong to the text here; the guard goes in as UTF-16 too.
        QByteArray text = pageFileBytes;
        const qsizetype headEnd = findHeadEndUtf16(text, littleEndian);
        text.insert(headEnd < 0 ? 2 : headEnd, toUtf16(guard, littleEndian));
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
    const NameParts parts = splitName(page.fileName());
    const QString prefix = parts.base + QLatin1String(kContentInfix);

    // Between the prefix and the extension: nothing (older releases), or the
    // run number (9 or 10 digits) and the 12-character run identifier.
    static const QRegularExpression runPart(
        QStringLiteral("\\A(?:_[0-9]{9,10}[A-Za-x0-9]{12})?\\z"));

    const QByteArray guard = ContentGuardScript(page.fileName());
    const QByteArray guards[] = {guard, toUtf16(guard, true), toUtf16(guard, false)};

    QStringList removed;
    const QDir folder = page.absoluteDir();
    // The names that start with the prefix sit together in the sorted listing.
    for (auto it = std::lower_bound(sortedFolderFileNames.begin(), sortedFolderFileNames.end(), prefix);
         it != sortedFolderFileNames.end() && it->startsWith(prefix); ++it) {
        const QString& name = *it;
        if (name == page.fileName() || !name.endsWith(parts.extension)) continue;
        const qsizetype middleLength = name.size() - prefix.size() - parts.extension.size();
        if (middleLength < 0 || !runPart.match(name.mid(prefix.size(), middleLength)).hasMatch()) {
            continue;
        }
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

bool IsStandaloneContentFile(const QString& path) {
    // "_lockcontent", then the run number and identifier (none in older
    // releases), then the extension, if any.
    static const QRegularExpression name(
        QStringLiteral("_lockcontent(?:_[0-9]{9,10}[A-Za-x0-9]{12})?(?:\\.[^.]*)?\\z"));
    const QFileInfo info(path);
    if (!info.isFile() || !name.match(info.fileName()).hasMatch()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    const QByteArray marks[] = {QByteArray(kCheckValid) + kGuardRedirect,
                                toUtf16(QByteArray(kCheckValid) + kGuardRedirect, true),
                                toUtf16(QByteArray(kCheckValid) + kGuardRedirect, false)};
    return std::any_of(std::begin(marks), std::end(marks),
                       [&bytes](const QByteArray& mark) { return bytes.contains(mark); });
}

}  // namespace selvane
