/*
 * Builds and wires the wizard's main window. The constructor creates the models, parented to the
 * window, and startUp sets everything up in a fixed order: widgets, menus, signal connections,
 * templates, options, step 0, title tracking, recent projects, long-lived dialogs and the job
 * runner. The steps and dialogs read and change the shared option, project, file and user models.
 * Later slots turn user actions into changes of those models or into help pages. trySampleSite
 * copies the shipped sample into a folder the user picks and puts its pages in the file list.
 */
#include "wizard/MainWindow.h"

#include "lists/FileList.h"
#include "lists/ScanFolder.h"
#include "lists/RandomString.h"
#include "lists/UserList.h"
#include "store/OptionsModel.h"
#include "store/OptionsStore.h"
#include "store/ProjectState.h"
#include "store/RecentProjects.h"
#include "store/TemplateIni.h"
#include "wizard/FilesStep.h"
#include "wizard/FinishStep.h"
#include "wizard/MorePasswordsPanel.h"
#include "wizard/OptionsStep.h"
#include "wizard/PasswordStep.h"
#include "wizard/StepCommon.h"
#include "wizard/StepPicture.h"
#include "wizard/StyleStep.h"
#include "wizard/AboutDialog.h"
#include "wizard/AddFolderDialog.h"
#include "wizard/AdvancedOptionsDialog.h"
#include "wizard/LockQuestionDialog.h"
#include "wizard/RestoreErrorDialog.h"
#include "wizard/TemplateFileDialog.h"
#include "wizard/UserListPanel.h"
#include "wizard/WelcomeStep.h"
#include "wizard/WizardInteraction.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

// The wizard's resources live in its static library, which must register them.
static void initWizardResources() {
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this wrapper sits before namespace
    // selvane and is called from inside it.
    Q_INIT_RESOURCE(wizard);
}

