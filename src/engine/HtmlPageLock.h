#pragma once

#include "base/FileIo.h"
#include "base/UserInteraction.h"
#include "engine/EncryptHtml.h"
#include "engine/LockTypes.h"
#include "engine/PageDecoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

namespace selvane {

// What a kind of HTML protection locks: the original's bytes, once an earlier
// lock of the page is settled. The decoded page may be released (set empty)
// by a kind that has no more use for it.
struct HtmlLockSource {
    const QString& pagePath;    // the page locked (the backup's page when locked again)
    const QString& targetPath;  // where its locked form goes
    const QByteArray& bytes;    // the original, as it lies on disk; read while written
    PageContent& page;          // the original, decoded
};

// The locked form of an HTML page, made block by block as it is written, so
// that a large page is never whole in memory; with a stand-alone login also
// the content file beside it.
struct LockedHtml {
    ByteBlocks pageBlocks;
    // Whether a file holds the locked page already (an output page of an
    // earlier run).
    std::function<bool(QByteArrayView bytes)> pageEquals;
    QString contentFilePath;  // empty: no content file
    ByteBlocks contentFileBlocks;
    // What the blocks read besides the source: a content made for the page and
    // the option block that follows it.
    QByteArray ownContent;
    QByteArray optionBlock;
};

// Makes the locked form of a page into `locked`, which stays where it is while
// the page is written. On false the reason has been reported.
using HtmlPageMaker = std::function<bool(const HtmlLockSource& source, LockedHtml& locked)>;

// Locks one HTML page with `make`, the part that differs between the kinds:
// reads the page, settles an earlier lock by the job's standing answer (or
// asks), leaves an output page that holds the locked bytes already as it is,
// and writes the backup, the content file and the page through the job's batch.
// Returns true when the page was written or waits for the batch's commit; on
// false (always, without a password) the page is as it was. Sets
// job.cancelled when the user cancels.
bool LockHtmlPage(const HtmlPageRequest& request, LockJobState& job, UserInteraction& interaction,
                  const HtmlPageMaker& make);

// "Can't lock file <page>." with the reason.
void ReportPageNotLocked(UserInteraction& interaction, const QString& pagePath,
                         const QString& reason);

}  // namespace selvane
