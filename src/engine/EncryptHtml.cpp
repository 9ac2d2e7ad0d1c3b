/*
 * Builds the text of a locked HTML page from a login template and decides how a page is locked.
 * AssembleLockedPage first cuts the template at its first zero byte and applies the page language
 * and login texts. It then inserts the login head, hint block, no-script notice, login script,
 * onload check and option tail, each at a position found by tag search in the text as it stands
 * after the steps before it. AssembleLockedPageAround does the same around a chunk-array place
 * that is filled later. EncryptHtmlFile hands LockHtmlPage a maker for the strong or the
 * compatible format.
 */
#include "engine/EncryptHtml.h"

#include "engine/Backup.h"
#include "engine/CompatibleHtml.h"
#include "engine/ContentCipher.h"
#include "engine/HtmlPageLock.h"
#include "engine/HtmlTags.h"
#include "engine/LoginScript.h"
#include "engine/LoginTexts.h"
#include "engine/OptionScripts.h"
#include "engine/PageDecoding.h"
#include "engine/PageLanguage.h"
#include "engine/StrongHtml.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <functional>

namespace selvane {

namespace {

// Prepended only under Xp2Mark, after every other insertion, so it stays the page's first line.
constexpr char kMarkOfTheWeb[] = "<!-- saved from url=(0014)about:internet -->";

// Without scripts the login page shows the template's look with the
// no-JavaScript notice in place of its form and prompt: the division "htdiv",
// hidden by its own style until the script shows it, is shown, and what needs
// a script is hidden.
constexpr char kNoScriptStyle[] =
    "<noscript><style>#htdiv{display:block!important;visibility:visible!important}"
    "#htdiv form,#htdiv [data-svl-text^=prompt]{display:none!important}</style></noscript>";

// Shown in place of the page while the script runs; the division "htdiv" that
// follows holds the template's body and is closed by the tail of the page.
QByteArray hintBlock(const LoginTexts& texts) {
    // The "htdiv" division is opened here and left open; the tail that AssembleLockedPage inserts
    // before the body end closes it with "</div>".
    return "\r\n" + QByteArray(kNoScriptStyle) + "<div id=\"hthint\" style=\"display:none;visibility:hidden;\"><p>" +
           texts.html("pleaseWait") +
           "</p></div>\r\n<div id=\"htdiv\" style=\"display:none;visibility:hidden;\">\r\n\r\n";
}

// The one sentence a browser without scripts shows, where the template's form
// would be.
QByteArray noScriptNotice(const LoginTexts& texts) {
    // Placed before the first form after the hint block, or right behind the hint block when there
    // is no such form.
    return "<noscript><p id=\"htnoscript\">" + texts.html("noJavaScript") + "</p></noscript>";
}

// Runs ht_check inline only when no onload attribute was inserted, so either way the check is
// started once.
constexpr char kInlineCheck[] = "<script language=\"javascript\">ht_check();</script>\r\n";
constexpr char kOnloadAttribute[] = " onload=\"javascript:ht_check();\" ";
constexpr char kAutocompleteOff[] = " autocomplete=\"off\" ";

// A negative position from a failed search is clamped to 0, so the piece then goes at the very
// start.
void insertAt(QByteArray& text, qsizetype position, const QByteArray& piece) {
    text.insert(std::max<qsizetype>(position, 0), piece);
}

// Only the first occurrence is removed; a missing placeholder leaves the text unchanged.
void removeFirst(QByteArray& text, const QByteArray& placeholder) {
    const qsizetype at = text.indexOf(placeholder);
    if (at >= 0) text.remove(at, placeholder.size());
}

void replaceFirst(QByteArray& text, const QByteArray& placeholder, const QByteArray& value) {
    const qsizetype at = text.indexOf(placeholder);
    if (at >= 0) text.replace(at, placeholder.size(), value);
}

// The offset 12 is the length of name="qvusr" (or name='qvpwd'), so the attribute lands just
// behind the name attribute found; this fits the five-letter field names passed here.
void disableAutocomplete(QByteArray& text, const char* fieldName) {
    const QByteArray name(fieldName);
    qsizetype at = FindTag(text, QByteArray("name=\"" + name + '"'));
    if (at < 0) at = FindTag(text, QByteArray("name='" + name + '\''));
    if (at >= 0) text.insert(at + 12, kAutocompleteOff);
}

// The position right behind the template's body tag, or where the hint block
// goes instead when the template has no usable body tag.
qsizetype hintBlockPosition(const QByteArray& text) {
    // From behind "<body", the first '>' ends the tag, while a '<' met first means no usable tag.
    // The tag counts only with at least two bytes after it: "<body>\r\n" gives the index after
    // '>', but a bare "<body>" at the text's end falls through to the fallbacks below.
    const qsizetype body = FindTag(text, "<body");
    if (body >= 0) {
        for (qsizetype i = body + 5; i < text.size(); ++i) {
            if (text[i] == '<') break;
            if (text[i] == '>') {
                if (text.size() - (i + 1) >= 2) return i + 1;
                break;
            }
        }
    }
    const qsizetype headEnd = FindTag(text, "</head>");
    if (headEnd >= 0) return headEnd + 7;
    const qsizetype html = FindTag(text, "<html>");
    if (html >= 0) return html + 6;
    return 0;
}

qsizetype loginScriptPosition(const QByteArray& text) {
    // The login script goes before "</head>", else before "<body", else after "<html>", else at
    // the start.
    const qsizetype headEnd = FindTag(text, "</head>");
    if (headEnd >= 0) return headEnd;
    const qsizetype body = FindTag(text, "<body");
    if (body >= 0) return body;
    const qsizetype html = FindTag(text, "<html>");
    if (html >= 0) return html + 6;
    return 0;
}

qsizetype tailPosition(const QByteArray& text) {
    // The tail goes before "</body>", else before "</html>", else at the end of the text.
    const qsizetype bodyEnd = FindTag(text, "</body>");
    if (bodyEnd >= 0) return bodyEnd;
    const qsizetype htmlEnd = FindTag(text, "</html>");
    if (htmlEnd >= 0) return htmlEnd;
    return text.size();
}

// Reading the template only up to a zero byte is what lets ChunkArrayPlace, which holds zero
// bytes, never occur in it.
QByteArray cutAtZero(const QByteArray& text) {
    const qsizetype zero = text.indexOf('\0');
    return zero < 0 ? text : text.left(zero);
}

}  // namespace

bool IsLockedBefore(QByteArrayView pageText) {
    // Trailing white space is dropped first, so a page comment followed by line breaks still
    // counts at the end.
    const QByteArrayView text = WithoutTrailingWhiteSpace(pageText);
    for (const char* comment : {kProductComment, kPageComment}) {
        const QByteArrayView mark(comment);
        if (text.startsWith(mark)) return true;
        if (text.size() > mark.size() && text.endsWith(mark)) return true;
    }
    return false;
}

bool UsesStandaloneLogin(const LockSettings& settings, const QString& pagePath) {
    // suffix() is what follows the last dot and is compared case-insensitively: "page.old.SHTML"
    // qualifies, "page.shtml.bak" does not.
    const QString suffix = QFileInfo(pagePath).suffix();
    return settings.StandaloneLogin ||
           suffix.compare(QLatin1String("shtm"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QLatin1String("shtml"), Qt::CaseInsensitive) == 0;
}

QByteArray LoginPageHead(bool strong) {
    QByteArray head = "<meta name=\"referrer\" content=\"no-referrer\">";
    if (strong) head += "<meta name=\"robots\" content=\"noindex\">";
    // The script drops every pair named qvpwd or qvusr, case-insensitively: "?a=1&QVPWD=x" becomes
    // "?a=1" and "?qvpwd=x" becomes empty. It calls replaceState only when something was removed
    // and ignores any error it throws.
    head +=
        "<script>var qvAddress={search:location.search,hash:location.hash};(function(){"
        "function c(p){if(!p||p.length<2)return p;var k=[],a=p.substring(1).split('&');"
        "for(var i=0;i<a.length;i++){var n=a[i].split('=')[0].toLowerCase();"
        "if(n!=='qvpwd'&&n!=='qvusr'&&a[i]!=='')k.push(a[i]);}return "
        "k.length?p.charAt(0)+k.join('&'):'';}"
        "var s=c(location.search),h=c(location.hash);"
        "if((s!==location.search||h!==location.hash)&&window.history&&history.replaceState){"
        "try{history.replaceState(history.state,'',location.pathname+s+h);}catch(e){}}})();</"
        "script>";
    return head;
}

QByteArray AssembleLockedPage(const QByteArray& templateText, const LockedPageParts& parts,
                              const LockSettings& settings, LockMode lockMode) {
    // The login page takes on the page's language where its built-in texts
    // come in it; otherwise they, and the template's language, stay as they are.
    const LoginTexts texts = LoginTexts::forLanguage(parts.language);
    QByteArray page = cutAtZero(templateText);
    if (!LoginTexts::tableLanguage(parts.language).isEmpty()) page = WithPageLanguage(page, parts.language);
    page = WithLoginTexts(page, texts);

    // The user-name field exists only in multi-user mode, so its autocomplete is switched off only
    // there.
    if (lockMode == LockMode::MultiUser && settings.DisableRememberUser) {
        disableAutocomplete(page, "qvusr");
    }
    if (settings.DisableRememberPass) disableAutocomplete(page, "qvpwd");

    const qsizetype head = FindTag(page, "<head>");
    // Without a literal "<head>" tag, neither the login head nor the head copy is inserted.
    if (head >= 0) page.insert(head + 6, parts.loginHead + (settings.CopyHead ? parts.headCopy : QByteArray()));

    const QByteArray hint = hintBlock(texts);
    const qsizetype hintAt = std::max<qsizetype>(hintBlockPosition(page), 0);
    insertAt(page, hintAt, hint);
    // The form search starts behind the inserted hint block, so any form before it is not used.
    const qsizetype form = FindTag(page, "<form", hintAt + hint.size());
    insertAt(page, form >= 0 ? form : hintAt + hint.size(), noScriptNotice(texts));

    removeFirst(page, "<SELVANE_SCRIPT>");
    // The placeholder is removed first, so the position is found in the text without it.
    insertAt(page, loginScriptPosition(page), parts.loginScript);

    removeFirst(page, "#SELVANE_ONLOAD");
    bool onloadInserted = false;
    if (settings.Onload) {
        const qsizetype body = FindTag(page, "<body");
        if (body >= 0) {
            // Inserted right behind the five characters of "<body".
            page.insert(body + 5, kOnloadAttribute);
            onloadInserted = true;
        }
    }

    // These placeholders come with the login script, so they can be replaced only after it is
    // inserted; the refresh statement depends on whether onload was inserted.
    replaceFirst(page, kDocumentClosePlaceholder, DocumentCloseStatement(settings));
    replaceFirst(page, kRefreshPagePlaceholder, RefreshPageStatement(settings, onloadInserted));

    QByteArray tail = "\r\n\r\n</div>\r\n" + parts.pageOptionBlock;
    if (!onloadInserted) tail += kInlineCheck;
    removeFirst(page, "<SELVANE_ENCRYPTOPTION>");
    insertAt(page, tailPosition(page), tail);

    // The page comment appended last is what IsLockedBefore later finds at the page's end.
    if (settings.Xp2Mark) page.prepend(QByteArray(kMarkOfTheWeb) + "\r\n");
    page += "\r\n";
    page += kPageComment;
    return page;
}

QByteArray ChunkArrayPlace() {
    // QByteArrayLiteral keeps the embedded zero bytes, which no template (cut at its first zero)
    // can contain.
    return QByteArrayLiteral("\0<#CHUNKARRAY>\0");
}

LockedPageText AssembleLockedPageAround(const QByteArray& templateText, const LockedPageParts& parts,
                                        const ChunkArrayText& chunkArray, const LockSettings& settings,
                                        LockMode lockMode) {
    // No search of the assembly can find its tag inside the array or across
    // its edges: the array holds the code alphabet, quotes, commas and line
    // breaks only, between "[" and "]".
    std::optional<LockedPageText> page = LockedPageText::around(
        AssembleLockedPage(templateText, parts, settings, lockMode), ChunkArrayPlace(), chunkArray);
    // An empty result would mean the assembled page did not hold the place exactly where the split
    // needs it.
    Q_ASSERT(page);
    return *std::move(page);
}

bool EncryptHtmlFile(const LockSettings& settings, const HtmlPageRequest& request,
                     LockJobState& job, UserInteraction& interaction) {
    // Both formats go through LockHtmlPage, which reads the page, settles a page locked before and
    // writes the result; only the maker differs.
    if (isStrong(settings)) {
        return LockHtmlPage(request, job, interaction, [&](const HtmlLockSource& source, LockedHtml& locked) {
            return MakeStrongHtml(settings, request, source, locked, interaction);
        });
    }
    return LockHtmlPage(request, job, interaction, [&](const HtmlLockSource& source, LockedHtml& locked) {
        return MakeCompatibleHtml(settings, request, source, locked, interaction);
    });
}

}  // namespace selvane
