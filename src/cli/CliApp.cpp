/*
 * Runs the command-line tool. It answers help and version requests, makes the command object named
 * by the first word, parses the remaining words into CommandOptions and hands them to that
 * command's run, whose status it returns. Parsing takes each command's value options either as the
 * next word or after "=", collects every other word as a page or folder, refuses passwords on the
 * line, and checks pairs of options that exclude each other only after all words are read. A usage
 * problem prints its message and the usage text to standard error and returns kExitUsage.
 */
#include "cli/CliApp.h"

#include "base/Version.h"
#include "cli/CommandOptions.h"
#include "cli/LockCommand.h"
#include "cli/RecoverCommand.h"
#include "cli/TerminalText.h"
#include "cli/UnlockCommand.h"
#include "cli/VerifyCommand.h"

#include <memory>
#include <optional>

namespace selvane::cli {

namespace {

// The options each command takes; a value follows its option as the next word
// or after "=".
const QStringList kLockValueOptions{QStringLiteral("--project"),   QStringLiteral("--options"),
                                    QStringLiteral("--template"),  QStringLiteral("--password-file"),
                                    QStringLiteral("--if-locked"), QStringLiteral("--password-env"),
                                    QStringLiteral("--users"),     QStringLiteral("--output"),
                                    QStringLiteral("--public"),    QStringLiteral("--protect")};
// unlock takes only --project as a value option; --quiet is handled for every command before this
// list is consulted.
const QStringList kUnlockValueOptions{QStringLiteral("--project")};
// recover and verify take a password the same ways.
const QStringList kPasswordValueOptions{QStringLiteral("--password-file"), QStringLiteral("--password-env"),
                                        QStringLiteral("--user")};

// Only these exact lower-case words are accepted. "Skip", an empty value or any other word yields
// nothing, which the caller turns into an error.
std::optional<IfLocked> parseIfLocked(const QString& text) {
    if (text == u"ask") return IfLocked::Ask;
    if (text == u"skip") return IfLocked::Skip;
    if (text == u"relock") return IfLocked::Relock;
    if (text == u"stop") return IfLocked::Stop;
    return std::nullopt;
}

// Fills the options; an error names what is wrong with the command line.
Result<CommandOptions> parseArguments(const QStringList& arguments) {
    CommandOptions options;
    // runCommandLine calls this only with a non-empty list whose first word names a known command,
    // so the command is one of lock, unlock, verify or recover.
    options.command = arguments.first();
    const bool lock = options.command == u"lock";
    // Picks the value options by command: lock gets its full set, recover and verify the password
    // set, and unlock only --project. An option of another command is therefore unknown here, e.g.
    // "unlock --output d" fails with "Unknown option for unlock: --output".
    const QStringList& valueOptions = lock ? kLockValueOptions
                                      : options.command == u"recover" || options.command == u"verify"
                                          ? kPasswordValueOptions
                                                                      : kUnlockValueOptions;
    // Set by a lone "--". Every word after it is a page, even one starting with "--", so "lock --
    // --strong" takes a file named "--strong" as a page.
    bool onlyPages = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString word = arguments[i];
        // A word that does not start with "--" is a page or folder, including single-dash words
        // such as "-x".
        if (onlyPages || !word.startsWith(u"--")) {
            options.pages.append(word);
            continue;
        }
        if (word == u"--") {
            onlyPages = true;
            continue;
        }
        // The four flags below are lock's alone. For another command they fall through to the
        // value-option check and are reported as unknown options.
        if (lock && word == u"--no-backup") {
            options.noBackup = true;
            continue;
        }
        if (lock && word == u"--strong") {
            options.strong = true;
            continue;
        }
        if (lock && word == u"--compatible-asp") {
            options.compatibleAsp = true;
            continue;
        }
        if (lock && word == u"--pages-only") {
            options.pagesOnly = true;
            continue;
        }
        // --quiet is accepted by every command.
        if (word == u"--quiet") {
            options.quiet = true;
            continue;
        }
        // Refused for every command, in either spelling, with the allowed sources named, rather
        // than being reported through the generic unknown-option message.
        if (word == u"--password" || word.startsWith(u"--password=")) {
            return Error{QStringLiteral("Passwords are not taken from the command line, where other "
                                        "users of the machine could read them. Use --password-file, "
                                        "--password-env or the prompt on the terminal.")};
        }
        QString value;
        // The first "=" after the leading character splits the word: "--output=deploy/" gives word
        // "--output" and value "deploy/", "--users=a=b.csv" gives value "a=b.csv", and "--output="
        // gives an empty value that takes no next word.
        const qsizetype equals = word.indexOf(u'=');
        if (equals > 0) {
            value = word.mid(equals + 1);
            word = word.left(equals);
        }
        // Checked after the split, so the message names only the option part, never a value given
        // after "=".
        if (!valueOptions.contains(word)) {
            return Error{QStringLiteral("Unknown option for %1: %2").arg(options.command, word)};
        }
        // Without "=", the next word is the value whatever it looks like, so "--output --quiet"
        // makes "--quiet" the output folder. At the end of the line there is no word left, which
        // is an error.
        if (equals < 0) {
            if (i + 1 >= arguments.size()) {
                return Error{QStringLiteral("The option %1 needs a value.").arg(word)};
            }
            // The pre-increment consumes the value word so the loop does not also take it as a
            // page.
            value = arguments[++i];
        }
        // A later occurrence of a single-valued option replaces an earlier one, while --public and
        // --protect add to their lists.
        if (word == u"--project") {
            options.project = value;
        } else if (word == u"--options") {
            options.options = value;
        } else if (word == u"--template") {
            options.templateFile = value;
        } else if (word == u"--password-file") {
            options.passwordFile = value;
        } else if (word == u"--password-env") {
            options.passwordEnv = value;
        } else if (word == u"--users") {
            options.users = value;
        } else if (word == u"--output") {
            options.output = value;
        } else if (word == u"--public") {
            // An empty pattern can come only from "--public=" or an empty next word, and is
            // refused.
            if (value.isEmpty()) return Error{QStringLiteral("--public needs a pattern.")};
            options.publicFiles.append(value);
        } else if (word == u"--protect") {
            // Same rule as --public: an empty pattern is refused.
            if (value.isEmpty()) return Error{QStringLiteral("--protect needs a pattern.")};
            options.protectFiles.append(value);
        } else if (word == u"--user") {
            options.user = value;
        } else if (word == u"--if-locked") {
            // An invalid word leaves ifLocked empty, and that empty value is what signals the
            // error.
            options.ifLocked = parseIfLocked(value);
            if (!options.ifLocked) {
                return Error{QStringLiteral("--if-locked takes ask, skip, relock or stop.")};
            }
        }
    }
    // These checks run after every word is read, so they hold whatever order the options come in.
    if (!options.passwordFile.isEmpty() && !options.passwordEnv.isEmpty()) {
        return Error{QStringLiteral("Give the password one way: --password-file or --password-env.")};
    }
    // A user list excludes a single-password source, whichever comes first on the line.
    if (!options.users.isEmpty() && (!options.passwordFile.isEmpty() || !options.passwordEnv.isEmpty())) {
        return Error{QStringLiteral("--users locks for a list of users; it takes no password.")};
    }
    // Only lock sets pagesOnly, so this check can fail only for lock.
    if (options.pagesOnly && options.output.isEmpty()) {
        return Error{QStringLiteral("--pages-only goes with --output.")};
    }
    return options;
}

// The command of this name, or nothing for an unknown one.
std::unique_ptr<Command> makeCommand(const QString& name, CliStreams streams, const CliContext& context) {
    // Names match exactly and case-sensitively: "Lock" is unknown and yields a null pointer, which
    // the caller reports together with the usage text.
    if (name == u"lock") return std::make_unique<LockCommand>(streams, context);
    if (name == u"unlock") return std::make_unique<UnlockCommand>(streams, context);
    if (name == u"verify") return std::make_unique<VerifyCommand>(streams, context);
    if (name == u"recover") return std::make_unique<RecoverCommand>(streams, context);
    return nullptr;
}

}  // namespace

