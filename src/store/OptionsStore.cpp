/*
 * Moves the wizard's options between OptionSettings and INI files. writeOptions and readOptions
 * map each field to a key of the [SELVANE] section, and readOptions fills any missing or
 * unreadable key from default-constructed settings; saveOptions and loadOptions wrap them around
 * whole-file writes and reads. SetIniValues rewrites chosen keys in a file's raw text and keeps
 * every other line, and keepSiteKeys uses it to put the three site keys back into a project file.
 * loadSiteKeys and storeSiteKeys keep the same keys in a separate store file, with one section per
 * site folder.
 */
#include "store/OptionsStore.h"

#include "base/FileIo.h"
#include "base/TextFile.h"
#include "base/UserInteraction.h"
#include "store/OptionsCheck.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>

namespace selvane {

namespace {

constexpr const char* kSection = kOptionsSection;

// Extra passwords are numbered from 0, as MorePasswords_0, MorePasswords_1 and so on, each with a
// MorePasswordsDes_n description under the same number.
QByteArray morePasswordKey(qsizetype n) {
    return "MorePasswords_" + QByteArray::number(n);
}

QByteArray morePasswordDescriptionKey(qsizetype n) {
    return "MorePasswordsDes_" + QByteArray::number(n);
}

// A template choice names a row when it is below the row count; a negative value
// clears the choice and a larger one leaves it as it was.
int chooseTemplate(int loaded, int current, int rowCount) {
    // A negative rowCount means the row count is unknown, so the loaded value is taken as it is.
    // With rowCount 3 and current 1: loaded 2 gives 2, loaded 5 gives 1, and loaded -4 gives -1.
    // With rowCount 0, every non-negative value keeps current.
    if (rowCount < 0) return loaded < 0 ? -1 : loaded;
    if (loaded < 0) return -1;
    return loaded < rowCount ? loaded : current;
}

// The site's keys are kept as hexadecimal digits. Anything else (a damaged or
// shortened value) reads as no key, and a new one is drawn when strong mode
// needs it.
QByteArray readKeyBytes(const QByteArray& text, int size) {
    // size counts bytes, so the text must hold exactly twice as many digits. With size 4,
    // "0a1B2c3D" gives four bytes, while seven digits or a 'g' gives an empty array.
    if (text.size() != 2 * size)
        return {};
    for (const char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return {};
    }
    return QByteArray::fromHex(text);
}

}  // namespace

// Writes into whatever the IniFile already holds, replacing keys that exist and appending the rest
// to the section.
void writeOptions(IniFile& ini, const OptionSettings& options) {
    const LockSettings& s = options.lock;
    const AutoCreateSettings& a = options.autoCreate;
    ini.writeBool(kSection, "SingleMode", s.SingleMode);
    // The single password, the alert text and the redirect text are written without surrounding
    // blanks; the other strings are written as they are.
    ini.writeString(kSection, "SinglePassword", trimBlanks(s.SinglePassword));
    ini.writeBool(kSection, "MorePasswords", s.MorePasswords);
    for (qsizetype n = 0; n < s.ExtraPasswords.size(); ++n) {
        ini.writeString(kSection, morePasswordKey(n), s.ExtraPasswords[n].Password);
        ini.writeString(kSection, morePasswordDescriptionKey(n), s.ExtraPasswords[n].Description);
    }
    ini.writeInteger(kSection, "ProtectionType", s.ProtectionType);
    ini.writeInteger(kSection, "CookieDays", s.CookieDays);
    ini.writeBool(kSection, "PassCase", s.PassCase);
    ini.writeBool(kSection, "UserCase", s.UserCase);
    ini.writeBool(kSection, "Alert", s.Alert);
    ini.writeString(kSection, "EdtAlert", trimBlanks(s.EdtAlert));
    ini.writeBool(kSection, "Redirect", s.Redirect);
    ini.writeString(kSection, "EdtRedirect", trimBlanks(s.EdtRedirect));
    ini.writeBool(kSection, "DoubleBytes", s.DoubleBytes);
    ini.writeInteger(kSection, "CharsetIndex", s.CharsetIndex);
    ini.writeBool(kSection, "utf8", s.utf8);
    ini.writeBool(kSection, "Faster", s.Faster);
    ini.writeInteger(kSection, "ErrorAttempts", s.ErrorAttempts);
    ini.writeString(kSection, "RedirectTarget", s.RedirectTarget);
    ini.writeBool(kSection, "RightClick", s.RightClick);
    ini.writeBool(kSection, "TextSelection", s.TextSelection);
    ini.writeBool(kSection, "Link", s.Link);
    ini.writeBool(kSection, "Print", s.Print);
    ini.writeBool(kSection, "Offline", s.Offline);
    ini.writeBool(kSection, "Xp2Mark", s.Xp2Mark);
    ini.writeBool(kSection, "Refer", s.Refer);
    ini.writeString(kSection, "EdtRefer", s.EdtRefer);
    ini.writeBool(kSection, "BlankOrRedirectTo", s.BlankOrRedirectTo);
    ini.writeString(kSection, "EdtRedirectTo", s.EdtRedirectTo);
    ini.writeBool(kSection, "Onload", s.Onload);
    ini.writeBool(kSection, "Refresh", s.Refresh);
    ini.writeBool(kSection, "StopLoading", s.StopLoading);
    ini.writeBool(kSection, "CopyHead", s.CopyHead);
    ini.writeBool(kSection, "Yahoo", s.Yahoo);
    ini.writeBool(kSection, "StandaloneLogin", s.StandaloneLogin);
    ini.writeBool(kSection, "DisableRememberUser", s.DisableRememberUser);
    ini.writeBool(kSection, "DisableRememberPass", s.DisableRememberPass);
    ini.writeInteger(kSection, "SingleStyle", s.SingleStyle);
    ini.writeInteger(kSection, "MultiStyle", s.MultiStyle);
    ini.writeString(kSection, "UserTemplate", a.UserTemplate);
    ini.writeBool(kSection, "RandomUser", a.RandomUser);
    ini.writeInteger(kSection, "RandomUserCount", a.RandomUserCount);
    ini.writeInteger(kSection, "RandomUserLength", a.RandomUserLength);
    ini.writeInteger(kSection, "RandomPasswordLength", a.RandomPasswordLength);
    ini.writeInteger(kSection, "RandomUserChars", a.RandomUserChars);
    ini.writeInteger(kSection, "RandomUserCase", a.RandomUserCase);
    ini.writeInteger(kSection, "RandomPasswordChars", a.RandomPasswordChars);
    ini.writeInteger(kSection, "RandomPasswordCase", a.RandomPasswordCase);
    ini.writeInteger(kSection, "Encryption", s.Encryption);
    ini.writeInteger(kSection, "StrongIterations", s.StrongIterations);
    // Binary keys are stored as hexadecimal text; an empty key writes an empty value, which
    // readKeyBytes reads back as no key.
    ini.writeString(kSection, "StrongSalt", s.StrongSalt.toHex());
    ini.writeString(kSection, "PhpSiteId", s.PhpSiteId.toHex());
    ini.writeString(kSection, "PhpSecret", s.PhpSecret.toHex());
    ini.writeBool(kSection, "CopyTitle", s.CopyTitle);
}

void readOptions(const IniFile& ini, OptionSettings& options, TemplateCounts counts) {
    const LockSettings d;  // the defaults of a missing or unreadable key
    const AutoCreateSettings ad;
    LockSettings& s = options.lock;
    AutoCreateSettings& a = options.autoCreate;

    s.SingleMode = ini.readBool(kSection, "SingleMode", d.SingleMode);
    s.SinglePassword = ini.readString(kSection, "SinglePassword", d.SinglePassword);

    // The list is cleared first and then read until the first missing number, so a gap ends it:
    // with MorePasswords_0, _1 and _3 present, only the first two are read. A missing description
    // reads as empty.
    s.ExtraPasswords.clear();
    for (qsizetype n = 0;; ++n) {
        const std::optional<QByteArray> password = ini.value(kSection, morePasswordKey(n));
        if (!password) break;
        s.ExtraPasswords.append(
            ExtraPassword{*password, ini.readString(kSection, morePasswordDescriptionKey(n), {})});
    }
    s.MorePasswords = ini.readBool(kSection, "MorePasswords", d.MorePasswords);

    // ProtectionType is kept as read, even outside 0 to 2; protectionCode turns such a value into
    // Page.
    s.ProtectionType = ini.readInteger(kSection, "ProtectionType", d.ProtectionType);
    // Values that reach the pages are brought into their ranges.
    s.CookieDays = clampSetting("CookieDays", ini.readInteger(kSection, "CookieDays", d.CookieDays));
    s.PassCase = ini.readBool(kSection, "PassCase", d.PassCase);
    s.UserCase = ini.readBool(kSection, "UserCase", d.UserCase);
    s.Alert = ini.readBool(kSection, "Alert", d.Alert);
    s.EdtAlert = ini.readString(kSection, "EdtAlert", d.EdtAlert);
    s.Redirect = ini.readBool(kSection, "Redirect", d.Redirect);
    s.EdtRedirect = ini.readString(kSection, "EdtRedirect", d.EdtRedirect);
    s.DoubleBytes = ini.readBool(kSection, "DoubleBytes", d.DoubleBytes);
    s.CharsetIndex = ini.readInteger(kSection, "CharsetIndex", d.CharsetIndex);
    s.utf8 = ini.readBool(kSection, "utf8", d.utf8);
    s.Faster = ini.readBool(kSection, "Faster", d.Faster);
    s.RedirectTarget = ini.readString(kSection, "RedirectTarget", d.RedirectTarget);
    // A file value of 500 becomes 100 and -3 becomes 0, just as a CookieDays of 0 becomes 1.
    s.ErrorAttempts =
        clampSetting("ErrorAttempts", ini.readInteger(kSection, "ErrorAttempts", d.ErrorAttempts));

    s.RightClick = ini.readBool(kSection, "RightClick", d.RightClick);
    s.TextSelection = ini.readBool(kSection, "TextSelection", d.TextSelection);
    s.Link = ini.readBool(kSection, "Link", d.Link);
    s.Print = ini.readBool(kSection, "Print", d.Print);
    s.Offline = ini.readBool(kSection, "Offline", d.Offline);
    s.Xp2Mark = ini.readBool(kSection, "Xp2Mark", d.Xp2Mark);
    s.Refer = ini.readBool(kSection, "Refer", d.Refer);
    s.EdtRefer = ini.readString(kSection, "EdtRefer", d.EdtRefer);
    s.BlankOrRedirectTo = ini.readBool(kSection, "BlankOrRedirectTo", d.BlankOrRedirectTo);
    s.EdtRedirectTo = ini.readString(kSection, "EdtRedirectTo", d.EdtRedirectTo);
    s.Onload = ini.readBool(kSection, "Onload", d.Onload);
    s.Refresh = ini.readBool(kSection, "Refresh", d.Refresh);
    s.StopLoading = ini.readBool(kSection, "StopLoading", d.StopLoading);
    s.CopyHead = ini.readBool(kSection, "CopyHead", d.CopyHead);
    s.Yahoo = ini.readBool(kSection, "Yahoo", d.Yahoo);
    s.StandaloneLogin = ini.readBool(kSection, "StandaloneLogin", d.StandaloneLogin);
    s.DisableRememberUser = ini.readBool(kSection, "DisableRememberUser", d.DisableRememberUser);
    s.DisableRememberPass = ini.readBool(kSection, "DisableRememberPass", d.DisableRememberPass);

    // The counts give the template rows of the installation. The value held before loading is
    // passed as current, so an index beyond the rows leaves the earlier choice in place.
    s.SingleStyle = chooseTemplate(ini.readInteger(kSection, "SingleStyle", d.SingleStyle),
                                   s.SingleStyle, counts.single);
    s.MultiStyle = chooseTemplate(ini.readInteger(kSection, "MultiStyle", d.MultiStyle),
                                  s.MultiStyle, counts.multi);

    a.UserTemplate = ini.readString(kSection, "UserTemplate", ad.UserTemplate);
    a.RandomUser = ini.readBool(kSection, "RandomUser", ad.RandomUser);
    a.RandomUserCount = ini.readInteger(kSection, "RandomUserCount", ad.RandomUserCount);
    a.RandomUserLength = ini.readInteger(kSection, "RandomUserLength", ad.RandomUserLength);
    a.RandomPasswordLength =
        ini.readInteger(kSection, "RandomPasswordLength", ad.RandomPasswordLength);
    a.RandomUserChars = ini.readInteger(kSection, "RandomUserChars", ad.RandomUserChars);
    a.RandomUserCase = ini.readInteger(kSection, "RandomUserCase", ad.RandomUserCase);
    a.RandomPasswordChars = ini.readInteger(kSection, "RandomPasswordChars", ad.RandomPasswordChars);
    a.RandomPasswordCase = ini.readInteger(kSection, "RandomPasswordCase", ad.RandomPasswordCase);

    s.Encryption = ini.readInteger(kSection, "Encryption", d.Encryption);
    // The iteration count never drops below kStrongIterationsMinimum, whatever the file holds.
    s.StrongIterations = std::max(ini.readInteger(kSection, "StrongIterations", d.StrongIterations),
                                  kStrongIterationsMinimum);
    // A missing key, a key of the wrong length or a key with non-hexadecimal characters leaves the
    // field empty.
    s.StrongSalt = readKeyBytes(ini.readString(kSection, "StrongSalt", {}), kStrongSaltSize);
    s.PhpSiteId = readKeyBytes(ini.readString(kSection, "PhpSiteId", {}), kPhpSiteIdSize);
    s.PhpSecret = readKeyBytes(ini.readString(kSection, "PhpSecret", {}), kPhpSecretSize);
    s.CopyTitle = ini.readBool(kSection, "CopyTitle", d.CopyTitle);
}

// Starts from an empty IniFile, so the file holds only [SELVANE], and no MorePasswords_ key from
// an earlier, longer list survives.
Result<void> saveOptions(const QString& path, const OptionSettings& options) {
    IniFile ini;
    writeOptions(ini, options);
    return writeFileAtomically(path, ini.serialize());
}

// Only the first line of each key inside a matching section is replaced, and it is written as the
// trimmed key, '=' and the new value. Keys that are not found are inserted after the section's
// last key, and a section that is not found is appended at the end.
QByteArray SetIniValues(const QByteArray& text, const QByteArray& section,
                        const QList<std::pair<QByteArray, QByteArray>>& values) {
    // Lines end as the text's lines do: CR LF when any CR LF is present or when the text has no
    // line break at all (so an empty text gets CR LF), and LF otherwise.
    const QByteArray lineEnd = text.contains("\r\n") || !text.contains('\n') ? "\r\n" : "\n";
    QByteArrayList lines = text.isEmpty() ? QByteArrayList{} : text.split('\n');
    // Splitting "a\n" gives "a" and an empty tail; the tail is removed here, and the final line
    // break is restored after joining.
    const bool endsWithLine = text.endsWith('\n');
    if (endsWithLine)
        lines.removeLast();
    QList<bool> done(values.size(), false);
    bool inSection = false;
    qsizetype insertAt = -1;  // behind the section's last key
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        // The CR of a CR LF line is set aside for matching and put back on a replaced line.
        const bool cr = line.endsWith('\r');
        if (cr)
            line.chop(1);
        QByteArray trimmed = line.trimmed();
        // A UTF-8 byte order mark in front of the first header would otherwise hide its '['.
        if (i == 0 && trimmed.startsWith("\xEF\xBB\xBF"))
            trimmed = trimmed.mid(3);
        if (trimmed.startsWith('[')) {
            const qsizetype close = trimmed.indexOf(']');
            // Every header line ends the previous section, and a header of the wanted name, in any
            // case, starts it again; so when the section is written twice, keys are inserted after
            // the later copy.
            inSection =
                close > 0 &&
                trimmed.mid(1, close - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            if (inSection)
                insertAt = i + 1;
            continue;
        }
        // Blank lines and ';' lines do not move the insertion point, so new keys land before the
        // section's trailing blank lines and comments.
        if (!inSection || trimmed.isEmpty() || trimmed.startsWith(';'))
            continue;
        // Any other line of the section, with or without '=', counts as content that the new keys
        // go after.
        insertAt = i + 1;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        for (qsizetype v = 0; v < values.size(); ++v) {
            // done keeps a key from being replaced twice, so a second line with the same key stays
            // as it was.
            if (done[v] || key.compare(values[v].first, Qt::CaseInsensitive) != 0)
                continue;
            lines[i] = key + '=' + values[v].second + (cr ? "\r" : "");
            done[v] = true;
        }
    }
    QByteArrayList added;
    for (qsizetype v = 0; v < values.size(); ++v) {
        // Added lines get a CR only when the text uses CR LF, to match the '\n' join below.
        if (!done[v])
            added.append(values[v].first + '=' + values[v].second +
                         (lineEnd == "\r\n" ? "\r" : ""));
    }
    // With no such section, a blank line separates the new header from any non-blank text before
    // it, and the new keys follow the header.
    if (insertAt < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(lineEnd == "\r\n" ? "\r" : "");
        lines.append("[" + section + "]" + (lineEnd == "\r\n" ? "\r" : ""));
        insertAt = lines.size();
    }
    for (qsizetype a = 0; a < added.size(); ++a)
        lines.insert(insertAt + a, added[a]);
    QByteArray out = lines.join('\n');
    // A final line break is added when the text had one or when the inserted lines come last.
    // Example: "[A]\r\nx=1" with x=2 and y=3 gives "[A]\r\nx=2\ny=3\r\n".
    if (endsWithLine || insertAt + added.size() >= lines.size())
        out += '\n';
    return out;
}

// Writes only the three site keys back into a project file through SetIniValues, so the rest of
// the file keeps its bytes; the stamp read with those bytes is handed to the write as the expected
// one.
Result<void> keepSiteKeys(const QString& path, const LockSettings& settings) {
    const Result<FileSnapshot> file = readFileSnapshot(path);
    if (!file)
        return file.error();
    WriteOptions write;
    write.expected = file->stamp;
    const Result<FileStamp> written =
        writeFileAtomically(path,
                            SetIniValues(file->bytes, kSection,
                                         {{"StrongSalt", settings.StrongSalt.toHex()},
                                          {"PhpSiteId", settings.PhpSiteId.toHex()},
                                          {"PhpSecret", settings.PhpSecret.toHex()}}),
                            write);
    if (!written)
        return written.error();
    return {};
}

namespace {

void readSiteKeys(const IniFile& ini, const QByteArray& section, LockSettings& settings) {
    settings.StrongSalt = readKeyBytes(ini.readString(section, "StrongSalt", {}), kStrongSaltSize);
    settings.PhpSiteId = readKeyBytes(ini.readString(section, "PhpSiteId", {}), kPhpSiteIdSize);
    settings.PhpSecret = readKeyBytes(ini.readString(section, "PhpSecret", {}), kPhpSecretSize);
}

// The section of a site in the store: its folder's path could hold anything,
// and sections are matched without regard to case.
QByteArray siteSection(const QString& siteFolder) {
    // The first 32 hex digits of the SHA-256 of the encoded folder path: a lower-case name of
    // fixed length with no brackets or line breaks, and the same folder always maps to the same
    // section.
    return QCryptographicHash::hash(QFile::encodeName(siteFolder), QCryptographicHash::Sha256)
        .toHex()
        .left(32);
}

}  // namespace

// A store that is missing or cannot be read leaves the settings untouched, while a readable store
// without this site's section sets all three keys to empty.
void loadSiteKeys(const QString& storePath, const QString& siteFolder, LockSettings& settings) {
    const Result<QByteArray> bytes = readWholeFile(storePath);
    if (!bytes)
        return;
    readSiteKeys(IniFile::parse(*bytes), siteSection(siteFolder), settings);
}

Result<void> storeSiteKeys(const QString& storePath, const QString& siteFolder,
                           const LockSettings& settings) {
    // When the store cannot be read, as before its first write, the new file starts empty and
    // holds only this site's section. The folder path is written beside the keys because a hash
    // cannot be turned back into it.
    QDir().mkpath(QFileInfo(storePath).absolutePath());
    const Result<QByteArray> bytes = readWholeFile(storePath);
    IniFile ini = bytes ? IniFile::parse(*bytes) : IniFile{};
    const QByteArray section = siteSection(siteFolder);
    ini.writeString(section, "Folder", QFile::encodeName(siteFolder));
    ini.writeString(section, "StrongSalt", settings.StrongSalt.toHex());
    ini.writeString(section, "PhpSiteId", settings.PhpSiteId.toHex());
    ini.writeString(section, "PhpSecret", settings.PhpSecret.toHex());
    // The keys open the site's remembered logins: the file is its owner's alone.
    WriteOptions write;
    write.newFileMode = 0600;
    const Result<FileStamp> written = writeFileAtomically(storePath, ini.serialize(), write);
    if (!written)
        return written.error();
    return {};
}

// With no path, the installation's config file is tried first and then its default file; if
// neither exists, the function returns false without a message. A named file that is missing or
// cannot be read is reported through ui and returns false.
bool loadOptions(const QString& path, OptionSettings& options, const InstallFolder& installFolder,
                 UserInteraction& ui, TemplateCounts counts) {
    QString file = path;
    if (file.isEmpty()) {
        if (QFileInfo::exists(installFolder.configIni())) {
            file = installFolder.configIni();
        } else if (QFileInfo::exists(installFolder.defaultIni())) {
            file = installFolder.defaultIni();
        } else {
            return false;
        }
    } else if (!QFileInfo::exists(file)) {
        ui.notify(MessageIcon::Error, QStringLiteral("Config File Not Found: ") + path);
        return false;
    }

    const Result<QByteArray> bytes = readTextFile(file);
    if (!bytes) {
        ui.notify(MessageIcon::Error, bytes.errorMessage());
        return false;
    }
    // Values are read here as they stand, without CheckOptionsSection, so a value that cannot be
    // read quietly takes its default.
    readOptions(IniFile::parse(*bytes), options, counts);
    return true;
}

}  // namespace selvane
