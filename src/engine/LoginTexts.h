#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>

namespace selvane {

// The built-in texts of login pages (the template's heading, prompt, labels
// and button, and the messages of the login scripts) in one language of the
// table that the program carries (resources/script/login-texts.json). Each
// text is UTF-8; a key the language lacks falls back to English.
class LoginTexts {
public:
    // The texts for a page's language tag: its primary subtag ("de" of
    // "de-CH", in any case) when the table has it, else English.
    static LoginTexts forLanguage(QByteArrayView languageTag);

    // The table's language for a tag, or empty when the table lacks it.
    static QByteArray tableLanguage(QByteArrayView languageTag);

    // The keys of the table's texts, sorted.
    static QList<QByteArray> keys();

    QByteArray language() const { return language_; }
    QByteArray text(QByteArrayView key) const;
    static QByteArray english(QByteArrayView key);

    // The text as HTML text or attribute value: markup characters escaped, and
    // characters beyond ASCII as numeric references, so it reads the same
    // under whatever character set the login page is read in.
    QByteArray html(QByteArrayView key) const;
    // The text inside a double- or single-quoted script string, in ASCII.
    QByteArray script(QByteArrayView key) const;
    // A script object literal of the given keys' texts: {key:"text",...}.
    QByteArray scriptObject(const QList<QByteArray>& keys) const;

private:
    QByteArray language_;
    QJsonObject texts_;
};

// UTF-8 text as HTML text: &, <, > and " escaped, every character beyond
// ASCII as a numeric reference.
QByteArray HtmlTextOfUtf8(QByteArrayView utf8);

// UTF-8 text inside a double- or single-quoted script string: ASCII only,
// characters beyond it as \u escapes, and what EscapeForScriptString escapes
// escaped the same way.
QByteArray ScriptStringOfUtf8(QByteArrayView utf8);

// The template with its built-in texts in the language of `texts`: an element
// marked data-svl-text="KEY" whose text is still the English text of KEY gets
// the text of the language. A template's own text (another text, or no mark)
// stays as it is.
QByteArray WithLoginTexts(const QByteArray& templateText, const LoginTexts& texts);

}  // namespace selvane
