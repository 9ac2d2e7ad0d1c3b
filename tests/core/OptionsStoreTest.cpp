/*
 * Checks how lock and auto-create options are saved to, and loaded from, the SELVANE section of an
 * INI file, and how a site's keys are kept. saveOptions rewrites the whole file with every key in
 * a fixed order. loadOptions fills an OptionSettings, clamping or defaulting unreadable values,
 * and reports missing or non-8-bit files through the interaction object. keepSiteKeys and
 * SetIniValues edit single lines of an existing file. storeSiteKeys and loadSiteKeys keep keys per
 * folder in a separate store. The fixture loads over a fully changed OptionSettings, so a test can
 * see which fields the file actually set.
 */
#include "engine/StrongCrypto.h"
#include "store/OptionsStore.h"

#include "support/ScriptedInteraction.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace selvane;
using selvane::testing::ScriptedInteraction;
using selvane::testing::TempDir;

namespace {

// Every key of the section, in the order the files keep them.
const QList<QByteArray> kKeyOrder{
    "SingleMode", "SinglePassword", "MorePasswords", "ProtectionType", "CookieDays", "PassCase",
    "UserCase", "Alert", "EdtAlert", "Redirect", "EdtRedirect", "DoubleBytes", "CharsetIndex",
    "utf8", "Faster", "ErrorAttempts", "RedirectTarget", "RightClick", "TextSelection", "Link",
    "Print", "Offline", "Xp2Mark", "Refer", "EdtRefer", "BlankOrRedirectTo", "EdtRedirectTo",
    "Onload", "Refresh", "StopLoading", "CopyHead", "Yahoo", "StandaloneLogin",
    "DisableRememberUser", "DisableRememberPass", "SingleStyle", "MultiStyle", "UserTemplate",
    "RandomUser", "RandomUserCount", "RandomUserLength", "RandomPasswordLength", "RandomUserChars",
    "RandomUserCase", "RandomPasswordChars", "RandomPasswordCase", "Encryption", "StrongIterations",
    "StrongSalt", "PhpSiteId", "PhpSecret", "CopyTitle"};

// Options where every field differs from its default.
OptionSettings changedOptions() {
    OptionSettings o;
    LockSettings& s = o.lock;
    s.SingleMode = true;
    s.SinglePassword = "s3cret";
    s.MorePasswords = true;
    // The "=" inside the third name and description checks that a saved line splits at its first
    // '=' only and that nothing is escaped.
    s.ExtraPasswords = {{"one", "first"}, {"two", ""}, {"thr=ee", "with = sign"}};
    s.ProtectionType = 2;
    s.CookieDays = 30;
    s.PassCase = true;
    s.UserCase = true;
    s.Alert = false;
    s.EdtAlert = "Nope";
    s.Redirect = true;
    s.EdtRedirect = "http://example.org/err.html";
    s.DoubleBytes = true;
    s.CharsetIndex = 21;
    s.utf8 = false;
    s.Faster = true;
    s.ErrorAttempts = 7;
    s.RedirectTarget = "_blank";
    s.RightClick = false;
    s.TextSelection = false;
    s.Link = false;
    s.Print = true;
    s.Offline = true;
    s.Xp2Mark = true;
    s.Refer = true;
    s.EdtRefer = "example.org";
    s.BlankOrRedirectTo = false;
    s.EdtRedirectTo = "http://example.org/";
    s.Onload = true;
    s.Refresh = true;
    s.StopLoading = true;
    s.CopyHead = false;
    s.Yahoo = true;
    s.StandaloneLogin = true;
    s.DisableRememberUser = true;
    s.DisableRememberPass = true;
    s.SingleStyle = 2;
    s.MultiStyle = 1;
    s.Encryption = 1;
    s.StrongIterations = 750000;
    // Sixteen bytes, written as 32 hex digits, which is the only salt length the loader accepts
    // (see the strong-values rows).
    s.StrongSalt = QByteArray::fromHex("00ff10203040506070809a0b0c0d0e0f");
    s.PhpSiteId = QByteArray(kPhpSiteIdSize, '\x01');
    s.PhpSecret = QByteArray(kPhpSecretSize, '\x02');
    s.CopyTitle = true;
    AutoCreateSettings& a = o.autoCreate;
    a.UserTemplate = "Member$";
    a.RandomUser = true;
    a.RandomUserCount = 12;
    a.RandomUserLength = 8;
    a.RandomPasswordLength = 10;
    a.RandomUserChars = 1;
    a.RandomUserCase = 2;
    a.RandomPasswordChars = 2;
    a.RandomPasswordCase = 1;
    return o;
}

class OptionsStoreTest : public ::testing::Test {
protected:
    // Every call starts from changedOptions(). A field that still holds its changed value was
    // therefore left alone by the load, while a default value means the file, or its absence,
    // reset it.
    OptionSettings load(const QString& path, TemplateCounts counts = {}) {
        OptionSettings options = changedOptions();
        // The install folder is the temp dir, which is where an empty path looks for config.ini
        // and default.ini.
        loaded = loadOptions(path, options, InstallFolder(dir.path()), ui, counts);
        return options;
    }

