#pragma once
// What the programs that write guarded pages for the server tests share: an
// interaction that prints messages to standard error, a page that proves
// whether it ran, and JSON string literals for their reports.
#include "base/UserInteraction.h"

#include <QByteArray>
#include <QString>

#include <cstdio>

namespace selvane::testing {

class Silent : public UserInteraction {
public:
    Reply message(MessageIcon, const QString& title, const QString& text, MessageButtons) override {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
        return Reply::Ok;
    }
    LockedBeforeReply askLockedBefore(const QString&) override { return {}; }
    RestoreErrorReply reportRestoreError(const QString&) override { return {}; }
};

// A page that proves whether it ran: PHP writes a file beside itself.
inline QByteArray PhpPage(const QByteArray& name) {
    return "<?php file_put_contents(__DIR__ . '/ran-" + name + ".txt', 'ran', FILE_APPEND); echo \"PAGE-RAN:" + name +
           "\\n\"; ?>\n<p>content of " + name + "</p>\n";
}

inline QByteArray JsonString(const QByteArray& bytes) {
    QByteArray out = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", byte);
            out += buffer;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace selvane::testing
