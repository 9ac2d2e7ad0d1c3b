/*
 * Tests the stand-alone login, where a locked page's real content moves to a separate file whose
 * name holds two values drawn once per run. DrawStandaloneRunValues turns random draws into a
 * number and a 12-character identifier, and ContentFileName builds the name from the page and
 * those values. RedirectPage, ContentGuardScript and ContentFileText produce the texts that send a
 * reader to the content file and back to the login page. The fixture locks pages through
 * EncryptHtmlFile in a temporary folder and checks which content files appear. The last tests
 * check that un-locking removes exactly the content files belonging to a page.
 */
#include "engine/EncryptHtml.h"
#include "engine/OptionScripts.h"
#include "engine/StandaloneLogin.h"
#include "jobs/UnlockJob.h"
#include "support/LockedContent.h"
#include "support/ScriptedInteraction.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace selvane;
using selvane::testing::ScriptedInteraction;
using selvane::testing::TempDir;
using selvane::testing::unlockedContent;

namespace {

// Draws handed out in order, as the run values take them.
std::function<quint32()> drawsOf(std::vector<quint32> draws) {
    // The index is shared by every copy of the function. draws.at throws std::out_of_range if more
    // values are taken than were supplied.
    auto next = std::make_shared<std::size_t>(0);
    return [draws = std::move(draws), next] { return draws.at((*next)++); };
}

std::vector<quint32> withIdentifier(quint32 r1, quint32 r2, quint32 identifierDraw) {
    std::vector<quint32> draws{r1, r2};
    // The first two draws make the number, and one draw is supplied for each of the twelve
    // identifier characters.
    draws.insert(draws.end(), 12, identifierDraw);
    return draws;
}

// Fixed run values, so expected file names can be written out in full.
const StandaloneRunValues kRun{"834528479", "AB0cdEf9x1wZ"};

}  // namespace

// In these rows the number equals 834528479 plus the first draw modulo 2^28 plus the second modulo
// 228872456: 268435455 and 228872455 give the top, 1331836389, while one more on each wraps back
// to the base. Each identifier character is its draw modulo 70 over a table of 26 capitals, the
// digits twice and "a" to "x": 0 is A, 36 is 0 again, 69 is x, and 0x7FFFFFFF leaves 57, which is
// l.
TEST(StandaloneRunValues, NumberAndIdentifierFromTheDraws) {
    const struct {
        std::vector<quint32> draws;
        QByteArray number;
        QByteArray identifier;
    } rows[] = {
        {withIdentifier(0, 0, 0), "834528479", "AAAAAAAAAAAA"},
        // The largest remainders; 70 wraps to the first character.
        {withIdentifier(268435455, 228872455, 70), "1331836389", "AAAAAAAAAAAA"},
        {withIdentifier(268435456, 228872456, 69), "834528479", "xxxxxxxxxxxx"},
        {withIdentifier(0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF), "1190595477", "llllllllllll"},
        {{1, 2, 0, 25, 26, 35, 36, 45, 46, 51, 52, 67, 68, 69}, "834528482", "AZ0909afgvwx"},
    };
    for (const auto& row : rows) {
        const StandaloneRunValues run = DrawStandaloneRunValues(drawsOf(row.draws));
        EXPECT_EQ(run.number, row.number);
        EXPECT_EQ(run.identifier, row.identifier);
    }
}

TEST(StandaloneRunValues, DrawnOncePerRun) {
    // Two calls in one process must give the same values, within the range and alphabet the draws
    // can produce.
    const StandaloneRunValues first = StandaloneRunValuesOfThisRun();
    const StandaloneRunValues& again = StandaloneRunValuesOfThisRun();
    EXPECT_EQ(again.number, first.number);
    EXPECT_EQ(again.identifier, first.identifier);
    const qlonglong number = first.number.toLongLong();
    EXPECT_GE(number, 834528479);
    EXPECT_LE(number, 1331836389);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\A[A-Za-x0-9]{12}\\z"))
                    .match(QString::fromLatin1(first.identifier))
                    .hasMatch())
        << first.identifier.constData();
}