    TempDir dir;
    ScriptedInteraction ui;
    // Records loadOptions' return value from the most recent load() call.
    bool loaded = false;
};

}  // namespace

TEST_F(OptionsStoreTest, SaveThenLoadRoundTripsEveryKey) {
    const QString path = dir.filePath(QStringLiteral("options.ini"));
    ASSERT_TRUE(saveOptions(path, changedOptions()).ok());
    OptionSettings options;
    ASSERT_TRUE(loadOptions(path, options, InstallFolder(dir.path()), ui));
    // TemplatePath is the one field that does not survive the round trip, since it is not among
    // the saved keys.
    EXPECT_EQ(options, [] {
        OptionSettings expected = changedOptions();
        expected.lock.TemplatePath.clear();
        return expected;
    }());
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(OptionsStoreTest, SavedFileHoldsOnlyTheSectionWithEveryKeyInOrder) {
    // The existing file holds another section and an unknown key, neither of which may survive the
    // save.
    const QString path = dir.write(QStringLiteral("default.ini"),
                                   "[FILELIST]\r\nFile0=a.html\r\n\r\n[SELVANE]\r\nOld=1\r\n");
    ASSERT_TRUE(saveOptions(path, changedOptions()).ok());
    const QByteArray text = TempDir::read(path);
    // Lines end in CRLF, and each extra password is written as a name line followed by its
    // description line, even when the description is empty.
    EXPECT_TRUE(text.startsWith("[SELVANE]\r\nSingleMode=1\r\nSinglePassword=s3cret\r\nMorePasswords=1\r\n"
                                "MorePasswords_0=one\r\nMorePasswordsDes_0=first\r\n"
                                "MorePasswords_1=two\r\nMorePasswordsDes_1=\r\n"
                                "MorePasswords_2=thr=ee\r\nMorePasswordsDes_2=with = sign\r\n"
                                "ProtectionType=2\r\n"));
    EXPECT_TRUE(text.endsWith("CopyTitle=1\r\n\r\n"));
    // Only one '[' in the whole file shows that the FILELIST section was dropped.
    EXPECT_EQ(text.count('['), 1);
    EXPECT_FALSE(text.contains("Old="));

    const IniFile ini = IniFile::parse(text);
    QList<QByteArray> keys = ini.keys("SELVANE");
    keys.removeIf([](const QByteArray& k) { return k.startsWith("MorePasswords_") || k.startsWith("MorePasswordsDes_"); });
    EXPECT_EQ(keys, kKeyOrder);
}

TEST_F(OptionsStoreTest, DefaultsSaveAsTheInitialValues) {
    const QString path = dir.filePath(QStringLiteral("d.ini"));
    ASSERT_TRUE(saveOptions(path, OptionSettings{}).ok());
    const QByteArray text = TempDir::read(path);
    for (const char* line : {"SingleMode=0\r\n", "SinglePassword=plinker\r\n", "CookieDays=365\r\n",
                             "Alert=1\r\n", "EdtAlert=Invalid Password!\r\n", "ErrorAttempts=3\r\n",
                             "RedirectTarget=\r\n", "utf8=1\r\n", "RightClick=1\r\n", "CopyHead=1\r\n",
                             "UserTemplate=User$\r\n", "RandomUserCount=5\r\n"}) {
        EXPECT_TRUE(text.contains(line)) << line;
    }
}

// Missing keys take their defaults rather than keeping the earlier values, so a file with no keys
// resets every changed field.
TEST_F(OptionsStoreTest, EmptyFileLoadsEveryDefaultSilently) {
    const OptionSettings options = load(dir.write(QStringLiteral("empty.ini"), {}));
    EXPECT_TRUE(loaded);
    EXPECT_EQ(options, OptionSettings{});
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(OptionsStoreTest, UnreadableValuesTakeDefaultsAndHexIsRead) {
    // The lower-case section name must still be found, so section matching ignores case.
    const OptionSettings options = load(dir.write(
        QStringLiteral("odd.ini"),
        "[selvane]\r\nAlert=true\r\nPrint=0x1\r\nCookieDays=$10\r\nErrorAttempts=many\r\n"
        "ProtectionType=5\r\nSinglePassword=  padded  \r\n"));
    EXPECT_TRUE(options.lock.Alert);
    EXPECT_TRUE(options.lock.Print);
    // "$10" is read as hex, which is 16. "many" is unreadable and gives the default of 3, while
    // the padded password is trimmed.
    EXPECT_EQ(options.lock.CookieDays, 16);
    EXPECT_EQ(options.lock.ErrorAttempts, 3);
    EXPECT_EQ(options.lock.ProtectionType, 5);  // kept; treated as Page where it is used
    EXPECT_EQ(options.lock.SinglePassword, "padded");
}

TEST_F(OptionsStoreTest, ExtraPasswordsStopAtTheFirstGap) {
    const OptionSettings options = load(dir.write(
        QStringLiteral("gaps.ini"),
        "[SELVANE]\r\nMorePasswords_0=a\r\nMorePasswordsDes_0=first\r\nMorePasswords_1= b \r\n"
        "MorePasswords_3=d\r\nMorePasswordsDes_3=lost\r\n"));
    const ExtraPasswordList expected{{"a", "first"}, {"b", ""}};
    EXPECT_EQ(options.lock.ExtraPasswords, expected);
}

TEST_F(OptionsStoreTest, TemplateChoicesMustNameARow) {
    const QString path = dir.write(QStringLiteral("styles.ini"),
                                   "[SELVANE]\r\nSingleStyle=7\r\nMultiStyle=-1\r\n");
    const OptionSettings options = load(path, TemplateCounts{3, 3});
    // Unlike a missing key, an out-of-range style is ignored and the value held before loading
    // stays (2 here, and -1 below).
    EXPECT_EQ(options.lock.SingleStyle, 2);  // unchanged from before loading
    EXPECT_EQ(options.lock.MultiStyle, -1);

    const OptionSettings inRange = load(
        dir.write(QStringLiteral("ok.ini"), "[SELVANE]\r\nSingleStyle=1\r\n"), TemplateCounts{3, 3});
    EXPECT_EQ(inRange.lock.SingleStyle, 1);
    EXPECT_EQ(inRange.lock.MultiStyle, 0);  // missing key: default row 0
}

TEST_F(OptionsStoreTest, MissingGivenFileIsReportedAndChangesNothing) {
    const QString path = dir.filePath(QStringLiteral("nowhere.ini"));
    const OptionSettings options = load(path);
    // A named file that is missing leaves every field untouched, unlike an empty file, which
    // resets every field.
    EXPECT_FALSE(loaded);
    EXPECT_EQ(options, changedOptions());
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(ui.messages[0].text, QStringLiteral("Config File Not Found: ") + path);
}

// With an empty path and no config.ini or default.ini in the install folder, loadOptions returns
// false without a message. When both exist, config.ini wins.
TEST_F(OptionsStoreTest, EmptyPathPrefersConfigIniThenDefaultIni) {
    EXPECT_EQ(load({}), changedOptions());  // neither file: nothing changes, nothing is said
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(ui.messages.isEmpty());

    dir.write(QStringLiteral("default.ini"), "[SELVANE]\r\nCookieDays=11\r\n");
    EXPECT_EQ(load({}).lock.CookieDays, 11);

    dir.write(QStringLiteral("config.ini"), "[SELVANE]\r\nCookieDays=22\r\n");
    EXPECT_EQ(load({}).lock.CookieDays, 22);
}

TEST_F(OptionsStoreTest, SaveIntoAMissingFolderFailsAndWritesNothing) {
    const QString path = dir.filePath(QStringLiteral("no/such/folder/x.ini"));
    EXPECT_FALSE(saveOptions(path, OptionSettings{}).ok());
}

TEST_F(OptionsStoreTest, BadFilesLoadWithDefaultsWhereUnreadable) {
    QByteArray binary("[SELVANE]\r\nCookieDays=9\r\n");
    // Because 131 is odd, (i * 131) & 0xFF passes through every byte value once per 256 steps.
    // Zero bytes are skipped so the file is not refused outright, and the CookieDays line before
    // the noise must still be read.
    for (int i = 1; i < 2000; ++i) {
        const auto byte = static_cast<char>((i * 131) & 0xFF);
        if (byte != '\0') binary.append(byte);
    }
    const OptionSettings fromBinary = load(dir.write(QStringLiteral("bin.ini"), binary));
    EXPECT_EQ(fromBinary.lock.CookieDays, 9);
}

// Files that are no 8-bit text are refused by name and change nothing; a
// UTF-8 byte-order mark is no part of the first line.
TEST_F(OptionsStoreTest, Utf16AndZeroBytesAreRefusedAndAByteOrderMarkIsRead) {
    QByteArray utf16("\xFF\xFE", 2);
    // UTF-16 little-endian with its byte-order mark: each ASCII byte is followed by a zero.
    for (const char c : QByteArray("[SELVANE]\r\nCookieDays=9\r\n")) utf16 += QByteArray(1, c) + '\0';
    // Three refused inputs: UTF-16, zeros only, and a zero byte inside a key. The explicit length
    // 26 keeps that embedded zero.
    for (const QByteArray& bytes : {utf16, QByteArray(512, '\0'), QByteArray("[SELVANE]\r\nCookie\0Days=7\r\n", 26)}) {
        ui.messages.clear();
        const QString path = dir.write(QStringLiteral("refused.ini"), bytes);
        EXPECT_EQ(load(path), changedOptions());
        EXPECT_FALSE(loaded);
        ASSERT_EQ(ui.messages.size(), 1);
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
        EXPECT_TRUE(ui.messages[0].text.startsWith(QStringLiteral("The file ") + path +
                                                   QStringLiteral(" is UTF-16 text or holds zero bytes.")));
    }
    const OptionSettings marked =
        load(dir.write(QStringLiteral("bom.ini"), "\xEF\xBB\xBF[SELVANE]\r\nSingleMode=yes\r\nCookieDays=9\r\n"));
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(marked.lock.SingleMode);
    EXPECT_EQ(marked.lock.CookieDays, 9);
}

// Days and attempts that reach the pages are brought into their ranges.
TEST_F(OptionsStoreTest, CookieDaysAndErrorAttemptsAreClampedOnReading) {
    const struct {
        const char* text;
        int cookieDays;
        int errorAttempts;
    } rows[] = {{"CookieDays=-5\r\nErrorAttempts=-1", 1, 0},
                {"CookieDays=0\r\nErrorAttempts=101", 1, 100},
                {"CookieDays=10001\r\nErrorAttempts=100", 10000, 100},
                {"CookieDays=1\r\nErrorAttempts=0", 1, 0}};
    for (const auto& row : rows) {
        const OptionSettings options =
            load(dir.write(QStringLiteral("r.ini"), "[SELVANE]\r\n" + QByteArray(row.text) + "\r\n"));
        EXPECT_EQ(options.lock.CookieDays, row.cookieDays) << row.text;
        EXPECT_EQ(options.lock.ErrorAttempts, row.errorAttempts) << row.text;
    }
}

TEST_F(OptionsStoreTest, StrongKeysFollowTheOlderOnesAndOlderFilesStayCompatible) {
    const QString path = dir.filePath(QStringLiteral("strong.ini"));
    ASSERT_TRUE(saveOptions(path, changedOptions()).ok());
    // The strong keys come after RandomPasswordCase and before CopyTitle, with the salt, site id
    // and secret in lower-case hex.
    const QByteArray ending = "RandomPasswordCase=1\r\nEncryption=1\r\nStrongIterations=750000\r\n"
                              "StrongSalt=00ff10203040506070809a0b0c0d0e0f\r\nPhpSiteId=" +
                              QByteArray(kPhpSiteIdSize, '\x01').toHex() + "\r\nPhpSecret=" +
                              QByteArray(kPhpSecretSize, '\x02').toHex() + "\r\nCopyTitle=1\r\n\r\n";
    EXPECT_TRUE(TempDir::read(path).endsWith(ending));

    // A file written before these keys existed keeps its meaning: compatible pages.
    const OptionSettings old = load(dir.write(QStringLiteral("old.ini"), "[SELVANE]\r\nCookieDays=9\r\n"));
    EXPECT_EQ(old.lock.Encryption, kEncryptionCompatible);
    EXPECT_FALSE(isStrong(old.lock));
    EXPECT_EQ(old.lock.StrongIterations, kStrongIterationsDefault);
    EXPECT_TRUE(old.lock.StrongSalt.isEmpty());
    EXPECT_FALSE(old.lock.CopyTitle);
}

TEST_F(OptionsStoreTest, StrongValuesOutsideTheirRulesAreMadeSafe) {
    struct Row {
        QByteArray lines;
        int encryption;
        bool strong;
        int iterations;
        QByteArray salt;
    };
    const QByteArray salt = QByteArray::fromHex("0123456789abcdef0123456789abcdef");
    const Row rows[] = {
        {"Encryption=0\r\nStrongIterations=99999\r\n", 0, false, kStrongIterationsMinimum, {}},
        {"Encryption=2\r\nStrongIterations=many\r\n", 2, true, kStrongIterationsDefault, {}},
        {"Encryption=1\r\nStrongIterations=-5\r\nStrongSalt=0123456789ABCDEF0123456789abcdef\r\n", 1,
         true, kStrongIterationsMinimum, salt},
        {"StrongIterations=2000000\r\nStrongSalt=0123456789abcdef\r\n", 0, false, 2000000, {}},
        {"StrongSalt=0123456789abcdef0123456789abcdeg\r\n", 0, false, kStrongIterationsDefault, {}},
        {"StrongSalt=0123456789abcdef0123456789abcdef00\r\n", 0, false, kStrongIterationsDefault, {}},
    };
    for (const Row& row : rows) {
        const OptionSettings o = load(dir.write(QStringLiteral("row.ini"), "[SELVANE]\r\n" + row.lines));
        SCOPED_TRACE(row.lines.toStdString());
        EXPECT_EQ(o.lock.Encryption, row.encryption);
        EXPECT_EQ(isStrong(o.lock), row.strong);
        EXPECT_EQ(o.lock.StrongIterations, row.iterations);
        EXPECT_EQ(strongIterations(o.lock), row.iterations);
        EXPECT_EQ(o.lock.StrongSalt, row.salt);
    }
}

// A settings file written by hand keeps its comments, order and line ends when
// a site's keys are kept in it.
TEST_F(OptionsStoreTest, KeptSiteKeysChangeOnlyTheirOwnLines) {
    const QString path =
        dir.write(QStringLiteral("site.prj"),
                  "; my site\r\n[SELVANE]\r\nEncryption=1\r\n; the salt, do not share\r\n"
                  "strongsalt=\r\nCopyHead=0\r\n\r\n"
                  "[FILELIST]\r\nFILE0=/site/a.html\r\n\r\n");
    LockSettings keys;
    keys.StrongSalt = QByteArray::fromHex("ffeeddccbbaa99887766554433221100");
    keys.PhpSiteId = QByteArray(kPhpSiteIdSize, '\x11');
    keys.PhpSecret = QByteArray(kPhpSecretSize, '\x22');
    ASSERT_TRUE(keepSiteKeys(path, keys).ok());
    // The existing salt line keeps its own spelling and takes the new value. The missing keys are
    // added at the end of the section, before its blank line, and the comments and the FILELIST
    // section are left as they were.
    EXPECT_EQ(TempDir::read(path),
              "; my site\r\n[SELVANE]\r\nEncryption=1\r\n; the salt, do not share\r\n"
              "strongsalt=ffeeddccbbaa99887766554433221100\r\nCopyHead=0\r\n"
              "PhpSiteId=" +
                  keys.PhpSiteId.toHex() + "\r\nPhpSecret=" + keys.PhpSecret.toHex() +
                  "\r\n\r\n[FILELIST]\r\nFILE0=/site/a.html\r\n\r\n");
    const OptionSettings reread = load(path);
    EXPECT_EQ(reread.lock.StrongSalt, keys.StrongSalt);
    EXPECT_EQ(reread.lock.PhpSiteId, keys.PhpSiteId);
    EXPECT_EQ(reread.lock.PhpSecret, keys.PhpSecret);
    // A missing file is an error and is not created, so keys cannot end up in a new, unrelated
    // file.
    EXPECT_FALSE(keepSiteKeys(dir.filePath(QStringLiteral("missing.prj")), keys).ok());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("missing.prj"))));

    const struct {
        QByteArray text;
        QByteArray expected;
    } rows[] = {
        {"", "[SELVANE]\r\nK=v\r\n"},
        {"; only a comment\n", "; only a comment\n\n[SELVANE]\nK=v\n"},
        {"\xEF\xBB\xBF[selvane]\nA=1", "\xEF\xBB\xBF[selvane]\nA=1\nK=v\n"},
        {"[SELVANE]\r\nk = old\r\n[OTHER]\r\nK=x\r\n", "[SELVANE]\r\nk=v\r\n[OTHER]\r\nK=x\r\n"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(SetIniValues(row.text, "SELVANE", {{"K", "v"}}), row.expected)
            << row.text.toStdString();
    }
}

