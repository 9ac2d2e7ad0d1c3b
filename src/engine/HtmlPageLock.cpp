#include "engine/HtmlPageLock.h"

#include "base/FileIo.h"
#include "engine/Backup.h"
#include "engine/PageCommit.h"
#include "engine/StandaloneLogin.h"

#include <QFileInfo>

namespace selvane {

namespace {

QString cantLockMessage(const QString& pagePath) {
    return QStringLiteral("Can't lock file ") + pagePath +
           QStringLiteral(". \r\n\r\nThe file or its folder is read-only: please check "
                          "their permissions.");
}

// Permission bits that forbid writing make a page read-only even for a user
// (root) whom the system would let write it.
bool isReadOnly(const QString& path, const FileSnapshot& page) {
    return !(page.owner.mode & 0200) || !QFileInfo(path).isWritable();
}

// The bytes a page is locked from, with the files they came from.
struct LockSource {
    QString pagePath;                   // the page that is replaced
    std::optional<FileSnapshot> page;   // that page as read; none if it does not exist
    FileSnapshot source;                // the bytes to lock: the page's, or its backup's
    bool fromBackup = false;
    QString backupPath;                 // where the source came from when fromBackup
};

// What a page locked before is locked again from: its backup, and the page the
// backup belongs to (another file when the chosen file was a backup).
Result<LockSource> relockSource(const QString& pagePath, const FileSnapshot& page) {
    const BackupPair pair = BackupPairFor(pagePath);
    Result<FileSnapshot> backup = ReadBackup(pair);
    if (!backup) return backup.error();
    std::optional<FileSnapshot> target;
    if (pair.pagePath == pagePath) {
        target.emplace(page);
    } else {
        FileFault fault = FileFault::None;
        Result<FileSnapshot> read = readFileSnapshot(pair.pagePath, &fault);
        if (read) {
            target.emplace(std::move(read).value());
        } else if (fault != FileFault::Missing) {
            return Error{RestoreErrorText(pair.pagePath, read.errorMessage())};
        }
    }
    return LockSource{pair.pagePath, std::move(target), std::move(backup).value(), true,
                      pair.backupPath};
}

// What to do with a page that was locked before, by the job's standing answer.
// Returns what to lock (the original bytes from the backup), or nothing when
// the page is not to be locked. Nothing is written here: the page is replaced
// only once its locked text is ready.
std::optional<LockSource> settleLockedBefore(const QString& pagePath, const FileSnapshot& page,
                                             LockJobState& job, UserInteraction& interaction) {
    switch (job.lockedBefore) {
        case LockedBeforeChoice::SkipAll:
            return std::nullopt;
        case LockedBeforeChoice::RestoreAndRelockAll: {
            Result<LockSource> source = relockSource(pagePath, page);
            if (!source) return std::nullopt;
            return std::move(source).value();
        }
        case LockedBeforeChoice::Ask:
            break;
    }

    const LockedBeforeReply reply = interaction.askLockedBefore(pagePath);
    switch (reply.action) {
        case LockedBeforeReply::Action::Cancel:
            job.cancelled = true;
            return std::nullopt;
        case LockedBeforeReply::Action::Skip:
            if (reply.applyToAllFiles) job.lockedBefore = LockedBeforeChoice::SkipAll;
            return std::nullopt;
        case LockedBeforeReply::Action::RestoreAndRelock:
            break;
    }
    Result<LockSource> source = relockSource(pagePath, page);
    if (!source) {
        interaction.notify(MessageIcon::Error, source.errorMessage());
        return std::nullopt;
    }
    if (reply.applyToAllFiles) job.lockedBefore = LockedBeforeChoice::RestoreAndRelockAll;
    return std::move(source).value();
}
}  // namespace

void ReportPageNotLocked(UserInteraction& interaction, const QString& pagePath, const QString& reason) {
    interaction.notify(MessageIcon::Error, QStringLiteral("Can't lock file ") + pagePath +
                                               QStringLiteral(". \r\n\r\n") + reason);
}

bool LockHtmlPage(const HtmlPageRequest& request, LockJobState& job, UserInteraction& interaction,
                  const HtmlPageMaker& make) {
    if (request.password.isEmpty()) return false;
    const bool intoOutput = !request.outputPath.isEmpty();

    FileFault fault = FileFault::None;
    Result<FileSnapshot> read = ReadPageToLock(request.pagePath, &fault);
    if (fault == FileFault::Missing) return false;
    if (!read) {
        ReportPageNotLocked(interaction, request.pagePath, read.errorMessage());
        return false;
    }
    FileSnapshot chosen = std::move(read).value();

    // Everything below works on these bytes; the page is replaced only while
    // it still holds them, and the backup is written from them.
    LockSource lockSource{request.pagePath, chosen, chosen, false, {}};
    PageContent page = PageContent::fromFileBytes(chosen.bytes);
    const bool lockedBefore = IsLockedBefore(page.text());
    if (lockedBefore) {
        std::optional<LockSource> relock = settleLockedBefore(request.pagePath, chosen, job, interaction);
        if (!relock) return false;
        lockSource = std::move(*relock);
        page = PageContent::fromFileBytes(lockSource.source.bytes);
    }
    const QString pagePath = lockSource.pagePath;
    // Where the locked page is written: over the page, or into the output
    // folder, where the page's sources are only read.
    const QString targetPath = intoOutput ? request.outputPath : pagePath;
    std::optional<FileSnapshot> target = lockSource.page;
    if (intoOutput) {
        FileFault targetFault = FileFault::None;
        Result<FileSnapshot> existing = readFileSnapshot(targetPath, &targetFault);
        if (existing) {
            target = std::move(existing).value();
        } else if (targetFault == FileFault::Missing) {
            target.reset();
        } else {
            ReportPageNotLocked(interaction, targetPath, existing.errorMessage());
            return false;
        }
    }

    LockedHtml locked;
    if (!make(HtmlLockSource{pagePath, targetPath, lockSource.source.bytes, page}, locked)) return false;

    if (target && isReadOnly(targetPath, *target)) {
        interaction.notify(MessageIcon::Error, cantLockMessage(targetPath));
        return false;
    }
    // An output page that holds these bytes already stays as it is, so a
    // second run changes only the pages whose text changed.
    if (intoOutput && locked.contentFilePath.isEmpty() && target &&
        holdsOwnCopy(*target, processOwnerWithMode(lockSource.source.owner.mode, targetPath)) &&
        locked.pageEquals(target->bytes)) {
        return true;
    }

    LockedPagePlan plan;
    plan.pagePath = targetPath;
    plan.page = target;
    // An output page is this job's own file with its source's mode, whoever
    // made the file it replaces, and is made only from a source that held
    // still.
    if (intoOutput) {
        plan.owner = processOwnerWithMode(lockSource.source.owner.mode, targetPath);
        plan.sourcePath = lockSource.fromBackup ? lockSource.backupPath : pagePath;
        plan.sourceStamp = lockSource.source.stamp;
    }
    // Made block by block as it is written; a window stays responsive.
    const auto madeAsWritten = [&interaction](const ByteBlocks& blocks) -> ByteBlocks {
        return [&blocks, &interaction](const std::function<bool(QByteArrayView)>& write) {
            return blocks([&](QByteArrayView block) {
                interaction.keepResponsive();
                return write(block);
            });
        };
    };
    plan.lockedPageBlocks = madeAsWritten(locked.pageBlocks);
    plan.backupPath = BackupPathOf(pagePath);
    // A page locked again from its own backup keeps that backup as it is.
    const bool backupHoldsSource = lockSource.fromBackup && lockSource.backupPath == plan.backupPath;
    if (request.MakeBackup && !backupHoldsSource && !intoOutput) {
        plan.backup = lockSource.source.bytes;
        plan.backupIsPage = !lockSource.fromBackup && lockSource.page &&
                            lockSource.page->stamp == lockSource.source.stamp;
    }
    if (!locked.contentFilePath.isEmpty()) {
        plan.contentFilePath = locked.contentFilePath;
        plan.contentFileBlocks = madeAsWritten(locked.contentFileBlocks);
    }
    // Without a backup of its own, an older backup beside a page that was not
    // locked holds other bytes than the page: un-locking would bring them back
    // over newer work, so it goes once the page is locked.
    std::optional<FileStamp> staleBackup;
    if (!request.MakeBackup && !lockSource.fromBackup && !intoOutput) {
        const Result<FileSnapshot> older = readFileSnapshot(plan.backupPath);
        if (older && older->bytes != lockSource.source.bytes) staleBackup = older->stamp;
    }

    // What follows the write: the report of a failure, or the removal of
    // what the locked page makes useless.
    PageCommitBatch::Done afterCommit = [&interaction, pagePath, targetPath, backupPath = plan.backupPath,
                                         staleBackup, intoOutput, lockedBefore,
                                         contentPath = locked.contentFilePath](
                                            const std::optional<CommitFailure>& failure) {
        if (failure) {
            if (failure->pageChanged) {
                ReportPageNotLocked(interaction, pagePath, failure->reason);
            } else if (failure->denied) {
                interaction.notify(MessageIcon::Error, cantLockMessage(targetPath) + QStringLiteral("\r\n\r\n") +
                                                           failure->reason);
            } else {
                ReportPageNotLocked(interaction, targetPath, failure->reason);
            }
            return;
        }
        if (staleBackup && removeFile(backupPath, staleBackup).ok()) {
            interaction.notify(MessageIcon::Information,
                               QStringLiteral("The older backup file %1 no longer matched the page and has been "
                                              "removed.")
                                   .arg(backupPath));
        }
        // A page locked again replaces the content file of its earlier lock, which
        // would otherwise stay on the server as an unprotected copy. In an output
        // folder the content files of earlier runs are nobody's originals: the page
        // now leads to its new one (or to none), and the old ones go.
        if (intoOutput) {
            RemoveEarlierContentFiles(targetPath, contentPath);
        } else if (!contentPath.isEmpty() || lockedBefore) {
            RemoveEarlierContentFiles(pagePath, contentPath);
        }
    };
    return WriteLockedPage(plan, job.batch, afterCommit);
}

}  // namespace selvane
