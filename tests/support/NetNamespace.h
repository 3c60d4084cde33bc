#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>

namespace x32::test {

// A private network namespace for tests: it starts with a down loopback and nothing else, so
// traffic sent inside it (broadcasts included) never reaches the machine's real network. A holder
// process keeps it alive and gives it a process id for `ip ... netns <pid>`; destroying the object
// ends the holder and with it the namespace and every link in it.
//
// Create namespaces on the test's main thread: the holder dies with the thread that forked it.
class NetNamespace {
public:
    // nullptr and the reason in *whyNot when the machine refuses (no root, no CAP_SYS_ADMIN).
    static std::unique_ptr<NetNamespace> create(QString* whyNot = nullptr);
    ~NetNamespace();
    NetNamespace(const NetNamespace&) = delete;
    NetNamespace& operator=(const NetNamespace&) = delete;

    pid_t holderPid() const { return m_holder; }

    // Runs a program inside the namespace, e.g. {"ip", "link", "set", "lo", "up"}; true when it
    // exits with 0. Its standard output and error go to *output (for failure messages).
    bool exec(const QStringList& argv, QString* output = nullptr, int timeoutMs = 10000);
    // Runs command lines such as "ip link set lo up" (split at blanks, no quoting) in order; stops
    // at the first failure, whose command and output go to *error.
    bool execAll(const QStringList& commandLines, QString* error = nullptr);

    // Waits until the link's operational state is UP: the kernel turns a link on some time after
    // `ip link set up`, and drops what is sent before. False after timeoutMs.
    bool waitForLinkUp(const QString& link, int timeoutMs = 5000);

    // Runs fn in a forked child inside the namespace and returns what fn returned; absent when the
    // child failed or did not finish within timeoutMs (it is killed then). fn must not depend on
    // other threads of the test process: only the forking thread exists in the child.
    std::optional<QByteArray> runInChild(const std::function<QByteArray()>& fn,
                                         int timeoutMs = 10000);

    // Moves the calling thread (only it: network namespaces are per thread) into the namespace;
    // sockets it creates afterwards live there. Meant for a thread the test owns, such as a
    // SerialQueue's, never the test's main thread.
    bool enterOnThisThread();

private:
    NetNamespace(pid_t holder, int nsFd)
        : m_holder(holder)
        , m_nsFd(nsFd) {}
    pid_t m_holder;
    int m_nsFd;
};

// Moves the calling thread into a namespace for its lifetime and back where it was afterwards.
// Threads started meanwhile (a SerialQueue's, made by an object constructed in the scope) stay in
// the namespace for good, so an object under test can be made to live there:
//     { EnteredNetNamespace inside(*ns); discovery = std::make_unique<X32Discovery>(); }
class EnteredNetNamespace {
public:
    explicit EnteredNetNamespace(NetNamespace& ns);
    ~EnteredNetNamespace();
    EnteredNetNamespace(const EnteredNetNamespace&) = delete;
    EnteredNetNamespace& operator=(const EnteredNetNamespace&) = delete;

    bool entered() const { return m_entered; }

private:
    int m_previous = -1; // the thread's namespace before, to go back to
    bool m_entered = false;
};

// Joins two namespaces with a veth pair: the end named nameA in a gets cidrA ("10.77.0.1/24"),
// the end named nameB in b gets cidrB; returns once both ends are up and carry traffic.
bool joinWithVeth(NetNamespace& a, const QString& nameA, const QString& cidrA, NetNamespace& b,
                  const QString& nameB, const QString& cidrB, QString* error = nullptr);

// Namespaces are expected to work when running as root (CI does); elsewhere their absence skips.
bool netNamespacesRequired();

} // namespace x32::test

// Declares `std::unique_ptr<NetNamespace> var` or ends the test: skipped where the machine refuses
// namespaces, failed where they are required.
#define X32_NET_NAMESPACE_OR_SKIP(var)                                                             \
    QString var##WhyNot;                                                                           \
    auto var = ::x32::test::NetNamespace::create(&var##WhyNot);                                    \
    if (!var) {                                                                                    \
        if (::x32::test::netNamespacesRequired())                                                  \
            FAIL() << "network namespace: " << var##WhyNot.toStdString();                          \
        GTEST_SKIP() << "network namespace: " << var##WhyNot.toStdString();                        \
    }
