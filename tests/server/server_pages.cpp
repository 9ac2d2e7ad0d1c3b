// Writes a folder of protected server pages for the tests that run the guards
// in PHP and under Wine's VBScript, and prints what they need to know as JSON.
#include "GuardPageTools.h"
#include "base/UserInteraction.h"
#include "engine/Backup.h"
#include "engine/LockSettings.h"
#include "server/ProtectPhp.h"
#include "server/Umd5.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <functional>
#include <utility>

using namespace selvane;
using namespace selvane::testing;

namespace {

// Settings texts that would break out of any string literal they were pasted
// into unescaped.
const QByteArray kAlert = "Wrong \"password\" 'x' $HOME {$x} \\n \\ <?php echo 'RAN'; ?> <% Response.Write 1 %> </script> #REDIRECT";
// Besides a double quote, an ampersand and a dollar sign, the error page text ends in a lone
// backslash; main prints it in the JSON beside the alert, so the tests can match what the pages
// show against what was set.
const QByteArray kErrorPage = "error.html?a=\"1\"&b=$x\\";

// ASP and ASPX pages show that they ran only through the PAGE-RAN line they write out. They use
// CRLF line ends, and unlike PhpPage they leave no file behind.
QByteArray AspPage(const QByteArray& name) {
    return "<% Response.Write \"PAGE-RAN:" + name + "\" %>\r\n<p>content of " + name + "</p>\r\n";
}

}  // namespace

