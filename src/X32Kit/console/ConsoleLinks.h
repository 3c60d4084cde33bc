#pragma once

#include "X32Kit/console/LinkedChange.h"
#include "X32Kit/console/PartyMode.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

namespace x32 {

class X32Console;

// The consoles that may be linked, and what passes between the linked ones: every user change of
// a linked console is repeated on each other linked console, and a party started or stopped on a
// linked console runs or stops on all of them.
//
// A linked console that is connecting keeps the latest value of every target changed meanwhile,
// and takes them when its first reply has come, before its synchronisation asks for its own
// values. A linked console that is disconnected, failed, or silent after it had answered misses
// the change, as does one that is unlinked.
//
// A continuous value (a fader moving) is gathered for a coalescing window on the console it was
// changed on and on each linked console it is repeated on. The linked consoles' windows end with
// the first one's: the value leaves for every console in the same turn.
//
// Main thread only. Each console takes part from add() until remove() or until it is released.
class ConsoleLinks : public QObject {
    Q_OBJECT

public:
    explicit ConsoleLinks(QObject* parent = nullptr);
    ~ConsoleLinks() override;
    ConsoleLinks(const ConsoleLinks&) = delete;
    ConsoleLinks& operator=(const ConsoleLinks&) = delete;

    // Appends the console (the order is the order changes reach the consoles in) and takes its
    // user changes; it counts as linked while its isLinked is true.
    void add(X32Console& console);
    void remove(X32Console& console);

    // Every linked console in order when the given one is linked (the given one also when it
    // was never added), else the given one alone.
    std::vector<X32Console*> partyTargets(X32Console& console) const;
    // Starts (a mode) or stops (none) the party on every party target.
    void setParty(std::optional<PartyMode> mode, X32Console& console);

private:
    struct Member {
        QPointer<X32Console> console;
        // Connecting, or silent, since a connect that has had no reply yet.
        bool awaitingFirstReply = false;
        // In the order they came; one per target, the latest.
        std::vector<LinkedChange> waiting;
        // Linked consoles gathering values this one passed on, flushed when this one flushes.
        std::vector<QPointer<X32Console>> flushWith;
        std::vector<QMetaObject::Connection> connections;
    };

    void pass(X32Console& from, const LinkedChange& change);
    void followState(Member& member);
    void flushFollowers(Member& member);
    Member* find(const X32Console& console);

    std::vector<std::unique_ptr<Member>> m_members;
};

} // namespace x32
