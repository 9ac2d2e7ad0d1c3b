/*
 * Tests the protected site file format, from building a whole file under a password or user
 * keyring down to the segmented writer and reader that seal a file piece by piece under a site
 * key. The first tests use the keyring-level calls: BuildProtectedSiteFile seals bytes,
 * OpenProtectedSiteFile and ProtectedSiteFileHolds read them back. Next come the helpers that pick
 * served types, public patterns and the worker's login page. The segmented tests then seal with
 * WriteProtectedSiteFile and open with ReadProtectedSiteFile through piece-by-piece reader and
 * writer callbacks. The last test shows how PlanSiteKey keeps or renews the site key's epoch as
 * credentials change.
 */
#include "engine/SiteFile.h"
#include "engine/SiteKeys.h"
#include "engine/StrongCrypto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace selvane;

namespace {

// Strong encryption with the lowest allowed iteration count and a fixed salt, so the same settings
// derive the same keyring on every call; ProtectedSiteFileHolds relies on that.
LockSettings siteSettings() {
    LockSettings s;
    s.Encryption = kEncryptionStrong;
    s.StrongIterations = kStrongIterationsMinimum;
    s.StrongSalt = QByteArray::fromHex("0f0e0d0c0b0a09080706050403020100");
    return s;
}

// EXPECT rather than ASSERT, since gtest's fatal assertions only work in functions returning void;
// on failure the test is marked failed and an empty keyring is returned so the caller can go on.
StrongKeyring keyringFor(const LockSettings& s) {
    const Result<StrongKeyring> keyring = DeriveStrongKeyring(s);
    EXPECT_TRUE(keyring.ok()) << keyring.errorMessage().toStdString();
    return keyring ? *keyring : StrongKeyring{};
}

// A PNG signature and every byte value: nothing of it may stand in clear.
QByteArray binaryFile() {
    QByteArray bytes = QByteArray::fromHex("89504e470d0a1a0a");
    // Because 7 is odd, i * 7 % 256 runs through all 256 byte values in every 256 consecutive
    // steps, so the 4096 bytes after the signature hold each value sixteen times.
    for (int i = 0; i < 4096; ++i) bytes += char(i * 7 % 256);
    return bytes;
}

}  // namespace

// The same bytes are sealed under a single-password keyring and a user keyring, and each
// credential row must open its file to exactly those bytes.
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
    // Neither the 8-byte signature nor a 16-byte stretch from the middle may appear anywhere in
    // either sealed file.
    for (const QByteArray* file : {&*singleFile, &*usersFile}) {
        EXPECT_TRUE(IsProtectedSiteFile(*file));
        EXPECT_FALSE(file->contains(original.left(8)));
        EXPECT_FALSE(file->contains(original.mid(100, 16)));
    }
    // Only the file built from a user chain says it opens for users, so a caller knows whether to
    // ask for a user name.
    EXPECT_FALSE(ProtectedSiteFileOpensForUsers(*singleFile));
    EXPECT_TRUE(ProtectedSiteFileOpensForUsers(*usersFile));

    struct Row {
        const QByteArray* file;
        QByteArray password;
        QByteArray user;
        bool opens;
    };
    // The passwords are case sensitive ("Main pw" fails), an empty password fails, and in the user
    // file a password opens only with its own user name, never with another name or with none.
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
    // The byte 20 from the end lies in the sealed data, so one flipped bit must fail
    // authentication; the next line cuts the last byte off instead.
    changed[changed.size() - 20] = char(changed[changed.size() - 20] ^ 1);
    EXPECT_FALSE(OpenProtectedSiteFile(changed, "pw").ok());
    EXPECT_FALSE(OpenProtectedSiteFile(file->left(file->size() - 1), "pw").ok());
    // A file that starts like a header but carries broken JSON, and plain HTML, are both refused
    // without a crash.
    EXPECT_FALSE(OpenProtectedSiteFile("selvane-file-1\n{not json\n...", "pw").ok());
    EXPECT_FALSE(OpenProtectedSiteFile("<html>plain</html>", "pw").ok());
    EXPECT_FALSE(IsProtectedSiteFile("<html>plain</html>"));
}

// ProtectedSiteFileHolds lets a later run compare an existing file with the keyring and the
// content it would write now, and leave the file alone only when both still match.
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
    // A new password, a new iteration count or an added extra password each give a keyring the old
    // file does not match, so the file is rebuilt.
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

// A pattern without a slash matches the file name in any folder ("*.ico" matches "icons/app.ico").
// A pattern with a slash matches only from the top ("a/images/logo.png" fails). A name must match
// whole, so "robots.txt.bak" and "xrobots.txt" fail, and an empty list matches nothing.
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

