#include "cli/LockCommand.h"

#include "cli/CliInteraction.h"
#include "cli/CliPages.h"
#include "cli/CliSettings.h"
#include "cli/PasswordSource.h"
#include "cli/TerminalText.h"
#include "engine/StrongCrypto.h"
#include "jobs/LockJob.h"
#include "jobs/LockJobCheck.h"
#include "jobs/OutputFolder.h"
#include "base/TextFile.h"
#include "lists/UserCsv.h"
#include "lists/UserList.h"
#include "store/OptionsStore.h"
#include "store/TemplateIni.h"
#include "store/UserConfig.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace selvane::cli {

namespace {

// Where the command line takes a password or users from, said after a refusal
// for want of them.
const QString kPasswordSources = QStringLiteral(
    "Give the password with --password-file FILE or --password-env VAR (or type it on the "
    "terminal), users with --users FILE.csv, or the settings and users of a project with "
    "--project FILE.prj.");

// Into an output folder, a folder named on the command line brings its other
// files, as one added in the wizard does; a page named by itself or by a
// project brings its folder's.
QStringList sourceFoldersOf(const CommandOptions& options, const QStringList& pages) {
    JobSourceChoice choice{{}, pages};
    for (const QString& argument : options.pages) {
        if (QFileInfo(argument).isDir()) choice.folders.append(argument);
    }
    return JobSourceFolders(choice);
}

// --output, else the output folder of a project locked as a whole.
QString outputFolderOf(const CommandOptions& options, const LockTarget& target) {
    QString outputFolder = options.output;
    if (outputFolder.isEmpty() && options.pages.isEmpty() && target.intoFolder) {
        outputFolder = target.folder;
        // A project's relative folder is taken from the project's own folder,
        // as its pages are.
        if (QDir::isRelativePath(outputFolder)) {
            outputFolder = QDir::cleanPath(QFileInfo(options.project).absoluteDir().absoluteFilePath(outputFolder));
        }
    }
    return outputFolder;
}

// The folder under which the user's store of sites keeps this site's keys.
QString siteFolderOf(const CommandOptions& options, const QStringList& pages) {
    if (!options.pages.isEmpty()) {
        const QFileInfo first(options.pages.first());
        return first.isDir() ? first.canonicalFilePath() : first.canonicalPath();
    }
    return QFileInfo(pages.first()).canonicalPath();
}

}  // namespace

// A site keeps its keys from run to run, or every remembered login of it would
// end: in the file the settings came from, else in the user's store of sites
// under the site's folder.
Result<void> LockCommand::keepSiteKeysOf(const CommandOptions& options, const QString& siteFolder,
                                         LockSettings& settings) const {
    const QString settingsFile = !options.project.isEmpty() ? options.project : options.options;
    const QString siteStore =
        m_context.userConfigFolder.isEmpty() ? QString() : UserConfig(m_context.userConfigFolder).sitesIni();
    if (isStrong(settings) && settingsFile.isEmpty() && !siteStore.isEmpty()) {
        loadSiteKeys(siteStore, siteFolder, settings);
    }
    const Result<bool> keysDrawn = ensureSiteKeys(settings);
    if (!keysDrawn) return keysDrawn.error();
    if (!*keysDrawn) return {};
    return !settingsFile.isEmpty() ? keepSiteKeys(settingsFile, settings)
           : !siteStore.isEmpty()  ? storeSiteKeys(siteStore, siteFolder, settings)
                                   : Result<void>{};
}

