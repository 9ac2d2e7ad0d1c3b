#include "jobs/LockJob.h"

#include "base/FileIo.h"
#include "base/FolderLock.h"
#include "engine/Backup.h"
#include "engine/CaseFold.h"
#include "engine/EncryptHtml.h"
#include "engine/LockTypes.h"
#include "engine/PageCommit.h"
#include "engine/PasswordCode.h"
#include "engine/PasswordForms.h"
#include "engine/SiteFile.h"
#include "engine/StandaloneLogin.h"
#include "engine/StrongCrypto.h"
#include "engine/StrongPage.h"
#include "jobs/JobGuard.h"
#include "lists/RandomString.h"
#include "server/ProtectPhp.h"
#include "store/IniFile.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace selvane {

QByteArray PreparePagePassword(const LockSettings& settings) {
    const QByteArray trimmed = trimBlanks(settings.SinglePassword);
    return settings.PassCase ? LowerCasePassword(trimmed) : trimmed;
}

namespace {

bool isAspNetPage(const QString& path) {
    return path.endsWith(QLatin1String(".aspx"), Qt::CaseInsensitive);
}

}  // namespace

QStringList StrongJobAspPages(const LockJobRequest& request) {
    QStringList pages;
    if (!isStrong(request.settings))
        return pages;
    for (const QString& path : request.files) {
        if (protectorFor(path) == PageProtector::Asp && !isAspNetPage(path))
            pages.append(path);
    }
    return pages;
}

QString StrongAspQuestion(const QStringList& aspPages) {
    return QStringLiteral(
               "Strong mode cannot protect ASP pages: they would get the compatible guard, "
               "which keeps an unsalted MD5 hash of the password in the page. Whoever can read "
               "such a file finds the password quickly and opens every strong page with it."
               "\r\n\r\n%1\r\n\r\nLock these ASP pages with the compatible guard anyway?")
        .arg(aspPages.join(QStringLiteral("\r\n")));
}

QString AspNetRefusal(const QString& pagePath) {
    return QStringLiteral(
               "Can't lock file %1. \r\n\r\nASP.NET pages (.aspx) are not supported: the ASP "
               "guard is VBScript, which ASP.NET does not run. Please protect them with the web "
               "server's own access control.")
        .arg(pagePath);
}

Result<void> CheckCaseFolding(const LockSettings& settings) {
    const auto check = [](const QByteArray& text, bool folded, const QString& what,
                          const QString& noun = QStringLiteral("password")) -> Result<void> {
        if (!folded)
            return {};
        const QString odd = CharacterNotFoldedAlike(PasswordText(text));
        if (odd.isEmpty())
            return {};
        return Error{
            QStringLiteral(
                "%1 holds the character U+%2, which is newer than this program's Unicode "
                "tables: browsers and servers might ignore its case differently. Please "
                "choose another %3, or let its case count.")
                .arg(what,
                     QString::number(odd.toUcs4().value(0), 16).toUpper().rightJustified(4, u'0'),
                     noun)};
    };
    if (settings.SingleMode) {
        if (Result<void> done =
                check(settings.SinglePassword, settings.PassCase, QStringLiteral("The password"));
            !done) {
            return done;
        }
        if (!settings.MorePasswords)
            return {};
        for (const ExtraPassword& extra : settings.ExtraPasswords) {
            if (Result<void> done =
                    check(extra.Password, settings.PassCase, QStringLiteral("An extra password"));
                !done) {
                return done;
            }
        }
        return {};
    }
    for (const TUserList& user : settings.UserChain) {
        const QString who = QString::fromUtf8(user.User);
        if (Result<void> done =
                check(user.User, settings.UserCase, QStringLiteral("The user name ") + who,
                      QStringLiteral("user name"));
            !done) {
            return done;
        }
        if (Result<void> done = check(user.Password, settings.PassCase,
                                      QStringLiteral("The password of user ") + who);
            !done) {
            return done;
        }
    }
    return {};
}

PageProtector protectorFor(const QString& pagePath) {
    const QString name = QFileInfo(pagePath).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : name.mid(dot).toLower();
    if (extension == u".php") return PageProtector::Php;
    if (extension == u".asp" || extension == u".aspx") return PageProtector::Asp;
    return PageProtector::Html;
}

QString CancelledJobNote(int notReached, const QString& state) {
    return QStringLiteral("The job was cancelled: %1 page(s) have not been done and are still %2.")
        .arg(notReached)
        .arg(state);
}

