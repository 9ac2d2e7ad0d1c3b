/*
 * Turns one HTML page target into an engine request and locks it through LockHtmlPage, with a
 * compatible or strong maker choosing what the locked page holds. htmlRequestFor copies the job's
 * settings, prepared password and strong keys into the request. For a protected site with an
 * output folder, it also points the page at the site's service worker. HtmlProtection keeps the
 * maker as a plain function pointer and calls it from LockHtmlPage's callback with the settings,
 * request, source and interaction.
 */
#include "jobs/Protection.h"

#include "engine/CompatibleHtml.h"
#include "engine/EncryptHtml.h"
#include "engine/HtmlPageLock.h"
#include "engine/SiteFile.h"
#include "engine/StrongHtml.h"

#include <QDir>
#include <QFileInfo>

namespace selvane {

namespace {

// The site's service worker, relative to a page's target.
QByteArray siteWorkerFor(const OutputPlan& plan, const QString& pageTarget) {
    // For example, output "/out" and page target "/out/a/p.html" make the worker path relative to
    // "/out/a", giving "../" followed by kSiteWorkerName.
    const QString worker = plan.outputFolder + QLatin1Char('/') + QLatin1String(kSiteWorkerName);
    return QDir(QFileInfo(pageTarget).absolutePath()).relativeFilePath(worker).toUtf8();
}

// The engine's request for one HTML page of the job.
HtmlPageRequest htmlRequestFor(const ProtectionContext& context, const ProtectTarget& target) {
    const LockSettings& settings = context.settings;
    HtmlPageRequest page;
    page.pagePath = target.path;
    page.password = context.pagePassword;
    page.protectionType = protectionTypeFromIndex(settings.ProtectionType);
    page.lockMode = settings.SingleMode ? LockMode::Single : LockMode::MultiUser;
    page.TemplatePath = settings.TemplatePath;
    page.MakeBackup = settings.MakeBackup;
    page.strongKeys = context.strongKeys;
    page.outputPath = target.outputPath;
    if (context.protectSite && context.output)
        page.siteWorker = siteWorkerFor(*context.output, target.outputPath);
    return page;
}

// HTML pages differ by what they make of a page; reading, settling an earlier
// lock and writing are the engine's LockHtmlPage.
class HtmlProtection : public Protection {
public:
    using Make = bool (*)(const LockSettings&, const HtmlPageRequest&, const HtmlLockSource&,
                          LockedHtml&, UserInteraction&);

    HtmlProtection(const ProtectionContext& context, Make make)
        : m_context(context), m_make(make) {}

    ProtectOutcome protect(const ProtectTarget& target, LockJobState& job,
                           UserInteraction& interaction) override {
        const HtmlPageRequest request = htmlRequestFor(m_context, target);
        const bool locked = LockHtmlPage(
            request, job, interaction, [&](const HtmlLockSource& source, LockedHtml& page) {
                return m_make(m_context.settings, request, source, page, interaction);
            });
        // This kind never reports Unchanged: every page either locks or fails.
        return locked ? ProtectOutcome::Done : ProtectOutcome::NotDone;
    }

    // Follows the MakeBackup setting alone, not whether a particular page actually got a backup.
    bool leavesBackup() const override { return m_context.settings.MakeBackup; }

private:
    const ProtectionContext& m_context;
    Make m_make;
};

}  // namespace

std::unique_ptr<Protection> MakeCompatibleHtmlProtection(const ProtectionContext& context) {
    return std::make_unique<HtmlProtection>(context, &MakeCompatibleHtml);
}

std::unique_ptr<Protection> MakeStrongHtmlProtection(const ProtectionContext& context) {
    return std::make_unique<HtmlProtection>(context, &MakeStrongHtml);
}

}  // namespace selvane
