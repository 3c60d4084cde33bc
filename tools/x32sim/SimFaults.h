#pragma once

#include <QSet>
#include <QString>

namespace x32 {

// Misbehaviour the simulator can be told to show, for tests and demos of the application's
// failure handling. All off by default.
struct SimFaults {
    // Send nothing at all (replies, reports, meters); datagrams are still received and recorded.
    bool silent = false;
    // Share 0…1 of datagrams lost, in each direction independently. The loss is a fixed pattern
    // of the seed (the n-th datagram of each address in each direction is always lost or always
    // kept), so a run can be repeated exactly.
    double dropShare = 0.0;
    // Seconds every outgoing datagram is held back.
    double replyDelay = 0.0;
    // Writes to these addresses are refused: the old value stays and is what a query answers.
    QSet<QString> disagree;
    // Send everything from a second socket on another port of the same address.
    bool otherSourcePort = false;
    // Replace every outgoing datagram by bytes that do not decode as OSC.
    bool garbage = false;
    // Stream no meter or analyser frames (subscriptions are still taken), so a screen that shows
    // the console holds still.
    bool noMeters = false;
    // Every non-empty text sent (the console's name, model and firmware, strip and scene names)
    // repeated to this many characters, as from a peer that is no console; 0 for the texts as
    // they are.
    int longTexts = 0;

    friend bool operator==(const SimFaults&, const SimFaults&) = default;
};

} // namespace x32
