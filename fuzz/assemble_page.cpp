// Page assembly on arbitrary login templates: the first two bytes choose the
// settings, the rest is the template.

#include "FuzzSupport.h"

#include "engine/Backup.h"
#include "engine/EncryptHtml.h"
#include "engine/LoginScript.h"
#include "engine/OptionScripts.h"

using namespace selvane;

namespace {

LockSettings settingsFrom(unsigned flags) {
    const auto bit = [flags](unsigned n) { return (flags >> n & 1U) != 0; };
    LockSettings settings;
    settings.DisableRememberUser = bit(0);
    settings.DisableRememberPass = bit(1);
    settings.CopyHead = bit(2);
    settings.Onload = bit(3);
    settings.Refresh = bit(4);
    settings.StopLoading = bit(5);
    settings.Xp2Mark = bit(6);
    settings.RightClick = bit(7);
    settings.TextSelection = bit(8);
    settings.Offline = bit(9);
    settings.Print = bit(10);
    settings.Refer = bit(11);
    settings.ProtectionType = static_cast<int>(flags >> 12 & 3U);
    return settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const unsigned flags = static_cast<unsigned>(data[0]) | static_cast<unsigned>(data[1]) << 8;
    const QByteArray templateText = selvane::fuzz::inputBytes(data + 2, size - 2);
    const LockSettings settings = settingsFrom(flags);
    const LockMode lockMode = (flags & 0x4000U) != 0 ? LockMode::MultiUser : LockMode::Single;

    LoginScriptInput script;
    script.lockMode = lockMode;
    script.protectionType = protectionTypeFromIndex(settings.ProtectionType);
    script.checkValueText = "5A";
    script.chunkArray = "'QUJD','REVG'";
    LockedPageParts parts;
    parts.loginScript = BuildLoginScript(settings, script);
    parts.headCopy = "<title>Members</title>";
    parts.pageOptionBlock = PageOptionBlock(settings);

    const QByteArray page = AssembleLockedPage(templateText, parts, settings, lockMode);

    // Every piece goes in once: the page grows by the parts and a few fixed
    // texts, never by a multiple of the template.
    const qsizetype partsSize =
        parts.loginScript.size() + parts.headCopy.size() + parts.pageOptionBlock.size();
    FUZZ_CHECK(page.size() <= templateText.size() + partsSize + 4096);
    FUZZ_CHECK(page.endsWith(kPageComment));
    FUZZ_CHECK(IsLockedBefore(page));
    // The template ends at its first zero byte and the parts hold none.
    FUZZ_CHECK(!page.contains('\0'));
    return 0;
}
