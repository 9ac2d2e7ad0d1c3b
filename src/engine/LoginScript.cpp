#include "engine/LoginScript.h"

#include "engine/PasswordCode.h"
#include "engine/ScriptFunctions.h"

namespace selvane {

namespace {

// The script up to the password code functions. Placeholders are filled below.
constexpr char kScriptHead[] =
    "<script language=\"javascript\">\r\n"
    "<#ALPHABET>"
    "function AREDIRECT(msg1){if(msg1==1){<#ALERTPOPUPWINDOW><#REDIRECTTOERRPAGE>}}"
    "<#INLINEMESSAGEFUNCTION>"
    "function urlencode(str){str=escape(str);str=str.replace('+','%2B');str=str.replace('%20','+');"
    "str=str.replace('*','%2A');str=str.replace('/','%2F');str=str.replace('@','%40');return str;}"
    "function urldecode(str){str=str.replace('+',' ');return unescape(str);}"
    "function HHHHH(<#USERPARAINFO>DDDDD,msg1){"
    "var NNNII=[<#ENCRYPTEDFILEINFO>];\r\n"
    "var HHHPP;var MMMCC='<#MD5HASHEDPASSWORDCRC>';var i;var tmp1;var EEEII;"
    "if(DDDDD==''){AREDIRECT(msg1);return false;}"
    "<#PASSWORDCASEINSENSITIVE><#CALCMASTERPASSWORD>"
    "HHHPP=MHHHHH(DDDDD);for(i=0;i<HHHPP.length;i++)tmp1^=HHHPP.charCodeAt(i);"
    "if(tmp1!=parseInt(MMMCC,16)){AREDIRECT(msg1);return false;}"
    "<#SAVEPASSWORD>"
    "EEEII='';var kkk=xabc(HHHPP);"
    "for(i=0;i<NNNII.length;i++){<#FASTERALGORITHMS>"
    "self.status='Unlocking '+Math.ceil(i*100/NNNII.length)+'%';}"
    "<#CONTENTTEXT>htshow(function(){hideall();document.write(EEEII);<#DOCUMENTCLOSEFIREFOX>"
    // document.body is missing when the written content holds no body at all.
    "if(navigator.appName==\"Netscape\"&&document.body)document.body.style.cursor=\"text\";"
    "<#REFRESHPAGE>});self.status='';return true;}"
    // The content replaces the login page as a new document, never goes into
    // it: written while the login page is still parsed (a remembered login
    // tried by the inline check), it would land in the login page's body,
    // beside the login page's head with its copy of the page's style sheets,
    // which then all load twice. So the write waits for the parser to finish.
    "function htshow(w){if(document.readyState=='loading')"
    "document.addEventListener('DOMContentLoaded',function(){setTimeout(w,0);});else w();}";

// The script after the cipher functions.
constexpr char kScriptTail[] =
    "<#ONLOADCHECKFUNCTION>"
    "function htaction(){return HHHHH(<#USERTEXTINPUTVALUE>document.forms['htform'].qvpwd.value,1);}"
    "function disform(){var h=document.getElementById('hthint');"
    "if(h){h.style.display='none';h.style.visibility='hidden';}"
    "var d=document.getElementById('htdiv');"
    "if(d){d.style.display='block';d.style.visibility='visible';}<#FOCUSTEXTFIELD>}"
    "function dishint(){var h=document.getElementById('hthint');"
    "if(h){h.style.display='block';h.style.visibility='visible';}"
    "var d=document.getElementById('htdiv');"
    "if(d){d.style.display='none';d.style.visibility='hidden';}}"
    "function hideall(){var h=document.getElementById('hthint');"
    "if(h){h.style.display='none';h.style.visibility='hidden';}"
    "var d=document.getElementById('htdiv');"
    "if(d){d.style.display='none';d.style.visibility='hidden';}}"
    "function ht_check(){dishint();if(ccln9()==false)disform();}"
    "\r\n</script>";

// Decrypted content that the writer carried as UTF-8 becomes text again; a
// wrong key's bytes are no UTF-8 and are written as they are.
constexpr char kUtf8ContentDecoding[] = "try{EEEII=decodeURIComponent(escape(EEEII));}catch(e){}";

// Reads the address parameters: p keeps the case of the values, q finds the names. The
// address is the one the page was opened with (qvAddress), before its head took the
// password out of it.
constexpr char kReadAddress[] =
    "var p=unescape(window.qvAddress?qvAddress.search:window.location.search)+'&';var q=p.toLowerCase();";

// Single mode, Session or Cookie: the address first, then the cookie.
constexpr char kCheckVariantA[] =
    "function ccln9(){<#READADDRESS>var k=q.indexOf('qvpwd=');"
    "if(k>=0){var v=p.substring(k+6,p.indexOf('&',k+6));if(v!='')return HHHHH(v,1);}"
    "var c=document.cookie;k=c.indexOf('qvpwd=');if(k<0)return false;"
    "var e=c.indexOf(';',k);if(e<0)e=c.length;"
    "return HHHHH(urldecode(c.substring(k+6,e)),0);}";

// Multi-user mode, Session or Cookie.
constexpr char kCheckVariantB[] =
    "function ccln9(){<#READADDRESS>var k=q.indexOf('qvpwd=');var u=q.indexOf('qvusr=');"
    "if(k>=0&&u>=0){var v=p.substring(k+6,p.indexOf('&',k+6));"
    "var w=p.substring(u+6,p.indexOf('&',u+6));if(v!=''&&w!='')return HHHHH(w,v,1);}"
    "var c=document.cookie;u=c.indexOf('qvusr=');if(u<0)return false;"
    "k=c.indexOf('qvpwd=');if(k<0)return false;"
    "var e=c.indexOf(';',u);if(e<0)e=c.length;var cu=urldecode(c.substring(u+6,e));"
    "e=c.indexOf(';',k);if(e<0)e=c.length;var cp=urldecode(c.substring(k+6,e));"
    "return HHHHH(cu,cp,0);}";

// Single mode, Page: the address only.
constexpr char kCheckVariantC[] =
    "function ccln9(){<#READADDRESS>var k=q.indexOf('qvpwd=');if(k<0)return false;"
    "var v=p.substring(k+6,p.indexOf('&',k+6));if(v=='')return false;return HHHHH(v,1);}";

// Multi-user mode, Page.
constexpr char kCheckVariantD[] =
    "function ccln9(){<#READADDRESS>var k=q.indexOf('qvpwd=');if(k<0)return false;"
    "var v=p.substring(k+6,p.indexOf('&',k+6));if(v=='')return false;"
    "var u=q.indexOf('qvusr=');if(u<0)return false;"
    "var w=p.substring(u+6,p.indexOf('&',u+6));if(w=='')return false;return HHHHH(w,v,1);}";

// The lookup of an entry: the typed password (with the user name) finds its
// entry, whose sealed text opens to the password the content is locked under.
constexpr char kSingleEntryLookup[] =
    "var UMP333 = '<#SINGLEMOREPASSWORDSTRING>';var DDDDD100=DDDDD;"
    "var MUUUUU='R'+MHHHHH('kiyu'+DDDDD);var MUPO=UMP333.indexOf(MUUUUU);"
    "if(MUPO<0){AREDIRECT(msg1);return false;}"
    "var MPPPPP='D'+MHHHHH(DDDDD);var MPPO=UMP333.indexOf(MPPPPP,MUPO+MUUUUU.length);"
    "if(MPPO<0){AREDIRECT(msg1);return false;}"
    "var UMPSTR=UMP333.substring(MUPO+MUUUUU.length,MPPO);"
    "DDDDD=CDDDD('kiyu'+DDDDD100,UMPSTR);if(DDDDD==''){AREDIRECT(msg1);return false;}";

constexpr char kUserEntryLookup[] =
    "var UMP333 = '<#USERMASTERPASSWORDSTRING>';if(msg100==''){AREDIRECT(msg1);return false;}"
    "<#USERNAMECASEINSENSITIVE>var DDDDD100=DDDDD;"
    "var MUUUUU='R'+MHHHHH(msg100+DDDDD);var MUPO=UMP333.indexOf(MUUUUU);"
    "if(MUPO<0){AREDIRECT(msg1);return false;}"
    "var MPPPPP='D'+MHHHHH(DDDDD);var MPPO=UMP333.indexOf(MPPPPP,MUPO+MUUUUU.length);"
    "if(MPPO<0){AREDIRECT(msg1);return false;}"
    "var UMPSTR=UMP333.substring(MUPO+MUUUUU.length,MPPO);"
    "DDDDD=CDDDD(msg100+DDDDD100,UMPSTR);if(DDDDD==''){AREDIRECT(msg1);return false;}";

constexpr char kSessionSingle[] = "document.cookie='qvpwd='+urlencode(DDDDD)+';path=/';";
constexpr char kSessionUser[] =
    "document.cookie='qvusr='+urlencode(msg100)+';path=/';"
    "document.cookie='qvpwd='+urlencode(DDDDD100)+';path=/';";
constexpr char kCookieSingle[] =
    "var e963=new Date();e963.setDate(<#COOKIEDAYS>+e963.getDate());"
    "document.cookie='qvpwd='+urlencode(DDDDD)+';path=/;expires='+ e963.toGMTString();";
constexpr char kCookieUser[] =
    "var e963=new Date();e963.setDate(<#COOKIEDAYS>+e963.getDate());"
    "document.cookie='qvusr='+urlencode(msg100)+';path=/;expires='+ e963.toGMTString();"
    "document.cookie='qvpwd='+urlencode(DDDDD100)+';path=/;expires='+ e963.toGMTString();";

// Counts wrong interactive attempts in a session cookie and opens the error page
// from the maximum on; a page that stays (the error page opened elsewhere) then
// says there were too many tries. The count is read as a number, never run as
// code.
constexpr char kErrorCounter[] =
    "var et=0;var ec=document.cookie;var ek=ec.indexOf('errtries=');"
    "if(ek>=0){var ee=ec.indexOf(';',ek);if(ee<0)ee=ec.length;"
    "et=parseInt(unescape(ec.substring(ek+9,ee)),10);if(isNaN(et))et=0;}"
    "et=et+1;document.cookie='errtries='+escape(et)+';path=/';"
    "if(et>=<#MAXATTEMPTS>){if(typeof htwrong=='function')htwrong(\"<#TOOMANYTRIES>\");"
    "window.open(\"<#ERRORPAGE>\",\"<#ERRORTARGET>\");}";

// Shows a wrong password's message in the page instead of a blocking alert:
// in the live region "htmsg" of the template (or one made at the end of the
// form), emptied first so that a screen reader reads a repeated message again;
// the password field gets the focus with its text selected for the next try.
constexpr char kInlineMessageFunction[] =
    "function htwrong(t){var f=document.forms['htform'];var m=document.getElementById('htmsg');"
    "var b=f||document.body;if(!m&&b){m=document.createElement('p');m.id='htmsg';"
    "m.setAttribute('aria-live','assertive');m.setAttribute('aria-atomic','true');b.appendChild(m);}"
    "if(m){m.textContent='';setTimeout(function(){m.textContent=t;},50);}"
    "if(f&&f.qvpwd){f.qvpwd.setAttribute('aria-invalid','true');f.qvpwd.focus();f.qvpwd.select();}}";


void replaceFirst(QByteArray& text, const QByteArray& placeholder, const QByteArray& value) {
    const qsizetype at = text.indexOf(placeholder);
    if (at >= 0) text.replace(at, placeholder.size(), value);
}

bool userListMode(const LoginScriptInput& input) {
    return input.lockMode == LockMode::MultiUser;
}

QByteArray checkFunction(const LoginScriptInput& input) {
    const bool remembers = input.protectionType != ProtectionType::Page;
    QByteArray function = userListMode(input) ? (remembers ? kCheckVariantB : kCheckVariantD)
                                              : (remembers ? kCheckVariantA : kCheckVariantC);
    replaceFirst(function, "<#READADDRESS>", kReadAddress);
    return function;
}

QByteArray savePassword(const LoginScriptInput& input, int cookieDays) {
    QByteArray statement;
    switch (input.protectionType) {
        case ProtectionType::Page:
            return {};
        case ProtectionType::Session:
            return userListMode(input) ? kSessionUser : kSessionSingle;
        case ProtectionType::Cookie:
            statement = userListMode(input) ? kCookieUser : kCookieSingle;
            replaceFirst(statement, "<#COOKIEDAYS>", QByteArray::number(cookieDays));
            return statement;
    }
    return {};
}

QByteArray entryLookup(const LockSettings& settings, const LoginScriptInput& input) {
    if (userListMode(input)) {
        QByteArray lookup = kUserEntryLookup;
        replaceFirst(lookup, "<#USERNAMECASEINSENSITIVE>",
                     settings.UserCase ? QByteArray("msg100=msg100.toLowerCase();") : QByteArray());
        replaceFirst(lookup, "<#USERMASTERPASSWORDSTRING>", input.entryString);
        return lookup;
    }
    if (!settings.MorePasswords) return {};
    QByteArray lookup = kSingleEntryLookup;
    replaceFirst(lookup, "<#SINGLEMOREPASSWORDSTRING>", input.entryString);
    return lookup;
}

bool showsAlert(const LockSettings& settings) {
    return settings.Alert && !settings.EdtAlert.trimmed().isEmpty();
}

// The alert where the settings ask for one, else the message in the page.
QByteArray wrongPasswordStatement(const LockSettings& settings, const LoginTexts& texts) {
    if (showsAlert(settings)) return "alert(\"" + AlertLiteral(settings, texts) + "\");";
    return "htwrong(\"" + WrongPasswordLiteral(settings, texts) + "\");";
}

QByteArray errorCounter(const LockSettings& settings, const LoginTexts& texts) {
    const QByteArray address = settings.EdtRedirect.trimmed();
    if (!settings.Redirect || address.isEmpty()) return {};
    QByteArray target = settings.RedirectTarget.trimmed();
    if (target.isEmpty()) target = "_self";
    QByteArray counter = kErrorCounter;
    replaceFirst(counter, "<#MAXATTEMPTS>", QByteArray::number(settings.ErrorAttempts));
    replaceFirst(counter, "<#TOOMANYTRIES>", texts.script("tooManyTries"));
    replaceFirst(counter, "<#ERRORPAGE>", EscapeForScriptString(address));
    replaceFirst(counter, "<#ERRORTARGET>", EscapeForScriptString(target));
    return counter;
}

}  // namespace

QByteArray EscapeForScriptString(const QByteArray& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\\':
                out += "\\\\";
                continue;
            case '"':
                out += "\\\"";
                continue;
            case '\'':
                out += "\\'";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\n':
                out += "\\n";
                continue;
            default:
                break;
        }
        if (byte < 0x20 || byte >= 0x7F || c == '<') {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray WrongPasswordLiteral(const LockSettings& settings, const LoginTexts& texts) {
    const QByteArray text = settings.EdtAlert.trimmed();
    if (text.isEmpty() || text == LockSettings().EdtAlert) return texts.script("wrongPassword");
    return EscapeForScriptString(text);
}

QByteArray AlertLiteral(const LockSettings& settings, const LoginTexts& texts) {
    return showsAlert(settings) ? WrongPasswordLiteral(settings, texts) : QByteArray();
}

QByteArray InlineMessageFunction() {
    return kInlineMessageFunction;
}

QByteArray WrongPasswordFunction(const LockSettings& settings, const LoginTexts& texts) {
    return "function AREDIRECT(msg1){if(msg1==1){" + errorCounter(settings, texts) + "}}";
}



QByteArray DocumentCloseStatement(const LockSettings& settings) {
    // The content is written once the login page is parsed (htshow) and so
    // replaces the document; closing it ends its loading, so the content's
    // own DOMContentLoaded and load handlers run.
    QByteArray statement = "document.close();";
    if (settings.StopLoading) statement += "if (navigator.appName==\"Netscape\") document.close();";
    return statement;
}

QByteArray RefreshPageStatement(const LockSettings& settings, bool onloadAttributeInserted) {
    if (!settings.Refresh || !settings.Onload || !onloadAttributeInserted) return {};
    return QByteArrayLiteral(
        "if (navigator.appName==\"Microsoft Internet Explorer\") document.location.reload();");
}

QByteArray BuildLoginScript(const LockSettings& settings, const LoginScriptInput& input) {
    const bool users = userListMode(input);

    const LoginTexts texts = LoginTexts::forLanguage(input.language);

    QByteArray script = kScriptHead;
    replaceFirst(script, "<#ALPHABET>", ScriptAlphabetDeclaration());
    script.replace("<#ALERTPOPUPWINDOW>", wrongPasswordStatement(settings, texts));
    replaceFirst(script, "<#INLINEMESSAGEFUNCTION>",
                 showsAlert(settings) ? QByteArray() : QByteArray(kInlineMessageFunction));
    script.replace("<#REDIRECTTOERRPAGE>", errorCounter(settings, texts));
    replaceFirst(script, "<#USERPARAINFO>", users ? QByteArray("msg100,") : QByteArray());
    replaceFirst(script, "<#MD5HASHEDPASSWORDCRC>", input.checkValueText);
    replaceFirst(script, "<#PASSWORDCASEINSENSITIVE>",
                 settings.PassCase ? QByteArray("DDDDD=DDDDD.toLowerCase();") : QByteArray());
    replaceFirst(script, "<#CALCMASTERPASSWORD>", entryLookup(settings, input));
    replaceFirst(script, "<#SAVEPASSWORD>", savePassword(input, settings.CookieDays));
    replaceFirst(script, "<#FASTERALGORITHMS>",
                 settings.Faster ? QByteArray("EEEII+=XDDDD(kkk, NNNII[i]);")
                                 : QByteArray("EEEII+=CDDDD(HHHPP, NNNII[i]);"));
    replaceFirst(script, "<#CONTENTTEXT>", input.utf8Content ? QByteArray(kUtf8ContentDecoding) : QByteArray());

    QByteArray tail = kScriptTail;
    replaceFirst(tail, "<#ONLOADCHECKFUNCTION>", checkFunction(input));
    replaceFirst(tail, "<#USERTEXTINPUTVALUE>",
                 users ? QByteArray("document.forms['htform'].qvusr.value,") : QByteArray());
    replaceFirst(tail, "<#FOCUSTEXTFIELD>",
                 users ? QByteArray("if (document.htform.qvusr) document.htform.qvusr.focus();")
                       : QByteArray("if (document.htform.qvpwd) document.htform.qvpwd.focus();"));

    // The chunk array, by far the largest piece, is copied once, into the
    // script's own buffer.
    const QByteArray passwordCode = ScriptPasswordCodeFunctions();
    const QByteArray cipher = ScriptCipherFunctions();
    const QByteArrayView placeholder("<#ENCRYPTEDFILEINFO>");
    const qsizetype at = script.indexOf(placeholder);
    QByteArray out;
    out.reserve(script.size() - placeholder.size() + input.chunkArray.size() + passwordCode.size() +
                cipher.size() + tail.size());
    out.append(QByteArrayView(script).first(at));
    out.append(input.chunkArray);
    out.append(QByteArrayView(script).sliced(at + placeholder.size()));
    out.append(passwordCode);
    out.append(cipher);
    out.append(tail);
    return out;
}

}  // namespace selvane
