#pragma once

namespace selvane {

class PageCommitBatch;

// Password mode, carried to the engine as its code.
enum class LockMode { Single = 2000, MultiUser = 2001 };

// How long a login is remembered. The settings store the index (0, 1, 2); the
// engine's interface carries the code (1000, 1001, 1002).
enum class ProtectionType { Page = 1000, Session = 1001, Cookie = 1002 };

// Protection type for a stored index; an index outside 0..2 is treated as Page.
constexpr ProtectionType protectionTypeFromIndex(int index) {
    switch (index) {
        case 1:
            return ProtectionType::Session;
        case 2:
            return ProtectionType::Cookie;
        default:
            return ProtectionType::Page;
    }
}

// A lock job's standing answer to "This file has been locked before:".
enum class LockedBeforeChoice { Ask = 0, RestoreAndRelockAll = 2, SkipAll = -1 };

// What one lock job shares with every protector call: the standing answer and
// the flag that ends the job when the user cancels.
struct LockJobState {
    LockedBeforeChoice lockedBefore = LockedBeforeChoice::Ask;
    // When set, pages are written through it, and made durable and given
    // their names at its commit; a page's outcome is known then.
    PageCommitBatch* batch = nullptr;
    bool cancelled = false;
};

}  // namespace selvane