// The part before the last dot is kept with its case ("a.b"), then _lockcontent_, the number and
// the identifier, and the extension lowercased; a name without a dot gets no extension.
TEST(StandaloneLogin, ContentFileNames) {
    const struct {
        const char* page;
        const char* content;
    } rows[] = {
        {"index.html", "index_lockcontent_834528479AB0cdEf9x1wZ.html"},
        {"News.SHTML", "News_lockcontent_834528479AB0cdEf9x1wZ.shtml"},
        {"a.b.Htm", "a.b_lockcontent_834528479AB0cdEf9x1wZ.htm"},
        {"noextension", "noextension_lockcontent_834528479AB0cdEf9x1wZ"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ContentFileName(QString::fromLatin1(row.page), kRun), QString::fromLatin1(row.content));
    }
}

TEST(StandaloneLogin, RedirectPageAndGuardScriptAreTheSystemsTexts) {
    EXPECT_EQ(RedirectPage(QStringLiteral("index_lockcontent_834528479AB0cdEf9x1wZ.html")),
              QByteArray("<HTML><HEAD><TITLE>Title</TITLE></HEAD><BODY><script language=\"JavaScript\">"
                         "document.cookie='qorvverify=grumo;path=/';this.location.href=\""
                         "index_lockcontent_834528479AB0cdEf9x1wZ.html\" + window.location.search;</script>"
                         "If the page does not redirect automatically, please <a href=\""
                         "index_lockcontent_834528479AB0cdEf9x1wZ.html\">click here</a></BODY></HTML>"));
    // The guard script runs checkvalid and sends the reader back to the given page when it returns
    // false.
    const QByteArray guard = ContentGuardScript(QStringLiteral("index.html"));
    EXPECT_TRUE(guard.startsWith("<script language=\"JavaScript\">function checkvalid(){"));
    EXPECT_TRUE(guard.endsWith("var bRet = checkvalid();if (!bRet) this.location.href=\"index.html\";</script>\r\n\r\n"));
}

TEST(StandaloneLogin, FileNamesCannotLeaveTheScriptOrTheAttribute) {
    // Quotes, a backslash, "<" and the address characters "#", "?" and "%" all
    // become percent escapes of the name's UTF-8 bytes.
    const QString name = QStringLiteral("o'k \"x\"\\<b>#?%\u00e9_lockcontent_1A.html");
    const QByteArray encoded = "o%27k%20%22x%22%5C%3Cb%3E%23%3F%25%C3%A9_lockcontent_1A.html";
    const QByteArray redirect = RedirectPage(name);
    EXPECT_TRUE(redirect.contains(QByteArray("this.location.href=\"" + encoded + "\" + window.location.search;")));
    EXPECT_TRUE(redirect.contains(QByteArray("<a href=\"" + encoded + "\">")));
    // Six double quotes and two single quotes are exactly those of the template itself, so none
    // come from the encoded name.
    EXPECT_EQ(redirect.count('"'), 6);
    EXPECT_EQ(redirect.count('\''), 2);
    const QByteArray guard = ContentGuardScript(QStringLiteral("it's \"x\".shtml"));
    EXPECT_TRUE(guard.contains("this.location.href=\"it%27s%20%22x%22.shtml\";</script>"));
}

TEST(StandaloneLogin, ContentFileTextPutsTheGuardInFrontOfTheHeadEnd) {
    const QByteArray guard = ContentGuardScript(QStringLiteral("p.html"));
    // Builds UTF-16 text: the byte-order mark, then each ASCII byte widened to two bytes in
    // little- or big-endian order.
    const auto utf16 = [](const QByteArray& ascii, bool little) {
        QByteArray out = little ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        for (const char c : ascii) out += little ? QByteArray(1, c) + '\0' : QByteArray(1, '\0') + c;
        return out;
    };
    const struct {
        const char* name;
        QByteArray page;
        QByteArray content;
    } rows[] = {
        {"head", "<html><head><title>x</title></HEAD><body>\xe9</body></html>",
         "<html><head><title>x</title>" + guard + "</HEAD><body>\xe9</body></html>"},
        {"no_head", "<p>only a paragraph</p>", guard + "<p>only a paragraph</p>"},
        {"zero_byte", QByteArray("<p>a</p>\0</head>", 16), guard + "<p>a</p>"},
        {"utf16_le", utf16("<head></HeAd><p>a</p>", true),
         utf16(QByteArray("<head>" + guard + "</HeAd><p>a</p>"), true)},
        {"utf16_be_no_head", utf16("<p>a</p>", false), utf16(QByteArray(guard + "<p>a</p>"), false)},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ContentFileText(row.page, QStringLiteral("p.html")), row.content) << row.name;
    }
}