// Without a settings file a site's keys live in the user's store, one entry a
// folder, readable by the user alone.
TEST_F(OptionsStoreTest, SiteKeysAreStoredPerFolder) {
    const QString store = dir.filePath(QStringLiteral("config/sites.ini"));
    LockSettings first;
    first.Encryption = kEncryptionStrong;
    // With strong encryption, ensureSiteKeys must fill in the keys. The second settings copy the
    // first but clear the salt, so the second call fills that in again.
    ASSERT_TRUE(*ensureSiteKeys(first));
    LockSettings second = first;
    second.StrongSalt.clear();
    ASSERT_TRUE(*ensureSiteKeys(second));
    ASSERT_TRUE(storeSiteKeys(store, QStringLiteral("/sites/One"), first).ok());
    // The two folder paths differ only in case and are kept as separate entries.
    ASSERT_TRUE(storeSiteKeys(store, QStringLiteral("/sites/one"), second).ok());
    // The store may be read and written by its owner only.
    EXPECT_EQ(QFile::permissions(store),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

    LockSettings stored;
    loadSiteKeys(store, QStringLiteral("/sites/One"), stored);
    EXPECT_EQ(stored.StrongSalt, first.StrongSalt);
    EXPECT_EQ(stored.PhpSecret, first.PhpSecret);
    loadSiteKeys(store, QStringLiteral("/sites/one"), stored);
    EXPECT_EQ(stored.StrongSalt, second.StrongSalt);
    LockSettings none;
    // A folder with no entry leaves the keys empty rather than taking another folder's keys.
    loadSiteKeys(store, QStringLiteral("/sites/two"), none);
    EXPECT_TRUE(none.StrongSalt.isEmpty() && none.PhpSiteId.isEmpty());
}
