/*
 * Tests EncryptHtmlFile end to end on pages written to a temporary folder. Each test writes a
 * page, and sometimes a .PreLock backup, then locks it through the fixture. It reads the file back
 * and opens it with unlockedContent to compare against the page text followed by the option block.
 * ScriptedInteraction stands in for the user: it records messages and locked-before questions and
 * replays queued replies. LockJobState carries the standing locked-before answer and the cancelled
 * flag between calls. Two parameterised suites cover text encodings and the table of answers for
 * pages that were locked before.
 */
#include "engine/EncryptHtml.h"
#include "engine/OptionScripts.h"
#include "engine/PasswordCode.h"
#include "support/LockedContent.h"
#include "support/ScriptedInteraction.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>

using namespace selvane;
using selvane::testing::ScriptedInteraction;
using selvane::testing::TempDir;
using selvane::testing::unlockedContent;

namespace {

// Login template carrying marker tags. The expected start of a locked page in the first test is
// built from this template's first line and its title, so its exact bytes, CRLF line ends
// included, matter.
constexpr char kTemplate[] =
    "<!DOCTYPE html>\r\n<html><head><title>Login</title><SELVANE_SCRIPT></head>\r\n<body #SELVANE_ONLOAD>\r\n"
    "<form name=\"htform\" onsubmit=\"htaction();return false;\"><input type=\"password\" name=\"qvpwd\">"
    "</form>\r\n<SELVANE_ENCRYPTOPTION></body></html>\r\n";

// The page being locked. Its head title is expected to be copied ahead of the template's login
// title (see the first test), and its text must vanish from the locked file.
constexpr char kPage[] =
    "<html><head><title>Report</title></head><body><p>Secret numbers: 4 8 15 16 23 42</p></body></html>";

// Start of every can't-lock message. Tests that only care that the failure was reported compare
// this prefix plus the page path, since the reason that follows differs by cause.
constexpr char kCantLock[] = "Can't lock file ";

// Only SingleMode is set; everything else keeps its default. Every fixture lock uses these
// settings unless a test passes its own.
LockSettings testSettings() {
    LockSettings settings;
    settings.SingleMode = true;
    return settings;
}

// The content a page opens to: its text followed by the content option block.
QByteArray opened(const QByteArray& pageText, const LockSettings& settings = testSettings()) {
    // The settings must be the ones the page was locked with, since the block is built from them.
    // This is why the DoubleBytes tests pass their own settings here too.
    return pageText + ContentOptionBlock(settings);
}

// Fixture shared by all tests below: one temporary folder with a classic template, one job state
// and one scripted user. Lock calls within a test see each other's answers.
class EncryptHtmlFileTest : public ::testing::Test {
protected:
    // The default password is the one every unlockedContent check opens with. MakeBackup and
    // lockMode keep their defaults, which the first test shows write a .PreLock backup.
    HtmlPageRequest request(const QString& page, const QByteArray& password = "opensesame") {
        HtmlPageRequest r;
        r.pagePath = page;
        r.password = password;
        r.TemplatePath = templatePath;
        return r;
    }

    // Reuses job and interaction, so a standing answer set by one call, such as SkipAll, is seen
    // by the next lock in the same test.
    bool lock(const QString& page, const LockSettings& settings = testSettings()) {
        return EncryptHtmlFile(settings, request(page), job, interaction);
    }

    // Declared before templatePath so the folder exists when templatePath's initializer writes
    // into it. Reordering these members would break that.
    TempDir dir;
    // Read by request() at each call, so a test may point it elsewhere before locking, as
    // MissingTemplateStillBuildsThePage does.
    QString templatePath = dir.write(QStringLiteral("style/classic.htm"), kTemplate);
    LockJobState job;
    ScriptedInteraction interaction;
};

}  // namespace

