/*
 * Tests protecting server pages. CalcMD5 hashes passwords. The PHP and ASP guard texts carry
 * #-placeholders, which FillGuard fills from the PROTECT_OPTIONS that FillProtectOptions derives
 * from LockSettings. AdaptLoginTemplate and BuildOptionScript shape the login box and the page
 * script, and IsServerPageProtected looks for the marker comment at the end. ProtectServerPage
 * combines them on a real file: it writes a .PreLock backup and then the guard, the original
 * bytes, the page script and the marker. The caller's LockedBeforeChoice carries the answer about
 * pages protected before from one page to the next, and ScriptedInteraction records messages and
 * questions and serves scripted replies.
 */
#include "engine/Backup.h"
#include "engine/OptionScripts.h"
#include "server/ProtectAsp.h"
#include "server/ProtectPhp.h"
#include "server/Umd5.h"

#include "support/ScriptedInteraction.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace selvane {
namespace {

using testing::ScriptedInteraction;
using testing::TempDir;

// A minimal login page: the form name htform, the htaction() action and the qvpwd field are what
// the adapting and scripting code looks for.
const QByteArray kTemplate =
    "<html><head></head><body><form name=\"htform\" action=\"javascript:htaction()\">"
    "<input type=\"password\" name=\"qvpwd\"></form></body></html>";

// CalcMD5 returns the digest as 32 lower-case hex characters, and the empty input counts too.
TEST(CalcMD5, PublishedVectors) {
    const struct {
        QByteArray in;
        QByteArray digest;
    } rows[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& row : rows) EXPECT_EQ(CalcMD5(row.in), row.digest) << row.in.constData();
}

TEST(ServerGuards, EveryPlaceholderOnceAndCrLfOnly) {
    const char* placeholders[] = {"#PASS_MODE",  "#PASSINFO",       "#USERPASSINFO",    "#ENCRYPT_MODE",
                                  "#COOKIE_DAYS", "#ALERT_MESS",     "#STR_MESS",        "#REDIRECT_URL",
                                  "#REDIRECT_TARGET", "#MAX_ATTEMP", "#USER_SENSITIVE", "#PASS_SENSITIVE",
                                  "#LOGINBOXTEMPLATE"};
    for (const QByteArray& guard : {PhpGuardText(), AspGuardText()}) {
        // Each named placeholder must appear exactly once in both guards.
        for (const char* placeholder : placeholders) EXPECT_EQ(guard.count(placeholder), 1) << placeholder;
        // "#REDIRECT" also opens the names of the address and the target.
        EXPECT_EQ(guard.count("#REDIRECT"), 3);
        // Exactly one of the two spellings is found and the other gives -1, so the sum plus one is
        // the index of the bare #REDIRECT, which must come before #REDIRECT_URL.
        EXPECT_LT(guard.indexOf("#REDIRECT,") + guard.indexOf("#REDIRECT\r\n") + 1, guard.indexOf("#REDIRECT_URL"));
        // Every LF and every CR must belong to a CRLF pair, so the guards hold no lone line ends.
        EXPECT_EQ(guard.count('\n'), guard.count("\r\n"));
        EXPECT_EQ(guard.count('\r'), guard.count("\r\n"));
    }
    const QByteArray php = PhpGuardText();
    // The defined/define pair makes the guard body run only once even if the page is included more
    // than once.
    EXPECT_TRUE(php.startsWith("<?php\r\nif (!defined('QORV_IS_PROTECTED'))\r\n{\r\ndefine('QORV_IS_PROTECTED', true);\r\n"));
    EXPECT_TRUE(php.endsWith("check_valid();\r\n}\r\n?>"));
    const QByteArray asp = AspGuardText();
    EXPECT_TRUE(asp.startsWith("<%\r\n"));
    // The first %> in the ASP guard must be the one that closes the opening block just before the
    // PASS_MODE settings block.
    EXPECT_EQ(asp.indexOf("%>\r\n\r\n<%\r\nPASS_MODE=#PASS_MODE\r\n"), asp.indexOf("%>"));
    EXPECT_TRUE(asp.endsWith("\r\ncheck_valid()\r\n\r\n%>\r\n\r\n"));
    // show_login closes the script block, emits the login template as plain markup, then reopens
    // it to end the response.
    EXPECT_TRUE(asp.contains("Sub show_login() \r\n\r\n%>\r\n\r\n#LOGINBOXTEMPLATE\r\n\r\n<%\r\n\tResponse.End\r\nEnd Sub"));
}

// Rows show the rules: only the very end counts, compared without case and ignoring trailing
// whitespace; the other marker text counts too. A UTF-8 BOM or non-ASCII text before the marker is
// fine, but a stray byte inside it breaks it. A UTF-16LE page with its BOM is also recognised.
TEST(ServerPageProtectedTest, OnlyTheEndCountsInAnyCaseWhatEverWhiteSpaceFollows) {
    QByteArray utf16;
    // Builds UTF-16LE by putting a zero byte after each ASCII character; the loop does not see the
    // literal's terminating null.
    for (const char c : QByteArray("x<!--This Page is Password Protected-->")) utf16 += QByteArray(1, c) + QByteArray(1, '\0');
    const struct {
        QByteArray bytes;
        bool protectedBefore;
    } rows[] = {
        {"page<!--This Page is Password Protected-->", true},
        {"page<!--this page is PASSWORD protected-->", true},
        {"page<!--Protected by Selvane, Qorv Software Inc.-->", true},
        {"page<!--This Page is Password Protected-->\r\n", true},
        {"page<!--This Page is Password Protected-->\n \t\r\n", true},
        {"page<!--This Page is Password Protected-->\r\n.", false},
        {"<!--This Page is Password Protected-->page", false},
        {"\xef\xbb\xbfpage<!--This Page is Password Protected-->", true},
        {"p\xc3\xa4ge \xe9\xa1\xb5<!--THIS PAGE IS PASSWORD PROTECTED-->", true},
        {"p\xe4ge<!--This Page is Password Protected--\xe4>", false},
        {QByteArray("\xff\xfe", 2) + utf16, true},
        {"page", false},
    };
    for (const auto& row : rows) EXPECT_EQ(IsServerPageProtected(row.bytes), row.protectedBefore) << row.bytes.constData();
}

// In the output, only the first form's quoted action becomes method="post", and the unquoted
// action in the second form is just removed. In multi-user mode the first qvusr input in each
// quote style and the qvpwd input get autocomplete="off", while the second double-quoted qvusr is
// left alone.
TEST(AdaptLoginTemplate, ChangesFirstOccurrencesInOrder) {
    PROTECT_OPTIONS options;
    options.LockMode = LockMode::MultiUser;
    options.DisableRememberUser = true;
    options.DisableRememberPass = true;
    const QByteArray in =
        "<form name=\"htform\" action=\"javascript:htaction()\"><input name=\"qvusr\"><input name='qvusr'>"
        "<input name=\"qvusr\"><input name='qvpwd'></form><form name='htform' action=javascript:htaction()>";
    EXPECT_EQ(AdaptLoginTemplate(in, options),
              QByteArray("<form name=\"htform\" method=\"post\" ><input name=\"qvusr\" autocomplete=\"off\">"
                         "<input name='qvusr' autocomplete=\"off\"><input name=\"qvusr\">"
                         "<input name='qvpwd' autocomplete=\"off\"></form><form name='htform' >"));
    // In single mode qvusr is never touched, even with DisableRememberUser still set, and with
    // pass remembering allowed the template comes back unchanged.
    options.LockMode = LockMode::Single;
    options.DisableRememberPass = false;
    EXPECT_EQ(AdaptLoginTemplate("<input name=\"qvusr\"><input name=\"qvpwd\">", options),
              QByteArray("<input name=\"qvusr\"><input name=\"qvpwd\">"));
}

// The login-box layout focuses qvusr in multi-user mode (qvpwd otherwise) and defines htaction
// before the guards. The page layout has neither and no referrer guard. The referrer is
// lower-cased (Site.Org becomes site.org), and the print option adds a style after the script that
// hides the body when printing.
TEST(BuildOptionScript, LoginBoxAndPageLayouts) {
    using namespace optionpieces;
    PROTECT_OPTIONS options;
    options.LockMode = LockMode::MultiUser;
    options.RightClick = true;
    options.TextSelection = true;
    options.Offline = true;
    options.Link = true;
    options.Refer = true;
    options.EdtRefer = "Site.Org";
    options.BlankOrRedirectTo = false;
    options.EdtRedirectTo = "http://x/";
    options.Print = true;
    // The guards follow this fixed order, one per enabled option.
    const QByteArray guards = Preamble(PreambleFlag::Page) + RightClickGuard() + SelectionGuard() +
                              OfflineGuard() + StatusBarGuard();
    const QByteArray tail = "</script>\r\n<style media='print'>body {display:none}</style>\r\n";
    // The templates' forms submit through htaction(); the login box posts then.
    const QByteArray kSubmit = "function htaction(){HTMLFormElement.prototype.submit.call(document.htform);}\r\n";
    EXPECT_EQ(BuildOptionScript(options, true),
              QByteArray("<script language=\"JavaScript\">\r\nif (document.htform.qvusr) document.htform.qvusr.focus();\r\n" +
                         kSubmit + guards + ReferrerGuard("site.org", false, "http://x/") + tail));
    EXPECT_EQ(BuildOptionScript(options, false), QByteArray("<script language=\"JavaScript\">\r\n" + guards + tail));

    PROTECT_OPTIONS plain;
    // With default options only the focus line, htaction and the preamble remain, with no print
    // style.
    EXPECT_EQ(BuildOptionScript(plain, true),
              QByteArray("<script language=\"JavaScript\">\r\nif (document.htform.qvpwd) document.htform.qvpwd.focus();\r\n" +
                         kSubmit + Preamble(PreambleFlag::Page) + "</script>\r\n"));
}

// Each password is hashed in order, with duplicates kept. PassCase lower-cases them before
// hashing, so all three hashes become that of "abc".
TEST(HashLists, PasswordsAndUsersInOrder) {
    PROTECT_OPTIONS options;
    options.Passwords = {"Abc", "abc", "Abc"};
    EXPECT_EQ(PasswordHashList(options),
              QByteArray("\"" + CalcMD5("Abc") + "\",\"" + CalcMD5("abc") + "\",\"" + CalcMD5("Abc") + "\""));
    options.PassCase = true;
    EXPECT_EQ(PasswordHashList(options), QByteArray("\"" + CalcMD5("abc") + "\",\"" + CalcMD5("abc") + "\",\"" +
                                                    CalcMD5("abc") + "\""));

    // The options hold the chain by pointer, so users must outlive every call that reads options.
    const UserChainList users{{"Ann", "PwA", {}, {}, {}}, {"bob", "PwB", {}, {}, {}}};
    options.UserChain = &users;
    options.PassCase = false;
    options.UserCase = true;
    // UserCase lower-cases only the name ("Ann" becomes "ann"); with PassCase off the password
    // keeps its case.
    EXPECT_EQ(UserHashList(options), QByteArray("array(\"" + CalcMD5("ann") + "\",\"" + CalcMD5("PwA") + "\"),array(\"" +
                                                CalcMD5("bob") + "\",\"" + CalcMD5("PwB") + "\")"));
    const UserChainList none;
    options.UserChain = &none;
    EXPECT_EQ(UserHashList(options), QByteArray());
}

// The single password is trimmed before hashing and the extra ones follow it. A blank
// RedirectTarget becomes _self. The case flags come out inverted: UserCase gives USER_SENSITIVE
// false, and PassCase false gives PASS_SENSITIVE true.
TEST(FillGuard, ValuesInOrderAndSettingsTextsStayInert) {
    LockSettings settings;
    settings.SingleMode = true;
    settings.SinglePassword = "  pw  ";
    settings.MorePasswords = true;
    settings.ExtraPasswords = {{"two", "d"}};
    settings.ProtectionType = 2;
    settings.CookieDays = 7;
    settings.Alert = true;
    settings.EdtAlert = " say \"#REDIRECT\" $x \\ <?php ?> ";
    settings.Redirect = false;
    settings.EdtRedirect = "e.html";
    settings.RedirectTarget = "  ";
    settings.ErrorAttempts = 4;
    settings.UserCase = true;
    settings.PassCase = false;
    const PROTECT_OPTIONS options = FillProtectOptions(settings);
    const QByteArray php = FillGuard(PhpGuardText(), options, true, "LOGIN");
    EXPECT_TRUE(php.contains(QByteArray("define('PASS_MODE',true);\r\n$PASSINFO = array(\"" + CalcMD5("pw") + "\",\"" +
                                        CalcMD5("two") + "\");\r\n$USERPASSINFO = array();\r\ndefine('ENCRYPT_MODE',2);\r\n"
                                        "define('COOKIE_DAYS',7);\r\ndefine('ALERT_MESS',true);\r\n")));
    // The alert text is trimmed and escaped twice: quote and backslash get a backslash and < and >
    // become \x3C and \x3E, then PHP escaping adds backslashes before \, " and $. The ASP check
    // below ends with the same inner value, with quotes doubled instead.
    EXPECT_TRUE(php.contains("define('STR_MESS',\"say \\\\\\\"#REDIRECT\\\\\\\" \\$x \\\\\\\\ \\\\x3C?php ?\\\\x3E\");\r\n"
                             "define('REDIRECT',false);\r\ndefine('REDIRECT_URL',\"e.html\");\r\n"
                             "define('REDIRECT_TARGET',\"_self\");\r\ndefine('MAX_ATTEMP',4);\r\n"
                             "define('USER_SENSITIVE',false);\r\ndefine('PASS_SENSITIVE',true);\r\n"));
    EXPECT_TRUE(php.contains("?>\r\nLOGIN\r\n<?php"));
    // The # inside the alert text stays after filling, so placeholder names typed into settings
    // are not replaced.
    EXPECT_EQ(php.count("#"), 1);  // only the one of the alert text

    const QByteArray asp = FillGuard(AspGuardText(), options, false, "LOGIN");
    EXPECT_TRUE(asp.contains("STR_MESS=\"say \\\"\"#REDIRECT\\\"\" $x \\\\ \\x3C?php ?\\x3E\"\r\n"));
    EXPECT_TRUE(asp.contains(QByteArray("PASSINFO=Array(\"" + CalcMD5("pw") + "\",\"" + CalcMD5("two") + "\")\r\n"
                                        "USERPASSINFO=Array()\r\n")));
    EXPECT_TRUE(asp.contains("\r\n\r\nLOGIN\r\n\r\n<%"));
}

// A page folder with a template, and settings that point at it.
class ProtectServerPageTest : public ::testing::Test {
protected:
    // Single-password mode with a template written into the page folder is enough for
    // ProtectServerPage to succeed.
    void SetUp() override {
        settings.SingleMode = true;
        settings.SinglePassword = "pw";
        settings.TemplatePath = dir.write(QStringLiteral("login.html"), kTemplate);
    }
    // choice is passed as the fixture member, so tests can see how ProtectServerPage changed it;
    // php picks the PHP guard over the ASP one.
    bool protect(const QString& path, bool php = true) {
        return ProtectServerPage(path, choice, php, settings, ui);
    }

