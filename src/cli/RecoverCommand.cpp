#include "cli/RecoverCommand.h"

#include "base/FolderLock.h"
#include "cli/CliInteraction.h"
#include "cli/CliPages.h"
#include "cli/PasswordSource.h"
#include "cli/TerminalText.h"
#include "engine/StrongCrypto.h"
#include "jobs/RecoverPage.h"

namespace selvane::cli {

int RecoverCommand::run(const CommandOptions& options) {
    if (options.pages.isEmpty()) return fail(QStringLiteral("recover needs the pages."), kExitUsage);
    const Result<std::optional<QByteArray>> read = readPassword(
        {options.passwordFile, options.passwordEnv, m_context.inputIsTerminal}, m_context, false);
    if (!read) return fail(read.errorMessage(), kExitUsage);
    if (!read->has_value()) {
        return fail(QStringLiteral("No password: give --password-file FILE or --password-env VAR."),
                    kExitUsage);
    }
    const QByteArray* password = &read->value();
    // Folders bring their pages and protected files, as for verify.
    QStringList refused;
    const QStringList pages = collectNamedFiles(options.pages, refused);
    printLines(m_streams.err, refused);
    if (pages.isEmpty()) return fail(QStringLiteral("No page found."), kExitPartly);
    // Held like the pages of any job, which also clears what a stopped job
    // left in their folders.
    CliInteraction ui(m_streams, IfLocked::Skip);
    ui.setQuiet(options.quiet);
    const Result<FolderLocks> folders = FolderLocks::acquire(pages, ui);
    if (!folders) return fail(folders.errorMessage(), kExitUsage);
    // Each credential's key is derived once for all the files of the site.
    const DerivedKeyCache keys;
    int done = 0;
    for (const QString& page : pages) {
        const Result<void> recovered = RecoverStrongPage(page, *password, options.user.toUtf8());
        if (recovered) {
            if (!options.quiet) m_streams.out << terminalName(page) << '\n';
            ++done;
        } else {
            m_streams.err << terminalText(recovered.errorMessage()) << '\n';
        }
    }
    if (!options.quiet) m_streams.out << done << " file(s) have been recovered.\n";
    m_streams.out.flush();
    m_streams.err.flush();
    return done == pages.size() && refused.isEmpty() ? kExitDone : kExitPartly;
}

}  // namespace selvane::cli
