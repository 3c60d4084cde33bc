#pragma once

#include "x32sim/SimEndpoint.h"

#include <QString>

#include <vector>

namespace x32 {

// Who hears what: the clients whose "/xremote" is live and their meter subscriptions. Each lasts
// `lifetime` seconds from its latest renewal. Times are the simulator's clock in seconds, passed
// in, so tests can move time without waiting.
class SimSubscriptions {
public:
    static constexpr double lifetime = 10.0;
    // Like the console: a fifth "/xremote" client displaces the one renewed longest ago.
    static constexpr int maxRemoteClients = 4;

    void renewRemote(const SimEndpoint& client, double now);
    void renewMeters(const SimEndpoint& client, const QString& meterAddress, double now);

    // Live clients in the order they first subscribed; expired ones are forgotten.
    std::vector<SimEndpoint> remoteClients(double now);
    std::vector<SimEndpoint> meterSubscribers(const QString& meterAddress, double now);

    void clear();

private:
    void expire(double now);

    struct Remote {
        SimEndpoint client;
        double renewed = 0;
    };
    struct Meters {
        SimEndpoint client;
        QString address;
        double renewed = 0;
    };
    std::vector<Remote> m_remote;
    std::vector<Meters> m_meters;
};

} // namespace x32
