// Locking into an output folder, the password sources, user lists and verify,
// driven through the command line with its streams replaced.
#include "cli/CliApp.h"
#include "cli/CliInteraction.h"
#include "cli/HelpDocs.h"
#include "engine/SiteFile.h"
#include "jobs/LockJob.h"
#include "jobs/OutputFolder.h"
#include "jobs/VerifyPage.h"

#include "support/CliRun.h"
#include "support/ShippedTemplates.h"
#include "support/TempDir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>

#include <gtest/gtest.h>

using namespace selvane;
using namespace selvane::cli;
using selvane::testing::installTemplates;
using selvane::testing::TempDir;

namespace {

// Every file below a folder (links and hidden files included) with the hash of
// its bytes and its modification time.
struct FileState {
    // SHA-256 of the file's bytes, or of the target path for a link, so a link is compared without
    // being read through.
    QByteArray hash;
    // Kept so that a file rewritten with the same bytes still counts as changed.
    QDateTime modified;
    friend bool operator==(const FileState&, const FileState&) = default;
};

// Walks every file below root, hidden and system ones included, keyed by the path relative to
// root. QMap keeps its keys sorted, so keys() can be compared with a sorted list of expected
// paths.
QMap<QString, FileState> snapshot(const QString& root) {
    QMap<QString, FileState> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QByteArray bytes = info.isSymLink() ? info.symLinkTarget().toUtf8() : TempDir::read(path);
        files.insert(QDir(root).relativeFilePath(path),
                     FileState{QCryptographicHash::hash(bytes, QCryptographicHash::Sha256),
                               info.lastModified()});
    }
    return files;
}

// Each title gives distinct page bytes, so no two pages hash alike.
QByteArray pageBytes(const QByteArray& title) {
    return "<html><head><title>" + title + "</title></head><body><p>Text of " + title +
           "</p></body></html>";
}

class DeployCliTest : public ::testing::Test {
protected:
    // Templates go into a fresh install folder. site and out are only paths, created by later
    // writes or by the lock job. The password file ends with a newline that the password taken
    // from it does not include, as the verify calls with "open sesame" show.
    void SetUp() override {
        install = dir.filePath(QStringLiteral("install"));
        QDir().mkpath(install);
        installTemplates(install);
        site = dir.filePath(QStringLiteral("site"));
        out = dir.filePath(QStringLiteral("deploy"));
        passwordFile = dir.write(QStringLiteral("password.txt"), "open sesame\n");
    }

    // A fresh context for each run with only the install folder set, so input and error streams
    // are not terminals unless a test sets them.
    CliContext context() const {
        CliContext made;
        made.installFolder = InstallFolder(install);
        return made;
    }

    int run(const QStringList& arguments) { return run(arguments, context()); }

    // Each run replaces output and errors, so the checks always read the latest run.
    int run(const QStringList& arguments, const CliContext& context) {
        const selvane::testing::CliRun result = selvane::testing::runCli(context, arguments);
        output = result.out;
        errors = result.err;
        return result.code;
    }

    // Extra options come before the sources, so callers pass the sources last in more.
    QStringList lockInto(const QStringList& more = {}) const {
        return QStringList{QStringLiteral("lock"), QStringLiteral("--password-file"), passwordFile,
                           QStringLiteral("--output"), out} +
               more;
    }

    // A site as it comes from a designer: pages in folders, styles, images,
    // a server page, an original left by an earlier lock in place, a
    // repository folder and a link.
    void writeSite() {
        dir.write(QStringLiteral("site/index.html"), pageBytes("Home"));
        dir.write(QStringLiteral("site/about/team.htm"), pageBytes("Team"));
        dir.write(QStringLiteral("site/about/deep/more.html"), pageBytes("More"));
        dir.write(QStringLiteral("site/contact.php"), "<?php echo 'contact'; ?>");
        dir.write(QStringLiteral("site/css/site.css"), "body { color: #333; }");
        dir.write(QStringLiteral("site/img/logo.png"), QByteArray("\x89PNG\r\n\x1a\n\0\0binary", 16));
        dir.write(QStringLiteral("site/.htaccess"), "Options -Indexes\n");
        // A backup from an earlier in-place lock, which a deploy must not carry into the output.
        dir.write(QStringLiteral("site/old.html.PreLock"), pageBytes("Old original"));
        dir.write(QStringLiteral("site/.git/HEAD"), "ref: refs/heads/main\n");
        // The link points outside the site, at the password file.
        QFile::link(dir.filePath(QStringLiteral("password.txt")), site + QStringLiteral("/img/link.txt"));
    }

    TempDir dir;
    QString install;
    QString site;
    QString out;
    QString passwordFile;
    QString output;
    QString errors;
};

}  // namespace

