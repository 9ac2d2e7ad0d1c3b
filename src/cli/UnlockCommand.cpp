/*
 * Runs the unlock command. It takes the pages named on the command line, or else the pages listed
 * in the project file, and reports the entries that could not be collected. The remaining pages go
 * to the unlock job. The command exits done only when the job counted every page and nothing was
 * refused; otherwise it exits partly.
 */
#include "cli/UnlockCommand.h"

#include "cli/CliInteraction.h"
#include "cli/CliPages.h"
#include "cli/CliSettings.h"
#include "cli/TerminalText.h"
#include "jobs/UnlockJob.h"

namespace selvane::cli {

namespace {

// Pages that were not even listed count as not done.
void reportRefused(const QStringList& refused, CliInteraction& ui) {
    for (const QString& line : refused) ui.notify(MessageIcon::Error, line);
}

}  // namespace

int UnlockCommand::run(const CommandOptions& options) {
    CliInteraction ui(m_streams, IfLocked::Skip);
    ui.setQuiet(options.quiet);
    QStringList pages;
    QStringList refused;
    if (!options.pages.isEmpty()) {
        pages = collectPages(options.pages, refused);
    } else if (!options.project.isEmpty()) {
        const Result<CliSettings> loaded =
            loadCliSettings({options.project, {}, {}}, m_context.installFolder, {}, false);
        if (!loaded) return fail(loaded.errorMessage(), kExitUsage);
        pages = loaded->projectFiles;
        // Names read from the project are noted so that later messages naming them show them
        // escaped.
        noteTerminalNames(pages);
    }
    reportRefused(refused, ui);
    // With neither pages nor a project given, the list stays empty and this refusal is reached.
    if (pages.isEmpty()) return fail(QStringLiteral("No pages to un-lock."), kExitUsage);
    const Result<UnlockJobResult> result = RunUnlockJob(pages, ui);
    if (!result) return fail(result.errorMessage(), kExitUsage);
    return result->count == pages.size() && refused.isEmpty() ? kExitDone : kExitPartly;
}

}  // namespace selvane::cli
