#include "base/UserInteraction.h"

namespace selvane {

namespace {

// Titles the system's message boxes carry, by icon.
QString messageTitle(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information:
            return QStringLiteral("Information");
        case MessageIcon::Warning:
            return QStringLiteral("Warning");
        case MessageIcon::Error:
            return QStringLiteral("Error");
    }
    return {};
}

}  // namespace

Reply UserInteraction::notify(MessageIcon icon, const QString& text, MessageButtons buttons) {
    // A message that offers a choice is a question, whatever its icon.
    const QString title = buttons == MessageButtons::Ok ? messageTitle(icon) : QStringLiteral("Question");
    return message(icon, title, text, buttons);
}

}  // namespace selvane