TEST_F(DeployCliTest, OutputFolderGetsTheLockedSiteAndTheSourceStaysAsItWas) {
    writeSite();
    // A file that exists only in the output folder must survive the lock.
    dir.write(QStringLiteral("deploy/robots.txt"), "User-agent: *\n");  // not from the source
    const QMap<QString, FileState> before = snapshot(site);

    ASSERT_EQ(run(lockInto({site})), kExitDone) << errors.toStdString();
    // Source files keep both their bytes and their modification times.
    EXPECT_EQ(snapshot(site), before);

    const QMap<QString, FileState> deployed = snapshot(out);
    // The .PreLock backup, the .git folder and the link are left out, while robots.txt, already in
    // the output, stays.
    EXPECT_EQ(deployed.keys(),
              (QStringList{QStringLiteral(".htaccess"), QStringLiteral("about/deep/more.html"),
                           QStringLiteral("about/team.htm"), QStringLiteral("contact.php"),
                           QStringLiteral("css/site.css"), QStringLiteral("img/logo.png"),
                           QStringLiteral("index.html"), QStringLiteral("robots.txt")}));
    EXPECT_EQ(TempDir::read(out + u"/css/site.css"), TempDir::read(site + u"/css/site.css"));
    EXPECT_EQ(TempDir::read(out + u"/img/logo.png"), TempDir::read(site + u"/img/logo.png"));
    EXPECT_EQ(TempDir::read(out + u"/robots.txt"), "User-agent: *\n");
    for (const char* page : {"index.html", "about/team.htm", "about/deep/more.html", "contact.php"}) {
        const QString path = out + u'/' + QString::fromLatin1(page);
        // Pages in sub-folders and the PHP page open with the password, and a password one letter
        // short is reported as wrong.
        EXPECT_TRUE(VerifyLockedPage(path, "open sesame", {}).opened()) << page;
        EXPECT_EQ(VerifyLockedPage(path, "open sesam", {}).fault, VerifyFault::WrongPassword) << page;
    }
    // The link is named under its reason; the close says the copied files
    // stay readable.
    EXPECT_TRUE(output.contains(QStringLiteral("4 file(s) have been protected.\n\nNot carried into the folder:\n"
                                               "Links, which are never followed (they could bring in files "
                                               "from outside the site):\n  ") +
                                site + QStringLiteral("/img/link.txt\n\n")))
        << output.toStdString();
    // Nothing in the output is said about .PreLock files.
    EXPECT_FALSE(output.contains(QStringLiteral(".PreLock files")));
    EXPECT_TRUE(output.endsWith(SiteFilesNote(false, JobVoice::CommandLine) + u'\n')) << output.toStdString();

    // A second run after one page was edited changes that page only.
    dir.write(QStringLiteral("site/about/team.htm"), pageBytes("Team, edited"));
    ASSERT_EQ(run(lockInto({site})), kExitDone) << errors.toStdString();
    const QMap<QString, FileState> again = snapshot(out);
    for (auto it = deployed.cbegin(); it != deployed.cend(); ++it) {
        if (it.key() == u"about/team.htm") {
            EXPECT_NE(again.value(it.key()).hash, it.value().hash);
        } else {
            // An equal hash and modification time mean the unchanged targets were not written
            // again.
            EXPECT_EQ(again.value(it.key()), it.value()) << it.key().toStdString();
        }
    }
    // The three other source files (.htaccess, the stylesheet and the image) count as unchanged;
    // robots.txt is not from the source and is not counted.
    EXPECT_TRUE(output.contains(QStringLiteral("0 other file(s) copied, 3 unchanged.")))
        << output.toStdString();
}

// A strong job into an output folder protects the site's other files: they
// open with the password (verify, recover), files the user made public and
// files the server reads stay as they are, and a second run leaves them.
TEST_F(DeployCliTest, StrongJobIntoAFolderProtectsTheSitesFiles) {
    writeSite();
    dir.write(QStringLiteral("site/robots.txt"), "User-agent: *\n");
    dir.write(QStringLiteral("site/img/public-logo.svg"), "<svg/>");
    dir.write(QStringLiteral("site/inc/db.inc"), "<?php $db = 'secret'; ?>");
    const QString options = dir.write(QStringLiteral("fast.ini"), "[SELVANE]\r\nStrongIterations=100000\r\n");
    // --public takes a name or a pattern, given here both as a separate argument and with '='.
    const QStringList strong{QStringLiteral("--options"), options, QStringLiteral("--strong"),
                             QStringLiteral("--public"), QStringLiteral("robots.txt"),
                             QStringLiteral("--public=img/public-*")};
    ASSERT_EQ(run(lockInto(strong + QStringList{site})), kExitDone) << errors.toStdString();
    // Two files are encrypted (the stylesheet and the image). Four stay as they are: robots.txt
    // and public-logo.svg by --public, and .htaccess and inc/db.inc, which the server reads.
    EXPECT_TRUE(output.contains(QStringLiteral("(2 encrypted, 4 as they are)"))) << output.toStdString();

    for (const char* name : {"css/site.css", "img/logo.png"}) {
        const QString path = out + u'/' + QString::fromLatin1(name);
        const QByteArray written = TempDir::read(path);
        // A protected file starts with a format line and no longer contains the source bytes
        // anywhere.
        EXPECT_TRUE(written.startsWith("selvane-file-2\n")) << name;
        EXPECT_FALSE(written.contains(TempDir::read(site + u'/' + QString::fromLatin1(name)))) << name;
        EXPECT_TRUE(VerifyLockedPage(path, "open sesame", {}).opened()) << name;
        EXPECT_EQ(VerifyLockedPage(path, "open sesam", {}).fault, VerifyFault::WrongPassword) << name;
    }
    for (const char* name : {"robots.txt", "img/public-logo.svg", ".htaccess", "inc/db.inc"}) {
        EXPECT_EQ(TempDir::read(out + u'/' + QString::fromLatin1(name)),
                  TempDir::read(site + u'/' + QString::fromLatin1(name)))
            << name;
    }
    // Every page names the worker at the root, from its own folder.
    EXPECT_TRUE(QFileInfo::exists(out + u"/selvane-site-worker.js"));
    // The worker path is relative to each page: at the root it is the bare name, and two folders
    // down it climbs up twice.
    EXPECT_TRUE(TempDir::read(out + u"/index.html").contains("\"worker\":\"selvane-site-worker.js\""));
    EXPECT_TRUE(TempDir::read(out + u"/about/deep/more.html").contains("\"worker\":\"../../selvane-site-worker.js\""));

    // verify finds the protected files in the folder, pages and files alike.
    EXPECT_EQ(run({QStringLiteral("verify"), QStringLiteral("--password-file"), passwordFile, out}), kExitDone)
        << errors.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("opens: ") + out + QStringLiteral("/img/logo.png")))
        << output.toStdString();
    // Six: the four pages and the two encrypted files.
    EXPECT_EQ(output.count(QStringLiteral("opens: ")), 6) << output.toStdString();

    // A second run leaves every file that did not change.
    const QMap<QString, FileState> deployed = snapshot(out);
    ASSERT_EQ(run(lockInto(strong + QStringList{site})), kExitDone) << errors.toStdString();
    const QMap<QString, FileState> again = snapshot(out);
    // Unchanged sources leave their outputs untouched, the generated worker script included.
    for (const char* name : {"css/site.css", "img/logo.png", "robots.txt", "selvane-site-worker.js"}) {
        EXPECT_EQ(again.value(QString::fromLatin1(name)), deployed.value(QString::fromLatin1(name))) << name;
    }
    // Six unchanged: the two encrypted files and the four kept as they are.
    EXPECT_TRUE(output.contains(QStringLiteral("0 other file(s) copied, 6 unchanged"))) << output.toStdString();

    // recover writes a file's original bytes back.
    const QString logo = out + u"/img/logo.png";
    EXPECT_EQ(run({QStringLiteral("recover"), QStringLiteral("--password-file"), passwordFile, logo}), kExitDone)
        << errors.toStdString();
    // recover must write back exactly the bytes of the source image.
    EXPECT_EQ(TempDir::read(logo), TempDir::read(site + u"/img/logo.png"));

    // Public patterns need a job that protects files; locking in place says
    // that the files stay as they are.
    EXPECT_EQ(run({QStringLiteral("lock"), QStringLiteral("--password-file"), passwordFile, QStringLiteral("--public"),
                   QStringLiteral("robots.txt"), QStringLiteral("--output"), dir.filePath(QStringLiteral("plain")),
                   site}),
              kExitUsage);
    EXPECT_TRUE(errors.contains(QStringLiteral("--public goes with"))) << errors.toStdString();
    const QString inPlace = dir.filePath(QStringLiteral("inplace"));
    dir.write(QStringLiteral("inplace/a.html"), pageBytes("A"));
    // A strong lock in place prints the note on the other files but not the text about locking
    // into a folder.
    ASSERT_EQ(run({QStringLiteral("lock"), QStringLiteral("--options"), options, QStringLiteral("--strong"),
                   QStringLiteral("--password-file"), passwordFile, inPlace}),
              kExitDone)
        << errors.toStdString();
    EXPECT_TRUE(output.contains(SiteFilesNote(false, JobVoice::CommandLine))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("\"Lock into folder\""))) << output.toStdString();
}