TEST_F(EncryptHtmlFileTest, LocksThePageAndKeepsItsBytesInTheBackup) {
    const QString page = dir.write(QStringLiteral("report.html"), kPage);
    ASSERT_TRUE(lock(page));

    const QByteArray locked = TempDir::read(page);
    EXPECT_FALSE(locked.contains("Secret numbers"));
    // The locked page starts with the template's doctype and html tag, then LoginPageHead(false),
    // then the page's own title ahead of the template's.
    EXPECT_TRUE(locked.startsWith(QByteArray("<!DOCTYPE html>\r\n<html><head>" + LoginPageHead(false) +
                                             "<title>Report</title><title>Login</title>")));
    EXPECT_TRUE(locked.endsWith("</body></html>\r\n\r\n<!--This Page is Password Protected-->"));
    // The check value is written as a JavaScript string from the password code of the request's
    // password.
    EXPECT_TRUE(locked.contains(QByteArray("var MMMCC='" + CheckValueText(MakePasswordCode("opensesame")) + "';")));
    EXPECT_EQ(unlockedContent(locked, "opensesame"), opened(kPage));
    // The backup holds the page's original bytes, not the locked output.
    EXPECT_EQ(TempDir::read(page + QStringLiteral(".PreLock")), kPage);
    EXPECT_TRUE(interaction.messages.isEmpty());
    // The locked output is recognised as locked, which is what triggers the locked-before question
    // on a second lock.
    EXPECT_TRUE(IsLockedBefore(locked));
}

// A lang attribute on the page's html tag is carried to the login page's html tag. A page without
// one gets a bare html tag.
TEST_F(EncryptHtmlFileTest, LoginPageTakesTheLanguageOfThePage) {
    const QString french = dir.write(QStringLiteral("fr.html"), "<html lang=\"fr-CA\"><body><p>Bonjour</p></body></html>");
    const QString none = dir.write(QStringLiteral("none.html"), kPage);
    ASSERT_TRUE(lock(french));
    ASSERT_TRUE(lock(none));
    EXPECT_TRUE(TempDir::read(french).startsWith("<!DOCTYPE html>\r\n<html lang=\"fr-CA\"><head>"));
    EXPECT_TRUE(TempDir::read(none).startsWith("<!DOCTYPE html>\r\n<html><head>"));
}

TEST_F(EncryptHtmlFileTest, WithoutMakeBackupNoBackupIsWritten) {
    const QString page = dir.write(QStringLiteral("report.html"), kPage);
    HtmlPageRequest r = request(page);
    r.MakeBackup = false;
    ASSERT_TRUE(EncryptHtmlFile(testSettings(), r, job, interaction));
    EXPECT_FALSE(QFileInfo::exists(page + QStringLiteral(".PreLock")));
}

// Neither a missing page nor an empty password shows a message. Both return false and leave the
// existing page byte for byte as written.
TEST_F(EncryptHtmlFileTest, MissingPageOrEmptyPasswordIsNotLockedSilently) {
    const QString page = dir.write(QStringLiteral("report.html"), kPage);
    EXPECT_FALSE(EncryptHtmlFile(testSettings(), request(dir.filePath(QStringLiteral("none.html"))), job,
                                 interaction));
    EXPECT_FALSE(EncryptHtmlFile(testSettings(), request(page, ""), job, interaction));
    EXPECT_EQ(TempDir::read(page), kPage);
    EXPECT_TRUE(interaction.messages.isEmpty());
}

// With no template file, the output begins straight with the script block and has no login form.
// It still ends with a call to ht_check and still opens to the original content.
TEST_F(EncryptHtmlFileTest, MissingTemplateStillBuildsThePage) {
    const QString page = dir.write(QStringLiteral("report.html"), kPage);
    templatePath = dir.filePath(QStringLiteral("style/missing.htm"));
    ASSERT_TRUE(lock(page));
    const QByteArray locked = TempDir::read(page);
    EXPECT_TRUE(locked.startsWith("<script language=\"javascript\">\r\n"));
    EXPECT_FALSE(locked.contains("htform\""));
    EXPECT_TRUE(locked.contains("<script language=\"javascript\">ht_check();</script>"));
    EXPECT_EQ(unlockedContent(locked, "opensesame"), opened(kPage));
}