// The rows fit this rule: a top-level index page wins whatever its case. Otherwise the shallowest
// page is chosen, and among equally deep ones the first by name, so "b/a.html" beats
// "docs/index.html" and "z/y.htm". Non-HTML names such as guard.php are never chosen, and no page
// gives an empty string.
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

// Without a page the worker keeps the empty single-quoted placeholder. With one, the name is
// percent-encoded as UTF-8 and written in double quotes, so apostrophes, quotes, angle brackets,
// '#', '?' and spaces are all escaped while '/' and '.' stay as they are.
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

namespace {

// A site key whose epoch is kSiteEpochSize bytes of 'e' and whose AES key is kAesKeySize copies of
// fill.
SiteKey testSiteKey(char fill = 'k') {
    return SiteKey{QByteArray(kSiteEpochSize, 'e'), QByteArray(kAesKeySize, fill)};
}

// Returns a ReadPiece that copies up to size bytes per call and returns 0 once everything has been
// read. The position lives in a shared_ptr, so every copy of the callable advances the same
// position.
ReadPiece readerOf(const QByteArray& bytes) {
    auto at = std::make_shared<qsizetype>(0);
    return [bytes, at](char* buffer, qsizetype size) {
        const qsizetype n = std::min(size, bytes.size() - *at);
        std::memcpy(buffer, bytes.constData() + *at, static_cast<size_t>(n));
        *at += n;
        return n;
    };
}

QByteArray sealFile(const SiteKey& key, const QString& path, const QByteArray& type, const QByteArray& original) {
    QByteArray out;
    // The writer callback appends each sealed piece and returns true every time.
    const Result<void> written = WriteProtectedSiteFile(key, path, type, readerOf(original), [&](QByteArrayView piece) {
        out += piece;
        return true;
    });
    EXPECT_TRUE(written.ok()) << written.errorMessage().toStdString();
    return out;
}

// Opens a segmented file through the same piece callbacks and returns the joined plaintext, or the
// reader's error when the header or any segment fails.
Result<QByteArray> openFile(const SiteKey& key, const QString& path, const QByteArray& file) {
    QByteArray out;
    const Result<SiteFileHeader> header = ReadProtectedSiteFile(key, path, readerOf(file), [&](QByteArrayView piece) {
        out += piece;
        return true;
    });
    if (!header) return header.error();
    return out;
}

QByteArray patterned(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    // A byte pattern that does not repeat over short stretches, so searching for a 16-byte window
    // in the sealed file is meaningful.
    for (qsizetype i = 0; i < size; ++i) bytes[i] = char((i * 131 + i / 7) & 0xff);
    return bytes;
}

}  // namespace

// Sizes around the segment boundaries, binary and compressed text: the file
// opens to its bytes, and an uncompressed one is its header, its bytes and one
// tag per segment.
TEST(SegmentedSiteFile, EverySizeOpensByteForByte) {
    const SiteKey key = testSiteKey();
    const qsizetype S = kSiteFileSegmentSize;
    // Sizes of 0, 1, just under, at and just over one segment, and several segments with a short
    // tail.
    for (const qsizetype size : {qsizetype{0}, qsizetype{1}, S - 1, S, S + 1, 3 * S, 3 * S + 17}) {
        for (const QByteArray& type : {QByteArray("image/png"), QByteArray("text/css")}) {
            // The CSS text is one line repeated and cut to the size, so it compresses well; the
            // binary pattern is sealed as is.
            const QByteArray original = type == "text/css" ? QByteArray("body { color: red }\n").repeated(size / 20 + 1).left(size)
                                                           : patterned(size);
            const QByteArray file = sealFile(key, QStringLiteral("img/a b.png"), type, original);
            const Result<SiteFileHeader> header = ParseSiteFileHeader(file);
            ASSERT_TRUE(header.ok()) << size;
            EXPECT_EQ(header->type, type);
            EXPECT_EQ(header->deflate, type == "text/css");
            EXPECT_EQ(header->epoch, key.epoch);
            if (!header->deflate) {
                // Segment count is the size divided by S, rounded up, but at least 1, so an empty
                // file still carries one tag; for example 3 * S + 17 gives 4 segments.
                const qsizetype segments = std::max<qsizetype>(1, (size + S - 1) / S);
                EXPECT_EQ(file.size(), header->bytes.size() + size + segments * kGcmTagSize) << size;
            } else if (size > 1000) {
                // Deflated text over 1000 bytes must end up under a quarter of its plain size
                // after sealing.
                EXPECT_LT(file.size(), size / 4) << "text is compressed before it is sealed";
            }
            const Result<QByteArray> opened = openFile(key, QStringLiteral("img/a b.png"), file);
            ASSERT_TRUE(opened.ok()) << size << ' ' << type.constData() << ' ' << opened.errorMessage().toStdString();
            EXPECT_EQ(*opened, original) << size;
            if (size > 16) {
                EXPECT_FALSE(file.contains(original.mid(size / 2, 16)));
            }
        }
    }
}

