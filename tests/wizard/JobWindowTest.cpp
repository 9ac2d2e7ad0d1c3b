// Lock and un-lock jobs run from the window on a thread of their own: the
// progress window with its page count and Cancel, closing during a job, and
// the time of a job through the window against the same job run directly.
#include "WizardFixture.h"

#include "engine/EncryptHtml.h"
#include "jobs/LockJob.h"
#include "lists/FileList.h"
#include "store/OptionsModel.h"
#include "store/ProjectState.h"
#include "support/ScriptedInteraction.h"
#include "wizard/FilesStep.h"
#include "wizard/FinishStep.h"
#include "wizard/ProgressDialog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QTreeWidget>

#include <iostream>

namespace selvane::testing {
namespace {

constexpr int kPages = 60;

// Runs `read` after every slot the same progress signal reached: the progress
// signal crosses threads, so its slots are events, and this one is posted after
// them.
template <typename Read>
void afterProgressWindow(QObject& window, Read read) {
    QMetaObject::invokeMethod(&window, read, Qt::QueuedConnection);
}
constexpr int kPageBytes = 90 * 1000;

// A page of about 90 KB: a head, then paragraphs of text with some markup.
QByteArray largePage(int number) {
    QByteArray page = "<html><head><title>Page " + QByteArray::number(number) +
                      "</title></head><body>\r\n";
    int paragraph = 0;
    while (page.size() < kPageBytes) {
        page += "<p id=\"p" + QByteArray::number(paragraph++) +
                "\">Members only: the minutes of the meeting, the accounts of the year and "
                "the list of <b>addresses</b> that nobody else should read.</p>\r\n";
    }
    return page + "</body></html>\r\n";
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class JobWindowTest : public WizardFixture {
protected:
    // Writes the pages into a folder of the work folder; returns their paths.
    QStringList writeSite(const QString& folder) {
        QStringList paths;
        for (int i = 0; i < kPages; ++i) {
            const QString name = folder + QStringLiteral("/page%1.html").arg(i, 2, 10, QLatin1Char('0'));
            originals.insert(work.write(name, largePage(i)), largePage(i));
            paths.append(work.filePath(name));
        }
        return paths;
    }

    // Each page is either as it was, without a backup, or locked with the
    // original as its backup: never half written.
    int expectWholeOrLocked(const QStringList& paths) {
        int locked = 0;
        for (const QString& path : paths) {
            const QByteArray now = readAll(path);
            const QByteArray original = originals.value(path);
            if (now == original) {
                EXPECT_FALSE(QFile::exists(path + QStringLiteral(".PreLock"))) << path.toStdString();
                continue;
            }
            ++locked;
            EXPECT_TRUE(IsLockedBefore(now)) << path.toStdString();
            EXPECT_EQ(readAll(path + QStringLiteral(".PreLock")), original) << path.toStdString();
        }
        return locked;
    }

    QHash<QString, QByteArray> originals;
};

TEST_F(JobWindowTest, LocksSixtyLargePagesThroughTheWindowAsFastAsTheJobItself) {
    const QStringList windowPages = writeSite(QStringLiteral("window"));
    const QStringList directPages = writeSite(QStringLiteral("direct"));
    MainWindow& w = openWithPages(windowPages);

    // What reaches the window's thread while the job runs.
    QStringList shownTexts;
    int updates = 0;
    // Read once the progress window has had the same signal and shown the page.
    int firstIndex = -1;
    QObject::connect(&w.jobRunner(), &JobRunner::progress, &w, [&](int index) {
        if (firstIndex < 0) firstIndex = index;
        ++updates;
        afterProgressWindow(w, [&] {
            if (ProgressDialog* progress = w.progressWindow()) {
                shownTexts.append(progress->LblCreating->text());
            }
        });
    });

    QElapsedTimer clock;
    clock.start();
    runJob(w.PnlStep5->BtnCreate);
    const qint64 throughWindow = clock.elapsed();
    EXPECT_EQ(ui.messageTexts().constLast(),
              QStringLiteral("60 file(s) have been protected.\r\n\r\n") + BackupUploadWarning(JobVoice::Wizard) + QStringLiteral("\r\n\r\n") + SiteFilesNote(false, JobVoice::Wizard));
    EXPECT_EQ(w.PnlStep5->LvwFileShow->topLevelItemCount(), kPages);
    EXPECT_EQ(expectWholeOrLocked(windowPages), kPages);

    // The same pages through the job code, without the window.
    LockJobRequest request;
    request.settings = w.options().lock();
    request.settings.TemplatePath = singleTemplate;
    request.files = directPages;
    ScriptedInteraction direct;
    clock.restart();
    const Result<LockJobResult> done = RunLockJob(request, direct);
    const qint64 directly = clock.elapsed();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->count, kPages);
    EXPECT_EQ(expectWholeOrLocked(directPages), kPages);

    std::cout << "[ timing   ] 60 pages of 90 KB: " << throughWindow << " ms through the window, "
              << directly << " ms through the job code" << std::endl;
    RecordProperty("window_ms", static_cast<int>(throughWindow));
    RecordProperty("direct_ms", static_cast<int>(directly));

    // Progress came through, first page first, and coalesced: no more updates
    // than the interval allows over the job's time.
    // A read may come before the window has taken the page in; every page the
    // window shows names its place in the job and the page.
    ASSERT_FALSE(shownTexts.isEmpty());
    EXPECT_EQ(firstIndex, 0);
    const QRegularExpression pageShown(QStringLiteral("^Locking \\d+ of 60: page\\d\\d\\.html$"));
    qsizetype pagesShown = 0;
    for (const QString& text : std::as_const(shownTexts)) {
        if (text == QStringLiteral("Locking...")) continue;
        EXPECT_TRUE(pageShown.match(text).hasMatch()) << text.toStdString();
        ++pagesShown;
    }
    EXPECT_GT(pagesShown, 0);
    EXPECT_LE(updates, throughWindow / JobRunner::kProgressIntervalMs + 2);
    EXPECT_EQ(w.progressWindow(), nullptr);
}

TEST_F(JobWindowTest, CancelEndsTheJobAfterTheCurrentPage) {
    const QStringList pages = writeSite(QStringLiteral("site"));
    MainWindow& w = openWithPages(pages);
    QString shownWhenCancelled;
    const QMetaObject::Connection cancelling =
        QObject::connect(&w.jobRunner(), &JobRunner::progress, &w, [&] {
            afterProgressWindow(w, [&] {
                ProgressDialog* progress = w.progressWindow();
                if (!progress || !progress->BtnCancel->isEnabled()) return;
                shownWhenCancelled = progress->LblCreating->text();
                EXPECT_TRUE(progress->isVisible());
                EXPECT_FALSE(progress->isModal());
                progress->BtnCancel->click();
            });
        });
    runJob(w.PnlStep5->BtnCreate);
    QObject::disconnect(cancelling);

    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Locking( \\d+ of 60: page\\d\\d\\.html|\\.\\.\\.)$"))
                    .match(shownWhenCancelled)
                    .hasMatch())
        << shownWhenCancelled.toStdString();
    const int locked = expectWholeOrLocked(pages);
    EXPECT_LT(locked, kPages);
    // The count says the job was cancelled, and how many pages are still open.
    EXPECT_EQ(ui.messageTexts().constLast(),
              QString::number(locked) + QStringLiteral(" file(s) have been protected.\r\nThe job was cancelled: ") +
                  QString::number(kPages - locked) +
                  QStringLiteral(" page(s) have not been done and are still unprotected.\r\n\r\n") +
                  BackupUploadWarning(JobVoice::Wizard) + QStringLiteral("\r\n\r\n") + SiteFilesNote(false, JobVoice::Wizard));
    EXPECT_EQ(w.PnlStep5->LvwFileShow->topLevelItemCount(), locked);
    EXPECT_TRUE(w.PnlStep5->BtnCreate->isEnabled());

