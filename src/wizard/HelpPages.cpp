/*
 * Maps each HelpPage to a file name under help/ in the installation folder. It gives that page as
 * a file URL, as a native path for tool tips, and as a short name for a link.
 */
#include "wizard/HelpPages.h"

#include <QDir>

namespace selvane {

namespace {

QString pageFile(HelpPage page) {
    switch (page) {
        case HelpPage::Home:
            return QStringLiteral("index.html");
        case HelpPage::OnlineHelp:
            return QStringLiteral("quickstart.html");
        case HelpPage::Faq:
            return QStringLiteral("faq.html");
        case HelpPage::Contact:
            return QStringLiteral("contact.html");
        case HelpPage::ProtectionTypes:
            return QStringLiteral("protection-types.html");
        case HelpPage::CustomTemplates:
            return QStringLiteral("custom-templates.html");
        case HelpPage::StandaloneLogin:
            return QStringLiteral("standalone-login.html");
        case HelpPage::MarkOfTheWeb:
            return QStringLiteral("mark-of-the-web.html");
        case HelpPage::Security:
            return QStringLiteral("security.html");
    }
    // Reached only by a value outside the listed cases, which falls back to the home page.
    return QStringLiteral("index.html");
}

}  // namespace

QUrl helpPageUrl(const InstallFolder& installFolder, HelpPage page) {
    return QUrl::fromLocalFile(installFolder.filePath(QStringLiteral("help/") + pageFile(page)));
}

QString helpPageName(HelpPage page) {
    // Contact is the only page with its own name; every other page shows the product's help name.
    return page == HelpPage::Contact ? QStringLiteral("How to reach us")
                                     : QStringLiteral("Selvane Help");
}

QString helpPageAddress(const InstallFolder& installFolder, HelpPage page) {
    // Turns the file URL back into a local path with the platform's separators, such as
    // backslashes on Windows.
    return QDir::toNativeSeparators(helpPageUrl(installFolder, page).toLocalFile());
}

}  // namespace selvane
