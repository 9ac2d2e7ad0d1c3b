// Writes a folder of PHP pages locked with the strong guard, and prints as JSON
// what the tests need: the settings texts, and password hashes made here for
// PHP's password_verify to check.
#include "GuardPageTools.h"
#include "base/UserInteraction.h"
#include "engine/LockSettings.h"
#include "server/PasswordHash.h"
#include "server/ProtectPhp.h"
#include "server/StrongPhpGuard.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <functional>

using namespace selvane;
using namespace selvane::testing;

namespace {

// Settings texts that would break out of any string literal they were pasted
// into unescaped.
const QByteArray kAlert = "Wrong \"password\" 'x' $HOME {$x} \\n \\ <?php echo 'RAN'; ?> </script> #LOGINBOXTEMPLATE";
// Compared with server_pages, this error page text ends in a backslash followed by a single quote.
const QByteArray kErrorPage = "error.html?a=\"1\"&b=$x\\'";

}  // namespace

int main(int argc, char** argv) {
    // This program takes exactly two arguments. Any other count exits with 2, which keeps it apart
    // from the 1 that a failed page gives.
    if (argc != 3) {
        std::fprintf(stderr, "usage: strong_pages <template> <output folder>\n");
        return 2;
    }
    const QString templatePath = QString::fromLocal8Bit(argv[1]);
    const QDir out(QString::fromLocal8Bit(argv[2]));
    QDir().mkpath(out.path());
    Silent silent;
    bool ok = true;

    // One job's credentials are shared by the pages locked with them; a low
    // bcrypt cost keeps the many logins of the tests quick.
    PhpHashParams quick;
    quick.bcryptCost = 5;
    // Credentials are made once per call and shared by every page in names, so single_session and
    // single_session_other accept the same password. params sets the hashing algorithm and its
    // cost.
    const auto protect = [&](const QList<QByteArray>& names, const std::function<void(LockSettings&)>& configure,
                             const PhpHashParams& params) {
        LockSettings settings;
        settings.TemplatePath = templatePath;
        settings.SingleMode = true;
        settings.SinglePassword = " Secret Pw ";
        settings.Alert = true;
        settings.EdtAlert = kAlert;
        settings.Redirect = false;
        settings.EdtRedirect = kErrorPage;
        settings.RedirectTarget = "_blank";
        settings.ErrorAttempts = 2;
        configure(settings);
        const Result<StrongPhpCredentials> credentials =
            MakeStrongPhpCredentials(FillProtectOptions(settings), params);
        // If the credentials cannot be made, the error goes to standard error and ok is cleared.
        // None of the pages in names is then written.
        if (!credentials) {
            std::fprintf(stderr, "%s\n", qPrintable(credentials.errorMessage()));
            ok = false;
            return;
        }
        for (const QByteArray& name : names) {
            const QString path = out.filePath(QString::fromLatin1(name + ".php"));
            QFile file(path);
            const QByteArray page = PhpPage(name);
            if (!file.open(QIODevice::WriteOnly) || file.write(page) != page.size()) ok = false;
            // Closing the file here flushes the page to disk before ProtectServerPage opens the
            // same path.
            file.close();
            LockedBeforeChoice choice = LockedBeforeChoice::Ask;
            // The page is always protected as PHP. It is given a pointer to the shared
            // credentials, which the guard is then built from.
            if (!ProtectServerPage(path, choice, true, settings, silent, &*credentials)) ok = false;
        }
    };
    // The third user has a UTF-8 name and password, written as escaped bytes, with a German sharp
    // s and a euro sign.
    const UserChainList users{{"alice", "Pw1", {}, {}, {}},
                              {"Bob", "Pw2", {}, {}, {}},
                              {"J\xc3\xb6rg", "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac", {}, {}, {}}};

    protect({"single_page"}, [](LockSettings& s) {
        s.MorePasswords = true;
        // The second extra password has a UTF-8 é in it, so the extra passwords go beyond ASCII as
        // well.
        s.ExtraPasswords = {{"second", "extra"}, {"dritt\xc3\xa9s", "non-ASCII"}};
    }, quick);
    protect({"single_session", "single_session_other"}, [](LockSettings& s) {
        s.ProtectionType = 1;
        s.PassCase = true;
    }, quick);
    protect({"single_cookie", "single_cookie_other"}, [](LockSettings& s) {
        s.ProtectionType = 2;
        s.CookieDays = 3;
    }, quick);
    protect({"multi_session"}, [&users](LockSettings& s) {
        s.SingleMode = false;
        s.UserChain = users;
        s.UserCase = true;
        s.ProtectionType = 1;
    }, quick);
    protect({"multi_cookie"}, [&users](LockSettings& s) {
        s.SingleMode = false;
        s.UserChain = users;
        s.ProtectionType = 2;
        s.CookieDays = 1;
    }, quick);
    protect({"multi_empty"}, [](LockSettings& s) { s.SingleMode = false; }, quick);
    // redirect is the only page with the redirect on, and it goes after a single failed attempt.
    protect({"redirect"}, [](LockSettings& s) {
        s.Redirect = true;
        s.ErrorAttempts = 1;
    }, quick);
    // The default cost: a checked login takes measurably longer than a throttled one.
    protect({"throttled"}, [](LockSettings&) {}, PhpHashParams{});
    // Argon2id with 1024 KiB of memory and a time cost of 1 keeps argon_single and argon_multi as
    // quick to log into as the bcrypt pages at cost 5.
    PhpHashParams argon2;
    argon2.algorithm = PhpHashAlgorithm::Argon2id;
    argon2.argon2MemoryKiB = 1024;
    argon2.argon2TimeCost = 1;
    protect({"argon_single"}, [](LockSettings& s) {
        s.MorePasswords = true;
        s.ExtraPasswords = {{"second", "extra"}};
    }, argon2);
    protect({"argon_multi"}, [&users](LockSettings& s) {
        s.SingleMode = false;
        s.UserChain = users;
        s.ProtectionType = 1;
    }, argon2);

    // Hashes of passwords beyond ASCII, made here, for password_verify.
    QByteArray json = "{\"alert\":" + JsonString(kAlert) + ",\"errorPage\":" + JsonString(kErrorPage) + ",\"hashes\":[";
    // One password is a lone Latin-1 byte followed by text, which is not valid UTF-8. The last one
    // is 72 bytes long, the most that bcrypt takes into account.
    const QByteArray passwords[] = {"plain", "caf\xc3\xa9", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",
                                    "\xf0\x9f\x94\x91 key", "caf\xe9 latin-1", "Stra\xc3\x9f" "e",
                                    "\xd0\x9f\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c", QByteArray(72, 'x')};
    PhpHashParams standard;  // bcrypt at the default cost
    PhpHashParams argon2Default;
    argon2Default.algorithm = PhpHashAlgorithm::Argon2id;
    bool first = true;
    for (const QByteArray& password : passwords) {
        // Each of the eight passwords is hashed with quick bcrypt and with the light Argon2id,
        // giving up to sixteen entries.
        for (const PhpHashParams* params : {&quick, &argon2}) {
            const Result<QByteArray> hash = MakePasswordHash(password, *params);
            // A failed hash adds no entry and clears ok. first only changes once an entry has been
            // written.
            if (!hash) {
                ok = false;
                continue;
            }
            if (!first) json += ',';
            first = false;
            json += "{\"password\":" + JsonString(password) + ",\"hash\":" + JsonString(*hash) + "}";
        }
    }
    // Two more hashes are made at the default costs of bcrypt and Argon2id, only for passwords[1],
    // "café" in UTF-8.
    for (const PhpHashParams* params : {&standard, &argon2Default}) {
        const Result<QByteArray> hash = MakePasswordHash(passwords[1], *params);
        if (!hash) {
            ok = false;
            continue;
        }
        json += ",{\"password\":" + JsonString(passwords[1]) + ",\"hash\":" + JsonString(*hash) + "}";
    }
    json += "]}\n";
    std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout);
    return ok ? 0 : 1;
}