int main(int argc, char** argv) {
    // The shipped template is an optional third argument. Any other count of arguments exits with
    // 2, which keeps it apart from the 1 that a failed page gives.
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: server_pages <template> <output folder> [<shipped template>]\n");
        return 2;
    }
    const QString templatePath = QString::fromLocal8Bit(argv[1]);
    const QDir out(QString::fromLocal8Bit(argv[2]));
    // mkpath on a default QDir creates each missing folder on the way to the output folder. If the
    // folder already exists, it is left as it is.
    QDir().mkpath(out.path());
    Silent silent;
    // A failed write or protection only clears this flag, so every page is still attempted and the
    // JSON is still printed. The exit code then reports the failure.
    bool ok = true;

    // Every page starts from the same base settings: one password with a space at each end, an
    // alert and a redirect, two error attempts and protection type 0. configure then changes only
    // what that page differs in, and the page is written and protected in place.
    const auto protect = [&](const QByteArray& fileName, const QByteArray& page,
                             const std::function<void(LockSettings&)>& configure) {
        LockSettings settings;
        settings.TemplatePath = templatePath;
        settings.SingleMode = true;
        settings.SinglePassword = " Secret Pw ";
        settings.Alert = true;
        settings.EdtAlert = kAlert;
        settings.Redirect = true;
        settings.EdtRedirect = kErrorPage;
        settings.RedirectTarget = "_blank";
        settings.ErrorAttempts = 2;
        settings.ProtectionType = 0;
        configure(settings);
        const QString path = out.filePath(QString::fromLatin1(fileName));
        if (!page.isNull()) {  // a null page protects the file as it lies
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(page) != page.size()) ok = false;
        }
        // choice is passed to ProtectServerPage and starts as Ask for every page, so nothing
        // chosen while protecting one page carries over to the next.
        LockedBeforeChoice choice = LockedBeforeChoice::Ask;
        // Only names ending in .php are protected as PHP. The .asp and .aspx pages take the other
        // path.
        if (!ProtectServerPage(path, choice, fileName.endsWith(".php"), settings, silent)) ok = false;
    };
    // The two users differ in the case of their names, which matters to the "multi" pages, since
    // those set UserCase.
    const UserChainList users{{"alice", "Pw1", {}, {}, {}}, {"Bob", "Pw2", {}, {}, {}}};

    // Each of the six page kinds below is written once per extension, which gives eighteen pages,
    // from single_page.php to redirect0.aspx.
    for (const QByteArray& ext : {QByteArray(".php"), QByteArray(".asp"), QByteArray(".aspx")}) {
        const auto page = [&ext](const QByteArray& name) { return ext == ".php" ? PhpPage(name) : AspPage(name); };
        const auto name = [&ext](const char* base) -> QByteArray { return QByteArray(base) + ext; };
        protect(name("single_page"), page("single_page"), [](LockSettings& s) {
            s.MorePasswords = true;
            s.ExtraPasswords = {{"second", "extra"}};
        });
        protect(name("single_session"), page("single_session"), [](LockSettings& s) {
            s.ProtectionType = 1;
            s.PassCase = true;
        });
        protect(name("single_cookie"), page("single_cookie"), [](LockSettings& s) {
            s.ProtectionType = 2;
            s.CookieDays = 3;
        });
        protect(name("multi"), page("multi"), [&users](LockSettings& s) {
            s.SingleMode = false;
            s.UserChain = users;
            s.UserCase = true;
            s.ProtectionType = 1;
        });
        // multi_empty switches to user mode but leaves UserChain at its default, so its guard is
        // built over whatever users LockSettings starts with.
        protect(name("multi_empty"), page("multi_empty"), [](LockSettings& s) { s.SingleMode = false; });
        // Only the alert is turned off here; the redirect from the base settings stays on, now
        // with zero error attempts.
        protect(name("redirect0"), page("redirect0"), [](LockSettings& s) {
            s.Alert = false;
            s.ErrorAttempts = 0;
        });
    }

    // Protected twice, as earlier releases did when an editor had changed the
    // end of a locked page: without its closing page comment the page is
    // taken for a fresh one and gets a second guard.
    protect("twice.php", PhpPage("twice"), [](LockSettings&) {});
    {
        QFile file(out.filePath(QStringLiteral("twice.php")));
        QByteArray text;
        if (file.open(QIODevice::ReadOnly)) text = file.readAll();
        file.close();
        // lastIndexOf finds the last closing page comment, and truncating there drops it and
        // everything after it. If no comment is found, ok is cleared and the text is written back
        // whole.
        const qsizetype comment = text.lastIndexOf(kPageComment);
        if (comment < 0) ok = false;
        text.truncate(comment < 0 ? text.size() : comment);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size()) ok = false;
    }
    // A null page leaves the truncated file on disk as it is, so this second call puts another
    // guard around the first.
    protect("twice.php", QByteArray(), [](LockSettings&) {});

    // Pages in the shapes of current PHP code; each proves it ran as PhpPage does.
    const auto ran = [](const char* name) -> QByteArray {
        // ran gives only the statement that writes the proof file. Each shape below places it
        // inside its own PHP, with no opening tag of its own.
        return "file_put_contents(__DIR__ . '/ran-" + QByteArray(name) + ".txt', 'ran', FILE_APPEND);\n";
    };
    const std::pair<const char*, QByteArray> shapes[] = {
        {"shape_noclose", "<?php\n" + ran("shape_noclose") + "echo \"PAGE-RAN:shape_noclose\\n\";\n"},
        {"shape_strict", "<?php\n\ndeclare(strict_types=1);\n\nfunction label(int $n): string { return "
                         "\"PAGE-RAN:shape_strict \" . $n; }\n" +
                             ran("shape_strict") + "echo label(7);\n"},
        {"shape_namespace", "<?php /* app */\ndeclare(strict_types=1);\n// pages\nnamespace App\\Pages;\n\n"
                            "function where(): string { return __NAMESPACE__; }\n" +
                                ran("shape_namespace") + "echo 'PAGE-RAN:shape_namespace in ', where();\n"},
        {"shape_heredoc", "<?php\n$x = ['k' => '?>'];\n$a = <<<EOT\n    heredoc ?> {$x[\"k\"]} <?php\n    EOT;\n"
                          "$b = <<<'NOW'\n  nowdoc ?> \n  NOW;\n$c = \"{$x['k']} ?>\" . '?>';\n" +
                              ran("shape_heredoc") + "echo 'PAGE-RAN:shape_heredoc ', strlen($a . $b . $c);\n"},
        {"shape_html", "<?php " + ran("shape_html") + "echo 'PAGE-RAN:shape_html'; // comment ?>\n"
                       "<p>HTML after the code</p>\n"},
        {"shape_comment", "<?php\n" + ran("shape_comment") + "echo 'PAGE-RAN:shape_comment';\n# last line ?"},
        {"shape_bom", "\xef\xbb\xbf<?php\n" + ran("shape_bom") + "echo 'PAGE-RAN:shape_bom';\n"},
    };
    // A login page from a shipped template, whose form submits through htaction().
    if (argc == 4) {
        // The shipped template replaces the base template only for shipped.php. Alert and redirect
        // are turned off there, and the shapes keep the template from argv[1].
        const QString shipped = QString::fromLocal8Bit(argv[3]);
        protect("shipped.php", PhpPage("shipped"), [&shipped](LockSettings& s) {
            s.TemplatePath = shipped;
            s.Alert = false;
            s.Redirect = false;
        });
    }

    QByteArray shapeNames;
    for (const auto& [shape, text] : shapes) {
        protect(QByteArray(shape) + ".php", text, [](LockSettings&) {});
        // The names are gathered as JSON strings separated by commas, for example
        // "shape_noclose","shape_strict", with no comma before the first.
        shapeNames += QByteArray(shapeNames.isEmpty() ? "" : ",") + '"' + shape + '"';
    }

    QByteArray json = "{\"shapes\":[" + shapeNames + "],\"alert\":" + JsonString(kAlert) + ",\"errorPage\":" + JsonString(kErrorPage) + ",\"md5\":[";
    // The lengths 55, 56, 64 and 65 sit around MD5's 64-byte block: 55 bytes still fit one padded
    // block, while 56 need a second. The Latin-1 text holds bytes that are not valid UTF-8.
    const QByteArray inputs[] = {"", "abc", QByteArray(55, 'a'), QByteArray(56, 'b'), QByteArray(64, 'c'),
                                 QByteArray(65, 'd'), "caf\xe9 \xc0\xff\xa3", "message digest"};
    bool first = true;
    for (const QByteArray& input : inputs) {
        if (!first) json += ',';
        first = false;
        json += "{\"text\":" + JsonString(input) + ",\"digest\":\"" + CalcMD5(input) + "\"}";
    }
    json += "]}\n";
    // fwrite sends the bytes as they are, so the JSON reaches standard output unchanged.
    std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout);
    return ok ? 0 : 1;
}
