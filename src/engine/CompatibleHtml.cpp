#include "engine/CompatibleHtml.h"

#include "base/FileIo.h"
#include "engine/ContentCipher.h"
#include "engine/HtmlTags.h"
#include "engine/LoginScript.h"
#include "engine/NumericReferences.h"
#include "engine/OptionScripts.h"
#include "engine/PageLanguage.h"
#include "engine/PasswordCode.h"
#include "engine/PasswordForms.h"
#include "engine/StandaloneLogin.h"

#include <QFileInfo>

#include <memory>

namespace selvane {

namespace {

constexpr const char* kYahooNotices[] = {
    "This file is not intended to be viewed directly using a web browser.  To create a viewable "
    "file, use the <b>Preview in Browser</b> or <b>Publish to Yahoo! Web Hosting</b> commands "
    "from within Yahoo! SiteBuilder.",
    "This file is not intended to be viewed directly using a web browser.  To create a viewable "
    "file, use the <b>Preview in Browser</b> or <b>Publish to Yahoo Web Hosting</b> commands "
    "from within Yahoo SiteBuilder.",
};

// Text between the first "<head>" and the first "</head>" of the content.
QByteArrayView headOf(QByteArrayView content) {
    const qsizetype open = FindTag(content, "<head>");
    if (open < 0) return {};
    const qsizetype close = FindTag(content, "</head>");
    if (close < 0 || open >= close) return {};
    return content.sliced(open + 6, close - open - 6);
}

// Removes every element `tag` (its start tag to its end tag, in any letter
// case) from a head copy.
QByteArray withoutElements(const QByteArray& head, const QByteArray& tag) {
    QByteArray out = head;
    const QByteArray open = "<" + tag;
    const QByteArray close = "</" + tag + ">";
    qsizetype from = 0;
    while (true) {
        qsizetype at = FindTag(out, open, from);
        while (at >= 0 && at + open.size() < out.size()) {
            const char next = out.at(at + open.size());
            if (next == '>' || next == ' ' || next == '\t' || next == '\r' || next == '\n' || next == '/') break;
            at = FindTag(out, open, at + 1);
        }
        if (at < 0) return out;
        const qsizetype end = FindTag(out, close, at);
        if (end < 0) return out.left(at);
        out.remove(at, end + close.size() - at);
        from = at;
    }
}

// Characters of a page converted from UTF-8 or UTF-16 written as references, so
// the head copy shows the same under any character set the page declares.
QByteArray referencesForHighBytes(const QByteArray& text) {
    QByteArray out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 128) {
            out.append(c);
        } else {
            out += "&#" + QByteArray::number(byte) + ';';
        }
    }
    return out;
}

// The entries through which other passwords open the page, or an empty string
// where the page opens with its own password only.
// Passwords and user names go in as the login script sees them typed: case
// folded as text first, then in their HTML form.
QByteArray htmlForm(const QByteArray& text, bool ignoreCase) {
    return HtmlPasswordForm(ignoreCase ? LowerCasePassword(text) : text);
}

Result<QByteArray> entryStringFor(const LockSettings& settings, const HtmlPageRequest& request) {
    const QByteArray password = HtmlPasswordForm(request.password);
    if (request.lockMode == LockMode::MultiUser) {
        UserChainList users = settings.UserChain;
        for (TUserList& user : users) {
            user.User = htmlForm(user.User, settings.UserCase);
            user.Password = htmlForm(user.Password, settings.PassCase);
        }
        return BuildUserEntries(password, users, false, false);
    }
    if (!settings.MorePasswords) return QByteArray();
    ExtraPasswordList extras = settings.ExtraPasswords;
    for (ExtraPassword& extra : extras) extra.Password = htmlForm(extra.Password, settings.PassCase);
    return BuildExtraPasswordEntries(password, extras, false);
}

}  // namespace

