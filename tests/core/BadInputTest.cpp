// Damaged and oversized files through every reader of stored files and pages:
// each is read in bounded time and memory (ctest's time-out is the bound),
// keeps what can be read and never crashes.

#include "base/InstallFolder.h"
#include "engine/Backup.h"
#include "engine/ContentCipher.h"
#include "engine/EncryptHtml.h"
#include "engine/PageDecoding.h"
#include "lists/ExtraPasswords.h"
#include "lists/FileList.h"
#include "lists/FileListFile.h"
#include "lists/UserCsv.h"
#include "lists/UserList.h"
#include "store/IniFile.h"
#include "store/OptionsStore.h"
#include "store/ProjectFile.h"
#include "store/TemplateIni.h"
#include "support/ScriptedInteraction.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace selvane;
using selvane::testing::ScriptedInteraction;
using selvane::testing::TempDir;

namespace {

constexpr qsizetype kTenMegabytes = 10 * 1024 * 1024;

// A long line of ordinary text with the characters the readers split at,
// except line breaks.
QByteArray longLine(qsizetype size) {
    const QByteArray pattern = "abc \"d,e\" [f]=g; ";
    QByteArray line;
    line.reserve(size);
    while (line.size() < size) line += pattern;
    line.truncate(size);
    return line;
}

QByteArray assemble(const QByteArray& templateText) {
    LockedPageParts parts;
    parts.loginScript = "<script>/* login */</script>";
    parts.headCopy = "<title>t</title>";
    parts.pageOptionBlock = "<script>/* options */</script>";
    return AssembleLockedPage(templateText, parts, LockSettings{}, LockMode::Single);
}

// What a reader of a project file keeps, read from disk as the wizard does.
struct LoadedProject {
    bool loaded = false;
    OptionSettings options;
    QStringList files;
    UserChainList users;
};

LoadedProject loadProject(const TempDir& dir, const QByteArray& bytes) {
    const QString path = dir.write(QStringLiteral("project.ini"), bytes);
    LoadedProject project;
    FileList files;
    UserList users;
    ScriptedInteraction ui;
    project.loaded = LoadProject(path, project.options, files, users, InstallFolder(dir.path()), ui);
    project.files = files.paths();
    project.users = users.users();
    return project;
}

}  // namespace

TEST(BadInput, TenMegabyteLineIsKeptWhole) {
    const QByteArray line = longLine(kTenMegabytes);
    TempDir dir;

    const LoadedProject project =
        loadProject(dir, "[SELVANE]\r\nEdtAlert=x" + line + "\r\n[FILELIST]\r\nFILE0=/" + line);
    ASSERT_TRUE(project.loaded);
    EXPECT_EQ(project.options.lock.EdtAlert, "x" + line.trimmed());
    EXPECT_EQ(project.files, QStringList{QString::fromLatin1(QByteArray("/" + line).trimmed())});

    const UserChainList users = parseUsersCsv("\"ann\",\"" + line + "\"");
    ASSERT_EQ(users.size(), 1);
    EXPECT_EQ(users[0].User, "ann");
    EXPECT_EQ(users[0].Password, "\"abc \"d");  // split at the comma inside the quotes
    EXPECT_GT(users[0].Notes.size(), kTenMegabytes - 100);

    const ExtraPasswordList passwords = parseExtraPasswordsCsv("pw," + line);
    ASSERT_EQ(passwords.size(), 1);
    EXPECT_EQ(passwords[0].Description.size(), kTenMegabytes);

    FileList list;
    ASSERT_TRUE(loadFileList(dir.write(QStringLiteral("one.lst"), "/" + line), list).ok());
    EXPECT_EQ(list.count(), 1);

    EXPECT_EQ(DecodePageBytes(line), line);
    const QByteArray page = assemble(line);
    EXPECT_TRUE(page.contains(line));
    EXPECT_LT(page.size(), line.size() + 4096);
    EXPECT_EQ(DecodeBytes(EncodeBytes(line)), line);
}

TEST(BadInput, FileOfZeroBytesIsRefusedAndReadAsOneLineOfThem) {
    const QByteArray zeros(1024 * 1024, '\0');
    TempDir dir;

    // A file of them is no text file: it is refused, not read as empty.
    const LoadedProject project = loadProject(dir, zeros);
    EXPECT_FALSE(project.loaded);
    EXPECT_EQ(project.options, OptionSettings{});
    EXPECT_TRUE(project.files.isEmpty());
    EXPECT_TRUE(project.users.isEmpty());

    // Text handed to the parsers is read as it stands.
    EXPECT_TRUE(parseUsersCsv(zeros).isEmpty());  // no comma, no user
    const ExtraPasswordList passwords = parseExtraPasswordsCsv(zeros);
    ASSERT_EQ(passwords.size(), 1);
    EXPECT_EQ(passwords[0].Password, zeros);

    FileList list;
    addFileListText(list, zeros);
    EXPECT_EQ(list.count(), 1);

    EXPECT_EQ(DecodePageBytes(zeros), zeros);  // not cut at zero bytes
    EXPECT_EQ(DecodePageKeepingCharacters(zeros).text, zeros);
    // The template ends at its first zero byte: the page holds none of them.
    EXPECT_FALSE(assemble("<html><body>" + zeros).contains('\0'));
}