// Access taken back: a user removed (or a password changed) starts a new site
// key, and every protected file is sealed again under it; a user only added
// keeps the files as they are.
TEST_F(DeployCliTest, ARemovedUserOpensNothingOfTheNextRunAndAnAddedOneOpensEverything) {
    writeSite();
    dir.write(QStringLiteral("site/data/report.json"), "{\"secret\": 42}");
    const QString options = dir.write(QStringLiteral("fast.ini"), "[SELVANE]\r\nStrongIterations=100000\r\n");
    // Rewrites users.csv on each call, so each run sees only the list it was given.
    const auto lockFor = [&](const QByteArray& csv) {
        const QString users = dir.write(QStringLiteral("users.csv"), csv);
        return run({QStringLiteral("lock"), QStringLiteral("--options"), options, QStringLiteral("--strong"),
                    QStringLiteral("--users"), users, QStringLiteral("--output"), out, site});
    };
    const QStringList files{QStringLiteral("css/site.css"), QStringLiteral("img/logo.png"),
                            QStringLiteral("data/report.json")};
    // Counts what one user opens out of five: the three protected files and the two pages.
    const auto opens = [&](const char* user, const char* password) {
        int opened = 0;
        for (const QString& name : files) opened += VerifyLockedPage(out + u'/' + name, password, user).opened();
        for (const char* page : {"index.html", "about/team.htm"}) {
            opened += VerifyLockedPage(out + u'/' + QLatin1String(page), password, user).opened();
        }
        return opened;
    };

    ASSERT_EQ(lockFor("alice,apple\r\nbob,berry\r\n"), kExitDone) << errors.toStdString();
    EXPECT_EQ(opens("alice", "apple"), 5);
    EXPECT_EQ(opens("bob", "berry"), 5);
    const QMap<QString, FileState> first = snapshot(out);

    // carol added: the same site key, the files stay, the key file grows.
    ASSERT_EQ(lockFor("alice,apple\r\nbob,berry\r\ncarol,cherry\r\n"), kExitDone) << errors.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("0 other file(s) copied"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("encrypted again"))) << output.toStdString();
    for (const QString& name : files) EXPECT_EQ(snapshot(out).value(name), first.value(name)) << name.toStdString();
    EXPECT_EQ(opens("carol", "cherry"), 5);

    // bob removed: every protected file is sealed again, and said so.
    ASSERT_EQ(lockFor("alice,apple\r\ncarol,cherry\r\n"), kExitDone) << errors.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("3 file(s) were encrypted again under a new site key")))
        << output.toStdString();
    EXPECT_EQ(opens("bob", "berry"), 0);
    EXPECT_EQ(opens("alice", "apple"), 5);
    EXPECT_EQ(opens("carol", "cherry"), 5);
    // bob's key opens the key file he had kept no more than the files.
    for (const QString& name : files) EXPECT_NE(snapshot(out).value(name), first.value(name)) << name.toStdString();

    // alice's password changed: her old password opens nothing either.
    ASSERT_EQ(lockFor("alice,apricot\r\ncarol,cherry\r\n"), kExitDone) << errors.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("3 file(s) were encrypted again"))) << output.toStdString();
    EXPECT_EQ(opens("alice", "apple"), 0);
    EXPECT_EQ(opens("alice", "apricot"), 5);
    EXPECT_EQ(opens("carol", "cherry"), 5);

    // The same users again: nothing is written.
    const QMap<QString, FileState> settled = snapshot(out);
    // The same users in another order leave the files and the key file with their hash and
    // modification time.
    ASSERT_EQ(lockFor("carol,cherry\r\nalice,apricot\r\n"), kExitDone) << errors.toStdString();
    for (const QString& name : files) EXPECT_EQ(snapshot(out).value(name), settled.value(name)) << name.toStdString();
    EXPECT_EQ(snapshot(out).value(QStringLiteral("selvane-site-keys.json")),
              settled.value(QStringLiteral("selvane-site-keys.json")));
}