namespace selvane {

// The desktop entry's icon: the theme's copy where one is installed, else the
// one built into the program.
QIcon applicationIcon() {
    // The resources are registered before the built-in fallback path below is read, because this
    // function may run before any window exists.
    initWizardResources();
    // The theme's icon wins when it has one of that name; otherwise the icon from the resource
    // file is used.
    return QIcon::fromTheme(QStringLiteral("org.selvane.Selvane"),
                            QIcon(QStringLiteral(":/selvane/org.selvane.Selvane.png")));
}

// m_ui binds to the interaction held in m_env after the move, which works because m_env is
// declared before m_ui; environment.ui must not be null. The models are parented to the window and
// end with it.
MainWindow::MainWindow(WizardEnvironment environment, QWidget* parent)
    : QMainWindow(parent),
      m_env(std::move(environment)),
      m_ui(*m_env.ui),
      m_options(new OptionsModel(this)),
      m_project(new ProjectState(this)),
      m_recent(new RecentProjects(this)),
      m_templates(new TemplateLists(this)),
      m_files(new FileList(this)),
      m_users(new UserList(this)) {
    setObjectName(QStringLiteral("TFormMain"));
    // Dialogs without an icon of their own take the application's.
    QApplication::setWindowIcon(applicationIcon());
    // The window takes the application icon just set, so both show the same one.
    setWindowIcon(QApplication::windowIcon());
    // Without an opener from outside, the recent list is kept as an INI file at UserConfig's
    // recentProjects path, which is captured once here.
    if (!m_env.recentSettings) {
        m_env.recentSettings = [file = m_env.userConfig.recentProjects()] {
            return std::make_unique<QSettings>(file, QSettings::IniFormat);
        };
    }
    startUp();
}

// The shipped sample site is copied, never locked where it is installed: into
// a new "sample-site" folder of the folder the user picks, whose pages then
// make the file list.
void MainWindow::trySampleSite() {
    // No copying while a job runs, so the file list does not change under it.
    if (jobRunning()) return;
    const QString sample = m_env.installFolder.filePath(QStringLiteral("sample-site"));
    if (!QFileInfo(sample).isDir()) {
        m_ui.notify(MessageIcon::Error, QStringLiteral("The sample site is not installed: %1 not found.").arg(sample));
        return;
    }
    // An empty answer means no folder was picked, and nothing is done.
    const QString parent = m_ui.existingFolder(this, QStringLiteral("Copy the sample site into"));
    if (parent.isEmpty()) return;
    const QString copy = QDir(parent).filePath(QStringLiteral("sample-site"));
    // An existing target is refused, so no earlier copy or other folder is overwritten or merged
    // into.
    if (QFileInfo::exists(copy)) {
        m_ui.notify(MessageIcon::Warning,
                    QStringLiteral("%1 exists already. Please pick another folder for the sample site.").arg(copy));
        return;
    }
    // Only files are listed, recursively; folders are made as the files need them, so empty
    // folders are not copied, and hidden files are skipped because the filter lacks QDir::Hidden.
    QDirIterator files(sample, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        // The path keeps its place below the copy: with sample /s/sample-site and source
        // /s/sample-site/a/b.html, the relative path is a/b.html and the target is
        // <parent>/sample-site/a/b.html.
        const QString target = QDir(copy).filePath(QDir(sample).relativeFilePath(source));
        // The first folder or copy failure is reported and ends the copy; files copied before it
        // stay on disk and nothing is added to the list.
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(source, target)) {
            m_ui.notify(MessageIcon::Error, QStringLiteral("Cannot copy %1 to %2.").arg(source, target));
            return;
        }
        // The copy is made owner-writable and readable by all, whatever the installed file's
        // permissions were, so the pages can be locked in place; the call's result is not checked.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    // Only after the whole tree has been copied do its pages join the file list, and the copy is
    // recorded as a folder added whole.
    m_files->addAll(ScanFolder(copy, true));
    m_addedFolders.append(copy);
    // Moves on to the files step, index 1 of the stack.
    ShowStep(1);
}

MainWindow::~MainWindow() {
    // A job still running ends here, unseen: it stops before its next page.
    m_jobs->abandon();
}

// The order matters: the template lists are filled before the options choose
// their rows, and the project is marked unmodified only after the start-up
// options are in.
void MainWindow::startUp() {
    seedProcessRandomFromClock();
    buildWindow();
    buildMenus();
    connectSteps();

    // The template lists come from the install folder and from the template file that
    // UserConfig::readable picks between the user's template.ini and the installed one; they must
    // be filled before LoadOptions chooses rows in them.
    m_templates->load(m_env.installFolder, UserConfig::readable(m_env.userConfig.templateIni(),
                                                                m_env.installFolder.templateIni()));
    LoadOptions(QString());

    // Set to -1 so that step 0 is shown as a change from no step, like the empty stack made in
    // buildWindow.
    m_currentStep = -1;
    ShowStep(0);

    m_project->setUntitled();
    // The title marks a project with unsaved changes.
    auto showTitle = [this](const QString& title) { setWindowTitle(title + QStringLiteral("[*]")); };
    showTitle(m_project->title());
    // Later title changes reach the window through the same lambda, so the "[*]" marker is kept.
    connect(m_project, &ProjectState::titleChanged, this, showTitle);
    // The first value is set here, and the signal keeps it in step afterwards.
    setWindowModified(m_project->isModified());
    connect(m_project, &ProjectState::modifiedChanged, this, &QWidget::setWindowModified);

    connect(m_recent, &RecentProjects::changed, this, &MainWindow::refreshReopenMenu);
    // The opener is called once; the settings object it returns lives only while read runs.
    m_recent->read(*m_env.recentSettings());
    // Builds the Reopen menu from what was just read; later changes rebuild it through the changed
    // signal.
    refreshReopenMenu();

    // The dialogs live for the whole run.
    AddFolder = new AddFolderDialog(m_ui, this);
    AboutBox = new AboutDialog(m_env.installFolder, this);
    QueryLock = new LockQuestionDialog(this);
    AdvancedStep3 = new AdvancedOptionsDialog(this);
    TemplateFile = new TemplateFileDialog(m_ui, this);
    QueryRestore = new RestoreErrorDialog(this);
    startJobs();
    // Fills the advanced options dialog from the lock options that LoadOptions has already put in
    // the model.
    AdvancedStep3->loadFrom(m_options->lock());
    connect(AboutBox, &AboutDialog::helpRequested, this, &MainWindow::openHelp);
    connect(AdvancedStep3, &AdvancedOptionsDialog::helpRequested, this, &MainWindow::openHelp);

    // The users of multi-user mode and the further passwords of single-password
    // mode, with their dialogs.
    auto* users =
        new UserListPanel(*m_users, *m_options, *m_project, m_ui, PnlStep2->PnlUserPassword);
    PnlStep2->UserListArea->addWidget(users);
    auto* morePasswords = new MorePasswordsPanel(*m_options, m_ui, PnlStep2->PnlSinglePassword);
    PnlStep2->ExtraPasswordArea->addWidget(morePasswords);

    // Tab follows the steps' layout; the panels made last are put in their place.
    setTabChain({PnlStep2->RdoSinglePassword, PnlStep2->RdoUserPassword, PnlStep2->EditPassword,
                 PnlStep2->BtnRandom, PnlStep2->ChkNotShowPassword,
                 morePasswords->ChkAddMorePasswords, morePasswords->LvwMorePasswords,
                 morePasswords->BtnAddMore, morePasswords->BtnDelMore, morePasswords->BtnExportMore,
                 morePasswords->BtnImportMore, morePasswords->BtnClearMore, users->TbnAddUser,
                 users->TbnRandomUser, users->TbnEditUser, users->TbnDelUser, users->TbnDelAllUser,
                 users->TbnFindUser, users->TbnSaveUser, users->TbnLoadUser, users->LvwUserList});
}

void MainWindow::buildWindow() {
    // An ordinary top-level window with title, system menu, minimize, maximize and close.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);

    auto* central = new QWidget(this);
    Picture = new StepPicture(central);

    Steps = new QStackedWidget(central);
    PnlStep0 = new WelcomeStep(m_env.installFolder, Steps);
    PnlStep1 = new FilesStep(Steps);
    PnlStep2 = new PasswordStep(*m_options, Steps);
    PnlStep3 = new OptionsStep(*m_options, Steps);
    PnlStep4 = new StyleStep(Steps);
    PnlStep5 = new FinishStep(Steps);
    for (QWidget* step : {static_cast<QWidget*>(PnlStep0), static_cast<QWidget*>(PnlStep1),
                          static_cast<QWidget*>(PnlStep2), static_cast<QWidget*>(PnlStep3),
                          static_cast<QWidget*>(PnlStep4), static_cast<QWidget*>(PnlStep5)}) {
        // Steps are added in order, so each stack index equals the number in its PnlStep name.
        Steps->addWidget(step);
    }
    // No step shows until the wizard has started.
    Steps->setCurrentIndex(-1);

    // Alt+H belongs to the Help menu; the button answers F1.
    BtnHelp = new QPushButton(QStringLiteral("Help"), central);
    BtnHelp->setObjectName(QStringLiteral("BtnHelp"));
    // F1 clicks the Help button through the standard help key.
    BtnHelp->setShortcut(QKeySequence::HelpContents);
    BtnBack = new QPushButton(QStringLiteral("<  &Back"), central);
    BtnBack->setObjectName(QStringLiteral("BtnBack"));
    BtnNext = new QPushButton(QStringLiteral("&Next  >"), central);
    BtnNext->setObjectName(QStringLiteral("BtnNext"));
    BtnExit = new QPushButton(QStringLiteral("E&xit"), central);
    BtnExit->setObjectName(QStringLiteral("BtnExit"));
    for (QPushButton* button : {BtnHelp, BtnBack, BtnNext, BtnExit}) {
        // Each button is at least twelve average characters wide, so short labels still give
        // buttons of a usable size.
        button->setMinimumWidth(button->fontMetrics().averageCharWidth() * 12);
    }

    auto* rule = new QFrame(central);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnHelp);
    buttons->addStretch(1);
    buttons->addWidget(BtnBack);
    buttons->addSpacing(4);
    buttons->addWidget(BtnNext);
    buttons->addSpacing(12);
    buttons->addWidget(BtnExit);