TEST(BadInput, CarriageReturnsAloneEndLines) {
    TempDir dir;
    const LoadedProject project = loadProject(
        dir,
        "[SELVANE]\rSingleMode=1\rEdtAlert=Wrong\r[FILELIST]\rFILE0=/a.htm\rFILE1=/b.htm\r"
        "[USERLIST]\rUSER0=\"\"ann\",\"pw\"\"\r");
    EXPECT_TRUE(project.options.lock.SingleMode);
    EXPECT_EQ(project.options.lock.EdtAlert, "Wrong");
    EXPECT_EQ(project.files, (QStringList{QStringLiteral("/a.htm"), QStringLiteral("/b.htm")}));
    ASSERT_EQ(project.users.size(), 1);
    EXPECT_EQ(project.users[0].Password, "pw");

    TemplateList single;
    readTemplateSections(IniFile::parse("[Single0]\rName=A\rFile=/a.htm\r[Single1]\rName=B\r"),
                         "Single", single);
    ASSERT_EQ(single.count(), 2);
    EXPECT_EQ(single.entries()[1].name, QStringLiteral("B"));

    EXPECT_EQ(parseUsersCsv("\"a\",\"1\"\r\"b\",\"2\"\r\"c\",\"3\"").size(), 3);
    EXPECT_EQ(parseExtraPasswordsCsv("\"a\"\r\"b\",\"d\"\r").size(), 2);
    FileList list;
    addFileListText(list, "/a.htm\r/b.htm\r\r/c.htm");
    EXPECT_EQ(list.count(), 4);  // the blank line is an empty entry
}

TEST(BadInput, UnterminatedQuoteKeepsTheLineAsItStands) {
    const UserChainList users = parseUsersCsv("\"ann\",\"secret\r\n\"bob,\"pw\"\r\n\"carol\r\n");
    ASSERT_EQ(users.size(), 2);  // "carol has no comma
    EXPECT_EQ(users[0].Password, "\"secret");
    EXPECT_EQ(users[1].User, "\"bob");
    EXPECT_EQ(users[1].Password, "pw");

    const ExtraPasswordList passwords = parseExtraPasswordsCsv("\"second\r\n\"third,\"d\r\n");
    ASSERT_EQ(passwords.size(), 2);
    EXPECT_EQ(passwords[0].Password, "\"second");
    EXPECT_EQ(passwords[1].Description, "\"d");

    const ProjectLists lists =
        readProjectLists(IniFile::parse("[USERLIST]\r\nUSER0=\"\"ann\",\"pw\r\nUSER1=\"\"bob\",\"x\"\"\r\n"));
    ASSERT_EQ(lists.users.size(), 2);
    EXPECT_EQ(lists.users[1].User, "bob");
    EXPECT_EQ(IniFile::parse("[S]\r\nk=\"open\r\nj=1\r\n").readString("S", "j", {}), "1");
}

TEST(BadInput, ByteOrderMarkInTheMiddleIsText) {
    const QByteArray bom = "\xEF\xBB\xBF";
    // Only a mark at the start is one: further on it is a character the 8-bit
    // page code page lacks.
    EXPECT_EQ(DecodePageBytes("<p>a" + bom + "b</p>"), "<p>a?b</p>");
    EXPECT_EQ(DecodePageKeepingCharacters("<p>a" + bom + "b</p>").text, "<p>a&#65279;b</p>");
    EXPECT_EQ(DecodePageBytes(bom + "<p>" + bom + "</p>"), "<p>?</p>");

    const IniFile ini = IniFile::parse("[S]\r\nk=v" + bom + "\r\n" + bom + "[T]\r\nj=1\r\n");
    EXPECT_EQ(ini.readString("S", "k", {}), "v" + bom);
    EXPECT_FALSE(ini.hasSection("T"));  // the line is no section header
    const UserChainList users = parseUsersCsv("\"a\",\"1\"\r\n" + bom + "\"b\",\"2\"\r\n");
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(users[1].User, bom + "\"b\"");
}

TEST(BadInput, ManySectionsAndKeysAreReadInLinearTime) {
    // Hundreds of thousands of short lines: every name lookup must be cheap, or
    // reading such a file never ends.
    constexpr int kCount = 50000;
    QByteArray sections;
    QByteArray options = "[SELVANE]\r\n";
    for (int n = 0; n < kCount; ++n) {
        const QByteArray number = QByteArray::number(n);
        sections += "[Single" + number + "]\r\nName=T" + number + "\r\n";
        options += "MorePasswords_" + number + "=p" + number + "\r\n";
    }
    TemplateList single;
    readTemplateSections(IniFile::parse(sections), "Single", single);
    ASSERT_EQ(single.count(), kCount);
    EXPECT_EQ(single.entries().last().name, QStringLiteral("T%1").arg(kCount - 1));

    OptionSettings read;
    readOptions(IniFile::parse(options), read);
    ASSERT_EQ(read.lock.ExtraPasswords.size(), kCount);
    EXPECT_EQ(read.lock.ExtraPasswords.last().Password, "p" + QByteArray::number(kCount - 1));
}
