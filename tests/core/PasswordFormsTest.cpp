/*
 * Checks how one password's bytes become the form each page kind compares against. Valid UTF-8 is
 * read as UTF-8; any other input is read as one character a byte. HTML pages get the low byte of
 * each UTF-16 unit, PHP pages get UTF-8, and ASP pages get ISO-8859-1 or an error. Lowering keeps
 * whichever encoding came in. The server guards hash these forms without touching the settings
 * they were filled from.
 */
#include "engine/PasswordCode.h"
#include "engine/PasswordForms.h"
#include "server/ProtectPhp.h"
#include "server/Umd5.h"

#include <gtest/gtest.h>

namespace selvane {
namespace {

// One password, written in ISO-8859-1 (settings, projects, the wizard) or UTF-8
// (password files), and the forms each kind of page gets.
TEST(PasswordForms, EachPageKindGetsWhatItsLoginReceives) {
    // Latin-1 and UTF-8 spellings of one password must give the same HTML, PHP and ASP forms, as
    // the second and third rows show.
    const struct {
        QByteArray bytes;
        QByteArray html;  // low byte of each UTF-16 code unit
        QByteArray php;   // UTF-8
        QByteArray asp;   // ISO-8859-1, empty where refused
    } rows[] = {
        {"plinker", "plinker", "plinker", "plinker"},
        {"p\xe4ssw\xf6rd", "p\xe4ssw\xf6rd", "p\xc3\xa4ssw\xc3\xb6rd", "p\xe4ssw\xf6rd"},
        {"p\xc3\xa4ssw\xc3\xb6rd", "p\xe4ssw\xf6rd", "p\xc3\xa4ssw\xc3\xb6rd", "p\xe4ssw\xf6rd"},
        {"Zo\xc3\xab", "Zo\xeb", "Zo\xc3\xab", "Zo\xeb"},
        {"\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c", "?0@>;L", "\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c", {}},
        {"\xe6\x9d\xb1\xe4\xba\xac", "q\xac", "\xe6\x9d\xb1\xe4\xba\xac", {}},
        {"\xf0\x9f\x94\x91", QByteArray("=\x11", 2), "\xf0\x9f\x94\x91", {}},
        {"\xc3", "\xc3", "\xc3\x83", "\xc3"},  // not UTF-8: one character a byte
    };
    for (const auto& row : rows) {
        EXPECT_EQ(HtmlPasswordForm(row.bytes), row.html) << row.bytes.toHex().constData();
        EXPECT_EQ(PhpPasswordForm(row.bytes), row.php) << row.bytes.toHex().constData();
        // ASP refusal is an error result rather than a lossy conversion, and its message names the
        // limit.
        const Result<QByteArray> asp = AspPasswordForm(row.bytes);
        EXPECT_EQ(asp.ok(), !row.asp.isEmpty()) << row.bytes.toHex().constData();
        if (asp.ok()) EXPECT_EQ(*asp, row.asp);
        else EXPECT_TRUE(asp.errorMessage().contains(QLatin1String("beyond ISO-8859-1")));
    }
}

TEST(PasswordForms, LowerCasingKeepsTheEncoding) {
    // Latin-1 input is lowered byte by byte and 0xD7 is left alone; UTF-8 input is lowered within
    // UTF-8, including multi-byte letters.
    EXPECT_EQ(LowerCasePassword("P\xc4SS \xd7"), QByteArray("p\xe4ss \xd7"));
    EXPECT_EQ(LowerCasePassword("P\xc3\x84SS"), QByteArray("p\xc3\xa4ss"));
    EXPECT_EQ(LowerCasePassword("\xd0\x9f\xd0\x90"), QByteArray("\xd0\xbf\xd0\xb0"));
}

TEST(PasswordForms, ServerGuardsHashTheirForm) {
    LockSettings settings;
    settings.SingleMode = true;
    settings.SinglePassword = "Zo\xeb";
    settings.MorePasswords = true;
    settings.ExtraPasswords = {{"\xd0\xbf\xd0\xb0", {}}};
    // FillProtectOptions works on a copy, so the same settings can be filled again below for the
    // ASP run.
    PROTECT_OPTIONS php = FillProtectOptions(settings);
    UserChainList users;
    // The third argument picks the PHP form: true here and false for ASP.
    ASSERT_TRUE(UsePasswordForms(php, users, true).ok());
    EXPECT_EQ(PasswordHashList(php),
              QByteArray("\"" + CalcMD5("Zo\xc3\xab") + "\",\"" + CalcMD5("\xd0\xbf\xd0\xb0") + "\""));
    PROTECT_OPTIONS asp = FillProtectOptions(settings);
    // The extra password is made of the same kind of bytes as the rows the ASP column refuses, so
    // the whole conversion fails.
    EXPECT_FALSE(UsePasswordForms(asp, users, false).ok());

    settings.SingleMode = false;
    settings.UserChain = {{"Chlo\xc3\xa9", "p\xe4ss", {}, {}, {}}};
    PROTECT_OPTIONS multi = FillProtectOptions(settings);
    ASSERT_TRUE(UsePasswordForms(multi, users, false).ok());
    // In ASP form the UTF-8 user name is turned into Latin-1 before hashing, while the Latin-1
    // password is hashed unchanged.
    EXPECT_EQ(UserHashList(multi), QByteArray("array(\"" + CalcMD5("Chlo\xe9") + "\",\"" + CalcMD5("p\xe4ss") + "\")"));
    EXPECT_EQ(settings.UserChain[0].User, QByteArray("Chlo\xc3\xa9")) << "the settings stay as they are";
}

}  // namespace
}  // namespace selvane
