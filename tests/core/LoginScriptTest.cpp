/*
 * Tests BuildLoginScript: the output must be a single script element with its functions in a fixed
 * order. Its fragments vary with lock mode, protection type, case folding, extra passwords, Faster
 * and the wrong-password settings. Only the two assembly placeholders may remain. The input helper
 * fixes the chunk array, check value and entry string, so expected fragments can be matched
 * literally. EscapeForScriptString is checked against a table of byte cases.
 */
#include "engine/LoginScript.h"
#include "engine/ScriptFunctions.h"

#include <gtest/gtest.h>

using namespace selvane;

namespace {

// Fixed input values let the tests find them verbatim in NNNII, MMMCC and UMP333.
LoginScriptInput input(LockMode mode, ProtectionType type) {
    LoginScriptInput in;
    in.lockMode = mode;
    in.protectionType = type;
    in.chunkArray = "'AAAA','BBBB'";
    in.checkValueText = "5F";
    in.entryString = "RentryD";
    return in;
}

}  // namespace

TEST(LoginScript, IsOneScriptElementInItsOrder) {
    const QByteArray script = BuildLoginScript(LockSettings{}, input(LockMode::Single, ProtectionType::Page));
    EXPECT_TRUE(script.startsWith("<script language=\"javascript\">\r\nvar tab=\"ABC"));
    EXPECT_TRUE(script.endsWith("\r\n</script>"));
    EXPECT_EQ(script.count("<script"), 1);
    // The chunk array goes into NNNII unchanged and the check value into MMMCC as a quoted string.
    EXPECT_TRUE(script.contains("var NNNII=['AAAA','BBBB'];\r\nvar HHHPP;var MMMCC='5F';"));
    // The password-code and cipher functions come as one block right before ccln9.
    EXPECT_TRUE(script.contains(QByteArray(ScriptPasswordCodeFunctions() + ScriptCipherFunctions() + "function ccln9()")));
    // Each function must start strictly after the previous one; the first cannot be at offset 0
    // because the script opens with its tag.
    qsizetype last = 0;
    for (const char* function : {"function AREDIRECT(msg1)", "function urlencode(", "function urldecode(",
                                 "function HHHHH(DDDDD,msg1)", "function MHHHHH(", "function CDDDD(",
                                 "function ccln9()", "function htaction()", "function disform()",
                                 "function dishint()", "function hideall()", "function ht_check()"}) {
        const qsizetype at = script.indexOf(function);
        EXPECT_GT(at, last) << function;
        last = at;
    }
    // Only the two placeholders of the page assembly remain.
    EXPECT_EQ(script.count("<#"), 2);
    EXPECT_TRUE(script.contains(kDocumentClosePlaceholder));
    EXPECT_TRUE(script.contains(kRefreshPagePlaceholder));
}

// A fragment present in one mode/type combination and one that must be absent there.
struct ModeCase {
    const char* name;
    LockMode mode;
    ProtectionType type;
    QByteArray expected;     // a piece only this combination has
    QByteArray notExpected;  // a piece it must not have
};

class LoginScriptModes : public ::testing::TestWithParam<ModeCase> {};

// CookieDays 30 appears as the literal in setDate(30+...) in the cookie rows.
TEST_P(LoginScriptModes, FillTheirPlaceholders) {
    LockSettings settings;
    settings.CookieDays = 30;
    const QByteArray script = BuildLoginScript(settings, input(GetParam().mode, GetParam().type));
    EXPECT_TRUE(script.contains(GetParam().expected)) << script.constData();
    EXPECT_FALSE(script.contains(GetParam().notExpected));
}

