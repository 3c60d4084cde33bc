#include "X32Kit/console/RouteTable.h"

#include "X32Kit/console/ConsoleAddresses.h"
#include "X32Kit/model/Processing.h"
#include "X32Kit/model/StripState.h"
#include "X32Kit/model/X32Types.h"

namespace x32 {

RouteTable::RouteTable(const std::vector<StripState*>& allStrips) {
    using K = Route::Kind;
    m_routes.reserve(4700);
    std::vector<StripState*> channels;
    for (StripState* strip : allStrips)
        if (strip->kind() == StripKind::channel) channels.push_back(strip);
    auto add = [this](const QString& address, Route route) { m_routes.insert(address, route); };
    for (StripState* strip : allStrips) {
        const StripPaths& p = strip->paths();
        add(p.name, {K::name, strip});
        add(p.color, {K::color, strip});
        add(p.fader, {K::fader, strip});
        add(p.on, {K::on, strip});
        add(p.solo, {K::solo, strip});
        if (hasPan(strip->kind())) add(p.pan, {K::pan, strip});
        if (hasBusSends(strip->kind()))
            for (int b = 1; b <= 16; ++b)
                add(p.send(b), {K::send, strip, b});
    }
    for (StripState* strip : allStrips) {
        for (const ProcParam& param : Processing::params(strip->kind())) {
            if (param.isHeadamp()) continue;
            add(strip->paths().base + QLatin1Char('/') + param.key, {K::proc, strip, 0, param});
        }
    }
    for (int n = 1; n <= 32; ++n)
        add(ConsoleAddresses::headampIndex(n), {K::headampIndex, channels[size_t(n - 1)]});
    for (int h = 0; h <= 127; ++h) {
        add(ConsoleAddresses::headamp(h, u"gain"),
            {K::headamp, nullptr, h, Processing::headampGain()});
        add(ConsoleAddresses::headamp(h, u"phantom"),
            {K::headamp, nullptr, h, Processing::phantom()});
    }
    add(ConsoleAddresses::selection(), {K::selection});
    for (int g = 1; g <= 6; ++g)
        add(ConsoleAddresses::muteGroup(g), {K::muteGroup, nullptr, g});
    add(ConsoleAddresses::sceneCurrent(), {K::sceneCurrent});
    for (int s = 0; s <= 99; ++s)
        add(ConsoleAddresses::sceneName(s), {K::sceneName, nullptr, s});
}

} // namespace x32
