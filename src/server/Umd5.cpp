/*
 * Hashes bytes with MD5 through Qt's QCryptographicHash and returns lower-case hexadecimal text.
 */
#include "server/Umd5.h"

#include <QCryptographicHash>

namespace selvane {

QByteArray CalcMD5(const QByteArray& text) {
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

}  // namespace selvane
