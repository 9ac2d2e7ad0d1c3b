#include "jobs/Protection.h"

#include "engine/PageCommit.h"
#include "server/ProtectPhp.h"

#include <optional>

namespace selvane {

namespace {

// PHP and ASP pages get a guard in front of them; the page's bytes stay as
// they are behind it.
class GuardProtection : public Protection {
public:
    enum class Guard { CompatiblePhp, StrongPhp, Asp };

    GuardProtection(const ProtectionContext& context, Guard guard) : m_context(context), m_guard(guard) {}

    ProtectOutcome protect(const ProtectTarget& target, LockJobState& job,
                           UserInteraction& interaction) override {
        const StrongPhpCredentials* strong = nullptr;
        if (m_guard == Guard::StrongPhp) {
            strong = strongCredentials(interaction);
            if (strong == nullptr)
                return ProtectOutcome::NotDone;
        }
        const bool locked = ProtectServerPage(target.path, job.lockedBefore, m_guard != Guard::Asp,
                                              m_context.settings, interaction, strong,
                                              target.outputPath, job.batch);
        return locked ? ProtectOutcome::Done : ProtectOutcome::NotDone;
    }

    bool leavesBackup() const override { return true; }
    // Classic ASP has no password API: a strong job's ASP pages keep the
    // compatible guard, and the job names them.
    bool weakerThanAsked() const override { return m_guard == Guard::Asp && isStrong(m_context.settings); }

private:
    // The strong guard's hashes are made once, at the job's first PHP page, from
    // the passwords as typed (trimmed, not yet lower-cased, in the form the PHP
    // login posts), and shared by every PHP page of the job. When they cannot
    // be made, no PHP page is locked: none falls back to the compatible guard
    // unnoticed.
    const StrongPhpCredentials* strongCredentials(UserInteraction& interaction) {
        if (!m_strong) {
            const LockSettings& settings = m_context.settings;
            PhpHashParams params;
            params.algorithm =
                settings.PhpHash == 1 ? PhpHashAlgorithm::Argon2id : PhpHashAlgorithm::Bcrypt;
            params.bcryptCost = settings.PhpHashCost;
            PROTECT_OPTIONS options = FillProtectOptions(m_context.typedSettings);
            options.PhpSiteId = settings.PhpSiteId;
            options.PhpSecret = settings.PhpSecret;
            UserChainList users;
            const Result<void> forms = UsePasswordForms(options, users, true);
            m_strong = forms ? MakeStrongPhpCredentials(options, params)
                             : Result<StrongPhpCredentials>(forms.error());
            if (!*m_strong) {
                interaction.notify(MessageIcon::Error,
                                   QStringLiteral("PHP pages can't be locked in strong mode: ") +
                                       m_strong->errorMessage());
            }
        }
        return m_strong->ok() ? &m_strong->value() : nullptr;
    }

    const ProtectionContext& m_context;
    Guard m_guard;
    std::optional<Result<StrongPhpCredentials>> m_strong;
};

}  // namespace

std::unique_ptr<Protection> MakeCompatiblePhpProtection(const ProtectionContext& context) {
    return std::make_unique<GuardProtection>(context, GuardProtection::Guard::CompatiblePhp);
}

std::unique_ptr<Protection> MakeStrongPhpProtection(const ProtectionContext& context) {
    return std::make_unique<GuardProtection>(context, GuardProtection::Guard::StrongPhp);
}

std::unique_ptr<Protection> MakeAspProtection(const ProtectionContext& context) {
    return std::make_unique<GuardProtection>(context, GuardProtection::Guard::Asp);
}

}  // namespace selvane
