#include "cli/CliApp.h"

#include "base/Version.h"
#include "base/TextFile.h"
#include "cli/CliInteraction.h"
#include "cli/CliPages.h"
#include "cli/CliSettings.h"
#include "engine/StrongCrypto.h"
#include "jobs/LockJob.h"
#include "jobs/LockJobCheck.h"
#include "jobs/RecoverPage.h"
#include "jobs/UnlockJob.h"
#include "lists/FileList.h"
#include "lists/ScanFolder.h"
#include "lists/UserList.h"
#include "store/IniFile.h"
#include "store/OptionsStore.h"
#include "store/ProjectFile.h"
#include "store/TemplateIni.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <optional>

namespace selvane::cli {

namespace {

struct Options {
    QString command;
    QString project;
    QString options;
    QString templateFile;
    QString passwordFile;
    QString user;
    std::optional<IfLocked> ifLocked;
    bool noBackup = false;
    bool strong = false;
    QStringList pages;
};

// The options each command takes; a value follows its option as the next word
// or after "=".
const QStringList kLockValueOptions{QStringLiteral("--project"), QStringLiteral("--options"),
                                    QStringLiteral("--template"), QStringLiteral("--password-file"),
                                    QStringLiteral("--if-locked")};
const QStringList kUnlockValueOptions{QStringLiteral("--project")};
const QStringList kRecoverValueOptions{QStringLiteral("--password-file"), QStringLiteral("--user")};

std::optional<IfLocked> parseIfLocked(const QString& text) {
    if (text == u"ask") return IfLocked::Ask;
    if (text == u"skip") return IfLocked::Skip;
    if (text == u"relock") return IfLocked::Relock;
    if (text == u"stop") return IfLocked::Stop;
    return std::nullopt;
}

// Fills the options; an error names what is wrong with the command line.
Result<Options> parseArguments(const QStringList& arguments) {
    Options options;
    options.command = arguments.first();
    const bool lock = options.command == u"lock";
    const QStringList& valueOptions = lock                              ? kLockValueOptions
                                      : options.command == u"recover" ? kRecoverValueOptions
                                                                      : kUnlockValueOptions;
    bool onlyPages = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString word = arguments[i];
        if (onlyPages || !word.startsWith(u"--")) {
            options.pages.append(word);
            continue;
        }
        if (word == u"--") {
            onlyPages = true;
            continue;
        }
        if (lock && word == u"--no-backup") {
            options.noBackup = true;
            continue;
        }
        if (lock && word == u"--strong") {
            options.strong = true;
            continue;
        }
        QString value;
        const qsizetype equals = word.indexOf(u'=');
        if (equals > 0) {
            value = word.mid(equals + 1);
            word = word.left(equals);
        }
        if (!valueOptions.contains(word)) {
            return Error{QStringLiteral("Unknown option for %1: %2").arg(options.command, word)};
        }
        if (equals < 0) {
            if (i + 1 >= arguments.size()) {
                return Error{QStringLiteral("The option %1 needs a value.").arg(word)};
            }
            value = arguments[++i];
        }
        if (word == u"--project") {
            options.project = value;
        } else if (word == u"--options") {
            options.options = value;
        } else if (word == u"--template") {
            options.templateFile = value;
        } else if (word == u"--password-file") {
            options.passwordFile = value;
        } else if (word == u"--user") {
            options.user = value;
        } else if (word == u"--if-locked") {
            options.ifLocked = parseIfLocked(value);
            if (!options.ifLocked) {
                return Error{QStringLiteral("--if-locked takes ask, skip, relock or stop.")};
            }
        }
    }
    return options;
}

// The first line of the password file, without its line break. The file is
// read as the settings files are: a UTF-8 byte-order mark is no part of the
// password, and UTF-16 text is refused.
Result<QByteArray> readPasswordFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Error{QStringLiteral("Cannot read the password file %1: %2").arg(path, file.errorString())};
    }
    const Result<QByteArray> text = textFileContent(file.read(64 * 1024), path);
    if (!text) return text.error();
    QByteArray line = *text;
    const qsizetype end = line.indexOf('\n');
    if (end >= 0) line.truncate(end);
    while (line.endsWith('\r')) line.chop(1);
    // The file is UTF-8 text; each kind of page gets the password in the form
    // its login receives.
    if (line.startsWith("\xEF\xBB\xBF")) line.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(line);
    if (utf8.hasError()) {
        return Error{QStringLiteral("The password file %1 is not UTF-8 text. Please save it as UTF-8.").arg(path)};
    }
    return line;
}

