/*
 * Opens each help page that helpPageUrl resolves under the build's binary folder and checks that
 * it has a title. It also checks that every relative href or src in the page names a file that
 * exists beside it.
 */
#include "wizard/HelpPages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace selvane::testing {
namespace {

// The pages the window links to are shipped beside the executables, and the
// links between them lead somewhere.
TEST(HelpPagesTest, EveryLinkedPageIsShippedAndItsLinksResolve) {
    const InstallFolder installed{QStringLiteral(SELVANE_BIN_DIR)};
    const HelpPage pages[] = {HelpPage::Home,            HelpPage::OnlineHelp,
                              HelpPage::Faq,             HelpPage::Contact,
                              HelpPage::ProtectionTypes, HelpPage::CustomTemplates,
                              HelpPage::StandaloneLogin, HelpPage::MarkOfTheWeb};
    // The capture excludes '#' and ':', and the closing quote must follow it. So href="faq.html"
    // is checked, while href="faq.html#top" and any link with a scheme such as http: are not
    // matched at all.
    const QRegularExpression link(QStringLiteral("(?:href|src)=\"([^\"#:]+)\""));
    for (const HelpPage page : pages) {
        const QString path = helpPageUrl(installed, page).toLocalFile();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString html = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(html.contains(u"<title>")) << path.toStdString();
        for (const QRegularExpressionMatch& match : link.globalMatch(html)) {
            const QString target = QFileInfo(path).dir().filePath(match.captured(1));
            EXPECT_TRUE(QFileInfo::exists(target))
                << path.toStdString() << " links to missing " << target.toStdString();
        }
    }
}

}  // namespace
}  // namespace selvane::testing
