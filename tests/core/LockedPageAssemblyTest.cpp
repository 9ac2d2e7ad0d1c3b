/*
 * Tests how AssembleLockedPage wraps a template around a login script. The script goes before the
 * closing head tag, a noscript hint block and a hidden htdiv go behind the body tag, and the tail
 * and inline ht_check call go before the closing body tag. The page ends with the protection
 * comment. The tests also cover fallbacks when tags or placeholders are missing, malformed or in
 * other letter cases, and the onload, language, mark-of-the-web, head-copy and autocomplete
 * settings. They check IsLockedBefore detection and that the piecewise LockedPageText matches the
 * page assembled whole. The helpers fix the script and disable head copying, so expected pages can
 * be compared byte for byte.
 */
#include "engine/EncryptHtml.h"
#include "engine/LoginScript.h"
#include "engine/PasswordCode.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace selvane;

namespace {

// A stand-in script that marks where the login script lands.
constexpr char kScript[] = "<script>LOGIN</script>";
// Only the opening of the hint block, so tests compare it as a prefix; its noscript style makes
// #htdiv visible when scripts are off.
constexpr char kHintStart[] = "\r\n<noscript><style>#htdiv{display:block!important;";
// Opened right after the hint block; the template's own text after its body tag ends up inside
// this div.
constexpr char kHtdivOpen[] = "<div id=\"htdiv\" style=\"display:none;visibility:hidden;\">\r\n\r\n";
// Closes htdiv; it lands directly before the template's closing body tag, or at the very end when
// there is none.
constexpr char kTail[] = "\r\n\r\n</div>\r\n";
// Follows the tail only when no onload attribute carries the call; the Onload tests check that it
// is absent then.
constexpr char kInline[] = "<script language=\"javascript\">ht_check();</script>\r\n";
// Inserted into the body tag when Onload is set; its surrounding spaces keep it apart from the tag
// name and any attributes of the template.
constexpr char kOnload[] = " onload=\"javascript:ht_check();\" ";
// Appended to every assembled page; IsLockedBefore recognises a page ending with it.
constexpr char kEnd[] = "\r\n<!--This Page is Password Protected-->";

// CopyHead off keeps headCopy out of every page, so the expected strings need no head copy; all
// other settings keep their defaults.
LockSettings plainSettings() {
    LockSettings settings;
    settings.CopyHead = false;
    return settings;
}

// Every page built here carries kScript as its login script, so tests can locate the script by
// searching for that marker.
QByteArray assemble(const QByteArray& templateText, const LockSettings& settings,
                    LockMode mode = LockMode::Single, const QByteArray& headCopy = {}) {
    LockedPageParts parts;
    parts.loginScript = kScript;
    parts.headCopy = headCopy;
    return AssembleLockedPage(templateText, parts, settings, mode);
}

// Only the fixed start of the hint block; FindsItsPlaces derives the full block from an assembled
// empty template instead.
QByteArray hintBlock() {
    return QByteArray(kHintStart);
}

}  // namespace