// What an attacker can do with the files of a deployed folder, and what the
// reader says: renamed, swapped, re-typed, cut short, reordered, lengthened,
// or of another epoch, a file does not open.
TEST(SegmentedSiteFile, RenamedSwappedRetypedTruncatedOrReorderedFilesAreRefused) {
    const SiteKey key = testSiteKey();
    const QString path = QStringLiteral("docs/report.pdf");
    const QByteArray original = patterned(3 * kSiteFileSegmentSize + 100);
    const QByteArray file = sealFile(key, path, "application/pdf", original);
    const QByteArray other = sealFile(key, QStringLiteral("docs/other.pdf"), "application/pdf", original);
    ASSERT_TRUE(openFile(key, path, file).ok());
    // Segment offsets are computed from the parsed header's byte length, which varies with path
    // and type.
    const qsizetype headerSize = ParseSiteFileHeader(file)->bytes.size();
    const auto segment = [&](const QByteArray& f, int i) {
        return f.mid(SiteFileSegmentOffset(headerSize, quint64(i)), kSiteFileSealedSegmentSize);
    };

    QByteArray retyped = file;
    // The replacement closes the type string and adds a key "x", so the header stays valid JSON
    // but names another type; the reader must still refuse it.
    retyped.replace("application/pdf", "text/html\",\"x\":\"");
    // Segments 0 and 1 trade places while every byte stays intact, so only the per-segment counter
    // can catch it.
    QByteArray reordered = file.left(headerSize) + segment(file, 1) + segment(file, 0) + segment(file, 2) + segment(file, 3);
    QByteArray flipped = file;
    flipped[headerSize + 5] = char(flipped[headerSize + 5] ^ 1);
    struct Row {
        const char* what;
        QString path;
        QByteArray bytes;
        SiteKey key;
    };
    const Row rows[] = {
        {"renamed", QStringLiteral("docs/renamed.pdf"), file, key},
        {"swapped with another file", path, other, key},
        {"re-typed", path, retyped, key},
        {"last segment cut off", path, file.left(SiteFileSegmentOffset(headerSize, 3)), key},
        {"one byte short", path, file.chopped(1), key},
        {"one byte more", path, file + 'x', key},
        {"a segment more", path, file + segment(file, 1), key},
        {"segments reordered", path, reordered, key},
        {"a bit flipped", path, flipped, key},
        {"header only", path, file.left(headerSize), key},
        {"another site key", path, file, SiteKey{key.epoch, QByteArray(kAesKeySize, 'x')}},
        {"another epoch", path, file, SiteKey{QByteArray(kSiteEpochSize, 'f'), key.key}},
    };
    for (const Row& row : rows) {
        EXPECT_FALSE(openFile(row.key, row.path, row.bytes).ok()) << row.what;
    }
}

// Files past 4 GiB: segment numbers past 2^16, offsets past 2^32, checked on
// the segments themselves instead of writing gigabytes.
TEST(SegmentedSiteFile, SegmentsFarIntoAHugeFileSealAndOpenOnTheirOwn) {
    const QByteArray header = "selvane-file-2\n{}\n";
    const QByteArray prefix = QByteArray::fromHex("01020304050607");
    // Segments are set up from the key, the exact header bytes and a 7-byte nonce prefix, without
    // a whole file behind them.
    Result<SiteFileSegments> segments = SiteFileSegments::start(QByteArray(kAesKeySize, 'k'), header, prefix);
    ASSERT_TRUE(segments.ok());
    const QByteArray plain = patterned(kSiteFileSegmentSize);
    // 2.1 GiB, 4.5 GiB and the last segment a nonce can count.
    for (const quint64 index : {quint64{33600}, quint64{70000}, quint64{0xffffffff}}) {
        // A segment's offset is the header length plus index times one sealed segment (data plus
        // tag), done in 64-bit so that large indexes do not overflow.
        EXPECT_EQ(SiteFileSegmentOffset(header.size(), index),
                  qint64(header.size()) + qint64(index) * (kSiteFileSegmentSize + kGcmTagSize));
        for (const bool last : {false, true}) {
            const Result<QByteArray> sealed = segments.value().seal(index, last, plain);
            ASSERT_TRUE(sealed.ok()) << index;
            const Result<QByteArray> opened = segments.value().open(index, last, *sealed);
            ASSERT_TRUE(opened.ok()) << index;
            EXPECT_EQ(*opened, plain);
            // Opening with the opposite last flag or with bit 16 of the index flipped must fail,
            // so both are bound into each segment's seal.
            EXPECT_FALSE(segments.value().open(index, !last, *sealed).ok()) << "the last flag is bound";
            EXPECT_FALSE(segments.value().open(index ^ 0x10000, last, *sealed).ok()) << "the counter is bound";
        }
    }
    // 70000 sealed segments already lie past 2^32 bytes.
    EXPECT_GT(SiteFileSegmentOffset(header.size(), 70000), qint64{1} << 32);
    // Index 2^32 no longer fits the nonce's four counter bytes and is refused.
    EXPECT_FALSE(segments.value().seal(quint64{1} << 32, true, plain).ok()) << "no counter wraps round";
    // The expected nonce is the 7-byte prefix, the index as four big-endian bytes, then one byte
    // for the last flag; 70000 is 0x00011170, and false gives 00.
    EXPECT_EQ(SiteFileSegmentNonce(prefix, 0x01020304, true).toHex(), "010203040506070102030401");
    EXPECT_EQ(SiteFileSegmentNonce(prefix, 70000, false).toHex(), "010203040506070001117000");
}

