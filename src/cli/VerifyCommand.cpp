/*
 * Runs the verify command. It reads the password from a file, a variable or the terminal without
 * asking twice, gathers the named pages and files, and checks each with VerifyLockedPage for that
 * password and the optional user. Pages that open are listed on standard output unless quiet is
 * set. Each failure, each refused name and an empty selection goes to standard error and adds to
 * the count that decides between the done and partly exit codes.
 */
#include "cli/VerifyCommand.h"

#include "cli/CliPages.h"
#include "cli/PasswordSource.h"
#include "cli/TerminalText.h"
#include "engine/StrongCrypto.h"
#include "jobs/VerifyPage.h"

namespace selvane::cli {

int VerifyCommand::run(const CommandOptions& options) {
    if (options.pages.isEmpty()) {
        return fail(QStringLiteral("Name the locked pages to check."), kExitUsage);
    }
    const Result<std::optional<QByteArray>> password = readPassword(
        {options.passwordFile, options.passwordEnv, m_context.inputIsTerminal}, m_context, false);
    if (!password) return fail(password.errorMessage(), kExitUsage);
    if (!password->has_value()) {
        return fail(QStringLiteral("No password: give --password-file FILE or --password-env VAR."),
                    kExitUsage);
    }
    const QByteArray user = options.user.toUtf8();
    // Each credential's key is derived once for all the files of the site.
    const DerivedKeyCache keys;
    int failed = 0;
    QStringList refused;
    const QStringList pages = collectNamedFiles(options.pages, refused);
    for (const QString& line : std::as_const(refused)) m_streams.err << terminalText(line) << '\n';
    // Each refused name counts as one failure, so two refused names alongside three pages that
    // open still give the partly exit code.
    failed += static_cast<int>(refused.size());
    for (const QString& page : pages) {
        const VerifyOutcome outcome = VerifyLockedPage(page, password->value(), user);
        if (outcome.opened()) {
            if (!options.quiet) m_streams.out << "opens: " << terminalName(page) << '\n';
            continue;
        }
        ++failed;
        m_streams.err << "does not open: " << terminalName(page) << ": " << terminalText(outcome.reason) << '\n';
    }
    if (pages.isEmpty()) {
        m_streams.err << "No page found.\n";
        // Finding no page counts as a failure even when nothing was refused, so an empty selection
        // never exits done.
        ++failed;
    }
    m_streams.out.flush();
    m_streams.err.flush();
    return failed == 0 ? kExitDone : kExitPartly;
}

}  // namespace selvane::cli
