/*
 * Locks a page through EncryptHtmlFile with a login template and checks where the lock options end
 * up. The block from ContentOptionBlock must close the content that unlockedContent recovers. The
 * block from PageOptionBlock must sit in the login page after the form. Each piece may appear at
 * most once, in table order. The fixture PageOptionsElsewhere covers options that edit the content
 * or the login page itself.
 */
#include "engine/EncryptHtml.h"
#include "engine/OptionScripts.h"
#include "support/LockedContent.h"
#include "support/ScriptedInteraction.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace selvane;
using namespace selvane::optionpieces;
using selvane::testing::ScriptedInteraction;
using selvane::testing::TempDir;
using selvane::testing::unlockedContent;

namespace {

// The three SELVANE placeholders mark where the script, the onload attribute and the option block
// go; the user input quotes its name with double quotes and the password input with single, and
// the autocomplete row expects both handled.
constexpr char kTemplate[] =
    "<html><head><title>Login</title><SELVANE_SCRIPT></head>\r\n<body #SELVANE_ONLOAD>\r\n"
    "<form name=\"htform\"><input type=\"text\" name=\"qvusr\"><input type=\"password\" name='qvpwd'></form>\r\n"
    "<SELVANE_ENCRYPTOPTION></body></html>\r\n";

// kNotice1 and kNotice2 differ only in two exclamation marks, so removing one must not remove the
// other.
const QByteArray kNotice1 =
    "This file is not intended to be viewed directly using a web browser.  To create a viewable file, use the "
    "<b>Preview in Browser</b> or <b>Publish to Yahoo! Web Hosting</b> commands from within Yahoo! SiteBuilder.";
const QByteArray kNotice2 =
    "This file is not intended to be viewed directly using a web browser.  To create a viewable file, use the "
    "<b>Preview in Browser</b> or <b>Publish to Yahoo Web Hosting</b> commands from within Yahoo SiteBuilder.";

// Turns the guards and CopyHead off; every other field keeps its LockSettings default, so each
// combination starts from no restrictions.
LockSettings noRestrictions() {
    LockSettings s;
    s.RightClick = s.TextSelection = s.Link = s.Print = s.Offline = s.Refer = false;
    s.CopyHead = false;
    return s;
}

struct Combination {
    const char* name;
    // A plain function pointer, to which the captureless lambdas below convert.
    void (*apply)(LockSettings&);
};

const Combination kCombinations[] = {
    {"none", [](LockSettings&) {}},
    {"defaults", [](LockSettings& s) { s = LockSettings{}; }},
    {"everything", [](LockSettings& s) {
         s.RightClick = s.TextSelection = s.Link = s.Print = s.Offline = s.Refer = true;
         s.EdtRefer = "Example.ORG";
     }},
    {"right_click_and_selection", [](LockSettings& s) { s.RightClick = s.TextSelection = true; }},
    {"offline_and_referrer_to_address", [](LockSettings& s) {
         s.Offline = s.Refer = true;
         s.BlankOrRedirectTo = false;
         s.EdtRedirectTo = "http://example.org/";
     }},
    {"referrer_without_domain", [](LockSettings& s) {
         s.Refer = true;
         // Refer is on but the domain is empty, so the referrer piece is not wanted.
         s.EdtRefer.clear();
     }},
    {"print_with_onload", [](LockSettings& s) { s.Print = s.Onload = true; }},
    {"status_bar_and_print_standalone", [](LockSettings& s) { s.Link = s.Print = s.StandaloneLogin = true; }},
};

class PageOptionPlacement : public ::testing::TestWithParam<Combination> {};

// Each piece is in each block at most once, in the table's order, and the two
// blocks sit where they belong: the content block at the end of what the page
// opens to, the page block in the tail of the login page behind the form.
TEST_P(PageOptionPlacement, EachPieceOnceInItsBlockAndOrder) {
    LockSettings settings = noRestrictions();
    GetParam().apply(settings);

    TempDir dir;
    const QByteArray pageText = "<html><head><title>P</title></head><body><p>words</p></body></html>";
    const QString page = dir.write(QStringLiteral("page.html"), pageText);
    HtmlPageRequest request;
    request.pagePath = page;
    request.password = "opensesame";
    request.TemplatePath = dir.write(QStringLiteral("login.htm"), kTemplate);
    LockJobState job;
    ScriptedInteraction interaction;
    ASSERT_TRUE(EncryptHtmlFile(settings, request, job, interaction));

    const QByteArray locked = TempDir::read(page);
    const QByteArray content = unlockedContent(locked, "opensesame");
    const QByteArray contentBlock = ContentOptionBlock(settings);
    const QByteArray pageBlock = PageOptionBlock(settings);

    EXPECT_TRUE(content.endsWith(contentBlock));
    EXPECT_EQ(content.count(contentBlock), 1);
    // The page block must come right after the closing div and its line breaks, and before the end
    // of the page.
    QByteArray tail = "\r\n\r\n</div>\r\n" + pageBlock;
    // Without Onload the check runs from a script after the block; with it, the check runs from
    // the body's onload attribute, which the last check tests.
    if (!settings.Onload) tail += "<script language=\"javascript\">ht_check();</script>\r\n";
    EXPECT_TRUE(locked.contains(QByteArray(tail + "</body></html>")));
    EXPECT_EQ(locked.count(pageBlock), 1);

    // The referrer piece is wanted only when Refer is on and a domain is given, which
    // referrer_without_domain exercises.
    const bool refer = settings.Refer && !settings.EdtRefer.isEmpty();
    const struct {
        QByteArray piece;
        bool wanted;
        bool inContent;
        bool inPage;
    } pieces[] = {
        {Preamble(PreambleFlag::Content), true, true, false},
        {Preamble(PreambleFlag::Page), true, false, true},
        {RightClickGuard(), settings.RightClick, true, true},
        {SelectionGuard(), settings.TextSelection, true, true},
        {StatusBarGuard(), settings.Link, true, true},
        {OfflineGuard(), settings.Offline, false, true},
        {"strRefer=document.referrer", refer, false, true},
        {PrintStyle(), settings.Print, true, true},
    };
    const QByteArray inContent = content.right(contentBlock.size());
    // 12 is the length of the line breaks and closing div that open tail (two, two, six and two
    // bytes), so mid starts at the page block.
    const QByteArray inPage = locked.mid(locked.indexOf(tail) + 12, pageBlock.size());
    ASSERT_EQ(inPage, pageBlock);
    qsizetype lastInContent = -1;
    qsizetype lastInPage = -1;
    for (const auto& p : pieces) {
        // The first 30 bytes of a piece name it in failure messages; label lives for the whole
        // loop turn, so name stays valid.
        const QByteArray label = p.piece.left(30);
        const char* name = label.constData();
        EXPECT_EQ(inContent.count(p.piece), p.wanted && p.inContent ? 1 : 0) << name;
        EXPECT_EQ(inPage.count(p.piece), p.wanted && p.inPage ? 1 : 0) << name;
        if (p.wanted && p.inContent) {
            // Each wanted piece must start after the one before it; -1 lets the first start at
            // offset 0.
            EXPECT_GT(inContent.indexOf(p.piece), lastInContent) << name;
            lastInContent = inContent.indexOf(p.piece);
        }
        if (p.wanted && p.inPage) {
            EXPECT_GT(inPage.indexOf(p.piece), lastInPage) << name;
            lastInPage = inPage.indexOf(p.piece);
        }
    }
    // With BlankOrRedirectTo off, the locked page sends the visitor to EdtRedirectTo instead.
    if (settings.Refer && !settings.BlankOrRedirectTo) {
        EXPECT_TRUE(locked.contains("window.location =\"http://example.org/\";"));
    }
    EXPECT_EQ(locked.contains(" onload=\"javascript:ht_check();\" "), settings.Onload);
}

INSTANTIATE_TEST_SUITE_P(Combinations, PageOptionPlacement, ::testing::ValuesIn(kCombinations),
                         [](const ::testing::TestParamInfo<Combination>& row) {
                             return std::string(row.param.name);
                         });

class PageOptionsElsewhere : public ::testing::Test {
protected:
    // Returns the locked file's bytes; it checks with EXPECT_TRUE because ASSERT macros cannot
    // return from a function that returns a value. Each call rewrites page.html and login.htm in
    // the same folder.
    QByteArray lock(const QByteArray& pageText, const LockSettings& settings, LockMode mode = LockMode::Single) {
        const QString page = dir.write(QStringLiteral("page.html"), pageText);
        HtmlPageRequest request;
        request.pagePath = page;
        request.password = "opensesame";
        request.lockMode = mode;
        request.TemplatePath = dir.write(QStringLiteral("login.htm"), kTemplate);
        LockSettings withUsers = settings;
        // Every call carries one user in UserChain, whatever the mode.
        withUsers.UserChain.append(TUserList{"ann", "pw", {}, {}, {}});
        LockJobState job;
        ScriptedInteraction interaction;
        EXPECT_TRUE(EncryptHtmlFile(withUsers, request, job, interaction));
        return TempDir::read(page);
    }

