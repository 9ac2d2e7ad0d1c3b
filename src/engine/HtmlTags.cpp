/*
 * Finds a lowercase tag in bytes, ignoring ASCII case; when the tag's first byte is no letter,
 * memchr jumps to each candidate start, else every position is tested.
 */
#include "engine/HtmlTags.h"

#include <algorithm>
#include <cstring>

namespace selvane {

namespace {

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

qsizetype FindTag(QByteArrayView text, QByteArrayView lowercaseTag, qsizetype from) {
    const qsizetype length = lowercaseTag.size();
    const char first = lowercaseTag.front();
    const bool firstIsLetter = first >= 'a' && first <= 'z';
    for (qsizetype i = std::max<qsizetype>(from, 0); i + length <= text.size(); ++i) {
        if (!firstIsLetter) {
            // Counts only the starts that leave room for the whole tag: a text of size 10, a tag
            // of length 3 and i at 2 give 6 starts (2..7).
            const auto left = static_cast<std::size_t>(text.size() - length + 1 - i);
            const void* found = std::memchr(text.data() + i, first, left);
            if (!found)
                return -1;
            i = static_cast<const char*>(found) - text.data();
        } else if (asciiLower(text[i]) != first) {
            continue;
        }
        qsizetype k = 1;
        // The first byte already matched, so only the rest is compared, case-folded.
        while (k < length && asciiLower(text[i + k]) == lowercaseTag[k])
            ++k;
        if (k == length)
            return i;
    }
    return -1;
}

}  // namespace selvane
