/*
 * Turns password and user-name bytes into the byte form each kind of page checks. All of them use
 * one test: the bytes count as UTF-8 text only when they decode without error and hold at least
 * one byte of 0x80 or above. Pure ASCII takes the ISO-8859-1 path, where its bytes come out
 * unchanged.
 */
#include "engine/PasswordForms.h"

#include "engine/CaseFold.h"
#include "engine/PasswordCode.h"

#include <QStringDecoder>

namespace selvane {

namespace {

bool IsAscii(const QByteArray& bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

bool IsUtf8Text(const QByteArray& bytes) {
    // ASCII is reported as not UTF-8, so "abc" passes through HtmlPasswordForm and AspPasswordForm
    // as it is, and PhpPasswordForm gives the same three bytes back.
    if (IsAscii(bytes)) return false;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

}  // namespace

QString PasswordText(const QByteArray& bytes) {
    return IsUtf8Text(bytes) ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

QByteArray HtmlPasswordForm(const QByteArray& bytes) {
    if (!IsUtf8Text(bytes)) return bytes;
    const QString text = QString::fromUtf8(bytes);
    QByteArray form;
    form.reserve(text.size());
    // Keeps the low byte of each UTF-16 unit. For example, "é" (UTF-8 C3 A9, U+00E9) becomes the
    // one byte E9, and U+0416 becomes 16.
    for (const QChar unit : text) form += static_cast<char>(unit.unicode() & 0xFF);
    return form;
}

QByteArray PhpPasswordForm(const QByteArray& bytes) {
    return IsUtf8Text(bytes) ? bytes : QString::fromLatin1(bytes).toUtf8();
}

Result<QByteArray> AspPasswordForm(const QByteArray& bytes) {
    if (!IsUtf8Text(bytes)) return bytes;
    const QString text = QString::fromUtf8(bytes);
    for (const QChar unit : text) {
        // toLatin1 keeps only characters up to U+00FF, so any higher one is refused here rather
        // than replaced.
        if (unit.unicode() > 0xFF) {
            return Error{QStringLiteral("A password or user name holds characters beyond ISO-8859-1 (such as "
                                        "Cyrillic or Chinese letters), which the guard of ASP pages cannot check. "
                                        "Please choose passwords and user names of Latin letters for ASP pages.")};
        }
    }
    return text.toLatin1();
}

QByteArray LowerCasePassword(const QByteArray& bytes) {
    return IsUtf8Text(bytes) ? FoldLikeScript(QString::fromUtf8(bytes)).toUtf8() : LowerCaseLikeScript(bytes);
}

}  // namespace selvane