int fail(CliStreams& streams, const QString& text, int code) {
    streams.err << text.split(QStringLiteral("\r\n")).join(u'\n') << '\n';
    streams.err.flush();
    return code;
}

// Pages named on the command line: a folder brings its pages and those of its
// sub-folders; the list is sorted and free of duplicates as the wizard keeps it.
// Pages a folder scan cannot list are named in `refused`.
QStringList collectPages(const QStringList& arguments, QStringList& refused) {
    FileList list;
    for (const QString& argument : arguments) {
        const QFileInfo info(argument);
        if (info.isDir()) {
            ScanFolderInto(list, info.absoluteFilePath(), true, &refused);
        } else {
            list.add(info.absoluteFilePath());
        }
    }
    return list.paths();
}

// Pages that were not even listed count as not done.
void reportRefused(const QStringList& refused, CliInteraction& ui) {
    for (const QString& line : refused) ui.notify(MessageIcon::Error, line);
}

// Where the command line takes a password or users from, said after a refusal
// for want of them.
const QString kPasswordSources = QStringLiteral(
    "Give the password in a file with --password-file FILE, or the settings and users of a "
    "project with --project FILE.prj.");

void printLines(QTextStream& stream, const QStringList& lines) {
    for (const QString& line : lines) stream << line << '\n';
    stream.flush();
}

int runLock(const Options& options, CliStreams streams, const CliContext& context) {
    const IfLocked ifLocked = options.ifLocked.value_or(context.inputIsTerminal ? IfLocked::Ask
                                                                                 : IfLocked::Skip);
    CliInteraction ui(streams, ifLocked);
    TemplateLists templates;
    templates.load(context.installFolder);

    Result<CliSettings> loaded = loadCliSettings({options.project, options.options},
                                                 context.installFolder, templates.counts(), true);
    if (!loaded) return fail(streams, loaded.errorMessage(), kExitUsage);
    LockSettings& settings = loaded.value().options.lock;
    settings.UserChain = loaded->users;

    if (!options.passwordFile.isEmpty()) {
        const Result<QByteArray> password = readPasswordFile(options.passwordFile);
        if (!password) return fail(streams, password.errorMessage(), kExitUsage);
        settings.SingleMode = true;
        settings.SinglePassword = *password;
    }
    if (!options.templateFile.isEmpty()) {
        settings.TemplatePath = QFileInfo(options.templateFile).absoluteFilePath();
    } else {
        templates.selectFromOptions(settings.SingleStyle, settings.MultiStyle);
        settings.TemplatePath = templates.forMode(settings.SingleMode).selectedTemplatePath();
    }
    settings.MakeBackup = !options.noBackup;

    if (options.strong) settings.Encryption = kEncryptionStrong;

    const PageSelection selection = options.pages.isEmpty() ? selectProjectPages(loaded->projectFiles)
                                                            : selectNamedPages(options.pages);
    printLines(streams.err, selection.passedOver);
    if (selection.pages.isEmpty()) return fail(streams, QStringLiteral("No pages to lock."), kExitUsage);

    if (const Result<void> usable = CheckLockRequest(LockJobRequest{settings, selection.pages, {}}); !usable) {
        fail(streams, usable.errorMessage(), kExitUsage);
        const bool noOneCanOpen = usable.errorMessage() == QLatin1String(kNoPasswordMessage) ||
                                  usable.errorMessage() == QLatin1String(kNoUsersMessage);
        return noOneCanOpen ? fail(streams, kPasswordSources, kExitUsage) : kExitUsage;
    }

    const Result<bool> saltDrawn = ensureStrongSalt(settings);
    if (!saltDrawn) return fail(streams, saltDrawn.errorMessage(), kExitUsage);
    if (*saltDrawn) {
        // Later runs must use the same salt, or every remembered login of the
        // site ends: keep it in the file the settings came from.
        const QString settingsFile = !options.project.isEmpty() ? options.project : options.options;
        if (!settingsFile.isEmpty()) {
            const Result<void> kept = keepStrongSalt(settingsFile, settings.StrongSalt);
            if (!kept) return fail(streams, kept.errorMessage(), kExitUsage);
        }
    }
    const Result<LockJobResult> result = RunLockJob(LockJobRequest{settings, selection.pages, {}}, ui);
    if (!result) return fail(streams, result.errorMessage(), kExitUsage);
    printLines(streams.err, pagesNotDone(selection.pages, ui.pagesDone(), ui.lockedBeforeAnswers(),
                                         result->cancelled));
    const bool everyPage = result->count == selection.pages.size() && selection.passedOver.isEmpty();
    return everyPage ? kExitDone : kExitPartly;
}

