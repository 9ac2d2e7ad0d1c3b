#pragma once

#include "ScriptedWizardInteraction.h"
#include "lists/FileList.h"
#include "store/OptionsModel.h"
#include "store/ProjectState.h"
#include "support/TempDir.h"
#include "wizard/MainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace selvane::testing {

// A main window over an installation folder of its own (one login template in
// each template folder), recent projects in a settings file of the test, and
// every message answered by the script. The window is shown, so clicks land
// where a user's would.
class WizardFixture : public ::testing::Test {
protected:
    void SetUp() override {
        singleTemplate = install.write(
            QStringLiteral("style/singleuser/classic.htm"),
            "<html><body><form name=htform><input type=password name=qvpwd></form></body></html>");
        multiTemplate = install.write(QStringLiteral("style/multiusers/classic.htm"),
                                      "<html><body><form name=htform><input name=qvusr>"
                                      "<input type=password name=qvpwd></form></body></html>");
    }

    void TearDown() override {
        window.reset();
        EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty())
            << "top-level widgets left: " << QApplication::topLevelWidgets().size();
    }

    // The window on its last step, ready to lock these pages with one password.
    MainWindow& openWithPages(const QStringList& paths) {
        MainWindow& w = open();
        w.options().adjust([](OptionSettings& o) {
            o.lock.SingleMode = true;
            o.lock.SinglePassword = "members";
        });
        w.fileList().addAll(paths);
        w.project().setModified(false);
        w.ShowStep(5);
        return w;
    }

    // The window of the installation at installPath (empty: the test's own).
    MainWindow& open(const QString& installPath = {}) {
        WizardEnvironment environment;
        environment.installFolder = InstallFolder(installPath.isEmpty() ? install.path() : installPath);
        environment.ui = &ui;
        environment.userConfig = UserConfig(userConfigPath());
        const QString recentFile = work.filePath(QStringLiteral("recent.ini"));
        environment.recentSettings = [recentFile] {
            return std::make_unique<QSettings>(recentFile, QSettings::IniFormat);
        };
        window = std::make_unique<MainWindow>(environment);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }

    // The user's own settings folder of the test; made when first written.
    QString userConfigPath() const { return work.filePath(QStringLiteral("user-config")); }
    QString userConfigFile(const char* name) const {
        return userConfigPath() + u'/' + QString::fromLatin1(name);
    }

    template <typename T>
    T* find(const char* name) const {
        T* child = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    // A button's caption as it shows, without its mnemonic marker.
    static QString caption(const QAbstractButton* button) {
        QString text = button->text();
        return text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    }

    // The title as the window shows it, with the unsaved-changes mark resolved.
    static QString shownTitle(const QWidget& widget) {
        return widget.windowHandle() ? widget.windowHandle()->title() : QString();
    }

    // Clicks a box or button on its indicator, where a user aims.
    static void clickOn(QWidget* widget) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(6, widget->height() / 2));
    }

    // Presses a button that starts a job, and waits until the job has ended and
    // the window shows its rows.
    void runJob(QAbstractButton* button) {
        QSignalSpy ended(window.get(), &MainWindow::jobFinished);
        button->click();
        ASSERT_TRUE(window->jobRunning() || !ended.isEmpty()) << "no job started";
        if (ended.isEmpty()) {
            ASSERT_TRUE(ended.wait(120000)) << "the job did not end";
        }
    }

    // Replaces an edit's text as a user does: select all, delete, type.
    static void typeInto(QLineEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    TempDir install;
    TempDir work;
    QString singleTemplate;
    QString multiTemplate;
    ScriptedWizardInteraction ui;
    std::unique_ptr<MainWindow> window;
};

}  // namespace selvane::testing