// What does not fit the site's worker is named, one line each: hosting files
// stay as they are unless --protect asks, a page or script that registers a
// service worker of its own, a source file with the worker's name.
TEST_F(DeployCliTest, StrongJobNamesWhatDoesNotFitTheSitesWorker) {
    // The registration is written with a space before .register and must still be found. app.js
    // only tests for serviceWorker and must not be named.
    dir.write(QStringLiteral("site/index.html"),
              "<html><body><script>navigator.serviceWorker .register('sw.js');</script></body></html>");
    dir.write(QStringLiteral("site/docs/page.html"), pageBytes("Docs"));
    dir.write(QStringLiteral("site/js/app.js"), "if ('serviceWorker' in navigator) { /* none */ }");
    dir.write(QStringLiteral("site/sw.js"), "self.addEventListener('fetch', () => {});");
    // CNAME, _redirects and .well-known at the root are hosting files; docs/CNAME below the root
    // is not.
    dir.write(QStringLiteral("site/CNAME"), "example.org\n");
    dir.write(QStringLiteral("site/_redirects"), "/old /new 301\n");
    dir.write(QStringLiteral("site/.well-known/security.txt"), "Contact: mailto:a@example.org\n");
    dir.write(QStringLiteral("site/docs/CNAME"), "not the host's\n");
    // Source files bearing the names of the worker and the key file, which must not replace the
    // generated ones in the output.
    dir.write(QStringLiteral("site/selvane-site-worker.js"), "// the site's own file of that name\n");
    dir.write(QStringLiteral("site/selvane-site-keys.json"), "{\"the site's own\": true}\n");
    const QString options = dir.write(QStringLiteral("fast.ini"), "[SELVANE]\r\nStrongIterations=100000\r\n");
    const QStringList strong{QStringLiteral("--options"), options, QStringLiteral("--strong")};
    EXPECT_EQ(run(lockInto(strong + QStringList{site})), kExitPartly) << errors.toStdString();

    const QString all = output + errors;
    // Only index.html is named as registering a worker of its own, and only once.
    EXPECT_EQ(all.count(QStringLiteral("registers a service worker of its own"), Qt::CaseInsensitive), 1)
        << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("of its own, which keeps the site's worker from opening its files: ") +
                             site + QStringLiteral("/index.html")))
        << all.toStdString();
    for (const char* name : {"CNAME", "_redirects", ".well-known/security.txt"}) {
        EXPECT_TRUE(all.contains(QStringLiteral("Left as it is for the host to read (--protect encrypts it): ") +
                                 QString::fromLatin1(name)))
            << name << all.toStdString();
        EXPECT_EQ(TempDir::read(out + u'/' + QString::fromLatin1(name)),
                  TempDir::read(site + u'/' + QString::fromLatin1(name)))
            << name;
    }
    // docs/CNAME is protected like any other file.
    EXPECT_TRUE(TempDir::read(out + u"/docs/CNAME").startsWith("selvane-file-2\n"));
    EXPECT_TRUE(all.contains(QStringLiteral("Not copied, since the site's service worker has its name: ") + site +
                             QStringLiteral("/selvane-site-worker.js")))
        << all.toStdString();
    // The output's worker equals SiteWorkerScript for index.html, not the source file of that
    // name.
    EXPECT_EQ(TempDir::read(out + u"/selvane-site-worker.js"), SiteWorkerScript(QStringLiteral("index.html")));
    EXPECT_TRUE(all.contains(QStringLiteral("Not copied, since the site's key file has its name: ") + site +
                             QStringLiteral("/selvane-site-keys.json")))
        << all.toStdString();
    // The output's key file is the generated one, not the source file of that name.
    EXPECT_TRUE(TempDir::read(out + u"/selvane-site-keys.json").startsWith("{\"format\":\"selvane-keys-1\""));

    // --protect encrypts the hosting files it names, and they are named no more.
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("site/selvane-site-worker.js"))));
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("site/selvane-site-keys.json"))));
    ASSERT_EQ(run(lockInto(strong + QStringList{QStringLiteral("--protect"), QStringLiteral("CNAME"),
                                                QStringLiteral("--protect=.well-known/*"), site})),
              kExitDone)
        << errors.toStdString();
    EXPECT_TRUE(TempDir::read(out + u"/CNAME").startsWith("selvane-file-2\n"));
    EXPECT_TRUE(TempDir::read(out + u"/.well-known/security.txt").startsWith("selvane-file-2\n"));
    EXPECT_EQ(TempDir::read(out + u"/_redirects"), TempDir::read(site + u"/_redirects"));
    EXPECT_FALSE(output.contains(QStringLiteral(": CNAME"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("(--protect encrypts it): _redirects"))) << output.toStdString();
}

TEST_F(DeployCliTest, PagesOnlyLeavesTheOtherFilesOut) {
    writeSite();
    ASSERT_EQ(run(lockInto({QStringLiteral("--pages-only"), site})), kExitDone) << errors.toStdString();
    // Only the four pages reach the output; the other files, the backup and the link are left out.
    EXPECT_EQ(snapshot(out).keys(),
              (QStringList{QStringLiteral("about/deep/more.html"), QStringLiteral("about/team.htm"),
                           QStringLiteral("contact.php"), QStringLiteral("index.html")}));
}

TEST_F(DeployCliTest, AnOutputFolderThatOverlapsTheSourcesIsRefused) {
    writeSite();
    const QMap<QString, FileState> before = snapshot(site);
    struct Row {
        QString output;
        QStringList sources;
    };
    // The rows cover an output inside the source folder, one equal to it, one inside the folder of
    // a single source page, and one that contains a source folder.
    const QList<Row> rows{
        {site + u"/deploy", {site}},
        {site, {site}},
        {site + u"/about/out", {site + u"/about/team.htm"}},
        {site, {site + u"/about"}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(run(QStringList{QStringLiteral("lock"), QStringLiteral("--password-file"), passwordFile,
                                  QStringLiteral("--output"), row.output} +
                      row.sources),
                  kExitUsage)
            << row.output.toStdString();
        EXPECT_TRUE(errors.contains(QStringLiteral("lies inside"))) << errors.toStdString();
    }
    // Every refusal leaves the source as it was and creates no folder.
    EXPECT_EQ(snapshot(site), before);
    EXPECT_FALSE(QFileInfo::exists(site + u"/deploy"));
}

TEST_F(DeployCliTest, LockInPlaceEndsWithTheWarningAboutBackups) {
    dir.write(QStringLiteral("site/index.html"), pageBytes("Home"));
    ASSERT_EQ(run({QStringLiteral("lock"), QStringLiteral("--password-file"), passwordFile, site}), kExitDone);
    // The tail of the output: the backup warning is third from last, and the last line names the
    // strong folder option.
    const QStringList lines = output.trimmed().split(u'\n');
    EXPECT_EQ(output.count(QStringLiteral(".PreLock")), 1);
    // The warning, then what stays readable, each naming the option to use.
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[lines.size() - 3].contains(QStringLiteral("do not upload them"))) << output.toStdString();
    EXPECT_TRUE(lines[lines.size() - 3].contains(QStringLiteral("--output"))) << output.toStdString();
    EXPECT_TRUE(lines.last().contains(QStringLiteral("--strong --output DIR"))) << output.toStdString();

    // Without backups there is nothing to warn about.
    dir.write(QStringLiteral("site/index.html"), pageBytes("Home"));
    ASSERT_EQ(run({QStringLiteral("lock"), QStringLiteral("--no-backup"), QStringLiteral("--password-file"),
                   passwordFile, site}),
              kExitDone);
    EXPECT_FALSE(output.contains(QStringLiteral(".PreLock")));
}