// Page protection sets no cookie and session protection has no expiry; single mode never reads a
// user field and multi mode folds no case by default.
INSTANTIATE_TEST_SUITE_P(
    Table, LoginScriptModes,
    ::testing::Values(
        ModeCase{"single_page_reads_the_address_only", LockMode::Single, ProtectionType::Page,
                 "if(v=='')return false;return HHHHH(v,1);}", "document.cookie"},
        ModeCase{"single_session_keeps_the_password", LockMode::Single, ProtectionType::Session,
                 "document.cookie='qvpwd='+urlencode(DDDDD)+';path=/';", "expires"},
        ModeCase{"single_cookie_expires", LockMode::Single, ProtectionType::Cookie,
                 "var e963=new Date();e963.setDate(30+e963.getDate());document.cookie='qvpwd='+urlencode(DDDDD)"
                 "+';path=/;expires='+ e963.toGMTString();",
                 "qvusr"},
        ModeCase{"multi_page", LockMode::MultiUser, ProtectionType::Page,
                 "function HHHHH(msg100,DDDDD,msg1)", "document.cookie='qv"},
        ModeCase{"multi_session", LockMode::MultiUser, ProtectionType::Session,
                 "document.cookie='qvusr='+urlencode(msg100)+';path=/';document.cookie='qvpwd='+urlencode(DDDDD100)"
                 "+';path=/';",
                 "e963"},
        ModeCase{"multi_cookie", LockMode::MultiUser, ProtectionType::Cookie,
                 "document.cookie='qvusr='+urlencode(msg100)+';path=/;expires='+ e963.toGMTString();", "kiyu"},
        ModeCase{"multi_form_reads_the_user", LockMode::MultiUser, ProtectionType::Page,
                 "HHHHH(document.forms['htform'].qvusr.value,document.forms['htform'].qvpwd.value,1);"
                 "}function disform()",
                 "document.htform.qvpwd.focus"},
        ModeCase{"multi_looks_up_the_users_entry", LockMode::MultiUser, ProtectionType::Page,
                 "var UMP333 = 'RentryD';if(msg100==''){AREDIRECT(msg1);return false;}var DDDDD100=DDDDD;",
                 "msg100.toLowerCase"},
        ModeCase{"single_without_extra_passwords_has_no_lookup", LockMode::Single, ProtectionType::Page,
                 "if (document.htform.qvpwd) document.htform.qvpwd.focus();", "UMP333"}),
    [](const ::testing::TestParamInfo<ModeCase>& row) { return std::string(row.param.name); });

// PassCase lowers the password and UserCase lowers the user name in multi mode. MorePasswords adds
// the UMP333 lookup even in Single mode, where MUUUUU hashes the literal 'kiyu' plus the password.
// Faster switches decryption to XDDDD.
TEST(LoginScript, CaseFoldingAndExtraPasswords) {
    LockSettings settings;
    settings.PassCase = true;
    settings.UserCase = true;
    settings.MorePasswords = true;
    settings.Faster = true;
    const QByteArray single = BuildLoginScript(settings, input(LockMode::Single, ProtectionType::Page));
    EXPECT_TRUE(single.contains("DDDDD=DDDDD.toLowerCase();var UMP333 = 'RentryD';var DDDDD100=DDDDD;"
                                "var MUUUUU='R'+MHHHHH('kiyu'+DDDDD);"));
    EXPECT_FALSE(single.contains("msg100"));
    EXPECT_TRUE(single.contains("EEEII+=XDDDD(kkk, NNNII[i]);self.status="));
    const QByteArray multi = BuildLoginScript(settings, input(LockMode::MultiUser, ProtectionType::Page));
    EXPECT_TRUE(multi.contains("msg100=msg100.toLowerCase();var DDDDD100=DDDDD;var MUUUUU='R'+MHHHHH(msg100+DDDDD);"));
}

// A whitespace-only alert text produces no alert call. The redirect address is trimmed, and
// ErrorAttempts 5 becomes the et>=5 check before the redirect opens.
TEST(LoginScript, WrongPasswordReactions) {
    LockSettings settings;
    settings.Alert = true;
    settings.EdtAlert = "   ";
    settings.Redirect = true;
    settings.EdtRedirect = " /denied.html ";
    settings.ErrorAttempts = 5;
    const QByteArray script = BuildLoginScript(settings, input(LockMode::Single, ProtectionType::Page));
    EXPECT_FALSE(script.contains("alert("));  // a blank alert text shows nothing
    EXPECT_TRUE(script.contains("if(et>=5){if(typeof htwrong=='function')htwrong(\"Too many wrong tries.\");"
                                "window.open(\"/denied.html\",\"_self\");}}}"));

    // The alert text is trimmed; with Redirect off no error counter is emitted.
    settings.EdtAlert = " Wrong ";
    settings.RedirectTarget = "_blank";
    settings.Redirect = false;
    const QByteArray other = BuildLoginScript(settings, input(LockMode::Single, ProtectionType::Page));
    EXPECT_TRUE(other.contains("function AREDIRECT(msg1){if(msg1==1){alert(\"Wrong\");}}"));
    EXPECT_FALSE(other.contains("errtries"));
}

