#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QString>

namespace selvane {

// Where a server guard goes into a page, and what the page needs at its end
// before anything is appended to it.
struct GuardPlacement {
    // Bytes of the page that stay in front of the guard: a PHP page's opening
    // tag with its leading declare(...) and namespace statements, or an ASP
    // page's leading <%@ ... %> directives. Zero for most pages.
    qsizetype insertAt = 0;
    // The page ends inside PHP code (no closing "?>"): PHP mode is closed before
    // the page script and the page comment are appended.
    bool closePhpAtEnd = false;
};

// Reads a PHP page the way PHP's scanner does (inline HTML, open and close
// tags, strings, comments, heredoc and nowdoc) to find where the guard goes
// and whether the page ends in PHP mode. Refuses, with the reason, a page where
// neither can be told safely.
Result<GuardPlacement> PlacePhpGuard(const QByteArray& page);

// ASP pages keep their leading <%@ ... %> directives in front of the guard.
Result<GuardPlacement> PlaceAspGuard(const QByteArray& page);

// The protected page: the page's leading part, the filled guard, the rest of
// the page, "?>" where the page ended in PHP code, the page script, CR LF and
// the page comment.
Result<QByteArray> ComposeServerPage(const QByteArray& guard, const QByteArray& page, const QByteArray& pageScript,
                                     bool php);

}  // namespace selvane