TEST_F(DeployCliTest, PasswordSourcesAndTheirErrors) {
    const QString page = dir.write(QStringLiteral("site/index.html"), pageBytes("Home"));
    // Each call restores the unlocked page and removes its backup, so every row starts from the
    // same state.
    const auto lockPage = [&](const QStringList& options, const CliContext& with) {
        dir.write(QStringLiteral("site/index.html"), pageBytes("Home"));
        QFile::remove(page + u".PreLock");
        return run(QStringList{QStringLiteral("lock")} + options + QStringList{page}, with);
    };

    // Only the first line of the variable's value becomes the password.
    qputenv("SELVANE_TEST_PASSWORD", "from the environment\nsecond line");
    ASSERT_EQ(lockPage({QStringLiteral("--password-env"), QStringLiteral("SELVANE_TEST_PASSWORD")}, context()),
              kExitDone)
        << errors.toStdString();
    EXPECT_TRUE(VerifyLockedPage(page, "from the environment", {}).opened());
    qunsetenv("SELVANE_TEST_PASSWORD");

    // The terminal is asked twice; both answers must agree.
    QList<QByteArray> typed{"typed secret", "typed secret"};
    QStringList prompts;
    CliContext terminal = context();
    terminal.inputIsTerminal = true;
    // Hands out the queued answers in order and returns nullopt once none are left, which the lock
    // reports as no password typed.
    terminal.readSecret = [&](const QString& prompt) -> std::optional<QByteArray> {
        prompts.append(prompt);
        if (typed.isEmpty()) return std::nullopt;
        return typed.takeFirst();
    };
    ASSERT_EQ(lockPage({}, terminal), kExitDone) << errors.toStdString();
    EXPECT_EQ(prompts, (QStringList{QStringLiteral("Password: "), QStringLiteral("Password again: ")}));
    EXPECT_TRUE(VerifyLockedPage(page, "typed secret", {}).opened());

    struct Row {
        QStringList options;
        QList<QByteArray> typed;
        int exitCode;
        const char* error;
    };
    // Each row gives a password source or typed answers, and the error it must raise. The rows
    // cover an unset variable, a missing file, two sources at once, a password on the command line
    // in either form, two answers that differ, and no answer.
    const QList<Row> rows{
        {{QStringLiteral("--password-env"), QStringLiteral("SELVANE_TEST_UNSET")}, {}, kExitUsage,
         "The environment variable SELVANE_TEST_UNSET is not set."},
        {{QStringLiteral("--password-file"), dir.filePath(QStringLiteral("missing.txt"))}, {}, kExitUsage,
         "Cannot read the password file"},
        {{QStringLiteral("--password-file"), passwordFile, QStringLiteral("--password-env"),
          QStringLiteral("X")},
         {},
         kExitUsage,
         "Give the password one way"},
        {{QStringLiteral("--password"), QStringLiteral("secret")}, {}, kExitUsage,
         "Passwords are not taken from the command line"},
        {{QStringLiteral("--password=secret")}, {}, kExitUsage, "Passwords are not taken from the command line"},
        {{}, {"one", "other"}, kExitUsage, "The two passwords differ"},
        {{}, {}, kExitUsage, "No password was typed."},
    };
    for (const Row& row : rows) {
        // Each row gets its own queue of typed answers.
        typed = row.typed;
        EXPECT_EQ(lockPage(row.options, terminal), row.exitCode) << row.error;
        EXPECT_TRUE(errors.contains(QLatin1String(row.error))) << errors.toStdString();
        // A refused lock leaves the page unlocked.
        EXPECT_EQ(TempDir::read(page), pageBytes("Home")) << row.error;
    }
}

TEST_F(DeployCliTest, UsersFromACsvFileLockForAUserList) {
    const QString page = dir.write(QStringLiteral("site/index.html"), pageBytes("Home"));
    const QString server = dir.write(QStringLiteral("site/members.php"), "<?php echo 'members'; ?>");
    // Quoted CSV with CRLF line ends; bob's line carries further fields after the name and
    // password.
    const QString users =
        dir.write(QStringLiteral("users.csv"), "\"ann\",\"apple\"\r\n\"bob\",\"berry\",\"b@x.org\",\"Bob\",\"\"\r\n");
    ASSERT_EQ(run({QStringLiteral("lock"), QStringLiteral("--users"), users, page, server}), kExitDone)
        << errors.toStdString();

    struct Row {
        const char* user;
        const char* password;
        VerifyFault fault;
    };
    // An unknown user fails as a wrong password does, and an empty user name is reported as
    // needing a user.
    const QList<Row> rows{
        {"ann", "apple", VerifyFault::None},       {"bob", "berry", VerifyFault::None},
        {"ann", "berry", VerifyFault::WrongPassword}, {"eve", "apple", VerifyFault::WrongPassword},
        {"", "apple", VerifyFault::NeedsUser},
    };
    // Both the HTML page and the PHP page must hold the list.
    for (const QString& path : {page, server}) {
        for (const Row& row : rows) {
            EXPECT_EQ(VerifyLockedPage(path, row.password, row.user).fault, row.fault)
                << path.toStdString() << ' ' << row.user << '/' << row.password;
        }
    }

    EXPECT_EQ(run({QStringLiteral("lock"), QStringLiteral("--users"), dir.filePath(QStringLiteral("none.csv")),
                   page}),
              kExitUsage);
    EXPECT_TRUE(errors.contains(QStringLiteral("Cannot read the user list"))) << errors.toStdString();
    // --users together with --password-file is refused.
    EXPECT_EQ(run({QStringLiteral("lock"), QStringLiteral("--users"), users, QStringLiteral("--password-file"),
                   passwordFile, page}),
              kExitUsage);

    // Names that fold to one text are one user when names ignore letter case:
    // the list is refused whole, naming both lines; with case respected they
    // are two users.
    const QString twins = dir.write(QStringLiteral("twins.csv"), "\"bob\",\"one\"\r\n\"Bob\",\"two\"\r\n");
    // UserCase=1 in the options makes names ignore letter case, so bob and Bob collide. The whole
    // list is refused, naming both lines, before the page is touched.
    const QString foldNames = dir.write(QStringLiteral("fold.ini"), "[SELVANE]\r\nUserCase=1\r\n");
    const QString fresh = dir.write(QStringLiteral("fresh/index.html"), pageBytes("Fresh"));
    EXPECT_EQ(run({QStringLiteral("lock"), QStringLiteral("--options"), foldNames, QStringLiteral("--users"), twins,
                   fresh}),
              kExitUsage);
    EXPECT_TRUE(errors.contains(QStringLiteral(
        "line 2: the user Bob is on line 1 already (as \"bob\", the same name when letter case is ignored)")))
        << errors.toStdString();
    EXPECT_EQ(TempDir::read(fresh), pageBytes("Fresh"));
    // Without that option, the two names are two separate users.
    EXPECT_EQ(run({QStringLiteral("lock"), QStringLiteral("--users"), twins, fresh}), kExitDone) << errors.toStdString();
}

