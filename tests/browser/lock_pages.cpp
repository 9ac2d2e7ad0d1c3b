// Locks HTML pages with the engine for the browser tests. Reads a JSON list of
// jobs (page, password, mode, protection type, template and settings) from the
// file named by its argument and prints, as JSON, whether each page was written,
// the messages the engine showed and how long locking took.
#include "base/UserInteraction.h"
#include "engine/EncryptHtml.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace selvane;

namespace {

// Records every message; the pages of a test are never locked before.
class RecordingInteraction : public UserInteraction {
public:
    // Keeps only the text; answering Ok to every message, questions included, lets a job run to
    // its end without input.
    Reply message(MessageIcon, const QString&, const QString& text, MessageButtons) override {
        messages.append(text);
        return Reply::Ok;
    }
    // Records the question with its page path and always answers Skip.
    LockedBeforeReply askLockedBefore(const QString& pagePath) override {
        messages.append(QString(QStringLiteral("locked before: ") + pagePath));
        return LockedBeforeReply{LockedBeforeReply::Action::Skip, false};
    }
    // The error text is kept, and the same fixed reply is given every time.
    RestoreErrorReply reportRestoreError(const QString& errorText) override {
        messages.append(errorText);
        return RestoreErrorReply{true, false};
    }
    // Texts in the order the engine produced them, printed as the job's messages array.
    QJsonArray messages;
};

// Texts of the settings travel as Latin-1, one character a byte.
QByteArray bytesOf(const QJsonValue& value) {
    // toLatin1 maps characters up to U+00FF to one byte each; characters beyond that do not
    // survive, so test texts must stay within Latin-1.
    return value.toString().toLatin1();
}

// Starts from LockSettings' defaults and overwrites only the keys present, so a job lists just
// what it changes. A key set to null counts as present and gives false, 0 or an empty text.
LockSettings settingsFrom(const QJsonObject& json) {
    LockSettings s;
    const auto flag = [&json](const char* key, bool& field) {
        const QJsonValue value = json.value(QLatin1String(key));
        if (!value.isUndefined()) field = value.toBool();
    };
    const auto number = [&json](const char* key, int& field) {
        const QJsonValue value = json.value(QLatin1String(key));
        if (!value.isUndefined()) field = value.toInt();
    };
    const auto text = [&json](const char* key, QByteArray& field) {
        const QJsonValue value = json.value(QLatin1String(key));
        if (!value.isUndefined()) field = bytesOf(value);
    };
    flag("MorePasswords", s.MorePasswords);
    flag("PassCase", s.PassCase);
    flag("UserCase", s.UserCase);
    number("CookieDays", s.CookieDays);
    flag("Alert", s.Alert);
    text("EdtAlert", s.EdtAlert);
    flag("Redirect", s.Redirect);
    text("EdtRedirect", s.EdtRedirect);
    number("ErrorAttempts", s.ErrorAttempts);
    text("RedirectTarget", s.RedirectTarget);
    flag("Faster", s.Faster);
    flag("DoubleBytes", s.DoubleBytes);
    number("CharsetIndex", s.CharsetIndex);
    flag("Xp2Mark", s.Xp2Mark);
    flag("Onload", s.Onload);
    flag("CopyHead", s.CopyHead);
    flag("DisableRememberUser", s.DisableRememberUser);
    flag("DisableRememberPass", s.DisableRememberPass);
    flag("Print", s.Print);
    flag("Offline", s.Offline);
    flag("Refer", s.Refer);
    text("EdtRefer", s.EdtRefer);
    flag("BlankOrRedirectTo", s.BlankOrRedirectTo);
    text("EdtRedirectTo", s.EdtRedirectTo);
    flag("Refresh", s.Refresh);
    flag("StopLoading", s.StopLoading);
    flag("Yahoo", s.Yahoo);
    flag("StandaloneLogin", s.StandaloneLogin);
    // The restrictions would get in the way of driving the page.
    s.RightClick = json.value(QLatin1String("RightClick")).toBool(false);
    s.TextSelection = json.value(QLatin1String("TextSelection")).toBool(false);
    s.Link = json.value(QLatin1String("Link")).toBool(false);
    for (const QJsonValue& extra : json.value(QLatin1String("ExtraPasswords")).toArray()) {
        s.ExtraPasswords.append(ExtraPassword{bytesOf(extra), {}});
    }
    // Each user is a [name, password] array; a missing position yields an undefined value and so
    // an empty text.
    for (const QJsonValue& user : json.value(QLatin1String("UserChain")).toArray()) {
        const QJsonArray pair = user.toArray();
        s.UserChain.append(TUserList{bytesOf(pair.at(0)), bytesOf(pair.at(1)), {}, {}, {}});
    }
    return s;
}

// Any other name, a missing one included, selects Page protection.
ProtectionType protectionTypeOf(const QString& name) {
    if (name == QLatin1String("session")) return ProtectionType::Session;
    if (name == QLatin1String("cookie")) return ProtectionType::Cookie;
    return ProtectionType::Page;
}

}  // namespace

int main(int argc, char** argv) {
    // Exit code 2 marks a usage or file error; each job's outcome is reported in the JSON instead.
    if (argc != 2) {
        std::fputs("usage: lock_pages JOBS.json\n", stderr);
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fputs("cannot read the jobs file\n", stderr);
        return 2;
    }
    // Text that is not a JSON array gives an empty array, so the program prints [] and still exits
    // with 0.
    const QJsonArray jobs = QJsonDocument::fromJson(file.readAll()).array();

    QJsonArray results;
    for (const QJsonValue& value : jobs) {
        const QJsonObject job = value.toObject();
        const LockSettings settings = settingsFrom(job.value(QLatin1String("settings")).toObject());
        HtmlPageRequest request;
        request.pagePath = job.value(QLatin1String("page")).toString();
        request.password = bytesOf(job.value(QLatin1String("password")));
        // Only the exact text multi selects multi-user mode.
        request.lockMode = job.value(QLatin1String("mode")).toString() == QLatin1String("multi")
                               ? LockMode::MultiUser
                               : LockMode::Single;
        request.protectionType = protectionTypeOf(job.value(QLatin1String("type")).toString());
        request.TemplatePath = job.value(QLatin1String("template")).toString();
        // A backup is made unless the job sets backup to false.
        request.MakeBackup = job.value(QLatin1String("backup")).toBool(true);

        LockJobState state;
        // A fresh interaction per job keeps each job's messages apart from the next.
        RecordingInteraction interaction;
        QElapsedTimer timer;
        timer.start();
        const bool written = EncryptHtmlFile(settings, request, state, interaction);
        results.append(QJsonObject{{QStringLiteral("page"), request.pagePath},
                                   {QStringLiteral("written"), written},
                                   {QStringLiteral("milliseconds"), timer.elapsed()},
                                   {QStringLiteral("messages"), interaction.messages}});
    }
    // Compact JSON is written raw to stdout, with no trailing newline.
    const QByteArray json = QJsonDocument(results).toJson(QJsonDocument::Compact);
    std::fwrite(json.constData(), 1, static_cast<std::size_t>(json.size()), stdout);
    return 0;
}