bool MakeCompatibleHtml(const LockSettings& settings, const HtmlPageRequest& request, const HtmlLockSource& source,
                        LockedHtml& locked, UserInteraction& interaction) {
    const std::function<void()> keepResponsive = [&interaction] { interaction.keepResponsive(); };

    // The content: the text the page shows once it is unlocked. With a
    // stand-alone login the page's own bytes go into a content file beside it
    // (written just before the page) and the content is a redirect page to it.
    // A page with characters beyond the code page is carried as UTF-8 and
    // decoded by the login script, so that every character comes back as it
    // was, in scripts, styles and comments too, where references would show.
    // The content stays in the page's bytes as long as nothing changes it.
    const PageContent& page = source.page;
    bool utf8Content = page.utf8();
    QByteArrayView content = page.text();
    QByteArray& ownContent = locked.ownContent;
    if (UsesStandaloneLogin(settings, source.pagePath)) {
        const QFileInfo pageInfo(source.targetPath);
        const QString name = ContentFileName(pageInfo.fileName(), StandaloneRunValuesOfThisRun());
        locked.contentFilePath = pageInfo.absolutePath() + QLatin1Char('/') + name;
        locked.contentFileBlocks = [file = ContentFileText(source.bytes, pageInfo.fileName())](
                                       const std::function<bool(QByteArrayView)>& write) { return write(file); };
        ownContent = RedirectPage(name);
        content = ownContent;
        utf8Content = false;
    }
    if (settings.Yahoo) {
        for (const char* noticeText : kYahooNotices) {
            const QByteArrayView notice(noticeText);
            const qsizetype at = content.indexOf(notice);
            if (at < 0) continue;
            QByteArray without = content.first(at).toByteArray();
            without.append(content.sliced(at + notice.size()));
            ownContent = std::move(without);
            content = ownContent;
        }
    }
    QByteArray headCopy;
    if (settings.CopyHead) {
        // The login page is 8-bit text: its head copy keeps the references.
        // The page's scripts run with its content: on the login page as well
        // they would run twice, or on a page without their elements. A page
        // carried as UTF-8 keeps its styles to itself too, since the 8-bit
        // login page could hold them only as references, which CSS shows.
        headCopy = utf8Content ? page.eightBitPiece(headOf) : headOf(content).toByteArray();
        headCopy = withoutElements(headCopy, "script");
        if (utf8Content) headCopy = withoutElements(headCopy, "style");
        if (page.fromUnicode()) headCopy = referencesForHighBytes(headCopy);
    }
    QByteArray& optionBlock = locked.optionBlock;
    optionBlock = ContentOptionBlock(settings);
    if (settings.DoubleBytes && !utf8Content) {
        // A page converted from UTF-8 or UTF-16 is already in the page code page,
        // each byte its own character; only raw pages are read in the chosen one.
        constexpr int kIso88591Row = 1;
        Result<QByteArray> references =
            ToNumericReferences(content.toByteArray() + optionBlock,
                                page.fromUnicode() ? kIso88591Row : settings.CharsetIndex, keepResponsive);
        if (!references) {
            ReportPageNotLocked(interaction, source.pagePath, references.errorMessage());
            return false;
        }
        ownContent = std::move(references).value();
        content = ownContent;
        optionBlock.clear();
    }

    const Result<QByteArray> entries = entryStringFor(settings, request);
    if (!entries) {
        ReportPageNotLocked(interaction, source.pagePath, entries.errorMessage());
        return false;
    }

    const QByteArray contentKey = MakePasswordCode(HtmlPasswordForm(request.password));
    LoginScriptInput script;
    script.lockMode = request.lockMode;
    script.protectionType = request.protectionType;
    script.checkValueText = CheckValueText(contentKey);
    script.entryString = *entries;
    script.utf8Content = utf8Content;
    script.chunkArray = ChunkArrayPlace();
    script.language = PageLanguage(page.text());

    // A template that cannot be read counts as empty: the page then has no form,
    // but a password in the address or a cookie still opens it.
    const Result<QByteArray> templateBytes = readWholeFile(request.TemplatePath);
    const QByteArray templateText = templateBytes ? *templateBytes : QByteArray();

    LockedPageParts parts;
    parts.loginScript = BuildLoginScript(settings, script);
    parts.loginHead = LoginPageHead(false);
    parts.headCopy = headCopy;
    parts.pageOptionBlock = PageOptionBlock(settings);
    parts.language = script.language;
    // The chunk array reads the content where it lies: in the page or in `locked`.
    const auto text = std::make_shared<const LockedPageText>(AssembleLockedPageAround(
        templateText, parts, ChunkArrayText(content, optionBlock, contentKey, settings.Faster), settings,
        request.lockMode));
    locked.pageBlocks = [text](const std::function<bool(QByteArrayView)>& write) { return text->writeTo(write); };
    locked.pageEquals = [text](QByteArrayView bytes) { return text->equals(bytes); };
    return true;
}

}  // namespace selvane
