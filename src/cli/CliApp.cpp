#include "cli/CliApp.h"

#include "base/Version.h"
#include "cli/CliInteraction.h"
#include "jobs/LockJob.h"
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

#include <optional>

namespace selvane::cli {

namespace {

struct Options {
    QString command;
    QString project;
    QString options;
    QString templateFile;
    QString passwordFile;
    std::optional<IfLocked> ifLocked;
    bool noBackup = false;
    QStringList pages;
};

// The options each command takes; a value follows its option as the next word
// or after "=".
const QStringList kLockValueOptions{QStringLiteral("--project"), QStringLiteral("--options"),
                                    QStringLiteral("--template"), QStringLiteral("--password-file"),
                                    QStringLiteral("--if-locked")};
const QStringList kUnlockValueOptions{QStringLiteral("--project")};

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
    const QStringList& valueOptions = lock ? kLockValueOptions : kUnlockValueOptions;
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
        } else if (word == u"--if-locked") {
            options.ifLocked = parseIfLocked(value);
            if (!options.ifLocked) {
                return Error{QStringLiteral("--if-locked takes ask, skip, relock or stop.")};
            }
        }
    }
    return options;
}

// The first line of the password file, without its line break.
Result<QByteArray> readPasswordFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Error{QStringLiteral("Cannot read the password file %1: %2").arg(path, file.errorString())};
    }
    QByteArray line = file.readLine(64 * 1024);
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    return line;
}

// Everything a job needs that comes from the settings, a project and the
// installation: options, users, the project's pages and the template lists.
struct Loaded {
    OptionSettings options;
    QStringList projectFiles;
    UserChainList users;
};

int fail(CliStreams& streams, const QString& text, int code) {
    streams.err << text << '\n';
    streams.err.flush();
    return code;
}

// Settings come from the project, else the options file, else config.ini or
// default.ini of the installation, else the defaults.
std::optional<Loaded> loadSettings(const Options& options, const CliContext& context,
                                   TemplateLists& templates, CliInteraction& ui) {
    Loaded loaded;
    if (!options.project.isEmpty()) {
        FileList files;
        UserList users;
        if (!QFileInfo(options.project).isFile() ||
            !LoadProject(options.project, loaded.options, files, users, context.installFolder, ui,
                         templates.counts())) {
            if (ui.errorCount() == 0) {
                ui.notify(MessageIcon::Error,
                          QString(QStringLiteral("Config File Not Found: ") + options.project),
                          MessageButtons::Ok);
            }
            return std::nullopt;
        }
        loaded.projectFiles = files.paths();
        loaded.users = users.users();
    } else if (!options.options.isEmpty()) {
        if (!loadOptions(options.options, loaded.options, context.installFolder, ui, templates.counts())) {
            return std::nullopt;
        }
    } else {
        loadOptions({}, loaded.options, context.installFolder, ui, templates.counts());
    }
    return loaded;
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

int runLock(const Options& options, CliStreams streams, const CliContext& context) {
    const IfLocked ifLocked = options.ifLocked.value_or(context.inputIsTerminal ? IfLocked::Ask
                                                                                 : IfLocked::Skip);
    CliInteraction ui(streams, ifLocked);
    TemplateLists templates;
    templates.load(context.installFolder);

    std::optional<Loaded> loaded = loadSettings(options, context, templates, ui);
    if (!loaded) return kExitUsage;
    LockSettings& settings = loaded->options.lock;
    settings.UserChain = loaded->users;

    if (!options.passwordFile.isEmpty()) {
        const Result<QByteArray> password = readPasswordFile(options.passwordFile);
        if (!password) return fail(streams, password.errorMessage(), kExitUsage);
        settings.SingleMode = true;
        settings.SinglePassword = *password;
    }
    if (settings.SingleMode && trimBlanks(settings.SinglePassword).isEmpty()) {
        return fail(streams, QStringLiteral("Please input password."), kExitUsage);
    }

    if (!options.templateFile.isEmpty()) {
        if (!QFileInfo(options.templateFile).isFile()) {
            return fail(streams, QStringLiteral("Specified template file does not exist!"), kExitUsage);
        }
        settings.TemplatePath = QFileInfo(options.templateFile).absoluteFilePath();
    } else {
        templates.selectFromOptions(settings.SingleStyle, settings.MultiStyle);
        settings.TemplatePath = templates.checkedTemplatePath(settings.SingleMode, ui);
        if (settings.TemplatePath.isEmpty()) return kExitUsage;
    }
    settings.MakeBackup = !options.noBackup;

    QStringList refused;
    const QStringList pages = options.pages.isEmpty() ? loaded->projectFiles : collectPages(options.pages, refused);
    reportRefused(refused, ui);
    const Result<LockJobResult> result = RunLockJob(LockJobRequest{settings, pages, {}}, ui);
    if (!result) return fail(streams, result.errorMessage(), kExitUsage);
    return result->count == pages.size() && refused.isEmpty() ? kExitDone : kExitPartly;
}

int runUnlock(const Options& options, CliStreams streams, const CliContext& context) {
    CliInteraction ui(streams, IfLocked::Skip);
    QStringList pages;
    QStringList refused;
    if (!options.pages.isEmpty()) {
        pages = collectPages(options.pages, refused);
    } else if (!options.project.isEmpty()) {
        TemplateLists templates;
        std::optional<Loaded> loaded = loadSettings(options, context, templates, ui);
        if (!loaded) return kExitUsage;
        pages = loaded->projectFiles;
    }
    reportRefused(refused, ui);
    const Result<UnlockJobResult> result = RunUnlockJob(pages, ui);
    if (!result) return fail(streams, result.errorMessage(), kExitUsage);
    return result->count == pages.size() && refused.isEmpty() ? kExitDone : kExitPartly;
}

}  // namespace

QString usageText() {
    return QStringLiteral(
        "Usage:\n"
        "  selvane-cli lock [OPTIONS] [PAGE|FOLDER ...]\n"
        "  selvane-cli unlock [--project FILE.prj] [PAGE|FOLDER ...]\n"
        "\n"
        "Password-protects web pages in place. Each original is kept beside its page as\n"
        "<page>.PreLock, from which \"unlock\" puts it back (and deletes the copy).\n"
        "HTML pages (.htm, .html, .shtm, .shtml) are encrypted and open in the browser\n"
        "with the password; .php, .asp and .aspx pages get a server-side guard.\n"
        "\n"
        "Pages come from the arguments (a folder brings its .htm, .html, .php, .asp and\n"
        ".aspx pages and those of its sub-folders), else from the project's file list.\n"
        "A folder never brings pages from outside it: a link to a page inside the folder\n"
        "brings the page it points to, other links are named and left alone. Pages are\n"
        "never locked or restored through a link. A job waits (up to a minute) while\n"
        "another job works on the same folder.\n"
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
        "\n"
        "Output: one line per page done, then the count. Errors go to standard error.\n"
        "Exit status: 0 when every page was done, 1 when some page was not, 2 for bad\n"
        "usage or settings, project or password files that cannot be read.\n"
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
    if (command != u"lock" && command != u"unlock") {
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
    return command == u"lock" ? runLock(*options, streams, context)
                              : runUnlock(*options, streams, context);
}

}  // namespace selvane::cli