// --- Locking a page with a stand-alone login ------------------------------

namespace {

constexpr char kTemplate[] =
    "<html><head><title>Login</title></head>\r\n<body>\r\n<form name=\"htform\"><input type=\"password\" "
    "name=\"qvpwd\"></form>\r\n</body></html>\r\n";
constexpr char kPage[] =
    "<html><head><title>Report</title></head><body><!--#include virtual=\"menu.html\" -->"
    "<p>Secret numbers: 4 8 15 16 23 42</p></body></html>";

// Locks pages in a temporary folder with a fixed login template; dir is declared before
// templatePath because members are initialised in declaration order and the template is written
// into dir.
class StandalonePageTest : public ::testing::Test {
protected:
    bool lock(const QString& page, const LockSettings& settings) {
        HtmlPageRequest request;
        request.pagePath = page;
        request.password = "opensesame";
        request.TemplatePath = templatePath;
        // The password is fixed so tests can decrypt the locked page with
        // unlockedContent("opensesame").
        return EncryptHtmlFile(settings, request, job, interaction);
    }

    // The files of the folder other than the page, its backup and the template.
    QStringList contentFiles() const {
        return QDir(dir.path()).entryList({QStringLiteral("*_lockcontent*")}, QDir::Files);
    }

    TempDir dir;
    QString templatePath = dir.write(QStringLiteral("style/login.htm"), kTemplate);
    LockJobState job;
    ScriptedInteraction interaction;
};

}  // namespace

// Plain .html gets a content file only with StandaloneLogin; .shtml and .SHTM get one even without
// it.
TEST_F(StandalonePageTest, WhichPagesGetAContentFile) {
    const struct {
        const char* page;
        bool standaloneLogin;
        bool contentFile;
    } rows[] = {
        {"plain.html", false, false},
        {"plain.htm", true, true},
        {"menu.shtml", false, true},
        {"Menu.SHTM", false, true},
    };
    for (const auto& row : rows) {
        const QString name = QString::fromLatin1(row.page);
        const QString page = dir.write(name, kPage);
        LockSettings settings;
        settings.StandaloneLogin = row.standaloneLogin;
        settings.Print = true;
        settings.CopyHead = true;
        ASSERT_TRUE(lock(page, settings)) << row.page;
        const QByteArray locked = TempDir::read(page);
        const QByteArray content = unlockedContent(locked, "opensesame");
        const QString contentName = ContentFileName(name, StandaloneRunValuesOfThisRun());
        const QString contentPath = dir.filePath(contentName);
        EXPECT_EQ(QFileInfo::exists(contentPath), row.contentFile) << row.page;
        if (row.contentFile) {
            EXPECT_TRUE(contentName.endsWith(QFileInfo(name).suffix().toLower()));
            EXPECT_EQ(TempDir::read(contentPath), ContentFileText(kPage, name)) << row.page;
            // The redirect page is the content, with the option block; the
            // login page gets the redirect page's head.
            EXPECT_EQ(content, QByteArray(RedirectPage(contentName) + ContentOptionBlock(settings)));
            EXPECT_FALSE(TempDir::read(contentPath).contains(optionpieces::PrintStyle()));
            // The locked login page's head starts with LoginPageHead(false), then the redirect
            // page's title, then the template's own title.
            EXPECT_TRUE(locked.contains(QByteArray("<head>" + LoginPageHead(false) + "<TITLE>Title</TITLE><title>Login</title>")));
        } else {
            EXPECT_EQ(content, QByteArray(kPage + ContentOptionBlock(settings)));
        }
        // The content file name appears only inside the encrypted content, never in the visible
        // locked page.
        EXPECT_FALSE(locked.contains("lockcontent")) << "the name is only in the encrypted content";
        // The untouched page is kept beside it as a .PreLock backup.
        EXPECT_EQ(TempDir::read(page + QStringLiteral(".PreLock")), kPage);
    }
    EXPECT_TRUE(interaction.messages.isEmpty());
}

