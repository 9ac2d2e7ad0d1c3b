/*
 * Starts the wizard. It parses the command line and answers help, version and argument errors
 * without opening a display. Otherwise it builds the main window around a dialog-based
 * interaction. With --screenshots it switches Qt to the offscreen platform, renders the steps
 * through an interaction that never waits, and prints the written file names.
 */
#include "base/Version.h"
#include "wizard/Screenshots.h"
#include "wizard/MainWindow.h"
#include "wizard/WizardInteraction.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// Answers every question without asking: the screenshots run unattended.
class UnattendedInteraction : public selvane::DialogInteraction {
public:
    // Each message goes to stderr and takes the way out: OK when it is the only button, else
    // Cancel.
    selvane::Reply message(selvane::MessageIcon icon, const QString& title, const QString& text,
                           selvane::MessageButtons buttons) override {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
        (void)icon;
        return buttons == selvane::MessageButtons::Ok ? selvane::Reply::Ok : selvane::Reply::Cancel;
    }
    // 0 equals QDialog::Rejected, so every custom dialog counts as cancelled.
    int execDialog(QDialog& /*dialog*/) override { return 0; }
    bool openUrl(const QUrl& /*url*/) override { return false; }
};

// Scans raw argv, skipping the program name at index 0, for an exact match of any name; it runs
// before any application object exists.
bool hasArgument(int argc, char** argv, std::initializer_list<const char*> names) {
    for (int i = 1; i < argc; ++i) {
        for (const char* name : names) {
            if (std::strcmp(argv[i], name) == 0) return true;
        }
    }
    return false;
}

void setIdentity() {
    QCoreApplication::setApplicationName(QStringLiteral("Selvane"));
    QCoreApplication::setApplicationVersion(QLatin1String(selvane::kVersion));
}

}  // namespace

int main(int argc, char** argv) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Password-protects web pages."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption screenshots(
        QStringLiteral("screenshots"),
        QStringLiteral("Render every wizard step and dialog to PNG files in <folder>, then quit."),
        QStringLiteral("folder"));
    parser.addOption(screenshots);

    // The help and the version are printed without a display, and so is any
    // mistake in the arguments.
    if (hasArgument(argc, argv, {"-h", "--help", "-?", "--help-all", "-v", "--version"})) {
        // process() needs an application object for the name and version it prints, and a core one
        // is enough.
        const QCoreApplication app(argc, argv);
        setIdentity();
        parser.process(app);  // prints and exits
        return 0;
    }

    // A mistake in the arguments is told without a display too: the window
    // system is not needed to say so.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "selvane: %s\nTry 'selvane --help' for the options.\n", qPrintable(parser.errorText()));
        return 1;
    }

    // Pictures are rendered without a display.
    if (hasArgument(argc, argv, {"--screenshots"})) qputenv("QT_QPA_PLATFORM", "offscreen");

    // The platform variable must be set before this constructor, which picks the window system.
    QApplication app(argc, argv);
    setIdentity();
    parser.process(app);

    if (parser.isSet(screenshots)) {
        UnattendedInteraction ui;
        selvane::WizardEnvironment environment;
        environment.ui = &ui;
        selvane::MainWindow window(environment);
        QString error;
        const QStringList files =
            selvane::renderScreenshots(window, parser.value(screenshots), &error);
        // An empty list means failure, with the reason left in error.
        if (files.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        for (const QString& file : files) std::printf("%s\n", qPrintable(file));
        return 0;
    }

    selvane::DialogInteraction ui;
    selvane::WizardEnvironment environment;
    environment.ui = &ui;
    selvane::MainWindow window(environment);
    // The window takes the interaction at construction, so the interaction can only be parented to
    // the window afterwards.
    ui.setParentWindow(&window);
    if (const QScreen* screen = window.screen()) {
        // The frame, title bar included, is centred on the screen's area that is free of task
        // bars.
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
    window.show();
    return QApplication::exec();
}
