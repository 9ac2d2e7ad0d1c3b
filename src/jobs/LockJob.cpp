#include "jobs/LockJob.h"

#include "base/ContentFileNames.h"
#include "base/FileIo.h"
#include "base/FolderLock.h"
#include "base/TextLines.h"
#include "engine/Backup.h"
#include "engine/CaseFold.h"
#include "engine/LockTypes.h"
#include "engine/PageCommit.h"
#include "engine/PasswordCode.h"
#include "engine/PasswordForms.h"
#include "engine/SiteFile.h"
#include "engine/SiteKeys.h"
#include "engine/StrongCrypto.h"
#include "engine/StrongPage.h"
#include "jobs/JobGuard.h"
#include "jobs/ProtectionKinds.h"
#include "lists/RandomString.h"
#include "server/StrongPhpGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <optional>

namespace selvane {

QByteArray PreparePagePassword(const LockSettings& settings) {
    const QByteArray trimmed = trimBlanks(settings.SinglePassword);
    return settings.PassCase ? LowerCasePassword(trimmed) : trimmed;
}

QStringList StrongJobAspPages(const LockJobRequest& request) {
    QStringList pages;
    if (!isStrong(request.settings))
        return pages;
    for (const QString& path : request.files) {
        if (protectorFor(path) == PageProtector::Asp && !IsAspNetPage(path))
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

bool IsAspNetPage(const QString& pagePath) {
    return pagePath.endsWith(QLatin1String(".aspx"), Qt::CaseInsensitive);
}

PageProtector protectorFor(const QString& pagePath) {
    const QString name = QFileInfo(pagePath).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : name.mid(dot).toLower();
    if (extension == u".php") return PageProtector::Php;
    if (extension == u".asp" || extension == u".aspx") return PageProtector::Asp;
    return PageProtector::Html;
}

QString NotCarriedText(const QList<LeftOutFile>& files) {
    if (files.isEmpty()) return {};
    QStringList reasons;
    for (const LeftOutFile& file : files) {
        if (!reasons.contains(file.reason)) reasons.append(file.reason);
    }
    QString text = QStringLiteral("Not carried into the folder:");
    for (const QString& reason : std::as_const(reasons)) {
        text += QStringLiteral("\r\n") + reason + QLatin1Char(':');
        for (const LeftOutFile& file : files) {
            if (file.reason == reason) text += QStringLiteral("\r\n  ") + file.path;
        }
    }
    return text;
}

QString CancelledJobNote(int notReached, const QString& state) {
    return QStringLiteral("The job was cancelled: %1 page(s) have not been done and are still %2.")
        .arg(notReached)
        .arg(state);
}

QString BackupUploadWarning(JobVoice voice) {
    return QStringLiteral(
               "Note: the .PreLock files beside the pages hold their originals; do not upload them "
               "to the web server. To keep them out of the site, lock into a separate folder (%1).")
        .arg(voice == JobVoice::CommandLine ? QStringLiteral("--output DIR")
                                            : QStringLiteral("\"Lock into folder\" in the last step"));
}

QString SiteFilesNote(bool siteProtected, JobVoice voice) {
    if (siteProtected) {
        return QStringLiteral(
            "The site's other files (images, documents, data) are protected too: the folder holds them "
            "encrypted, but for those named public and those the web server reads itself.");
    }
    return QStringLiteral(
               "Note: the site's other files (images, documents, data) stay readable by anyone who knows "
               "their address; to protect them too, lock with strong encryption into a separate folder "
               "(%1).")
        .arg(voice == JobVoice::CommandLine
                 ? QStringLiteral("--strong --output DIR")
                 : QStringLiteral("Encryption \"Strong (AES-256)\" in the options step, then \"Lock into "
                                  "folder\" in the last step"));
}
namespace {

// Writes a file of the job's own (the site's service worker, its key file)
// at the output folder's root, unless it holds these bytes already.
Result<CopyOutcome> writeRootFile(const OutputPlan& plan, const char* name, const QByteArray& bytes) {
    const QString target = plan.outputFolder + QLatin1Char('/') + QLatin1String(name);
    FileFault fault = FileFault::None;
    const Result<FileSnapshot> existing = readFileSnapshot(target, &fault);
    if (existing && existing->bytes == bytes) return CopyOutcome::Unchanged;
    if (fault == FileFault::Link) return Error{QStringLiteral("%1 is a link; nothing is written through it.").arg(target)};
    WriteOptions options;
    if (existing) options.expected = existing->stamp;
    if (const Result<FileStamp> written = writeFileAtomically(target, bytes, options); !written) return written.error();
    return CopyOutcome::Copied;
}

// The site key a protected site's files are sealed under: the one of the
// key file in the output folder while its credentials are all still there,
// else a new one.
Result<SiteKeyPlan> planSiteKey(const OutputPlan& plan, const StrongKeyring& keyring) {
    const QString path = plan.outputFolder + QLatin1Char('/') + QLatin1String(kSiteKeyFileName);
    FileFault fault = FileFault::None;
    const Result<FileSnapshot> existing = readFileSnapshot(path, &fault);
    if (!existing && fault != FileFault::Missing) return existing.error();
    return PlanSiteKey(keyring, existing ? std::optional<QByteArray>(existing->bytes) : std::nullopt);
}

// Whether a source file of the site registers a service worker of its own.
bool registersOwnWorker(const QString& path) {
    const QString lower = path.toLower();
    if (!lower.endsWith(u".js") && !lower.endsWith(u".mjs") && !lower.endsWith(u".html") && !lower.endsWith(u".htm"))
        return false;
    const Result<FileSnapshot> source = readFileSnapshot(path);
    return source && RegistersServiceWorker(source->bytes);
}

// What does not fit the site's worker, named in the closing message: a site's
// own service worker, hosting files left as they are.
void noteSiteMisfits(const OutputPlan& plan, const ProtectionKinds& kinds, LockJobResult& result) {
    const QDir output(plan.outputFolder);
    QStringList sources = plan.pages;
    for (const FileCopy& copy : plan.copies) sources += copy.source;
    for (const QString& source : sources) {
        if (registersOwnWorker(source)) {
            result.siteNotes += QStringLiteral("Registers a service worker of its own, which keeps the site's worker from "
                                               "opening its files: %1").arg(source);
        }
    }
    for (const FileCopy& copy : plan.copies) {
        const QString relative = output.relativeFilePath(copy.target);
        if (IsHostingFile(relative) && !kinds.encryptsSiteFile(relative)) {
            result.siteNotes += QStringLiteral("Left as it is for the host to read (--protect encrypts it): %1").arg(relative);
        }
    }
}

// `siteKey`: the key a protected site's files are sealed under; null when the
// job copies the site's other files as they are.
void copyOtherFiles(const OutputPlan& plan, const QSet<QString>& refusedTargets, const ProtectionKinds& kinds,
                    const SiteKeyPlan* siteKey, LockJobResult& result, UserInteraction& ui) {
    const QDir output(plan.outputFolder);
    const bool protectSite = siteKey != nullptr;
    if (protectSite) noteSiteMisfits(plan, kinds, result);
    // Files other than pages ask nothing and are written one by one.
    LockJobState filesJob;
    QList<LeftOutFile> notCarried;
    for (const QString& link : plan.skippedLinks) {
        notCarried.append({link, QStringLiteral("Links, which are never followed (they could bring in files "
                                                "from outside the site)")});
    }
    for (const FileCopy& copy : plan.copies) {
        if (refusedTargets.contains(copy.target)) {
            ++result.copyFailures;
            continue;
        }
        const QString relative = output.relativeFilePath(copy.target);
        // The site's worker and its key file are written under these names.
        const QString ownFile = !protectSite                                 ? QString()
                                : relative == QLatin1String(kSiteWorkerName)  ? QStringLiteral("service worker")
                                : relative == QLatin1String(kSiteKeyFileName) ? QStringLiteral("key file")
                                                                              : QString();
        if (!ownFile.isEmpty()) {
            ++result.copyFailures;
            result.siteNotes +=
                QStringLiteral("Not copied, since the site's %1 has its name: %2").arg(ownFile, copy.source);
            continue;
        }
        const ProtectOutcome done = kinds.forSiteFile(relative).protect({copy.source, copy.target}, filesJob, ui);
        if (done == ProtectOutcome::NotDone) {
            ++result.copyFailures;
            notCarried.append({copy.source, QStringLiteral("It could not be written (the error is given above)")});
            continue;
        }
        const bool encrypted = kinds.encryptsSiteFile(relative);
        ++(encrypted ? result.protectedFiles : result.publicFiles);
        ++(done == ProtectOutcome::Done ? result.copied : result.unchanged);
        if (encrypted && done == ProtectOutcome::Done && siteKey && siteKey->credentialRemoved) ++result.reencrypted;
    }
    // Links are left out on purpose. Any other file left out makes the job
    // count as not whole: the output folder lacks a file of the site.
    result.copyFailures += static_cast<int>(plan.leftOut.size());
    notCarried += plan.leftOut;
    result.notCarried = NotCarriedText(notCarried);
}

// Strong mode derives every credential's key once for the whole job, on all
// cores, before the first page; the site's keys are drawn first when the
// settings have none yet.
Result<StrongKeyring> deriveJobKeys(LockSettings& settings, LockJobResult& result, UserInteraction& ui) {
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
    return keyring;
}

// What every page of the job shares: the settings with the password as the
// pages take it, the master password of a user list, and in strong mode the
// keys of every credential.
Result<void> prepareJob(const LockJobRequest& request, ProtectionContext& context,
                        std::optional<StrongKeyring>& strongKeys, std::optional<SiteKeyPlan>& siteKey,
                        LockJobResult& result, UserInteraction& ui) {
    context.typedSettings = request.settings;
    LockSettings& settings = context.settings;
    settings = request.settings;
    if (settings.SingleMode) {
        context.pagePassword = PreparePagePassword(settings);
        // The server guards hash the same prepared password.
        settings.SinglePassword = context.pagePassword;
    } else {
        context.pagePassword = request.drawMasterPassword ? request.drawMasterPassword() : drawMasterPassword();
        result.masterPassword = context.pagePassword;
    }
    if (isStrong(settings)) {
        Result<StrongKeyring> keyring = deriveJobKeys(settings, result, ui);
        if (!keyring) return keyring.error();
        strongKeys = std::move(keyring).value();
        context.strongKeys = &*strongKeys;
    }
    context.output = request.output ? &*request.output : nullptr;
    context.protectSite = ProtectsSiteFiles(request) && strongKeys;
    if (context.protectSite) {
        Result<SiteKeyPlan> plan = planSiteKey(*request.output, *strongKeys);
        if (!plan) return plan.error();
        siteKey = std::move(plan).value();
        context.siteKey = &siteKey->siteKey;
    }
    context.publicFiles = request.publicFiles;
    context.protectFiles = request.protectFiles;
    context.compatibleAsp = request.compatibleAsp;
    return {};
}

// "N file(s) have been protected.", with what the user must know of the job.
QString closingMessage(const LockJobRequest& request, const LockJobResult& result, bool protectSite) {
    QString closing = QString::number(result.count) + QStringLiteral(" file(s) have been protected.");
    if (result.cancelled) closing += QStringLiteral("\r\n") + CancelledJobNote(result.notReached, QStringLiteral("unprotected"));
    if (request.output && (result.copied + result.unchanged + result.copyFailures) > 0) {
        QString copies = QStringLiteral("%1 other file(s) copied, %2 unchanged").arg(result.copied).arg(result.unchanged);
        if (protectSite) {
            copies += QStringLiteral(" (%1 encrypted, %2 as they are)").arg(result.protectedFiles).arg(result.publicFiles);
        }
        if (result.copyFailures > 0) copies += QStringLiteral(", %1 not copied").arg(result.copyFailures);
        closing = copies + QStringLiteral(".\r\n") + closing;
        if (result.reencrypted > 0) {
            closing += QStringLiteral("\r\n%1 file(s) were encrypted again under a new site key, since a password "
                                      "or user was taken away or changed: the old keys open none of them.")
                           .arg(result.reencrypted);
        }
    }
    if (!result.compatibleGuardPages.isEmpty()) {
        closing += QStringLiteral("\r\n\r\nStrong mode does not reach ASP pages; these have the compatible guard:");
        for (const QString& page : result.compatibleGuardPages) {
            closing += QStringLiteral("\r\n") + page + QStringLiteral(": ") + QString::fromLatin1(kCompatibleAspNote);
        }
    }
    for (const QString& note : result.siteNotes) closing += QStringLiteral("\r\n") + note;
    if (!result.notCarried.isEmpty()) closing += QStringLiteral("\r\n\r\n") + result.notCarried;
    if (result.strongPhpPages > 0) closing += QStringLiteral("\r\n\r\n") + StrongPhpStoreNote();
    if (result.backupsWritten > 0) closing += QStringLiteral("\r\n\r\n") + BackupUploadWarning(request.voice);
    if (result.count > 0) closing += QStringLiteral("\r\n\r\n") + SiteFilesNote(protectSite, request.voice);
    return closing;
}

}  // namespace

bool ProtectsSiteFiles(const LockJobRequest& request) {
    return request.output && isStrong(request.settings) && !request.output->pagesOnly;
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
    Result<FolderLocks> acquired = FolderLocks::acquire(held, ui);
    if (!acquired) return acquired.error();
    // Held while files are written, and let go before the closing message,
    // which a window may leave open for long.
    std::optional<FolderLocks> folders = std::move(acquired).value();
    // What the output folder cannot keep apart is found before anything is
    // written there: files that would land on one name stay out, named.
    QSet<QString> refusedTargets;
    if (request.output) {
        const Result<OutputFolderTraits> traits = ProbeOutputFolder(request.output->outputFolder);
        if (!traits) return traits.error();
        if (traits->caseBlind) {
            for (const QStringList& group : CaseCollisions(*request.output)) {
                ui.notify(MessageIcon::Error, CaseCollisionText(request.output->outputFolder, group));
                for (const QString& target : group) refusedTargets.insert(target);
            }
        }
        if (!traits->keepsModes) {
            if (const QString note = PrivacyLostNote(*request.output); !note.isEmpty()) {
                ui.notify(MessageIcon::Warning, note);
            }
        }
    }

    if (const Result<void> foldable = CheckCaseFolding(request.settings); !foldable) return foldable.error();
    LockJobResult result;
    ProtectionContext context;
    std::optional<StrongKeyring> strongKeys;
    std::optional<SiteKeyPlan> siteKey;
    if (const Result<void> ready = prepareJob(request, context, strongKeys, siteKey, result, ui); !ready) {
        return ready.error();
    }
    const ProtectionKinds kinds(context);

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
        const QString outputPath = request.output ? request.output->pageTargets.value(i) : QString();
        if (refusedTargets.contains(outputPath)) continue;
        if (request.output) {
            if (const Result<void> folder = MakeTargetFolder(request.output->outputFolder, outputPath); !folder) {
                ui.notify(MessageIcon::Error, QStringLiteral("Can't lock file ") + path +
                                                  QStringLiteral(". \r\n\r\n") + folder.errorMessage());
                continue;
            }
        }
        Protection& kind = kinds.forPage(path);
        const int waiting = batch.size();
        if (kind.protect({path, outputPath}, job, ui) != ProtectOutcome::NotDone) {
            const QString written = request.output ? outputPath : path;
            const bool weaker = kind.weakerThanAsked();
            const bool backupLeft = !request.output && kind.leavesBackup();
            const bool strongPhp = isStrong(context.settings) && protectorFor(path) == PageProtector::Php;
            const auto countLocked = [&result, &ui, written, path, weaker, backupLeft, strongPhp, i](bool done) {
                if (!done) return;
                if (weaker) result.compatibleGuardPages.append(path);
                if (strongPhp) ++result.strongPhpPages;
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
        // The key file goes first: files sealed under a new site key open as
        // soon as they are written, and a stop midway leaves files of the old
        // epoch, which the next run finds and seals again.
        bool keysWritten = true;
        if (siteKey && siteKey->writeKeyFile) {
            const Result<QByteArray> keyFile = BuildSiteKeyFile(*strongKeys, siteKey->siteKey);
            const Result<CopyOutcome> written =
                keyFile ? writeRootFile(*request.output, kSiteKeyFileName, *keyFile) : Result<CopyOutcome>(keyFile.error());
            if (!written) {
                keysWritten = false;
                ++result.copyFailures;
                ui.notify(MessageIcon::Error, QStringLiteral("Can't write the site's key file; the site's other files "
                                                             "were not written. \r\n\r\n") +
                                                  written.errorMessage());
            }
        }
        if (keysWritten) {
            copyOtherFiles(*request.output, refusedTargets, kinds, siteKey ? &*siteKey : nullptr, result, ui);
        }
        if (context.protectSite) {
            // Pages of a protected site hand their key to the site's worker,
            // which opens the site's files for the browser.
            const QDir root(request.output->outputFolder);
            QStringList pages;
            for (const QString& page : request.output->pageTargets) pages += root.relativeFilePath(page);
            const Result<CopyOutcome> worker =
                writeRootFile(*request.output, kSiteWorkerName, SiteWorkerScript(SiteLoginPage(pages)));
            if (!worker) {
                ++result.copyFailures;
                ui.notify(MessageIcon::Error, QStringLiteral("Can't write the site's service worker. \r\n\r\n") +
                                                  worker.errorMessage());
            }
        }
    }
    ui.progressEnd();
    folders.reset();
    ui.notify(MessageIcon::Information, closingMessage(request, result, context.protectSite));
    return result;
}

}  // namespace selvane
