/*
 * Builds the password codes and entry strings that a locked page's login script checks.
 * MakePasswordCode turns the MD5 digest of a text into 22 characters of kCodeAlphabet. makeEntry
 * joins two such codes around a secret sealed with EncryptChunk. The two Build functions make one
 * entry per password or per user, folding case first through LowerCaseLikeScript when asked, and
 * stop at the first entry that fails.
 */
#include "engine/PasswordCode.h"

#include "engine/ContentCipher.h"

#include <QCryptographicHash>

#include <array>
#include <cstdint>

namespace selvane {

namespace {

// Splits the 16-byte digest into four 32-bit words, each read little-endian: byte 4w becomes the
// lowest byte of word w.
std::array<std::int32_t, 4> digestWords(const QByteArray& text) {
    const QByteArray digest = QCryptographicHash::hash(text, QCryptographicHash::Md5);
    std::array<std::int32_t, 4> words{};
    for (std::size_t w = 0; w < 4; ++w) {
        std::uint32_t word = 0;
        for (std::size_t b = 0; b < 4; ++b) {
            const auto byte = static_cast<std::uint8_t>(digest[static_cast<qsizetype>(w * 4 + b)]);
            word |= static_cast<std::uint32_t>(byte) << (8 * b);
        }
        words[w] = static_cast<std::int32_t>(word);
    }
    return words;
}

QByteArray foldCase(const QByteArray& text, bool ignoreCase) {
    return ignoreCase ? LowerCaseLikeScript(text) : text;
}

// One entry: "R", lookup code, sealed secret, "D", confirm code.
Result<QByteArray> makeEntry(const QByteArray& lookupText, const QByteArray& sealKey,
                             const QByteArray& secret, const QByteArray& password,
                             const QString& owner) {
    // The key length is checked before sealing so the error can name which password is too long; a
    // failure from EncryptChunk is passed on unchanged.
    if (sealKey.size() > kMaxCipherKeyLength) {
        return Error{QStringLiteral("%1 is too long: together with %2 it must not exceed %3 "
                                    "characters, or the page could never be opened.")
                         .arg(owner, QStringLiteral("its salt or user name"))
                         .arg(kMaxCipherKeyLength)};
    }
    Result<QByteArray> sealed = EncryptChunk(sealKey, secret);
    if (!sealed) return sealed.error();
    return QByteArray("R" + MakePasswordCode(lookupText) + *sealed + "D" + MakePasswordCode(password));
}

}  // namespace

QByteArray LowerCaseLikeScript(const QByteArray& text) {
    QByteArray lower = text;
    for (char& c : lower) {
        const auto byte = static_cast<unsigned char>(c);
        // Adding 0x20 maps each capital to its small letter, 'Q' to 'q' and 0xC0 to 0xE0; every
        // other byte stays as it is.
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7)) {
            c = static_cast<char>(byte + 0x20);
        }
    }
    return lower;
}

QByteArray MakePasswordCode(const QByteArray& text) {
    const std::array<std::int32_t, 4> words = digestWords(text);
    QByteArray code;
    code.reserve(22);
    // Steps of six bits from 0 to 126 give 22 characters. For i = 6, s is 6, the left part's low
    // six bits are zero and the right part gives bits 26 to 31 of the first word.
    for (int i = 0; i < 128; i += 6) {
        const int s = i % 32;
        // The left part stays within 32 bits; the right part shifts with the
        // sign and a shift by 32 means no shift, as in the login script.
        const auto shiftedLeft = static_cast<std::uint32_t>(words[static_cast<std::size_t>(i / 32)])
                                 << s;
        const std::int32_t shiftedRight = words[static_cast<std::size_t>(i / 64)] >> ((32 - s) % 32);
        const auto index = (shiftedLeft & 63U) | (static_cast<std::uint32_t>(shiftedRight) & 63U);
        code.append(kCodeAlphabet[index]);
    }
    return code;
}

// The characters of kCodeAlphabet are ASCII, so the XOR of a code stays below 128; an empty code
// gives 0.
int CheckValue(const QByteArray& passwordCode) {
    int value = 0;
    for (const char c : passwordCode) {
        value ^= static_cast<unsigned char>(c);
    }
    return value & 0xFF;
}

QByteArray CheckValueText(const QByteArray& passwordCode) {
    // A value of 10 becomes "A", then "0A" once padded to two digits.
    return QByteArray::number(CheckValue(passwordCode), 16).toUpper().rightJustified(2, '0');
}

Result<QByteArray> BuildExtraPasswordEntries(const QByteArray& mainPassword,
                                             const ExtraPasswordList& extraPasswords,
                                             bool passwordsIgnoreCase) {
    const QByteArray main = foldCase(mainPassword, passwordsIgnoreCase);
    QList<QByteArray> passwords{main};
    for (const ExtraPassword& extra : extraPasswords) {
        passwords.append(foldCase(extra.Password, passwordsIgnoreCase));
    }

    QByteArray entries;
    // Entry 0 is the main password itself; duplicates in the list are not merged, and each gets
    // its own entry.
    for (qsizetype n = 0; n < passwords.size(); ++n) {
        const QByteArray& password = passwords[n];
        // The lookup code and the seal key both use the salted password, while the confirm code
        // comes from the password without salt.
        const QByteArray salted = kPasswordSalt + password;
        const QString owner = n == 0 ? QStringLiteral("The password")
                                     : QStringLiteral("The extra password \"%1\"")
                                           .arg(QString::fromLatin1(password));
        // Every entry seals the folded main password, so any listed password recovers the same
        // secret.
        Result<QByteArray> entry = makeEntry(salted, salted, main, password, owner);
        if (!entry) return entry.error();
        entries += *entry;
    }
    return entries;
}

Result<QByteArray> BuildUserEntries(const QByteArray& masterPassword, const UserChainList& users,
                                    bool passwordsIgnoreCase, bool userNamesIgnoreCase) {
    QByteArray entries;
    for (const TUserList& user : users) {
        // Name and password fold under separate switches; the error text shows the user name as
        // given, not folded.
        const QByteArray name = foldCase(user.User, userNamesIgnoreCase);
        const QByteArray password = foldCase(user.Password, passwordsIgnoreCase);
        const QString owner =
            QStringLiteral("The password of user \"%1\"").arg(QString::fromLatin1(user.User));
        // The master password is sealed as given, not folded, under the name and password joined
        // with no separator.
        Result<QByteArray> entry = makeEntry(name + password, name + password, masterPassword,
                                             password, owner);
        if (!entry) return entry.error();
        entries += *entry;
    }
    return entries;
}

}  // namespace selvane
