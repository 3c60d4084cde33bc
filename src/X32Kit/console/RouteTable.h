#pragma once

#include "X32Kit/model/ProcParam.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace x32 {

class StripState;

// What one mirrored OSC address updates.
struct Route {
    enum class Kind {
        name,
        color,
        fader,
        on,
        pan,
        solo,
        send,
        muteGroup,
        sceneName,
        proc,
        headampIndex,
        headamp,
        sceneCurrent,
        selection
    };
    Route(Kind what, StripState* on = nullptr, int index = 0,
          std::optional<ProcParam> parameter = std::nullopt)
        : kind(what)
        , strip(on)
        , number(index)
        , param(std::move(parameter)) {}

    Kind kind;
    StripState* strip = nullptr; // one of the console's strips, for strip routes
    int number = 0;              // bus, mute group, scene slot or headamp index
    std::optional<ProcParam> param;
};

// Every address the console mirrors, mapped to what it updates. Built once from the console's
// strips, then only read (main thread). It decides what is applied inbound, what a write gets a
// confirmation for, and what a linked console's change may touch.
class RouteTable {
public:
    // allStrips in the console's order; channels are the first 32 of them.
    explicit RouteTable(const std::vector<StripState*>& allStrips);

    const Route* find(const QString& address) const {
        const auto it = m_routes.constFind(address);
        return it == m_routes.constEnd() ? nullptr : &*it;
    }
    bool contains(const QString& address) const { return m_routes.contains(address); }
    int size() const { return int(m_routes.size()); }

private:
    QHash<QString, Route> m_routes;
};

} // namespace x32
