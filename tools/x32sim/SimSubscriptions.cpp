#include "x32sim/SimSubscriptions.h"

#include <algorithm>

namespace x32 {

void SimSubscriptions::renewRemote(const SimEndpoint& client, double now) {
    expire(now);
    for (Remote& r : m_remote) {
        if (r.client == client) {
            r.renewed = now;
            return;
        }
    }
    if (int(m_remote.size()) >= maxRemoteClients) {
        auto oldest = std::min_element(
            m_remote.begin(), m_remote.end(),
            [](const Remote& a, const Remote& b) { return a.renewed < b.renewed; });
        m_remote.erase(oldest);
    }
    m_remote.push_back({client, now});
}

void SimSubscriptions::renewMeters(const SimEndpoint& client, const QString& meterAddress,
                                   double now) {
    expire(now);
    for (Meters& m : m_meters) {
        if (m.client == client && m.address == meterAddress) {
            m.renewed = now;
            return;
        }
    }
    m_meters.push_back({client, meterAddress, now});
}

std::vector<SimEndpoint> SimSubscriptions::remoteClients(double now) {
    expire(now);
    std::vector<SimEndpoint> out;
    out.reserve(m_remote.size());
    for (const Remote& r : m_remote)
        out.push_back(r.client);
    return out;
}

std::vector<SimEndpoint> SimSubscriptions::meterSubscribers(const QString& meterAddress,
                                                            double now) {
    expire(now);
    std::vector<SimEndpoint> out;
    for (const Meters& m : m_meters) {
        if (m.address == meterAddress) out.push_back(m.client);
    }
    return out;
}

void SimSubscriptions::clear() {
    m_remote.clear();
    m_meters.clear();
}

void SimSubscriptions::expire(double now) {
    // A subscription renewed at t is live while now < t + lifetime.
    std::erase_if(m_remote, [now](const Remote& r) { return now >= r.renewed + lifetime; });
    std::erase_if(m_meters, [now](const Meters& m) { return now >= m.renewed + lifetime; });
}

} // namespace x32
