/*
 * Checks the script and style blocks that the lock settings add to pages. There are two blocks.
 * ContentOptionBlock holds only the guards that apply to content, while PageOptionBlock also adds
 * the offline and referrer guards and ends with CRLF. Each block opens with a preamble, and fixed
 * pieces (guards and a print style) are appended in a set order, each only when its setting is on.
 * Text from the settings passes through EscapeJavaScriptString before it enters a script string
 * literal.
 */
#include "engine/OptionScripts.h"

#include <gtest/gtest.h>

namespace selvane {
namespace {

using namespace optionpieces;

// Settings with every restriction off, so each test turns on what it checks.
LockSettings NoRestrictions() {
    // Each of these six flags is turned off; the other fields keep their defaults.
    LockSettings settings;
    settings.RightClick = false;
    settings.TextSelection = false;
    settings.Link = false;
    settings.Print = false;
    settings.Offline = false;
    settings.Refer = false;
    return settings;
}

// The two preambles match up to their last declaration: the content form declares w789 and the
// page form declares isOff. The offline and referrer guards test and set isOff.
const QByteArray kContentPreamble =
    "wside=(window.sidebar)?true:false;isNS=navigator.userAgent.toLowerCase().indexOf('netscape')>=0?true:false;"
    "function noerror(){return true};window.onerror = noerror;var w789=false;";
const QByteArray kPagePreamble =
    "wside=(window.sidebar)?true:false;isNS=navigator.userAgent.toLowerCase().indexOf('netscape')>=0?true:false;"
    "function noerror(){return true};window.onerror = noerror;var isOff=false;";

TEST(OptionScripts, PreamblesEndInTheirOwnFlag) {
    EXPECT_EQ(Preamble(PreambleFlag::Content), kContentPreamble);
    EXPECT_EQ(Preamble(PreambleFlag::Page), kPagePreamble);
}

TEST(OptionScripts, EmptyBlocksHoldOnlyThePreamble) {
    const LockSettings settings = NoRestrictions();
    // Even with nothing enabled, each block is still written with its preamble, and the two blocks
    // differ in the casing of the language attribute and in the trailing CRLF.
    EXPECT_EQ(ContentOptionBlock(settings),
              QByteArray("<script language=\"javascript\"> " + kContentPreamble + " </script>"));
    EXPECT_EQ(PageOptionBlock(settings),
              QByteArray("<script language=\"JavaScript\"> " + kPagePreamble + " </script>\r\n"));
}

TEST(OptionScripts, EveryGuardInTableOrder) {
    LockSettings settings = NoRestrictions();
    settings.RightClick = true;
    settings.TextSelection = true;
    settings.Link = true;
    settings.Offline = true;
    settings.Refer = true;
    // A mixed-case domain is given here so that the expected referrer guard below shows it
    // lower-cased.
    settings.EdtRefer = "Example.COM";
    settings.BlankOrRedirectTo = true;
    settings.Print = true;

    // The order is right-click, selection, then status bar, and the print style comes after the
    // closing script tag because it is CSS, not script.
    EXPECT_EQ(ContentOptionBlock(settings),
              QByteArray("<script language=\"javascript\"> " + kContentPreamble + RightClickGuard() +
                         SelectionGuard() + StatusBarGuard() + " </script>" + PrintStyle()));
    // The page block adds the offline guard before the referrer guard. With BlankOrRedirectTo set,
    // the target is about:blank, so the redirect address passed here ({}) plays no part.
    EXPECT_EQ(PageOptionBlock(settings),
              QByteArray("<script language=\"JavaScript\"> " + kPagePreamble + RightClickGuard() +
                         SelectionGuard() + StatusBarGuard() + OfflineGuard() +
                         ReferrerGuard("example.com", true, {}) + " </script>\r\n" + PrintStyle() +
                         "\r\n"));
}

// One setting at a time: which block gets the piece.
struct PieceRow {
    // The name becomes the test's name through the generator at the end of the instantiation.
    const char* name;
    // A captureless lambda, which converts to this plain function pointer, switches on just one
    // setting.
    void (*turnOn)(LockSettings&);
    // The text the setting must add. For the referrer guard it is only the fixed start
    // "strRefer=", since the rest depends on the domain.
    QByteArray piece;
    // False marks page-only pieces (offline and referrer), which must show up in the page block
    // but not in the content block.
    bool inContent;
};

class OptionPieceTest : public ::testing::TestWithParam<PieceRow> {};

TEST_P(OptionPieceTest, GoesIntoTheBlocksItBelongsTo) {
    const PieceRow& row = GetParam();
    LockSettings settings = NoRestrictions();
    row.turnOn(settings);
    EXPECT_EQ(ContentOptionBlock(settings).contains(row.piece), row.inContent);
    EXPECT_TRUE(PageOptionBlock(settings).contains(row.piece));
    // Both blocks are also checked with every restriction off, so a piece that appears regardless
    // of its setting fails.
    EXPECT_FALSE(ContentOptionBlock(NoRestrictions()).contains(row.piece));
    EXPECT_FALSE(PageOptionBlock(NoRestrictions()).contains(row.piece));
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, OptionPieceTest,
    ::testing::Values(
        PieceRow{"RightClick", [](LockSettings& s) { s.RightClick = true; }, RightClickGuard(), true},
        PieceRow{"TextSelection", [](LockSettings& s) { s.TextSelection = true; }, SelectionGuard(), true},
        PieceRow{"Link", [](LockSettings& s) { s.Link = true; }, StatusBarGuard(), true},
        PieceRow{"Offline", [](LockSettings& s) { s.Offline = true; }, OfflineGuard(), false},
        PieceRow{"Refer", [](LockSettings& s) { s.Refer = true; s.EdtRefer = "a.b"; }, "strRefer=", false},
        PieceRow{"Print", [](LockSettings& s) { s.Print = true; }, PrintStyle(), true}),
    [](const ::testing::TestParamInfo<PieceRow>& row) { return std::string(row.param.name); });

TEST(OptionScripts, FixedPiecesAreTheSystemsTexts) {
    // These fixed texts are compared byte for byte, since any change alters every generated page.
    EXPECT_EQ(OfflineGuard(),
              QByteArray("if(document.URL.substring(0,4)=='file'){window.location='about:blank';isOff=true}"));
    EXPECT_EQ(StatusBarGuard(),
              QByteArray("function qv_nls(){window.status=' ';return true}function qv_nlsl(){qv_nls();"
                         "setTimeout('qv_nlsl()',10)}if(document.layers)document.captureEvents(Event.MOUSEOVER|"
                         "Event.MOUSEOUT);document.onmouseover=qv_nls;document.onmouseout=qv_nls;qv_nlsl();"));
    EXPECT_EQ(PrintStyle(), QByteArray("<style media='print'>body {display:none}</style>"));
}

TEST(OptionScripts, ReferrerGuardLowerCasesTheDomainAndPicksTheTarget) {
    const QByteArray head =
        "strRefer=document.referrer.toLowerCase();if((strRefer.indexOf(\"www.site.org\")<0) && "
        "(!window.opener||window.opener.document.URL.toLowerCase().indexOf(\"www.site.org\")==-1) && "
        "(isOff==false)) window.location =\"";
    // With BlankOrRedirectTo on, the target is about:blank and the redirect address is ignored.
    // With it off, the address is used as given, spaces included, and an empty address leaves
    // window.location set to an empty string.
    EXPECT_EQ(ReferrerGuard("WWW.Site.org", true, "http://x/"), QByteArray(head + "about:blank\";"));
    EXPECT_EQ(ReferrerGuard("WWW.Site.org", false, " http://x/ "), QByteArray(head + " http://x/ \";"));
    EXPECT_EQ(ReferrerGuard("WWW.Site.org", false, ""), QByteArray(head + "\";"));
}

TEST(OptionScripts, ReferrerGuardNeedsADomain) {
    LockSettings settings = NoRestrictions();
    settings.Refer = true;
    // Refer is on but the domain is empty; an indexOf on an empty string would match every
    // referrer, and the test expects no guard at all.
    settings.EdtRefer.clear();
    EXPECT_FALSE(PageOptionBlock(settings).contains("strRefer"));
}

TEST(OptionScripts, SettingsTextCannotLeaveTheStringLiteral) {
    LockSettings settings = NoRestrictions();
    settings.Refer = true;
    // Settings text holding quotes, a closing script tag and line breaks must come out as escaped
    // characters inside the literal.
    settings.EdtRefer = "a\")<0)||alert(1)//";
    settings.BlankOrRedirectTo = false;
    settings.EdtRedirectTo = "x\";alert(2);</script><script>alert(3)//\r\n";
    const QByteArray block = PageOptionBlock(settings);
    EXPECT_TRUE(block.contains("indexOf(\"a\\\")\\x3C0)||alert(1)//\")"));
    EXPECT_TRUE(block.contains("window.location =\"x\\\";alert(2);\\x3C/script\\x3E\\x3Cscript\\x3Ealert(3)//\\r\\n\";"));
    // Exactly one "</script>" means the block's own closing tag is the only one, so the redirect
    // text could not end the script early.
    EXPECT_EQ(block.count("</script>"), 1);
}

TEST(OptionScripts, EscapeJavaScriptStringTable) {
    // Backslash and both quote kinds are backslashed. Control bytes and 0x7F become \xNN in
    // upper-case hex, while '<' and '>' become \x3C and \x3E. Bytes of 0x80 and up, and '$', pass
    // through unchanged.
    const struct {
        QByteArray in;
        QByteArray out;
    } rows[] = {
        {"plain text", "plain text"},
        {"back\\slash", "back\\\\slash"},
        {"\"double\" 'single'", "\\\"double\\\" \\'single\\'"},
        {"line\r\nbreak\ttab", "line\\r\\nbreak\\ttab"},
        {"<?php ?> <% %>", "\\x3C?php ?\\x3E \\x3C% %\\x3E"},
        {QByteArray("nul\0x\x1f\x7f", 7), "nul\\x00x\\x1F\\x7F"},
        {"caf\xe9 $1", "caf\xe9 $1"},
    };
    for (const auto& row : rows) EXPECT_EQ(EscapeJavaScriptString(row.in), row.out) << row.in.constData();
}

}  // namespace
}  // namespace selvane
