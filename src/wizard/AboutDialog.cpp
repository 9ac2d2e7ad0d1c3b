/*
 * Builds the About box from labels, two clickable link labels and an OK button in a fixed-size
 * layout. The link labels open nothing themselves: a click emits helpRequested with the page, so
 * whoever shows the dialog decides how help is opened, while the tooltips show the address
 * helpPageAddress derives for the installation folder.
 */
#include "wizard/AboutDialog.h"

#include "base/Version.h"

#include "wizard/ClickLabel.h"
#include "wizard/StepCommon.h"
#include "wizard/StepPicture.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace selvane {

AboutDialog::AboutDialog(const InstallFolder& installFolder, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TFormAboutBox"));
    setWindowTitle(QStringLiteral("About"));

    ProductName = makeLabel(QStringLiteral("Selvane"), QStringLiteral("ProductName"), this);
    QFont nameFont = ProductName->font();
    nameFont.setBold(true);
    // The name is drawn 1.8 times the normal size; a 9-point font becomes 16.2 points.
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.8);
    ProductName->setFont(nameFont);
    QPalette namePalette = ProductName->palette();
    // The product name takes the step picture's background colour as its text colour.
    namePalette.setColor(QPalette::WindowText, StepPicture::kBackground);
    ProductName->setPalette(namePalette);
    Version = makeLabel(QStringLiteral("Version ") + QLatin1String(kVersion), QStringLiteral("Version"), this);
    Copyright = makeLabel(QStringLiteral("Password protection for web pages, before they go onto "
                                         "a web server."),
                          QStringLiteral("Copyright"), this);
    Copyright->setWordWrap(true);
    Comments = makeLabel(QStringLiteral("Read \"How strong is the protection?\" in the help "
                                        "before you protect anything valuable."),
                         QStringLiteral("Comments"), this);
    Comments->setWordWrap(true);

    LblWebsite = makeLabel(QStringLiteral("Website:"), QStringLiteral("LblWebsite"), this);
    // The label shows the page's name and the tooltip its full address.
    LblWebsiteAddress = makeLinkLabel(helpPageName(HelpPage::Home),
                                      QStringLiteral("LblWebsiteAddress"), this);
    LblWebsiteAddress->setToolTip(helpPageAddress(installFolder, HelpPage::Home));
    LblContactUs = makeLabel(QStringLiteral("Contact Us:"), QStringLiteral("LblContactUs"), this);
    LblContactAddress = makeLinkLabel(helpPageName(HelpPage::Contact),
                                      QStringLiteral("LblContactAddress"), this);
    LblContactAddress->setToolTip(helpPageAddress(installFolder, HelpPage::Contact));
    // Each link label passes its own page to helpRequested.
    connect(LblWebsiteAddress, &ClickLabel::clicked, this,
            [this] { Q_EMIT helpRequested(HelpPage::Home); });
    connect(LblContactAddress, &ClickLabel::clicked, this,
            [this] { Q_EMIT helpRequested(HelpPage::Contact); });

    auto* buttons = new QDialogButtonBox(this);
    // Only the OK button exists, so accepted is the sole way the box closes through a button.
    OKButton = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* links = new QGridLayout;
    links->addWidget(LblWebsite, 0, 0);
    links->addWidget(LblWebsiteAddress, 0, 1, Qt::AlignLeft);
    links->addWidget(LblContactUs, 1, 0);
    links->addWidget(LblContactAddress, 1, 1, Qt::AlignLeft);
    links->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // a dialog of fixed size
    layout->addWidget(ProductName);
    layout->addWidget(Version);
    layout->addSpacing(6);
    layout->addWidget(Copyright);
    layout->addWidget(Comments);
    layout->addSpacing(6);
    layout->addLayout(links);
    layout->addStretch(1);
    layout->addWidget(buttons);
    // About 56 average characters of width keep the wrapped notice from shrinking to a narrow
    // column; with the fixed-size layout this sets the dialog's width.
    Copyright->setMinimumWidth(fontMetrics().averageCharWidth() * 56);
}

}  // namespace selvane
