#pragma once

#include <QString>
#include <functional>

namespace x32::test {

// Spins the calling thread's event loop until pred() holds or timeoutMs passes; returns pred().
// Bounded by construction: no test waits longer than it says.
bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 2000);

// Spins the event loop for a fixed time (to show that something does *not* happen).
void spin(int ms);

// Switches the C library and Qt to German (comma decimal separator) for its lifetime, so tests
// can prove that printf-style texts do not follow the user's locale.
class ScopedCommaLocale {
public:
    ScopedCommaLocale();
    ~ScopedCommaLocale();
    ScopedCommaLocale(const ScopedCommaLocale&) = delete;
    ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;
    // False when the machine lacks the locale (scripts/setup generates it).
    bool active() const { return m_active; }

private:
    QString m_previous;
    bool m_active = false;
};

} // namespace x32::test