    auto* right = new QVBoxLayout;
    right->setContentsMargins(16, 14, 16, 12);
    right->addWidget(Steps, 1);
    right->addSpacing(8);  // the last line of a step keeps clear of the rule
    right->addWidget(rule);
    right->addLayout(buttons);

    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Picture);
    layout->addLayout(right, 1);
    setCentralWidget(central);
    // The starting size; the layouts decide the rest.
    resize(669, 426);

    // Enter presses the focused button, and otherwise moves on as the Next
    // button of a wizard does.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        // The shortcuts belong to the main window, so Enter in a separate dialog window does not
        // trigger them.
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // Only an enabled push button inside this window is clicked; for any other focus, such
            // as a line edit, Enter clicks Next, and does nothing while Next is disabled.
            if (auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
                focused && focused->isEnabled() && isAncestorOf(focused)) {
                focused->click();
            } else if (BtnNext->isEnabled()) {
                BtnNext->click();
            }
        });
    }
}

void MainWindow::buildMenus() {
    // slot is generic, so the helper takes member function pointers and lambdas alike; each item
    // gets its object name and its triggered connection in one step.
    auto action = [this](QMenu* menu, const QString& text, const QString& name, auto slot) {
        QAction* item = menu->addAction(text);
        item->setObjectName(name);
        connect(item, &QAction::triggered, this, slot);
        return item;
    };

    mnuProject = menuBar()->addMenu(QStringLiteral("&Project"));
    mnuProject->setObjectName(QStringLiteral("mnuProject"));
    MINewProject = action(mnuProject, QStringLiteral("&New Project"), QStringLiteral("MINewProject"),
                          &MainWindow::MINewProjectClick);
    MILoadProject = action(mnuProject, QStringLiteral("&Open Project ..."),
                           QStringLiteral("MILoadProject"), &MainWindow::MILoadProjectClick);
    // The Reopen submenu starts empty and is filled by refreshReopenMenu.
    mnuReopen = mnuProject->addMenu(QStringLiteral("&Reopen"));
    mnuReopen->setObjectName(QStringLiteral("mnuReopen"));
    mnuProject->addSeparator();
    MISaveProject = action(mnuProject, QStringLiteral("&Save Project"),
                           QStringLiteral("MISaveProject"), &MainWindow::MISaveProjectClick);
    MISaveProjectAs = action(mnuProject, QStringLiteral("Save Project &As ..."),
                             QStringLiteral("MISaveProjectAs"), &MainWindow::MISaveProjectAsClick);
    mnuProject->addSeparator();
    // The keys every desktop program answers.
    MINewProject->setShortcut(QKeySequence::New);
    MILoadProject->setShortcut(QKeySequence::Open);
    MISaveProject->setShortcut(QKeySequence::Save);
    MISaveProjectAs->setShortcut(QKeySequence::SaveAs);
    // Exit goes through close(), so the overridden closeEvent runs just as for the title bar's
    // close button.
    MIExit = action(mnuProject, QStringLiteral("E&xit"), QStringLiteral("MIExit"), &QWidget::close);

    mnuOptions = menuBar()->addMenu(QStringLiteral("&Options"));
    mnuOptions->setObjectName(QStringLiteral("mnuOptions"));
    MILoadDefault = action(mnuOptions, QStringLiteral("&Load default options"),
                           QStringLiteral("MILoadDefault"), &MainWindow::MILoadDefaultClick);
    MISaveDefault = action(mnuOptions, QStringLiteral("&Save current options as default"),
                           QStringLiteral("MISaveDefault"), &MainWindow::MISaveDefaultClick);

    mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    MIHomePage = action(mnuHelp, QStringLiteral("&Home Page"), QStringLiteral("MIHomePage"),
                        [this] { openHelp(HelpPage::Home); });
    MIOnlineSupport = action(mnuHelp, QStringLiteral("Online &Support"),
                             QStringLiteral("MIOnlineSupport"),
                             [this] { openHelp(HelpPage::OnlineHelp); });
    MIContactUs = action(mnuHelp, QStringLiteral("&Contact Us"), QStringLiteral("MIContactUs"),
                         [this] { openHelp(HelpPage::Contact); });
    mnuHelp->addSeparator();
    MIAbout = action(mnuHelp, QStringLiteral("&About ..."), QStringLiteral("MIAbout"),
                     &MainWindow::MIAboutClick);
}