TEST_F(StandalonePageTest, LockingAgainInTheSameRunReusesTheContentFile) {
    const QString page = dir.write(QStringLiteral("index.shtml"), kPage);
    ASSERT_TRUE(lock(page, LockSettings{}));
    // The page is already locked, so the scripted reply restores and relocks it; the same run
    // values give the same content name, so one file is rewritten instead of a second added.
    interaction.lockedBeforeReplies.append(LockedBeforeReply{LockedBeforeReply::Action::RestoreAndRelock, false});
    ASSERT_TRUE(lock(page, LockSettings{}));
    EXPECT_EQ(contentFiles().size(), 1);
    EXPECT_EQ(TempDir::read(dir.filePath(contentFiles().value(0))), ContentFileText(kPage, QStringLiteral("index.shtml")));
}

TEST_F(StandalonePageTest, AContentFileThatCannotBeWrittenLeavesThePageUnlocked) {
    const QString page = dir.write(QStringLiteral("index.shtml"), kPage);
    const QString contentName = ContentFileName(QStringLiteral("index.shtml"), StandaloneRunValuesOfThisRun());
    // A folder already holding the content file's name makes the write fail, and the page must
    // stay unchanged with exactly one error message.
    ASSERT_TRUE(QDir(dir.path()).mkdir(contentName));  // a folder in its place
    EXPECT_FALSE(lock(page, LockSettings{}));
    EXPECT_EQ(TempDir::read(page), kPage);
    ASSERT_EQ(interaction.messages.size(), 1);
    EXPECT_TRUE(interaction.messages[0].text.startsWith(QStringLiteral("Can't lock file ") + page));
}

TEST_F(StandalonePageTest, ReadOnlyPageGetsNoContentFile) {
    const QString page = dir.write(QStringLiteral("index.shtml"), kPage);
    // A page that cannot be written is refused before any content file is created.
    QFile::setPermissions(page, QFileDevice::ReadOwner);
    EXPECT_FALSE(lock(page, LockSettings{}));
    EXPECT_TRUE(contentFiles().isEmpty());
    EXPECT_EQ(interaction.messages.size(), 1);
}

// --- Un-locking ------------------------------------------------------------

