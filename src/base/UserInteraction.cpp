#include "base/UserInteraction.h"

namespace selvane {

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

}  // namespace selvane
