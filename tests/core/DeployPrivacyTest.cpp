// What an output folder must never do: make a private file readable, write
// into a file someone else put there, mix two jobs, let a page of another kind
// through unprotected, or leave a file out without a word.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

#include "cli/CliApp.h"
#include "engine/LockSettings.h"
#include "jobs/VerifyPage.h"
#include "support/CliSandbox.h"
#include "support/LockedContent.h"
#include "support/ShippedTemplates.h"
#include "support/TempDir.h"

using namespace selvane;
using namespace selvane::cli;
using selvane::testing::installTemplates;
using selvane::testing::TempDir;
using selvane::testing::unlockedContent;

namespace {

unsigned modeOf(const QString& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status.st_mode & 07777;
}

class DeployPrivacy : public selvane::testing::CliSandbox {
protected:
    void SetUp() override {
        CliSandbox::SetUp();
        out = dir.filePath(QStringLiteral("deploy"));
    }

    QStringList lockInto(const QStringList& more) const {
        return lock(QStringList{QStringLiteral("--output"), out} + more);
    }

    QString out;
};

}  // namespace

// Each file keeps its mode in the output: private stays private, pages too.
TEST_F(DeployPrivacy, FilesKeepTheirModes) {
    const struct {
        const char* name;
        QByteArray bytes;
        unsigned mode;
    } files[] = {
        {".env", "API_KEY=secret\n", 0600},        {".htpasswd", "admin:$apr1$x$y\n", 0640},
        {"css/site.css", "body {}\n", 0644},       {"private.html", pageBytes("Private"), 0600},
        {"members.php", "<?php echo 1; ?>", 0640},
    };
    for (const auto& file : files) {
        const QString path =
            dir.write(QStringLiteral("site/") + QLatin1String(file.name), file.bytes);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), file.mode), 0);
    }
    ASSERT_EQ(run(lockInto({site})), kExitDone) << errors.toStdString();
    for (const auto& file : files) {
        EXPECT_EQ(modeOf(out + u'/' + QLatin1String(file.name)), file.mode) << file.name;
    }
    EXPECT_EQ(TempDir::read(out + u"/.env"), "API_KEY=secret\n");

    // A second run fixes a mode that went wrong since, even for bytes that
    // did not change.
    ASSERT_EQ(::chmod(QFile::encodeName(out + u"/.env").constData(), 0644), 0);
    ASSERT_EQ(run(lockInto({site})), kExitDone) << errors.toStdString();
    EXPECT_EQ(modeOf(out + u"/.env"), 0600u);
}

// An output folder that passes its group on (set-group-ID, as web server
// folders often are) keeps doing so: files get its group, and a second run
// leaves them as they are.
TEST_F(DeployPrivacy, AFolderThatPassesOnItsGroupKeepsIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another group needs the administrator";
    dir.write(QStringLiteral("site/index.html"), pageBytes("Home"));
    dir.write(QStringLiteral("site/img/logo.png"), "PNG");
    ASSERT_TRUE(QDir().mkpath(out));
    ASSERT_EQ(::chown(QFile::encodeName(out).constData(), 0, 4321), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(out).constData(), 02775), 0);
    ASSERT_EQ(run(lockInto({site})), kExitDone) << errors.toStdString();
    for (const char* name : {"/index.html", "/img/logo.png"}) {
        struct stat status {};
        ASSERT_EQ(::lstat(QFile::encodeName(out + QLatin1String(name)).constData(), &status), 0);
        EXPECT_EQ(status.st_gid, 4321u) << name;
    }
    ASSERT_EQ(run(lockInto({site})), kExitDone) << errors.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("0 other file(s) copied, 1 unchanged"))) << output.toStdString();
}

// A file that another user put into the output folder beforehand is replaced
// by a file of the job's own, never written into: its owner never sees the
// secret.
TEST_F(DeployPrivacy, AFileSomeoneElseMadeThereIsReplacedNotWrittenInto) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs the administrator";
    dir.write(QStringLiteral("site/.env"), "API_KEY=secret\n");
    dir.write(QStringLiteral("site/index.html"), pageBytes("Home"));
    ::chmod(QFile::encodeName(site + u"/.env").constData(), 0600);
    for (const char* name : {"/.env", "/index.html"}) {
        const QString planted =
            dir.write(QStringLiteral("deploy") + QLatin1String(name), "planted\n");
        ASSERT_EQ(::chown(QFile::encodeName(planted).constData(), 4321, 4321), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(planted).constData(), 0666), 0);
    }
    // The other user keeps a second name of each planted file, to read it later.
    ASSERT_EQ(::link(QFile::encodeName(out + u"/.env").constData(),
                     QFile::encodeName(dir.filePath(QStringLiteral("kept-env"))).constData()),
              0);
    ASSERT_EQ(::link(QFile::encodeName(out + u"/index.html").constData(),
                     QFile::encodeName(dir.filePath(QStringLiteral("kept-page"))).constData()),
              0);

    ASSERT_EQ(run(lockInto({site})), kExitDone) << errors.toStdString();
    EXPECT_EQ(TempDir::read(dir.filePath(QStringLiteral("kept-env"))), "planted\n");
    EXPECT_EQ(TempDir::read(dir.filePath(QStringLiteral("kept-page"))), "planted\n");
    for (const char* name : {"/.env", "/index.html"}) {
        struct stat status {};
        ASSERT_EQ(::lstat(QFile::encodeName(out + QLatin1String(name)).constData(), &status), 0);
        EXPECT_EQ(status.st_uid, 0u) << name;
        EXPECT_EQ(status.st_nlink, 1u) << name;
    }
    EXPECT_EQ(modeOf(out + u"/.env"), 0600u);
    EXPECT_TRUE(VerifyLockedPage(out + u"/index.html", "open sesame", {}).opened());
}