// The page is made read-only before locking. The failure must be reported exactly once as an
// error, and the lock must not widen the permissions as a side effect.
TEST_F(EncryptHtmlFileTest, ReadOnlyPageGetsTheMessageAndStaysAsItWas) {
    const QString page = dir.write(QStringLiteral("report.html"), kPage);
    QFile::setPermissions(page, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    EXPECT_FALSE(lock(page));
    EXPECT_EQ(TempDir::read(page), kPage);
    EXPECT_FALSE(QFileInfo(page).permissions() & QFileDevice::WriteOwner);
    ASSERT_EQ(interaction.messages.size(), 1);
    EXPECT_EQ(interaction.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(interaction.messages[0].text,
              QStringLiteral("Can't lock file ") + page +
                  QStringLiteral(". \r\n\r\nThe file or its folder is read-only: please check "
                                 "their permissions."));
    // A page that is not locked gets no backup either: it would be stale.
    EXPECT_FALSE(QFileInfo::exists(page + QStringLiteral(".PreLock")));
}

// Masks out ReadUser and WriteUser because QFileInfo reports the running user's own access in
// those bits. That leaves only the owner and group bits that were set.
TEST_F(EncryptHtmlFileTest, PagePermissionsSurviveLocking) {
    const QString page = dir.write(QStringLiteral("report.html"), kPage);
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QFile::setPermissions(page, mode);
    ASSERT_TRUE(lock(page));
    EXPECT_EQ(QFileInfo(page).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), mode);
}

// A 300-byte extra password makes the lock fail before anything is written: no new page and no
// backup, with one can't-lock message.
TEST_F(EncryptHtmlFileTest, TooLongExtraPasswordIsReportedAndThePageLeftUntouched) {
    const QString page = dir.write(QStringLiteral("report.html"), kPage);
    LockSettings settings = testSettings();
    settings.MorePasswords = true;
    settings.ExtraPasswords.append(ExtraPassword{QByteArray(300, 'x'), {}});
    EXPECT_FALSE(lock(page, settings));
    EXPECT_EQ(TempDir::read(page), kPage);
    EXPECT_FALSE(QFileInfo::exists(page + QStringLiteral(".PreLock")));
    ASSERT_EQ(interaction.messages.size(), 1);
    EXPECT_TRUE(interaction.messages[0].text.startsWith(QLatin1String(kCantLock) + page));
}

// With a TUserList entry whose first two fields are 200 and 100 bytes long in MultiUser mode, the
// lock is refused with one message and the page is left as it was.
TEST_F(EncryptHtmlFileTest, TooLongUserKeyIsReportedAndThePageLeftUntouched) {
    const QString page = dir.write(QStringLiteral("report.html"), kPage);
    LockSettings settings = testSettings();
    settings.UserChain.append(TUserList{QByteArray(200, 'u'), QByteArray(100, 'p'), {}, {}, {}});
    HtmlPageRequest r = request(page, "MasterPassword123456");
    r.lockMode = LockMode::MultiUser;
    EXPECT_FALSE(EncryptHtmlFile(settings, r, job, interaction));
    EXPECT_EQ(TempDir::read(page), kPage);
    EXPECT_EQ(interaction.messages.size(), 1);
}

// One row of the encoding table. The name is used as the test name suffix.
struct EncodingCase {
    const char* name;
    QByteArray fileBytes;
    QByteArray content;  // what the page opens to
    bool utf8 = false;   // carried as UTF-8, decoded by the login script
};

class EncryptHtmlEncoding : public EncryptHtmlFileTest, public ::testing::WithParamInterface<EncodingCase> {};

// Each row checks that the login script carries the UTF-8 decoding line exactly when the content
// is carried as UTF-8. The backup keeps the file's bytes unchanged, byte-order mark included.
TEST_P(EncryptHtmlEncoding, KeepsEveryCharacterAndBacksUpTheFileAsItWas) {
    const QString page = dir.write(QStringLiteral("page.html"), GetParam().fileBytes);
    ASSERT_TRUE(lock(page));
    const QByteArray locked = TempDir::read(page);
    EXPECT_EQ(unlockedContent(locked, "opensesame"), opened(GetParam().content));
    EXPECT_EQ(locked.contains("EEEII=decodeURIComponent(escape(EEEII));"), GetParam().utf8);
    EXPECT_EQ(TempDir::read(page + QStringLiteral(".PreLock")), GetParam().fileBytes);
}

// "caf\u00e9 \u20ac \U0001F600" in each encoding: a page whose characters all lie
// in ISO-8859-1 is carried in it, one byte a character; any other page as UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Encodings, EncryptHtmlEncoding,
    ::testing::Values(
        EncodingCase{"utf8", "<p>caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80</p>",
                     "<p>caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80</p>", true},
        EncodingCase{"utf8_latin1_only", "<p>caf\xc3\xa9 &#8364;</p>", "<p>caf\xe9 &#8364;</p>"},
        EncodingCase{"utf8_bom", "\xef\xbb\xbf<p>caf\xc3\xa9 \xe2\x82\xac</p>", "<p>caf\xc3\xa9 \xe2\x82\xac</p>", true},
        EncodingCase{"utf16_le", QByteArray("\xff\xfe<\0p\0>\0\xe9\0 \0\xac\x20=\xd8\0\xde", 18),
                     "<p>\xc3\xa9 \xe2\x82\xac\xf0\x9f\x98\x80", true},
        EncodingCase{"utf16_be", QByteArray("\xfe\xff\0<\0p\0>\0\xe9\0 \x20\xac\xd8=\xde\0", 18),
                     "<p>\xc3\xa9 \xe2\x82\xac\xf0\x9f\x98\x80", true},
        EncodingCase{"latin1_raw", "<p>caf\xe9 \x80</p>", "<p>caf\xe9 \x80</p>"},
        EncodingCase{"cut_at_zero_byte", QByteArray("<p>a</p>\0<p>b</p>", 17), "<p>a</p>"}),
    [](const ::testing::TestParamInfo<EncodingCase>& row) { return std::string(row.param.name); });

