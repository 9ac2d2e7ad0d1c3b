// Pages and files whose names differ only in letter case: both are locked,
// un-locked and verified where the file system tells them apart.
#include "cli/CliApp.h"
#include "engine/Backup.h"
#include "jobs/OutputFolder.h"
#include "jobs/VerifyPage.h"

#include "support/CliSandbox.h"
#include "support/ExfatDisk.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace selvane;
using namespace selvane::cli;
using selvane::testing::ExfatDisk;
using selvane::testing::TempDir;

namespace {

// Each test starts with two pages in the sandbox's site folder whose names differ only in the case
// of the first letter. Each holds its own text, so a twin written over by the other shows in what
// it holds.
class CaseTwinsTest : public selvane::testing::CliSandbox {
protected:
    // The sandbox is set up first, because the twins are written into its folder.
    void SetUp() override {
        CliSandbox::SetUp();
        lower = dir.write(QStringLiteral("site/index.html"), pageBytes("lower"));
        // Both writes must stay two files, so the sandbox folder must lie on a file system that
        // tells case apart.
        upper = dir.write(QStringLiteral("site/Index.html"), pageBytes("upper"));
    }

    // The twins' paths as written, used both as arguments and to read the pages back.
    QString lower;
    QString upper;
};

}  // namespace

TEST_F(CaseTwinsTest, BothTwinsAreLockedAndUnlockedInPlace) {
    // Named as a folder and one by one: both ways reach both pages.
    for (const QStringList& named : {QStringList{site}, QStringList{lower, upper}}) {
        ASSERT_EQ(run(lock(named)), kExitDone) << errors.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("2 file(s) have been protected."))) << output.toStdString();
        for (const QString& page : {lower, upper}) {
            EXPECT_TRUE(TempDir::read(page).endsWith(kPageComment)) << page.toStdString();
            EXPECT_TRUE(VerifyLockedPage(page, "open sesame", {}).opened()) << page.toStdString();
        }
        // Each backup must hold its own twin's original bytes; a backup written over by the other
        // twin's would fail here.
        EXPECT_EQ(TempDir::read(lower + QStringLiteral(".PreLock")), pageBytes("lower"));
        EXPECT_EQ(TempDir::read(upper + QStringLiteral(".PreLock")), pageBytes("upper"));

        ASSERT_EQ(run({QStringLiteral("verify"), QStringLiteral("--password-file"), passwordFile, site}), kExitDone)
            << errors.toStdString();
        // Two opens lines: verify reached each twin.
        EXPECT_EQ(output.count(QStringLiteral("opens: ")), 2) << output.toStdString();

        // Un-lock of the folder must restore both twins from their own backups and remove the
        // backups.
        ASSERT_EQ(run({QStringLiteral("unlock"), site}), kExitDone) << errors.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("2 file(s) have been restored."))) << output.toStdString();
        EXPECT_EQ(TempDir::read(lower), pageBytes("lower"));
        EXPECT_EQ(TempDir::read(upper), pageBytes("upper"));
        EXPECT_FALSE(QFileInfo::exists(lower + QStringLiteral(".PreLock")));
        EXPECT_FALSE(QFileInfo::exists(upper + QStringLiteral(".PreLock")));
    }
}

TEST_F(CaseTwinsTest, BothTwinsGoIntoAnOutputFolderAsPages) {
    const QString deploy = dir.filePath(QStringLiteral("deploy"));
    ASSERT_EQ(run(lock({QStringLiteral("--output"), deploy, site})), kExitDone) << errors.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("2 file(s) have been protected."))) << output.toStdString();
    EXPECT_EQ(QDir(deploy).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("Index.html"), QStringLiteral("index.html")}));
    for (const QString& name : {QStringLiteral("index.html"), QStringLiteral("Index.html")}) {
        const QString page = deploy + u'/' + name;
        EXPECT_TRUE(TempDir::read(page).endsWith(kPageComment)) << name.toStdString();
        EXPECT_TRUE(VerifyLockedPage(page, "open sesame", {}).opened()) << name.toStdString();
    }
    // Neither lies in the clear beside its twin.
    EXPECT_FALSE(TempDir::read(deploy + QStringLiteral("/index.html")).contains("Text of lower"));
    // Each output file is locked, so neither may hold its own page's words in plain text.
    EXPECT_FALSE(TempDir::read(deploy + QStringLiteral("/Index.html")).contains("Text of upper"));
}