// The template carries all three placeholders; each must be replaced, and the pieces must sit at
// the same spots they would take without placeholders.
TEST(LockedPageAssembly, PlacesEveryPieceAroundTheTemplate) {
    const QByteArray page = assemble(
        "<html><head><title>T</title><SELVANE_SCRIPT></head><body #SELVANE_ONLOAD>\r\n<form name=\"htform\">"
        "</form><SELVANE_ENCRYPTOPTION></body></html>",
        plainSettings());

    // Script in front of </head>, hint block behind the body tag, tail in front of </body>.
    const qsizetype script = page.indexOf(kScript);
    ASSERT_GE(script, 0);
    EXPECT_EQ(page.mid(script + qsizetype(sizeof(kScript) - 1), 7), "</head>");
    // Removing "#SELVANE_ONLOAD" leaves the space before it, giving "<body >", whose 7 characters
    // end the tag.
    const qsizetype bodyTagEnd = page.indexOf("<body >") + 7;
    EXPECT_EQ(page.mid(bodyTagEnd, hintBlock().size()), hintBlock());
    const qsizetype htdiv = page.indexOf(kHtdivOpen);
    ASSERT_GT(htdiv, bodyTagEnd);
    // The "\r\n" right after the div opening is the template's own line break after its body tag,
    // which shows the template body moved inside htdiv.
    EXPECT_EQ(page.mid(htdiv + qsizetype(sizeof(kHtdivOpen) - 1), 2), "\r\n");  // the template body follows
    // The encrypt-option placeholder is replaced by nothing, so tail, inline call and the
    // template's closing tags are contiguous.
    EXPECT_TRUE(page.contains(QByteArray(QByteArray(kTail) + kInline + "</body></html>" + kEnd)));
    EXPECT_TRUE(page.endsWith(kEnd));
    for (const char* placeholder : {"<SELVANE_SCRIPT>", "#SELVANE_ONLOAD", "<SELVANE_ENCRYPTOPTION>"}) {
        EXPECT_FALSE(page.contains(placeholder)) << placeholder;
    }
    // Without Xp2Mark the page must not start with the mark of the web.
    EXPECT_FALSE(page.startsWith("<!-- saved from url"));
}

// A missing script placeholder falls back to the spot before </head>, so both templates must give
// identical pages.
TEST(LockedPageAssembly, TemplateWithoutScriptPlaceholderGetsTheScriptInTheSamePlace) {
    const QByteArray with = assemble("<html><head><SELVANE_SCRIPT></head><body>\r\nx</body></html>", plainSettings());
    const QByteArray without = assemble("<html><head></head><body>\r\nx</body></html>", plainSettings());
    EXPECT_EQ(with, without);
}

// With Onload the attribute goes before the template's own onload, which is kept as it is, and the
// inline ht_check call is left out.
TEST(LockedPageAssembly, OnloadGoesInFrontOfTheTemplatesOwnAndReplacesTheInlineCall) {
    LockSettings settings = plainSettings();
    settings.Onload = true;
    const QByteArray page = assemble("<html><head></head><BODY onload=\"x()\">\r\nform</BODY></html>", settings);
    EXPECT_TRUE(page.contains(QByteArray(QByteArray("<BODY") + kOnload + " onload=\"x()\">" + kHintStart)));
    EXPECT_FALSE(page.contains(kInline));
    EXPECT_TRUE(page.contains(QByteArray(QByteArray(kTail) + "</BODY>")));
}

// The login script here holds the two assembly placeholders, which are filled according to whether
// the template has a body tag to carry onload.
TEST(LockedPageAssembly, RefreshAndStopLoadingFollowTheOnloadAttribute) {
    LockSettings settings = plainSettings();
    settings.Onload = true;
    settings.Refresh = true;
    settings.StopLoading = true;
    LockedPageParts parts;
    parts.loginScript = QByteArray("<script>") + kDocumentClosePlaceholder + kRefreshPagePlaceholder + "</script>";

    const QByteArray withBody =
        AssembleLockedPage("<head></head><body>\r\n</body>", parts, settings, LockMode::Single);
    EXPECT_TRUE(withBody.contains(QByteArray(DocumentCloseStatement(settings) + RefreshPageStatement(settings, true))));
    // Guards the previous check: with Refresh set the statement is non-empty, so finding it proves
    // it was inserted.
    EXPECT_FALSE(RefreshPageStatement(settings, true).isEmpty());

    // Without a body tag there is no onload attribute, so no refresh either.
    const QByteArray withoutBody = AssembleLockedPage("<head></head>", parts, settings, LockMode::Single);
    // Without a body tag the refresh placeholder becomes empty and the document-close statement
    // stands alone in the script.
    EXPECT_TRUE(withoutBody.contains(QByteArray(QByteArray("<script>") + DocumentCloseStatement(settings) + "</script>")));
    EXPECT_FALSE(withoutBody.contains(kOnload));
    EXPECT_TRUE(withoutBody.contains(kInline));
}