// Non-ASCII characters of the page's head title are written into the login page as decimal
// character references.
TEST_F(EncryptHtmlFileTest, HeadCopyOfAUnicodePageIsWrittenAsReferences) {
    const QString page = dir.write(QStringLiteral("page.html"),
                                   "<html><head><meta charset=\"utf-8\"><title>Caf\xc3\xa9 \xe2\x80\x94</title>"
                                   "</head><body>x</body></html>");
    ASSERT_TRUE(lock(page));
    EXPECT_TRUE(TempDir::read(page).contains("<title>Caf&#233; &#8212;</title><title>Login</title>"));
}

TEST_F(EncryptHtmlFileTest, DoubleBytesOfAUnicodePageDoesNotReadItTwice) {
    // A UTF-8 page with the utf-8 charset chosen: the text is decoded once. One
    // with characters beyond the code page is carried as UTF-8 as it is.
    LockSettings settings = testSettings();
    settings.DoubleBytes = true;
    settings.CharsetIndex = 31;
    const QString latin = dir.write(QStringLiteral("latin.html"), "<p>caf\xc3\xa9</p>");
    ASSERT_TRUE(lock(latin, settings));
    // With this charset the é of the page comes back as a decimal reference in the opened content.
    EXPECT_EQ(unlockedContent(TempDir::read(latin), "opensesame"), opened("<p>caf&#233;</p>", settings));
    const QString wide = dir.write(QStringLiteral("wide.html"), "<p>\xe6\x9d\xb1 caf\xc3\xa9</p>");
    ASSERT_TRUE(lock(wide, settings));
    EXPECT_EQ(unlockedContent(TempDir::read(wide), "opensesame"), opened("<p>\xe6\x9d\xb1 caf\xc3\xa9</p>", settings));
}