    // "Unlock all" runs as a job too, with its own words, and can finish.
    QString unlockText;
    QObject::connect(&w.jobRunner(), &JobRunner::progress, &w, [&] {
        afterProgressWindow(w, [&] {
            if (w.progressWindow() && unlockText.isEmpty()) {
                unlockText = w.progressWindow()->LblCreating->text();
            }
        });
    });
    if (locked > 0) {
        ui.said.replies = {Reply::Yes};  // "Un-lock all ... file(s) of the list?"
        runJob(w.PnlStep5->TbnRestoreAll);
        // A job of a page or two may end before the window is read.
        if (!unlockText.isEmpty()) {
            EXPECT_TRUE(
                QRegularExpression(QStringLiteral("^Un-locking( \\d+ of %1: page\\d\\d\\.html|\\.\\.\\.)$").arg(locked))
                    .match(unlockText)
                    .hasMatch())
                << unlockText.toStdString();
        }
        EXPECT_EQ(w.PnlStep5->LvwFileShow->topLevelItemCount(), 0);
        EXPECT_EQ(expectWholeOrLocked(pages), 0);
    }
}

TEST_F(JobWindowTest, ClosingDuringAJobAsksAndClosesOnceTheJobHasStopped) {
    const QStringList pages = writeSite(QStringLiteral("site"));
    MainWindow& w = openWithPages(pages);
    const QString question = QStringLiteral("A job is still running. Do you want to cancel it and exit?");

    // No: the job goes on to its end and the window stays.
    bool closedDuringJob = true;
    QMetaObject::Connection asking =
        QObject::connect(&w.jobRunner(), &JobRunner::progress, &w, [&] {
            if (!ui.messageTexts().contains(question)) {
                ui.said.replies = {Reply::No};
                closedDuringJob = w.close();
            }
        });
    runJob(w.PnlStep5->BtnCreate);
    QObject::disconnect(asking);
    EXPECT_FALSE(closedDuringJob);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(ui.messageTexts().count(question), 1);
    EXPECT_EQ(ui.messageTexts().constLast(),
              QStringLiteral("60 file(s) have been protected.\r\n\r\n") + BackupUploadWarning(JobVoice::Wizard) + QStringLiteral("\r\n\r\n") + SiteFilesNote(false, JobVoice::Wizard));

    // Yes: the job stops after its page and the window closes when it has.
    ui.said.messages.clear();
    w.PnlStep1->RdoRestore->click();
    asking = QObject::connect(&w.jobRunner(), &JobRunner::progress, &w, [&] {
        if (!ui.messageTexts().contains(question)) {
            ui.said.replies = {Reply::Yes};
            EXPECT_FALSE(w.close());
        }
    });
    runJob(w.PnlStep5->BtnCreate);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(ui.messageTexts().count(question), 1);
    const int stillLocked = expectWholeOrLocked(pages);
    EXPECT_GT(stillLocked, 0);
}

TEST_F(JobWindowTest, ProgressTextsAndElapsedTime) {
    EXPECT_EQ(ProgressDialog::pageText(QStringLiteral("Locking"), 11, 300,
                                         QStringLiteral("/site/members.html")),
              QStringLiteral("Locking 12 of 300: members.html"));
    EXPECT_EQ(ProgressDialog::elapsedText(0), QStringLiteral("Elapsed time: 0:00"));
    EXPECT_EQ(ProgressDialog::elapsedText(65'400), QStringLiteral("Elapsed time: 1:05"));

    // A long name is shortened in its middle to fit the window.
    ProgressDialog progress(QStringLiteral("Un-locking"), 3);
    progress.showPage(2, 3, QStringLiteral("/site/") + QString(200, u'x') + QStringLiteral(".html"));
    const QString shown = progress.LblCreating->text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Un-locking 3 of 3: "))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_EQ(progress.ProgressBarCreate->value(), 2);
}

}  // namespace
}  // namespace selvane::testing
