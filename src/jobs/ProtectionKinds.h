#pragma once

#include "jobs/Protection.h"

#include <memory>

namespace selvane {

// The kinds of protection of one lock job, chosen once from its settings: a
// page goes to the kind its extension and the job's mode ask for, a file of
// the site to the site file kind or to a copy as it is. The context must
// outlive the kinds.
class ProtectionKinds {
public:
    explicit ProtectionKinds(const ProtectionContext& context);

    Protection& forPage(const QString& pagePath) const;
    // Whether a file of the site, by its path below the output folder, is
    // encrypted: in a protected site all but the public ones and those the
    // web server reads itself.
    bool encryptsSiteFile(const QString& relativePath) const;
    Protection& forSiteFile(const QString& relativePath) const;

private:
    const ProtectionContext& m_context;
    std::unique_ptr<Protection> m_html;
    std::unique_ptr<Protection> m_php;
    std::unique_ptr<Protection> m_asp;
    std::unique_ptr<Protection> m_aspNet;
    std::unique_ptr<Protection> m_siteFile;
    std::unique_ptr<Protection> m_asItIs;
};

}  // namespace selvane