TEST_F(DeployCliTest, VerifyTellsWhichPagesOpen) {
    dir.write(QStringLiteral("site/a.html"), pageBytes("A"));
    dir.write(QStringLiteral("site/b.php"), "<?php echo 'b'; ?>");
    const QString plain = dir.write(QStringLiteral("plain/c.html"), pageBytes("C"));
    ASSERT_EQ(run(lockInto({site})), kExitDone) << errors.toStdString();
    const QString wrongFile = dir.write(QStringLiteral("wrong.txt"), "open sesamE\n");
    const QString verify = QStringLiteral("verify");
    const QString pwFile = QStringLiteral("--password-file");

    // Two locked pages, a.html and b.php; plain/c.html is not in the output folder.
    EXPECT_EQ(run({verify, pwFile, passwordFile, out}), kExitDone) << errors.toStdString();
    EXPECT_EQ(output.count(QStringLiteral("opens: ")), 2);

    // A password that differs only in letter case opens neither page, and the run is only partly
    // done.
    EXPECT_EQ(run({verify, pwFile, wrongFile, out}), kExitPartly);
    EXPECT_EQ(errors.count(QStringLiteral("the password does not open it")), 2) << errors.toStdString();

    // With one locked and one plain page, one opens and the plain one is named as not locked.
    EXPECT_EQ(run({verify, pwFile, passwordFile, out + u"/a.html", plain}), kExitPartly);
    EXPECT_TRUE(errors.contains(QStringLiteral("it is not a locked page"))) << errors.toStdString();
    EXPECT_EQ(output.count(QStringLiteral("opens: ")), 1);

    // --quiet prints nothing when every page opens.
    EXPECT_EQ(run({verify, QStringLiteral("--quiet"), pwFile, passwordFile, out}), kExitDone);
    EXPECT_TRUE(output.isEmpty());

    EXPECT_EQ(run({verify, out}), kExitUsage);  // no password, no terminal
    EXPECT_EQ(run({verify, pwFile, passwordFile}), kExitUsage);
}

// verify opens what lock made, for each kind of page in both modes, with a
// password beyond ASCII as the password file gives it (UTF-8).
TEST_F(DeployCliTest, VerifyOpensEveryKindOfPageInBothModes) {
    // A UTF-8 password with two letters beyond ASCII, read as the file gives it.
    const QString umlautFile = dir.write(QStringLiteral("umlaut.txt"), "p\xC3\xA4ssw\xC3\xB6rd\n");
    const QString wrongFile = dir.write(QStringLiteral("wrong.txt"), "passwort\n");
    const QString options = dir.write(QStringLiteral("fast.ini"), "[SELVANE]\r\nStrongIterations=100000\r\n");
    struct Row {
        const char* name;
        QStringList lockOptions;
        QString password;
    };
    // The strong row needs --compatible-asp, since its folder holds an ASP page that a strong job
    // otherwise refuses.
    const QList<Row> rows{
        {"compatible, ASCII", {}, passwordFile},
        {"compatible, beyond ASCII", {}, umlautFile},
        {"strong, beyond ASCII",
         {QStringLiteral("--strong"), QStringLiteral("--compatible-asp")},
         umlautFile},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own folder, kinds1 to kinds3.
        const QString folder = dir.filePath(QStringLiteral("kinds%1").arg(++n));
        const QStringList pages{dir.write(QStringLiteral("kinds%1/a.html").arg(n), pageBytes("A")),
                                dir.write(QStringLiteral("kinds%1/b.php").arg(n), "<?php echo 'b'; ?>"),
                                dir.write(QStringLiteral("kinds%1/c.asp").arg(n), "<% Response.Write 1 %>")};
        ASSERT_EQ(run(QStringList{QStringLiteral("lock"), QStringLiteral("--options"), options,
                                  QStringLiteral("--password-file"), row.password} +
                      row.lockOptions + QStringList{folder}),
                  kExitDone)
            << errors.toStdString();
        EXPECT_EQ(run({QStringLiteral("verify"), QStringLiteral("--password-file"), row.password, folder}), kExitDone)
            << errors.toStdString();
        EXPECT_EQ(output.count(QStringLiteral("opens: ")), 3) << output.toStdString();
        EXPECT_EQ(run({QStringLiteral("verify"), QStringLiteral("--password-file"), wrongFile, folder}), kExitPartly);
        // The wrong password fails on all three pages, and the run is only partly done.
        EXPECT_EQ(errors.count(QStringLiteral("does not open: ")), 3) << errors.toStdString();
        for (const QString& page : pages) {
            EXPECT_FALSE(VerifyLockedPage(page, "passwort", {}).opened()) << page.toStdString();
        }
    }
    // The strong PHP guard and the strong page really are the strong kinds.
    EXPECT_TRUE(TempDir::read(dir.filePath(QStringLiteral("kinds3/b.php"))).contains("'algorithm' => '"));
}

