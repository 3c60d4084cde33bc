#pragma once

#include <cmath>

namespace x32 {

// Every interval a console connection waits for, in seconds. The defaults are the console
// protocol's; tests shrink them to keep timing behaviour fast and bounded. The console hands the
// one value to each of its parts (the I/O side, the write tracker, the synchronisation), and each
// reads the fields it needs.
struct ConsoleTiming {
    // The most datagrams to the console within any queryPacing seconds, whatever sends them.
    static constexpr int queryChunk = 8;
    // Of those, the most that queries may take: the rest is kept for writes, keep-alives and
    // bursts, so a fader move never waits behind the poll or a synchronisation for a window.
    static constexpr int queriesPerWindow = queryChunk - 1;

    double ioTick = 1.0;            // keep-alive and subscription renewal
    double silenceOnline = 5.0;     // a connected console leaving a query unanswered longer: silent
    double silenceConnecting = 4.0; // a connect without any answer for longer: no response
    double echoWindow = 0.6;        // inbound values ignored after a local write
    double coalesce = 0.02;         // continuous values gathered per address
    double confirmFirst = 0.8;      // first query of a written value
    double confirmEvery = 1.0;      // later queries of an unconfirmed write
    double pollFirst = 3.0;
    double pollEvery = 0.25;
    double queryPacing = 0.012; // the window that carries at most queryChunk datagrams
    double retrySlack = 0.5;    // wait after the last paced chunk before re-asking
    double sceneResync = 0.6;   // re-read after a scene recall
    double partyFrame = 0.04;
    double burstPause = 0.01; // after each group of a burst, on the I/O queue
    // The longest the quit waits for the restore burst to leave (the one wait of the main thread
    // on a console's I/O queue, which a host lookup may hold).
    double quitWait = 3.0;

    // An interval as whole milliseconds for a Qt timer; none for a negative one.
    static int milliseconds(double seconds) {
        return seconds <= 0 ? 0 : int(std::lround(seconds * 1000.0));
    }
};

} // namespace x32
