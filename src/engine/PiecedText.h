#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstring>
#include <functional>
#include <optional>

namespace selvane {

// A text in three pieces: fixed text before and after a middle piece made as
// it is handed on (a Middle has size() and writeTo(write)), so that a large
// locked page is never whole in memory.
template <typename Middle>
struct PiecedText {
    QByteArray before;
    Middle middle;
    QByteArray after;

    // `text` cut at its first `place`, with `middle` in the place's stead;
    // nothing when the text does not hold the place.
    static std::optional<PiecedText> around(const QByteArray& text, QByteArrayView place, Middle middle) {
        const qsizetype at = text.indexOf(place);
        if (at < 0) return std::nullopt;
        return PiecedText{text.first(at), std::move(middle), text.sliced(at + place.size())};
    }

    qsizetype size() const { return before.size() + middle.size() + after.size(); }

    // Hands the text to `write` block by block; false as soon as `write` is.
    bool writeTo(const std::function<bool(QByteArrayView block)>& write) const {
        return write(before) && middle.writeTo(write) && write(after);
    }

    QByteArray toBytes() const {
        QByteArray out;
        out.reserve(size());
        writeTo([&out](QByteArrayView block) {
            out.append(block);
            return true;
        });
        return out;
    }

    bool equals(QByteArrayView bytes) const {
        if (bytes.size() != size()) return false;
        qsizetype at = 0;
        return writeTo([&](QByteArrayView block) {
            const bool same =
                std::memcmp(bytes.data() + at, block.data(), static_cast<std::size_t>(block.size())) == 0;
            at += block.size();
            return same;
        });
    }
};

}  // namespace selvane
