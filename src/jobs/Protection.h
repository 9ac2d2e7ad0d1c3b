#pragma once

#include "base/UserInteraction.h"
#include "engine/LockSettings.h"
#include "engine/LockTypes.h"
#include "jobs/OutputFolder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace selvane {

struct StrongKeyring;
struct SiteKey;

// One file a lock job protects: the page or file as the user has it, and where
// its protected form goes (empty: over it, in place).
struct ProtectTarget {
    QString path;
    QString outputPath;
};

enum class ProtectOutcome {
    NotDone,    // the file is as it was; the reason has been reported
    Done,       // written, or waiting for the job's batch
    Unchanged,  // the output holds the protected form already
};

// One kind of protection: compatible or strong HTML, compatible or strong
// PHP, ASP, a protected site file, a file copied as it is, or a refusal. The
// job chooses its kinds once (ProtectionKinds) and hands each file to one.
class Protection {
public:
    virtual ~Protection() = default;
    virtual ProtectOutcome protect(const ProtectTarget& target, LockJobState& job,
                                   UserInteraction& interaction) = 0;
    // Whether a page protected in place keeps its original beside it.
    virtual bool leavesBackup() const { return false; }
    // Whether the kind gives a weaker protection than the job asked for (a
    // strong job's ASP pages), which the job's closing message names.
    virtual bool weakerThanAsked() const { return false; }
};

// What the kinds of one job share, fixed before the first file.
struct ProtectionContext {
    // The job's settings, the single password prepared as the pages take it.
    LockSettings settings;
    // The settings as the user gave them: the PHP guards hash the passwords
    // in the form their login posts.
    LockSettings typedSettings;
    // Single mode: the prepared password; multi-user mode: the master password.
    QByteArray pagePassword;
    // Strong jobs: the keys of every credential, derived once.
    const StrongKeyring* strongKeys = nullptr;
    // Into an output folder: the job's plan; none in place.
    const OutputPlan* output = nullptr;
    // Strong jobs into an output folder: the site's other files are encrypted
    // but for these patterns, and the pages hand their keys to the site's worker.
    bool protectSite = false;
    // A protected site: the key its files are sealed under.
    const SiteKey* siteKey = nullptr;
    QStringList publicFiles;
    // Hosting files to protect all the same.
    QStringList protectFiles;
    // Strong jobs: ASP pages get the compatible guard all the same.
    bool compatibleAsp = false;
};

// The kinds, one file each.
std::unique_ptr<Protection> MakeCompatibleHtmlProtection(const ProtectionContext& context);
std::unique_ptr<Protection> MakeStrongHtmlProtection(const ProtectionContext& context);
std::unique_ptr<Protection> MakeCompatiblePhpProtection(const ProtectionContext& context);
std::unique_ptr<Protection> MakeStrongPhpProtection(const ProtectionContext& context);
std::unique_ptr<Protection> MakeAspProtection(const ProtectionContext& context);
std::unique_ptr<Protection> MakeSiteFileProtection(const ProtectionContext& context);
std::unique_ptr<Protection> MakeCopyAsItIs(const ProtectionContext& context);
// A kind that protects nothing and says why, for pages no kind of the job
// protects.
std::unique_ptr<Protection> MakeRefusal(QString (*reason)(const QString& pagePath));

}  // namespace selvane
