#include "engine/StrongHtml.h"

#include "base/FileIo.h"
#include "engine/PageScriptFiles.h"
#include "engine/EncryptHtml.h"
#include "engine/LoginScript.h"
#include "engine/OptionScripts.h"
#include "engine/PageLanguage.h"
#include "engine/StandaloneLogin.h"

#include <QFileInfo>
#include <QMap>
#include <QUrl>

#include <algorithm>
#include <cctype>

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

bool isHtmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The attributes of a tag (the text between its name and its ">"), by lower-
// cased name; the first of a name counts, as in a browser.
using HeadAttributes = QMap<QByteArray, QByteArray>;
HeadAttributes headAttributes(const QByteArray& text) {
    HeadAttributes attributes;
    qsizetype at = 0;
    while (at < text.size()) {
        while (at < text.size() && (isHtmlSpace(text[at]) || text[at] == '/'))
            ++at;
        const qsizetype nameStart = at;
        while (at < text.size() && !isHtmlSpace(text[at]) && text[at] != '=' && text[at] != '/')
            ++at;
        const QByteArray name = text.mid(nameStart, at - nameStart).toLower();
        while (at < text.size() && isHtmlSpace(text[at]))
            ++at;
        QByteArray value;
        if (at < text.size() && text[at] == '=') {
            ++at;
            while (at < text.size() && isHtmlSpace(text[at]))
                ++at;
            if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
                const char quote = text[at];
                const qsizetype end = text.indexOf(quote, at + 1);
                value = text.mid(at + 1, (end < 0 ? text.size() : end) - at - 1);
                at = end < 0 ? text.size() : end + 1;
            } else {
                const qsizetype valueStart = at;
                while (at < text.size() && !isHtmlSpace(text[at]))
                    ++at;
                value = text.mid(valueStart, at - valueStart);
            }
        }
        if (!name.isEmpty() && !attributes.contains(name))
            attributes.insert(name, value);
        if (name.isEmpty() && at < text.size())
            ++at;
    }
    return attributes;
}

// An attribute value written again between double quotes: nothing in it can
// end the attribute or open a tag.
QByteArray attributeText(QByteArray value) {
    return value.replace('"', "&quot;").replace('<', "&lt;").replace('>', "&gt;");
}

bool isIconRelation(const QByteArray& rel) {
    for (const QByteArray& word : rel.toLower().simplified().split(' ')) {
        if (word == "icon" || word == "apple-touch-icon" || word == "mask-icon")
            return true;
    }
    return false;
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
              ",message:\"" + EscapeForScriptString(WrongPasswordText(settings)) + "\"};\r\n" +
              // The data element is the one right before this script, whatever
              // else on the page has its id.
              "qvConfig.data=document.currentScript&&document.currentScript.previousElementSibling;\r\n";
    script += WrongPasswordFunction(settings);
    script += InlineMessageFunction();
    script += "\r\n";
    script += pagescript::strong_login_js();
    script += "</script>\r\n";
    return script;
}

