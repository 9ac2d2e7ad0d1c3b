#include "wizard/HelpPages.h"

#include <QDir>

namespace selvane {

namespace {

struct PageFile {
    const char16_t* file;
};

PageFile pageFile(HelpPage page) {
    switch (page) {
        case HelpPage::Home:
            return {u"index.html"};
        case HelpPage::OnlineHelp:
            return {u"quickstart.html"};
        case HelpPage::Faq:
            return {u"faq.html"};
        case HelpPage::Contact:
            return {u"contact.html"};
        case HelpPage::ProtectionTypes:
            return {u"protection-types.html"};
        case HelpPage::CustomTemplates:
            return {u"custom-templates.html"};
        case HelpPage::StandaloneLogin:
            return {u"standalone-login.html"};
        case HelpPage::MarkOfTheWeb:
            return {u"mark-of-the-web.html"};
    }
    return {u"index.html"};
}

}  // namespace

QUrl helpPageUrl(const InstallFolder& installFolder, HelpPage page) {
    const PageFile file = pageFile(page);
    return QUrl::fromLocalFile(
        installFolder.filePath(QStringLiteral("help/") + QString::fromUtf16(file.file)));
}

QString helpPageAddress(const InstallFolder& installFolder, HelpPage page) {
    return QDir::toNativeSeparators(helpPageUrl(installFolder, page).toLocalFile());
}

}  // namespace selvane