// With DoubleBytes set and no UTF-8 in the file, the bytes are read in the chosen code page.
// Characters outside ASCII come back as decimal references.
TEST_F(EncryptHtmlFileTest, DoubleBytesReadsARawPageInTheChosenCodePage) {
    const QString page = dir.write(QStringLiteral("page.html"), "<p>\x93q\x94 \x80</p>");
    LockSettings settings = testSettings();
    settings.DoubleBytes = true;
    settings.CharsetIndex = 14;  // windows-1252
    ASSERT_TRUE(lock(page, settings));
    EXPECT_EQ(unlockedContent(TempDir::read(page), "opensesame"), opened("<p>&#8220;q&#8221; &#8364;</p>", settings));
}

// --- Pages that were locked before ---------------------------------------

namespace {

// Ends with the same marker a locked page gets, which is enough for it to be taken as locked
// before. What comes ahead of the marker is arbitrary.
constexpr char kLockedPage[] = "<html>old lock</html>\r\n<!--This Page is Password Protected-->";
// Content of the .PreLock backup. A relock must lock this text, not the locked page.
constexpr char kOriginal[] = "<html><head><title>Original</title></head><body>first words</body></html>";

using Action = LockedBeforeReply::Action;

// A row of the locked-before table. choice is the standing answer before the lock and choiceAfter
// the one expected after it. backupExists says whether a .PreLock file is written first. written
// is the expected return of the lock, and messages the number of messages shown.
struct LockedBeforeRow {
    const char* name;
    LockedBeforeChoice choice;
    std::optional<LockedBeforeReply> reply;  // none: no question may be asked
    bool backupExists;
    bool written;
    LockedBeforeChoice choiceAfter;
    bool cancelled;
    int messages;
};

}  // namespace

class LockedBeforeAnswers : public EncryptHtmlFileTest, public ::testing::WithParamInterface<LockedBeforeRow> {};