QByteArray StrongHeadCopy(const QByteArray& pageBytes, bool copyTitle) {
    if (pageBytes.startsWith("\xFF\xFE") || pageBytes.startsWith("\xFE\xFF"))
        return {};
    const QByteArray lower = pageBytes.toLower();
    const qsizetype open = lower.indexOf("<head");
    if (open < 0 ||
        (open + 5 < lower.size() && lower[open + 5] != '>' && !isHtmlSpace(lower[open + 5])))
        return {};
    const qsizetype start = lower.indexOf('>', open);
    const qsizetype close = lower.indexOf("</head>", start);
    if (start < 0 || close < 0)
        return {};

    QByteArray copy;
    qsizetype at = start + 1;
    while (at < close) {
        const qsizetype tag = lower.indexOf('<', at);
        if (tag < 0 || tag >= close)
            break;
        if (lower.mid(tag, 4) == "<!--") {
            const qsizetype end = lower.indexOf("-->", tag + 4);
            at = end < 0 ? close : end + 3;
            continue;
        }
        qsizetype nameEnd = tag + 1;
        while (nameEnd < close && std::isalnum(static_cast<unsigned char>(lower[nameEnd])))
            ++nameEnd;
        const QByteArray name = lower.mid(tag + 1, nameEnd - tag - 1);
        const qsizetype tagEnd = lower.indexOf('>', nameEnd);
        if (tagEnd < 0)
            break;
        at = tagEnd + 1;
        if (name == "script" || name == "style" || name == "noscript" || name == "template" ||
            name == "title" || name == "textarea" || name == "xmp") {
            // Text elements: their text is never markup; only a title is kept.
            const qsizetype end = lower.indexOf(QByteArray("</" + name), at);
            const QByteArray text = pageBytes.mid(at, (end < 0 ? close : end) - at);
            if (name == "title" && copyTitle)
                copy += "<title>" + QByteArray(text).replace('<', "&lt;") + "</title>";
            if (end < 0)
                break;
            const qsizetype endClose = lower.indexOf('>', end);
            at = endClose < 0 ? close : endClose + 1;
            continue;
        }
        const HeadAttributes attributes = headAttributes(pageBytes.mid(nameEnd, tagEnd - nameEnd));
        if (name == "meta") {
            const QByteArray metaName = attributes.value("name").toLower();
            if (attributes.contains("charset")) {
                copy += "<meta charset=\"" + attributeText(attributes.value("charset")) + "\">";
            } else if (attributes.value("http-equiv").toLower() == "content-type") {
                copy += "<meta http-equiv=\"Content-Type\" content=\"" +
                        attributeText(attributes.value("content")) + "\">";
            } else if (metaName == "viewport") {
                copy += "<meta name=\"viewport\" content=\"" +
                        attributeText(attributes.value("content")) + "\">";
            }
        } else if (name == "link" && isIconRelation(attributes.value("rel"))) {
            copy += "<link rel=\"" + attributeText(attributes.value("rel")) + "\"";
            for (const char* kept : {"href", "sizes", "type"}) {
                if (attributes.contains(kept))
                    copy += QByteArray(" ") + kept + "=\"" + attributeText(attributes.value(kept)) +
                            "\"";
            }
            copy += ">";
        }
    }
    return copy;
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
                                                 ProtectionType protectionType, const QByteArray& siteWorker) {
    const QByteArray charset = strongPageCharset(pageBytes, settings);
    const QByteArray afterContent = ContentOptionBlock(settings);
    const bool standalone = UsesStandaloneLogin(settings, pagePath);

    LockedPageParts parts;
    parts.loginHead = LoginPageHead(true);
    if (settings.CopyHead) parts.headCopy = StrongHeadCopy(pageBytes, settings.CopyTitle);
    parts.pageOptionBlock = PageOptionBlock(settings);
    parts.language = PageLanguage(pageBytes);
    const auto assemble = [&](const QByteArray& dataElement, bool loginPageOfStandalone) {
        parts.loginScript =
            BuildStrongLoginScript(settings, lockMode, protectionType, loginPageOfStandalone, dataElement);
        return AssembleLockedPage(templateText, parts, settings, lockMode);
    };

    StrongLockedFiles files;
    const Result<QByteArray> original = BuildStrongDataElement(keyring, pageBytes, charset, afterContent, siteWorker);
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
    const Result<QByteArray> redirect = BuildStrongDataElement(keyring, StrongRedirectPage(name), "utf-8", {}, siteWorker);
    if (!redirect) return redirect.error();
    files.page = assemble(*redirect, true);
    return files;
}

bool MakeStrongHtml(const LockSettings& settings, const HtmlPageRequest& request, const HtmlLockSource& source,
                    LockedHtml& locked, UserInteraction& interaction) {
    if (request.strongKeys == nullptr) {
        ReportPageNotLocked(interaction, source.pagePath, QStringLiteral("Strong encryption needs the job's keys."));
        return false;
    }
    // Strong pages carry the page's bytes as they were read, byte for byte.
    const Result<QByteArray> templateBytes = readWholeFile(request.TemplatePath);
    Result<StrongLockedFiles> files = BuildStrongLockedFiles(
        settings, *request.strongKeys, source.targetPath, source.bytes, templateBytes ? *templateBytes : QByteArray(),
        request.lockMode, request.protectionType, request.siteWorker);
    if (!files) {
        ReportPageNotLocked(interaction, source.pagePath, files.errorMessage());
        return false;
    }
    locked.page = std::move(files->page);
    locked.contentFilePath = std::move(files->contentFilePath);
    locked.contentFile = std::move(files->contentFile);
    return true;
}

}  // namespace selvane
