#include "engine/SiteFile.h"
#include "engine/StrongCrypto.h"

#include <gtest/gtest.h>

using namespace selvane;

namespace {

LockSettings siteSettings() {
    LockSettings s;
    s.Encryption = kEncryptionStrong;
    s.StrongIterations = kStrongIterationsMinimum;
    s.StrongSalt = QByteArray::fromHex("0f0e0d0c0b0a09080706050403020100");
    return s;
}

StrongKeyring keyringFor(const LockSettings& s) {
    const Result<StrongKeyring> keyring = DeriveStrongKeyring(s);
    EXPECT_TRUE(keyring.ok()) << keyring.errorMessage().toStdString();
    return keyring ? *keyring : StrongKeyring{};
}

// A PNG signature and every byte value: nothing of it may stand in clear.
QByteArray binaryFile() {
    QByteArray bytes = QByteArray::fromHex("89504e470d0a1a0a");
    for (int i = 0; i < 4096; ++i) bytes += char(i * 7 % 256);
    return bytes;
}

}  // namespace

TEST(SiteFile, EveryCredentialOpensTheFileByteForByteAndNothingElseDoes) {
    LockSettings single = siteSettings();
    single.SingleMode = true;
    single.SinglePassword = "main pw";
    single.MorePasswords = true;
    single.ExtraPasswords = {{"extra", "x"}};
    LockSettings users = siteSettings();
    users.SingleMode = false;
    users.UserChain = {{"alice", "a-pw", {}, {}, {}}, {"bob", "b-pw", {}, {}, {}}};

    const QByteArray original = binaryFile();
    const Result<QByteArray> singleFile = BuildProtectedSiteFile(keyringFor(single), original, "image/png");
    const Result<QByteArray> usersFile = BuildProtectedSiteFile(keyringFor(users), original, "image/png");
    ASSERT_TRUE(singleFile.ok());
    ASSERT_TRUE(usersFile.ok());
    for (const QByteArray* file : {&*singleFile, &*usersFile}) {
        EXPECT_TRUE(IsProtectedSiteFile(*file));
        EXPECT_FALSE(file->contains(original.left(8)));
        EXPECT_FALSE(file->contains(original.mid(100, 16)));
    }
    EXPECT_FALSE(ProtectedSiteFileOpensForUsers(*singleFile));
    EXPECT_TRUE(ProtectedSiteFileOpensForUsers(*usersFile));

    struct Row {
        const QByteArray* file;
        QByteArray password;
        QByteArray user;
        bool opens;
    };
    const Row rows[] = {
        {&*singleFile, "main pw", {}, true},   {&*singleFile, "extra", {}, true},
        {&*singleFile, "Main pw", {}, false},  {&*singleFile, "", {}, false},
        {&*usersFile, "a-pw", "alice", true},  {&*usersFile, "b-pw", "bob", true},
        {&*usersFile, "b-pw", "alice", false}, {&*usersFile, "a-pw", {}, false},
    };
    for (const Row& row : rows) {
        const Result<QByteArray> opened = OpenProtectedSiteFile(*row.file, row.password, row.user);
        EXPECT_EQ(opened.ok(), row.opens) << row.password.constData() << " / " << row.user.constData();
        if (opened) {
            EXPECT_EQ(*opened, original);
        }
    }
}

TEST(SiteFile, AChangedByteOrAnotherFileIsRefused) {
    LockSettings s = siteSettings();
    s.SingleMode = true;
    s.SinglePassword = "pw";
    const StrongKeyring keyring = keyringFor(s);
    const Result<QByteArray> file = BuildProtectedSiteFile(keyring, "{\"secret\": 42}", "application/json");
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE(OpenProtectedSiteFile(*file, "pw").ok());

    QByteArray changed = *file;
    changed[changed.size() - 20] = char(changed[changed.size() - 20] ^ 1);
    EXPECT_FALSE(OpenProtectedSiteFile(changed, "pw").ok());
    EXPECT_FALSE(OpenProtectedSiteFile(file->left(file->size() - 1), "pw").ok());
    EXPECT_FALSE(OpenProtectedSiteFile("selvane-file-1\n{not json\n...", "pw").ok());
    EXPECT_FALSE(OpenProtectedSiteFile("<html>plain</html>", "pw").ok());
    EXPECT_FALSE(IsProtectedSiteFile("<html>plain</html>"));
}

TEST(SiteFile, ASecondRunKnowsTheFileItWroteAndRewritesAnyOther) {
    LockSettings s = siteSettings();
    s.SingleMode = true;
    s.SinglePassword = "pw";
    const StrongKeyring keyring = keyringFor(s);
    const Result<QByteArray> file = BuildProtectedSiteFile(keyring, "body { color: red }", "text/css");
    ASSERT_TRUE(file.ok());
    EXPECT_TRUE(ProtectedSiteFileHolds(*file, keyring, "body { color: red }"));
    EXPECT_FALSE(ProtectedSiteFileHolds(*file, keyring, "body { color: blue }"));

    // Another password, more iterations, another salt: the file is written anew.
    LockSettings other = s;
    other.SinglePassword = "new pw";
    EXPECT_FALSE(ProtectedSiteFileHolds(*file, keyringFor(other), "body { color: red }"));
    other = s;
    other.StrongIterations = kStrongIterationsMinimum + 1;
    EXPECT_FALSE(ProtectedSiteFileHolds(*file, keyringFor(other), "body { color: red }"));
    // A password added: the file must open for it too.
    other = s;
    other.MorePasswords = true;
    other.ExtraPasswords = {{"second", ""}};
    EXPECT_FALSE(ProtectedSiteFileHolds(*file, keyringFor(other), "body { color: red }"));
}