// Two jobs into one output folder at once: one waits for the other, so every
// page there comes whole from one site, the last one's.
TEST_F(DeployPrivacy, TwoJobsIntoOneFolderDoNotMix) {
    for (int n = 0; n < 60; ++n) {
        const QString name = QStringLiteral("p%1.html").arg(n, 2, 10, QLatin1Char('0'));
        dir.write(QStringLiteral("first/") + name,
                  pageBytes("First site " + QByteArray(2000, 'f')));
        dir.write(QStringLiteral("second/") + name,
                  pageBytes("Second site " + QByteArray(2000, 's')));
    }
    const QString program = QStringLiteral(SELVANE_BIN_DIR "/selvane-cli");
    installTemplates(QStringLiteral(SELVANE_BIN_DIR));
    QProcess first;
    QProcess second;
    first.start(program, lockInto({dir.filePath(QStringLiteral("first"))}));
    second.start(program, lockInto({dir.filePath(QStringLiteral("second"))}));
    ASSERT_TRUE(first.waitForFinished(120000));
    ASSERT_TRUE(second.waitForFinished(120000));
    EXPECT_EQ(first.exitCode(), kExitDone) << first.readAllStandardError().toStdString();
    EXPECT_EQ(second.exitCode(), kExitDone) << second.readAllStandardError().toStdString();

    // Every page opens to the text of one site, the same for all.
    const QDir deploy(out);
    QSet<QByteArray> sites;
    for (const QString& name : deploy.entryList({QStringLiteral("*.html")}, QDir::Files)) {
        const QByteArray content =
            unlockedContent(TempDir::read(deploy.filePath(name)), "open sesame");
        sites.insert(content.contains("First site")    ? "first"
                     : content.contains("Second site") ? "second"
                                                       : "none");
    }
    EXPECT_EQ(deploy.entryList({QStringLiteral("*.html")}, QDir::Files).size(), 60);
    EXPECT_EQ(sites.size(), 1);
    EXPECT_FALSE(sites.contains("none"));
}

// Pages of every kind are locked into the output folder, server-side include
// pages too, and an un-lock of a folder puts them back.
TEST_F(DeployPrivacy, IncludePagesAreLockedWhereverHtmlPagesAre) {
    dir.write(QStringLiteral("site/index.shtml"), pageBytes("Include page"));
    dir.write(QStringLiteral("site/old.SHTM"), pageBytes("Old include page"));
    ASSERT_EQ(run(lockInto({site})), kExitDone) << errors.toStdString();
    for (const char* name : {"/index.shtml", "/old.SHTM"}) {
        EXPECT_FALSE(TempDir::read(out + QLatin1String(name)).contains("Include page")) << name;
        EXPECT_TRUE(VerifyLockedPage(out + QLatin1String(name), "open sesame", {}).opened())
            << name;
    }

    ASSERT_EQ(run({QStringLiteral("lock"), QStringLiteral("--password-file"), passwordFile, site}),
              kExitDone)
        << errors.toStdString();
    EXPECT_FALSE(TempDir::read(site + u"/index.shtml").contains("Include page"));
    ASSERT_EQ(run({QStringLiteral("unlock"), site}), kExitDone) << errors.toStdString();
    EXPECT_EQ(TempDir::read(site + u"/index.shtml"), pageBytes("Include page"));
    EXPECT_EQ(TempDir::read(site + u"/old.SHTM"), pageBytes("Old include page"));
}

// Every file that cannot go into the output folder is named, and the job
// does not count as done.
TEST_F(DeployPrivacy, FilesLeftOutAreNamedAndTheJobExitsOne) {
    dir.write(QStringLiteral("site/index.html"), pageBytes("Home"));
    const QByteArray latin1Name = QFile::encodeName(site) + "/caf\xE9.pdf";
    const int fd = ::open(latin1Name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "%PDF", 4), 4);
    ::close(fd);
    ASSERT_EQ(::mkfifo(QFile::encodeName(site + u"/pipe").constData(), 0644), 0);

    EXPECT_EQ(run(lockInto({site})), kExitPartly);
    // Named at the end, each under its reason.
    EXPECT_TRUE(output.contains(QStringLiteral("The name is not valid UTF-8; please rename it:\n  ") + site +
                                QStringLiteral("/caf\\xE9.pdf\n")))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("It is not a regular file (a pipe, a device or a socket):\n  ") + site +
                                QStringLiteral("/pipe")))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("2 not copied"))) << output.toStdString();
    EXPECT_TRUE(VerifyLockedPage(out + u"/index.html", "open sesame", {}).opened());
}
