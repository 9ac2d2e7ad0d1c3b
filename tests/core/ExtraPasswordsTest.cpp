/*
 * Tests ExtraPasswords, the list of extra passwords with descriptions kept in sorted order. add()
 * trims the password and refuses an empty one silently. It refuses the main password or a
 * duplicate with an error through the interaction. Sorting follows a collation locale pinned by
 * the fixture, so the order does not depend on the machine running the tests. CSV export and
 * import are checked as a round trip in which import appends. parseExtraPasswordsCsv is checked
 * line by line through a table of cases.
 */
#include "base/UserInteraction.h"
#include "lists/ExtraPasswords.h"
#include "support/PinnedLocale.h"
#include "support/QtPrinting.h"
#include "support/ScriptedInteraction.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace selvane;
using namespace Qt::Literals::StringLiterals;
using selvane::testing::pinnedLocale;
using selvane::testing::ScriptedInteraction;
using selvane::testing::TempDir;

namespace {

class ExtraPasswordsTest : public ::testing::Test {
protected:
    // Pins the collation so case twins come out in the same order on every machine.
    ExtraPasswordsTest() { list.setCollationLocale(pinnedLocale()); }
    QList<QByteArray> passwords() const {
        QList<QByteArray> result;
        for (const ExtraPassword& e : list.entries()) result.append(e.Password);
        return result;
    }
    ExtraPasswords list;
    ScriptedInteraction ui;
};

TEST_F(ExtraPasswordsTest, RowsTakeTheirSortedPlaceAndCaseTwinsSitTogether) {
    for (const char* p : {"Beta", "alpha", "beta", "Alpha"}) {
        EXPECT_TRUE(list.add(p, "", "main", ui));
    }
    // Lowercase sorts before its uppercase twin, and twins sit next to each other rather than all
    // uppercase first.
    EXPECT_EQ(passwords(), (QList<QByteArray>{"alpha", "Alpha", "beta", "Beta"}));
}

// The new password and the main password are both trimmed before comparing, and the message quotes
// the trimmed text. A different letter case is accepted.
TEST_F(ExtraPasswordsTest, TheMainPasswordIsRefusedWithoutTheBlank) {
    EXPECT_FALSE(list.add("  secret ", "d", " secret", ui));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(ui.messages[0].text, u"The password \"secret\" has existed!"_s);
    // Another letter case is another password.
    EXPECT_TRUE(list.add("Secret", "", "secret", ui));
}

TEST_F(ExtraPasswordsTest, ADuplicateIsRefusedWithTheBlank) {
    ASSERT_TRUE(list.add("two", "first", "main", ui));
    EXPECT_FALSE(list.add(" two ", "second", "main", ui));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, u"The password \"two\" has existed!"_s);
    EXPECT_EQ(list.count(), 1);
}

// A password that is only blanks and tabs trims to empty. It is refused with no message.
TEST_F(ExtraPasswordsTest, AnEmptyPasswordAddsNothingAndSaysNothing) {
    EXPECT_FALSE(list.add(" \t ", "d", "main", ui));
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(ExtraPasswordsTest, ExportWritesQuotedFieldsAndImportReadsThemBack) {
    TempDir dir;
    list.add("b", "", "main", ui);
    list.add("a", "for Ann, and Al", "main", ui);
    const QString path = dir.filePath(u"more.csv"_s);
    ASSERT_TRUE(list.exportCsv(path).ok());
    // Rows are written in sorted order, each field quoted and each line ended with CRLF. An empty
    // description writes no second field.
    EXPECT_EQ(TempDir::read(path), QByteArray("\"a\",\"for Ann, and Al\"\r\n\"b\"\r\n"));

    ExtraPasswords imported;
    imported.setCollationLocale(pinnedLocale());
    ASSERT_EQ(imported.importCsv(path).value(), 2);
    EXPECT_EQ(imported.entries(), list.entries());
    // Importing the same file again appends its two rows without rejecting duplicates. Sorting
    // then puts them as a, a, b, b, so index 1 is the second "a".
    ASSERT_EQ(imported.importCsv(path).value(), 2);
    EXPECT_EQ(imported.count(), 4);
    EXPECT_EQ(imported.entries()[1].Password, "a");
}

struct ImportCase {
    QByteArray line;
    ExtraPassword expected;
};

class ExtraPasswordImport : public ::testing::TestWithParam<ImportCase> {};

// Each single line must give exactly one entry equal to the expected password and description.
TEST_P(ExtraPasswordImport, SplitsAtTheFirstCommaAndUnquotes) {
    const ExtraPasswordList parsed = parseExtraPasswordsCsv(GetParam().line);
    ASSERT_EQ(parsed.size(), 1);
    EXPECT_EQ(parsed[0], GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExtraPasswordImport,
    ::testing::Values(ImportCase{"\"pw\"", {"pw", ""}}, ImportCase{"pw", {"pw", ""}},
                      ImportCase{"\"pa,ss\",\"d\"", {"\"pa", "ss\",\"d\""}},
                      ImportCase{",\"desc\"", {"", "desc"}},
                      ImportCase{"\"p\",\"x, y, z\"", {"p", "x, y, z"}},
                      ImportCase{" p , d ", {" p ", " d "}}, ImportCase{"\"", {"\"", ""}}));

// Indexes name rows in sorted order, so removing 0 and 2 out of a, b, c leaves only b.
TEST_F(ExtraPasswordsTest, RemovesTheChosenRowsAndClears) {
    for (const char* p : {"a", "b", "c"}) list.add(p, "", "main", ui);
    list.removeEntries({0, 2});
    EXPECT_EQ(passwords(), QList<QByteArray>{"b"});
    list.clear();
    EXPECT_EQ(list.count(), 0);
}

TEST_F(ExtraPasswordsTest, SettingsRowsAreSortedWhenLoaded) {
    // Rows set from settings are sorted on load. Column 1 of the model shows the description, so
    // row 0, now "m", shows "2".
    list.setEntries({{"z", "1"}, {"m", "2"}});
    EXPECT_EQ(passwords(), (QList<QByteArray>{"m", "z"}));
    EXPECT_EQ(list.data(list.index(0, 1)).toString(), u"2"_s);
}

}  // namespace
