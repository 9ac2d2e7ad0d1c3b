/*
 * Drives the Project, Options, Help and About menus of the wizard's main window through the
 * fixture's scripted interaction. Queued file names answer the file dialogs, and an empty queue
 * acts as a cancelled dialog. Queued replies answer the save question. Each test then checks the
 * window title, the modified flag, the Reopen menu and the files written in the temporary folders.
 * Saved projects are parsed back with IniFile so single keys can be compared. Within a test the
 * answers are consumed in the order the window asks, so queues must be filled before the trigger
 * that reads them.
 */
#include "WizardFixture.h"

#include "wizard/ClickLabel.h"

#include "lists/FileList.h"
#include "store/IniFile.h"
#include "store/OptionsModel.h"
#include "store/ProjectState.h"
#include "store/RecentProjects.h"
#include "wizard/OptionsStep.h"
#include "wizard/PasswordStep.h"
#include "wizard/AboutDialog.h"
#include "wizard/WelcomeStep.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

namespace selvane::testing {
namespace {

using ProjectMenuTest = WizardFixture;

// The question asked before a modified project is discarded or the window closes; tests compare
// messageTexts() against it.
const QString kSaveQuestion = QStringLiteral("Do you want to save the current project?");

// The Reopen menu's entries as the data string of each action, in menu order; an empty menu gives
// an empty list.
QStringList reopenItems(const MainWindow& w) {
    QStringList items;
    for (const QAction* action : w.mnuReopen->actions()) items.append(action->data().toString());
    return items;
}

// Single-password mode, a password and one file give the saved project keys in both the SELVANE
// and FILELIST sections.
TEST_F(ProjectMenuTest, SaveAsWritesTheProjectAndNamesTheWindow) {
    MainWindow& w = open();
    w.PnlStep2->RdoSinglePassword->click();
    typeInto(w.PnlStep2->EditPassword, QStringLiteral("letmein"));
    w.fileList().add(QStringLiteral("/site/index.html"));
    // Without this the later check that saving cleared the flag would prove nothing.
    ASSERT_TRUE(w.project().isModified());

    // File dialogs open in the home folder until there is a project, then in
    // its folder.
    EXPECT_EQ(ui.startFolder(), QDir::homePath());
    // Queued before the trigger: Save As takes the first queued name as the dialog's answer.
    const QString path = work.filePath(QStringLiteral("site.prj"));
    ui.saveFileNames = {path};
    w.MISaveProjectAs->trigger();
    // Once the project has a name, the next dialog starts in that project's folder, here the work
    // folder.
    EXPECT_EQ(ui.startFolder(), work.path());
    EXPECT_EQ(ui.fileFilters, QStringList{QStringLiteral("Selvane Project File (*.prj)")});
    // The saved title is the bracketed full path with no trailing asterisk.
    EXPECT_EQ(shownTitle(w), QStringLiteral("Selvane  -  [") + path + u']');
    EXPECT_FALSE(w.project().isModified());
    EXPECT_EQ(reopenItems(w), QStringList{path});
    EXPECT_TRUE(w.mnuReopen->isEnabled());

    // The file is parsed from its raw bytes, so what is compared is what was written to disk.
    const IniFile saved = IniFile::parse(TempDir::read(path));
    EXPECT_EQ(saved.readString("SELVANE", "SingleMode", {}), QByteArray("1"));
    EXPECT_EQ(saved.readString("SELVANE", "SinglePassword", {}), QByteArray("letmein"));
    EXPECT_EQ(saved.readString("FILELIST", "FILE0", {}), QByteArray("/site/index.html"));
    // It holds the password in clear: only its owner may read it.
    EXPECT_EQ(QFile::permissions(path),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

    // Save writes to the same file without asking.
    typeInto(w.PnlStep2->EditPassword, QStringLiteral("changed"));
    // Save on a named project writes straight to that path.
    w.MISaveProject->trigger();
    EXPECT_FALSE(w.project().isModified());
    EXPECT_EQ(IniFile::parse(TempDir::read(path)).readString("SELVANE", "SinglePassword", {}),
              QByteArray("changed"));
    // The queue held one name, taken by Save As; still being empty shows Save asked for no other.
    EXPECT_TRUE(ui.saveFileNames.isEmpty());
}

TEST_F(ProjectMenuTest, CancelledSaveAsChangesNothing) {
    MainWindow& w = open();
    w.PnlStep3->ChkFaster->click();
    // Only the modification is made, so any change after the cancelled dialog would come from Save
    // As itself.
    w.MISaveProjectAs->trigger();  // no name queued: the dialog is cancelled
    EXPECT_EQ(shownTitle(w), QStringLiteral("Selvane  -  [Untitled]*"));
    EXPECT_TRUE(w.project().isModified());
    EXPECT_TRUE(reopenItems(w).isEmpty());
}

TEST_F(ProjectMenuTest, AFailedSaveKeepsTheProjectModifiedAndUnnamed) {
    MainWindow& w = open();
    w.PnlStep3->ChkFaster->click();
    // The parent folders do not exist, so the write fails and exactly one error message is
    // expected.
    ui.saveFileNames = {work.filePath(QStringLiteral("no/such/folder/site.prj"))};
    w.MISaveProjectAs->trigger();
    ASSERT_EQ(ui.said.messages.size(), 1);
    EXPECT_EQ(ui.said.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(shownTitle(w), QStringLiteral("Selvane  -  [Untitled]*"));
    EXPECT_TRUE(w.project().isModified());
    EXPECT_TRUE(reopenItems(w).isEmpty());
}

TEST_F(ProjectMenuTest, OpenLoadsTheProjectAndTheViewsFollow) {
    // CRLF lines as the program writes them; ProtectionType=1 must show as "Session" and
    // Redirect=1 must enable the redirect field.
    const QString path = work.write(
        QStringLiteral("saved.prj"),
        "[SELVANE]\r\nSingleMode=1\r\nSinglePassword=fromproject\r\nProtectionType=1\r\n"
        "Redirect=1\r\n\r\n[FILELIST]\r\nFILE0=/site/a.html\r\nFILE1=/site/b.html\r\n\r\n");
    MainWindow& w = open();
    ui.openFileNames = {path};
    // Loading replaces the whole project, clears the modified flag and puts the path in the Reopen
    // menu.
    w.MILoadProject->trigger();
    EXPECT_EQ(shownTitle(w), QStringLiteral("Selvane  -  [") + path + u']');
    EXPECT_FALSE(w.project().isModified());
    EXPECT_TRUE(w.PnlStep2->RdoSinglePassword->isChecked());
    EXPECT_EQ(w.PnlStep2->EditPassword->text(), QStringLiteral("fromproject"));
    EXPECT_EQ(w.PnlStep3->CmbProtectionType->currentText(), QStringLiteral("Session"));
    EXPECT_TRUE(w.PnlStep3->EdtRedirect->isEnabled());
    EXPECT_EQ(w.fileList().paths(),
              QStringList({QStringLiteral("/site/a.html"), QStringLiteral("/site/b.html")}));
    EXPECT_EQ(reopenItems(w), QStringList{path});
    // A project that loads cleanly produces no message at all.
    EXPECT_TRUE(ui.said.messages.isEmpty());
}

TEST_F(ProjectMenuTest, ReopenLoadsAKnownFileAndRefusesAMissingOne) {
    // The two projects differ only in EdtAlert, so the alert field shows which one was loaded.
    const QString first = work.write(QStringLiteral("first.prj"),
                                     "[SELVANE]\r\nEdtAlert=first\r\n\r\n");
    const QString second = work.write(QStringLiteral("second.prj"),
                                      "[SELVANE]\r\nEdtAlert=second\r\n\r\n");
    const QString gone = work.filePath(QStringLiteral("gone.prj"));
    {
        // The recent list is seeded in INI format before the window starts; the inner scope
        // destroys the QSettings object so its values reach the file before open() reads them.
        QSettings recent(work.filePath(QStringLiteral("recent.ini")), QSettings::IniFormat);
        recent.setValue(QStringLiteral("Recent0"), second);
        recent.setValue(QStringLiteral("Recent1"), gone);
        recent.setValue(QStringLiteral("Recent2"), first);
    }
    MainWindow& w = open();
    // Entries keep their key order, and the missing file is listed like the others.
    ASSERT_EQ(reopenItems(w), QStringList({second, gone, first}));
    EXPECT_TRUE(w.mnuReopen->isEnabled());

    // Entry 2 is first.prj.
    w.mnuReopen->actions().at(2)->trigger();
    EXPECT_EQ(w.PnlStep3->EdtAlert->text(), QStringLiteral("first"));
    EXPECT_EQ(shownTitle(w), QStringLiteral("Selvane  -  [") + first + u']');
    EXPECT_FALSE(w.project().isModified());
    // Reopening an entry does not move it to the top of the menu.
    EXPECT_EQ(reopenItems(w), QStringList({second, gone, first}));  // order unchanged

    // Entry 1 is the file that was never written: an error names it, and the current project,
    // title and menu stay as they were.
    w.mnuReopen->actions().at(1)->trigger();
    ASSERT_EQ(ui.said.messages.size(), 1);
    EXPECT_EQ(ui.said.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(ui.said.messages[0].text, QStringLiteral("Unable to find file: ") + gone);
    EXPECT_EQ(shownTitle(w), QStringLiteral("Selvane  -  [") + first + u']');
    EXPECT_EQ(reopenItems(w), QStringList({second, gone, first}));
}

TEST_F(ProjectMenuTest, NewProjectAsksForAModifiedProjectAndLoadsTheDefaults) {
    // Defaults in the installation folder are what New Project loads when no user copy exists.
    install.write(QStringLiteral("default.ini"), "[SELVANE]\r\nEdtAlert=default alert\r\n");
    MainWindow& w = open();
    const QString path = work.filePath(QStringLiteral("named.prj"));
    ui.saveFileNames = {path};
    // Naming the project first writes a file holding the start-up defaults, so the end of the test
    // can show that No left it untouched.
    w.MISaveProjectAs->trigger();
    w.fileList().add(QStringLiteral("/site/index.html"));
    typeInto(w.PnlStep3->EdtAlert, QStringLiteral("typed"));

    // Cancel: the question is asked once, then nothing changes; the title keeps the path with an
    // asterisk and the file stays in the list.
    ui.said.replies = {Reply::Cancel};
    w.MINewProject->trigger();
    EXPECT_EQ(ui.messageTexts(), QStringList{kSaveQuestion});
    EXPECT_EQ(shownTitle(w), QStringLiteral("Selvane  -  [") + path + QStringLiteral("]*"));
    EXPECT_EQ(w.fileList().count(), 1);

    ui.said.messages.clear();
    // No: the edits are dropped without saving, the defaults are loaded and a second message says
    // so.
    ui.said.replies = {Reply::No};
    w.MINewProject->trigger();
    EXPECT_EQ(ui.messageTexts(),
              QStringList({kSaveQuestion,
                           QStringLiteral("Loaded system default options for current project.")}));
    EXPECT_EQ(shownTitle(w), QStringLiteral("Selvane  -  [Untitled]*"));
    EXPECT_TRUE(w.fileList().isEmpty());
    EXPECT_EQ(w.PnlStep3->EdtAlert->text(), QStringLiteral("default alert"));
    // New Project leaves the project modified, so closing right after it asks.
    EXPECT_TRUE(w.project().isModified());
    // The answer No left the named file as it was saved.
    EXPECT_EQ(IniFile::parse(TempDir::read(path)).readString("SELVANE", "EdtAlert", {}),
              QByteArray("default alert"));
}

// With a name already set, Yes saves to that file without a save dialog before starting the new
// project.
TEST_F(ProjectMenuTest, NewProjectSavesANamedProjectOnYes) {
    MainWindow& w = open();
    const QString path = work.filePath(QStringLiteral("named.prj"));
    ui.saveFileNames = {path};
    w.MISaveProjectAs->trigger();
    typeInto(w.PnlStep3->EdtAlert, QStringLiteral("keep me"));
    ui.said.replies = {Reply::Yes};
    w.MINewProject->trigger();
    EXPECT_EQ(IniFile::parse(TempDir::read(path)).readString("SELVANE", "EdtAlert", {}),
              QByteArray("keep me"));
    EXPECT_EQ(shownTitle(w), QStringLiteral("Selvane  -  [Untitled]*"));
}

// An unmodified project closes without a question, and closing writes template.ini to the user's
// settings folder, not the installation folder.
TEST_F(ProjectMenuTest, ClosingAsksOnlyForAModifiedProject) {
    MainWindow& w = open();
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(ui.said.messages.isEmpty());
    // The template lists and the recent projects are kept at closing, in the
    // user's own settings folder.
    EXPECT_TRUE(QFile::exists(userConfigFile("template.ini")));
    EXPECT_FALSE(QFile::exists(install.filePath(QStringLiteral("template.ini"))));
}

// Each close below reads the next queued reply; clearing the queue between steps is not needed,
// since each step sets it.
TEST_F(ProjectMenuTest, ClosingAModifiedProjectFollowsTheAnswer) {
    MainWindow& w = open();
    w.PnlStep3->ChkFaster->click();

    ui.said.replies = {Reply::Cancel};
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(ui.messageTexts(), QStringList{kSaveQuestion});
    // The question offers three answers: Yes, No and Cancel.
    EXPECT_EQ(ui.said.messages[0].buttons, MessageButtons::YesNoCancel);

    // Yes, then Cancel (or Escape) in the save dialog: nothing was written, so
    // the window stays open with the changes.
    ui.said.replies = {Reply::Yes};
    // Yes with no name queued: the save dialog is cancelled, nothing is written, so close() is
    // refused and the asterisk stays.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.project().isModified());
    EXPECT_TRUE(w.isWindowModified());

    // Yes and a name: written, then closed.
    const QString path = work.filePath(QStringLiteral("closing.prj"));
    ui.said.replies = {Reply::Yes};
    ui.saveFileNames = {path};
    // Yes with a name: the project is written with Faster=1 and the window closes.
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(IniFile::parse(TempDir::read(path)).readString("SELVANE", "Faster", {}),
              QByteArray("1"));
}

TEST_F(ProjectMenuTest, NewProjectStaysWhenTheSaveDialogIsCancelled) {
    MainWindow& w = open();
    w.fileList().add(QStringLiteral("/site/index.html"));
    // Marked modified explicitly, so the question is asked before New Project goes on.
    w.project().markModified();
    ui.said.replies = {Reply::Yes};
    // Yes then a cancelled save dialog stops New Project: the file list keeps its one entry and
    // the flag stays set.
    w.MINewProject->trigger();  // no name queued: the dialog is cancelled
    EXPECT_EQ(w.fileList().count(), 1);
    EXPECT_TRUE(w.project().isModified());
}

TEST_F(ProjectMenuTest, TheTitleMarksUnsavedChanges) {
    MainWindow& w = open();
    // A fresh window starts unmodified with an untitled title and no asterisk.
    EXPECT_FALSE(w.isWindowModified());
    EXPECT_EQ(shownTitle(w), QStringLiteral("Selvane  -  [Untitled]"));

    w.PnlStep3->ChkFaster->click();
    EXPECT_TRUE(w.isWindowModified());
    EXPECT_EQ(shownTitle(w), QStringLiteral("Selvane  -  [Untitled]*"));

    const QString path = work.filePath(QStringLiteral("marked.prj"));
    ui.saveFileNames = {path};
    w.MISaveProjectAs->trigger();
    EXPECT_FALSE(w.isWindowModified());
    EXPECT_EQ(shownTitle(w), QStringLiteral("Selvane  -  [") + path + u']');

    w.fileList().add(QStringLiteral("/site/index.html"));
    // Clearing the list after saving marks the project changed again, so the asterisk returns
    // beside the saved path.
    w.TbnDelAllClick();
    EXPECT_EQ(shownTitle(w), QStringLiteral("Selvane  -  [") + path + QStringLiteral("]*"));
}

TEST_F(ProjectMenuTest, ClosingStaysOpenWhenTheProjectCannotBeWritten) {
    MainWindow& w = open();
    w.PnlStep3->ChkFaster->click();
    // The path cannot be written, so Yes ends with the window still open and the project still
    // modified.
    ui.said.replies = {Reply::Yes};
    ui.saveFileNames = {work.filePath(QStringLiteral("no/such/folder/site.prj"))};
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.project().isModified());

    // No then closes without writing.
    ui.said.replies = {Reply::No};
    EXPECT_TRUE(w.close());
}

// Six projects are loaded one after another; prepend keeps the newest first, as the menu lists
// them.
TEST_F(ProjectMenuTest, ClosingWritesTheFirstFiveRecentProjects) {
    MainWindow& w = open();
    QStringList paths;
    for (int i = 0; i < 6; ++i) {
        paths.prepend(work.write(QStringLiteral("p%1.prj").arg(i), "[SELVANE]\r\n\r\n"));
        ui.openFileNames = {paths.first()};
        w.MILoadProject->trigger();
    }
    // During the session the menu holds all six.
    EXPECT_EQ(reopenItems(w), paths);
    ASSERT_TRUE(w.close());
    // Destroying the window lets open() build a fresh one that reads the recent list back from
    // disk.
    window.reset();

    MainWindow& again = open();
    // Only the five newest survive the restart.
    EXPECT_EQ(reopenItems(again), paths.mid(0, 5));
}

TEST_F(ProjectMenuTest, OptionsMenuSavesAndLoadsTheDefaults) {
    MainWindow& w = open();
    // With no default.ini anywhere, Load Default shows nothing and leaves the project unmodified.
    w.MILoadDefault->trigger();  // no default.ini: nothing happens
    EXPECT_TRUE(ui.said.messages.isEmpty());
    EXPECT_FALSE(w.project().isModified());

    typeInto(w.PnlStep3->EdtAlert, QStringLiteral("house default"));
    w.MISaveDefault->trigger();
    EXPECT_EQ(ui.messageTexts(),
              QStringList{QStringLiteral("Current options have been saved as default.")});
    // The defaults go to the user's settings folder; the file begins with the SELVANE section
    // header and a CRLF.
    const QByteArray saved = TempDir::read(userConfigFile("default.ini"));
    EXPECT_TRUE(saved.startsWith("[SELVANE]\r\n"));
    EXPECT_EQ(IniFile::parse(saved).readString("SELVANE", "EdtAlert", {}),
              QByteArray("house default"));

    typeInto(w.PnlStep3->EdtAlert, QStringLiteral("other"));
    // Cleared so the final check shows that loading the defaults sets the modified flag.
    w.project().setModified(false);
    ui.said.messages.clear();
    w.MILoadDefault->trigger();
    EXPECT_EQ(w.PnlStep3->EdtAlert->text(), QStringLiteral("house default"));
    EXPECT_EQ(ui.messageTexts(),
              QStringList{QStringLiteral("Loaded system default options for current project.")});
    EXPECT_TRUE(w.project().isModified());
}

TEST_F(ProjectMenuTest, SavingDefaultsThatCannotBeWrittenSaysSo) {
    // A folder at the file's path makes the file impossible to read at start-up and to write
    // later.
    QDir().mkpath(userConfigFile("default.ini"));  // a folder in the file's place
    MainWindow& w = open();
    ui.said.messages.clear();  // the start-up could not read it either
    w.MISaveDefault->trigger();
    ASSERT_EQ(ui.said.messages.size(), 1);
    EXPECT_EQ(ui.said.messages[0].icon, MessageIcon::Error);
    // The error text itself is not fixed here; it only must not be the success message.
    EXPECT_NE(ui.said.messages[0].text, QStringLiteral("Current options have been saved as default."));
}

TEST_F(ProjectMenuTest, HelpLinksOpenTheShippedPagesAndAboutShowsTheVersion) {
    MainWindow& w = open();
    // Builds the expected local path of a help page under the help folder of the installation.
    auto localFile = [&](const char* name) {
        return w.installFolder().filePath(QStringLiteral("help/") + QString::fromLatin1(name));
    };
    // Nine actions, nine pages in this order: BtnHelp on step 0 and Quick Start give
    // quickstart.html, FAQ gives faq.html, the website and e-mail labels give index.html and
    // contact.html, the three menu items give index, quickstart and contact, and the step 3 help
    // label gives protection-types.html.
    w.BtnHelp->click();
    clickOn(w.PnlStep0->LblQuickStart);
    clickOn(w.PnlStep0->LblFAQ);
    // The questions are a page of the help beside the program, not online.
    EXPECT_EQ(w.PnlStep0->LblFAQ->text(), QStringLiteral("Frequently asked questions (in the help)"));
    clickOn(w.PnlStep0->LblStep0Website);
    clickOn(w.PnlStep0->LblStep0Email);
    w.MIHomePage->trigger();
    w.MIOnlineSupport->trigger();
    w.MIContactUs->trigger();
    w.ShowStep(3);
    clickOn(w.PnlStep3->LblProtectionTypeHelp);
    QStringList opened;
    for (const QUrl& url : ui.openedUrls) opened.append(url.toLocalFile());
    EXPECT_EQ(opened, QStringList({localFile("quickstart.html"), localFile("quickstart.html"),
                                   localFile("faq.html"), localFile("index.html"),
                                   localFile("contact.html"), localFile("index.html"),
                                   localFile("quickstart.html"), localFile("contact.html"),
                                   localFile("protection-types.html")}));

    // The script checks the About dialog's labels while it is shown, then closes it as Accepted.
    ui.dialogScripts.append([](QDialog& dialog) {
        auto* about = qobject_cast<AboutDialog*>(&dialog);
        EXPECT_NE(about, nullptr);
        if (about) {
            EXPECT_EQ(about->ProductName->text(), QStringLiteral("Selvane"));
            EXPECT_EQ(about->Version->text(), QStringLiteral("Version 5.8"));
            EXPECT_EQ(about->LblWebsite->text(), QStringLiteral("Website:"));
            EXPECT_EQ(about->LblContactUs->text(), QStringLiteral("Contact Us:"));
            EXPECT_EQ(about->OKButton->text(), QStringLiteral("OK"));
        }
        return int(QDialog::Accepted);
    });
    w.MIAbout->trigger();
    // The dialog is recorded by its object name.
    EXPECT_EQ(ui.dialogsShown, QStringList{QStringLiteral("TFormAboutBox")});
}

}  // namespace
}  // namespace selvane::testing
