// The template lists belong to the user, the templates of an installation to
// that installation: a copy of the program that runs from elsewhere finds its
// own, and a template that is gone is named with a way to pick another.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include "WizardFixture.h"
#include "store/TemplateIni.h"
#include "wizard/StyleStep.h"

using namespace selvane;
using namespace selvane::testing;

namespace {

constexpr char kOwnTemplate[] =
    "<html><body><form name=htform><input type=password name=qvpwd></form></body></html>";

// Copies the files below one folder into another, keeping their paths.
void copyTree(const QString& from, const QString& to) {
    const QDir source(from);
    for (const QString& folder :
         {QStringLiteral("style/singleuser"), QStringLiteral("style/multiusers")}) {
        QDir(to).mkpath(folder);
        for (const QString& name : QDir(source.filePath(folder)).entryList(QDir::Files)) {
            ASSERT_TRUE(QFile::copy(source.filePath(folder + u'/' + name),
                                    to + u'/' + folder + u'/' + name));
        }
    }
}

class MovedInstallationTest : public WizardFixture {};

}  // namespace

TEST_F(MovedInstallationTest, TemplatesAreFoundAfterTheInstallationMoved) {
    const QString own = work.write(QStringLiteral("mine/login.htm"), kOwnTemplate);
    MainWindow& first = open();
    first.templates().single().append({QStringLiteral("Mine"), own});
    first.close();
    window.reset();
    const QByteArray stored = TempDir::read(userConfigFile("template.ini"));
    EXPECT_TRUE(stored.contains("File=style/singleuser/classic.htm\r\n")) << stored.constData();
    EXPECT_TRUE(stored.contains(QByteArray("File=" + QFile::encodeName(own) + "\r\n")));

    // The prefix is copied elsewhere and the first one removed.
    TempDir moved;
    copyTree(install.path(), moved.path());
    ASSERT_TRUE(QDir(install.filePath(QStringLiteral("style"))).removeRecursively());

    MainWindow& second = open(moved.path());
    const QList<TemplateEntry> expected{
        {QStringLiteral("classic"), moved.filePath(QStringLiteral("style/singleuser/classic.htm"))},
        {QStringLiteral("Mine"), own}};
    EXPECT_EQ(second.templates().single().entries(), expected);
    EXPECT_EQ(second.templates().multi().entries().value(0).file,
              moved.filePath(QStringLiteral("style/multiusers/classic.htm")));
    for (const bool single : {true, false}) {
        second.options().adjust([single](OptionSettings& o) { o.lock.SingleMode = single; });
        second.ShowStep(4);
        second.BtnNext->click();
        EXPECT_EQ(second.currentStep(), 5) << (single ? "single" : "multi");
    }
    EXPECT_TRUE(ui.messageTexts().isEmpty()) << ui.messageTexts().join(u'|').toStdString();
}

TEST_F(MovedInstallationTest, AMissingTemplateIsNamedAndAnotherCanBePicked) {
    const QString other = work.write(QStringLiteral("other.htm"), kOwnTemplate);
    MainWindow& w = open();
    ASSERT_TRUE(QFile::remove(singleTemplate));
    w.options().adjust([](OptionSettings& o) { o.lock.SingleMode = true; });
    w.ShowStep(4);

    // No: the step stays, and the message said which file is missing.
    ui.said.replies = {Reply::No};
    w.BtnNext->click();
    EXPECT_EQ(w.currentStep(), 4);
    ASSERT_EQ(ui.said.messages.size(), 1);
    EXPECT_TRUE(ui.said.messages[0].text.startsWith(
        QStringLiteral("Specified template file does not exist!\r\n\r\n") +
        QDir::toNativeSeparators(singleTemplate)));

    // Yes and a file: the row takes the file and the wizard goes on.
    ui.said.replies = {Reply::Yes};
    ui.openFileNames = {other};
    w.BtnNext->click();
    EXPECT_EQ(w.currentStep(), 5);
    EXPECT_EQ(w.templates().single().entries().value(0),
              (TemplateEntry{QStringLiteral("classic"), other}));
    EXPECT_EQ(ui.said.messages.size(), 2);
}
