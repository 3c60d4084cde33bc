#include "X32Kit/console/ConsoleLinks.h"

#include "X32Kit/console/X32Console.h"

#include <algorithm>

namespace x32 {

ConsoleLinks::ConsoleLinks(QObject* parent)
    : QObject(parent) {}

ConsoleLinks::~ConsoleLinks() {
    for (const auto& member : m_members)
        if (member->console) member->console->setOnUserChange({});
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
    QPointer<ConsoleLinks> self(this);
    console.setOnUserChange([self](X32Console& from, const LinkedChange& change) {
        if (self) self->pass(from, change);
    });
    m_members.push_back(std::move(member));
}

void ConsoleLinks::remove(X32Console& console) {
    const auto it = std::find_if(m_members.begin(), m_members.end(),
                                 [&](const auto& member) { return member->console == &console; });
    if (it == m_members.end()) return;
    console.setOnUserChange({});
    m_members.erase(it);
}

void ConsoleLinks::pass(X32Console& from, const LinkedChange& change) {
    if (!from.isLinked()) return;
    for (const auto& member : m_members) {
        X32Console* target = member->console;
        if (!target || target == &from || !target->isLinked()) continue;
        target->applyLinked(change);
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