    TempDir dir;
    LockSettings settings;
    LockedBeforeChoice choice = LockedBeforeChoice::Ask;
    ScriptedInteraction ui;
};

// The expected bytes rebuild the whole page from the public pieces: guard with the adapted
// template and login script, the page unchanged (BOM included, now after the guard), the page
// script, CRLF and the marker. The backup holds the page exactly as it was.
TEST_F(ProtectServerPageTest, ComposesGuardPageScriptAndComment) {
    const QByteArray page = "\xef\xbb\xbf<?php echo 'hi'; ?>\n";
    const QString path = dir.write(QStringLiteral("index.php"), page);
    ASSERT_TRUE(protect(path));
    const PROTECT_OPTIONS options = FillProtectOptions(settings);
    const QByteArray guard =
        FillGuard(PhpGuardText(), options, true,
                  AdaptLoginTemplate(kTemplate, options) + BuildOptionScript(options, true));
    EXPECT_EQ(TempDir::read(path),
              QByteArray(guard + page + BuildOptionScript(options, false) + "\r\n<!--This Page is Password Protected-->"));
    EXPECT_EQ(TempDir::read(path + QStringLiteral(".PreLock")), page);
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_TRUE(TempDir::read(path).contains("<form name=\"htform\" method=\"post\" >"));
}

TEST_F(ProtectServerPageTest, AspxGetsTheAspGuard) {
    const QString asp = dir.write(QStringLiteral("a.asp"), "<% x %>");
    const QString aspx = dir.write(QStringLiteral("a.aspx"), "<% x %>");
    ASSERT_TRUE(protect(asp, false));
    ASSERT_TRUE(protect(aspx, false));
    EXPECT_EQ(TempDir::read(asp), TempDir::read(aspx));
    // Only the first 200 bytes are compared with a guard filled with an empty login box, since the
    // real guard differs in its login part.
    EXPECT_TRUE(TempDir::read(asp).startsWith(FillGuard(AspGuardText(), FillProtectOptions(settings), false, {}).left(200)));
}

// A page that does not exist returns false without any message or question.
TEST_F(ProtectServerPageTest, MissingPageIsPassedOverSilently) {
    EXPECT_FALSE(protect(dir.filePath(QStringLiteral("none.php"))));
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_TRUE(ui.lockedBeforeQuestions.isEmpty());
}

// A UTF-16LE BOM and a zero byte are both refused before any write: the page stays as it was and
// no backup is made.
TEST_F(ProtectServerPageTest, RefusesUtf16AndZeroBytesWithAMessage) {
    for (const QByteArray& bytes : {QByteArray("\xff\xfe<\0?\0", 6), QByteArray("<?php\0 ?>", 9)}) {
        const QString path = dir.write(QStringLiteral("wide.php"), bytes);
        ui.messages.clear();
        EXPECT_FALSE(protect(path));
        EXPECT_EQ(TempDir::read(path), bytes);
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".PreLock")));
        ASSERT_EQ(ui.messages.size(), 1);
        EXPECT_TRUE(ui.messages[0].text.contains(QStringLiteral("UTF-16 text or holds zero bytes")));
    }
}

