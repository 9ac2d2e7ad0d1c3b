/*
 * Builds the guard scripts from fixed script texts: each piece returns a constant string,
 * GuardScript joins the preamble and the guards the settings enable in a fixed order, and the two
 * block functions wrap the result in a script element, with the print style after it when Print is
 * set. Only the domain and the redirect target come from the settings, and both pass through
 * EscapeJavaScriptString.
 */
#include "engine/OptionScripts.h"

namespace selvane {

namespace optionpieces {

namespace {

// Old Internet Explorer, the browsers with document.layers and the rest get
// their handlers installed in different ways; an Internet Explorer that reports
// no document.all gets none.
constexpr char kBrowserCondition[] =
    "if(navigator.appName.indexOf('Internet Explorer')==-1||(navigator.userAgent.indexOf('MSIE')!=-1&&"
    "document.all&&document.all.length!=0))";

constexpr char kIsMac[] = "navigator.userAgent.indexOf('Mac')!=-1";

}  // namespace

// Every block starts with this: it silences script errors for all the pieces after it and declares
// the flag that later pieces use.
QByteArray Preamble(PreambleFlag flag) {
    QByteArray text =
        "wside=(window.sidebar)?true:false;"
        "isNS=navigator.userAgent.toLowerCase().indexOf('netscape')>=0?true:false;"
        "function noerror(){return true};window.onerror = noerror;";
    text += flag == PreambleFlag::Content ? "var w789=false;" : "var isOff=false;";
    return text;
}

// IE above version 4 outside a Mac has its context menu cancelled; older or Mac IE gets qv_md on
// mouse-down and key-down, which refuses button 2 or, on a Mac, Ctrl or key code 91; layers
// browsers capture those events at window level; DOM browsers cancel the context menu. disdrag
// also stops image dragging in IE.
QByteArray RightClickGuard() {
    QByteArray text =
        "function disdrag(){if(document.all){document.ondragstart=function(){return false};"
        "for(var i=0;i<document.images.length;i++){document.images[i].galleryImg='no'}}}disdrag();"
        "function qv_cm(){return false}"
        "function qv_md(e){var mac=";
    text += kIsMac;
    text +=
        ";if(document.all){if(event.button==2||(mac&&(event.ctrlKey||event.keyCode==91)))return false}"
        "else{if(e.which==3||(mac&&(e.modifiers==2||e.ctrlKey)))return false}return true}";
    text += kBrowserCondition;
    text += "{if(document.all){if(!(";
    text += kIsMac;
    text +=
        ")&&parseFloat(navigator.userAgent.substring(navigator.userAgent.indexOf('MSIE')+5))>4)"
        "{document.oncontextmenu=qv_cm}else{document.onmousedown=qv_md;document.onkeydown=qv_md}}"
        "else if(document.layers){window.captureEvents(Event.MOUSEDOWN|Event.MODIFIERS|Event.KEYDOWN);"
        "window.onmousedown=qv_md;window.onkeydown=qv_md}"
        "else if(document.getElementById&&!document.all){document.oncontextmenu=qv_cm}}";
    return text;
}

// qv_de lets mouse-down through only on INPUT, TEXTAREA, BUTTON and SELECT, so form fields stay
// usable while text elsewhere cannot be selected.
QByteArray SelectionGuard() {
    QByteArray text =
        "function qv_dn(a){return false}"
        "function qv_de(e){var t=e.target||e.srcElement;"
        "return(t&&t.tagName&&new RegExp('^(INPUT|TEXTAREA|BUTTON|SELECT)$').test(t.tagName))?true:false}"
        "function qv_md(e){if(e.which==1){window.captureEvents(Event.MOUSEMOVE);window.onmousemove=qv_dn}}"
        "function qv_mu(e){if(e.which==1){window.releaseEvents(Event.MOUSEMOVE);window.onmousemove=null}}";
    text += kBrowserCondition;
    text +=
        "{if(document.all){document.onselectstart=qv_dn}"
        "else if(document.layers){window.captureEvents(Event.MOUSEUP|Event.MOUSEDOWN);"
        "window.onmousedown=qv_md;window.onmouseup=qv_mu}"
        "else if(document.getElementById&&!document.all){document.onmousedown=qv_de}}";
    return text;
}

// The status text is reset on each mouse-over and mouse-out, and every 10 ms by qv_nlsl re-arming
// its own timeout.
QByteArray StatusBarGuard() {
    return "function qv_nls(){window.status=' ';return true}"
           "function qv_nlsl(){qv_nls();setTimeout('qv_nlsl()',10)}"
           "if(document.layers)document.captureEvents(Event.MOUSEOVER|Event.MOUSEOUT);"
           "document.onmouseover=qv_nls;document.onmouseout=qv_nls;qv_nlsl();";
}

// Any address starting with "file" counts as off-line: the page gives way to about:blank, and
// isOff keeps the referrer guard from redirecting again.
QByteArray OfflineGuard() {
    return "if(document.URL.substring(0,4)=='file'){window.location='about:blank';isOff=true}";
}

QByteArray ReferrerGuard(const QByteArray& domain, bool blankPage, const QByteArray& redirectTo) {
    // The domain is lowered because the referrer and the opener's address are lowered in the
    // script, which makes the match case-insensitive; the redirect target keeps its case.
    const QByteArray escapedDomain = EscapeJavaScriptString(domain.toLower());
    QByteArray text = "strRefer=document.referrer.toLowerCase();if((strRefer.indexOf(\"";
    text += escapedDomain;
    text += "\")<0) && (!window.opener||window.opener.document.URL.toLowerCase().indexOf(\"";
    text += escapedDomain;
    text += "\")==-1) && (isOff==false)) window.location =\"";
    if (blankPage) {
        text += "about:blank\";";
    } else {
        text += EscapeJavaScriptString(redirectTo);
        text += "\";";
    }
    return text;
}

QByteArray PrintStyle() {
    return "<style media='print'>body {display:none}</style>";
}

// With an empty domain, indexOf("") is 0 for every referrer, so the guard would never redirect and
// is left out.
bool WantsReferrerGuard(bool refer, const QByteArray& domain) {
    return refer && !domain.isEmpty();
}

}  // namespace optionpieces

namespace {

using namespace optionpieces;

// The preamble and the guards in their fixed order; the flag tells which
// preamble variant and whether the login page's own guards belong in.
QByteArray GuardScript(const LockSettings& settings, PreambleFlag flag) {
    QByteArray text = Preamble(flag);
    if (settings.RightClick) text += RightClickGuard();
    if (settings.TextSelection) text += SelectionGuard();
    if (settings.Link) text += StatusBarGuard();
    // The off-line guard comes before the referrer guard so that isOff is set before it is read;
    // both only belong on the login page.
    if (flag == PreambleFlag::Page) {
        if (settings.Offline) text += OfflineGuard();
        if (WantsReferrerGuard(settings.Refer, settings.EdtRefer)) {
            text += ReferrerGuard(settings.EdtRefer, settings.BlankOrRedirectTo, settings.EdtRedirectTo);
        }
    }
    return text;
}

}  // namespace

QByteArray ContentOptionBlock(const LockSettings& settings) {
    QByteArray block = "<script language=\"javascript\"> ";
    block += GuardScript(settings, PreambleFlag::Content);
    block += " </script>";
    // No trailing line break, unlike the page block, because this block goes into the content
    // before encryption.
    if (settings.Print) block += PrintStyle();
    return block;
}

QByteArray PageOptionBlock(const LockSettings& settings) {
    QByteArray block = "<script language=\"JavaScript\"> ";
    block += GuardScript(settings, PreambleFlag::Page);
    block += " </script>\r\n";
    if (settings.Print) block += PrintStyle() + "\r\n";
    return block;
}

QByteArray EscapeJavaScriptString(const QByteArray& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    QByteArray escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        // The unsigned copy is needed for the range checks: with a signed char, bytes from 0x80 up
        // would compare below 0x20 and get escaped.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\\':
                escaped += "\\\\";
                continue;
            case '"':
                escaped += "\\\"";
                continue;
            case '\'':
                escaped += "\\'";
                continue;
            case '\r':
                escaped += "\\r";
                continue;
            case '\n':
                escaped += "\\n";
                continue;
            case '\t':
                escaped += "\\t";
                continue;
            default:
                break;
        }
        // The remaining control bytes, DEL and both angle brackets become \xHH: "<" gives "\x3C"
        // and byte 0x01 gives "\x01".
        if (byte < 0x20 || byte == 0x7F || c == '<' || c == '>') {
            escaped += "\\x";
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0x0F];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

}  // namespace selvane
