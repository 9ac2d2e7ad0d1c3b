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
#include <memory>
#include <cctype>
#include <cstring>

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

// Where `lowercaseText`, which begins with no letter, first stands in the
// text from `from` on, in any letter case of ASCII letters: where it stands in
// the lowercased text, without a lowercased copy of a whole page.
qsizetype indexOfLowercase(QByteArrayView text, QByteArrayView lowercaseText, qsizetype from = 0) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const char first = lowercaseText.front();
    for (qsizetype at = text.indexOf(first, from); at >= 0; at = text.indexOf(first, at + 1)) {
        if (at + lowercaseText.size() > text.size()) return -1;
        qsizetype k = 1;
        while (k < lowercaseText.size() && lower(text[at + k]) == lowercaseText[k]) ++k;
        if (k == lowercaseText.size()) return at;
    }
    return -1;
}

// A strong page's login script, by AssembleLockedPage, when its data element
// is `before` + the content's base64 + `after`: the page is assembled around a
// place that stands for the base64 and is cut there. The assembly looks for
// tags and placeholders, which all hold "<" or "#": in base64 or across its
// quotes none can begin, so the pieces join to the page assembled whole.
// The place holds a zero byte, which the template (cut at its first) cannot,
// and "<", which the head copy never copies (its titles and attribute values
// are escaped): its first occurrence is the data element's, at the start of
// the login script.
constexpr char kContentPlace[] = "\0<#STRONGCONTENT>\0";

// The built-in texts that strong-login.js shows itself.
const QList<QByteArray> kStrongScriptTexts = {"noWebCrypto", "noSecureConnection", "serviceWorkersRefused",
                                              "linkTakenBack"};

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
                                  const QByteArray& dataElement, const QByteArray& language) {
    const int cookieDays = std::clamp(settings.CookieDays, 0, 10000);
    const LoginTexts texts = LoginTexts::forLanguage(language);
    QByteArray script = dataElement;
    script += "\r\n<script>\r\nvar qvConfig={protection:" + QByteArray::number(protectionIndex(protectionType)) +
              ",cookieDays:" + QByteArray::number(cookieDays) +
              ",standalone:" + (standalone ? "true" : "false") +
              ",focus:'" + (lockMode == LockMode::MultiUser ? "qvusr" : "qvpwd") + "'" +
              ",message:\"" + WrongPasswordLiteral(settings, texts) + "\"" +
              ",alert:\"" + AlertLiteral(settings, texts) + "\"" +
              ",texts:" + texts.scriptObject(kStrongScriptTexts) + "};\r\n" +
              // The data element is the one right before this script, whatever
              // else on the page has its id.
              "qvConfig.data=document.currentScript&&document.currentScript.previousElementSibling;\r\n";
    script += WrongPasswordFunction(settings, texts);
    script += InlineMessageFunction();
    script += "\r\n";
    script += pagescript::strong_login_js();
    script += "</script>\r\n";
    return script;
}

