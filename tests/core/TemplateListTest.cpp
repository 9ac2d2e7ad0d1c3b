/*
 * Tests the lists of login templates. Both the single-user and multi-user lists are loaded from
 * the installation's template folders or from template.ini and saved back, with paths stored
 * relative to the installation and resolved again on load. The add, edit, remove and check actions
 * are tested too; they report through a user-interaction object. The fixture fills a temporary
 * installation with the shipped files in both folders. ScriptedInteraction records every message
 * shown and answers prompts from its queued replies.
 */
#include "base/UserInteraction.h"
#include "store/TemplateIni.h"
#include "support/QtPrinting.h"
#include "support/ScriptedInteraction.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace selvane;
using namespace Qt::Literals::StringLiterals;
using selvane::testing::ScriptedInteraction;
using selvane::testing::TempDir;

namespace {

// A login template that works in both password modes.
constexpr char kWorkingTemplate[] =
    "<html><body><form name=htform><input name=qvusr><input type=password name=qvpwd></form></body></html>";

// An installation folder with the two template folders as shipped.
class TemplateListTest : public ::testing::Test {
protected:
    // Writes the working template under every shipped file name in both folders, so each load
    // finds the full shipped set.
    TemplateListTest() : install(dir.path()) {
        for (const char* folder : {kSingleUserTemplateFolder, kMultiUserTemplateFolder}) {
            for (const char* file : kShippedTemplateFiles) {
                dir.write(QString::fromLatin1(folder) + u'/' + QString::fromLatin1(file), kWorkingTemplate);
            }
        }
    }
    // Gives the absolute path of a file in the single-user folder of the temporary installation.
    QString singlePath(const char* file) const {
        return dir.filePath(QString::fromLatin1(kSingleUserTemplateFolder) + u'/' +
                            QString::fromLatin1(file));
    }
    // Gives the list's names in row order.
    QStringList names(const TemplateList& list) const {
        QStringList result;
        for (const TemplateEntry& e : list.entries()) result.append(e.name);
        return result;
    }
    // dir must stay declared before install: members are built in declaration order, and install
    // is built from dir.path().
    TempDir dir;
    InstallFolder install;
    TemplateLists lists;
    ScriptedInteraction ui;
};

// The names come out in sorted order with row 0 selected, and each file is stored as an absolute
// path.
TEST_F(TemplateListTest, FoldersFillBothListsAndRowZeroIsChosen) {
    lists.load(install);
    EXPECT_EQ(names(lists.single()),
              (QStringList{u"classic"_s, u"classicblack"_s, u"classicyellow"_s, u"textonly"_s}));
    EXPECT_EQ(lists.multi().count(), 4);
    EXPECT_EQ(lists.single().selectedRow(), 0);
    EXPECT_EQ(lists.multi().selectedRow(), 0);
    EXPECT_EQ(lists.single().entries()[0].file, singlePath("classic.htm"));
    EXPECT_EQ(lists.counts().single, 4);
}

// templateNameOf drops .htm or .html in any case; other extensions and a bare ".htm" give an empty
// name.
TEST_F(TemplateListTest, NamesDropHtmAndHtmlAndOtherFilesHaveNone) {
    EXPECT_EQ(templateNameOf(u"login.htm"_s), u"login"_s);
    EXPECT_EQ(templateNameOf(u"Login.HTML"_s), u"Login"_s);
    EXPECT_EQ(templateNameOf(u"notes.txt"_s), QString());
    EXPECT_EQ(templateNameOf(u".htm"_s), QString());
    dir.write(u"style/singleuser/readme.txt"_s, "x");
    QDir(dir.path()).mkpath(u"style/singleuser/folder.htm"_s);
    // After a text file and a folder named folder.htm are added, the list grows by one, and an
    // entry without a name appears.
    lists.load(install);
    EXPECT_EQ(lists.single().count(), 5);
    EXPECT_TRUE(names(lists.single()).contains(QString()));
}

// Single0 exists, so the Single list is replaced. Reading stops at the missing Single2, so Single3
// is lost, and Single1 with no Name gets an empty one. Multi has no section 0, so the folder-based
// Multi list stays.
TEST_F(TemplateListTest, TemplateIniReplacesAListWhoseSectionZeroExists) {
    dir.write(u"template.ini"_s,
              "[Single0]\r\nName=Mine\r\nFile=/t/mine.htm\r\n\r\n[Single1]\r\nFile=/t/b.htm\r\n\r\n"
              "[Single3]\r\nName=Lost\r\nFile=/t/lost.htm\r\n\r\n[Multi1]\r\nName=X\r\nFile=/x\r\n");
    lists.load(install);
    EXPECT_EQ(lists.single().entries(),
              (QList<TemplateEntry>{{u"Mine"_s, u"/t/mine.htm"_s}, {QString(), u"/t/b.htm"_s}}));
    EXPECT_EQ(lists.multi().count(), 4);
}

// Sections are numbered from 0 per list, Single first, Name before File, each ending in a blank
// CRLF line; reloading gives equal entries.
TEST_F(TemplateListTest, TemplateIniIsWrittenSingleFirstNameBeforeFile) {
    lists.single().setEntries({{u"A"_s, u"/t/a.htm"_s}, {u"B"_s, u"/t/b.htm"_s}});
    lists.multi().setEntries({{u"M"_s, u"/t/m.htm"_s}});
    ASSERT_TRUE(lists.save(install).ok());
    EXPECT_EQ(TempDir::read(install.templateIni()),
              QByteArray("[Single0]\r\nName=A\r\nFile=/t/a.htm\r\n\r\n"
                         "[Single1]\r\nName=B\r\nFile=/t/b.htm\r\n\r\n"
                         "[Multi0]\r\nName=M\r\nFile=/t/m.htm\r\n\r\n"));
    TemplateLists reloaded;
    reloaded.load(install);
    EXPECT_EQ(reloaded.single().entries(), lists.single().entries());
    EXPECT_EQ(reloaded.multi().entries(), lists.multi().entries());
}

// Files inside the installation are saved relative to it, while the user's own file stays
// absolute. Loading the same ini under another installation resolves the relative paths there. The
// multi path resolves even though that copy has no multiusers folder.
TEST_F(TemplateListTest, TemplatesOfTheInstallationAreStoredRelativeToIt) {
    const QString own = u"/home/ann/templates/login.htm"_s;
    lists.load(install);
    // Appended as row 4, after the four shipped templates.
    lists.single().append({u"Own"_s, own});
    const TempDir user;
    const QString saved = user.filePath(u"template.ini"_s);
    ASSERT_TRUE(lists.save(saved).ok());
    const QByteArray text = TempDir::read(saved);
    EXPECT_TRUE(text.startsWith("[Single0]\r\nName=classic\r\nFile=style/singleuser/classic.htm\r\n\r\n"));
    EXPECT_TRUE(text.contains("[Single4]\r\nName=Own\r\nFile=/home/ann/templates/login.htm\r\n"));
    EXPECT_TRUE(text.contains("[Multi3]\r\nName=textonly\r\nFile=style/multiusers/textonly.htm\r\n"));

    // Another copy of the program reads the same file and finds its own templates.
    TempDir other;
    for (const char* file : kShippedTemplateFiles) {
        other.write(QString::fromLatin1(kSingleUserTemplateFolder) + u'/' + QString::fromLatin1(file), kWorkingTemplate);
    }
    TemplateLists elsewhere;
    elsewhere.load(InstallFolder(other.path()), saved);
    ASSERT_EQ(elsewhere.single().count(), 5);
    EXPECT_EQ(elsewhere.single().entries()[0].file, other.filePath(u"style/singleuser/classic.htm"_s));
    EXPECT_EQ(elsewhere.single().entries()[4].file, own);
    EXPECT_EQ(elsewhere.multi().entries()[0].file, other.filePath(u"style/multiusers/classic.htm"_s));
}

// One case of path resolution, named for the test output.
struct StoredPathCase {
    const char* name;
    QString stored;     // as template.ini holds it; "<old>" stands for the other installation
    bool oldIsThere;    // the other installation still exists
    QString resolved;   // "<run>" stands for the running installation
};

class TemplatePathResolution : public ::testing::TestWithParam<StoredPathCase> {};

// A relative path is joined to the running installation whether or not the file exists there. An
// absolute path into another installation is moved to the running one when the file exists here.
// If the file is missing here too, the path is kept as stored. Paths outside any installation, and
// empty paths, are returned unchanged.
TEST_P(TemplatePathResolution, FindsTemplatesInTheRunningInstallation) {
    TempDir run;
    TempDir old;
    run.write(u"style/singleuser/classic.htm"_s, kWorkingTemplate);
    run.write(u"style/multiusers/own.htm"_s, kWorkingTemplate);
    if (GetParam().oldIsThere) {
        old.write(u"style/singleuser/classic.htm"_s, kWorkingTemplate);
        old.write(u"style/multiusers/own.htm"_s, kWorkingTemplate);
        old.write(u"help/index.html"_s, "help");
    }
    // When the other installation is meant to be gone, a path that was never created stands in for
    // it.
    const QString oldPath = GetParam().oldIsThere ? old.path() : old.path() + u"/gone"_s;
    QString stored = GetParam().stored;
    stored.replace(u"<old>"_s, oldPath);
    QString expected = GetParam().resolved;
    expected.replace(u"<run>"_s, run.path()).replace(u"<old>"_s, oldPath);
    EXPECT_EQ(resolvedTemplatePath(stored, run.path()), expected);
}

// The last argument names each instance after its row's name.
INSTANTIATE_TEST_SUITE_P(
    Table, TemplatePathResolution,
    ::testing::Values(
        StoredPathCase{"relative", u"style/singleuser/classic.htm"_s, false, u"<run>/style/singleuser/classic.htm"_s},
        StoredPathCase{"relative_missing_here", u"style/singleuser/x.htm"_s, false, u"<run>/style/singleuser/x.htm"_s},
        StoredPathCase{"other_installation_gone", u"<old>/style/singleuser/classic.htm"_s, false,
                       u"<run>/style/singleuser/classic.htm"_s},
        StoredPathCase{"other_installation_still_there", u"<old>/style/multiusers/own.htm"_s, true,
                       u"<run>/style/multiusers/own.htm"_s},
        StoredPathCase{"gone_and_not_here", u"<old>/style/singleuser/black.htm"_s, false,
                       u"<old>/style/singleuser/black.htm"_s},
        StoredPathCase{"users_own_file", u"/home/ann/login.htm"_s, false, u"/home/ann/login.htm"_s},
        StoredPathCase{"empty", QString(), false, QString()}),
    [](const ::testing::TestParamInfo<StoredPathCase>& row) { return std::string(row.param.name); });

// A path counts as inside only after ".." is removed and whole folder names match, so a sibling
// named selvane2 stays absolute. A trailing slash on the installation is allowed, and an empty
// installation path changes nothing.
TEST(TemplatePathStorage, OnlyFilesInsideTheInstallationBecomeRelative) {
    EXPECT_EQ(storedTemplatePath(u"/opt/sv/share/selvane/style/singleuser/classic.htm"_s, u"/opt/sv/share/selvane"_s),
              u"style/singleuser/classic.htm"_s);
    EXPECT_EQ(storedTemplatePath(u"/opt/sv/share/selvane/../selvane/style/a.htm"_s, u"/opt/sv/share/selvane/"_s),
              u"style/a.htm"_s);
    EXPECT_EQ(storedTemplatePath(u"/opt/sv/share/selvane2/a.htm"_s, u"/opt/sv/share/selvane"_s),
              u"/opt/sv/share/selvane2/a.htm"_s);
    EXPECT_EQ(storedTemplatePath(u"/home/ann/a.htm"_s, QString()), u"/home/ann/a.htm"_s);
}

// With no row selected, asking for the path falls back to row 0 and selects it.
// selectFromOptions(2, 9) selects row 2 in Single, but the multi list has four rows, so index 9
// leaves it unselected.
TEST_F(TemplateListTest, TheSelectedTemplateChoosesRowZeroWhenNoneIsChosen) {
    lists.load(install);
    lists.single().setSelectedRow(-1);
    EXPECT_EQ(lists.single().selectedTemplatePath(), singlePath("classic.htm"));
    EXPECT_EQ(lists.single().selectedRow(), 0);
    lists.selectFromOptions(2, 9);
    EXPECT_EQ(lists.single().selectedRow(), 2);
    EXPECT_EQ(lists.multi().selectedRow(), -1);
    TemplateList empty;
    EXPECT_TRUE(empty.selectedTemplatePath().isEmpty());
}

// The argument picks the single list when true. An empty list gives an empty path and one error
// message. A file whose form lacks a password field also fails, with the same opening text
// followed by the template's path.
TEST_F(TemplateListTest, TheCheckRefusesAMissingFileAndAnEmptyList) {
    lists.load(install);
    EXPECT_EQ(lists.checkedTemplatePath(true, ui), singlePath("classic.htm"));
    lists.multi().setEntries({});
    EXPECT_TRUE(lists.checkedTemplatePath(false, ui).isEmpty());
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(ui.messages[0].text, u"Specified template file does not exist!"_s);

    // A file whose form has no password field cannot give pages that open.
    dir.write(QString::fromLatin1(kSingleUserTemplateFolder) + u"/classic.htm"_s,
              "<html><body><form name=htform></form></body></html>");
    EXPECT_TRUE(lists.checkedTemplatePath(true, ui).isEmpty());
    ASSERT_EQ(ui.messages.size(), 2);
    EXPECT_EQ(ui.messages[1].icon, MessageIcon::Error);
    EXPECT_TRUE(ui.messages[1].text.startsWith(u"Specified template file does not exist!\r\n\r\nThe login template "_s +
                                               singlePath("classic.htm")));
}

// A missing file is refused with a message and the list stays as it was. Name and path are
// trimmed, and the added row becomes the selected one.
TEST_F(TemplateListTest, AddAndEditCheckTheFileAndTrimTheTexts) {
    lists.load(install);
    TemplateList& single = lists.single();
    EXPECT_FALSE(single.addTemplate(u"Gone"_s, dir.filePath(u"nope.htm"_s), ui));
    EXPECT_EQ(single.count(), 4);
    ASSERT_EQ(ui.messages.size(), 1);

    // The write returns the new file's path.
    const QString own = dir.write(u"own.htm"_s, "<html>");
    EXPECT_TRUE(single.addTemplate(u"  Own "_s, u" "_s + own + u"  "_s, ui));
    EXPECT_EQ(single.entries().last(), (TemplateEntry{u"Own"_s, own}));
    EXPECT_EQ(single.selectedRow(), 4);

    EXPECT_FALSE(single.editTemplate(0, u"X"_s, dir.filePath(u"nope.htm"_s), ui));
    EXPECT_EQ(single.entries()[0].name, u"classic"_s);
    EXPECT_TRUE(single.editTemplate(0, u"Renamed"_s, own, ui));
    EXPECT_EQ(single.entries()[0], (TemplateEntry{u"Renamed"_s, own}));

    // Only column 0, the name, can be edited in place; column 1 is refused.
    EXPECT_TRUE(single.setData(single.index(1, 0), u"In place"_s));
    EXPECT_FALSE(single.setData(single.index(1, 1), u"/no"_s));
    EXPECT_EQ(single.entries()[1].name, u"In place"_s);
}

// The last remaining row is never removed. Otherwise each removal asks Yes, No or Cancel, and only
// Yes removes the row. Removing B leaves nothing selected, so the next Yes removes nothing.
TEST_F(TemplateListTest, RemoveKeepsOneRowAndAsksFirst) {
    TemplateList list;
    list.setEntries({{u"A"_s, u"/a"_s}});
    EXPECT_FALSE(list.removeSelected(ui));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].text, u"There should be at least one template file."_s);

    list.setEntries({{u"A"_s, u"/a"_s}, {u"B"_s, u"/b"_s}, {u"C"_s, u"/c"_s}});
    list.setSelectedRow(1);
    ui.replies = {Reply::No, Reply::Cancel, Reply::Yes};
    EXPECT_FALSE(list.removeSelected(ui));
    EXPECT_FALSE(list.removeSelected(ui));
    EXPECT_TRUE(list.removeSelected(ui));
    EXPECT_EQ(list.entries(), (QList<TemplateEntry>{{u"A"_s, u"/a"_s}, {u"C"_s, u"/c"_s}}));
    EXPECT_EQ(ui.messages.last().text, u"Are you sure you want to delete the selected template?"_s);
    EXPECT_EQ(ui.messages.last().buttons, MessageButtons::YesNoCancel);
    // Nothing chosen: nothing removed, even after Yes.
    ui.replies = {Reply::Yes};
    EXPECT_FALSE(list.removeSelected(ui));
    EXPECT_EQ(list.count(), 2);
}

// A bare folder with neither template folders nor an ini leaves both lists empty and records no
// message.
TEST_F(TemplateListTest, MissingFoldersAndIniLeaveTheListsEmptyWithoutAWord) {
    TempDir bare;
    lists.load(InstallFolder(bare.path()));
    EXPECT_EQ(lists.single().count(), 0);
    EXPECT_EQ(lists.multi().count(), 0);
    EXPECT_TRUE(ui.messages.isEmpty());
}

}  // namespace
