/*
 * Tests RecentProjects, the list of recently opened project paths. add moves a path to the front,
 * drops other spellings of it and emits changed. write stores at most five paths under the keys
 * Recent0, Recent1 and so on, and read loads them back in order. checkRecentProject reports a
 * missing file through the interaction. The fixture points QSettings' per-user locations for both
 * formats at a temporary folder, so openUserSettings and the plain INI file used here both land
 * there.
 */
#include "base/UserInteraction.h"
#include "store/RecentProjects.h"
#include "support/QtPrinting.h"
#include "support/ScriptedInteraction.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

using namespace selvane;
using namespace Qt::Literals::StringLiterals;
using selvane::testing::ScriptedInteraction;
using selvane::testing::TempDir;

namespace {

// Points the per-user settings of this process at a temporary folder, so the
// tests never touch the user's own.
class RecentProjectsTest : public ::testing::Test {
protected:
    RecentProjectsTest() {
        // Both formats are redirected, so whichever format openUserSettings uses stays inside the
        // folder.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    }
    ~RecentProjectsTest() override {
        // Anything later in this process must not fall back to the real folder.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QDir::tempPath());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QDir::tempPath());
    }
    // Each call opens a new QSettings on the same INI file. The tests drop one instance before
    // opening the next, so what it wrote is on disk when the next one reads.
    std::unique_ptr<QSettings> fileSettings() const {
        return std::make_unique<QSettings>(dir.filePath(u"recent.ini"_s), QSettings::IniFormat);
    }
    TempDir dir;
};

// The empty list is disabled. Adding /P/ONE.prj replaces /p/one.prj because paths are compared
// without case, and the latest spelling wins. changed fires once per add, three times in all.
TEST_F(RecentProjectsTest, AddingPutsThePathFirstAndDropsItsOtherSpellings) {
    RecentProjects recent;
    int changes = 0;
    QObject::connect(&recent, &RecentProjects::changed, [&] { ++changes; });
    EXPECT_FALSE(recent.isEnabled());
    recent.add(u"/p/one.prj"_s);
    recent.add(u"/p/two.prj"_s);
    recent.add(u"/P/ONE.prj"_s);
    EXPECT_EQ(recent.paths(), (QStringList{u"/P/ONE.prj"_s, u"/p/two.prj"_s}));
    EXPECT_TRUE(recent.isEnabled());
    EXPECT_EQ(changes, 3);
}

// All six paths stay in memory, newest first, but write stores only the first five, so the oldest
// (/p/1.prj) is lost on reading.
TEST_F(RecentProjectsTest, SixProjectsStayInTheMenuButOnlyFiveAreStored) {
    RecentProjects recent;
    for (int i = 1; i <= 6; ++i) recent.add(u"/p/%1.prj"_s.arg(i));
    EXPECT_EQ(recent.paths().size(), 6);
    {
        const std::unique_ptr<QSettings> settings = fileSettings();
        EXPECT_TRUE(recent.write(*settings));
    }
    RecentProjects next;
    next.read(*fileSettings());
    EXPECT_EQ(next.paths(),
              (QStringList{u"/p/6.prj"_s, u"/p/5.prj"_s, u"/p/4.prj"_s, u"/p/3.prj"_s, u"/p/2.prj"_s}));
    EXPECT_EQ(fileSettings()->value(u"Recent0"_s).toString(), u"/p/6.prj"_s);
}

// read stops at Recent2, the first missing key, so Recent3 is never reached. Writing a one-entry
// list overwrites Recent0 and leaves Recent1 in place, which is why /b.prj comes back after
// /z.prj.
TEST_F(RecentProjectsTest, ReadingStopsAtTheFirstMissingValueAndWritingNeverDeletes) {
    {
        const std::unique_ptr<QSettings> settings = fileSettings();
        settings->setValue(u"Recent0"_s, u"/a.prj"_s);
        settings->setValue(u"Recent1"_s, u"/b.prj"_s);
        settings->setValue(u"Recent3"_s, u"/d.prj"_s);
    }
    RecentProjects recent;
    recent.read(*fileSettings());
    EXPECT_EQ(recent.paths(), (QStringList{u"/a.prj"_s, u"/b.prj"_s}));

    RecentProjects one;
    one.add(u"/z.prj"_s);
    {
        const std::unique_ptr<QSettings> settings = fileSettings();
        ASSERT_TRUE(one.write(*settings));
    }
    recent.read(*fileSettings());
    EXPECT_EQ(recent.paths(), (QStringList{u"/z.prj"_s, u"/b.prj"_s}));
}

// openUserSettings uses fixed organisation and application names. Outside Windows its file must
// lie under the redirected folder.
TEST_F(RecentProjectsTest, UserSettingsAreOrganisationTarnwickApplicationSV) {
    const std::unique_ptr<QSettings> settings = RecentProjects::openUserSettings();
    EXPECT_EQ(settings->organizationName(), u"Tarnwick"_s);
    EXPECT_EQ(settings->applicationName(), u"SV"_s);
#ifndef Q_OS_WIN
    // Under the temporary folder, never the user's own.
    EXPECT_TRUE(settings->fileName().startsWith(dir.path())) << settings->fileName().toStdString();
#endif
    RecentProjects recent;
    recent.add(u"/q.prj"_s);
    EXPECT_TRUE(recent.write(*settings));
    RecentProjects again;
    // A second openUserSettings call reads what the first wrote, so both calls reach the same
    // store.
    again.read(*RecentProjects::openUserSettings());
    EXPECT_EQ(again.paths(), QStringList{u"/q.prj"_s});
}

// An existing path passes with no message; a missing one returns false and shows a single error
// naming the path.
TEST_F(RecentProjectsTest, AMissingRecentProjectIsReported) {
    ScriptedInteraction ui;
    const QString present = dir.write(u"here.prj"_s, "[SELVANE]\r\n");
    EXPECT_TRUE(checkRecentProject(present, ui));
    const QString missing = dir.filePath(u"gone.prj"_s);
    EXPECT_FALSE(checkRecentProject(missing, ui));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(ui.messages[0].text, u"Unable to find file: "_s + missing);
}

}  // namespace