// One row of FindsItsPlaces; name doubles as the gtest parameter name.
struct InsertionCase {
    const char* name;
    QByteArray templateText;
    bool onload;
    QByteArray expected;  // with {S} the script, {H} the hint block, {T} the tail
};

class LockedPageInsertion : public ::testing::TestWithParam<InsertionCase> {};

TEST_P(LockedPageInsertion, FindsItsPlaces) {
    const InsertionCase& row = GetParam();
    LockSettings settings = plainSettings();
    settings.Onload = row.onload;
    QByteArray expected = row.expected;
    // An empty template assembles to script, hint, tail, inline call and end comment. Dropping the
    // script's length from the front and the lengths of the last three from the back leaves the
    // whole hint block. Each sizeof minus one excludes the terminating zero.
    const QByteArray hint = assemble({}, plainSettings()).mid(qsizetype(sizeof(kScript) - 1)).chopped(
        qsizetype(sizeof(kTail) - 1 + sizeof(kInline) - 1 + sizeof(kEnd) - 1));
    expected.replace("{H}", hint);
    expected.replace("{S}", kScript);
    expected.replace("{T}", QByteArray(QByteArray(kTail) + kInline));
    // Every expected page is followed by the end comment, which the rows leave out.
    EXPECT_EQ(assemble(row.templateText, settings), expected + kEnd);
}

// Without a head the script goes before the body tag, or before the text when there is no body. A
// '<' before '>' counts as a broken body tag, so the hint goes in front of it. Tags match in any
// letter case and keep their own case.
INSTANTIATE_TEST_SUITE_P(
    Templates, LockedPageInsertion,
    ::testing::Values(
        InsertionCase{"empty_template", "", false, "{S}{H}{T}"},
        InsertionCase{"no_body_no_head_but_html", "<html>x</html>", true, "<html>{S}{H}x{T}</html>"},
        InsertionCase{"no_body_with_head", "<head>h</head>x", true, "<head>h{S}</head>{H}x{T}"},
        InsertionCase{"body_tag_broken_by_lt", "<head></head><body <p>x</body>", false,
                      "<head>{S}</head>{H}<body <p>x{T}</body>"},
        InsertionCase{"body_tag_at_the_very_end", "<head></head><body>x", false,
                      "<head>{S}</head>{H}<body>x{T}"},
        InsertionCase{"body_tag_without_close", "<head></head><body", false,
                      "<head>{S}</head>{H}<body{T}"},
        InsertionCase{"uppercase_tags", "<HTML><HEAD></HEAD><BODY>ab</BODY></HTML>", false,
                      "<HTML><HEAD>{S}</HEAD><BODY>{H}ab{T}</BODY></HTML>"},
        InsertionCase{"no_head_script_before_body", "<body>ab</body>", false,
                      "{S}<body>{H}ab{T}</body>"}),
    [](const ::testing::TestParamInfo<InsertionCase>& row) { return std::string(row.param.name); });

// The JavaScript notice goes directly before the form element, matched regardless of case,
// wherever the form sits inside the template.
TEST(LockedPageAssembly, NoScriptSentenceStandsWhereTheFormIsInsideTheTemplate) {
    const QByteArray notice =
        "<noscript><p id=\"htnoscript\">Turn on JavaScript in your browser to open this page.</p></noscript>";
    const QByteArray withForm = assemble(
        "<html><head></head><body>\r\n<div class=\"card\"><h1>Members</h1><FORM name=\"htform\"></FORM></div></body></html>",
        plainSettings());
    EXPECT_TRUE(withForm.contains(QByteArray("<h1>Members</h1>" + notice + "<FORM name="))) << withForm.constData();
    // Exactly two noscript elements: the hint block's style and the notice.
    EXPECT_EQ(withForm.count("<noscript>"), 2);  // the style that shows the template, and the sentence

    // Without a form it opens the template's body.
    const QByteArray withoutForm = assemble("<html><head></head><body>\r\n<p>Members</p></body></html>", plainSettings());
    // With no form in the template, the notice comes right after the htdiv opening, before the
    // template body.
    EXPECT_TRUE(withoutForm.contains(QByteArray(QByteArray(kHtdivOpen) + notice + "\r\n<p>Members</p>")));
}

