#include "engine/StrongHtml.h"

#include "engine/PageScriptFiles.h"
#include "engine/EncryptHtml.h"
#include "engine/LoginScript.h"
#include "engine/OptionScripts.h"
#include "engine/PageLanguage.h"
#include "engine/StandaloneLogin.h"

#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace selvane {

namespace {

int protectionIndex(ProtectionType type) {
    switch (type) {
        case ProtectionType::Session:
            return 1;
        case ProtectionType::Cookie:
            return 2;
        case ProtectionType::Page:
            break;
    }
    return 0;
}

}  // namespace

QByteArray BuildStrongLoginScript(const LockSettings& settings, LockMode lockMode,
                                  ProtectionType protectionType, bool standalone,
                                  const QByteArray& dataElement) {
    const int cookieDays = std::clamp(settings.CookieDays, 0, 10000);
    QByteArray script = dataElement;
    script += "\r\n<script>\r\nvar qvConfig={protection:" + QByteArray::number(protectionIndex(protectionType)) +
              ",cookieDays:" + QByteArray::number(cookieDays) +
              ",standalone:" + (standalone ? "true" : "false") +
              ",focus:'" + (lockMode == LockMode::MultiUser ? "qvusr" : "qvpwd") + "'" +
              ",message:\"" + EscapeForScriptString(WrongPasswordText(settings)) + "\"};\r\n";
    script += WrongPasswordFunction(settings);
    script += InlineMessageFunction();
    script += "\r\n";
    script += pagescript::strong_login_js();
    script += "</script>\r\n";
    return script;
}

QByteArray StrongHeadCopy(const QByteArray& pageBytes, bool copyTitle) {
    if (pageBytes.startsWith("\xFF\xFE") || pageBytes.startsWith("\xFE\xFF")) return {};
    const QByteArray lower = pageBytes.toLower();
    const qsizetype open = lower.indexOf("<head>");
    const qsizetype close = lower.indexOf("</head>");
    if (open < 0 || close < 0 || open >= close) return {};
    QByteArray head = pageBytes.mid(open + 6, close - open - 6);
    if (!copyTitle) {
        const QByteArray headLower = head.toLower();
        const qsizetype title = headLower.indexOf("<title");
        const qsizetype titleEnd = title < 0 ? -1 : headLower.indexOf("</title>", title);
        if (titleEnd >= 0) head.remove(title, titleEnd + 8 - title);
    }
    return head;
}

QByteArray StrongRedirectPage(const QString& contentFileName) {
    // Percent-encoded, the name is safe both in the script string and in the link.
    const QByteArray address = QUrl::toPercentEncoding(contentFileName);
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title></title></head><body>"
           "<script>location.replace(\"" + address + "\"+location.search);</script>"
           "<p>If the page does not open by itself, please <a href=\"" + address +
           "\">click here</a>.</p></body></html>";
}

Result<StrongLockedFiles> BuildStrongLockedFiles(const LockSettings& settings, const StrongKeyring& keyring,
                                                 const QString& pagePath, const QByteArray& pageBytes,
                                                 const QByteArray& templateText, LockMode lockMode,
                                                 ProtectionType protectionType) {
    const QByteArray charset = strongPageCharset(pageBytes, settings);
    const QByteArray afterContent = ContentOptionBlock(settings);
    const bool standalone = UsesStandaloneLogin(settings, pagePath);

    LockedPageParts parts;
    if (settings.CopyHead) parts.headCopy = StrongHeadCopy(pageBytes, settings.CopyTitle);
    parts.pageOptionBlock = PageOptionBlock(settings);
    parts.language = PageLanguage(pageBytes);
    const auto assemble = [&](const QByteArray& dataElement, bool loginPageOfStandalone) {
        parts.loginScript =
            BuildStrongLoginScript(settings, lockMode, protectionType, loginPageOfStandalone, dataElement);
        return AssembleLockedPage(templateText, parts, settings, lockMode);
    };

    StrongLockedFiles files;
    const Result<QByteArray> original = BuildStrongDataElement(keyring, pageBytes, charset, afterContent);
    if (!original) return original.error();
    if (!standalone) {
        files.page = assemble(*original, false);
        return files;
    }

    // The content file is a strong page of the original; the login page holds
    // only the way to it, so neither file shows the page in clear.
    const QFileInfo info(pagePath);
    const QString name = ContentFileName(info.fileName(), StandaloneRunValuesOfThisRun());
    files.contentFilePath = info.absolutePath() + QLatin1Char('/') + name;
    files.contentFile = assemble(*original, false);
    const Result<QByteArray> redirect = BuildStrongDataElement(keyring, StrongRedirectPage(name), "utf-8", {});
    if (!redirect) return redirect.error();
    files.page = assemble(*redirect, true);
    return files;
}

}  // namespace selvane
