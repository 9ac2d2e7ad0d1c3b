#pragma once

#include "base/InstallFolder.h"

#include <QString>
#include <QUrl>

namespace selvane {

// The product's help, FAQ, home and contact pages. They are shipped with the
// installation (help/ beside the executable) so they open without a network.
enum class HelpPage {
    Home,
    OnlineHelp,  // quick start
    Faq,
    Contact,
    ProtectionTypes,
    CustomTemplates,
    StandaloneLogin,
    MarkOfTheWeb,
    Security,
};

QUrl helpPageUrl(const InstallFolder& installFolder, HelpPage page);

// Where the page lies, for a link's tool tip.
QString helpPageAddress(const InstallFolder& installFolder, HelpPage page);

// The name a link to the home or contact page shows: the pages lie in the
// installation folder, whose path says nothing to the reader and can be long.
QString helpPageName(HelpPage page);

}  // namespace selvane