// The page language picks the built-in texts and replaces the template's lang attribute; an
// unknown or empty language keeps English and the template's "en".
TEST(LockedPageAssembly, BuiltInTextsAndTheLanguageFollowThePageWhereTheTableHasIt) {
    const QByteArray templateText =
        "<html lang=\"en\"><head><title data-svl-text=\"title\">Protected page</title></head><body>\r\n"
        "<form name=\"htform\"><button data-svl-text=\"button\">Unlock</button></form></body></html>";
    // Each row holds what the assembled page must contain for one page language.
    const struct {
        const char* pageLanguage;
        const char* htmlTag;
        const char* button;
        const char* wait;
    } rows[] = {
        {"de-CH", "<html lang=\"de-CH\">", ">Entsperren<", "Bitte warten, die Seite wird entsperrt &#8230;"},
        {"ja", "<html lang=\"ja\">", ">&#12525;&#12483;&#12463;&#12434;&#35299;&#38500;<", "&#12525;&#12483;&#12463;"},
        // A language the table lacks: English texts, and the template's language with them.
        {"eo", "<html lang=\"en\">", ">Unlock<", "Please wait while unlocking file ..."},
        {"", "<html lang=\"en\">", ">Unlock<", "Please wait while unlocking file ..."},
    };
    for (const auto& row : rows) {
        LockedPageParts parts;
        parts.loginScript = kScript;
        parts.language = row.pageLanguage;
        const QByteArray page = AssembleLockedPage(templateText, parts, plainSettings(), LockMode::Single);
        // The lang attribute is rewritten in place, so the page still begins with the html tag.
        EXPECT_TRUE(page.startsWith(row.htmlTag)) << row.pageLanguage;
        EXPECT_TRUE(page.contains(row.button)) << row.pageLanguage;
        EXPECT_TRUE(page.contains(row.wait)) << row.pageLanguage;
        // Every character beyond ASCII is a reference: the login page reads the
        // same under any character set.
        EXPECT_FALSE(std::any_of(page.begin(), page.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            << row.pageLanguage;
    }
}

// Xp2Mark puts the mark-of-the-web comment before everything else, template included.
TEST(LockedPageAssembly, MarkOfTheWebComesFirst) {
    LockSettings settings = plainSettings();
    settings.Xp2Mark = true;
    const QByteArray page = assemble("<head></head><body>\r\n</body>", settings);
    EXPECT_TRUE(page.startsWith("<!-- saved from url=(0014)about:internet -->\r\n<head>"));
    // Still recognised as locked: it ends with the page comment.
    EXPECT_TRUE(IsLockedBefore(page));
}

// The head copy goes right after the template's opening head tag and before its own title, and
// only when CopyHead is set.
TEST(LockedPageAssembly, HeadCopyGoesBehindTheTemplatesHeadUnderCopyHead) {
    LockSettings settings = plainSettings();
    const QByteArray templateText = "<HEAD><title>login</title></HEAD><body>\r\n</body>";
    // With CopyHead off the head copy is dropped entirely.
    EXPECT_FALSE(assemble(templateText, settings, LockMode::Single, "<title>Report</title>").contains("Report"));
    settings.CopyHead = true;
    EXPECT_TRUE(assemble(templateText, settings, LockMode::Single, "<title>Report</title>")
                    .startsWith("<HEAD><title>Report</title><title>login</title>"));
}

// One row of the autocomplete table; expectedForm is the exact input markup after assembly.
struct AutocompleteCase {
    const char* name;
    LockMode mode;
    bool disableUser;
    bool disablePass;
    QByteArray expectedForm;
};

class LockedPageAutocomplete : public ::testing::TestWithParam<AutocompleteCase> {};

// autocomplete="off" plus a space is inserted right after the field's name attribute, for either
// quote style and any case of NAME. The user field changes only in MultiUser mode.
TEST_P(LockedPageAutocomplete, IsSwitchedOffBehindTheFieldName) {
    const AutocompleteCase& row = GetParam();
    LockSettings settings = plainSettings();
    settings.DisableRememberUser = row.disableUser;
    settings.DisableRememberPass = row.disablePass;
    const QByteArray page =
        assemble("<body>\r\n<input NAME=\"qvusr\" id=u><input name='qvpwd' id=p></body>", settings, row.mode);
    EXPECT_TRUE(page.contains(row.expectedForm)) << page.constData();
}

INSTANTIATE_TEST_SUITE_P(
    Fields, LockedPageAutocomplete,
    ::testing::Values(
        AutocompleteCase{"multi_user_field", LockMode::MultiUser, true, false,
                         "<input NAME=\"qvusr\" autocomplete=\"off\"  id=u><input name='qvpwd' id=p>"},
        AutocompleteCase{"single_mode_ignores_user_field", LockMode::Single, true, false,
                         "<input NAME=\"qvusr\" id=u><input name='qvpwd' id=p>"},
        AutocompleteCase{"password_field_in_single_quotes", LockMode::Single, false, true,
                         "<input NAME=\"qvusr\" id=u><input name='qvpwd' autocomplete=\"off\"  id=p>"},
        AutocompleteCase{"both", LockMode::MultiUser, true, true,
                         "<input NAME=\"qvusr\" autocomplete=\"off\"  id=u>"
                         "<input name='qvpwd' autocomplete=\"off\"  id=p>"}),
    [](const ::testing::TestParamInfo<AutocompleteCase>& row) { return std::string(row.param.name); });

// One detection row; locked is what IsLockedBefore must return for text.
struct LockedBeforeCase {
    const char* name;
    QByteArray text;
    bool locked;
};

class LockedBeforeDetection : public ::testing::TestWithParam<LockedBeforeCase> {};

// The comment must sit at the very start or the very end. Only trailing whitespace is skipped, so
// a whitespace-only or empty text is not locked.
TEST_P(LockedBeforeDetection, LooksAtBothEndsOnlyWhiteSpaceAtTheEndAllowed) {
    EXPECT_EQ(IsLockedBefore(GetParam().text), GetParam().locked);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, LockedBeforeDetection,
    ::testing::Values(
        LockedBeforeCase{"ends_with_page_comment", "<html></html>\r\n<!--This Page is Password Protected-->", true},
        LockedBeforeCase{"begins_with_page_comment", "<!--This Page is Password Protected-->\r\n<html>", true},
        LockedBeforeCase{"only_the_comment", "<!--This Page is Password Protected-->", true},
        LockedBeforeCase{"begins_with_product_comment", "<!--Protected by Selvane, Qorv Software Inc.--><p>", true},
        LockedBeforeCase{"ends_with_product_comment", "<p><!--Protected by Selvane, Qorv Software Inc.-->", true},
        LockedBeforeCase{"comment_in_the_middle", "<p><!--This Page is Password Protected--></p>", false},
        LockedBeforeCase{"trailing_line_break", "<p>\r\n<!--This Page is Password Protected-->\r\n", true},
        LockedBeforeCase{"trailing_white_space", "<p><!--Protected by Selvane, Qorv Software Inc.--> \t\n\n", true},
        LockedBeforeCase{"text_after_the_comment", "<p><!--This Page is Password Protected-->\r\n<p>", false},
        LockedBeforeCase{"only_white_space", " \r\n", false},
        LockedBeforeCase{"plain_page", "<html><body>hello</body></html>", false},
        LockedBeforeCase{"empty", "", false}),
    [](const ::testing::TestParamInfo<LockedBeforeCase>& row) { return std::string(row.param.name); });

// The page in pieces around a chunk array made later is the page assembled
// with the array in its login script, for templates whose tags and
// placeholders stand anywhere, in any letter case, or nowhere.
TEST(LockedPageAssembly, PageInPiecesIsThePageAssembledWhole) {
    // The templates cover all placeholders, mixed-case tags with the old <#...> placeholders, no
    // head or body, an embedded zero byte, and an empty template.
    const QByteArray templates[] = {
        "<html><head><title>T</title><SELVANE_SCRIPT></head><body #SELVANE_ONLOAD>\r\n<form name=\"htform\">"
        "<input name=\"qvpwd\"></form><SELVANE_ENCRYPTOPTION></body></html>",
        "<HTML><#DOCUMENTCLOSEFIREFOX><#REFRESHPAGE><Head></HEAD><BODY bgcolor=white>\r\n"
        "<input NAME='qvusr'><input name='qvpwd'></BODY></HTML>",
        "<form name=\"htform\"><input type=password name=\"qvpwd\"></form>",
        [] {
            // Appending '\0' puts a real zero byte into the text, which a C string literal would
            // end at; assembly must carry bytes after it.
            QByteArray text = "<html><body>\r\n<p>before zero</p>";
            text.append('\0');
            return text.append("</body></html>");
        }(),
        "",
    };
    const QByteArray key = MakePasswordCode("pieces");
    const QByteArray content = "<html><head><title>x</title></head><body>" + QByteArray(5000, 'c') + "</body></html>";
    const QByteArray more = "<script>var w789=1;</script>";
    for (const QByteArray& templateText : templates) {
        // Variant 0 uses plain settings and 1 adds Onload and Refresh. Variant 2 sets mark, head
        // copy, password autocomplete off and MultiUser, and variant 3 does the same in Single
        // mode with Faster.
        for (int variant = 0; variant < 4; ++variant) {
            SCOPED_TRACE(::testing::Message() << templateText.left(40).constData() << ", variant " << variant);
            LockSettings settings;
            settings.Onload = variant % 2 == 1;
            settings.Refresh = variant % 2 == 1;
            settings.Xp2Mark = variant >= 2;
            settings.CopyHead = variant >= 2;
            settings.DisableRememberPass = variant >= 2;
            settings.Faster = variant == 3;
            const LockMode mode = variant == 2 ? LockMode::MultiUser : LockMode::Single;
            LoginScriptInput input;
            input.lockMode = mode;
            input.checkValueText = CheckValueText(key);
            LockedPageParts parts;
            parts.headCopy = "<title>copy</title>";
            parts.pageOptionBlock = "<style>@media print{body{display:none}}</style>";

            // The whole page embeds the chunk array built from content plus more directly in the
            // login script.
            input.chunkArray = BuildChunkArray(content + more, key, settings.Faster);
            parts.loginScript = BuildLoginScript(settings, input);
            const QByteArray whole = AssembleLockedPage(templateText, parts, settings, mode);

            // The piecewise page leaves the array's place marked in the script; ChunkArrayText
            // supplies the same array text at that place.
            input.chunkArray = ChunkArrayPlace();
            parts.loginScript = BuildLoginScript(settings, input);
            const LockedPageText pieces = AssembleLockedPageAround(
                templateText, parts, ChunkArrayText(content, more, key, settings.Faster), settings, mode);
            // Size, bytes and equals must all agree with the whole page.
            EXPECT_EQ(pieces.size(), whole.size());
            EXPECT_EQ(pieces.toBytes(), whole);
            EXPECT_TRUE(pieces.equals(whole));

            QByteArray changed = whole;
            // 20 bytes from the marker's start lies past its 11 characters, inside the array text;
            // flipping that one byte between 'A' and 'B' must break equality.
            const qsizetype inArray = whole.indexOf("var NNNII=[") + 20;
            changed[inArray] = changed[inArray] == 'A' ? 'B' : 'A';
            EXPECT_FALSE(pieces.equals(changed));
            // A page one byte longer must not compare equal.
            EXPECT_FALSE(pieces.equals(QByteArray(whole + "\n")));
        }
    }
}