void MainWindow::connectSteps() {
    // A click on a step in the picture jumps straight to that step.
    connect(Picture, &StepPicture::stepClicked, this, &MainWindow::ShowStep);
    connect(BtnNext, &QPushButton::clicked, this, &MainWindow::BtnNextClick);
    connect(BtnBack, &QPushButton::clicked, this, &MainWindow::BtnBackClick);
    connect(BtnExit, &QPushButton::clicked, this, &QWidget::close);
    connect(BtnHelp, &QPushButton::clicked, this, [this] { openHelp(HelpPage::OnlineHelp); });

    connect(PnlStep0, &WelcomeStep::helpRequested, this, &MainWindow::openHelp);
    connect(PnlStep0, &WelcomeStep::sampleSiteRequested, this, &MainWindow::trySampleSite);
    connect(PnlStep3, &OptionsStep::helpRequested, this, &MainWindow::openHelp);
    connect(PnlStep4, &StyleStep::helpRequested, this, &MainWindow::openHelp);

    connect(PnlStep1->RdoProtect, &QRadioButton::clicked, this, &MainWindow::RdoProtectClick);
    // Both radios lead to the same slot, which works out the Lock or Un-lock path itself.
    connect(PnlStep1->RdoRestore, &QRadioButton::clicked, this, &MainWindow::RdoProtectClick);
    connect(PnlStep1->ChkBackupFile, &QCheckBox::clicked, this, &MainWindow::ChkBackupFileClick);
    connect(PnlStep3, &OptionsStep::advancedOptionsRequested, this,
            &MainWindow::BtnAdvancedStep3Click);
    connectFileList();
    connectTemplates();
    connectLockedView();

    // Every change the user makes to the options is a change of the project.
    connect(m_options, &OptionsModel::edited, m_project, &ProjectState::markModified);
    // The user list compares names as the pages will.
    m_users->setNamesIgnoreCase(m_options->lock().UserCase);
    connect(m_options, &OptionsModel::changed, this, [this] {
        m_users->setNamesIgnoreCase(m_options->lock().UserCase);
        refreshFinishHints();
    });
    // A change of users can change the hints of the last step as well.
    connect(m_users, &UserList::usersChanged, this, &MainWindow::refreshFinishHints);

    // The rows chosen in the template lists are options of the project.
    connect(&m_templates->single(), &TemplateList::selectedRowChanged, this, [this](int row) {
        // The row picked in the single-password list is stored as SingleStyle, and the multi-user
        // one below as MultiStyle.
        m_options->adjust([row](OptionSettings& o) { o.lock.SingleStyle = row; });
    });
    connect(&m_templates->multi(), &TemplateList::selectedRowChanged, this, [this](int row) {
        m_options->adjust([row](OptionSettings& o) { o.lock.MultiStyle = row; });
    });
}

int MainWindow::passwordMode() const {
    // For example, SingleMode true gives kSinglePasswordMode (2000), false gives kMultiUserMode
    // (2001).
    return m_options->lock().SingleMode ? kSinglePasswordMode : kMultiUserMode;
}

int MainWindow::protectionCode() const {
    // The call is qualified because unqualified lookup inside the class would find this member and
    // call itself.
    return selvane::protectionCode(m_options->lock().ProtectionType);
}

void MainWindow::openHelp(HelpPage page) {
    const QUrl url = helpPageUrl(m_env.installFolder, page);
    // A page that cannot be opened is reported with the address in readable form, so the user can
    // open it by hand.
    if (!m_ui.openUrl(url)) {
        m_ui.notify(MessageIcon::Error, QStringLiteral("Unable to open ") + url.toDisplayString());
    }
}

void MainWindow::MIAboutClick() {
    m_ui.execDialog(*AboutBox);
}

}  // namespace selvane
