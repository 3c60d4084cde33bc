#include "X32Kit/console/ConsoleLinks.h"

#include "X32Kit/console/X32Console.h"

#include <algorithm>

namespace x32 {

namespace {

// A later change of the same target supersedes the earlier one; the others keep their order, so
// a scene recall still comes after the values changed before it and before those changed after.
void keepLatest(std::vector<LinkedChange>& waiting, const LinkedChange& change) {
    std::erase_if(waiting, [&](const LinkedChange& kept) { return kept.sameTarget(change); });
    waiting.push_back(change);
}

} // namespace

ConsoleLinks::ConsoleLinks(QObject* parent)
    : QObject(parent) {}

ConsoleLinks::~ConsoleLinks() {
    for (const auto& member : m_members) {
        for (const QMetaObject::Connection& connection : member->connections)
            QObject::disconnect(connection);
        if (member->console) member->console->setOnUserChange({});
    }
}

ConsoleLinks::Member* ConsoleLinks::find(const X32Console& console) {
    for (const auto& member : m_members)
        if (member->console == &console) return member.get();
    return nullptr;
}

void ConsoleLinks::add(X32Console& console) {
    if (find(console)) return;
    auto member = std::make_unique<Member>();
    member->console = &console;
    member->awaitingFirstReply = console.state().kind() == ConnectionState::Kind::connecting;
    Member& added = *member;
    QPointer<ConsoleLinks> self(this);
    console.setOnUserChange([self](X32Console& from, const LinkedChange& change) {
        if (self) self->pass(from, change);
    });
    added.connections.push_back(QObject::connect(&console, &X32Console::stateChanged, this,
                                                 [this, &added] { followState(added); }));
    added.connections.push_back(
        QObject::connect(&console, &X32Console::isLinkedChanged, this, [&added] {
            if (!added.console->isLinked()) added.waiting.clear();
        }));
    added.connections.push_back(QObject::connect(&console, &X32Console::pendingFlushed, this,
                                                 [this, &added] { flushFollowers(added); }));
    m_members.push_back(std::move(member));
}

void ConsoleLinks::remove(X32Console& console) {
    const auto it = std::find_if(m_members.begin(), m_members.end(),
                                 [&](const auto& member) { return member->console == &console; });
    if (it == m_members.end()) return;
    for (const QMetaObject::Connection& connection : (*it)->connections)
        QObject::disconnect(connection);
    console.setOnUserChange({});
    m_members.erase(it);
}

void ConsoleLinks::pass(X32Console& from, const LinkedChange& change) {
    if (!from.isLinked()) return;
    Member* source = find(from);
    for (const auto& member : m_members) {
        X32Console* target = member->console;
        if (!target || target == &from || !target->isLinked()) continue;
        if (target->state().isOnline()) {
            target->applyLinked(change);
            // Separate timers would let the main thread's other work (a screen's repaint) come
            // between the consoles' flushes: the source's window takes the target's along.
            if (source && from.isCoalescing() && target->isCoalescing() &&
                std::find(source->flushWith.begin(), source->flushWith.end(), target) ==
                    source->flushWith.end())
                source->flushWith.push_back(target);
        } else if (member->awaitingFirstReply) {
            keepLatest(member->waiting, change);
        }
    }
}

void ConsoleLinks::flushFollowers(Member& member) {
    const std::vector<QPointer<X32Console>> followers = std::exchange(member.flushWith, {});
    for (X32Console* follower : followers)
        if (follower) follower->flushPending();
}

void ConsoleLinks::followState(Member& member) {
    X32Console* console = member.console;
    if (!console) return;
    using Kind = ConnectionState::Kind;
    switch (console->state().kind()) {
    case Kind::connecting:
        member.awaitingFirstReply = true;
        return;
    case Kind::connected: {
        member.awaitingFirstReply = false;
        // The console announces its first reply before it starts synchronising: the waiting
        // values leave first, and its echo window keeps the old values read back meanwhile out
        // of the mirror.
        const std::vector<LinkedChange> waiting = std::exchange(member.waiting, {});
        for (const LinkedChange& change : waiting)
            console->applyLinked(change);
        return;
    }
    case Kind::noResponse:
        // Silent before its first reply it is still connecting; silent after it, it misses what
        // changes until it answers again, like a disconnected console.
        return;
    case Kind::disconnected:
    case Kind::failed:
        member.awaitingFirstReply = false;
        member.waiting.clear();
        return;
    }
}

std::vector<X32Console*> ConsoleLinks::partyTargets(X32Console& console) const {
    if (!console.isLinked()) return {&console};
    std::vector<X32Console*> targets;
    for (const auto& member : m_members)
        if (member->console && member->console->isLinked()) targets.push_back(member->console);
    // The console asked always takes part, even when it is not among the members.
    if (std::find(targets.begin(), targets.end(), &console) == targets.end())
        targets.push_back(&console);
    return targets;
}

void ConsoleLinks::setParty(std::optional<PartyMode> mode, X32Console& console) {
    for (X32Console* target : partyTargets(console)) {
        if (mode)
            target->startParty(*mode);
        else
            target->stopParty();
    }
}

} // namespace x32
