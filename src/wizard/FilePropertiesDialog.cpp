/*
 * Shows read-only facts about one file: name, folder, size, dates, Unix-style permissions, whether
 * its contents test as locked, and whether a backup copy exists. The constructor builds a form of
 * value labels. showFile fills them from a path and can be called again for another file, since
 * every call sets every value label and the title.
 */
#include "wizard/FilePropertiesDialog.h"

#include "engine/Backup.h"
#include "engine/EncryptHtml.h"
#include "server/ProtectPhp.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace selvane {

namespace {

QLabel* valueLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // Plain text makes file names containing markup characters show literally. Selection lets the
    // user copy values.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

QString permissionsText(QFileDevice::Permissions p) {
    // Builds owner, group and other triples in ls order. For example, owner read and write with
    // group and others read only gives "rw-r--r--".
    auto bit = [p](QFileDevice::Permission flag, char letter) {
        return p.testFlag(flag) ? QChar::fromLatin1(letter) : QChar(u'-');
    };
    QString text;
    text += bit(QFileDevice::ReadOwner, 'r');
    text += bit(QFileDevice::WriteOwner, 'w');
    text += bit(QFileDevice::ExeOwner, 'x');
    text += bit(QFileDevice::ReadGroup, 'r');
    text += bit(QFileDevice::WriteGroup, 'w');
    text += bit(QFileDevice::ExeGroup, 'x');
    text += bit(QFileDevice::ReadOther, 'r');
    text += bit(QFileDevice::WriteOther, 'w');
    text += bit(QFileDevice::ExeOther, 'x');
    return text;
}

QString dateText(const QDateTime& when) {
    // An invalid time gives "-", for instance a birth time on a file system that does not record
    // one.
    return when.isValid() ? QLocale().toString(when, QLocale::LongFormat) : QStringLiteral("-");
}

}  // namespace

FilePropertiesDialog::FilePropertiesDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFormFileProperties"));
    setWindowTitle(QStringLiteral("Properties"));
    LblName = valueLabel("LblName", this);
    LblFolder = valueLabel("LblFolder", this);
    LblSize = valueLabel("LblSize", this);
    LblCreated = valueLabel("LblCreated", this);
    LblModified = valueLabel("LblModified", this);
    LblPermissions = valueLabel("LblPermissions", this);
    LblLocked = valueLabel("LblLocked", this);
    LblBackup = valueLabel("LblBackup", this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name:"), LblName);
    form->addRow(QStringLiteral("Folder:"), LblFolder);
    form->addRow(QStringLiteral("Size:"), LblSize);
    form->addRow(QStringLiteral("Created:"), LblCreated);
    form->addRow(QStringLiteral("Modified:"), LblModified);
    form->addRow(QStringLiteral("Permissions:"), LblPermissions);
    form->addRow(QStringLiteral("Locked:"), LblLocked);
    form->addRow(QStringLiteral("Backup copy:"), LblBackup);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BtnOk"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(400);
}

void FilePropertiesDialog::showFile(const QString& path) {
    const QFileInfo info(path);
    setWindowTitle(info.fileName() + QStringLiteral(" Properties"));
    LblName->setText(info.fileName());
    LblFolder->setText(QDir::toNativeSeparators(info.absolutePath()));
    // The backup line below still runs for a missing file, since a backup path can exist without
    // the original.
    if (!info.exists()) {
        for (QLabel* label : {LblSize, LblCreated, LblModified, LblPermissions, LblLocked}) {
            label->setText(QStringLiteral("-"));
        }
        LblSize->setText(QStringLiteral("The file does not exist."));
    } else {
        // The exact count follows a rounded size only where they differ.
        const QString exact = QLocale().toString(info.size()) + QStringLiteral(" bytes");
        // For example, 512 bytes shows "512 bytes", while 2048 shows the rounded size followed by
        // "(2,048 bytes)" in an English locale.
        LblSize->setText(info.size() < 1024 ? exact
                                            : QLocale().formattedDataSize(info.size()) +
                                                  QStringLiteral(" (") + exact + u')');
        LblCreated->setText(dateText(info.birthTime()));
        LblModified->setText(dateText(info.lastModified()));
        LblPermissions->setText(permissionsText(info.permissions()));
        QFile file(path);
        bool locked = false;
        // The whole file is read and checked against both the HTML and the server-page test. A
        // file that cannot be opened is reported as not locked.
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            locked = IsLockedBefore(bytes) || IsServerPageProtected(bytes);
        }
        LblLocked->setText(locked ? QStringLiteral("Yes") : QStringLiteral("No"));
    }
    LblBackup->setText(QFileInfo::exists(BackupPathOf(path)) ? QStringLiteral("Yes")
                                                              : QStringLiteral("No"));
}

}  // namespace selvane