int runUnlock(const Options& options, CliStreams streams, const CliContext& context) {
    CliInteraction ui(streams, IfLocked::Skip);
    QStringList pages;
    QStringList refused;
    if (!options.pages.isEmpty()) {
        pages = collectPages(options.pages, refused);
    } else if (!options.project.isEmpty()) {
        const Result<CliSettings> loaded =
            loadCliSettings({options.project, {}}, context.installFolder, {}, false);
        if (!loaded) return fail(streams, loaded.errorMessage(), kExitUsage);
        pages = loaded->projectFiles;
    }
    reportRefused(refused, ui);
    if (pages.isEmpty()) return fail(streams, QStringLiteral("No pages to un-lock."), kExitUsage);
    const Result<UnlockJobResult> result = RunUnlockJob(pages, ui);
    if (!result) return fail(streams, result.errorMessage(), kExitUsage);
    return result->count == pages.size() && refused.isEmpty() ? kExitDone : kExitPartly;
}

int runRecover(const Options& options, CliStreams streams) {
    if (options.passwordFile.isEmpty()) {
        return fail(streams, QStringLiteral("recover needs --password-file."), kExitUsage);
    }
    if (options.pages.isEmpty()) return fail(streams, QStringLiteral("recover needs the pages."), kExitUsage);
    const Result<QByteArray> password = readPasswordFile(options.passwordFile);
    if (!password) return fail(streams, password.errorMessage(), kExitUsage);
    int done = 0;
    for (const QString& page : options.pages) {
        const Result<void> recovered = RecoverStrongPage(page, *password, options.user.toUtf8());
        if (recovered) {
            streams.out << page << '\n';
            ++done;
        } else {
            streams.err << recovered.errorMessage() << '\n';
        }
    }
    streams.out << done << " file(s) have been recovered.\n";
    streams.out.flush();
    streams.err.flush();
    return done == options.pages.size() ? kExitDone : kExitPartly;
}

}  // namespace

