/*
 * Names, recognizes and identifies the content files that belong to standalone locked pages. A
 * content file name is the page's base name, then "_lockcontent", then "_" with a run number and a
 * 12-character identifier, then the page's lowercased extension. The run values are drawn once per
 * process. IsContentFileNameOf and IsStandaloneContentFile both accept names with or without the
 * run part. IsStandaloneContentFile also requires the file to contain the guard script, in ASCII
 * or in UTF-16 of either byte order.
 */
#include "base/ContentFileNames.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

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

// IsStandaloneContentFile searches for this exact text, so changing it changes which files are
// recognized.
constexpr char kGuardMark[] =
    "function checkvalid(){var c=document.cookie;var i=c.indexOf(\"qorvverify=\");"
    "if(i<0)return false;var v=c.substring(i+11);var e=v.indexOf(\";\");"
    "if(e>=0)v=v.substring(0,e);return unescape(v)==\"grumo\";}"
    "var bRet = checkvalid();if (!bRet) this.location.href=\"";

struct NameParts {
    QString base;
    QString extension;  // lowercased, with its dot; empty without a dot
};

// Splits at the last dot. "a.b.HTM" gives base "a.b" and extension ".htm". A name with no dot
// gives the whole name and an empty extension.
NameParts splitName(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {fileName, {}};
    return {fileName.left(dot), fileName.mid(dot).toLower()};
}

}  // namespace

// Uses 14 draws: two for the number, then twelve for the identifier. The number is r1 mod
// 268435456, plus r2 mod 228872456, plus 834528479. That ranges from 834528479 to 1331836389,
// which is always 9 or 10 digits, as the name patterns expect. Each identifier character is draw
// mod 70.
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

// The static is initialized on the first call, so every content file in one process shares the
// same run values. The mask keeps each draw to 31 bits.
const StandaloneRunValues& StandaloneRunValuesOfThisRun() {
    static const StandaloneRunValues run = DrawStandaloneRunValues(
        [] { return QRandomGenerator::system()->generate() & 0x7FFFFFFFu; });
    return run;
}

// For example, "Index.HTM" with number 900000000 and identifier "ABCDEFGHIJKL" gives
// "Index_lockcontent_900000000ABCDEFGHIJKL.htm".
QString ContentFileName(const QString& pageFileName, const StandaloneRunValues& run) {
    const NameParts parts = splitName(pageFileName);
    return parts.base + QLatin1String(kContentInfix) + QLatin1Char('_') +
           QString::fromLatin1(run.number) + QString::fromLatin1(run.identifier) + parts.extension;
}

QString ContentFilePrefix(const QString& pageFileName) {
    return splitName(pageFileName).base + QLatin1String(kContentInfix);
}

bool IsContentFileNameOf(const QString& pageFileName, const QString& name) {
    // Between the prefix and the extension: nothing (older releases), or the
    // run number (9 or 10 digits) and the 12-character run identifier.
    static const QRegularExpression runPart(
        QStringLiteral("\\A(?:_[0-9]{9,10}[A-Za-x0-9]{12})?\\z"));
    const NameParts parts = splitName(pageFileName);
    const QString prefix = parts.base + QLatin1String(kContentInfix);
    // The comparisons are case-sensitive, so for "a.HTM" a candidate must end in the lowercased
    // ".htm".
    if (name == pageFileName || !name.startsWith(prefix) || !name.endsWith(parts.extension))
        return false;
    // When the prefix and the extension would overlap, this length is negative and the name is
    // rejected.
    const qsizetype middleLength = name.size() - prefix.size() - parts.extension.size();
    return middleLength >= 0 && runPart.match(name.mid(prefix.size(), middleLength)).hasMatch();
}

QByteArray ContentGuardMark() {
    return QByteArray(kGuardMark);
}

QByteArray AsciiAsUtf16(const QByteArray& ascii, bool littleEndian) {
    QByteArray out;
    // Each ASCII byte becomes two bytes, with a zero high byte placed after it (little-endian) or
    // before it (big-endian). This is correct only for ASCII input.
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

bool IsStandaloneContentFile(const QString& path) {
    // "_lockcontent", then the run number and identifier (none in older
    // releases), then the extension, if any.
    static const QRegularExpression name(
        QStringLiteral("_lockcontent(?:_[0-9]{9,10}[A-Za-x0-9]{12})?(?:\\.[^.]*)?\\z"));
    const QFileInfo info(path);
    // The name is checked first, so only files with a matching name are opened and read in full.
    if (!info.isFile() || !name.match(info.fileName()).hasMatch())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    const QByteArray mark = ContentGuardMark();
    // The mark is accepted in plain bytes or in UTF-16 of either byte order.
    const QByteArray marks[] = {mark, AsciiAsUtf16(mark, true), AsciiAsUtf16(mark, false)};
    return std::any_of(std::begin(marks), std::end(marks),
                       [&bytes](const QByteArray& each) { return bytes.contains(each); });
}

}  // namespace selvane
