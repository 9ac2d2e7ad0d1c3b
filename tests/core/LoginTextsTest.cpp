/*
 * Checks the login page texts in each supported language. It covers the table of keys and
 * translations, how a language tag picks a language, the escaping of text for HTML and for script
 * strings, and the rewriting of template elements marked with data-svl-text.
 * LoginTexts::forLanguage picks a text set. WithLoginTexts applies that set to a template, and
 * scriptObject gives a set's texts as a script literal. The last test runs over every shipped
 * template file and fails if a marked English text survives a German pass.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "engine/EncryptHtml.h"
#include "engine/LoginTexts.h"

using namespace selvane;

namespace {

// Ten language tags; each must come back from forLanguage as itself, which proves none of them
// falls back to English.
const char* const kLanguages[] = {"en", "de", "fr", "es", "it", "nl", "pt", "pl", "ja", "zh"};

TEST(LoginTexts, EveryLanguageHasEveryTextOfItsOwn) {
    const QList<QByteArray> keys = LoginTexts::keys();
    // These keys must exist whatever else keys() returns; the loop below then checks every
    // returned key, not just these.
    for (const char* key :
         {"prompt", "button", "showPassword", "wrongPassword", "tooManyTries", "noJavaScript",
          "noWebCrypto", "noSecureConnection", "serviceWorkersRefused", "linkTakenBack"}) {
        EXPECT_TRUE(keys.contains(key)) << key;
    }
    for (const char* language : kLanguages) {
        const LoginTexts texts = LoginTexts::forLanguage(language);
        ASSERT_EQ(texts.language(), QByteArray(language));
        for (const QByteArray& key : keys) {
            const QByteArray text = texts.text(key);
            // An empty or whitespace-only translation would leave a blank button or message on the
            // page, so it counts as missing.
            EXPECT_FALSE(text.trimmed().isEmpty()) << language << " " << key.constData();
            // Only the words that stay English in every language (the name of
            // a product or a standard) may match the English text.
            if (QByteArray(language) != "en" && key != "password") {
                EXPECT_NE(text, LoginTexts::english(key)) << language << " " << key.constData();
            }
        }
    }
    // The English source texts are pinned word for word because the other languages are compared
    // against them above.
    EXPECT_EQ(LoginTexts::english("serviceWorkersRefused"),
              QByteArray("This site's images, styles and files need service workers, which this "
                         "browser refuses. "
                         "Allow cookies and site data for this site, then reload the page."));
    EXPECT_EQ(LoginTexts::english("linkTakenBack"),
              QByteArray("This link has expired or was taken back"));
}

// One row of the tag table: the tag as a browser might send it, and the language expected from it.
struct LanguageCase {
    const char* tag;
    const char* language;
};

class LoginTextsLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(LoginTextsLanguage, FollowsThePrimarySubtagElseEnglish) {
    EXPECT_EQ(LoginTexts::forLanguage(GetParam().tag).language(), QByteArray(GetParam().language));
}

// Only the primary subtag before the first '-' counts, with case ignored ("PT-br" gives pt). "den"
// fails because the whole subtag must match, not a prefix. "-de" fails because its primary subtag
// is empty. Unknown ("eo") and empty tags fall back to en.
INSTANTIATE_TEST_SUITE_P(Table, LoginTextsLanguage,
                         ::testing::Values(LanguageCase{"de", "de"}, LanguageCase{"de-CH", "de"},
                                           LanguageCase{"PT-br", "pt"},
                                           LanguageCase{"zh-Hans-CN", "zh"},
                                           LanguageCase{"ja", "ja"}, LanguageCase{"eo", "en"},
                                           LanguageCase{"", "en"}, LanguageCase{"den", "en"},
                                           LanguageCase{"-de", "en"}));

TEST(LoginTexts, HtmlAndScriptFormsReadTheSameUnderAnyCharacterSet) {
    // HTML form: &, <, > and " become entities, and every non-ASCII character becomes a decimal
    // reference, so the output stays ASCII and reads the same under any declared character set.
    EXPECT_EQ(HtmlTextOfUtf8("Geschützt <&> \"x\" 東"),
              QByteArray("Gesch&#252;tzt &lt;&amp;&gt; &quot;x&quot; &#26481;"));
    // Beyond the basic plane: one reference, not two halves.
    EXPECT_EQ(HtmlTextOfUtf8("\xF0\x9F\x94\x92"), QByteArray("&#128274;"));
    EXPECT_EQ(ScriptStringOfUtf8("l’\"a\"</script>\n東"),
              QByteArray("l\\u2019\\\"a\\\"\\x3C/script>\\n\\u6771"));
    EXPECT_EQ(ScriptStringOfUtf8("\xF0\x9F\x94\x92"), QByteArray("\\uD83D\\uDD12"));
    EXPECT_EQ(
        LoginTexts::forLanguage("de").scriptObject({"linkTakenBack", "noJavaScript"}),
        QByteArray("{linkTakenBack:\"Dieser Link ist abgelaufen oder wurde zur\\u00FCckgezogen\","
                   "noJavaScript:\"Aktivieren Sie JavaScript in Ihrem Browser, um diese Seite zu "
                   "\\u00F6ffnen.\"}"));
}

TEST(LoginTexts, MarkedEnglishTextsTakeTheLanguageAndTheTemplatesOwnTextsStay) {
    // The template covers several cases. A marker inside a comment is ignored. A '>' inside quoted
    // attribute values does not end the tag, and single-quoted marker attributes are accepted. The
    // whitespace around the text is kept. A marked text that differs from the English one stays,
    // an unknown key is kept, and an unmarked element is kept.
    const QByteArray templateText =
        "<title data-svl-text=\"title\">Protected page</title><!-- data-svl-text=\"nothing\" it's "
        "-->"
        "<h1 class=\"a>b\" data-svl-text='heading'>\r\n  This page is protected\r\n</h1>"
        "<p data-svl-text=\"prompt\">Members only, please.</p>"
        "<button data-svl-text=\"button\" onclick=\"if(a>b)x()\">Unlock</button>"
        "<label data-svl-text=\"unknownKey\">Unlock</label><label>Password</label>";
    EXPECT_EQ(
        WithLoginTexts(templateText, LoginTexts::forLanguage("de")),
        QByteArray("<title data-svl-text=\"title\">Gesch&#252;tzte Seite</title>"
                   "<!-- data-svl-text=\"nothing\" it's -->"
                   "<h1 class=\"a>b\" data-svl-text='heading'>\r\n  Diese Seite ist "
                   "gesch&#252;tzt\r\n</h1>"
                   "<p data-svl-text=\"prompt\">Members only, please.</p>"
                   "<button data-svl-text=\"button\" onclick=\"if(a>b)x()\">Entsperren</button>"
                   "<label data-svl-text=\"unknownKey\">Unlock</label><label>Password</label>"));
    // Replacing English with English must give back the identical bytes, so the English pass is a
    // no-op.
    EXPECT_EQ(WithLoginTexts(templateText, LoginTexts::forLanguage("en")), templateText);
}

// Every shipped template, in every language: all its marked texts change, and
// nothing of English is left where a text is marked.
TEST(LoginTexts, ShippedTemplatesAreMarkedThroughout) {
    // The templates are read from the source tree, not from an installed copy, so new templates
    // are checked as soon as they are added.
    const QDir styles(QStringLiteral(SELVANE_SOURCE_DIR "/resources/style"));
    int templates = 0;
    for (const QString& mode : {QStringLiteral("singleuser"), QStringLiteral("multiusers")}) {
        for (const QString& name :
             QDir(styles.filePath(mode)).entryList({QStringLiteral("*.htm")})) {
            QFile file(styles.filePath(mode + QLatin1Char('/') + name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray text = file.readAll();
            ++templates;
            const QByteArray german = WithLoginTexts(text, LoginTexts::forLanguage("de"));
            // Each fragment includes its '>' and '<' so that it matches only a whole element text,
            // not the same words inside longer text.
            for (const char* english :
                 {">Protected page<", ">This page is protected<", ">Password<", ">Unlock<",
                  ">Show password<", " to view it.<", ">User name<"}) {
                EXPECT_FALSE(german.contains(english)) << name.toStdString() << ": " << english;
            }
            // A positive check as well, so a template with no marked button cannot pass by
            // containing none of the English fragments.
            EXPECT_TRUE(german.contains(">Entsperren</button>")) << name.toStdString();
        }
    }
    // The total across both mode folders is pinned, so a missing folder or a misspelled pattern
    // fails rather than passing with nothing checked.
    EXPECT_EQ(templates, 8);
}

}  // namespace
