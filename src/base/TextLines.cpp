/*
 * Splits byte text into lines at CR LF, LF or CR, and trims bytes at or below the space from both
 * ends of a line.
 */
#include "base/TextLines.h"

namespace selvane {

QList<QByteArray> splitTextLines(const QByteArray& text) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.append(text.mid(start, i - start));
            // A CR directly followed by LF is a single break, so "a\r\nb" gives "a" and "b" with
            // no empty line between them, while "a\n\nb" keeps its empty middle line.
            if (c == '\r' && i + 1 < size && text[i + 1] == '\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    // Text without a final break keeps its last line, and "a\n" gives only "a".
    if (start < size) {
        lines.append(text.mid(start));
    }
    return lines;
}

QByteArray trimBlanks(const QByteArray& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
    return text.mid(begin, end - begin);
}

}  // namespace selvane
