#pragma once

#include "wizard/HelpPages.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace selvane {

class ClickLabel;

// The About box: product, version, notices and where to find help.
class AboutDialog : public QDialog {
    Q_OBJECT

public:
    AboutDialog(const InstallFolder& installFolder, QWidget* parent = nullptr);

    QLabel* ProductName;
    QLabel* Version;
    QLabel* Copyright;
    QLabel* Comments;
    QLabel* LblWebsite;
    ClickLabel* LblWebsiteAddress;
    QLabel* LblContactUs;
    ClickLabel* LblContactAddress;
    QPushButton* OKButton;

Q_SIGNALS:
    void helpRequested(selvane::HelpPage page);
};

}  // namespace selvane