int LockCommand::run(const CommandOptions& options) {
    const IfLocked ifLocked = options.ifLocked.value_or(m_context.inputIsTerminal ? IfLocked::Ask
                                                                                 : IfLocked::Skip);
    CliInteraction ui(m_streams, ifLocked);
    ui.setQuiet(options.quiet);
    ui.setProgressLine(m_context.errorIsTerminal);
    TemplateLists templates;
    const UserConfig userConfig(m_context.userConfigFolder);
    templates.load(m_context.installFolder,
                   m_context.userConfigFolder.isEmpty()
                       ? m_context.installFolder.templateIni()
                       : UserConfig::readable(userConfig.templateIni(), m_context.installFolder.templateIni()));

    Result<CliSettings> loaded = loadCliSettings(
        {options.project, options.options,
         m_context.userConfigFolder.isEmpty() ? QString() : userConfig.defaultIni()},
                                                 m_context.installFolder, templates.counts(), true);
    if (!loaded) return fail(loaded.errorMessage(), kExitUsage);
    LockSettings& settings = loaded.value().options.lock;
    settings.UserChain = loaded->users;

    if (!options.users.isEmpty()) {
        const Result<QByteArray> text = readTextFile(options.users);
        if (!text) {
            return fail(QStringLiteral("Cannot read the user list %1: %2").arg(options.users, text.errorMessage()),
                        kExitUsage);
        }
        // A list with rows that cannot be used is refused whole, before
        // anything is locked.
        const Result<UserChainList> users = readUsersCsvStrict(*text, settings.UserCase);
        if (!users) return fail(QStringLiteral("%1: %2").arg(options.users, users.errorMessage()), kExitUsage);
        settings.SingleMode = false;
        settings.UserChain = *users;
    }
    // The terminal is asked only when nothing else says how to lock.
    const bool prompt = m_context.inputIsTerminal && options.users.isEmpty() &&
                        options.project.isEmpty() && options.options.isEmpty();
    const Result<std::optional<QByteArray>> password =
        readPassword({options.passwordFile, options.passwordEnv, prompt}, m_context, true);
    if (!password) return fail(password.errorMessage(), kExitUsage);
    if (password->has_value()) {
        settings.SingleMode = true;
        settings.SinglePassword = password->value();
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
    noteTerminalNames(options.pages);
    noteTerminalNames(selection.pages);
    printLines(m_streams.err, selection.passedOver);
    if (selection.pages.isEmpty()) return fail(QStringLiteral("No pages to lock."), kExitUsage);

    if (const Result<void> usable = CheckLockRequest(LockJobRequest{settings, selection.pages, {}}); !usable) {
        fail(usable.errorMessage(), kExitUsage);
        const bool noOneCanOpen = usable.errorMessage() == QLatin1String(kNoPasswordMessage) ||
                                  usable.errorMessage() == QLatin1String(kNoUsersMessage);
        return noOneCanOpen ? fail(kPasswordSources, kExitUsage) : kExitUsage;
    }
    // The program's initial password is known to everyone who has it, from
    // whichever source it comes.
    if (const Result<void> own = CheckOwnPassword(settings); !own) return fail(own.errorMessage(), kExitUsage);
    if (const QString weak = WeakPasswordWarning(settings); !weak.isEmpty()) printLines(m_streams.err, {weak});

    const QStringList sourceFolders = sourceFoldersOf(options, selection.pages);
    const QString outputFolder = outputFolderOf(options, loaded->target);
    // A project's public files go with its own output folder.
    QStringList publicFiles = options.publicFiles;
    if (publicFiles.isEmpty() && options.output.isEmpty() && options.pages.isEmpty()) {
        publicFiles = loaded->target.publicFiles;
    }
    std::optional<OutputPlan> output;
    if (!outputFolder.isEmpty()) {
        Result<OutputPlan> plan = PlanOutputFolder(
            OutputFolderRequest{outputFolder, sourceFolders, selection.pages, options.pagesOnly});
        if (!plan) return fail(plan.errorMessage(), kExitUsage);
        output = std::move(plan).value();
        noteTerminalNames(output->pageTargets);
        noteTerminalNames(output->skippedLinks);
        for (const FileCopy& copy : std::as_const(output->copies)) noteTerminalNames({copy.source, copy.target});
    }

    const QStringList aspPages = StrongJobAspPages(LockJobRequest{settings, selection.pages, {}});
    if (!aspPages.isEmpty() && !options.compatibleAsp) {
        return fail(
            StrongAspQuestion(aspPages)
                    .section(QStringLiteral("\r\n\r\n"), 0, 1)
                    .replace(QStringLiteral("\r\n"), QStringLiteral("\n")) +
                QStringLiteral("\nNothing was locked. Give --compatible-asp to lock them with the "
                               "compatible guard anyway, or lock them in a job of their own."),
            kExitUsage);
    }

    const Result<void> keys = keepSiteKeysOf(options, siteFolderOf(options, selection.pages), settings);
    if (!keys) return fail(keys.errorMessage(), kExitUsage);
    if (!(options.publicFiles.isEmpty() && options.protectFiles.isEmpty()) && !(output && isStrong(settings))) {
        return fail(QStringLiteral("%1 goes with a strong job into an output folder "
                                   "(--strong --output DIR): only such a job protects the "
                                   "site's other files.")
                        .arg(options.publicFiles.isEmpty() ? QStringLiteral("--protect") : QStringLiteral("--public")),
                    kExitUsage);
    }
    const Result<LockJobResult> result = RunLockJob(
        LockJobRequest{settings, selection.pages, {}, output, options.compatibleAsp, publicFiles,
                       options.protectFiles, JobVoice::CommandLine},
        ui);
    if (!result) return fail(result.errorMessage(), kExitUsage);
    // Quiet leaves out the closing message, but not what the folder lacks.
    if (options.quiet && !result->notCarried.isEmpty()) printLines(m_streams.err, {result->notCarried});
    // Into an output folder a page is done when its output page is written.
    QSet<QString> done = ui.pagesDone();
    if (output) {
        for (qsizetype i = 0; i < selection.pages.size(); ++i) {
            if (done.contains(output->pageTargets.value(i))) done.insert(selection.pages[i]);
        }
    }
    printLines(m_streams.err, pagesNotDone(selection.pages, done, ui.lockedBeforeAnswers(), result->cancelled));
    const bool everyPage = result->count == selection.pages.size() && selection.passedOver.isEmpty() &&
                           result->copyFailures == 0;
    return everyPage ? kExitDone : kExitPartly;
}

}  // namespace selvane::cli