TEST(StandaloneLoginRemoval, DeletesOnlyTheContentFilesOfThePage) {
    TempDir dir;
    const QString page = dir.write(QStringLiteral("Page.SHTML"), kPage);
    const QByteArray ours = ContentFileText(kPage, QStringLiteral("Page.SHTML"));
    // A page that is UTF-16 little-endian "<p>", so the removal must recognise guard text in that
    // encoding too.
    const QByteArray oursUtf16 =
        ContentFileText(QByteArray("\xFF\xFE<\0p\0>\0", 8), QStringLiteral("Page.SHTML"));
    const QByteArray otherPage = ContentFileText(kPage, QStringLiteral("Other.shtml"));
    // Files removed are the page's content files from this run, from another run, from a UTF-16
    // page, and the name without run values.
    const QStringList removable = {
        QStringLiteral("Page_lockcontent_834528479AB0cdEf9x1wZ.shtml"),   // this run
        QStringLiteral("Page_lockcontent_1331836389xxxxxxxxxxxx.shtml"),  // another run
        QStringLiteral("Page_lockcontent_999999999A1B2C3D4E5F6.shtml"),   // UTF-16 page
        QStringLiteral("Page_lockcontent.shtml"),                        // older releases
    };
    const struct {
        QString name;
        QByteArray bytes;
    } kept[] = {
        {QStringLiteral("Page_lockcontent_834528479AB0cdEf9x1wZ.shtml.bak"), ours},
        {QStringLiteral("Page_lockcontent_copy.shtml"), ours},
        {QStringLiteral("Page_lockcontent_834528479AB0cdEf9x1yz.shtml"), ours},  // "y" and "z" are never drawn
        {QStringLiteral("Page_lockcontent_834528479AB0cdEf9x1wZ.SHTML"), ours},  // the extension is lowercased
        {QStringLiteral("page_lockcontent_834528479AB0cdEf9x1wZ.shtml"), ours},
        {QStringLiteral("Page_lockcontent_834528479AB0cdEf9x1wZ.html"), ours},
        {QStringLiteral("Page_lockcontent_112233445ABCDEFGHIJKL.shtml"), kPage},      // the user's own file
        {QStringLiteral("Page_lockcontent_112233445ABCDEFGHIJKM.shtml"), otherPage},  // another page's guard
        {QStringLiteral("Other_lockcontent_834528479AB0cdEf9x1wZ.shtml"), otherPage},
    };
    for (const QString& name : removable) {
        dir.write(name, name.contains(QLatin1String("999")) ? oursUtf16 : ours);
    }
    for (const auto& file : kept) dir.write(file.name, file.bytes);

    // The result lists full paths of deleted files in no set order, hence the sorting on both
    // sides.
    QStringList removed = RemoveStandaloneContentFiles(page);
    removed.sort();
    QStringList expected;
    for (const QString& name : removable) expected.append(dir.filePath(name));
    expected.sort();
    EXPECT_EQ(removed, expected);
    for (const QString& name : removable) EXPECT_FALSE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
    for (const auto& file : kept) EXPECT_EQ(TempDir::read(dir.filePath(file.name)), file.bytes) << file.name.toStdString();
    EXPECT_EQ(TempDir::read(page), kPage);
}

TEST_F(StandalonePageTest, UnlockingFindsTheContentFileOfALockedPage) {
    const QString page = dir.write(QStringLiteral("news.html"), kPage);
    LockSettings settings;
    settings.StandaloneLogin = true;
    ASSERT_TRUE(lock(page, settings));
    ASSERT_EQ(contentFiles().size(), 1);
    // Un-locking from the backup restores the page and deletes its content file.
    ASSERT_TRUE(UnlockPage(page, page + QStringLiteral(".PreLock")).ok());
    EXPECT_EQ(TempDir::read(page), kPage);
    EXPECT_TRUE(contentFiles().isEmpty());
    // A failed un-lock (no backup any more) touches no content file.
    ASSERT_TRUE(lock(page, settings));
    QFile::remove(page + QStringLiteral(".PreLock"));
    // Without the backup the un-lock fails, and the content file is left in place.
    EXPECT_FALSE(UnlockPage(page, page + QStringLiteral(".PreLock")).ok());
    EXPECT_EQ(contentFiles().size(), 1);
}

TEST_F(StandalonePageTest, AnUnlockJobRemovesTheContentFilesOfEveryPageInTheFolder) {
    LockSettings settings;
    settings.StandaloneLogin = true;
    QStringList pages;
    // a.html and a.htm share a base name but differ in extension, so each gets its own content
    // file.
    for (const char* name : {"a.html", "b.html", "a.htm", "c.shtml"}) {
        pages.append(dir.write(QString::fromLatin1(name), kPage));
        ASSERT_TRUE(lock(pages.last(), settings)) << name;
    }
    const QString usersFile = dir.write(QStringLiteral("a_lockcontent_notes.html"), kPage);
    ASSERT_EQ(contentFiles().size(), 5);  // four content files and the user's file

    const Result<UnlockJobResult> result = RunUnlockJob(pages, interaction);
    ASSERT_TRUE(result.ok());
    // All four pages are un-locked and all four content files go, while the user's file that only
    // resembles one stays.
    EXPECT_EQ(result->count, 4);
    EXPECT_EQ(contentFiles(), QStringList{QStringLiteral("a_lockcontent_notes.html")});
    for (const QString& page : pages) EXPECT_EQ(TempDir::read(page), kPage);
    EXPECT_EQ(TempDir::read(usersFile), kPage);
}
