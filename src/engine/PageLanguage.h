#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace selvane {

// The language a page declares: the lang attribute of its first <html> tag,
// when that is a language tag (letters, digits and hyphens, beginning with a
// letter); otherwise empty.
QByteArray PageLanguage(QByteArrayView page);

// The text with the lang attribute of its first <html> tag set to `language`,
// added to the tag when it has none. Text without an <html> tag, or an empty
// language, leaves the text as it is.
QByteArray WithPageLanguage(const QByteArray& text, const QByteArray& language);

}  // namespace selvane
