#include "engine/EncryptHtml.h"

#include "base/FileIo.h"
#include "engine/Backup.h"
#include "engine/ContentCipher.h"
#include "engine/LoginScript.h"
#include "engine/NumericReferences.h"
#include "engine/OptionScripts.h"
#include "engine/PageCommit.h"
#include "engine/PageLanguage.h"
#include "engine/PageDecoding.h"
#include "engine/PasswordCode.h"
#include "engine/PasswordForms.h"
#include "engine/StandaloneLogin.h"
#include "engine/StrongHtml.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>

namespace selvane {

namespace {

constexpr char kMarkOfTheWeb[] = "<!-- saved from url=(0014)about:internet -->";

// Shown in place of the page while the script runs, and to browsers without
// scripts; the division "htdiv" that follows holds the template's body and is
// closed by the tail of the page.
constexpr char kHintBlock[] =
    "\r\n<noscript> * When open a password protected local file in Internet Explorer on Windows "
    "XP SP 2, the content may be blocked. To open the file correctly, please click the "
    "Information Bar on the top of the browser window, and select \"Allow Blocked Content\"."
    "<br> * There will not be such problem after you upload the file to a web server."
    "<br> * To display this page, you need a web browser with JavaScript support.</noscript>"
    "\r\n<div id=\"hthint\" style=\"display:none;visibility:hidden;\"><p>Please wait while "
    "unlocking file ...</p></div>\r\n<div id=\"htdiv\" style=\"display:none;visibility:hidden;\">"
    "\r\n\r\n";

constexpr char kInlineCheck[] = "<script language=\"javascript\">ht_check();</script>\r\n";
constexpr char kOnloadAttribute[] = " onload=\"javascript:ht_check();\" ";
constexpr char kAutocompleteOff[] = " autocomplete=\"off\" ";

constexpr const char* kYahooNotices[] = {
    "This file is not intended to be viewed directly using a web browser.  To create a viewable "
    "file, use the <b>Preview in Browser</b> or <b>Publish to Yahoo! Web Hosting</b> commands "
    "from within Yahoo! SiteBuilder.",
    "This file is not intended to be viewed directly using a web browser.  To create a viewable "
    "file, use the <b>Preview in Browser</b> or <b>Publish to Yahoo Web Hosting</b> commands "
    "from within Yahoo SiteBuilder.",
};

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Where `lowercaseTag` first stands in the text from `from` on, in any letter
// case of ASCII letters (the only ones tags and names are written in).
qsizetype findTag(QByteArrayView text, QByteArrayView lowercaseTag, qsizetype from = 0) {
    const qsizetype length = lowercaseTag.size();
    const char first = lowercaseTag.front();
    const bool firstIsLetter = first >= 'a' && first <= 'z';
    for (qsizetype i = std::max<qsizetype>(from, 0); i + length <= text.size(); ++i) {
        if (!firstIsLetter) {
            const auto left = static_cast<std::size_t>(text.size() - length + 1 - i);
            const void* found = std::memchr(text.data() + i, first, left);
            if (!found) return -1;
            i = static_cast<const char*>(found) - text.data();
        } else if (asciiLower(text[i]) != first) {
            continue;
        }
        qsizetype k = 1;
        while (k < length && asciiLower(text[i + k]) == lowercaseTag[k]) ++k;
        if (k == length) return i;
    }
    return -1;
}

void insertAt(QByteArray& text, qsizetype position, const QByteArray& piece) {
    text.insert(std::max<qsizetype>(position, 0), piece);
}

void removeFirst(QByteArray& text, const QByteArray& placeholder) {
    const qsizetype at = text.indexOf(placeholder);
    if (at >= 0) text.remove(at, placeholder.size());
}

void replaceFirst(QByteArray& text, const QByteArray& placeholder, const QByteArray& value) {
    const qsizetype at = text.indexOf(placeholder);
    if (at >= 0) text.replace(at, placeholder.size(), value);
}

void disableAutocomplete(QByteArray& text, const char* fieldName) {
    const QByteArray name(fieldName);
    qsizetype at = findTag(text, QByteArray("name=\"" + name + '"'));
    if (at < 0) at = findTag(text, QByteArray("name='" + name + '\''));
    if (at >= 0) text.insert(at + 12, kAutocompleteOff);
}

// The position right behind the template's body tag, or where the hint block
// goes instead when the template has no usable body tag.
qsizetype hintBlockPosition(const QByteArray& text) {
    const qsizetype body = findTag(text, "<body");
    if (body >= 0) {
        for (qsizetype i = body + 5; i < text.size(); ++i) {
            if (text[i] == '<') break;
            if (text[i] == '>') {
                if (text.size() - (i + 1) >= 2) return i + 1;
                break;
            }
        }
    }
    const qsizetype headEnd = findTag(text, "</head>");
    if (headEnd >= 0) return headEnd + 7;
    const qsizetype html = findTag(text, "<html>");
    if (html >= 0) return html + 6;
    return 0;
}

qsizetype loginScriptPosition(const QByteArray& text) {
    const qsizetype headEnd = findTag(text, "</head>");
    if (headEnd >= 0) return headEnd;
    const qsizetype body = findTag(text, "<body");
    if (body >= 0) return body;
    const qsizetype html = findTag(text, "<html>");
    if (html >= 0) return html + 6;
    return 0;
}

qsizetype tailPosition(const QByteArray& text) {
    const qsizetype bodyEnd = findTag(text, "</body>");
    if (bodyEnd >= 0) return bodyEnd;
    const qsizetype htmlEnd = findTag(text, "</html>");
    if (htmlEnd >= 0) return htmlEnd;
    return text.size();
}

QByteArray cutAtZero(const QByteArray& text) {
    const qsizetype zero = text.indexOf('\0');
    return zero < 0 ? text : text.left(zero);
}

// Text between the first "<head>" and the first "</head>" of the content.
QByteArrayView headOf(QByteArrayView content) {
    const qsizetype open = findTag(content, "<head>");
    if (open < 0) return {};
    const qsizetype close = findTag(content, "</head>");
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
        qsizetype at = findTag(out, open, from);
        while (at >= 0 && at + open.size() < out.size()) {
            const char next = out.at(at + open.size());
            if (next == '>' || next == ' ' || next == '\t' || next == '\r' || next == '\n' || next == '/') break;
            at = findTag(out, open, at + 1);
        }
        if (at < 0) return out;
        const qsizetype end = findTag(out, close, at);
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

QString cantLockMessage(const QString& pagePath) {
    return QStringLiteral("Can't lock file ") + pagePath +
           QStringLiteral(". \r\n\r\nThe file or its folder is read-only: please check "
                          "their permissions.");
}

void reportNotLocked(UserInteraction& interaction, const QString& pagePath, const QString& reason) {
    interaction.notify(MessageIcon::Error, QStringLiteral("Can't lock file ") + pagePath +
                                               QStringLiteral(". \r\n\r\n") + reason);
}

// Permission bits that forbid writing make a page read-only even for a user
// (root) whom the system would let write it.
bool isReadOnly(const QString& path, const FileSnapshot& page) {
    return !(page.owner.mode & 0200) || !QFileInfo(path).isWritable();
}

// The bytes a page is locked from, with the files they came from.
struct LockSource {
    QString pagePath;                   // the page that is replaced
    std::optional<FileSnapshot> page;   // that page as read; none if it does not exist
    FileSnapshot source;                // the bytes to lock: the page's, or its backup's
    bool fromBackup = false;
    QString backupPath;                 // where the source came from when fromBackup
};

// What a page locked before is locked again from: its backup, and the page the
// backup belongs to (another file when the chosen file was a backup).
Result<LockSource> relockSource(const QString& pagePath, const FileSnapshot& page) {
    const BackupPair pair = BackupPairFor(pagePath);
    Result<FileSnapshot> backup = ReadBackup(pair);
    if (!backup) return backup.error();
    std::optional<FileSnapshot> target;
    if (pair.pagePath == pagePath) {
        target.emplace(page);
    } else {
        FileFault fault = FileFault::None;
        Result<FileSnapshot> read = readFileSnapshot(pair.pagePath, &fault);
        if (read) {
            target.emplace(std::move(read).value());
        } else if (fault != FileFault::Missing) {
            return Error{RestoreErrorText(pair.pagePath, read.errorMessage())};
        }
    }
    return LockSource{pair.pagePath, std::move(target), std::move(backup).value(), true,
                      pair.backupPath};
}

// What to do with a page that was locked before, by the job's standing answer.
// Returns what to lock (the original bytes from the backup), or nothing when
// the page is not to be locked. Nothing is written here: the page is replaced
// only once its locked text is ready.
std::optional<LockSource> settleLockedBefore(const QString& pagePath, const FileSnapshot& page,
                                             LockJobState& job, UserInteraction& interaction) {
    switch (job.lockedBefore) {
        case LockedBeforeChoice::SkipAll:
            return std::nullopt;
        case LockedBeforeChoice::RestoreAndRelockAll: {
            Result<LockSource> source = relockSource(pagePath, page);
            if (!source) return std::nullopt;
            return std::move(source).value();
        }
        case LockedBeforeChoice::Ask:
            break;
    }

    const LockedBeforeReply reply = interaction.askLockedBefore(pagePath);
    switch (reply.action) {
        case LockedBeforeReply::Action::Cancel:
            job.cancelled = true;
            return std::nullopt;
        case LockedBeforeReply::Action::Skip:
            if (reply.applyToAllFiles) job.lockedBefore = LockedBeforeChoice::SkipAll;
            return std::nullopt;
        case LockedBeforeReply::Action::RestoreAndRelock:
            break;
    }
    Result<LockSource> source = relockSource(pagePath, page);
    if (!source) {
        interaction.notify(MessageIcon::Error, source.errorMessage());
        return std::nullopt;
    }
    if (reply.applyToAllFiles) job.lockedBefore = LockedBeforeChoice::RestoreAndRelockAll;
    return std::move(source).value();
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

bool IsLockedBefore(QByteArrayView pageText) {
    const QByteArrayView text = WithoutTrailingWhiteSpace(pageText);
    for (const char* comment : {kProductComment, kPageComment}) {
        const QByteArrayView mark(comment);
        if (text.startsWith(mark)) return true;
        if (text.size() > mark.size() && text.endsWith(mark)) return true;
    }
    return false;
}

bool UsesStandaloneLogin(const LockSettings& settings, const QString& pagePath) {
    const QString suffix = QFileInfo(pagePath).suffix();
    return settings.StandaloneLogin ||
           suffix.compare(QLatin1String("shtm"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QLatin1String("shtml"), Qt::CaseInsensitive) == 0;
}

QByteArray LoginPageHead(bool strong) {
    QByteArray head = "<meta name=\"referrer\" content=\"no-referrer\">";
    if (strong) head += "<meta name=\"robots\" content=\"noindex\">";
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
    QByteArray page = WithPageLanguage(cutAtZero(templateText), parts.language);

    if (lockMode == LockMode::MultiUser && settings.DisableRememberUser) {
        disableAutocomplete(page, "qvusr");
    }
    if (settings.DisableRememberPass) disableAutocomplete(page, "qvpwd");

    const qsizetype head = findTag(page, "<head>");
    if (head >= 0) page.insert(head + 6, parts.loginHead + (settings.CopyHead ? parts.headCopy : QByteArray()));

    insertAt(page, hintBlockPosition(page), kHintBlock);

    removeFirst(page, "<SELVANE_SCRIPT>");
    insertAt(page, loginScriptPosition(page), parts.loginScript);

    removeFirst(page, "#SELVANE_ONLOAD");
    bool onloadInserted = false;
    if (settings.Onload) {
        const qsizetype body = findTag(page, "<body");
        if (body >= 0) {
            page.insert(body + 5, kOnloadAttribute);
            onloadInserted = true;
        }
    }

    replaceFirst(page, kDocumentClosePlaceholder, DocumentCloseStatement(settings));
    replaceFirst(page, kRefreshPagePlaceholder, RefreshPageStatement(settings, onloadInserted));

    QByteArray tail = "\r\n\r\n</div>\r\n" + parts.pageOptionBlock;
    if (!onloadInserted) tail += kInlineCheck;
    removeFirst(page, "<SELVANE_ENCRYPTOPTION>");
    insertAt(page, tailPosition(page), tail);

    if (settings.Xp2Mark) page.prepend(QByteArray(kMarkOfTheWeb) + "\r\n");
    page += "\r\n";
    page += kPageComment;
    return page;
}

qsizetype LockedPageText::size() const {
    return before.size() + chunkArray.size() + after.size();
}

bool LockedPageText::writeTo(const std::function<bool(QByteArrayView block)>& write) const {
    return write(before) && chunkArray.writeTo(write) && write(after);
}

QByteArray LockedPageText::toBytes() const {
    QByteArray out;
    out.reserve(size());
    writeTo([&out](QByteArrayView block) {
        out.append(block);
        return true;
    });
    return out;
}

bool LockedPageText::equals(QByteArrayView bytes) const {
    if (bytes.size() != size()) return false;
    qsizetype at = 0;
    return writeTo([&](QByteArrayView block) {
        const bool same = std::memcmp(bytes.data() + at, block.data(), static_cast<std::size_t>(block.size())) == 0;
        at += block.size();
        return same;
    });
}

QByteArray ChunkArrayPlace() {
    return QByteArrayLiteral("\0<#CHUNKARRAY>\0");
}

LockedPageText AssembleLockedPageAround(const QByteArray& templateText, const LockedPageParts& parts,
                                        const ChunkArrayText& chunkArray, const LockSettings& settings,
                                        LockMode lockMode) {
    // No search of the assembly can find its tag inside the array or across
    // its edges: the array holds the code alphabet, quotes, commas and line
    // breaks only, between "[" and "]".
    const QByteArray page = AssembleLockedPage(templateText, parts, settings, lockMode);
    const QByteArray place = ChunkArrayPlace();
    const qsizetype at = page.indexOf(place);
    Q_ASSERT(at >= 0);
    return LockedPageText{page.first(at), chunkArray, page.sliced(at + place.size())};
}

bool EncryptHtmlFile(const LockSettings& settings, const HtmlPageRequest& request,
                     LockJobState& job, UserInteraction& interaction) {
    if (request.password.isEmpty()) return false;
    if (isStrong(settings) && !request.strongKeys) {
        reportNotLocked(interaction, request.pagePath, QStringLiteral("Strong encryption needs the job's keys."));
        return false;
    }
    const bool intoOutput = !request.outputPath.isEmpty();

    FileFault fault = FileFault::None;
    Result<FileSnapshot> read = ReadPageToLock(request.pagePath, &fault);
    if (fault == FileFault::Missing) return false;
    if (!read) {
        reportNotLocked(interaction, request.pagePath, read.errorMessage());
        return false;
    }
    FileSnapshot chosen = std::move(read).value();

    // Everything below works on these bytes; the page is replaced only while
    // it still holds them, and the backup is written from them.
    LockSource lockSource{request.pagePath, chosen, chosen, false, {}};
    PageContent page = PageContent::fromFileBytes(chosen.bytes);
    const bool lockedBefore = IsLockedBefore(page.text());
    if (lockedBefore) {
        std::optional<LockSource> relock = settleLockedBefore(request.pagePath, chosen, job, interaction);
        if (!relock) return false;
        lockSource = std::move(*relock);
        page = PageContent::fromFileBytes(lockSource.source.bytes);
    }
    const QString pagePath = lockSource.pagePath;
    // Where the locked page is written: over the page, or into the output
    // folder, where the page's sources are only read.
    const QString targetPath = intoOutput ? request.outputPath : pagePath;
    std::optional<FileSnapshot> target = lockSource.page;
    if (intoOutput) {
        FileFault targetFault = FileFault::None;
        Result<FileSnapshot> existing = readFileSnapshot(targetPath, &targetFault);
        if (existing) {
            target = std::move(existing).value();
        } else if (targetFault == FileFault::Missing) {
            target.reset();
        } else {
            reportNotLocked(interaction, targetPath, existing.errorMessage());
            return false;
        }
    }

    struct ContentFile {
        QString path;
        QByteArray bytes;
    };
    std::optional<ContentFile> contentFile;
    // The compatible page, in pieces; its content lies in these.
    std::optional<LockedPageText> lockedText;
    // The strong page (and content file), encrypted as they are written.
    std::optional<StrongLockedFiles> strongFiles;
    QByteArray ownContent;
    QByteArray optionBlock;
    if (request.strongKeys) {
        // Strong pages carry the page's bytes as they were read, byte for byte;
        // a text decoded from them is not needed.
        page = {};
        const Result<QByteArray> templateBytes = readWholeFile(request.TemplatePath);
        Result<StrongLockedFiles> files = BuildStrongLockedFiles(
            settings, *request.strongKeys, targetPath, lockSource.source.bytes,
            templateBytes ? *templateBytes : QByteArray(), request.lockMode, request.protectionType,
            request.siteWorker);
        if (!files) {
            reportNotLocked(interaction, pagePath, files.errorMessage());
            return false;
        }
        strongFiles = std::move(files).value();
    } else {
        const std::function<void()> keepResponsive = [&interaction] { interaction.keepResponsive(); };

        // The content: the text the page shows once it is unlocked. With a
        // stand-alone login the page's own bytes go into a content file beside it
        // (written just before the page) and the content is a redirect page to it.
        // A page with characters beyond the code page is carried as UTF-8 and
        // decoded by the login script, so that every character comes back as it
        // was, in scripts, styles and comments too, where references would show.
        // The content stays in the page's bytes as long as nothing changes it.
        bool utf8Content = page.utf8();
        QByteArrayView content = page.text();
        if (UsesStandaloneLogin(settings, pagePath)) {
            const QFileInfo pageInfo(targetPath);
            const QString name = ContentFileName(pageInfo.fileName(), StandaloneRunValuesOfThisRun());
            contentFile = ContentFile{pageInfo.absolutePath() + QLatin1Char('/') + name,
                                      ContentFileText(lockSource.source.bytes, pageInfo.fileName())};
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
        optionBlock = ContentOptionBlock(settings);
        if (settings.DoubleBytes && !utf8Content) {
            // A page converted from UTF-8 or UTF-16 is already in the page code page,
            // each byte its own character; only raw pages are read in the chosen one.
            constexpr int kIso88591Row = 1;
            Result<QByteArray> references =
                ToNumericReferences(content.toByteArray() + optionBlock,
                                    page.fromUnicode() ? kIso88591Row : settings.CharsetIndex, keepResponsive);
            if (!references) {
                reportNotLocked(interaction, pagePath, references.errorMessage());
                return false;
            }
            ownContent = std::move(references).value();
            content = ownContent;
            optionBlock.clear();
        }

        const Result<QByteArray> entries = entryStringFor(settings, request);
        if (!entries) {
            reportNotLocked(interaction, pagePath, entries.errorMessage());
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

        // A template that cannot be read counts as empty: the page then has no form,
        // but a password in the address or a cookie still opens it.
        const Result<QByteArray> templateBytes = readWholeFile(request.TemplatePath);
        const QByteArray templateText = templateBytes ? *templateBytes : QByteArray();

        LockedPageParts parts;
        parts.loginScript = BuildLoginScript(settings, script);
        parts.loginHead = LoginPageHead(false);
        parts.headCopy = headCopy;
        parts.pageOptionBlock = PageOptionBlock(settings);
        parts.language = PageLanguage(page.text());
        lockedText = AssembleLockedPageAround(templateText, parts,
                                              ChunkArrayText(content, optionBlock, contentKey, settings.Faster),
                                              settings, request.lockMode);
    }

    if (target && isReadOnly(targetPath, *target)) {
        interaction.notify(MessageIcon::Error, cantLockMessage(targetPath));
        return false;
    }
    // An output page that holds these bytes already stays as it is, so a
    // second run changes only the pages whose text changed.
    const bool withContentFile = contentFile || (strongFiles && strongFiles->contentFile);
    if (intoOutput && !withContentFile && target &&
        holdsOwnCopy(*target, processOwnerWithMode(lockSource.source.owner.mode, targetPath)) &&
        (lockedText ? lockedText->equals(target->bytes) : strongFiles->page.equals(target->bytes))) {
        return true;
    }

    LockedPagePlan plan;
    plan.pagePath = targetPath;
    plan.page = target;
    // An output page is this job's own file with its source's mode, whoever
    // made the file it replaces.
    if (intoOutput) plan.owner = processOwnerWithMode(lockSource.source.owner.mode, targetPath);
    // Made block by block as it is written; a window stays responsive.
    const auto madeAsWritten = [&interaction](const auto& text) {
        return [&text, &interaction](const std::function<bool(QByteArrayView)>& write) {
            return text.writeTo([&](QByteArrayView block) {
                interaction.keepResponsive();
                return write(block);
            });
        };
    };
    if (lockedText) {
        plan.lockedPageBlocks = madeAsWritten(*lockedText);
    } else {
        plan.lockedPageBlocks = madeAsWritten(strongFiles->page);
    }
    plan.backupPath = BackupPathOf(pagePath);
    // A page locked again from its own backup keeps that backup as it is.
    const bool backupHoldsSource = lockSource.fromBackup && lockSource.backupPath == plan.backupPath;
    if (request.MakeBackup && !backupHoldsSource && !intoOutput) {
        plan.backup = lockSource.source.bytes;
        plan.backupIsPage = !lockSource.fromBackup && lockSource.page &&
                            lockSource.page->stamp == lockSource.source.stamp;
    }
    if (contentFile) {
        plan.contentFilePath = contentFile->path;
        plan.contentFile = contentFile->bytes;
    } else if (strongFiles && strongFiles->contentFile) {
        plan.contentFilePath = strongFiles->contentFilePath;
        plan.contentFileBlocks = madeAsWritten(*strongFiles->contentFile);
    }
    // Without a backup of its own, an older backup beside a page that was not
    // locked holds other bytes than the page: un-locking would bring them back
    // over newer work, so it goes once the page is locked.
    std::optional<FileStamp> staleBackup;
    if (!request.MakeBackup && !lockSource.fromBackup && !intoOutput) {
        const Result<FileSnapshot> older = readFileSnapshot(plan.backupPath);
        if (older && older->bytes != lockSource.source.bytes) staleBackup = older->stamp;
    }

    // What follows the write: the report of a failure, or the removal of
    // what the locked page makes useless.
    PageCommitBatch::Done afterCommit = [&interaction, pagePath, targetPath, backupPath = plan.backupPath,
                                         staleBackup, intoOutput, lockedBefore,
                                         contentPath = plan.contentFilePath](
                                            const std::optional<CommitFailure>& failure) {
        if (failure) {
            if (failure->pageChanged) {
                reportNotLocked(interaction, pagePath, failure->reason);
            } else if (failure->denied) {
                interaction.notify(MessageIcon::Error, cantLockMessage(targetPath) + QStringLiteral("\r\n\r\n") +
                                                           failure->reason);
            } else {
                reportNotLocked(interaction, targetPath, failure->reason);
            }
            return;
        }
        if (staleBackup && removeFile(backupPath, staleBackup).ok()) {
            interaction.notify(MessageIcon::Information,
                               QStringLiteral("The older backup file %1 no longer matched the page and has been "
                                              "removed.")
                                   .arg(backupPath));
        }
        // A page locked again replaces the content file of its earlier lock, which
        // would otherwise stay on the server as an unprotected copy. In an output
        // folder the content files of earlier runs are nobody's originals: the page
        // now leads to its new one (or to none), and the old ones go.
        if (intoOutput) {
            RemoveEarlierContentFiles(targetPath, contentPath);
        } else if (!contentPath.isEmpty() || lockedBefore) {
            RemoveEarlierContentFiles(pagePath, contentPath);
        }
    };
    return WriteLockedPage(plan, job.batch, afterCommit);
}

}  // namespace selvane