QByteArray StrongHeadCopy(const QByteArray& pageBytes, bool copyTitle) {
    if (pageBytes.startsWith("\xFF\xFE") || pageBytes.startsWith("\xFE\xFF"))
        return {};
    const qsizetype open = indexOfLowercase(pageBytes, "<head");
    if (open < 0 ||
        (open + 5 < pageBytes.size() && pageBytes[open + 5] != '>' && !isHtmlSpace(pageBytes[open + 5])))
        return {};
    const qsizetype start = pageBytes.indexOf('>', open);
    const qsizetype close = start < 0 ? -1 : indexOfLowercase(pageBytes, "</head>", start);
    if (start < 0 || close < 0)
        return {};

    QByteArray copy;
    qsizetype at = start + 1;
    while (at < close) {
        const qsizetype tag = pageBytes.indexOf('<', at);
        if (tag < 0 || tag >= close)
            break;
        if (pageBytes.mid(tag, 4) == "<!--") {
            const qsizetype end = pageBytes.indexOf("-->", tag + 4);
            at = end < 0 ? close : end + 3;
            continue;
        }
        qsizetype nameEnd = tag + 1;
        while (nameEnd < close && std::isalnum(static_cast<unsigned char>(pageBytes[nameEnd])))
            ++nameEnd;
        const QByteArray name = pageBytes.mid(tag + 1, nameEnd - tag - 1).toLower();
        const qsizetype tagEnd = pageBytes.indexOf('>', nameEnd);
        if (tagEnd < 0)
            break;
        at = tagEnd + 1;
        if (name == "script" || name == "style" || name == "noscript" || name == "template" ||
            name == "title" || name == "textarea" || name == "xmp") {
            // Text elements: their text is never markup; only a title is kept.
            const qsizetype end = indexOfLowercase(pageBytes, QByteArray("</" + name), at);
            const QByteArray text = pageBytes.mid(at, (end < 0 ? close : end) - at);
            if (name == "title" && copyTitle)
                copy += "<title>" + QByteArray(text).replace('<', "&lt;") + "</title>";
            if (end < 0)
                break;
            const qsizetype endClose = pageBytes.indexOf('>', end);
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
    const QByteArray place = QByteArray::fromRawData(kContentPlace, sizeof kContentPlace - 1);
    const auto assemble = [&](const StrongDataElement& element,
                              bool loginPageOfStandalone) -> Result<StrongPageText> {
        parts.loginScript = BuildStrongLoginScript(settings, lockMode, protectionType, loginPageOfStandalone,
                                                   element.before + place + element.after, parts.language);
        std::optional<StrongPageText> page =
            StrongPageText::around(AssembleLockedPage(templateText, parts, settings, lockMode), place, element.middle);
        if (!page) return Error{QStringLiteral("The locked page could not be made.")};
        return *std::move(page);
    };

    StrongLockedFiles files;
    const Result<StrongDataElement> original =
        MakeStrongDataElement(keyring, pageBytes, charset, afterContent, siteWorker);
    if (!original) return original.error();
    if (!standalone) {
        Result<StrongPageText> page = assemble(*original, false);
        if (!page) return page.error();
        files.page = std::move(page).value();
        return files;
    }

    // The content file is a strong page of the original; the login page holds
    // only the way to it, so neither file shows the page in clear.
    const QFileInfo info(pagePath);
    const QString name = ContentFileName(info.fileName(), StandaloneRunValuesOfThisRun());
    files.contentFilePath = info.absolutePath() + QLatin1Char('/') + name;
    Result<StrongPageText> contentFile = assemble(*original, false);
    if (!contentFile) return contentFile.error();
    files.contentFile = std::move(contentFile).value();
    const Result<StrongDataElement> redirect =
        MakeStrongDataElement(keyring, StrongRedirectPage(name), "utf-8", {}, siteWorker);
    if (!redirect) return redirect.error();
    Result<StrongPageText> page = assemble(*redirect, true);
    if (!page) return page.error();
    files.page = std::move(page).value();
    return files;
}

bool MakeStrongHtml(const LockSettings& settings, const HtmlPageRequest& request, const HtmlLockSource& source,
                    LockedHtml& locked, UserInteraction& interaction) {
    if (request.strongKeys == nullptr) {
        ReportPageNotLocked(interaction, source.pagePath, QStringLiteral("Strong encryption needs the job's keys."));
        return false;
    }
    // Strong pages carry the page's bytes as they were read, byte for byte; a
    // text decoded from them is not needed.
    source.page = {};
    const Result<QByteArray> templateBytes = readWholeFile(request.TemplatePath);
    Result<StrongLockedFiles> built = BuildStrongLockedFiles(
        settings, *request.strongKeys, source.targetPath, source.bytes, templateBytes ? *templateBytes : QByteArray(),
        request.lockMode, request.protectionType, request.siteWorker);
    if (!built) {
        ReportPageNotLocked(interaction, source.pagePath, built.errorMessage());
        return false;
    }
    // Encrypted as they are written, from the source's bytes.
    const auto files = std::make_shared<const StrongLockedFiles>(std::move(built).value());
    locked.pageBlocks = [files](const std::function<bool(QByteArrayView)>& write) {
        return files->page.writeTo(write);
    };
    locked.pageEquals = [files](QByteArrayView bytes) { return files->page.equals(bytes); };
    if (files->contentFile) {
        locked.contentFilePath = files->contentFilePath;
        locked.contentFileBlocks = [files](const std::function<bool(QByteArrayView)>& write) {
            return files->contentFile->writeTo(write);
        };
    }
    return true;
}

}  // namespace selvane
