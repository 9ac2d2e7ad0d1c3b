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
};

QUrl helpPageUrl(const InstallFolder& installFolder, HelpPage page);

// The address as a label shows it.
QString helpPageAddress(const InstallFolder& installFolder, HelpPage page);

}  // namespace selvane
