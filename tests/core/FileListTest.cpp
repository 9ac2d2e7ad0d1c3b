/*
 * Tests FileList, a sorted table model of page paths that signals its changes, together with the
 * path and size helpers, the folder scan that feeds the list and the list file that stores it.
 * Each FileListTest case starts from a fresh list whose collation is pinned, so the expected
 * orders do not depend on the machine's locale. A plain add refuses a path that matches a listed
 * one apart from letter case. addPage lets such case twins in when each names a file of its own.
 * saveFileList, loadFileList and addFileListText write and read the list as lines of text.
 */
#include "base/UserInteraction.h"
#include "lists/FileList.h"
#include "lists/FileListFile.h"
#include "lists/ScanFolder.h"
#include "support/PinnedLocale.h"
#include "support/QtPrinting.h"
#include "support/ScriptedInteraction.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <unistd.h>

using namespace selvane;
using namespace Qt::Literals::StringLiterals;
using selvane::testing::pinnedLocale;
using selvane::testing::ScriptedInteraction;
using selvane::testing::TempDir;

namespace {

class FileListTest : public ::testing::Test {
protected:
    // The collation is set before any add because every expected order below is spelled out for
    // the pinned locale.
    FileListTest() { list.setCollationLocale(pinnedLocale()); }
    FileList list;
};

// addAll gets four paths in no particular order, and the expected list places capital and small
// initials by their letter.
TEST_F(FileListTest, KeepsLocaleOrderWithoutRegardToCase) {
    list.addAll({u"/w/cherry.htm"_s, u"/w/Banana.htm"_s,
                 u"/w/apple.htm"_s, u"/w/Apricot.htm"_s});
    // Byte order would put the capitals first.
    EXPECT_EQ(list.paths(), (QStringList{u"/w/apple.htm"_s, u"/w/Apricot.htm"_s, u"/w/Banana.htm"_s,
                                         u"/w/cherry.htm"_s}));
}

// The case check folds the whole path, folder included, so "/W/INDEX.HTM" is refused too. Only the
// spelling added first is kept, and indexOf finds it under any case.
TEST_F(FileListTest, APathThatDiffersOnlyInCaseIsDroppedAndTheFirstSpellingStays) {
    EXPECT_TRUE(list.add(u"/w/Index.HTM"_s));
    EXPECT_FALSE(list.add(u"/w/index.htm"_s));
    EXPECT_FALSE(list.add(u"/W/INDEX.HTM"_s));
    EXPECT_EQ(list.paths(), QStringList{u"/w/Index.HTM"_s});
    EXPECT_EQ(list.indexOf(u"/w/INDEX.htm"_s), 0);
}

// The twin check compares the text itself, not the collation rank, so two paths that sort as equal
// but differ by one character both stay and the count is 2.
TEST_F(FileListTest, DifferentTextsThatTheCollationRanksEqualAreBothKept) {
    // An ignorable control character makes another path, not a twin.
    EXPECT_TRUE(list.add(u"/w/a.htm"_s));
    EXPECT_TRUE(list.add(u"/w/a\u0001.htm"_s));
    EXPECT_EQ(list.count(), 2);
}

// addPage accepts a case twin of a listed path when it names a different file on disk. It refuses
// the same file reached by another spelling, and it refuses a spelling with no file behind it.
TEST_F(FileListTest, CaseTwinsOfDistinctFilesAreBothKeptAsPages) {
    TempDir dir;
    const QString lower = dir.write(u"index.html"_s, "lower");
    const QString upper = dir.write(u"Index.html"_s, "upper");
    const QString other = dir.write(u"about.html"_s, "about");
    // Another name of the same file, as a case-blind file system gives it.
    const QString sameFile = dir.filePath(u"INDEX.html"_s);
    // ::link returns 0 on success; the ASSERT stops the test if the file system cannot give the
    // file a second name.
    ASSERT_EQ(::link(QFile::encodeName(lower).constData(), QFile::encodeName(sameFile).constData()), 0);

    EXPECT_TRUE(list.addPage(upper));
    EXPECT_TRUE(list.addPage(other));
    EXPECT_TRUE(list.addPage(lower));
    EXPECT_FALSE(list.addPage(lower));                       // the same path again
    EXPECT_FALSE(list.addPage(sameFile));                    // the same file by another spelling
    EXPECT_FALSE(list.addPage(dir.filePath(u"INDEX.HTML"_s)));  // no file of its own
    // Twins stand together; each is found and removed by its own spelling.
    EXPECT_EQ(list.paths(), (QStringList{other, upper, lower}));
    EXPECT_EQ(list.indexOf(lower), 2);
    EXPECT_EQ(list.indexOf(upper), 1);
    // The list rule stays for plain adds, and a new locale keeps the twins.
    EXPECT_FALSE(list.add(dir.filePath(u"iNDEX.html"_s)));
    list.setCollationLocale(QLocale::c());
    EXPECT_EQ(list.count(), 3);
    // remove with one twin's exact spelling takes out only that twin: the count drops from 3 to 2
    // and the other spelling stays.
    EXPECT_TRUE(list.remove(lower));
    EXPECT_EQ(list.count(), 2);
    EXPECT_TRUE(list.paths().contains(upper));
    EXPECT_FALSE(list.paths().contains(lower));
}

// remove matches paths without regard to case, so "c:/PAGE.htm" takes out "C:/page.htm". A path
// that is not listed returns false.
TEST_F(FileListTest, RemovesByPathWithoutRegardToCaseAndSignalsEveryChange) {
    int changes = 0;
    QObject::connect(&list, &FileList::entriesChanged, [&] { ++changes; });
    list.addAll({u"C:/page.htm"_s, u"/w/b.htm"_s});
    EXPECT_TRUE(list.remove(u"c:/PAGE.htm"_s));
    EXPECT_FALSE(list.remove(u"/w/none.htm"_s));
    EXPECT_EQ(list.paths(), QStringList{u"/w/b.htm"_s});
    list.clear();
    EXPECT_TRUE(list.isEmpty());
    // The counter is checked only once, at the end. It fixes the total of entriesChanged signals
    // over addAll, both remove calls and clear, not how many each call sent.
    EXPECT_EQ(changes, 4);
}

// File sizes of 999, 1000 and 1999999 bytes sit on the edges of the size text. A path with no file
// behind it still gets a row.
TEST_F(FileListTest, ShowsNameFolderAndSizeAsRows) {
    TempDir dir;
    const QString small = dir.write(u"small.htm"_s, QByteArray(999, 'x'));
    const QString one = dir.write(u"one.htm"_s, QByteArray(1000, 'x'));
    const QString big = dir.write(u"big.htm"_s, QByteArray(1999999, 'x'));
    list.addAll({small, one, big, dir.filePath(u"missing.htm"_s)});
    ASSERT_EQ(list.rowCount(), 4);
    ASSERT_EQ(list.columnCount(), 3);
    EXPECT_EQ(list.headerData(0, Qt::Horizontal).toString(), u"FileName"_s);
    EXPECT_EQ(list.headerData(1, Qt::Horizontal).toString(), u"Path"_s);
    EXPECT_EQ(list.headerData(2, Qt::Horizontal).toString(), u"Size"_s);
    // Reads the display text of one cell through the model's data() with the default role.
    const auto cell = [&](int row, int column) { return list.data(list.index(row, column)).toString(); };
    // Rows: big, missing, one, small.
    EXPECT_EQ(cell(0, 0), u"big.htm"_s);
    // Column 1 holds the folder part, so this row shows the temporary folder.
    EXPECT_EQ(cell(0, 1), dir.path());
    EXPECT_EQ(cell(0, 2), u"2.0 MB"_s);
    // The row of the missing file shows 0 bytes rather than an empty cell.
    EXPECT_EQ(cell(1, 2), u"0 bytes"_s);
    EXPECT_EQ(cell(2, 2), u"1.0 kB"_s);
    EXPECT_EQ(cell(3, 2), u"999 bytes"_s);
}

// sizeAt gives the size read when the entry was added. After the file grows to 5000 bytes it still
// gives 10, until refresh reads the disk again.
TEST_F(FileListTest, RefreshReadsTheSizesAgain) {
    TempDir dir;
    const QString page = dir.write(u"p.htm"_s, QByteArray(10, 'x'));
    list.add(page);
    EXPECT_EQ(list.sizeAt(0), 10);
    dir.write(u"p.htm"_s, QByteArray(5000, 'x'));
    EXPECT_EQ(list.sizeAt(0), 10);
    list.refresh();
    EXPECT_EQ(list.sizeAt(0), 5000);
}

// One row of the path table: a full path, and the name and folder it must split into.
struct PathPartsCase {
    QString path;
    QString fileName;
    QString folder;
};

class PathParts : public ::testing::TestWithParam<PathPartsCase> {};

// The split is at the last '/'. A root folder keeps its separator ("/", "C:/"), a bare name has an
// empty folder, and an empty path gives two empty parts.
TEST_P(PathParts, SplitAtTheLastSeparatorAndRootsKeepTheirs) {
    EXPECT_EQ(fileNamePart(GetParam().path), GetParam().fileName);
    EXPECT_EQ(folderPart(GetParam().path), GetParam().folder);
}

INSTANTIATE_TEST_SUITE_P(Table, PathParts,
                         ::testing::Values(PathPartsCase{u"/srv/site/index.htm"_s, u"index.htm"_s, u"/srv/site"_s},
                                           PathPartsCase{u"/index.htm"_s, u"index.htm"_s, u"/"_s},
                                           PathPartsCase{u"C:/index.htm"_s, u"index.htm"_s, u"C:/"_s},
                                           PathPartsCase{u"C:/web/a.htm"_s, u"a.htm"_s, u"C:/web"_s},
                                           PathPartsCase{u"bare.htm"_s, u"bare.htm"_s, u""_s},
                                           PathPartsCase{u""_s, u""_s, u""_s}));

// A byte count and the exact text expected for it, as a Latin-1 C string.
struct SizeCase {
    qint64 bytes;
    const char* text;
};

class SizeText : public ::testing::TestWithParam<SizeCase> {};

// Below 1000 the count is written in bytes, with "byte" only for 1. From 1000 up it is divided by
// powers of 1000 and shown with one decimal: 1549 gives 1.549, shown as "1.5 kB"; 999949 gives
// 999.949, shown as "999.9 kB" rather than rolling over to MB; 1999999 gives 1.999999 MB, shown as
// "2.0 MB".
TEST_P(SizeText, ShowsSmallFilesInBytesAndLargerOnesInDecimalUnits) {
    EXPECT_EQ(sizeText(GetParam().bytes), QString::fromLatin1(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Table, SizeText,
                         ::testing::Values(SizeCase{0, "0 bytes"}, SizeCase{1, "1 byte"},
                                           SizeCase{999, "999 bytes"}, SizeCase{1000, "1.0 kB"},
                                           SizeCase{1549, "1.5 kB"}, SizeCase{999949, "999.9 kB"},
                                           SizeCase{1999999, "2.0 MB"}, SizeCase{5000000000LL, "5.0 GB"}));

// A folder tree of pages and other files.
class ScanFolderTest : public ::testing::Test {
protected:
    // The top folder holds eight pages with names in mixed case, .hidden.htm among them. Next to
    // them are entries the scan must pass over: a page name with a further extension, a text file,
    // a name with no extension and a folder named like a page. Two more pages in sub and
    // sub/deeper make ten when sub-folders are scanned.
    ScanFolderTest() {
        for (const char* name : {"index.htm", "INDEX2.HTML", "s.php", "t.asp", "u.Aspx", "v.shtml",
                                 "w.shtm", "x.htm.PreLock", "y.txt", "noextension",
                                 "sub/inner.html", "sub/deeper/deep.php", ".hidden.htm"}) {
            dir.write(QString::fromLatin1(name), "x");
        }
        QDir(dir.path()).mkpath(u"folder.htm"_s);
    }
    // The result is sorted because the tests check which paths are found, not the order the scan
    // returns them in.
    QStringList scanned(const QString& folder, bool sub) {
        QStringList found = ScanFolder(folder, sub);
        found.sort();
        return found;
    }
    TempDir dir;
};

// Names starting with a dot are included. The folder named folder.htm, x.htm.PreLock, y.txt and
// noextension are not.
TEST_F(ScanFolderTest, FindsTheWebPagesOfAFolderInAnyLetterCase) {
    const QString root = dir.path();
    EXPECT_EQ(scanned(root, false),
              (QStringList{root + u"/.hidden.htm"_s, root + u"/INDEX2.HTML"_s, root + u"/index.htm"_s,
                           root + u"/s.php"_s, root + u"/t.asp"_s, root + u"/u.Aspx"_s, root + u"/v.shtml"_s,
                           root + u"/w.shtm"_s}));
}

TEST_F(ScanFolderTest, WithSubFoldersGoesDownTheTree) {
    const QString root = dir.path();
    const QStringList found = scanned(root, true);
    EXPECT_EQ(found.size(), 10);
    EXPECT_TRUE(found.contains(root + u"/sub/inner.html"_s));
    EXPECT_TRUE(found.contains(root + u"/sub/deeper/deep.php"_s));
}

// A trailing '/' must not produce doubled separators in the returned paths, or the two lists would
// differ.
TEST_F(ScanFolderTest, ATrailingSeparatorGivesTheSamePaths) {
    EXPECT_EQ(scanned(dir.path() + u'/', true), scanned(dir.path(), true));
}

// The three symbolic links point back to the root, to sub from inside sub, and to deeper from
// inside itself. The scan must still end with the same ten pages, each found once.
TEST_F(ScanFolderTest, LinksBackUpTheTreeDoNotMakeItLoop) {
    const QString root = dir.path();
    ASSERT_TRUE(QFile::link(root, root + u"/sub/deeper/up"_s));
    ASSERT_TRUE(QFile::link(root + u"/sub"_s, root + u"/sub/again"_s));
    ASSERT_TRUE(QFile::link(root + u"/sub/deeper"_s, root + u"/sub/deeper/self"_s));
    const QStringList found = scanned(root, true);
    EXPECT_EQ(found.size(), 10);
    EXPECT_EQ(found.count(root + u"/sub/inner.html"_s), 1);
}

// ScanFolderInto returns how many paths it added. The second scan of the same folder adds none,
// since every page is already listed.
TEST_F(ScanFolderTest, AddsIntoTheListWithoutTwins) {
    FileList list;
    list.setCollationLocale(pinnedLocale());
    EXPECT_EQ(ScanFolderInto(list, dir.path(), false), 8);
    EXPECT_EQ(ScanFolderInto(list, dir.path(), false), 0);
    EXPECT_EQ(list.count(), 8);
}

// An existing folder raises no message, so the single recorded message comes from the missing
// folder.
TEST_F(ScanFolderTest, TheFolderCheckWarnsAboutAMissingFolder) {
    ScriptedInteraction ui;
    EXPECT_TRUE(checkScanFolder(dir.path(), ui));
    const QString missing = dir.filePath(u"nope"_s);
    EXPECT_FALSE(checkScanFolder(missing, ui));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(ui.messages[0].text, u"The folder "_s + missing + u" does not exist!"_s);
}

// The file is written in list order, not in the order of addAll, and every entry, the last
// included, ends with CRLF. Loading it into a list with the same collation gives the same paths.
TEST_F(FileListTest, ListFileHoldsEveryEntryWithCrLf) {
    TempDir dir;
    list.addAll({u"/w/b.htm"_s, u"/w/A.htm"_s});
    const QString path = dir.filePath(u"pages.lst"_s);
    ASSERT_TRUE(saveFileList(path, list).ok());
    EXPECT_EQ(TempDir::read(path), QByteArray("/w/A.htm\r\n/w/b.htm\r\n"));

    FileList loaded;
    loaded.setCollationLocale(pinnedLocale());
    ASSERT_TRUE(loadFileList(path, loaded).ok());
    EXPECT_EQ(loaded.paths(), list.paths());
}

// Loading replaces what the list held, so "/old.htm" is gone. CRLF, a lone LF and a lone CR each
// end a line, and of "A.htm" and "a.htm" only the spelling read first is kept.
TEST_F(FileListTest, ListFileWithTwinsLoadsTheFirstSpelling) {
    TempDir dir;
    const QString path = dir.write(u"l.lst"_s, "b.htm\r\nA.htm\na.htm\r");
    list.add(u"/old.htm"_s);
    ASSERT_TRUE(loadFileList(path, list).ok());
    EXPECT_EQ(list.paths(), (QStringList{u"A.htm"_s, u"b.htm"_s}));
}

// Lines are taken in order, so the later spelling of each twin is the one left out: "/w/a.htm"
// after "/w/A.htm", and "/w/B.HTM" after "/w/b.htm".
TEST_F(FileListTest, ListFileEntriesLeftOutAsCaseTwinsAreNamed) {
    QStringList passedOver;
    addFileListText(list, "/w/b.htm\r\n/w/A.htm\n/w/a.htm\r\n/w/b.htm\r\n/w/B.HTM\n", &passedOver);
    EXPECT_EQ(list.paths(), (QStringList{u"/w/A.htm"_s, u"/w/b.htm"_s}));
    // The same line twice is no other page; a twin may be.
    EXPECT_EQ(passedOver,
              (QStringList{u"/w/a.htm: left out, since the list holds /w/A.htm already (a list file does not "
                           "tell names apart by letter case)"_s,
                           u"/w/B.HTM: left out, since the list holds /w/b.htm already (a list file does not "
                           "tell names apart by letter case)"_s}));
}

// Lines are not trimmed, so " x.htm " keeps its blanks. The several empty lines yield a single
// empty entry, which sorts before the rest.
TEST_F(FileListTest, BlankLinesGiveOneEmptyEntryAndLinesAreNotTrimmed) {
    addFileListText(list, "\r\n x.htm \r\n\r\n\r\n");
    EXPECT_EQ(list.paths(), (QStringList{u""_s, u" x.htm "_s}));
}

// A failed load still empties the list, and the message names the file that could not be opened.
TEST_F(FileListTest, AnUnreadableListFileLeavesTheListEmpty) {
    TempDir dir;
    list.add(u"/w/a.htm"_s);
    const QString missing = dir.filePath(u"missing.lst"_s);
    const Result<void> loaded = loadFileList(missing, list);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.errorMessage(), u"Cannot open file "_s + missing);
    EXPECT_TRUE(list.isEmpty());
}

// saveFileList does not create missing folders, and its error names the full path it could not
// create.
TEST_F(FileListTest, AListFileThatCannotBeCreatedSaysSo) {
    TempDir dir;
    const QString path = dir.filePath(u"no/such/folder/l.lst"_s);
    const Result<void> saved = saveFileList(path, list);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.errorMessage(), u"Cannot create file "_s + path);
}

}  // namespace
