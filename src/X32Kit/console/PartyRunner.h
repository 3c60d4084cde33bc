#pragma once

#include "X32Kit/console/PartyMode.h"
#include "X32Kit/osc/OSC.h"

#include <QTimer>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace x32 {

class StripState;

// Party mode on channels 1-16: the channels are muted, their faders move in a pattern every frame,
// and when the party ends their faders and mutes are put back, several times over so that a lost
// datagram does not leave a channel muted. While the console is offline the restore waits for its
// next answer.
//
// Main thread only. The runner owns the snapshot, the pending restore and the frame timer; it
// changes the console only through its `Port`.
class PartyRunner {
public:
    struct Port {
        std::function<bool()> connected;
        // A fader frame, coalesced like any continuous write; never reported as a user change.
        std::function<void(const OSCMessage&)> write;
        // Groups sent one after another, `copies` times, each followed by a short pause.
        std::function<void(const std::vector<std::vector<OSCMessage>>&, int copies)> burst;
        std::function<void(std::optional<PartyMode>)> modeChanged;
    };

    // The first 16 channels.
    PartyRunner(std::vector<StripState*> channels, Port port);

    void setFrameInterval(double seconds) { m_frameInterval = seconds; }

    bool isRunning() const { return m_snapshot.has_value(); }
    std::optional<PartyMode> mode() const { return m_mode; }

    // Starts (or switches the pattern of) a party; only while connected.
    void start(PartyMode mode);
    // Ends a running party and restores it `copies` times, now when connected, else at the next
    // answer (restorePending()).
    void stop(int copies);
    // Ends a running party without restoring (a recalled scene supersedes it).
    void end();
    // The console answered again: a restore that waited is sent twice.
    void restorePending();

    // Fader value of channel i + 1 (i = 0...15) at wall-clock time t (seconds since 1970).
    static float faderValue(PartyMode mode, int i, double t);

private:
    struct Snapshot {
        std::array<float, 16> fader{};
        std::array<bool, 16> on{};
    };

    void sendMutes(int copies);
    void tick();
    void restore(const Snapshot& snapshot, int copies);

    std::vector<StripState*> m_channels;
    Port m_port;
    double m_frameInterval = 0.04;
    std::optional<PartyMode> m_mode;
    std::optional<Snapshot> m_snapshot;       // taken at the start, while a party runs
    std::optional<Snapshot> m_pendingRestore; // stopped while offline
    std::unique_ptr<QTimer> m_timer;
    int m_frame = 0;
};

} // namespace x32