QString BackupUploadWarning() {
    return QStringLiteral(
        "Note: the .PreLock files beside the pages hold their originals; do not upload them "
        "to the web server. To keep them out of the site, lock into a separate folder "
        "(\"Lock into folder\" in the last step, or selvane-cli lock --output DIR).");
}

namespace {

// Whether a page locked in place got a backup beside it: server pages always
// do, HTML pages when backups are asked for.
bool leftBackup(const QString& path, const LockSettings& settings) {
    return protectorFor(path) != PageProtector::Html || settings.MakeBackup;
}

// The site's service worker, relative to a page's target.
QByteArray siteWorkerFor(const OutputPlan& plan, const QString& pageTarget) {
    const QString worker = plan.outputFolder + QLatin1Char('/') + QLatin1String(kSiteWorkerName);
    return QDir(QFileInfo(pageTarget).absolutePath()).relativeFilePath(worker).toUtf8();
}

// Writes the site's service worker at the output folder's root.
Result<CopyOutcome> writeSiteWorker(const OutputPlan& plan) {
    const QString target = plan.outputFolder + QLatin1Char('/') + QLatin1String(kSiteWorkerName);
    FileFault fault = FileFault::None;
    const Result<FileSnapshot> existing = readFileSnapshot(target, &fault);
    const QByteArray script = SiteWorkerScript();
    if (existing && existing->bytes == script) return CopyOutcome::Unchanged;
    if (fault == FileFault::Link) return Error{QStringLiteral("%1 is a link; nothing is written through it.").arg(target)};
    WriteOptions options;
    if (existing) options.expected = existing->stamp;
    if (const Result<FileStamp> written = writeFileAtomically(target, script, options); !written) return written.error();
    return CopyOutcome::Copied;
}

void copyOtherFiles(const OutputPlan& plan, const StrongKeyring* siteKeys, const QStringList& publicFiles,
                    LockJobResult& result, UserInteraction& ui) {
    const QDir output(plan.outputFolder);
    for (const FileCopy& copy : plan.copies) {
        // A protected site's files are written encrypted, but for those the
        // user made public and those the server itself reads.
        const QString relative = output.relativeFilePath(copy.target);
        const bool asItIs = siteKeys == nullptr || IsServerReadFile(relative) ||
                            MatchesPublicPattern(relative, publicFiles);
        OutputForm form;
        if (!asItIs) {
            const QByteArray type = SiteFileContentType(relative);
            form.make = [siteKeys, type](const QByteArray& original) {
                return BuildProtectedSiteFile(*siteKeys, original, type);
            };
            form.holds = [siteKeys](const QByteArray& written, const QByteArray& original) {
                return ProtectedSiteFileHolds(written, *siteKeys, original);
            };
        }
        const Result<CopyOutcome> done = CopyIntoOutput(plan.outputFolder, copy, asItIs ? nullptr : &form);
        if (done) ++(asItIs ? result.publicFiles : result.protectedFiles);
        if (!done) {
            ++result.copyFailures;
            ui.notify(MessageIcon::Error, QStringLiteral("Can't copy %1 into the output folder. \r\n\r\n%2")
                                              .arg(copy.source, done.errorMessage()));
        } else if (*done == CopyOutcome::Copied) {
            ++result.copied;
        } else {
            ++result.unchanged;
        }
    }
    // Links are left out on purpose, and named. Any other file left out
    // makes the job count as not whole: the output folder lacks a file of the
    // site.
    for (const QString& link : plan.skippedLinks) {
        ui.notify(MessageIcon::Warning,
                  QStringLiteral("Not copied, since it is a link: %1").arg(link));
    }
    for (const QString& file : plan.leftOut) {
        ++result.copyFailures;
        ui.notify(MessageIcon::Warning, QStringLiteral("Not copied: %1").arg(file));
    }
}

}  // namespace

bool ProtectsSiteFiles(const LockJobRequest& request) {
    return request.output && isStrong(request.settings) && !request.output->pagesOnly;
}

QString SiteFilesNeedOutputNote() {
    return QStringLiteral(
        "Note: strong mode protects the pages only; the site's other files (images, documents, "
        "data) stay readable by anyone who knows their address. To protect them too, lock into "
        "a separate folder (\"Lock into folder\" in the last step, or selvane-cli lock --output DIR).");
}

