/*
 * Builds the wizard's first page: a heading and feature text from makeStepLayout, a notice about
 * password strength, link labels for the sample site, quick start and FAQ, and a grid with the
 * home page and contact links. The page does no work itself. Each link click becomes a signal,
 * either helpRequested with a HelpPage value or sampleSiteRequested, for the owner to act on.
 */
#include "wizard/WelcomeStep.h"

#include "wizard/ClickLabel.h"
#include "wizard/StepCommon.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace selvane {

WelcomeStep::WelcomeStep(const InstallFolder& installFolder, QWidget* parent) : QWidget(parent) {
    // makeStepLayout is given the logo and feature label members with their names and texts, and
    // returns the body layout that the rest of this page is added to.
    QVBoxLayout* body = makeStepLayout(
        this, QStringLiteral("PnlStep0"), LblStep0Logo, QStringLiteral("LblStep0Logo"),
        QStringLiteral("Welcome to Selvane Wizard!"), LblStep0Features,
        QStringLiteral("LblStep0Features"),
        QStringLiteral("Selvane password-protects web pages and whole web sites before they go onto "
                       "a web server.\n\n"
                       "This wizard will help you password protect web pages in just a few "
                       "clicks!"));

    LblStep0Notice = makeLabel(
        QStringLiteral("Protected pages are only as strong as their password: choose a long one. "
                       "The help explains what the protection can and cannot do."),
        QStringLiteral("LblStep0Notice"), this);
    LblStep0Notice->setWordWrap(true);
    // The PlaceholderText palette role gives the notice a muted color.
    LblStep0Notice->setForegroundRole(QPalette::PlaceholderText);

    LblHomepage = makeLabel(QStringLiteral("Homepage:"), QStringLiteral("LblHomepage"), this);
    LblStep0Website = makeLinkLabel(helpPageName(HelpPage::Home),
                                    QStringLiteral("LblStep0Website"), this);
    // The tooltip shows the full address from helpPageAddress, which depends on the install
    // folder; the label shows only the page name.
    LblStep0Website->setToolTip(QStringLiteral("Visit Support WebSite: ") +
                                helpPageAddress(installFolder, HelpPage::Home));
    LblContact = makeLabel(QStringLiteral("Contact Us:"), QStringLiteral("LblContact"), this);
    LblStep0Email = makeLinkLabel(helpPageName(HelpPage::Contact),
                                  QStringLiteral("LblStep0Email"), this);
    LblStep0Email->setToolTip(QStringLiteral("Contact Us: ") +
                              helpPageAddress(installFolder, HelpPage::Contact));
    LblQuickStart = makeLinkLabel(QStringLiteral("How to quick start?"),
                                  QStringLiteral("LblQuickStart"), this);
    LblFAQ = makeLinkLabel(QStringLiteral("Frequently asked questions (in the help)"),
                           QStringLiteral("LblFAQ"), this);

    LblSampleSite = makeLinkLabel(QStringLiteral("Try it on a sample site"), QStringLiteral("LblSampleSite"), this);
    LblSampleSite->setToolTip(
        QStringLiteral("Copy the sample site that comes with Selvane into a folder and lock the copy"));

    auto* addresses = new QGridLayout;
    addresses->addWidget(LblHomepage, 0, 0);
    addresses->addWidget(LblStep0Website, 0, 1, Qt::AlignLeft);
    addresses->addWidget(LblContact, 1, 0);
    addresses->addWidget(LblStep0Email, 1, 1, Qt::AlignLeft);
    // Column 1 takes the spare width, so the links stay beside their captions.
    addresses->setColumnStretch(1, 1);

    body->addWidget(LblStep0Notice);
    // The stretch pushes the links and addresses to the bottom of the page, below the notice.
    body->addStretch(1);
    body->addWidget(LblSampleSite, 0, Qt::AlignLeft);
    body->addWidget(LblQuickStart, 0, Qt::AlignLeft);
    body->addWidget(LblFAQ, 0, Qt::AlignLeft);
    body->addSpacing(8);
    body->addLayout(addresses);

    connect(LblStep0Website, &ClickLabel::clicked, this,
            [this] { Q_EMIT helpRequested(HelpPage::Home); });
    connect(LblStep0Email, &ClickLabel::clicked, this,
            [this] { Q_EMIT helpRequested(HelpPage::Contact); });
    connect(LblQuickStart, &ClickLabel::clicked, this,
            [this] { Q_EMIT helpRequested(HelpPage::OnlineHelp); });
    connect(LblFAQ, &ClickLabel::clicked, this, [this] { Q_EMIT helpRequested(HelpPage::Faq); });
    // The click is forwarded straight to the sampleSiteRequested signal, with no lambda needed.
    connect(LblSampleSite, &ClickLabel::clicked, this, &WelcomeStep::sampleSiteRequested);
}

}  // namespace selvane
