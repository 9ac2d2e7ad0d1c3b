/*
 * Folds text as JavaScript's toLowerCase() does, and exports the same rules as a PHP table and PHP
 * functions for a server guard. FoldLikeScript lowers ASCII directly and other characters through
 * Qt's string lower-casing. For a capital sigma it asks endsWord, which relies on isCased and
 * isCaseIgnorable. PhpFoldTable writes out changingCharacters and the ranges of those two
 * predicates, so the PHP made by PhpFoldFunction repeats these steps on UTF-8. Both tables are
 * built once, in function-local statics, on first use.
 */
#include "engine/CaseFold.h"

#include <QByteArrayList>
#include <QChar>
#include <QList>

namespace selvane {

namespace {

constexpr char32_t kCapitalSigma = 0x03A3;
constexpr char32_t kSmallSigma = 0x03C3;
constexpr char32_t kFinalSigma = 0x03C2;

// Case_Ignorable: marks, format characters, modifier letters and symbols, and
// the characters that may stand inside a word (apostrophes, full stops, colons).
bool isCaseIgnorable(char32_t c) {
    if (c == 0x1171E)
        return false;  // a spacing mark since Unicode 16
    // The category test comes first. The switch below adds single punctuation characters whose
    // categories are not among these five.
    switch (QChar::category(c)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_Enclosing:
        case QChar::Other_Format:
        case QChar::Letter_Modifier:
        case QChar::Symbol_Modifier:
            return true;
        default:
            break;
    }
    switch (c) {
        case 0x0027:
        case 0x002E:
        case 0x003A:
        case 0x00B7:
        case 0x0387:
        case 0x055F:
        case 0x05F4:
        case 0x2018:
        case 0x2019:
        case 0x2024:
        case 0x2027:
        case 0xFE13:
        case 0xFE52:
        case 0xFE55:
        case 0xFF07:
        case 0xFF0E:
        case 0xFF1A:
            return true;
        default:
            return false;
    }
}

// Cased: letters with case, and the few characters that count as lower or upper
// case without having a case partner.
bool isCased(char32_t c) {
    if (c == 0x0295)
        return false;  // an other letter since Unicode 16
    if (c == 0x00AA || c == 0x00BA)
        return true;
    if ((c >= 0x1F130 && c <= 0x1F149) || (c >= 0x1F150 && c <= 0x1F169) ||
        (c >= 0x1F170 && c <= 0x1F189)) {
        return true;
    }
    switch (QChar::category(c)) {
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
            return true;
        default:
            // A character of any other category still counts as cased when Qt gives it a different
            // lower or upper case.
            return QChar::toLower(c) != c || QChar::toUpper(c) != c;
    }
}

// The Final_Sigma condition at `at`: a cased letter before it and none after
// it, each looked for across case-ignorable characters.
bool endsWord(const QList<uint>& text, qsizetype at) {
    // Looks left past ignorable characters, then right past them. "ΑΣ" finds cased Α before and
    // the text's end after, so the sigma is final (ς). "ΑΣΑ" finds cased Α after, giving σ. A lone
    // "Σ" has nothing before it, also giving σ.
    qsizetype before = at - 1;
    while (before >= 0 && isCaseIgnorable(text[before]))
        --before;
    if (before < 0 || !isCased(text[before]))
        return false;
    qsizetype after = at + 1;
    while (after < text.size() && isCaseIgnorable(text[after]))
        ++after;
    return after == text.size() || !isCased(text[after]);
}

QString lowerOf(char32_t c) {
    // Goes through QString, so a code point above the BMP is built as a surrogate pair. A lower
    // case longer than one character, such as that of U+0130, is kept whole.
    return QString::fromUcs4(&c, 1).toLower();
}

// Every character whose lower case differs from it, with that lower case; the
// capital sigma is left to the rule of context.
const QList<std::pair<char32_t, QString>>& changingCharacters() {
    static const QList<std::pair<char32_t, QString>> list = [] {
        QList<std::pair<char32_t, QString>> found;
        // Walks all 0x110000 code points once. Surrogates are skipped because they are not
        // characters. The capital sigma is skipped because its lower case depends on context.
        for (char32_t c = 0; c <= 0x10FFFF; ++c) {
            if ((c >= 0xD800 && c <= 0xDFFF) || c == kCapitalSigma)
                continue;
            // The single-character test is only a quick filter. The string comparison below
            // decides, and U+0130 always reaches it.
            if (QChar::toLower(c) == c && c != 0x0130)
                continue;
            const QString lower = lowerOf(c);
            // Only characters whose string lower case differs are listed, so the PHP side copies
            // every other character unchanged.
            if (lower != QString::fromUcs4(&c, 1))
                found.append({c, lower});
        }
        return found;
    }();
    return list;
}

}  // namespace

QString FoldLikeScript(const QString& text) {
    // Converted to code points so endsWord can look at whole characters on both sides of a sigma.
    const QList<uint> characters = text.toUcs4();
    QString folded;
    // The source length is only a starting size: a fold can grow the text, e.g. U+0130 becoming
    // two characters.
    folded.reserve(text.size());
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const char32_t c = characters[i];
        if (c == kCapitalSigma) {
            folded +=
                QChar(static_cast<char16_t>(endsWord(characters, i) ? kFinalSigma : kSmallSigma));
        } else if (c < 0x80) {
            folded += QChar(static_cast<char16_t>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
        } else {
            folded += lowerOf(c);
        }
    }
    return folded;
}

QString CharacterNotFoldedAlike(const QString& text) {
    for (const char32_t c : text.toUcs4()) {
        // Returns the first code point Qt's tables list as unassigned. Text with none, including
        // empty text, gives an empty string.
        if (QChar::unicodeVersion(c) == QChar::Unicode_Unassigned)
            return QString::fromUcs4(&c, 1);
    }
    return {};
}

QByteArray PhpFoldTable() {
    static const QByteArray table = []() -> QByteArray {
        QByteArrayList lower;
        // Each entry is "code:parts" in hexadecimal, e.g. 'A' gives "41:61". A multi-character
        // lower case gives several parts separated by spaces.
        for (const auto& [c, folded] : changingCharacters()) {
            QByteArrayList parts;
            for (const uint p : folded.toUcs4())
                parts.append(QByteArray::number(p, 16));
            lower.append(QByteArray::number(static_cast<uint>(c), 16) + ':' + parts.join(' '));
        }
        // Turns a predicate into comma-separated hexadecimal runs. Consecutive code points with
        // the property merge into "first-last", and a lone one is written on its own.
        const auto ranges = [](bool (*has)(char32_t)) {
            QByteArrayList list;
            char32_t c = 0;
            while (c <= 0x10FFFF) {
                // Surrogates are never listed, and a surrogate ends any run.
                if (!has(c) || (c >= 0xD800 && c <= 0xDFFF)) {
                    ++c;
                    continue;
                }
                const char32_t first = c;
                // The c + 1 <= 0x10FFFF test keeps a run inside the code space.
                while (c + 1 <= 0x10FFFF && has(c + 1))
                    ++c;
                QByteArray range = QByteArray::number(static_cast<uint>(first), 16);
                if (c != first)
                    range += '-' + QByteArray::number(static_cast<uint>(c), 16);
                list.append(range);
                ++c;
            }
            return list.join(',');
        };
        // The order lower, cased, ignorable is the order the PHP reads as $table[0], $table[1] and
        // $table[2]. Each list holds only hexadecimal digits, commas, colons, dashes and spaces,
        // so the single quotes need no escaping.
        return "array('" + lower.join(',') + "', '" + ranges(isCased) + "', '" +
               ranges(isCaseIgnorable) + "')";
    }();
    return table;
}

QByteArray PhpFoldFunction(const QByteArray& name) {
    // The PHP decodes UTF-8 into code points itself and applies the same sigma rule using the
    // table's ranges. It writes mapped characters as UTF-8 and copies every other character byte
    // for byte. An empty lower list, as in kPhpNoFoldTable, returns the text unchanged.
    QByteArray text = R"php(// Whether a code point lies in a list of ranges of the fold table.
function NAME_in($code, $ranges)
{
	foreach (explode(',', $ranges) as $range)
	{
		$ends = explode('-', $range);
		if ($code >= hexdec($ends[0]) && $code <= hexdec(isset($ends[1]) ? $ends[1] : $ends[0])) return true;
	}
	return false;
}
function NAME_chr($code)
{
	if ($code < 0x80) return chr($code);
	if ($code < 0x800) return chr(0xC0 | ($code >> 6)) . chr(0x80 | ($code & 0x3F));
	if ($code < 0x10000) return chr(0xE0 | ($code >> 12)) . chr(0x80 | (($code >> 6) & 0x3F)) . chr(0x80 | ($code & 0x3F));
	return chr(0xF0 | ($code >> 18)) . chr(0x80 | (($code >> 12) & 0x3F)) . chr(0x80 | (($code >> 6) & 0x3F)) . chr(0x80 | ($code & 0x3F));
}
// Lower-cases UTF-8 text as the browser's toLowerCase() does, with the table.
function NAME($text, $table)
{
	$chars = preg_split('//u', $text, -1, PREG_SPLIT_NO_EMPTY);
	if ($chars === false || $table[0] === '') return $text;
	$lower = array();
	foreach (explode(',', $table[0]) as $pair)
	{
		$parts = explode(':', $pair);
		$lower[hexdec($parts[0])] = $parts[1];
	}
	$codes = array();
	foreach ($chars as $c)
	{
		$b = ord($c[0]);
		$n = strlen($c);
		if ($n == 1) $codes[] = $b;
		else if ($n == 2) $codes[] = (($b & 0x1F) << 6) | (ord($c[1]) & 0x3F);
		else if ($n == 3) $codes[] = (($b & 0x0F) << 12) | ((ord($c[1]) & 0x3F) << 6) | (ord($c[2]) & 0x3F);
		else $codes[] = (($b & 0x07) << 18) | ((ord($c[1]) & 0x3F) << 12) | ((ord($c[2]) & 0x3F) << 6) | (ord($c[3]) & 0x3F);
	}
	$n = count($codes);
	$out = '';
	for ($i = 0; $i < $n; $i++)
	{
		$code = $codes[$i];
		if ($code == 0x3A3)
		{
			// A capital sigma that ends a word becomes the final form.
			for ($j = $i - 1; $j >= 0 && NAME_in($codes[$j], $table[2]); $j--);
			$final = $j >= 0 && NAME_in($codes[$j], $table[1]);
			for ($j = $i + 1; $j < $n && NAME_in($codes[$j], $table[2]); $j++);
			if ($j < $n && NAME_in($codes[$j], $table[1])) $final = false;
			$out .= $final ? "\xCF\x82" : "\xCF\x83";
		}
		else if (isset($lower[$code]))
		{
			foreach (explode(' ', $lower[$code]) as $part) $out .= NAME_chr(hexdec($part));
		}
		else $out .= $chars[$i];
	}
	return $out;
})php";
    // Every occurrence of "NAME" takes the given name, which also names the helpers name_in and
    // name_chr.
    text.replace("NAME", name);
    return text;
}

}  // namespace selvane
