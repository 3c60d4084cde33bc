#include "X32Kit/console/ConsoleAddresses.h"

namespace x32::ConsoleAddresses {

QString headampIndex(int channel) {
    return QStringLiteral("/-ha/%1/index").arg(channel - 1, 2, 10, QLatin1Char('0'));
}

QString headamp(int index, QStringView leaf) {
    return QStringLiteral("/headamp/%1/").arg(index, 3, 10, QLatin1Char('0')).append(leaf);
}

QString sceneName(int slot) {
    return QStringLiteral("/-show/showfile/scene/%1/name").arg(slot, 3, 10, QLatin1Char('0'));
}

QString muteGroup(int group) {
    return QStringLiteral("/config/mute/") + QString::number(group);
}

#define X32_FIXED_ADDRESS(name, text)                                                              \
    const QString& name() {                                                                        \
        static const QString address = QStringLiteral(text);                                       \
        return address;                                                                            \
    }

X32_FIXED_ADDRESS(sceneCurrent, "/-show/prepos/current")
X32_FIXED_ADDRESS(selection, "/-stat/selidx")
X32_FIXED_ADDRESS(xinfo, "/xinfo")
X32_FIXED_ADDRESS(info, "/info")
X32_FIXED_ADDRESS(xremote, "/xremote")
X32_FIXED_ADDRESS(meters0, "/meters/0")
X32_FIXED_ADDRESS(meters2, "/meters/2")
X32_FIXED_ADDRESS(meters15, "/meters/15")

#undef X32_FIXED_ADDRESS

} // namespace x32::ConsoleAddresses