    TempDir dir;
};

TEST_F(PageOptionsElsewhere, YahooRemovesTheFirstOfEachNoticeOnly) {
    const QByteArray page = "<p>" + kNotice1 + "</p><p>" + kNotice2 + "</p><p>" + kNotice1 + "</p>";
    LockSettings settings = noRestrictions();
    settings.Yahoo = true;
    EXPECT_EQ(unlockedContent(lock(page, settings), "opensesame"),
              QByteArray("<p></p><p></p><p>" + kNotice1 + "</p>" + ContentOptionBlock(settings)));
    settings.Yahoo = false;
    // With the flag off the page comes back whole, followed only by the content block.
    EXPECT_EQ(unlockedContent(lock(page, settings), "opensesame"), QByteArray(page + ContentOptionBlock(settings)));
}

TEST_F(PageOptionsElsewhere, PageLevelOptionsChangeTheLoginPage) {
    // The head tag is upper case, so copy_head shows that the meta inside it is copied behind
    // LoginPageHead(false) and before the template's title.
    const QByteArray page = "<html><HEAD><meta name=\"k\" content=\"v\"></HEAD><body>x</body></html>";
    const struct {
        const char* name;
        void (*apply)(LockSettings&);
        LockMode mode;
        QByteArrayList present;
        QByteArray absent;
    } rows[] = {
        {"mark_of_the_web", [](LockSettings& s) { s.Xp2Mark = true; }, LockMode::Single,
         {"<!-- saved from url=(0014)about:internet -->\r\n<html><head>"}, {}},
        {"copy_head", [](LockSettings& s) { s.CopyHead = true; }, LockMode::Single,
         {QByteArray("<head>" + LoginPageHead(false) + "<meta name=\"k\" content=\"v\"><title>Login</title>")}, {}},
        {"refresh_and_stop_loading_with_onload",
         [](LockSettings& s) { s.Onload = s.Refresh = s.StopLoading = true; }, LockMode::Single,
         {"document.write(EEEII);document.close();if (navigator.appName==\"Netscape\") document.close();",
          "document.body.style.cursor=\"text\";if (navigator.appName==\"Microsoft Internet Explorer\") "
          "document.location.reload();});self.status",
          "<body onload=\"javascript:ht_check();\"  >"},
         "<#REFRESHPAGE>"},
        {"refresh_without_onload", [](LockSettings& s) { s.Refresh = true; }, LockMode::Single,
         {"ht_check();</script>", "document.write(EEEII);document.close();if(navigator"}, "document.location.reload()"},
        {"remember_user_off_in_single_mode", [](LockSettings& s) { s.DisableRememberUser = true; }, LockMode::Single,
         {"name=\"qvusr\"><input"}, "autocomplete"},
        {"remember_both_off_for_users",
         [](LockSettings& s) { s.DisableRememberUser = s.DisableRememberPass = true; }, LockMode::MultiUser,
         {"name=\"qvusr\" autocomplete=\"off\" ><input type=\"password\" name='qvpwd' autocomplete=\"off\" >"}, {}},
    };
    for (const auto& row : rows) {
        LockSettings settings = noRestrictions();
        row.apply(settings);
        const QByteArray locked = lock(page, settings, row.mode);
        for (const QByteArray& text : row.present) {
            EXPECT_TRUE(locked.contains(text)) << row.name << ": " << text.constData();
        }
        // An empty absent means the row checks nothing for absence.
        if (!row.absent.isEmpty()) {
            EXPECT_FALSE(locked.contains(row.absent)) << row.name;
        }
        // No row may leave this placeholder behind.
        EXPECT_FALSE(locked.contains("<#DOCUMENTCLOSEFIREFOX>")) << row.name;
        // The saved-from comment opens the file exactly when Xp2Mark is on, in every row.
        EXPECT_EQ(locked.startsWith("<!-- saved"), settings.Xp2Mark) << row.name;
    }
}

}  // namespace