// One help text serves all commands. It goes to standard output when help is asked for and to
// standard error after a usage error.
QString usageText() {
    return QStringLiteral(
        "Usage:\n"
        "  selvane-cli lock [OPTIONS] [PAGE|FOLDER ...]\n"
        "  selvane-cli unlock [--project FILE.prj] [--quiet] [PAGE|FOLDER ...]\n"
        "  selvane-cli verify [--password-file FILE | --password-env VAR] [--user NAME] PAGE|FOLDER ...\n"
        "  selvane-cli recover [--password-file FILE | --password-env VAR] [--user NAME] PAGE|FOLDER ...\n"
        "\n"
        "Password-protects web pages. HTML pages (.htm, .html, .shtm, .shtml) are\n"
        "encrypted and open in the browser with the password; .php, .asp and .aspx\n"
        "pages get a server-side guard.\n"
        "\n"
        "By default pages are locked in place and each original is kept beside its\n"
        "page as <page>.PreLock, from which \"unlock\" puts it back (and deletes the\n"
        "copy). The .PreLock files hold the originals: never upload them. With\n"
        "--output DIR the sources are only read and DIR receives the locked site.\n"
        "\n"
        "verify checks that each locked page opens with the password, as a browser\n"
        "or the server guard would. recover writes the original bytes of pages\n"
        "locked with strong encryption back over them, from the page alone and the\n"
        "password: no backup copy is needed. Pages locked in the compatible mode\n"
        "cannot be recovered this way; un-lock them from their backups.\n"
        "\n"
        "Pages come from the arguments (a folder brings its .htm, .html, .shtm, .shtml,\n"
        ".php, .asp and .aspx pages and those of its sub-folders), else from the\n"
        "project's file list, whose relative paths are taken from the project's\n"
        "folder. Only pages are\n"
        "locked (.htm, .html, .shtm, .shtml, .php, .asp, .aspx): a backup copy (.PreLock)\n"
        "or any other file is named on standard error and passed over. A folder never\n"
        "brings pages from outside it: a link to a page inside the folder brings the\n"
        "page it points to, other links are named and left alone. Pages are never\n"
        "locked or restored through a link. A job waits (up to a minute) while another\n"
        "job works on the same folder.\n"
        "\n"
        "A lock job that would give pages nobody can open does not run: a single\n"
        "password must come from --password-file, --password-env, the terminal or a\n"
        "settings file that names SinglePassword, and is refused when it is the\n"
        "wizard's initial password, which everyone who has the program knows; a\n"
        "user list needs a user with a name and a password, each name its own (when\n"
        "user names ignore letter case, \"bob\" and \"Bob\" are one name); the\n"
        "template needs a form \"htform\" with a password field \"qvpwd\" (and\n"
        "\"qvusr\" for a user list). A weak password (estimated with zxcvbn) locks\n"
        "with a warning on standard error.\n"
        "\n"
        "Settings and project files are 8-bit or UTF-8 text (a UTF-8 byte-order mark is\n"
        "fine; UTF-16 is refused) with a [SELVANE] section. Yes/no settings take 1, 0,\n"
        "true, false, yes or no; CookieDays takes 1 to 10000, ErrorAttempts 0 to 100,\n"
        "ProtectionType 0 to 2, CharsetIndex 0 to 32. A file with other values is\n"
        "refused, naming each value.\n"
        "\n"
        "Options of lock:\n"
        "  --project FILE.prj    Settings, users and pages of a saved project (and its\n"
        "                        output folder, when it locks into one).\n"
        "  --options FILE.ini    Settings from a settings file (without --project).\n"
        "                        Without both: the installation's config.ini, else\n"
        "                        default.ini (the one the wizard saved as default for\n"
        "                        this user, else the installation's), else the\n"
        "                        built-in defaults.\n"
        "  --template FILE       The login page template (default: the one the settings\n"
        "                        choose from the installed templates).\n"
        "  --password-file FILE  Lock with one password: the first line of FILE.\n"
        "  --password-env VAR    Lock with one password: the value of the environment\n"
        "                        variable VAR.\n"
        "                        Without a password source, --users, --project or\n"
        "                        --options, the password is asked twice on the terminal\n"
        "                        (without echo). Passwords are never taken from the\n"
        "                        command line, where other users could see them.\n"
        "  --users FILE.csv      Lock for a list of users, a CSV file (RFC 4180): one\n"
        "                        user a row, with the columns user, password, and\n"
        "                        optionally email, full name, notes, as the wizard\n"
        "                        saves them. A first row of column names (user or\n"
        "                        name, password, ...) gives their order instead.\n"
        "                        Fields with commas, quotes or line breaks are put\n"
        "                        in double quotes, a quote in them doubled (\"\").\n"
        "                        A row without a name or password, or a name given\n"
        "                        twice, stops the job before anything is locked.\n"
        "  --output DIR          Lock into DIR: the sources are not written, DIR gets the\n"
        "                        locked pages at the same relative paths and every other\n"
        "                        file of the source folders: each folder named, and the\n"
        "                        folder of each page named by itself or by the project\n"
        "                        (.PreLock files, links and .git, .svn, .hg folders\n"
        "                        excepted; the files left out are named at the end); no\n"
        "                        .PreLock files are made. Files in DIR that do not come\n"
        "                        from the sources are left alone; a file whose content\n"
        "                        is unchanged is not written again. DIR must lie\n"
        "                        outside the sources.\n"
        "                        With --strong, every other file (images, style sheets,\n"
        "                        scripts, documents, data) is written encrypted under\n"
        "                        its own name, and DIR gets selvane-site-worker.js: after\n"
        "                        one login the site's pages and files open in the\n"
        "                        browser as they are (over https or on localhost).\n"
        "                        Files the web server reads itself (.htaccess,\n"
        "                        .htpasswd, .user.ini, web.config, server scripts such\n"
        "                        as .php) are copied as they are. Names and sizes of\n"
        "                        files stay visible.\n"
        "  --public PATTERN      With --strong --output: copy the files that match\n"
        "                        PATTERN as they are (repeatable; * and ? wildcards; a\n"
        "                        pattern with / matches the path below the site's\n"
        "                        folder, else the file name), e.g. --public robots.txt\n"
        "                        --public 'images/logo.*'.\n"
        "  --protect PATTERN     With --strong --output: encrypt the hosting files that\n"
        "                        match PATTERN (as for --public), which are else copied\n"
        "                        as they are for the host to read: CNAME, _headers and\n"
        "                        _redirects at the site's root, and .well-known/*.\n"
        "                        The job names each hosting file it leaves as it is, a\n"
        "                        page or script that registers a service worker of its\n"
        "                        own (it takes the requests the site's worker answers),\n"
        "                        and a source file named selvane-site-worker.js, which\n"
        "                        is not copied.\n"
        "  --pages-only          With --output: copy nothing but the locked pages.\n"
        "  --if-locked ask|skip|relock|stop\n"
        "                        What to do with a page that is locked already:\n"
        "                        ask (default on a terminal), skip (default otherwise),\n"
        "                        relock (lock it again from its backup), stop (end the\n"
        "                        job at the first locked HTML page).\n"
        "  --no-backup           Do not keep .PreLock copies of HTML pages (server pages\n"
        "                        always keep theirs).\n"
        "  --strong              Strong encryption (AES-256) whatever the settings say.\n"
        "                        The site's keys (the salt, and the PHP guards' site\n"
        "                        id and secret) are drawn when there are none yet and\n"
        "                        kept in the project or options file, else in the\n"
        "                        user's settings folder (sites.ini) under the site's\n"
        "                        folder, so that remembered logins outlast a new run.\n"
        "                        The guard of PHP pages counts wrong logins in a\n"
        "                        folder that PHP must be able to write, or it checks\n"
        "                        no password (503): the environment variable\n"
        "                        SELVANE_GUARD_STORE of the web server names it, else\n"
        "                        PHP's session folder, else the temporary folder.\n"
        "  --compatible-asp      With strong encryption: lock ASP pages with the\n"
        "                        compatible guard all the same. Its unsalted MD5 hash\n"
        "                        of the password lets whoever reads such a page find\n"
        "                        the password; without this option a strong job with\n"
        "                        ASP pages is refused. ASP.NET pages (.aspx) are never\n"
        "                        locked.\n"
        "  --quiet               Errors only: no list of pages, no count.\n"
        "\n"
        "Options of unlock:\n"
        "  --project FILE.prj    The pages of a saved project.\n"
        "  --quiet               Errors only.\n"
        "\n"
        "Options of verify:\n"
        "  --password-file FILE  The password: the first line of FILE.\n"
        "  --password-env VAR    The password: the value of the variable VAR.\n"
        "                        Without both, it is asked on the terminal.\n"
        "  --user NAME           The user, for pages locked for a list of users.\n"
        "  --quiet               Errors only.\n"
        "\n"
        "Options of recover:\n"
        "  --password-file FILE  The password: the first line of FILE.\n"
        "  --password-env VAR    The password: the value of the variable VAR.\n"
        "                        Without both, it is asked on the terminal.\n"
        "  --user NAME           The user, for pages locked for a list of users.\n"
        "  --quiet               Errors only.\n"
        "\n"
        "Output: one line per page done, then the count; on a terminal, a progress line\n"
        "on standard error while a job runs. Errors go to standard error, with a line\n"
        "\"PAGE: reason\" for every page not locked.\n"
        "Exit status: 0 when every page was done (verify: every page opens), 1 when\n"
        "some page named was not, 2 for bad usage, no pages, a job refused as above, or\n"
        "settings, project, user or password files that cannot be read or used.\n"
        "\n"
        "Examples:\n"
        "  # lock a site in place with the password in pw.txt, then check it\n"
        "  selvane-cli lock --password-file pw.txt site/\n"
        "  selvane-cli verify --password-file pw.txt site/\n"
        "  # strong encryption of the whole site into deploy/, robots.txt public\n"
        "  selvane-cli lock --strong --password-env PW --public robots.txt --output deploy/ site/\n"
        "  # lock for the users of a list, then put the originals back\n"
        "  selvane-cli lock --users members.csv site/\n"
        "  selvane-cli unlock site/\n"
        "\n"
        "  -h, --help            Show this help.\n"
        "  --version             Show the version.\n");
}

