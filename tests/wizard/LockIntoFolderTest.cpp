/*
 * Tests "Lock into folder", where the finish step writes locked copies into a chosen output folder
 * and leaves the sources as they were. Each test opens the main window through the fixture, adds
 * pages, answers the folder picker through scripted folder names, runs the job, then checks the
 * output tree, the closing message, and what the project saves and loads back. One case runs the
 * command line on the same site and compares the files written. rawGet speaks plain HTTP to the
 * local server that Test starts, to probe paths that try to leave the folder. Folders inside the
 * sources, relative folders and the visibility of the choice have their own cases.
 */
#include "WizardFixture.h"

#include "jobs/LockJob.h"
#include "jobs/VerifyPage.h"
#include "support/CliRun.h"
#include "wizard/AddFolderDialog.h"
#include "wizard/FilesStep.h"
#include "lists/FileList.h"
#include "store/ProjectState.h"
#include "wizard/FinishStep.h"
#include "wizard/PasswordStep.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>

#include <sys/stat.h>

namespace selvane::testing {
namespace {

// Fixture adding a window with strong encryption and a single password, for the cases that need
// every file of the site encrypted.
class LockIntoFolderTest : public WizardFixture {
protected:
    // The window with strong encryption (quick to derive) and one password.
    MainWindow& openStrong() {
        MainWindow& w = open();
        w.options().adjust([](OptionSettings& o) {
            o.lock.Encryption = kEncryptionStrong;
            // 100000 is also the count the command-line run reads from fast.ini, so both runs
            // derive keys the same way.
            o.lock.StrongIterations = 100000;
            o.lock.SingleMode = true;
            // The password VerifyLockedPage is given later, and the one written to password.txt
            // for the command line.
            o.lock.SinglePassword = "harbour lights 7";
        });
        return w;
    }
};

// The title appears twice so each page's bytes differ; tests compare sources to this to prove a
// job left them untouched.
QByteArray pageBytes(const QByteArray& title) {
    return "<html><head><title>" + title + "</title></head><body><p>" + title + "</p></body></html>";
}

QString lastMessage(const ScriptedWizardInteraction& ui) {
    // Gives an empty string when nothing was said yet, so checks such as endsWith fail instead of
    // reading last() of an empty list.
    return ui.said.messages.isEmpty() ? QString() : ui.said.messages.last().text;
}

// Every file below a folder, by its path there.
QStringList filesBelow(const QString& folder) {
    QStringList files;
    // Hidden and System are included so that a link or a pipe carried by mistake would show up in
    // the listing.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) files.append(QDir(folder).relativeFilePath(it.next()));
    // Paths are relative and sorted, so two folders compare as plain lists whatever order the
    // iterator walks them in.
    files.sort();
    return files;
}

// A site added with "Add folder" whose pages all lie in sub-folders, its
// images, document and style sheet beside them: "Lock into folder" carries the
// whole site, as the command line does with the same folder, and the closing
// message names what it left out, by reason.
TEST_F(LockIntoFolderTest, AnAddedFolderGoesWholeIntoTheFolderAsOnTheCommandLine) {
    // No page lies at the top of the site; the two pages sit in sub-folders, with the other files
    // beside them.
    work.write(QStringLiteral("site/en/index.html"), pageBytes("Home"));
    work.write(QStringLiteral("site/de/index.html"), pageBytes("Startseite"));
    // The length is given because the literal holds NUL bytes, which would otherwise end the array
    // early.
    work.write(QStringLiteral("site/assets/logo.png"), QByteArray("\x89PNG\r\n\x1a\n\0\0image", 15));
    work.write(QStringLiteral("site/assets/guide.pdf"), "%PDF-1.4 guide");
    work.write(QStringLiteral("site/assets/site.css"), "body { color: #333; }");
    work.write(QStringLiteral("site/favicon.ico"), "icon");
    const QString site = work.filePath(QStringLiteral("site"));
    const QString link = site + QStringLiteral("/assets/elsewhere.txt");
    const QString pipe = site + QStringLiteral("/assets/feed");
    // A symbolic link inside the site whose target lies outside it; the job must leave it out.
    ASSERT_TRUE(QFile::link(work.write(QStringLiteral("outside.txt"), "not of the site"), link));
    // A named pipe is not a regular file; the job must skip it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString out = work.filePath(QStringLiteral("deploy"));

    MainWindow& w = openStrong();
    // Scripted answer for the dialog the Add folder button opens: the site folder, sub-folders
    // included, then OK; the dialog's result is returned as if it had run.
    ui.dialogScripts.append([site](QDialog& dialog) {
        auto& form = dynamic_cast<AddFolderDialog&>(dialog);
        form.CmbFolder->setEditText(site);
        form.ChkIncludeSubFolder->setChecked(true);
        form.BtnOK->click();
        return form.result();
    });
    w.PnlStep1->TbnAddFolder->click();
    // Only the two index.html files are pages, so the list holds two entries although the folder
    // holds more files.
    ASSERT_EQ(w.fileList().count(), 2);
    w.ShowStep(5);
    ui.folderNames = {out};
    w.PnlStep5->BtnOutputFolder->click();
    runJob(w.PnlStep5->BtnCreate);

    const QStringList deployed = filesBelow(out);
    // Every regular file of the site arrives under its own relative path, plus the keys file and
    // the worker the job adds; the link and the pipe are absent.
    EXPECT_EQ(deployed, (QStringList{QStringLiteral("assets/guide.pdf"), QStringLiteral("assets/logo.png"),
                                     QStringLiteral("assets/site.css"), QStringLiteral("de/index.html"),
                                     QStringLiteral("en/index.html"), QStringLiteral("favicon.ico"),
                                     QStringLiteral("selvane-site-keys.json"), QStringLiteral("selvane-site-worker.js")}));
    for (const char* name : {"assets/guide.pdf", "assets/logo.png", "assets/site.css", "favicon.ico",
                             "en/index.html", "de/index.html"}) {
        // Pages and other files alike open with the password, since a strong job into a folder
        // encrypts the whole site.
        EXPECT_TRUE(VerifyLockedPage(out + u'/' + QString::fromLatin1(name), "harbour lights 7", {}).opened()) << name;
    }
    const QString closing = lastMessage(ui);
    // The link is listed under its reason, each left-out path on its own indented line.
    EXPECT_TRUE(closing.contains(QStringLiteral("\r\nLinks, which are never followed (they could bring in files "
                                                "from outside the site):\r\n  ") + link + QStringLiteral("\r\n")))
        << closing.toStdString();
    EXPECT_TRUE(closing.contains(QStringLiteral(":\r\n  ") + pipe)) << closing.toStdString();
    EXPECT_TRUE(closing.contains(QStringLiteral("not a regular file"))) << closing.toStdString();
    // The note here is built with true, where the compatible and in-place runs in this file build
    // it with false.
    EXPECT_TRUE(closing.endsWith(SiteFilesNote(true, JobVoice::Wizard))) << closing.toStdString();

    // The command line on the same folder writes the same files.
    const QString options = work.write(QStringLiteral("fast.ini"), "[SELVANE]\r\nStrongIterations=100000\r\n");
    const QString password = work.write(QStringLiteral("password.txt"), "harbour lights 7\n");
    const QString fromCli = work.filePath(QStringLiteral("deploy-cli"));
    // Same iteration count, same password (the trailing newline of the file included), same source
    // folder, another output folder.
    const CliRun run = runCli(install.path(), {QStringLiteral("lock"), QStringLiteral("--options"), options,
                                               QStringLiteral("--strong"), QStringLiteral("--password-file"), password,
                                               QStringLiteral("--output"), fromCli, site});
    EXPECT_EQ(run.code, cli::kExitPartly) << run.err.toStdString();  // the pipe is not carried
    // Both runs write the same set of files, which is the point of the comparison.
    EXPECT_EQ(filesBelow(fromCli), deployed) << run.out.toStdString() << run.err.toStdString();
}

TEST_F(LockIntoFolderTest, LocksIntoTheChosenFolderAndTheProjectKeepsTheChoice) {
    const QString index = work.write(QStringLiteral("site/index.html"), pageBytes("Home"));
    const QString team = work.write(QStringLiteral("site/about/team.htm"), pageBytes("Team"));
    work.write(QStringLiteral("site/css/site.css"), "body {}");
    const QString out = work.filePath(QStringLiteral("deploy"));

    MainWindow& w = open();
    w.PnlStep2->RdoSinglePassword->click();
    typeInto(w.PnlStep2->EditPassword, QStringLiteral("letmein"));
    w.fileList().add(index);
    w.fileList().add(team);
    w.ShowStep(5);
    FinishStep& step = *w.PnlStep5;
    // A new window locks in place until the user chooses otherwise.
    EXPECT_TRUE(step.RdoLockInPlace->isChecked());
    EXPECT_EQ(caption(step.RdoLockInPlace), QStringLiteral("Lock in place (keep backups beside the pages)"));
    EXPECT_EQ(caption(step.RdoLockIntoFolder), QStringLiteral("Lock into folder:"));

    // Into a folder, but none chosen yet: nothing is locked.
    step.RdoLockIntoFolder->click();
    // Without runJob: the check refuses before any job starts.
    step.BtnCreate->click();
    EXPECT_EQ(lastMessage(ui), QStringLiteral("Please choose the folder to lock into."));
    EXPECT_EQ(TempDir::read(index), pageBytes("Home"));

    // Cleared first, so that the check after choosing the folder proves the choice itself marks
    // the project modified.
    w.project().setModified(false);
    ui.folderNames = {out};
    step.BtnOutputFolder->click();
    EXPECT_EQ(step.EdtOutputFolder->text(), out);
    // Choosing a folder also selects Lock into folder.
    EXPECT_TRUE(step.RdoLockIntoFolder->isChecked());
    EXPECT_TRUE(w.project().isModified());

    runJob(step.BtnCreate);
    // Compatible pages into a folder: the other files are copied as they are,
    // and the closing message says so.
    EXPECT_TRUE(lastMessage(ui).endsWith(QStringLiteral("2 file(s) have been protected.\r\n\r\n") +
                                         SiteFilesNote(false, JobVoice::Wizard)))
        << lastMessage(ui).toStdString();
    // Into a folder no backups are made, so the message names none.
    EXPECT_FALSE(lastMessage(ui).contains(QStringLiteral(".PreLock")));
    EXPECT_EQ(TempDir::read(index), pageBytes("Home"));
    EXPECT_EQ(TempDir::read(team), pageBytes("Team"));
    EXPECT_FALSE(QFileInfo::exists(index + u".PreLock"));
    // In the compatible mode a non-page file is copied byte for byte.
    EXPECT_EQ(TempDir::read(out + u"/css/site.css"), "body {}");
    EXPECT_TRUE(VerifyLockedPage(out + u"/index.html", "letmein", {}).opened());
    EXPECT_TRUE(VerifyLockedPage(out + u"/about/team.htm", "letmein", {}).opened());

    // The view lists the output pages, and Test opens them from the folder,
    // served over http as a web server would.
    QStringList listed;
    for (const LockedFileRow& row : w.lockedRows()) listed.append(row.fullPath());
    // Rows show output paths, not source paths; the team page comes first, so row 1 is the home
    // page.
    EXPECT_EQ(listed, (QStringList{out + u"/about/team.htm", out + u"/index.html"}));
    step.LvwFileShow->setCurrentItem(step.LvwFileShow->topLevelItem(1));
    step.TbnShow->click();
    ASSERT_FALSE(ui.openedUrls.isEmpty());
    EXPECT_EQ(ui.openedUrls.last().scheme(), QStringLiteral("http"));
    // The URL path is relative to the output folder, which the server treats as its root.
    EXPECT_EQ(ui.openedUrls.last().path(), QStringLiteral("/index.html"));

    // Saved with the project and read back with it.
    const QString project = work.filePath(QStringLiteral("site.prj"));
    ui.saveFileNames = {project};
    w.MISaveProjectAs->trigger();
    // A fresh window starts from defaults, which the next check proves before the project is
    // loaded.
    window.reset();
    MainWindow& again = open();
    EXPECT_FALSE(again.PnlStep5->RdoLockIntoFolder->isChecked());
    ui.openFileNames = {project};
    again.MILoadProject->trigger();
    EXPECT_TRUE(again.PnlStep5->RdoLockIntoFolder->isChecked());
    EXPECT_EQ(again.PnlStep5->EdtOutputFolder->text(), out);
    EXPECT_EQ(again.lockTarget(), (LockTarget{true, out}));
    // Loading a project leaves it unmodified, though it sets the choice and the folder.
    EXPECT_FALSE(again.project().isModified());

    // Back to locking in place: the closing message warns about the backups.
    again.ShowStep(5);
    again.PnlStep5->RdoLockInPlace->click();
    // Switching back is a change to the project, like choosing the folder was.
    EXPECT_TRUE(again.project().isModified());
    runJob(again.PnlStep5->BtnCreate);
    EXPECT_TRUE(lastMessage(ui).contains(QStringLiteral("2 file(s) have been protected.")));
    // In place, backups are written beside the pages, so the message warns against uploading them.
    EXPECT_TRUE(lastMessage(ui).contains(QStringLiteral("do not upload them"))) << lastMessage(ui).toStdString();
    EXPECT_TRUE(QFileInfo::exists(index + u".PreLock"));
}

// Strong jobs into a folder encrypt the site's files but the public ones,
// which the project keeps.
TEST_F(LockIntoFolderTest, StrongJobsEncryptTheSitesFilesButThePublicOnes) {
    const QString index = work.write(QStringLiteral("site/index.html"), pageBytes("Home"));
    work.write(QStringLiteral("site/css/site.css"), "body {}");
    work.write(QStringLiteral("site/robots.txt"), "User-agent: *\n");
    const QString out = work.filePath(QStringLiteral("deploy"));

    MainWindow& w = open();
    w.options().adjust([](OptionSettings& o) {
        o.lock.Encryption = kEncryptionStrong;
        o.lock.StrongIterations = 100000;
    });
    w.PnlStep2->RdoSinglePassword->click();
    typeInto(w.PnlStep2->EditPassword, QStringLiteral("harbour lights 7"));
    w.fileList().add(index);
    w.ShowStep(5);
    FinishStep& step = *w.PnlStep5;
    // Public files matter to strong jobs into a folder only.
    EXPECT_FALSE(step.MemoPublicFiles->isVisible());
    ui.folderNames = {out};
    step.BtnOutputFolder->click();
    EXPECT_TRUE(step.MemoPublicFiles->isVisible());
    EXPECT_TRUE(step.LblPublicFiles->text().contains(QStringLiteral("\"Lock into folder\" also encrypts")));
    // Changing the encryption in the options shows or hides the field at once, without leaving the
    // step.
    w.options().adjust([](OptionSettings& o) { o.lock.Encryption = kEncryptionCompatible; });
    EXPECT_FALSE(step.MemoPublicFiles->isVisible());
    w.options().adjust([](OptionSettings& o) { o.lock.Encryption = kEncryptionStrong; });
    EXPECT_TRUE(step.MemoPublicFiles->isVisible());
    w.project().setModified(false);
    // A blank line and a line of only spaces are dropped, leaving a single entry.
    step.MemoPublicFiles->setPlainText(QStringLiteral("robots.txt\n\n  "));
    EXPECT_EQ(w.lockTarget().publicFiles, QStringList{QStringLiteral("robots.txt")});
    EXPECT_TRUE(w.project().isModified());

    runJob(step.BtnCreate);
    // The style sheet is encrypted and robots.txt, named public, is copied as it is.
    EXPECT_TRUE(lastMessage(ui).contains(QStringLiteral("(1 encrypted, 1 as they are)"))) << lastMessage(ui).toStdString();
    EXPECT_EQ(TempDir::read(out + u"/robots.txt"), "User-agent: *\n");
    // An encrypted file starts with this header line instead of its own bytes.
    EXPECT_TRUE(TempDir::read(out + u"/css/site.css").startsWith("selvane-file-2\n"));
    EXPECT_TRUE(VerifyLockedPage(out + u"/css/site.css", "harbour lights 7", {}).opened());
    EXPECT_TRUE(QFileInfo::exists(out + u"/selvane-site-worker.js"));

    const QString project = work.filePath(QStringLiteral("site.prj"));
    ui.saveFileNames = {project};
    w.MISaveProjectAs->trigger();
    window.reset();
    MainWindow& again = open();
    ui.openFileNames = {project};
    again.MILoadProject->trigger();
    // The memo comes back as the cleaned list, without the blank lines typed before.
    EXPECT_EQ(again.PnlStep5->MemoPublicFiles->toPlainText(), QStringLiteral("robots.txt"));
    EXPECT_EQ(again.lockTarget().publicFiles, QStringList{QStringLiteral("robots.txt")});
    EXPECT_FALSE(again.project().isModified());
}

// One GET as a client sends it, the target as it is written (no client
// tidies a "../" away); the status line and the body of the answer.
struct HttpAnswer {
    // Both fields stay empty when no answer came within the time allowed.
    QByteArray status;
    QByteArray body;
};

// Uses a bare socket so the target reaches the server exactly as written, encoded dots included.
HttpAnswer rawGet(quint16 port, const QByteArray& target) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // Gives up after 5 seconds without a connection, returning an empty answer.
    if (!QTest::qWaitFor([&socket] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000)) return {};
    // Connection: close lets the server end the socket after its answer, which also ends the wait
    // below.
    socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray reply;
    // Complete once the head has ended and the body has its full Content-Length; e.g. a head
    // ending at 38 with length 7 needs 38 + 4 + 7 = 49 bytes.
    const auto complete = [&reply] {
        const qsizetype end = reply.indexOf("\r\n\r\n");
        if (end < 0) return false;
        // Lower-cased so the header name matches whatever case the server writes.
        const QByteArray head = reply.left(end).toLower();
        const qsizetype length = head.indexOf("content-length:");
        // Without a length the answer counts as complete only when the server closes the socket.
        if (length < 0) return false;
        const qsizetype lineEnd = head.indexOf("\r\n", length);
        // 15 is the length of "content-length:", so the number starts right after it.
        const int size = head.mid(length + 15, lineEnd < 0 ? -1 : lineEnd - length - 15).trimmed().toInt();
        return reply.size() >= end + 4 + size;
    };
    // qWaitFor runs the event loop, which lets readAll pick up what has arrived on each pass.
    const bool answered = QTest::qWaitFor([&] {
        reply += socket.readAll();
        return complete() || socket.state() == QAbstractSocket::UnconnectedState;
    }, 5000);
    if (!answered) return {};
    const qsizetype end = reply.indexOf("\r\n\r\n");
    // The status is the first line; the body is everything after the blank line ending the head.
    return {reply.left(reply.indexOf("\r\n")), end < 0 ? QByteArray() : reply.mid(end + 4)};
}

// Test of a folder locked into serves that folder on 127.0.0.1, so that the
// site's worker runs, and nothing outside it; the server ends with the window.
TEST_F(LockIntoFolderTest, TestServesTheFolderLockedIntoAndNothingOutsideIt) {
    const QString index = work.write(QStringLiteral("site/index.html"), pageBytes("Home"));
    work.write(QStringLiteral("site/css/site.css"), "body {}");
    const QString out = work.filePath(QStringLiteral("deploy"));
    work.write(QStringLiteral("secret.txt"), "beside the folder");
    MainWindow& w = openStrong();
    w.fileList().add(index);
    w.ShowStep(5);
    ui.folderNames = {out};
    w.PnlStep5->BtnOutputFolder->click();
    runJob(w.PnlStep5->BtnCreate);
    // The link is made after the job, so the job has no chance to skip it; only the server can
    // refuse it.
    ASSERT_TRUE(QFile::link(work.filePath(QStringLiteral("secret.txt")), out + QStringLiteral("/leak.txt")));

    w.PnlStep5->LvwFileShow->setCurrentItem(w.PnlStep5->LvwFileShow->topLevelItem(0));
    w.PnlStep5->TbnShow->click();
    ASSERT_FALSE(ui.openedUrls.isEmpty());
    const QUrl opened = ui.openedUrls.last();
    EXPECT_EQ(opened.scheme(), QStringLiteral("http"));
    EXPECT_EQ(opened.host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(opened.path(), QStringLiteral("/index.html"));
    // The port comes from the opened URL, since the server's port is known only from that URL.
    const auto port = static_cast<quint16>(opened.port());

    // Files of the folder are served as they are; a way out of it is refused,
    // whether the server or the address parser tidies it first.
    struct Row {
        QByteArray target;
        QByteArray body;  // the file's bytes; empty: not served
    };
    // Plain, tidied by a path parser, percent-encoded and mixed-case encoded ways out, a link, and
    // a missing page.
    const QList<Row> rows{
        {"/index.html", TempDir::read(out + u"/index.html")},
        {"/", TempDir::read(out + u"/index.html")},
        {"/css/site.css", TempDir::read(out + u"/css/site.css")},
        {"/selvane-site-worker.js", TempDir::read(out + u"/selvane-site-worker.js")},
        {"/../secret.txt", {}},
        {"/css/../../secret.txt", {}},
        {"/%2e%2e/secret.txt", {}},
        {"/css/%2E%2E%2F..%2Fsecret.txt", {}},
        {"/leak.txt", {}},
        {"/missing.html", {}},
    };
    for (const Row& row : rows) {
        const HttpAnswer answer = rawGet(port, row.target);
        if (row.body.isEmpty()) {
            // 403 or 404 are both accepted, as either refuses the file.
            EXPECT_TRUE(answer.status == "HTTP/1.1 403 Forbidden" || answer.status == "HTTP/1.1 404 Not Found")
                << row.target.constData() << ": " << answer.status.constData();
        } else {
            EXPECT_EQ(answer.status, "HTTP/1.1 200 OK") << row.target.constData();
            EXPECT_EQ(answer.body, row.body) << row.target.constData();
        }
        // Whatever the status, the secret's contents never appear in an answer.
        EXPECT_FALSE(answer.body.contains("beside the folder")) << row.target.constData();
    }
    // A link inside the folder is refused outright, not reported as missing.
    EXPECT_EQ(rawGet(port, "/leak.txt").status, "HTTP/1.1 403 Forbidden");
    // Only 127.0.0.1 listens: a server on every address would take ::1 too.
    QTcpSocket otherAddress;
    otherAddress.connectToHost(QHostAddress::LocalHostIPv6, port);
    EXPECT_FALSE(otherAddress.waitForConnected(1000));

    // Destroying the window stops the server, so its port no longer accepts.
    window.reset();
    QTcpSocket afterwards;
    afterwards.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_FALSE(afterwards.waitForConnected(2000));
}

TEST_F(LockIntoFolderTest, AFolderInsideTheSourcesIsRefused) {
    const QString index = work.write(QStringLiteral("site/index.html"), pageBytes("Home"));
    MainWindow& w = open();
    w.PnlStep2->RdoSinglePassword->click();
    typeInto(w.PnlStep2->EditPassword, QStringLiteral("letmein"));
    w.fileList().add(index);
    w.ShowStep(5);
    ui.folderNames = {work.filePath(QStringLiteral("site/out"))};
    w.PnlStep5->BtnOutputFolder->click();
    // Clicked directly: the check refuses before any job starts, so no folder is created.
    w.PnlStep5->BtnCreate->click();
    EXPECT_TRUE(lastMessage(ui).contains(QStringLiteral("lies inside the source folder")))
        << lastMessage(ui).toStdString();
    EXPECT_EQ(TempDir::read(index), pageBytes("Home"));
    EXPECT_FALSE(QFileInfo::exists(work.filePath(QStringLiteral("site/out"))));
}

TEST_F(LockIntoFolderTest, ARelativeFolderIsTakenFromTheProjectsFolderOrRefused) {
    const QString index = work.write(QStringLiteral("site/index.html"), pageBytes("Home"));
    const QString besideProject = work.filePath(QStringLiteral("projects/deploy"));
    // Where a relative folder would land if taken from the current directory; it must not exist
    // before or after.
    const QString besideProgram = QDir::current().absoluteFilePath(QStringLiteral("deploy"));
    ASSERT_FALSE(QFileInfo::exists(besideProgram));
    MainWindow& w = open();
    w.PnlStep2->RdoSinglePassword->click();
    typeInto(w.PnlStep2->EditPassword, QStringLiteral("letmein"));
    w.fileList().add(index);
    w.ShowStep(5);
    FinishStep& step = *w.PnlStep5;
    step.RdoLockIntoFolder->click();
    typeInto(step.EdtOutputFolder, QStringLiteral("deploy"));
    // The typed folder is kept as typed, not made absolute.
    ASSERT_EQ(w.lockTarget(), (LockTarget{true, QStringLiteral("deploy")}));

    // No project file yet: nothing to take the folder from.
    step.BtnCreate->click();
    // No job starts, so nothing runs in the background to create the folder later.
    EXPECT_FALSE(w.jobRunning());
    EXPECT_TRUE(lastMessage(ui).startsWith(QStringLiteral("The folder to lock into, \"deploy\", is not a full path.")))
        << lastMessage(ui).toStdString();
    EXPECT_FALSE(QFileInfo::exists(besideProgram));
    EXPECT_EQ(TempDir::read(index), pageBytes("Home"));

    // Saved in projects/: the pages go to projects/deploy, wherever the program runs.
    QDir().mkpath(work.filePath(QStringLiteral("projects")));
    ui.saveFileNames = {work.filePath(QStringLiteral("projects/site.prj"))};
    // Once a project file exists, the relative folder is resolved against that file's folder.
    w.MISaveProjectAs->trigger();
    runJob(step.BtnCreate);
    EXPECT_TRUE(lastMessage(ui).contains(QStringLiteral("1 file(s) have been protected."))) << lastMessage(ui).toStdString();
    EXPECT_TRUE(VerifyLockedPage(besideProject + u"/index.html", "letmein", {}).opened());
    EXPECT_FALSE(QFileInfo::exists(besideProgram));
    EXPECT_EQ(TempDir::read(index), pageBytes("Home"));
    // The project keeps the folder as it was typed.
    EXPECT_EQ(w.lockTarget().folder, QStringLiteral("deploy"));
}

TEST_F(LockIntoFolderTest, TheChoiceIsShownOnTheLockPathOnly) {
    MainWindow& w = open();
    w.ShowStep(5);
    EXPECT_TRUE(w.PnlStep5->RdoLockIntoFolder->isVisible());
    // Off the lock path the choice and the folder field are both hidden.
    w.PnlStep5->showLockPath(false);
    EXPECT_FALSE(w.PnlStep5->RdoLockIntoFolder->isVisible());
    EXPECT_FALSE(w.PnlStep5->EdtOutputFolder->isVisible());
}

}  // namespace
}  // namespace selvane::testing
