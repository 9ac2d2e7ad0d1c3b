#include "store/TemplateIni.h"

#include "base/FileIo.h"
#include "base/TextFile.h"
#include "base/UserInteraction.h"
#include "engine/TemplateCheck.h"

#include <QFile>
#include <QFileInfo>

namespace selvane {

namespace {

void writeSections(IniFile& ini, const QByteArray& prefix, const TemplateList& list) {
    for (int n = 0; n < list.count(); ++n) {
        const QByteArray section = prefix + QByteArray::number(n);
        const TemplateEntry& entry = list.entries()[n];
        ini.writeString(section, "Name", entry.name.toLocal8Bit());
        ini.writeString(section, "File", QFile::encodeName(entry.file));
    }
}

}  // namespace

IniFile templateIni(const TemplateList& single, const TemplateList& multi) {
    IniFile ini;
    writeSections(ini, "Single", single);
    writeSections(ini, "Multi", multi);
    return ini;
}

void readTemplateSections(const IniFile& ini, const QByteArray& prefix, TemplateList& list) {
    QList<TemplateEntry> entries;
    for (int n = 0;; ++n) {
        const QByteArray section = prefix + QByteArray::number(n);
        if (!ini.hasSection(section)) break;
        entries.append(TemplateEntry{QString::fromLocal8Bit(ini.readString(section, "Name", {})),
                                     QFile::decodeName(ini.readString(section, "File", {}))});
    }
    if (!entries.isEmpty()) list.setEntries(entries);
}

TemplateLists::TemplateLists(QObject* parent) : QObject(parent) {}

void TemplateLists::load(const InstallFolder& installFolder) {
    load(installFolder, installFolder.templateIni());
}

void TemplateLists::load(const InstallFolder& installFolder, const QString& templateIniPath) {
    m_single.setEntries({});
    m_multi.setEntries({});
    m_single.appendFolder(installFolder.filePath(QString::fromLatin1(kSingleUserTemplateFolder)));
    m_multi.appendFolder(installFolder.filePath(QString::fromLatin1(kMultiUserTemplateFolder)));
    m_single.setSelectedRow(0);
    m_multi.setSelectedRow(0);

    if (templateIniPath.isEmpty() || !QFileInfo::exists(templateIniPath)) return;
    const Result<QByteArray> bytes = readTextFile(templateIniPath);
    if (!bytes) return;
    const IniFile ini = IniFile::parse(*bytes);
    readTemplateSections(ini, "Single", m_single);
    readTemplateSections(ini, "Multi", m_multi);
}

Result<void> TemplateLists::save(const InstallFolder& installFolder) const {
    return save(installFolder.templateIni());
}

Result<void> TemplateLists::save(const QString& templateIniPath) const {
    return writeFileAtomically(templateIniPath, templateIni(m_single, m_multi).serialize());
}

void TemplateLists::selectFromOptions(int singleStyle, int multiStyle) {
    m_single.setSelectedRow(singleStyle);
    m_multi.setSelectedRow(multiStyle);
}

QString TemplateLists::checkedTemplatePath(bool singleMode, UserInteraction& ui) {
    const QString path = forMode(singleMode).selectedTemplatePath();
    const Result<void> checked =
        CheckLoginTemplateFile(path, singleMode ? LockMode::Single : LockMode::MultiUser);
    if (!checked) {
        ui.notify(MessageIcon::Error, checked.errorMessage());
        return {};
    }
    return path;
}

}  // namespace selvane
