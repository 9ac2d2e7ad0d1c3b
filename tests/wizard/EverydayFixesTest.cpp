// Small things of everyday use: where the find window stands, what step 5 shows
// after the path changes, the properties' size, the links and the About box,
// and the window frame.
#include "WizardFixture.h"

#include "jobs/LockedFileRow.h"
#include "lists/FileList.h"
#include "store/OptionsModel.h"
#include "lists/UserList.h"
#include "wizard/ClickLabel.h"
#include "wizard/FilesStep.h"
#include "wizard/FinishStep.h"
#include "wizard/PasswordStep.h"
#include "wizard/AboutDialog.h"
#include "wizard/FilePropertiesDialog.h"
#include "wizard/FindUserDialog.h"
#include "wizard/UserListPanel.h"
#include "wizard/WelcomeStep.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

namespace selvane::testing {
namespace {

using EverydayFixesTest = WizardFixture;

TEST_F(EverydayFixesTest, TheFindWindowKeepsClearOfTheRowItSelects) {
    MainWindow& w = open();
    w.ShowStep(2);
    w.PnlStep2->RdoUserPassword->click();
    auto* panel = w.findChild<UserListPanel*>();
    ASSERT_NE(panel, nullptr);
    // Twelve extra users make the list long enough for the searches below to select rows far
    // apart.
    for (int i = 0; i < 12; ++i) {
        w.userList().InsertUser({"user" + QByteArray::number(i + 10), "pw", {}, {}, {}});
    }
    panel->TbnFindUser->click();
    FindUserDialog& find = *panel->FormFindUser;
    // Waiting until the window is exposed gives it a real frame geometry to compare.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&find));
    // Wherever it was put, it is moved off every row it selects.
    QTableView* list = panel->LvwUserList;
    // Each needle selects a different row, and after each search the find window's frame must not
    // overlap that row.
    for (const char* needle : {"user10", "user14", "user18", "user21"}) {
        typeInto(find.EditTextToFind, QString::fromLatin1(needle));
        find.BtnFindNext->click();
        const int row = panel->selectedRow();
        ASSERT_GE(row, 0) << needle;
        const QRect cell = list->visualRect(w.userList().index(row, 0));
        // The row rectangle is taken in global coordinates across the full viewport width. This
        // checks the window against the whole row, not just its first cell.
        const QRect rowOnScreen(list->viewport()->mapToGlobal(QPoint(0, cell.top())),
                                QSize(list->viewport()->width(), cell.height()));
        EXPECT_FALSE(find.frameGeometry().intersects(rowOnScreen)) << needle;
    }
    find.BtnCancel->click();
}

TEST_F(EverydayFixesTest, ChangingThePathClearsTheRowsOfTheOtherPathsJob) {
    const QString page = work.write(QStringLiteral("site/a.html"), "<html><body>A</body></html>");
    MainWindow& w = open();
    // Single-password mode with a password lets the create job run on the one page.
    w.options().adjust([](OptionSettings& o) {
        o.lock.SingleMode = true;
        o.lock.SinglePassword = "pw";
    });
    w.fileList().add(page);
    w.ShowStep(5);
    runJob(w.PnlStep5->BtnCreate);
    ASSERT_EQ(w.PnlStep5->LvwFileShow->topLevelItemCount(), 1);

    w.ShowStep(1);
    w.PnlStep1->RdoRestore->click();
    // Switching step 1 to restore clears both the rows that step 5 shows and the window's locked
    // rows.
    EXPECT_EQ(w.PnlStep5->LvwFileShow->topLevelItemCount(), 0);
    EXPECT_TRUE(w.lockedRows().isEmpty());
    // Choosing the path already chosen keeps them.
    runJob(w.PnlStep5->BtnCreate);
    // Running the job again puts one row back, so that the next click can check it is kept.
    ASSERT_EQ(w.PnlStep5->LvwFileShow->topLevelItemCount(), 1);
    // Clicking the restore button that is already checked is not a change of path, so the rows
    // stay.
    w.PnlStep1->RdoRestore->click();
    EXPECT_EQ(w.PnlStep5->LvwFileShow->topLevelItemCount(), 1);
}

TEST_F(EverydayFixesTest, TheFileListShowsSmallSizesAndTheSizesAfterAJob) {
    const QString page = work.write(QStringLiteral("site/a.html"), "<html><body>A</body></html>");
    MainWindow& w = openWithPages({page});
    const QAbstractItemModel* shown = w.PnlStep1->LvwFileList->model();
    const auto sizeCell = [shown] { return shown->index(0, FileList::SizeColumn).data().toString(); };
    // The 27-byte page is shown as a plain byte count.
    EXPECT_EQ(sizeCell(), QStringLiteral("27 bytes"));
    runJob(w.PnlStep5->BtnCreate);
    const qint64 locked = QFileInfo(page).size();
    // The locked page is over 1000 bytes, so the cell switches to an SI-formatted size with one
    // decimal.
    ASSERT_GT(locked, 1000);
    EXPECT_EQ(sizeCell(), QLocale().formattedDataSize(locked, 1, QLocale::DataSizeSIFormat));
    EXPECT_EQ(w.fileList().sizeAt(0), locked);
}

TEST_F(EverydayFixesTest, PropertiesGiveASmallSizeOnce) {
    // Sizes under 4096 bytes are shown as a byte count only. 4096 bytes is shown in KiB with the
    // exact count in brackets.
    const struct {
        int bytes;
        QString shown;
    } rows[] = {
        {747, QStringLiteral("747 bytes")},
        {0, QStringLiteral("0 bytes")},
        {4096, QStringLiteral("4.00 KiB (4,096 bytes)")},
    };
    const QLocale before;
    // A fixed US English locale makes the separators in "4,096" and "4.00" predictable. The
    // previous default is put back after the loop.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const auto& row : rows) {
        // Each file is named after its size, so every row writes a fresh file.
        const QString path = work.write(QStringLiteral("f%1.html").arg(row.bytes), QByteArray(row.bytes, 'x'));
        FilePropertiesDialog properties;
        properties.showFile(path);
        EXPECT_EQ(properties.LblSize->text(), row.shown) << row.bytes;
    }
    QLocale::setDefault(before);
}

TEST_F(EverydayFixesTest, LinksNameThePagesAndALongInstallationPathWidensNothing) {
    // Three 30-character folder levels make the installation path more than 90 characters long.
    // This path is used to check that the About box stays under 600 pixels wide.
    const QString deep = install.filePath(QString(30, u'd') + QStringLiteral("/") + QString(30, u'e') +
                                          QStringLiteral("/") + QString(30, u'f'));
    WizardEnvironment environment;
    environment.installFolder = InstallFolder(deep);
    environment.ui = &ui;
    environment.userConfig = UserConfig(userConfigPath());
    // The window is built by hand instead of through open(), so that it can be given the deep
    // installation folder.
    window = std::make_unique<MainWindow>(environment);
    MainWindow& w = *window;
    EXPECT_EQ(w.PnlStep0->LblStep0Website->text(), QStringLiteral("Selvane Help"));
    EXPECT_EQ(w.PnlStep0->LblStep0Email->text(), QStringLiteral("How to reach us"));
    // The contact link names its page in the tooltip, not in the label text.
    EXPECT_TRUE(w.PnlStep0->LblStep0Email->toolTip().contains(QStringLiteral("contact.html")));

    AboutDialog& about = *w.AboutBox;
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    EXPECT_LT(about.width(), 600);
    EXPECT_EQ(about.LblContactAddress->text(), QStringLiteral("How to reach us"));
    about.hide();
}

TEST_F(EverydayFixesTest, TheMainWindowCanBeMaximised) {
    MainWindow& w = open();
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    w.showMaximized();
    // The short wait lets the window system apply the maximised state before it is read.
    QTest::qWait(50);
    EXPECT_TRUE(w.isMaximized());
}

}  // namespace
}  // namespace selvane::testing