TEST_F(ProtectServerPageTest, NoBackupNoRewrite) {
    const QString path = dir.write(QStringLiteral("p.php"), "page");
    // A folder at the backup path makes writing the backup fail, and the page must then stay
    // unwritten, so the backup comes before the rewrite.
    QDir().mkpath(path + QStringLiteral(".PreLock"));  // a folder where the backup should go
    EXPECT_FALSE(protect(path));
    EXPECT_EQ(TempDir::read(path), QByteArray("page"));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].text.startsWith(QStringLiteral("Can't write the backup file ")));
}

// A CRLF after the marker still counts as protected, so the question is asked. Skipping leaves the
// edited page and the first backup, which still holds "page".
TEST_F(ProtectServerPageTest, MarkerFollowedByALineBreakIsStillProtected) {
    const QString path = dir.write(QStringLiteral("p.php"), "page");
    ASSERT_TRUE(protect(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("\r\n");
    file.close();
    const QByteArray edited = TempDir::read(path);
    ui.lockedBeforeReplies.append(LockedBeforeReply{LockedBeforeReply::Action::Skip, false});
    EXPECT_FALSE(protect(path));
    EXPECT_EQ(ui.lockedBeforeQuestions, QStringList{path});
    EXPECT_EQ(TempDir::read(path), edited);
    EXPECT_EQ(TempDir::read(path + QStringLiteral(".PreLock")), QByteArray("page"));
}

// The standing answer for a page protected before, one row per case.
struct LockedBeforeRow {
    const char* name;
    LockedBeforeChoice before;
    QList<LockedBeforeReply> replies;
    bool backupExists;
    bool result;
    LockedBeforeChoice after;
    int questions;
    const char* message;  // start of the error shown, or nullptr
};

// Reuses the page fixture so each row runs on its own folder, template and choice.
class LockedBeforeTest : public ProtectServerPageTest, public ::testing::WithParamInterface<LockedBeforeRow> {};

TEST_P(LockedBeforeTest, FollowsTheJobsChoice) {
    const LockedBeforeRow& row = GetParam();
    // The marker in upper case must still be recognised as protected.
    const QByteArray locked = "guarded<!--THIS PAGE IS PASSWORD PROTECTED-->";
    const QString path = dir.write(QStringLiteral("p.php"), locked);
    if (row.backupExists) dir.write(QStringLiteral("p.php.PreLock"), "original");
    choice = row.before;
    ui.lockedBeforeReplies = row.replies;

    EXPECT_EQ(protect(path), row.result);
    EXPECT_EQ(choice, row.after);
    EXPECT_EQ(ui.lockedBeforeQuestions.size(), row.questions);
    if (row.message == nullptr) {
        EXPECT_TRUE(ui.messages.isEmpty());
    } else {
        ASSERT_EQ(ui.messages.size(), 1);
        EXPECT_TRUE(ui.messages[0].text.startsWith(QString::fromLatin1(row.message))) << ui.messages[0].text.toStdString();
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
    }
    const QByteArray now = TempDir::read(path);
    if (row.result) {
        // Restoring puts the backup's bytes back between the guard's closing tag and the page
        // script, and the backup stays in place.
        EXPECT_TRUE(now.contains(QByteArray("?>original<script")));
        EXPECT_EQ(TempDir::read(path + QStringLiteral(".PreLock")), QByteArray("original"));
    } else {
        EXPECT_EQ(now, locked);
    }
}

using Action = LockedBeforeReply::Action;
// Cancel skips only this page even when forAll is set. Skip or Restore with forAll turns into a
// standing SkipAll or RestoreAndRelockAll. A standing choice asks nothing. A missing backup fails
// with an error but keeps the new standing choice.
INSTANTIATE_TEST_SUITE_P(
    Choices, LockedBeforeTest,
    ::testing::Values(
        LockedBeforeRow{"SkipAllAsksNothing", LockedBeforeChoice::SkipAll, {}, true, false, LockedBeforeChoice::SkipAll, 0, nullptr},
        LockedBeforeRow{"CancelSkipsOnlyThisPage", LockedBeforeChoice::Ask, {{Action::Cancel, true}}, true, false,
                        LockedBeforeChoice::Ask, 1, nullptr},
        LockedBeforeRow{"SkipForAll", LockedBeforeChoice::Ask, {{Action::Skip, true}}, true, false,
                        LockedBeforeChoice::SkipAll, 1, nullptr},
        LockedBeforeRow{"SkipThisOne", LockedBeforeChoice::Ask, {{Action::Skip, false}}, true, false,
                        LockedBeforeChoice::Ask, 1, nullptr},
        LockedBeforeRow{"RestoreForAll", LockedBeforeChoice::Ask, {{Action::RestoreAndRelock, true}}, true, true,
                        LockedBeforeChoice::RestoreAndRelockAll, 1, nullptr},
        LockedBeforeRow{"RestoreThisOne", LockedBeforeChoice::Ask, {{Action::RestoreAndRelock, false}}, true, true,
                        LockedBeforeChoice::Ask, 1, nullptr},
        LockedBeforeRow{"RestoreWithoutBackupKeepsTheNewChoice", LockedBeforeChoice::Ask,
                        {{Action::RestoreAndRelock, true}}, false, false, LockedBeforeChoice::RestoreAndRelockAll, 1,
                        "Backup file "},
        LockedBeforeRow{"StandingRestore", LockedBeforeChoice::RestoreAndRelockAll, {}, true, true,
                        LockedBeforeChoice::RestoreAndRelockAll, 0, nullptr},
        LockedBeforeRow{"StandingRestoreWithoutBackupSaysSo", LockedBeforeChoice::RestoreAndRelockAll, {}, false, false,
                        LockedBeforeChoice::RestoreAndRelockAll, 0, "Backup file "}),
    [](const ::testing::TestParamInfo<LockedBeforeRow>& row) { return std::string(row.param.name); });

// The missing-backup error names the .PreLock path in full and carries its CRLF pairs.
TEST_F(ProtectServerPageTest, MissingBackupMessageNamesThePreLockFile) {
    const QString path = dir.write(QStringLiteral("p.php"), "x<!--This Page is Password Protected-->");
    choice = LockedBeforeChoice::RestoreAndRelockAll;
    EXPECT_FALSE(protect(path));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text,
              QStringLiteral("Backup file ") + path + QStringLiteral(".PreLock not found. \r\n\r\nCannot restore the file."));
}

}  // namespace
}  // namespace selvane