// A strong job does not give ASP pages the compatible guard unasked, and no job
// locks an ASP.NET page.
TEST_F(DeployCliTest, StrongJobsRefuseAspPagesUnlessAskedAndAspNetPagesAreRefused) {
    const QString options =
        dir.write(QStringLiteral("fast.ini"), "[SELVANE]\r\nStrongIterations=100000\r\n");
    const QByteArray asp = "<% Response.Write 1 %>";
    const QString html = dir.write(QStringLiteral("mixed/a.html"), pageBytes("A"));
    const QString aspPage = dir.write(QStringLiteral("mixed/c.asp"), asp);
    const QStringList lock{QStringLiteral("lock"),
                           QStringLiteral("--options"),
                           options,
                           QStringLiteral("--password-file"),
                           passwordFile,
                           QStringLiteral("--strong")};
    // Without --compatible-asp the whole strong job is refused as a usage error, naming the ASP
    // page and the option, and neither page is locked.
    EXPECT_EQ(run(lock + QStringList{dir.filePath(QStringLiteral("mixed"))}), kExitUsage);
    EXPECT_TRUE(errors.contains(QStringLiteral("unsalted MD5"))) << errors.toStdString();
    EXPECT_TRUE(errors.contains(aspPage) && errors.contains(QStringLiteral("--compatible-asp")));
    EXPECT_EQ(TempDir::read(html), pageBytes("A"));  // nothing was locked
    EXPECT_EQ(TempDir::read(aspPage), asp);

    ASSERT_EQ(run(lock + QStringList{QStringLiteral("--compatible-asp"),
                                     dir.filePath(QStringLiteral("mixed"))}),
              kExitDone)
        << errors.toStdString();
    // With the option, the ASP page gets the compatible guard, which calls MD5.
    EXPECT_TRUE(TempDir::read(aspPage).contains("MD5("));

    // ASP.NET pages are refused in both modes: the run is only partly done and the page keeps its
    // bytes.
    for (const bool strong : {false, true}) {
        const QString aspx = dir.write(QStringLiteral("net%1/d.aspx").arg(strong), asp);
        QStringList args{QStringLiteral("lock"), QStringLiteral("--options"), options,
                         QStringLiteral("--password-file"), passwordFile};
        if (strong)
            args.append(QStringLiteral("--strong"));
        EXPECT_EQ(run(args + QStringList{QFileInfo(aspx).absolutePath()}), kExitPartly);
        EXPECT_TRUE(errors.contains(QStringLiteral("ASP.NET pages (.aspx) are not supported")))
            << errors.toStdString();
        EXPECT_TRUE(errors.contains(aspx));
        EXPECT_EQ(TempDir::read(aspx), asp);
    }
}

TEST_F(DeployCliTest, QuietLeavesOnlyErrorsAndTheProgressLineNeedsATerminal) {
    dir.write(QStringLiteral("site/a.html"), pageBytes("A"));
    dir.write(QStringLiteral("site/b.html"), pageBytes("B"));
    // --quiet leaves both streams empty when the run succeeds.
    ASSERT_EQ(run(lockInto({QStringLiteral("--quiet"), site})), kExitDone);
    EXPECT_TRUE(output.isEmpty()) << output.toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();

    CliContext terminal = context();
    // The progress line goes to the error stream, and only when that stream is a terminal.
    terminal.errorIsTerminal = true;
    ASSERT_EQ(run(lockInto({site}), terminal), kExitDone);
    EXPECT_TRUE(errors.contains(QStringLiteral("Page 1 of 2: a.html"))) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("Page 2 of 2: b.html")));
    // A carriage return followed by the erase-to-end-of-line sequence clears the progress line at
    // the end.
    EXPECT_TRUE(errors.endsWith(QStringLiteral("\r\x1b[K")));  // the line is gone at the end

    // Without a terminal there is no progress line.
    ASSERT_EQ(run(lockInto({site})), kExitDone);
    EXPECT_FALSE(errors.contains(QStringLiteral("Page 1 of"))) << errors.toStdString();
}

TEST(OutputFolderPlan, RelativePathsStartAtTheDeepestCommonFolder) {
    TempDir dir;
    const QString a = dir.write(QStringLiteral("www/a/index.html"), "a");
    const QString b = dir.write(QStringLiteral("www/b/c/index.html"), "b");
    const QString out = dir.filePath(QStringLiteral("out"));
    // Two pages in different folders: the base is their deepest common folder, www, and the
    // targets mirror the paths below it.
    const Result<OutputPlan> plan = PlanOutputFolder(OutputFolderRequest{out, {}, {a, b}, false});
    ASSERT_TRUE(plan) << plan.errorMessage().toStdString();
    EXPECT_EQ(plan->baseFolder, dir.filePath(QStringLiteral("www")));
    EXPECT_EQ(plan->pageTargets, (QStringList{out + u"/a/index.html", out + u"/b/c/index.html"}));
    // In this plan nothing is set aside for copying.
    EXPECT_TRUE(plan->copies.isEmpty());
}