QString usageText() {
    return QStringLiteral(
        "Usage:\n"
        "  selvane-cli lock [OPTIONS] [PAGE|FOLDER ...]\n"
        "  selvane-cli unlock [--project FILE.prj] [PAGE|FOLDER ...]\n"
        "  selvane-cli recover --password-file FILE [--user NAME] PAGE ...\n"
        "\n"
        "Password-protects web pages in place. Each original is kept beside its page as\n"
        "<page>.PreLock, from which \"unlock\" puts it back (and deletes the copy).\n"
        "HTML pages (.htm, .html, .shtm, .shtml) are encrypted and open in the browser\n"
        "with the password; .php, .asp and .aspx pages get a server-side guard.\n"
        "\n"
        "Pages come from the arguments (a folder brings its .htm, .html, .php, .asp and\n"
        ".aspx pages and those of its sub-folders), else from the project's file list,\n"
        "whose relative paths are taken from the project's folder. Only pages are\n"
        "locked (.htm, .html, .shtm, .shtml, .php, .asp, .aspx): a backup copy (.PreLock)\n"
        "or any other file is named on standard error and passed over. A folder never\n"
        "brings pages from outside it: a link to a page inside the folder brings the\n"
        "page it points to, other links are named and left alone. Pages are never\n"
        "locked or restored through a link. A job waits (up to a minute) while another\n"
        "job works on the same folder.\n"
        "\n"
        "A lock job that would give pages nobody can open does not run: a single\n"
        "password must come from --password-file or a settings file that names\n"
        "SinglePassword (the wizard's initial password is never used here); a user\n"
        "list needs a user with a name and a password; the template needs a form\n"
        "\"htform\" with a password field \"qvpwd\" (and \"qvusr\" for a user list).\n"
        "\n"
        "Settings and project files are 8-bit or UTF-8 text (a UTF-8 byte-order mark is\n"
        "fine; UTF-16 is refused) with a [SELVANE] section. Yes/no settings take 1, 0,\n"
        "true, false, yes or no; CookieDays takes 1 to 10000, ErrorAttempts 0 to 100,\n"
        "ProtectionType 0 to 2, CharsetIndex 0 to 32. A file with other values is\n"
        "refused, naming each value.\n"
        "\n"
        "Options of lock:\n"
        "  --project FILE.prj    Settings, users and pages of a saved project.\n"
        "  --options FILE.ini    Settings from a settings file (without --project).\n"
        "                        Without both: config.ini, else default.ini, beside the\n"
        "                        program, else the built-in defaults.\n"
        "  --template FILE       The login page template (default: the one the settings\n"
        "                        choose from the installed templates).\n"
        "  --password-file FILE  Lock with one password: the first line of FILE. Passwords\n"
        "                        are never taken from the command line, where other users\n"
        "                        could see them.\n"
        "  --if-locked CHOICE    What to do with a page that is locked already:\n"
        "                        ask (default on a terminal), skip (default otherwise),\n"
        "                        relock (restore it from its backup and lock it again),\n"
        "                        stop (end the job at the first locked HTML page).\n"
        "  --no-backup           Do not keep .PreLock copies of HTML pages (server pages\n"
        "                        always keep theirs).\n"
        "  --strong              Strong encryption (AES-256) whatever the settings say.\n"
        "                        The site's salt is drawn when there is none yet and\n"
        "                        kept in the project or options file.\n"
        "\n"
        "recover writes the original bytes of pages locked with strong encryption back\n"
        "over them, from the page alone and a password (the first line of FILE) and, for\n"
        "pages of users, the user name: no backup copy is needed. Pages locked in the\n"
        "compatible mode cannot be recovered this way; un-lock them from their backups.\n"
        "\n"
        "Output: one line per page done, then the count. Errors go to standard error,\n"
        "with a line \"PAGE: reason\" for every page not done.\n"
        "Exit status: 0 when every page was done, 1 when some page named was not, 2 for\n"
        "bad usage, no pages, a job refused as above, or settings, project or password\n"
        "files that cannot be read or used.\n"
        "\n"
        "  -h, --help            Show this help.\n"
        "  --version             Show the version.\n");
}

int runCommandLine(const QStringList& arguments, CliStreams streams, const CliContext& context) {
    if (arguments.isEmpty()) {
        streams.err << usageText();
        streams.err.flush();
        return kExitUsage;
    }
    const QString& command = arguments.first();
    if (command == u"--help" || command == u"-h" || command == u"help") {
        streams.out << usageText();
        streams.out.flush();
        return kExitDone;
    }
    if (command == u"--version") {
        streams.out << "selvane-cli " << kVersion << "\n";
        streams.out.flush();
        return kExitDone;
    }
    if (command != u"lock" && command != u"unlock" && command != u"recover") {
        streams.err << "Unknown command: " << command << "\n\n" << usageText();
        streams.err.flush();
        return kExitUsage;
    }
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        streams.out << usageText();
        streams.out.flush();
        return kExitDone;
    }
    const Result<Options> options = parseArguments(arguments);
    if (!options) {
        streams.err << options.errorMessage() << "\n\n" << usageText();
        streams.err.flush();
        return kExitUsage;
    }
    if (command == u"recover") return runRecover(*options, streams);
    return command == u"lock" ? runLock(*options, streams, context)
                              : runUnlock(*options, streams, context);
}

}  // namespace selvane::cli