// Locks a page that was locked before and checks the return, the question asked, the standing
// answer, the cancel flag and the message count against the row.
TEST_P(LockedBeforeAnswers, FollowTheStandingAnswer) {
    const LockedBeforeRow& row = GetParam();
    const QString page = dir.write(QStringLiteral("page.html"), kLockedPage);
    if (row.backupExists) dir.write(QStringLiteral("page.html.PreLock"), kOriginal);
    job.lockedBefore = row.choice;
    if (row.reply) interaction.lockedBeforeReplies.append(*row.reply);

    EXPECT_EQ(lock(page), row.written);
    // A question must be asked, naming the page, exactly when the row queues a reply. Rows with a
    // standing answer must not ask.
    EXPECT_EQ(interaction.lockedBeforeQuestions, row.reply ? QStringList{page} : QStringList{});
    EXPECT_EQ(job.lockedBefore, row.choiceAfter);
    EXPECT_EQ(job.cancelled, row.cancelled);
    EXPECT_EQ(interaction.messages.size(), row.messages);

    const QByteArray now = TempDir::read(page);
    if (row.written) {
        EXPECT_EQ(unlockedContent(now, "opensesame"), opened(kOriginal));  // relocked from the backup
        EXPECT_EQ(TempDir::read(page + QStringLiteral(".PreLock")), kOriginal);
    } else if (row.backupExists && row.reply && row.reply->action == Action::RestoreAndRelock) {
        ADD_FAILURE() << "a restore that was asked for and possible must lock";
    } else {
        EXPECT_EQ(now, kLockedPage);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LockedBeforeAnswers,
    ::testing::Values(
        LockedBeforeRow{"ask_cancel", LockedBeforeChoice::Ask, LockedBeforeReply{Action::Cancel, true}, true, false,
                        LockedBeforeChoice::Ask, true, 0},
        LockedBeforeRow{"ask_skip_this", LockedBeforeChoice::Ask, LockedBeforeReply{Action::Skip, false}, true,
                        false, LockedBeforeChoice::Ask, false, 0},
        LockedBeforeRow{"ask_skip_all", LockedBeforeChoice::Ask, LockedBeforeReply{Action::Skip, true}, true, false,
                        LockedBeforeChoice::SkipAll, false, 0},
        LockedBeforeRow{"ask_restore_this", LockedBeforeChoice::Ask,
                        LockedBeforeReply{Action::RestoreAndRelock, false}, true, true, LockedBeforeChoice::Ask,
                        false, 0},
        LockedBeforeRow{"ask_restore_all", LockedBeforeChoice::Ask,
                        LockedBeforeReply{Action::RestoreAndRelock, true}, true, true,
                        LockedBeforeChoice::RestoreAndRelockAll, false, 0},
        LockedBeforeRow{"ask_restore_without_backup", LockedBeforeChoice::Ask,
                        LockedBeforeReply{Action::RestoreAndRelock, true}, false, false, LockedBeforeChoice::Ask,
                        false, 1},
        LockedBeforeRow{"restore_all", LockedBeforeChoice::RestoreAndRelockAll, std::nullopt, true, true,
                        LockedBeforeChoice::RestoreAndRelockAll, false, 0},
        LockedBeforeRow{"restore_all_without_backup_is_silent", LockedBeforeChoice::RestoreAndRelockAll,
                        std::nullopt, false, false, LockedBeforeChoice::RestoreAndRelockAll, false, 0},
        LockedBeforeRow{"skip_all", LockedBeforeChoice::SkipAll, std::nullopt, true, false,
                        LockedBeforeChoice::SkipAll, false, 0}),
    [](const ::testing::TestParamInfo<LockedBeforeRow>& row) { return std::string(row.param.name); });

// With the standing answer left at Ask and no backup present, restoring fails with this exact
// message and the page is not locked.
TEST_F(EncryptHtmlFileTest, MissingBackupGivesTheRestoreError) {
    const QString page = dir.write(QStringLiteral("page.html"), kLockedPage);
    interaction.lockedBeforeReplies.append(LockedBeforeReply{Action::RestoreAndRelock, false});
    EXPECT_FALSE(lock(page));
    ASSERT_EQ(interaction.messages.size(), 1);
    EXPECT_EQ(interaction.messages[0].text, QStringLiteral("Backup file ") + page +
                                                QStringLiteral(".PreLock not found. \r\n\r\nCannot restore the file."));
}

// A page locked with Xp2Mark set must still be recognised as locked: the second lock asks once,
// and skipping makes it return false.
TEST_F(EncryptHtmlFileTest, PageLockedWithMarkOfTheWebIsFoundLockedAgain) {
    const QString page = dir.write(QStringLiteral("page.html"), kOriginal);
    LockSettings settings = testSettings();
    settings.Xp2Mark = true;
    ASSERT_TRUE(lock(page, settings));
    interaction.lockedBeforeReplies.append(LockedBeforeReply{Action::Skip, false});
    EXPECT_FALSE(lock(page, settings));
    EXPECT_EQ(interaction.lockedBeforeQuestions.size(), 1);
}

TEST_F(EncryptHtmlFileTest, ChosenBackupFileRestoresAndLocksItsPage) {
    // The chosen file is a backup holding a locked page: it is copied over its
    // page, and locking goes on with that page.
    const QString backup = dir.write(QStringLiteral("page.html.PRELOCK"), kLockedPage);
    const QString page = dir.write(QStringLiteral("page.html"), kOriginal);
    interaction.lockedBeforeReplies.append(LockedBeforeReply{Action::RestoreAndRelock, false});
    // Locking the uppercase .PRELOCK name works on the page it backs up. The question names the
    // backup, the page ends up locked with the backup's content, and the backup itself is not
    // changed.
    ASSERT_TRUE(lock(backup));
    EXPECT_EQ(interaction.lockedBeforeQuestions, QStringList{backup});
    EXPECT_EQ(unlockedContent(TempDir::read(page), "opensesame"), opened(kLockedPage));
    EXPECT_EQ(TempDir::read(backup), kLockedPage);
}
