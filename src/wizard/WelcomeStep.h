/*
 * Declares the wizard's opening step as a widget built from the install folder. Its labels are
 * public fields, and it raises helpRequested with a help page or sampleSiteRequested for listeners
 * to act on.
 */
#pragma once

#include "wizard/HelpPages.h"

#include <QWidget>

class QLabel;

namespace selvane {

class ClickLabel;

// Step 0: what the program does and where its help lives.
class WelcomeStep : public QWidget {
    Q_OBJECT

public:
    WelcomeStep(const InstallFolder& installFolder, QWidget* parent = nullptr);

    QLabel* LblStep0Logo;
    QLabel* LblStep0Features;
    QLabel* LblStep0Notice;
    QLabel* LblHomepage;
    ClickLabel* LblStep0Website;
    QLabel* LblContact;
    ClickLabel* LblStep0Email;
    ClickLabel* LblQuickStart;
    ClickLabel* LblFAQ;
    ClickLabel* LblSampleSite;

Q_SIGNALS:
    void helpRequested(selvane::HelpPage page);
    void sampleSiteRequested();
};

}  // namespace selvane