// The sources of a job into a folder: what the user added, whether in the
// wizard or on the command line.
TEST(OutputFolderPlan, SourceFoldersAreTheAddedFoldersAndTheFoldersOfPagesAddedByThemselves) {
    struct Row {
        const char* what;
        QStringList folders;
        QStringList files;
        QStringList sources;
    };
    // Sources keep the order in which they are met, and a trailing slash is dropped. A folder
    // matches only as a whole path component, so /w/site does not take /w/site2/a.html.
    const QList<Row> rows{
        {"a folder whose pages lie in its sub-folders", {QStringLiteral("/w/site")},
         {QStringLiteral("/w/site/en/index.html"), QStringLiteral("/w/site/de/index.html")}, {QStringLiteral("/w/site")}},
        {"pages added by themselves bring their folders, each once", {},
         {QStringLiteral("/w/site/en/a.html"), QStringLiteral("/w/site/de/b.html"), QStringLiteral("/w/site/en/c.html")},
         {QStringLiteral("/w/site/en"), QStringLiteral("/w/site/de")}},
        {"a page outside the added folder brings its own", {QStringLiteral("/w/site/")},
         {QStringLiteral("/w/site/en/a.html"), QStringLiteral("/w/other/b.html")},
         {QStringLiteral("/w/site"), QStringLiteral("/w/other")}},
        {"a folder none of whose pages is left is no source", {QStringLiteral("/w/gone"), QStringLiteral("/w/site")},
         {QStringLiteral("/w/site/a.html")}, {QStringLiteral("/w/site")}},
        {"a folder that is only a prefix of a page's folder is not its", {QStringLiteral("/w/site")},
         {QStringLiteral("/w/site2/a.html")}, {QStringLiteral("/w/site2")}},
        {"nothing added, nothing to carry", {QStringLiteral("/w/site")}, {}, {}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(JobSourceFolders({row.folders, row.files}), row.sources) << row.what;
    }
}

// The files a folder did not get: grouped by reason in the order met, one
// line each.
TEST(OutputFolderPlan, FilesNotCarriedAreGroupedByReason) {
    // No files give an empty text.
    EXPECT_EQ(NotCarriedText({}), QString());
    const QList<LeftOutFile> files{{QStringLiteral("/s/a"), QStringLiteral("Links")},
                                   {QStringLiteral("/s/p"), QStringLiteral("Pipes")},
                                   {QStringLiteral("/s/b"), QStringLiteral("Links")}};
    // Reasons come in first-met order, each followed by its files indented two spaces, with lines
    // joined by CRLF.
    EXPECT_EQ(NotCarriedText(files), QStringLiteral("Not carried into the folder:\r\nLinks:\r\n  /s/a\r\n  /s/b"
                                                     "\r\nPipes:\r\n  /s/p"));
}

TEST(OutputFolderPlan, TargetFoldersAreNeverReachedThroughALink) {
    TempDir dir;
    const QString out = dir.filePath(QStringLiteral("out"));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(out);
    QDir().mkpath(elsewhere);
    // A link inside the output folder that points elsewhere.
    QFile::link(elsewhere, out + u"/linked");
    const Result<void> made = MakeTargetFolder(out, out + u"/linked/page.html");
    ASSERT_FALSE(made);
    EXPECT_TRUE(made.errorMessage().contains(QStringLiteral("is a link")));
    EXPECT_TRUE(MakeTargetFolder(out, out + u"/new/deeper/page.html"));
    EXPECT_TRUE(QFileInfo(out + u"/new/deeper").isDir());
}

TEST(HelpDocs, ManPageAndCompletionCarryEveryOptionOfTheHelp) {
    const QString help = usageText();
    // parseHelp splits the usage text into commands, options, description and examples, from which
    // the man page and the bash completion are built.
    const ParsedHelp parsed = parseHelp(help);
    QStringList commands;
    for (const HelpCommand& command : parsed.commands) commands.append(command.name);
    // The four commands, in the order of the help.
    EXPECT_EQ(commands, (QStringList{QStringLiteral("lock"), QStringLiteral("unlock"), QStringLiteral("verify"),
                                    QStringLiteral("recover")}));

    const QString man = manPageFromHelp(help, QStringLiteral("5.8"));
    const QString completion = bashCompletionFromHelp(help);
    int options = 0;
    for (const HelpCommand& command : parsed.commands) {
        for (const HelpOption& option : command.options) {
            ++options;
            // The man page writes each hyphen as \-, so option names are compared after the same
            // escaping.
            EXPECT_TRUE(man.contains(QStringLiteral(".B ") + QString(option.name).replace(u'-', QStringLiteral("\\-"))))
                << option.name.toStdString();
            EXPECT_TRUE(completion.contains(option.name)) << option.name.toStdString();
            EXPECT_FALSE(option.text.isEmpty()) << option.name.toStdString();
        }
    }
    // At least 15 options across all commands together.
    EXPECT_GE(options, 15);
    // Options that take fixed values, folders or variable names complete with those.
    EXPECT_TRUE(completion.contains(QStringLiteral("--if-locked) COMPREPLY=($(compgen -W \"ask skip relock stop\"")));
    EXPECT_TRUE(completion.contains(QStringLiteral("--output) COMPREPLY=($(compgen -d")));
    EXPECT_TRUE(completion.contains(QStringLiteral("--password-env) COMPREPLY=($(compgen -v")));
    EXPECT_TRUE(man.contains(QStringLiteral(".SH EXIT STATUS")));

    // Each command's text stands in the description, not under its last
    // option; -h is named with --help; the examples are the help's own.
    for (const HelpCommand& command : parsed.commands) {
        for (const HelpOption& option : command.options) {
            EXPECT_FALSE(option.text.join(u' ').contains(QStringLiteral(" checks that "))) << option.name.toStdString();
            EXPECT_FALSE(option.text.join(u' ').contains(QStringLiteral("writes the original bytes")))
                << option.name.toStdString();
        }
    }
    EXPECT_TRUE(parsed.description.join(u' ').contains(QStringLiteral("verify checks that each locked page opens")));
    EXPECT_TRUE(man.contains(QStringLiteral(".B \\-h, \\-\\-help"))) << man.toStdString();
    EXPECT_TRUE(completion.contains(QStringLiteral("-h --help"))) << completion.toStdString();
    EXPECT_TRUE(parsed.description.join(u' ').contains(QStringLiteral("--password-file, --password-env, the terminal")));
    ASSERT_GE(parsed.examples.size(), 4);
    EXPECT_TRUE(man.contains(QStringLiteral(".SH EXAMPLES\n.nf\n")));
    for (const QString& example : std::as_const(parsed.examples)) {
        EXPECT_TRUE(example.startsWith(QStringLiteral("# ")) || example.startsWith(QStringLiteral("selvane-cli ")))
            << example.toStdString();
        EXPECT_TRUE(man.contains(QString(example).replace(u'-', QStringLiteral("\\-")))) << example.toStdString();
    }

    // The script must parse: a syntax error anywhere stops every completion.
    TempDir dir;
    QProcess bash;
    // bash -n only parses the completion script, without running it, and the wait gives it up to
    // 10 seconds.
    bash.start(QStringLiteral("bash"),
               {QStringLiteral("-n"), dir.write(QStringLiteral("selvane-cli"), completion.toUtf8())});
    ASSERT_TRUE(bash.waitForFinished(10000));
    EXPECT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
}