// exFAT tells no letter case apart and keeps no permissions: files that would
// land on one name there stay out, named, and the earlier copy stays as it
// was; that a private file cannot stay private is said once.
TEST_F(CaseTwinsTest, ACaseBlindOutputFolderGetsNeitherTwinAndIsToldOfPrivateFiles) {
    // A 64 MiB exFAT image. Where it cannot be mounted, the test is skipped with the reason given
    // rather than failed.
    ExfatDisk disk(64 * 1024 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.refusal().toStdString();
    // With the upper page gone, only the two images under img collide, so exactly one refusal is
    // expected.
    QFile::remove(upper);
    dir.write(QStringLiteral("site/img/Logo.png"), "upper logo");
    dir.write(QStringLiteral("site/img/logo.png"), "lower logo");
    // Two source files made private with mode 0600, which exFAT cannot keep; the warning about
    // this must still come only once.
    for (const char* name : {"site/.env", "site/notes.txt"}) {
        const QString secret = dir.write(QString::fromLatin1(name), "SECRET=1");
        ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0600), 0);
    }
    const QString deploy = disk.filePath(QStringLiteral("deploy"));
    ASSERT_TRUE(QDir().mkpath(deploy + QStringLiteral("/img")));
    {
        // An earlier output file at the name both image twins would share on exFAT. It must keep
        // these bytes.
        QFile earlier(deploy + QStringLiteral("/img/logo.png"));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier copy");
    }

    // Partly done: the rest of the site is written, but the twins are not.
    EXPECT_EQ(run(lock({QStringLiteral("--output"), deploy, site})), kExitPartly) << errors.toStdString();
    const QStringList refusals = errors.split(u'\n').filter(QStringLiteral("Not written: "));
    ASSERT_EQ(refusals.size(), 1) << errors.toStdString();
    // The refusal joins the two twins with "and", in either order.
    EXPECT_TRUE(refusals[0].contains(deploy + QStringLiteral("/img/Logo.png and ")) ||
                refusals[0].contains(deploy + QStringLiteral("/img/logo.png and ")))
        << errors.toStdString();
    EXPECT_TRUE(refusals[0].contains(deploy + QStringLiteral("/img/Logo.png")) &&
                refusals[0].contains(deploy + QStringLiteral("/img/logo.png")))
        << errors.toStdString();
    EXPECT_EQ(TempDir::read(deploy + QStringLiteral("/img/logo.png")), "earlier copy");
    // Neither twin was written beside the earlier copy.
    EXPECT_EQ(QDir(deploy + QStringLiteral("/img")).entryList(QDir::Files), QStringList{QStringLiteral("logo.png")});
    EXPECT_EQ(errors.count(QStringLiteral("does not keep file permissions")), 1) << errors.toStdString();
    // The warning names the source path of a private file.
    EXPECT_TRUE(errors.contains(site + QStringLiteral("/.env"))) << errors.toStdString();
    // The rest of the site is there.
    EXPECT_TRUE(VerifyLockedPage(deploy + QStringLiteral("/index.html"), "open sesame", {}).opened());
    // The private file is still copied with its bytes; only its mode is lost.
    EXPECT_EQ(TempDir::read(deploy + QStringLiteral("/.env")), "SECRET=1");
}

// A folder that tells case apart and keeps modes is found to, and leaves no
// probe behind; targets that differ only in case, in a name or a folder, are
// grouped, others not.
TEST(OutputFolderTraitsTest, TheProbeAndTheGroupsOfTwins) {
    // The test's temporary folder is expected to lie on a file system that tells case apart and
    // keeps modes.
    TempDir dir;
    const Result<OutputFolderTraits> traits = ProbeOutputFolder(dir.path());
    ASSERT_TRUE(traits.ok()) << traits.errorMessage().toStdString();
    EXPECT_FALSE(traits->caseBlind);
    EXPECT_TRUE(traits->keepsModes);
    // The probe leaves none of its own files behind, hidden ones included.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    // A folder that does not exist cannot be probed.
    EXPECT_FALSE(ProbeOutputFolder(dir.filePath(QStringLiteral("missing"))).ok());

    OutputPlan plan;
    // Page targets and copy targets are compared together by whole path with case ignored.
    // /o/img/Logo.png and /o/IMG/logo.png differ in the case of both folder and name and still
    // group together. logo.gif, INDEX.HTML.txt and a.html have no twin.
    plan.pageTargets = {QStringLiteral("/o/index.html"), QStringLiteral("/o/Index.html"), QStringLiteral("/o/a.html")};
    plan.copies = {FileCopy{QStringLiteral("/s/img/Logo.png"), QStringLiteral("/o/img/Logo.png")},
                   FileCopy{QStringLiteral("/s/IMG/logo.png"), QStringLiteral("/o/IMG/logo.png")},
                   FileCopy{QStringLiteral("/s/img/logo.gif"), QStringLiteral("/o/img/logo.gif")},
                   FileCopy{QStringLiteral("/s/INDEX.HTML.txt"), QStringLiteral("/o/INDEX.HTML.txt")}};
    // For this plan the page group comes before the copy group, and each group lists its members
    // in the order they were given.
    EXPECT_EQ(CaseCollisions(plan),
              (QList<QStringList>{{QStringLiteral("/o/index.html"), QStringLiteral("/o/Index.html")},
                                  {QStringLiteral("/o/img/Logo.png"), QStringLiteral("/o/IMG/logo.png")}}));
}