Result<LockJobResult> RunLockJob(const LockJobRequest& request, UserInteraction& ui) {
    const JobGuard guard;
    if (!guard.acquired()) {
        return Error{QStringLiteral("A job is running already.")};
    }
    // An output folder is held like the sources, for the whole job: two jobs
    // writing into one folder would mix two sites.
    QStringList held = request.files;
    if (request.output) {
        const OutputPlan& output = *request.output;
        if (!QDir().mkpath(output.outputFolder)) {
            return Error{QStringLiteral("Cannot create the output folder %1.").arg(output.outputFolder)};
        }
        held.append(output.outputFolder + QStringLiteral("/."));
        held.append(output.pageTargets);
        for (const FileCopy& copy : output.copies) held.append(copy.target);
    }
    const Result<FolderLocks> folders = FolderLocks::acquire(held, ui);
    if (!folders) return folders.error();

    if (const Result<void> foldable = CheckCaseFolding(request.settings); !foldable) return foldable.error();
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
        const Result<bool> drawn = ensureSiteKeys(settings);
        if (!drawn) return drawn.error();
        if (*drawn) {
            result.strongSalt = settings.StrongSalt;
            result.phpSiteId = settings.PhpSiteId;
            result.phpSecret = settings.PhpSecret;
        }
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
    // page, from the passwords as typed (trimmed, not yet lower-cased, in the
    // form the PHP login posts), and
    // shared by every PHP page of the job. When they cannot be made, no PHP
    // page is locked: none falls back to the compatible guard unnoticed.
    std::optional<Result<StrongPhpCredentials>> strongPhp;
    const auto strongCredentials = [&]() -> const StrongPhpCredentials* {
        if (!strongPhp) {
            PhpHashParams params;
            params.algorithm = settings.PhpHash == 1 ? PhpHashAlgorithm::Argon2id : PhpHashAlgorithm::Bcrypt;
            params.bcryptCost = settings.PhpHashCost;
            // The hashes are of what the guard's login page posts: the UTF-8 form.
            PROTECT_OPTIONS options = FillProtectOptions(request.settings);
            options.PhpSiteId = settings.PhpSiteId;
            options.PhpSecret = settings.PhpSecret;
            UserChainList users;
            const Result<void> forms = UsePasswordForms(options, users, true);
            strongPhp = forms ? MakeStrongPhpCredentials(options, params) : Result<StrongPhpCredentials>(forms.error());
            if (!*strongPhp) {
                ui.notify(MessageIcon::Error, QStringLiteral("PHP pages can't be locked in strong mode: ") +
                                                  strongPhp->errorMessage());
            }
        }
        return strongPhp->ok() ? &strongPhp->value() : nullptr;
    };

    const bool protectSite = ProtectsSiteFiles(request) && strongKeys;
    const auto total = static_cast<int>(request.files.size());
    ui.progressBegin(0, total);
    // Pages are written in batches that share their syncs; a page counts as
    // locked once its batch is committed.
    PageCommitBatch batch;
    LockJobState job;
    job.batch = &batch;
    for (int i = 0; i < total; ++i) {
        if (ui.stopRequested()) {
            result.cancelled = true;
            result.notReached = total - i;
            break;
        }
        const QString& path = request.files[i];
        // A content file holds a stand-alone page's text; locking it would lock
        // the page a second time, with no way back.
        if (IsStandaloneContentFile(path)) continue;
        // A page is read only once the files it reads are written: a page
        // named twice, or after its backup, is read as the batch leaves it.
        const BackupPair pair = BackupPairFor(path);
        if (batch.holds(pair.pagePath) || batch.holds(pair.backupPath)) batch.commit();
        ui.progressPage(i, path);
        QString outputPath;
        if (request.output) {
            outputPath = request.output->pageTargets.value(i);
            const Result<void> folder = MakeTargetFolder(request.output->outputFolder, outputPath);
            if (!folder) {
                ui.notify(MessageIcon::Error, QStringLiteral("Can't lock file ") + path +
                                                  QStringLiteral(". \r\n\r\n") + folder.errorMessage());
                continue;
            }
        }
        if (isAspNetPage(path)) {
            ui.notify(MessageIcon::Error, AspNetRefusal(path));
            continue;
        }
        if (protectorFor(path) == PageProtector::Asp && isStrong(settings) && !request.compatibleAsp) {
            ui.notify(MessageIcon::Error, QStringLiteral("Can't lock file ") + path + QStringLiteral(". \r\n\r\n") +
                                              StrongAspQuestion({path}).section(QStringLiteral("\r\n"), 0, 0));
            continue;
        }
        const int waiting = batch.size();
        bool locked = false;
        switch (protectorFor(path)) {
            case PageProtector::Php: {
                const StrongPhpCredentials* strong = isStrong(settings) ? strongCredentials() : nullptr;
                if (isStrong(settings) && strong == nullptr) break;
                locked = ProtectServerPage(path, job.lockedBefore, true, settings, ui, strong, outputPath, &batch);
                break;
            }
            case PageProtector::Asp:
                // Classic ASP has no password API: ASP pages keep the compatible
                // guard, and a strong job says so for each of them.
                locked = ProtectServerPage(path, job.lockedBefore, false, settings, ui, nullptr, outputPath, &batch);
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
                page.outputPath = outputPath;
                if (protectSite) page.siteWorker = siteWorkerFor(*request.output, outputPath);
                locked = EncryptHtmlFile(settings, page, job, ui);
                break;
            }
        }
        if (locked) {
            const QString written = request.output ? outputPath : path;
            const bool compatibleAsp = protectorFor(path) == PageProtector::Asp && isStrong(settings);
            const bool backupLeft = !request.output && leftBackup(path, settings);
            const auto countLocked = [&result, &ui, written, path, compatibleAsp, backupLeft, i](bool done) {
                if (!done) return;
                if (compatibleAsp) result.compatibleGuardPages.append(path);
                if (backupLeft) ++result.backupsWritten;
                result.rows.append(lockedFileRowFor(written));
                ui.pageDone(written);
                ui.progressPosition(i);
                ++result.count;
            };
            if (batch.size() > waiting) {
                batch.thenForLast(countLocked);
            } else {
                countLocked(true);  // nothing to write: an output page that holds these bytes already
            }
        } else if (job.cancelled) {
            // Cancelled at the question about a page locked before: that page
            // stays locked, the ones after it are not come to.
            result.cancelled = true;
            result.notReached = total - i - 1;
            break;
        }
        if (batch.full()) batch.commit();
    }
    // The pages done before a stop are written too.
    batch.commit();
    if (request.output && !result.cancelled) {
        copyOtherFiles(*request.output, protectSite ? &*strongKeys : nullptr, request.publicFiles, result, ui);
        if (protectSite) {
            // Pages of a protected site hand their key to the site's worker,
            // which opens the site's files for the browser.
            const Result<CopyOutcome> worker = writeSiteWorker(*request.output);
            if (!worker) {
                ++result.copyFailures;
                ui.notify(MessageIcon::Error, QStringLiteral("Can't write the site's service worker. \r\n\r\n") +
                                                  worker.errorMessage());
            }
        }
    }
    ui.progressEnd();
    QString closing = QString::number(result.count) + QStringLiteral(" file(s) have been protected.");
    if (result.cancelled) closing += QStringLiteral("\r\n") + CancelledJobNote(result.notReached, QStringLiteral("unprotected"));
    if (request.output && (result.copied + result.unchanged + result.copyFailures) > 0) {
        QString copies = QStringLiteral("%1 other file(s) copied, %2 unchanged").arg(result.copied).arg(result.unchanged);
        if (protectSite) {
            copies += QStringLiteral(" (%1 encrypted, %2 as they are)").arg(result.protectedFiles).arg(result.publicFiles);
        }
        if (result.copyFailures > 0) copies += QStringLiteral(", %1 not copied").arg(result.copyFailures);
        closing = copies + QStringLiteral(".\r\n") + closing;
    }
    if (!result.compatibleGuardPages.isEmpty()) {
        closing += QStringLiteral("\r\n\r\nStrong mode does not reach ASP pages; these have the compatible guard:");
        for (const QString& page : result.compatibleGuardPages) {
            closing += QStringLiteral("\r\n") + page + QStringLiteral(": ") + QString::fromLatin1(kCompatibleAspNote);
        }
    }
    if (result.backupsWritten > 0) closing += QStringLiteral("\r\n\r\n") + BackupUploadWarning();
    if (isStrong(settings) && !request.output && result.count > 0) {
        closing += QStringLiteral("\r\n\r\n") + SiteFilesNeedOutputNote();
    }
    ui.notify(MessageIcon::Information, closing);
    return result;
}

}  // namespace selvane