// With Alert off the message goes through htwrong, escaped as a script string; no alert call
// appears and no new placeholder is added.
TEST(LoginScript, WrongPasswordShowsInThePageWithoutAnAlert) {
    LockSettings settings;
    settings.Alert = false;
    settings.EdtAlert = " Wrong \"one\" ";
    const QByteArray inline1 = BuildLoginScript(settings, input(LockMode::Single, ProtectionType::Page));
    EXPECT_TRUE(inline1.contains("function AREDIRECT(msg1){if(msg1==1){htwrong(\"Wrong \\\"one\\\"\");}}"
                                 "function htwrong(t){"));
    EXPECT_FALSE(inline1.contains("alert("));
    EXPECT_EQ(inline1.count("<#"), 2);

    // A blank text still gets a message; with the alert set nothing changes.
    settings.EdtAlert = "  ";
    settings.Alert = true;
    const QByteArray blank = BuildLoginScript(settings, input(LockMode::MultiUser, ProtectionType::Session));
    EXPECT_TRUE(blank.contains("{if(msg1==1){htwrong(\"Invalid Password!\");}}function htwrong(t){"));
    settings.EdtAlert = "Invalid Password!";
    const QByteArray alerting = BuildLoginScript(settings, input(LockMode::Single, ProtectionType::Page));
    EXPECT_TRUE(alerting.contains("function AREDIRECT(msg1){if(msg1==1){alert(\"Invalid Password!\");}}function urlencode("));
    EXPECT_FALSE(alerting.contains("htwrong"));
    // Strong pages choose between the alert and the message themselves: their
    // AREDIRECT holds the error counter only.
    const LoginTexts english = LoginTexts::forLanguage("");
    EXPECT_EQ(WrongPasswordFunction(settings, english), QByteArray("function AREDIRECT(msg1){if(msg1==1){}}"));
    EXPECT_EQ(AlertLiteral(settings, english), QByteArray("Invalid Password!"));
    settings.Alert = false;
    EXPECT_EQ(AlertLiteral(settings, english), QByteArray());
    EXPECT_TRUE(InlineMessageFunction().startsWith("function htwrong(t){"));
}

// One escape row: the raw bytes and their exact escaped form.
struct EscapeCase {
    const char* name;
    QByteArray text;
    QByteArray escaped;
};

class ScriptStringEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(ScriptStringEscape, KeepsTheLiteralClosedAndExact) {
    EXPECT_EQ(EscapeForScriptString(GetParam().text), GetParam().escaped);
}

// Quotes and backslash are backslash-escaped, CR and LF become \r and \n, and a tab becomes \x09.
// '<' becomes \x3C, so "</script" and "<!--" cannot end the element. Bytes from 0x80 up, zero and
// DEL become uppercase \x pairs, one per byte.
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptStringEscape,
    ::testing::Values(EscapeCase{"plain", "Invalid Password!", "Invalid Password!"},
                      EscapeCase{"quotes_and_backslash", "a\"b'c\\d", "a\\\"b\\'c\\\\d"},
                      EscapeCase{"line_breaks", "a\r\nb\tc", "a\\r\\nb\\x09c"},
                      EscapeCase{"script_end_and_comment", "</script><!--", "\\x3C/script>\\x3C!--"},
                      EscapeCase{"high_bytes", "caf\xe9 \xe2\x80\xa8", "caf\\xE9 \\xE2\\x80\\xA8"},
                      EscapeCase{"zero_and_delete", QByteArray("a\0\x7f", 3), "a\\x00\\x7F"}),
    [](const ::testing::TestParamInfo<EscapeCase>& row) { return std::string(row.param.name); });
