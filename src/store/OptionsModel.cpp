/*
 * Holds the options and tells every view about each change: edit() emits changed and then edited,
 * while reset() and adjust() emit only changed.
 */
#include "store/OptionsModel.h"

namespace selvane {

OptionsModel::OptionsModel(QObject* parent) : QObject(parent) {}

void OptionsModel::edit(const std::function<void(OptionSettings&)>& change) {
    change(m_options);
    Q_EMIT changed();
    Q_EMIT edited();
}

void OptionsModel::reset(const OptionSettings& options) {
    m_options = options;
    Q_EMIT changed();
}

void OptionsModel::adjust(const std::function<void(OptionSettings&)>& change) {
    change(m_options);
    Q_EMIT changed();
}

bool isKnownProtectionType(int protectionType) {
    return protectionType >= 0 && protectionType <= 2;
}

int protectionCode(int protectionType) {
    // An unknown type maps to Page: 2 gives 1002, while -1 or 5 gives 1000.
    return isKnownProtectionType(protectionType) ? 1000 + protectionType : 1000;
}

}  // namespace selvane
