#include "jobs/LockJob.h"

#include "base/FolderLock.h"
#include "engine/EncryptHtml.h"
#include "engine/LockTypes.h"
#include "engine/PasswordCode.h"
#include "engine/PasswordForms.h"
#include "engine/StandaloneLogin.h"
#include "engine/StrongCrypto.h"
#include "engine/StrongPage.h"
#include "jobs/JobGuard.h"
#include "lists/RandomString.h"
#include "server/ProtectPhp.h"
#include "store/IniFile.h"

#include <QFileInfo>

#include <optional>

namespace selvane {

QByteArray PreparePagePassword(const LockSettings& settings) {
    const QByteArray trimmed = trimBlanks(settings.SinglePassword);
    return settings.PassCase ? LowerCasePassword(trimmed) : trimmed;
}

PageProtector protectorFor(const QString& pagePath) {
    const QString name = QFileInfo(pagePath).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : name.mid(dot).toLower();
    if (extension == u".php") return PageProtector::Php;
    if (extension == u".asp" || extension == u".aspx") return PageProtector::Asp;
    return PageProtector::Html;
}

Result<LockJobResult> RunLockJob(const LockJobRequest& request, UserInteraction& ui) {
    const JobGuard guard;
    if (!guard.acquired()) {
        return Error{QStringLiteral("A job is running already.")};
    }
    const Result<FolderLocks> folders = FolderLocks::acquire(request.files, ui);
    if (!folders) return folders.error();

    LockSettings settings = request.settings;
    const LockMode mode = settings.SingleMode ? LockMode::Single : LockMode::MultiUser;
    LockJobResult result;
    QByteArray pagePassword;
    if (mode == LockMode::Single) {
        pagePassword = PreparePagePassword(settings);
        // The server guards hash the same prepared password.
        settings.SinglePassword = pagePassword;
    } else {
        pagePassword = request.drawMasterPassword ? request.drawMasterPassword()
                                                  : drawMasterPassword();
        result.masterPassword = pagePassword;
    }

    // Strong mode derives every credential's key once for the whole job, on all
    // cores, before the first page.
    std::optional<StrongKeyring> strongKeys;
    if (isStrong(settings)) {
        const Result<bool> saltDrawn = ensureStrongSalt(settings);
        if (!saltDrawn) return saltDrawn.error();
        if (*saltDrawn) result.strongSalt = settings.StrongSalt;
        ui.progressBegin(0, strongCredentialCount(settings));
        Result<StrongKeyring> keyring = DeriveStrongKeyring(settings, [&ui](int done, int) {
            ui.progressPosition(done);
            ui.keepResponsive();
        });
        ui.progressEnd();
        if (!keyring) return keyring.error();
        if (keyring->keys.isEmpty()) {
            return Error{QStringLiteral("No password or user opens the pages: nothing was locked.")};
        }
        strongKeys = std::move(keyring).value();
    }

    // Strong mode: the PHP pages' hashes are made once, at the job's first PHP
    // page, from the passwords as typed (trimmed, not yet lower-cased), and
    // shared by every PHP page of the job. When they cannot be made, no PHP
    // page is locked: none falls back to the compatible guard unnoticed.
    std::optional<Result<StrongPhpCredentials>> strongPhp;
    const auto strongCredentials = [&]() -> const StrongPhpCredentials* {
        if (!strongPhp) {
            PhpHashParams params;
            params.algorithm = settings.PhpHash == 1 ? PhpHashAlgorithm::Argon2id : PhpHashAlgorithm::Bcrypt;
            params.bcryptCost = settings.PhpHashCost;
            strongPhp = MakeStrongPhpCredentials(FillProtectOptions(request.settings), params);
            if (!*strongPhp) {
                ui.notify(MessageIcon::Error, QStringLiteral("PHP pages can't be locked in strong mode: ") +
                                                  strongPhp->errorMessage());
            }
        }
        return strongPhp->ok() ? &strongPhp->value() : nullptr;
    };

    const auto total = static_cast<int>(request.files.size());
    ui.progressBegin(0, total);
    LockJobState job;
    for (int i = 0; i < total; ++i) {
        if (ui.stopRequested()) {
            result.cancelled = true;
            break;
        }
        const QString& path = request.files[i];
        // A content file holds a stand-alone page's text; locking it would lock
        // the page a second time, with no way back.
        if (IsStandaloneContentFile(path)) continue;
        ui.progressPage(i, path);
        bool locked = false;
        switch (protectorFor(path)) {
            case PageProtector::Php: {
                const StrongPhpCredentials* strong = isStrong(settings) ? strongCredentials() : nullptr;
                if (isStrong(settings) && strong == nullptr) break;
                locked = ProtectServerPage(path, job.lockedBefore, true, settings, ui, strong);
                break;
            }
            case PageProtector::Asp:
                // Classic ASP has no password API: ASP pages keep the compatible
                // guard, and a strong job says so for each of them.
                locked = ProtectServerPage(path, job.lockedBefore, false, settings, ui);
                if (locked && isStrong(settings)) result.compatibleGuardPages.append(path);
                break;
            case PageProtector::Html: {
                HtmlPageRequest page;
                page.pagePath = path;
                page.password = pagePassword;
                page.protectionType = protectionTypeFromIndex(settings.ProtectionType);
                page.lockMode = mode;
                page.TemplatePath = settings.TemplatePath;
                page.MakeBackup = settings.MakeBackup;
                page.strongKeys = strongKeys ? &*strongKeys : nullptr;
                locked = EncryptHtmlFile(settings, page, job, ui);
                break;
            }
        }
        if (locked) {
            result.rows.append(lockedFileRowFor(path));
            ui.pageDone(path);
            ui.progressPosition(i);
            ++result.count;
        } else if (job.cancelled) {
            result.cancelled = true;
            break;
        }
    }
    ui.progressEnd();
    QString summary = QString::number(result.count) + QStringLiteral(" file(s) have been protected.");
    if (!result.compatibleGuardPages.isEmpty()) {
        summary += QStringLiteral("\r\n\r\nStrong mode does not reach ASP pages; these have the compatible guard:");
        for (const QString& page : result.compatibleGuardPages) {
            summary += QStringLiteral("\r\n") + page + QStringLiteral(": ") + QString::fromLatin1(kCompatibleAspNote);
        }
    }
    ui.notify(MessageIcon::Information, summary);
    return result;
}

}  // namespace selvane
