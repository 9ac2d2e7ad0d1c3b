#pragma once

#include "lists/ExtraPassword.h"
#include "lists/TUserList.h"

#include <QByteArray>
#include <QString>

#include <array>

namespace selvane {

// Every choice about how pages are locked. Each field is named after its key in
// the [SELVANE] settings section; texts are bytes in the 8-bit page code page.
struct LockSettings {
    // Password mode and passwords
    bool SingleMode = false;
    QByteArray SinglePassword = "plinker";
    bool MorePasswords = false;
    ExtraPasswordList ExtraPasswords;
    UserChainList UserChain;  // the users of multi-user mode, in chain order
    bool PassCase = false;
    bool UserCase = false;

    // Protection type and remembered logins
    int ProtectionType = 0;  // 0 Page, 1 Session, 2 Cookie
    int CookieDays = 365;

    // Wrong password
    bool Alert = true;
    QByteArray EdtAlert = "Invalid Password!";
    bool Redirect = false;
    QByteArray EdtRedirect = "http://www.yourdomain.com/error.html";
    int ErrorAttempts = 3;
    QByteArray RedirectTarget;

    // Content encoding
    bool Faster = false;
    bool DoubleBytes = false;
    int CharsetIndex = 0;
    bool utf8 = true;

    // Page options
    bool RightClick = true;
    bool TextSelection = true;
    bool Link = true;
    bool Print = false;
    bool Offline = false;
    bool Xp2Mark = false;
    bool Refer = false;
    QByteArray EdtRefer = "www.yourdomain.com";
    bool BlankOrRedirectTo = true;
    QByteArray EdtRedirectTo = "http://www.yourdomain.com/";
    bool Onload = false;
    bool Refresh = false;
    bool StopLoading = false;
    bool CopyHead = true;
    bool Yahoo = false;
    bool StandaloneLogin = false;
    bool DisableRememberUser = false;
    bool DisableRememberPass = false;

    // Login template
    int SingleStyle = 0;
    int MultiStyle = 0;

    // Page encryption. 0: the compatible format, also when a file has no such key;
    // 1: strong (AES-256-GCM under keys from PBKDF2-HMAC-SHA256).
    int Encryption = 0;
    int StrongIterations = 600000;
    // Random bytes shared by every page of a site, so one remembered login opens
    // them all; empty until strong mode is first used (see StrongCrypto.h).
    QByteArray StrongSalt;
    // Strong PHP guards of a site: the identifier that names its session slot
    // and login cookie, and the secret that signs the cookie and keys the user
    // name digests. Kept with the salt, so that logins outlast a new lock job.
    QByteArray PhpSiteId;
    QByteArray PhpSecret;
    // Strong mode only: CopyHead copies the page's <title> to the login page too.
    bool CopyTitle = false;
    // Strong mode's PHP password hashes: 0 bcrypt with PhpHashCost (2^cost
    // rounds, 4..31), 1 Argon2id where the server's PHP has it.
    int PhpHash = 0;
    int PhpHashCost = 12;

    // Set for each job
    QString TemplatePath;
    bool MakeBackup = true;

    friend bool operator==(const LockSettings&, const LockSettings&) = default;
};

inline constexpr int kEncryptionCompatible = 0;
inline constexpr int kEncryptionStrong = 1;
inline constexpr int kStrongIterationsDefault = 600000;
inline constexpr int kStrongIterationsMinimum = 100000;
// More would make every login take minutes; a page that asks for more is
// damaged or hostile, and readers refuse it at once.
inline constexpr int kStrongIterationsMaximum = 10000000;
inline constexpr int kStrongSaltSize = 16;
inline constexpr int kPhpSiteIdSize = 24;
inline constexpr int kPhpSecretSize = 32;

// Any value but 0 asks for the strong format: an unknown value never weakens a site.
constexpr bool isStrong(const LockSettings& settings) {
    return settings.Encryption != kEncryptionCompatible;
}

// The iteration count a job uses: never below the minimum.
constexpr int strongIterations(const LockSettings& settings) {
    return settings.StrongIterations < kStrongIterationsMinimum ? kStrongIterationsMinimum
                                                                : settings.StrongIterations;
}

struct CharsetRow {
    int codePage;  // -1: the system's default 8-bit code page
    const char* name;
};

inline constexpr std::array<CharsetRow, 33> CharsetTable{{
    {-1, "default"},
    {28591, "iso-8859-1"},
    {28592, "iso-8859-2"},
    {28593, "iso-8859-3"},
    {28594, "iso-8859-4"},
    {28595, "iso-8859-5"},
    {28596, "iso-8859-6"},
    {28597, "iso-8859-7"},
    {28598, "iso-8859-8"},
    {28599, "iso-8859-9"},
    {28603, "iso-8859-13"},
    {28605, "iso-8859-15"},
    {1250, "windows-1250"},
    {1251, "windows-1251"},
    {1252, "windows-1252"},
    {1253, "windows-1253"},
    {1254, "windows-1254"},
    {1255, "windows-1255"},
    {1256, "windows-1256"},
    {1257, "windows-1257"},
    {1258, "windows-1258"},
    {932, "shift-jis"},
    {936, "gb2312"},
    {949, "ks_c_5601-1987"},
    {950, "big5"},
    {1200, "utf-16"},
    {1201, "unicodeFFFE"},
    {1361, "Johab"},
    {10000, "macintosh"},
    {20932, "EUC-JP"},
    {65000, "utf-7"},
    {65001, "utf-8"},
    {874, "Thai (Windows)"},
}};

// The code page of a row; a row outside the table falls back to the default row.
constexpr int charsetCodePage(int charsetIndex) {
    if (charsetIndex < 0 || charsetIndex >= static_cast<int>(CharsetTable.size())) {
        return CharsetTable[0].codePage;
    }
    return CharsetTable[static_cast<std::size_t>(charsetIndex)].codePage;
}

}  // namespace selvane