TEST(SiteFile, WhatStaysAsItIsAndHowFilesAreServed) {
    struct Row {
        const char* path;
        bool serverReads;
        const char* type;
    };
    const Row rows[] = {
        {"images/photo.PNG", false, "image/png"},
        {"css/site.css", false, "text/css"},
        {"fonts/a.woff2", false, "font/woff2"},
        {"data/report.json", false, "application/json"},
        {"docs/report.pdf", false, "application/pdf"},
        {"archive.tar.gz", false, "application/octet-stream"},
        {"README", false, "application/octet-stream"},
        {".htaccess", true, "application/octet-stream"},
        {"sub/.HTPASSWD", true, "application/octet-stream"},
        {"config.php", true, "application/octet-stream"},
        {"lib/db.inc", true, "application/octet-stream"},
        {"web.config", true, "application/octet-stream"},
        {"cgi-bin/run.cgi", true, "application/octet-stream"},
        {"phpinfo.txt", false, "text/plain"},
        {"book/chapter.XHTML", false, "application/xhtml+xml"},
        {"video/talk.vtt", false, "text/vtt"},
        {"video/talk.m4v", false, "video/x-m4v"},
        {"video/talk.webm", false, "video/webm"},
        {"site.webmanifest", false, "application/manifest+json"},
        {"feed.atom", false, "application/atom+xml"},
        {"feed.rss", false, "application/rss+xml"},
        {"events.ics", false, "text/calendar"},
        {"js/module.mjs", false, "text/javascript"},
        {"wasm/app.wasm", false, "application/wasm"},
        {"img/photo.avif", false, "image/avif"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(IsServerReadFile(QString::fromUtf8(row.path)), row.serverReads) << row.path;
        if (!row.serverReads) {
            EXPECT_EQ(SiteFileContentType(QString::fromUtf8(row.path)), QByteArray(row.type)) << row.path;
        }
    }
}

TEST(SiteFile, PublicPatternsMatchNamesAnywhereAndPathsFromTheTop) {
    const QStringList patterns{QStringLiteral("robots.txt"), QStringLiteral("images/logo.*"),
                               QStringLiteral("*.ico")};
    struct Row {
        const char* path;
        bool matches;
    };
    const Row rows[] = {
        {"robots.txt", true},          {"sub/robots.txt", true},     {"images/logo.png", true},
        {"images/logo.svg", true},     {"a/images/logo.png", false}, {"images/sub/logo.png", false},
        {"favicon.ico", true},         {"icons/app.ico", true},      {"robots.txt.bak", false},
        {"images/photo.png", false},   {"xrobots.txt", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(MatchesPublicPattern(QString::fromUtf8(row.path), patterns), row.matches) << row.path;
    }
    EXPECT_FALSE(MatchesPublicPattern(QStringLiteral("robots.txt"), {}));
}

TEST(SiteFile, TheWorkerLeadsToTheSitesIndexOrItsNearestPage) {
    struct Row {
        QStringList pages;
        const char* login;
    };
    const Row rows[] = {
        {{QStringLiteral("docs/a.html"), QStringLiteral("Index.HTML"), QStringLiteral("b.html")}, "Index.HTML"},
        {{QStringLiteral("docs/index.html"), QStringLiteral("z/y.htm"), QStringLiteral("b/a.html")}, "b/a.html"},
        {{QStringLiteral("guard.php"), QStringLiteral("deep/er/page.html")}, "deep/er/page.html"},
        {{QStringLiteral("guard.php")}, ""},
        {{}, ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(SiteLoginPage(row.pages), QString::fromUtf8(row.login)) << row.pages.join(u',').toStdString();
    }
}

TEST(SiteFile, TheLoginPagesAddressIsWrittenIntoTheWorkerAsOneEncodedString) {
    const QByteArray plain = SiteWorkerScript();
    ASSERT_TRUE(plain.contains("var LOGIN_PAGE = '';"));
    const QByteArray written = SiteWorkerScript(QStringLiteral("d\u00e9j\u00e0 vu/it's \"<page>#1?.html"));
    EXPECT_FALSE(written.contains("var LOGIN_PAGE = '';"));
    EXPECT_TRUE(written.contains("var LOGIN_PAGE = \"d%C3%A9j%C3%A0%20vu/it%27s%20%22%3Cpage%3E%231%3F.html\";"))
        << written.mid(written.indexOf("var LOGIN_PAGE"), 80).toStdString();
    // Only that line differs.
    EXPECT_EQ(written.size() - plain.size(),
              qsizetype(sizeof("\"d%C3%A9j%C3%A0%20vu/it%27s%20%22%3Cpage%3E%231%3F.html\"") - 1 - 2));
}
