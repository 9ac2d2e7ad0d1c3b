// Walking the wizard: which step shows, what Next and Back check, and the two
// paths (Lock and Un-lock).
#include "wizard/MainWindow.h"

#include "jobs/LockJobCheck.h"
#include "store/IniFile.h"
#include "store/OptionsModel.h"
#include "store/TemplateIni.h"
#include "wizard/FilesStep.h"
#include "wizard/FinishStep.h"
#include "wizard/StepPicture.h"
#include "wizard/AdvancedOptionsDialog.h"
#include "wizard/WizardInteraction.h"

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

namespace selvane {

// Only steps 0 to 5 exist, and any other number is ignored. Next is off on the last step and Back
// on the first; on step 5 the finish hints are refreshed before the Create button takes focus.
void MainWindow::ShowStep(int step) {
    if (step < 0 || step > 5) return;
    BtnNext->setEnabled(step != 5);
    m_currentStep = step;
    Steps->setCurrentIndex(step);
    BtnBack->setEnabled(step != 0);
    Picture->markStep(step);
    if (step == 5) {
        refreshFinishHints();
        PnlStep5->BtnCreate->setFocus();
    }
}

void MainWindow::BtnNextClick() {
    const int step = m_currentStep;
    const bool single = m_options->lock().SingleMode;
    // In single-password mode, step 2 will not move on while the password is blank once trimmed.
    if (step == 2 && single && trimBlanks(m_options->lock().SinglePassword).isEmpty()) {
        m_ui.notify(MessageIcon::Warning, QString::fromLatin1(kNoPasswordMessage));
        return;
    }
    if (step == 4) {
        // Also chooses the first row when none is chosen.
        if (checkedTemplate(single).isEmpty()) return;
    } else {
        m_templates->forMode(single).selectedTemplatePath();
    }
    // Next goes one step on, except that the Un-lock path jumps from step 1 straight to 5 and
    // nothing passes 5: step 3 gives 4, step 1 with m_lockMode false gives 5, and step 5 gives 5,
    // which equals the step, so nothing is shown again.
    const int target = (step == 1 && !m_lockMode) || step > 4 ? 5 : step + 1;
    if (target != step) ShowStep(target);
}

void MainWindow::BtnBackClick() {
    const int step = m_currentStep;
    // Back mirrors Next: from 5 the Un-lock path returns to 1, and otherwise it goes one back with
    // 0 as the floor, so step 0 stays put.
    const int target = step == 5 && !m_lockMode ? 1 : qMax(step - 1, 0);
    if (target != step) ShowStep(target);
}

void MainWindow::RdoProtectClick() {
    const bool lockMode = PnlStep1->RdoProtect->isChecked();
    // The rows of the other path's last job would show under the wrong heading.
    if (lockMode != m_lockMode) {
        m_lockedRows.clear();
        refreshLockedView();
    }
    // Stored only after the comparison above, which needs the previous mode.
    m_lockMode = lockMode;
    PnlStep1->ChkBackupFile->setEnabled(m_lockMode);
    PnlStep5->showLockPath(m_lockMode);
    Picture->showLockPath(m_lockMode);
    updateUnlockActions();
    refreshFinishHints();
}

void MainWindow::ChkBackupFileClick() {
    QCheckBox* box = PnlStep1->ChkBackupFile;
    if (!box->isChecked()) {
        const Reply reply = m_ui.notify(
            MessageIcon::Warning,
            QStringLiteral("Do you want to create backup files?\n\nIf you choose not to create "
                           "backup files, you should backup your html files manually before the "
                           "protection.\n"),
            MessageButtons::YesNoCancel);
        // Only No leaves the box clear; Yes and Cancel both put the check back.
        if (reply != Reply::No) box->setChecked(true);
    }
    const bool makeBackup = box->isChecked();
    // Written through adjust, the form storeRows uses for a change that does not count as a change
    // of the project.
    m_options->adjust([makeBackup](OptionSettings& o) { o.lock.MakeBackup = makeBackup; });
}

void MainWindow::BtnAdvancedStep3Click() {
    AdvancedStep3->loadFrom(m_options->lock());
    // The dialog is refilled from the current lock options each time; only Accepted writes its
    // values back, as an edit.
    if (m_ui.execDialog(*AdvancedStep3) != QDialog::Accepted) return;
    m_options->edit([this](OptionSettings& o) { AdvancedStep3->storeInto(o.lock); });
}

}  // namespace selvane