// Returns kExitDone for help and version, kExitUsage for an empty line, an unknown command or bad
// options, and otherwise the command's own status.
int runCommandLine(const QStringList& arguments, CliStreams streams, const CliContext& context) {
    // An empty argument list is a usage error, so the text goes to standard error rather than
    // standard output.
    if (arguments.isEmpty()) {
        streams.err << usageText();
        streams.err.flush();
        return kExitUsage;
    }
    const QString& command = arguments.first();
    // Help is recognized in the first word before any command lookup, including the bare word
    // "help".
    if (command == u"--help" || command == u"-h" || command == u"help") {
        streams.out << usageText();
        streams.out.flush();
        return kExitDone;
    }
    // --version is recognized only as the first word; after a command it is parsed as an option
    // and rejected as unknown.
    if (command == u"--version") {
        streams.out << "selvane-cli " << kVersion << "\n";
        streams.out.flush();
        return kExitDone;
    }
    // The command object is made before the options are parsed, so an unknown command is reported
    // even when its options are also wrong.
    const std::unique_ptr<Command> handler = makeCommand(command, streams, context);
    if (!handler) {
        // The unknown word is shown through terminalName, followed by a blank line and the full
        // usage text.
        streams.err << "Unknown command: " << terminalName(command) << "\n\n" << usageText();
        streams.err.flush();
        return kExitUsage;
    }
    // Any "--help" or "-h" anywhere after a known command shows help, even after "--" or in the
    // place of an option's value: "lock --output -h" prints help and locks nothing.
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        streams.out << usageText();
        streams.out.flush();
        return kExitDone;
    }
    // Nothing of the command has run yet when parsing fails, so a bad line never starts a job.
    const Result<CommandOptions> options = parseArguments(arguments);
    if (!options) {
        // The parse error message is shown through terminalText, followed by the usage text.
        streams.err << terminalText(options.errorMessage()) << "\n\n" << usageText();
        streams.err.flush();
        return kExitUsage;
    }
    // The command runs only with options that passed every check above, and its status is returned
    // unchanged.
    return handler->run(*options);
}

}  // namespace selvane::cli