// One site key per epoch, wrapped once per credential: the epoch stays while
// the very same credentials (or more) come back, and changes when one is gone.
TEST(SiteKeyFile, TheEpochChangesExactlyWhenACredentialIsTakenAway) {
    LockSettings s = siteSettings();
    s.SingleMode = false;
    // Replaces the user chain of the shared settings and derives a keyring for it, so later calls
    // also see any other setting changed on s.
    const auto keyringOf = [&](const QList<TUserList>& users) {
        s.UserChain = users;
        return keyringFor(s);
    };
    const TUserList alice{"alice", "apple", {}, {}, {}};
    const TUserList bob{"bob", "berry", {}, {}, {}};
    const TUserList carol{"carol", "cherry", {}, {}, {}};
    const TUserList aliceChanged{"alice", "apricot", {}, {}, {}};

    const StrongKeyring ab = keyringOf({alice, bob});
    // With no existing key file, PlanSiteKey makes a fresh site key and epoch.
    const Result<SiteKeyPlan> fresh = PlanSiteKey(ab, std::nullopt);
    ASSERT_TRUE(fresh.ok());
    const Result<QByteArray> keyFile = BuildSiteKeyFile(ab, fresh->siteKey);
    ASSERT_TRUE(keyFile.ok());
    for (const TUserList& u : {alice, bob}) {
        const Result<SiteKey> opened = OpenSiteKeyFile(*keyFile, u.Password, u.User);
        ASSERT_TRUE(opened.ok());
        EXPECT_EQ(opened->key, fresh->siteKey.key);
        EXPECT_EQ(opened->epoch, fresh->siteKey.epoch);
    }
    // A user not in the chain cannot unwrap the key.
    EXPECT_FALSE(OpenSiteKeyFile(*keyFile, "cherry", "carol").ok());
    EXPECT_TRUE(SiteKeyFileOpensForUsers(*keyFile));

    struct Row {
        const char* what;
        QList<TUserList> users;
        bool sameEpoch;
        bool rewrite;
        bool removed;
    };
    // The same users in any order keep the epoch and need no rewrite. An added user keeps the
    // epoch but needs the key file rewritten to wrap the key for them. A removed user, a swapped
    // user or a changed password each give a new epoch and key and report a removed credential.
    const Row rows[] = {
        {"the same users", {bob, alice}, true, false, false},
        {"one added", {alice, bob, carol}, true, true, false},
        {"one removed", {alice}, false, true, true},
        {"one swapped for another, as many as before", {alice, carol}, false, true, true},
        {"a password changed", {aliceChanged, bob}, false, true, true},
    };
    for (const Row& row : rows) {
        const Result<SiteKeyPlan> plan = PlanSiteKey(keyringOf(row.users), *keyFile);
        ASSERT_TRUE(plan.ok()) << row.what;
        EXPECT_EQ(plan->siteKey.epoch == fresh->siteKey.epoch, row.sameEpoch) << row.what;
        EXPECT_EQ(plan->siteKey.key == fresh->siteKey.key, row.sameEpoch) << row.what;
        EXPECT_EQ(plan->writeKeyFile, row.rewrite) << row.what;
        EXPECT_EQ(plan->credentialRemoved, row.removed) << row.what;
    }
    // Other key settings: a new epoch, though no credential was named otherwise.
    s.StrongIterations = kStrongIterationsMinimum + 1;
    const Result<SiteKeyPlan> slower = PlanSiteKey(keyringOf({alice, bob}), *keyFile);
    ASSERT_TRUE(slower.ok());
    EXPECT_NE(slower->siteKey.epoch, fresh->siteKey.epoch);
    // A key file that is not JSON still yields a plan rather than an error.
    EXPECT_TRUE(PlanSiteKey(ab, QByteArray("{not json")).ok());
}
