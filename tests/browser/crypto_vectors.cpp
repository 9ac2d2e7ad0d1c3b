// Writes JSON with the writer's password codes, chunk arrays and entry strings
// together with the login script's functions, for crypto_agreement.test.mjs.
#include "engine/ContentCipher.h"
#include "engine/PasswordCode.h"
#include "engine/PasswordForms.h"
#include "engine/ScriptFunctions.h"

#include <QJsonArray>
#include "engine/CaseFold.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <cstdio>

using namespace selvane;

namespace {

QJsonArray byteArray(const QByteArray& bytes) {
    QJsonArray values;
    for (const char c : bytes) values.append(static_cast<unsigned char>(c));
    return values;
}

QByteArray randomBytes(QRandomGenerator& random, qsizetype size, bool allowZero) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes) {
        c = static_cast<char>(random.bounded(allowZero ? 0 : 1, 256));
    }
    return bytes;
}

}  // namespace

int main() {
    QRandomGenerator random(20261213);
    QJsonObject root;
    root[QStringLiteral("functions")] = QString::fromLatin1(
        ScriptAlphabetDeclaration() + "\r\n" + ScriptPasswordCodeFunctions() + ScriptCipherFunctions());

    // Password codes: plain texts, Latin-1 texts, every byte value 1..255 alone
    // and together, and lengths around the MD5 block edges.
    QList<QByteArray> passwords{"abc", "", "a", "plinker", "Passw\xf6rd", "\xe9t\xe9", "kiyuplinker"};
    QByteArray everyByte;
    for (int b = 1; b < 256; ++b) {
        passwords.append(QByteArray(1, static_cast<char>(b)));
        everyByte.append(static_cast<char>(b));
    }
    passwords.append(everyByte);
    for (const qsizetype length : {55, 56, 57, 63, 64, 65, 119, 120, 200}) {
        passwords.append(randomBytes(random, length, false));
    }
    QJsonArray codes;
    for (const QByteArray& password : passwords) {
        const QByteArray code = MakePasswordCode(password);
        codes.append(QJsonObject{{QStringLiteral("text"), byteArray(password)},
                                 {QStringLiteral("code"), QString::fromLatin1(code)},
                                 {QStringLiteral("check"), CheckValue(code)}});
    }
    root[QStringLiteral("codes")] = codes;
    root[QStringLiteral("everyByte")] = byteArray(everyByte);
    root[QStringLiteral("everyByteLowered")] = byteArray(LowerCaseLikeScript(everyByte));

    // Chunk arrays in both modes, over sizes at the chunk edges and across lines.
    QJsonArray arrays;
    for (const qsizetype size : {0, 1, 2, 3, 255, 256, 257, 2304, 2560, 2561, 10000}) {
        for (const bool faster : {false, true}) {
            const QByteArray content = randomBytes(random, size, false);
            const QByteArray key = MakePasswordCode(randomBytes(random, 8, false));
            arrays.append(QJsonObject{{QStringLiteral("key"), QString::fromLatin1(key)},
                                      {QStringLiteral("faster"), faster},
                                      {QStringLiteral("content"), byteArray(content)},
                                      {QStringLiteral("array"),
                                       QString::fromLatin1(BuildChunkArray(content, key, faster))}});
        }
    }
    root[QStringLiteral("arrays")] = arrays;

    // Sealed texts of any length under keys of any usable length, interleaved, so
    // that a script that keeps a key's stream must notice both a new key and a
    // text longer than the stream it kept.
    QJsonArray sealed;
    for (const qsizetype keyLength : {0, 1, 22, 40, 256}) {
        for (const qsizetype size : {0, 1, 255, 256, 257, 700, 5000}) {
            const QByteArray key = randomBytes(random, keyLength, true);
            const QByteArray text = randomBytes(random, size, true);
            sealed.append(QJsonObject{{QStringLiteral("key"), byteArray(key)},
                                      {QStringLiteral("text"), byteArray(text)},
                                      {QStringLiteral("encoded"),
                                       QString::fromLatin1(EncryptChunk(key, text).value())}});
        }
    }
    root[QStringLiteral("sealed")] = sealed;

    // Entry strings that seal the main password (single mode) and the master
    // password (multi-user mode).
    const ExtraPasswordList extras{{"second", "desc"}, {"Th\xefrd pass", ""}};
    const UserChainList users{{"alice", "secret", {}, {}, {}},
                              {"bob", "secret", {}, {}, {}},
                              {"Chlo\xe9", "p\xe4ss", {}, {}, {}}};
    const QByteArray master = "a1B2c3D4e5F6g7H8i9J0";
    root[QStringLiteral("single")] = QJsonObject{
        {QStringLiteral("main"), QStringLiteral("plinker")},
        {QStringLiteral("passwords"),
         QJsonArray{byteArray("plinker"), byteArray(extras[0].Password), byteArray(extras[1].Password)}},
        {QStringLiteral("entries"),
         QString::fromLatin1(*BuildExtraPasswordEntries("plinker", extras, false))}};
    QJsonArray userPairs;
    for (const TUserList& user : users) {
        userPairs.append(QJsonArray{byteArray(user.User), byteArray(user.Password)});
    }
    root[QStringLiteral("multi")] = QJsonObject{
        {QStringLiteral("master"), QString::fromLatin1(master)},
        {QStringLiteral("users"), userPairs},
        {QStringLiteral("entries"),
         QString::fromLatin1(*BuildUserEntries(master, users, false, false))}};

    // Passwords as typed into the login box, given as UTF-16 code units, with
    // the codes the writer makes of their UTF-8 and ISO-8859-1 bytes, plain and
    // lower-cased.
    QJsonArray typed;
    const QByteArray utf8Passwords[] = {"p\xc3\xa4ssw\xc3\xb6rd", "Zo\xc3\xab", "\xd0\x9f\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c",
                                        "\xe6\x9d\xb1\xe4\xba\xac\xe3\x82\xbf\xe3\x83\xaf" "er", "\xf0\x9f\x94\x91 K\xc3\x84Y",
                                        "\xc3\x89T\xc3\x89 \xc3\x9f"};
    for (const QByteArray& utf8 : utf8Passwords) {
        QJsonArray units;
        for (const QChar unit : QString::fromUtf8(utf8)) units.append(unit.unicode());
        QJsonArray typedCodes{QString::fromLatin1(MakePasswordCode(HtmlPasswordForm(utf8))),
                         QString::fromLatin1(MakePasswordCode(HtmlPasswordForm(LowerCasePassword(utf8))))};
        const QByteArray latin1 = QString::fromUtf8(utf8).toLatin1();
        if (QString::fromLatin1(latin1) == QString::fromUtf8(utf8)) {
            typedCodes.append(QString::fromLatin1(MakePasswordCode(HtmlPasswordForm(latin1))));
            typedCodes.append(QString::fromLatin1(MakePasswordCode(HtmlPasswordForm(LowerCasePassword(latin1)))));
        }
        typed.append(QJsonObject{{QStringLiteral("units"), units}, {QStringLiteral("codes"), typedCodes}});
    }
    root[QStringLiteral("typed")] = typed;

    // Every code point the Unicode tables know, alone and around capital
    // sigmas, one case a line, with the writer's fold of the whole text (UTF-8
    // in base64, as the JSON is read byte for byte).
    QString foldCases;
    const QString alpha = QStringLiteral(u"\u0391"), sigma = QStringLiteral(u"\u03a3");
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if ((c >= 0xD800 && c <= 0xDFFF) || c == '\n' ||
            QChar::unicodeVersion(c) == QChar::Unicode_Unassigned)
            continue;
        const QString one = QString::fromUcs4(&c, 1);
        foldCases += one + u'\n' + alpha + one + sigma + u'\n' + alpha + sigma + one + u'\n' + one +
                     sigma + u'\n';
    }
    root[QStringLiteral("foldCases")] = QString::fromLatin1(foldCases.toUtf8().toBase64());
    root[QStringLiteral("folded")] =
        QString::fromLatin1(FoldLikeScript(foldCases).toUtf8().toBase64());

    const QByteArray json = QJsonDocument(root).toJson(QJsonDocument::Compact);
    std::fwrite(json.constData(), 1, static_cast<std::size_t>(json.size()), stdout);
    return 0;
}
