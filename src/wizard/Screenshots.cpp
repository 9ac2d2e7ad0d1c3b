#include "wizard/Screenshots.h"

#include "store/OptionsModel.h"
#include "wizard/FilesStep.h"
#include "wizard/TFormAboutBox.h"
#include "wizard/TFormAdvancedStep3.h"
#include "wizard/TFormMain.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QRadioButton>

namespace selvane {

namespace {

bool savePicture(QWidget& widget, const QString& path) {
    widget.show();
    QApplication::processEvents();
    return widget.grab().save(path, "PNG");
}

}  // namespace

QStringList renderScreenshots(TFormMain& window, const QString& folder, QString* error) {
    if (!QDir().mkpath(folder)) {
        if (error) *error = QStringLiteral("Unable to create folder: ") + folder;
        return {};
    }
    const QDir dir(folder);
    QStringList written;
    auto shoot = [&](QWidget& widget, const QString& name) {
        const QString path = dir.filePath(name);
        if (savePicture(widget, path)) {
            written.append(path);
        } else if (error && error->isEmpty()) {
            *error = QStringLiteral("Unable to write ") + path;
        }
    };

    const bool wasSingle = window.options().lock().SingleMode;
    const int stepBefore = window.currentStep();
    const char* names[] = {"step0-welcome.png", "step1-files.png", "step2-password.png",
                           "step3-options.png", "step4-style.png", "step5-lock.png"};
    for (int step = 0; step <= 5; ++step) {
        window.ShowStep(step);
        shoot(window, QString::fromLatin1(names[step]));
        if (step == 2) {
            // The other password mode, shown without touching the project.
            window.options().adjust([&](OptionSettings& o) { o.lock.SingleMode = !wasSingle; });
            shoot(window, QStringLiteral("step2-password-single.png"));
            window.options().adjust([&](OptionSettings& o) { o.lock.SingleMode = wasSingle; });
        }
    }

    // The Un-lock path.
    window.PnlStep1->RdoRestore->setChecked(true);
    window.RdoProtectClick();
    window.ShowStep(5);
    shoot(window, QStringLiteral("unlock-step5.png"));
    window.PnlStep1->RdoProtect->setChecked(true);
    window.RdoProtectClick();
    window.ShowStep(stepBefore < 0 ? 0 : stepBefore);

    window.AdvancedStep3->loadFrom(window.options().lock());
    shoot(*window.AdvancedStep3, QStringLiteral("advanced-options.png"));
    window.AdvancedStep3->hide();
    shoot(*window.AboutBox, QStringLiteral("about.png"));
    window.AboutBox->hide();

    if (error && !error->isEmpty()) return {};
    return written;
}

}  // namespace selvane
