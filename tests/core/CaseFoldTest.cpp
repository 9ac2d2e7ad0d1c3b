#include <gtest/gtest.h>

#include "engine/CaseFold.h"
#include "engine/PasswordForms.h"
#include "jobs/LockJob.h"
#include "server/ProtectPhp.h"

namespace selvane {
namespace {

QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Each row as the browser's toLowerCase() folds it; the whole range of code
// points is compared with Node in the crypto agreement test.
TEST(CaseFold, FoldsAsTheBrowserDoes) {
    const struct {
        const char* typed;
        const char* folded;
    } rows[] = {
        {"\xce\x9f\xce\x94\xce\x9f\xce\xa3",
         "\xce\xbf\xce\xb4\xce\xbf\xcf\x82"},  // ΟΔΟΣ: final sigma
        {"\xce\x9f\xce\x94\xce\x9f\xce\xa3 \xce\x91", "\xce\xbf\xce\xb4\xce\xbf\xcf\x82 \xce\xb1"},
        {"\xce\xa3\xce\x91", "\xcf\x83\xce\xb1"},                    // ΣΑ: not after a letter
        {"\xce\xa3", "\xcf\x83"},                                    // alone
        {"\xce\x91\xce\xa3'\xce\x91", "\xce\xb1\xcf\x83'\xce\xb1"},  // apostrophe is skipped
        {"\xce\x91\xce\xa3'", "\xce\xb1\xcf\x82'"},
        {"\xce\x91\xcc\x81\xce\xa3", "\xce\xb1\xcc\x81\xcf\x82"},  // accent before it skipped
        {"J\xc3\x9cRGEN", "j\xc3\xbcrgen"},
        {"\xc4\xb0stanbul", "i\xcc\x87stanbul"},  // İ: i and a dot above
        {"STRA\xe1\xba\x9e"
         "E",
         "stra\xc3\x9f"
         "e"},  // capital sharp s
        {"Stra\xc3\x9f"
         "e",
         "stra\xc3\x9f"
         "e"},
        {"CAFE\xcc\x81", "cafe\xcc\x81"},  // not normalised
        {"\xf0\x9f\x94\x91"
         "KEY",
         "\xf0\x9f\x94\x91"
         "key"},
        {"\xe2\x84\xaa", "k"},                     // Kelvin sign
        {"\xf0\x90\x90\x80", "\xf0\x90\x90\xa8"},  // Deseret, beyond the BMP
    };
    for (const auto& row : rows) {
        EXPECT_EQ(FoldLikeScript(u(row.typed)).toUtf8(), QByteArray(row.folded)) << row.typed;
        EXPECT_EQ(LowerCasePassword(row.typed), QByteArray(row.folded)) << row.typed;
    }
}

TEST(CaseFold, CharactersNewerThanTheTablesAreNamed) {
    EXPECT_TRUE(CharacterNotFoldedAlike(u("J\xc3\x9cRGEN \xf0\x9f\x94\x91 \xee\x80\x80"))
                    .isEmpty());                                         // U+E000 private
    EXPECT_EQ(CharacterNotFoldedAlike(u("ab\xcd\xb8")), u("\xcd\xb8"));  // U+0378, unassigned
}

// The guards' table is one for every guard: it tells nothing about the texts
// a guard checks. What it holds is run by PHP in the server tests.
TEST(CaseFold, TheGuardTableIsTheSameForEveryGuard) {
    const QByteArray table = PhpFoldTable();
    EXPECT_TRUE(table.startsWith("array('41:61,42:62,")) << table.left(40).toStdString();
    EXPECT_TRUE(table.contains(",130:69 307,"));            // İ: two characters
    EXPECT_TRUE(table.contains(",1e9e:df,"));               // capital sharp s
    EXPECT_FALSE(table.contains(",3a3:"));                  // the capital sigma goes by its context
    EXPECT_TRUE(table.contains("', '41-5a,61-7a,aa,"));     // cased: A-Z, a-z, ª
    EXPECT_TRUE(table.contains("', '27,2e,3a,5e,60,a8,"));  // ignorable: ' . : ^ ` ¨
    for (const char c : table)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}

TEST(CaseFold, LockRefusesWhatCannotFoldAlike) {
    LockSettings settings;
    settings.SingleMode = true;
    settings.PassCase = true;
    settings.SinglePassword = "ab\xcd\xb8";
    const Result<void> refused = CheckCaseFolding(settings);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.errorMessage().contains(QLatin1String("U+0378")))
        << refused.errorMessage().toStdString();
    settings.PassCase = false;
    EXPECT_TRUE(CheckCaseFolding(settings).ok());

    settings.SingleMode = false;
    settings.UserCase = true;
    settings.UserChain = {{"ann\xcd\xb8", "pw", {}, {}, {}}};
    EXPECT_FALSE(CheckCaseFolding(settings).ok());
    settings.UserChain = {{"J\xc3\x9cRGEN", "\xce\x9f\xce\x94\xce\x9f\xce\xa3", {}, {}, {}}};
    settings.PassCase = true;
    EXPECT_TRUE(CheckCaseFolding(settings).ok());
}

// VBScript's LCase folds by the server's own rules: a text beyond ASCII whose
// case is ignored is refused for ASP pages, and kept where the case counts.
TEST(CaseFold, AspPagesRefuseFoldingBeyondAscii) {
    LockSettings settings;
    settings.SingleMode = true;
    settings.SinglePassword = "J\xc3\x9cRGEN";
    for (const bool passCase : {false, true}) {
        settings.PassCase = passCase;
        PROTECT_OPTIONS options = FillProtectOptions(settings);
        UserChainList users;
        const Result<void> asp = UsePasswordForms(options, users, false);
        EXPECT_EQ(asp.ok(), !passCase);
        if (!asp) {
            EXPECT_TRUE(asp.errorMessage().contains(QLatin1String("ASP")))
                << asp.errorMessage().toStdString();
        }
        PROTECT_OPTIONS php = FillProtectOptions(settings);
        EXPECT_TRUE(UsePasswordForms(php, users, true).ok());
    }
}

}  // namespace
}  // namespace selvane
