#include "cli/PasswordSource.h"

#include "base/TextFile.h"
#include "base/TextLines.h"
#include "jobs/LockJobCheck.h"

#include <QFile>
#include <QStringDecoder>

namespace selvane::cli {

namespace {

constexpr qint64 kPasswordFileLimit = 64 * 1024;

QByteArray firstLine(QByteArray text) {
    const qsizetype end = text.indexOf('\n');
    if (end >= 0) text.truncate(end);
    while (text.endsWith('\r')) text.chop(1);
    return text;
}

// The first line of the password file, without its line break. The file is
// read as the settings files are: a UTF-8 byte-order mark is no part of the
// password, and UTF-16 text is refused.
Result<QByteArray> readPasswordFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Error{QStringLiteral("Cannot read the password file %1: %2").arg(path, file.errorString())};
    }
    // One byte more than the limit tells a longer file, which is refused
    // rather than cut at a place that may lie inside its first line.
    const QByteArray bytes = file.read(kPasswordFileLimit + 1);
    if (bytes.size() > kPasswordFileLimit) {
        return Error{QStringLiteral("The password file %1 is longer than %2 KB; it should hold the password on "
                                    "its first line. Nothing was done.")
                         .arg(path)
                         .arg(kPasswordFileLimit / 1024)};
    }
    const Result<QByteArray> text = textFileContent(bytes, path);
    if (!text) return text.error();
    QByteArray line = firstLine(*text);
    if (line.startsWith("\xEF\xBB\xBF")) line.remove(0, 3);
    return line;
}

Result<QByteArray> readPasswordVariable(const QString& name) {
    if (!qEnvironmentVariableIsSet(name.toLocal8Bit().constData())) {
        return Error{QStringLiteral("The environment variable %1 is not set.").arg(name)};
    }
    return firstLine(qgetenv(name.toLocal8Bit().constData()));
}

Result<QByteArray> promptPassword(const CliContext& context, bool confirm) {
    if (!context.readSecret) {
        return Error{QStringLiteral("No terminal to ask the password on.")};
    }
    const std::optional<QByteArray> first = context.readSecret(QStringLiteral("Password: "));
    if (!first) return Error{QStringLiteral("No password was typed.")};
    if (confirm) {
        const std::optional<QByteArray> again = context.readSecret(QStringLiteral("Password again: "));
        if (!again) return Error{QStringLiteral("No password was typed.")};
        if (firstLine(*again) != firstLine(*first)) {
            return Error{QStringLiteral("The two passwords differ; nothing was locked.")};
        }
    }
    return firstLine(*first);
}

}  // namespace

Result<std::optional<QByteArray>> readPassword(const PasswordSources& sources,
                                               const CliContext& context, bool confirm) {
    Result<QByteArray> password = Error{};
    if (!sources.file.isEmpty()) {
        password = readPasswordFile(sources.file);
    } else if (!sources.environmentVariable.isEmpty()) {
        password = readPasswordVariable(sources.environmentVariable);
    } else if (sources.prompt) {
        password = promptPassword(context, confirm);
    } else {
        return std::optional<QByteArray>();
    }
    if (!password) return password.error();
    // Passwords are UTF-8 text; each kind of page gets the password in the
    // form its login receives.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Converting the decoded data is what runs the decoder and sets its error.
    [[maybe_unused]] const QString text = utf8.decode(*password);
    const QString where = !sources.file.isEmpty() ? QStringLiteral("The password file ") + sources.file
                          : !sources.environmentVariable.isEmpty()
                              ? QStringLiteral("The environment variable ") + sources.environmentVariable
                              : QStringLiteral("The typed password");
    if (utf8.hasError()) {
        return Error{where + QStringLiteral(" is not UTF-8 text. Please give the password as UTF-8.")};
    }
    // The page password is trimmed of blanks; what is left must be typeable.
    if (const QString c = ControlCharacterIn(trimBlanks(*password)); !c.isEmpty()) {
        return Error{where + QStringLiteral(" holds a control character (%1) in its password, which nobody can "
                                           "type into a login form. Nothing was done.")
                                 .arg(c)};
    }
    return std::optional<QByteArray>(*password);
}

}  // namespace selvane::cli
