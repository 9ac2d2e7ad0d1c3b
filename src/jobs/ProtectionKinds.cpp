/*
 * Chooses one protection per kind when constructed and hands each file to one of them. Strong
 * settings pick the strong HTML and PHP kinds. ASP is refused in strong jobs unless compatibleAsp
 * is set, and ASP.NET is always refused. Copy-as-is exists only with an output plan; the site-file
 * kind also needs protectSite.
 */
#include "jobs/ProtectionKinds.h"

#include "engine/SiteFile.h"
#include "jobs/LockJob.h"

namespace selvane {

namespace {

QString strongAspRefusal(const QString& pagePath) {
    // Keeps only the first line of the strong-ASP question.
    return QStringLiteral("Can't lock file ") + pagePath + QStringLiteral(". \r\n\r\n") +
           StrongAspQuestion({pagePath}).section(QStringLiteral("\r\n"), 0, 0);
}

}  // namespace

ProtectionKinds::ProtectionKinds(const ProtectionContext& context) : m_context(context) {
    const bool strong = isStrong(context.settings);
    m_html = strong ? MakeStrongHtmlProtection(context) : MakeCompatibleHtmlProtection(context);
    m_php = strong ? MakeStrongPhpProtection(context) : MakeCompatiblePhpProtection(context);
    m_asp = strong && !context.compatibleAsp ? MakeRefusal(&strongAspRefusal)
                                             : MakeAspProtection(context);
    m_aspNet = MakeRefusal(&AspNetRefusal);
    if (context.output) {
        m_asItIs = MakeCopyAsItIs(context);
        if (context.protectSite)
            m_siteFile = MakeSiteFileProtection(context);
    }
}

Protection& ProtectionKinds::forPage(const QString& pagePath) const {
    // ASP.NET is checked before protectorFor, which never sees such pages.
    if (IsAspNetPage(pagePath))
        return *m_aspNet;
    switch (protectorFor(pagePath)) {
        case PageProtector::Php:
            return *m_php;
        case PageProtector::Asp:
            return *m_asp;
        case PageProtector::Html:
            break;
    }
    return *m_html;
}

bool ProtectionKinds::encryptsSiteFile(const QString& relativePath) const {
    // False whenever no site-file kind was made. Public patterns win, and hosting files are
    // encrypted only when protectFiles lists them.
    return m_siteFile && !IsServerReadFile(relativePath) &&
           !MatchesPublicPattern(relativePath, m_context.publicFiles) &&
           (!IsHostingFile(relativePath) || MatchesPublicPattern(relativePath, m_context.protectFiles));
}

Protection& ProtectionKinds::forSiteFile(const QString& relativePath) const {
    return encryptsSiteFile(relativePath) ? *m_siteFile : *m_asItIs;
}

}  // namespace selvane
