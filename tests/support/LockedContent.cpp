/*
 * Opens a locked page the way its login script would, to check what a password gives. It takes the
 * text between "var NNNII=[" and the first "];\r\n" after it, and splits it at commas. Each
 * element loses its outer quote characters, is decoded, and is deciphered with the password code.
 * The decrypted chunks are joined in order.
 */
#include "support/LockedContent.h"

#include "engine/ContentCipher.h"
#include "engine/PasswordCode.h"

namespace selvane::testing {

QByteArray unlockedContent(const QByteArray& lockedPage, const QByteArray& password) {
    const QByteArray start = "var NNNII=[";
    const qsizetype from = lockedPage.indexOf(start);
    const qsizetype to = lockedPage.indexOf("];\r\n", from);
    if (from < 0 || to < 0) return "<no chunk array>";
    const QByteArray key = MakePasswordCode(password);
    QByteArray content;
    for (const QByteArray& element :
         lockedPage.mid(from + start.size(), to - from - start.size()).split(',')) {
        // trimmed removes the spaces around an element, and chopped and mid then drop one
        // character at each end. For example, ' "abc" ' becomes abc.
        const QByteArray encoded = element.trimmed().chopped(1).mid(1);
        const Result<QByteArray> chunk = CipherBytes(key, DecodeBytes(encoded));
        // The first chunk that fails to decrypt ends the whole result with its error message, in
        // place of any content.
        if (!chunk) return "<chunk not decrypted: " + chunk.errorMessage().toUtf8() + '>';
        content += *chunk;
    }
    return content;
}

}  // namespace selvane::testing
