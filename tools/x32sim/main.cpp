// x32sim: a simulated X32/M32 console on the local machine, for demos and manual tests.
#include "x32sim/SimOptions.h"
#include "x32sim/X32Sim.h"

#include <QCoreApplication>
#include <QHash>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

using namespace x32;

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// "0.5" → float, "7" → int, anything else (or "s:text") → string.
OSCArgument parseArgument(const QString& text) {
    if (text.startsWith(QLatin1String("s:"))) return text.mid(2);
    bool ok = false;
    if (!text.contains(QLatin1Char('.'))) {
        const int i = text.toInt(&ok);
        if (ok) return std::int32_t(i);
    }
    const float f = text.toFloat(&ok);
    if (ok) return f;
    return text;
}

QString commandHelp() {
    return QStringLiteral(
        "Commands (one per line on standard input):\n"
        "  set ADDR VALUE   change a value on the console (7 int, 0.5 float, text or s:7 string)\n"
        "  get ADDR         show a value\n"
        "  scene N          recall scene N\n"
        "  clearsolo        clear every solo\n"
        "  change           make one scripted change\n"
        "  silent on|off    stop or resume answering\n"
        "  drop SHARE       lose this share of datagrams\n"
        "  delay SECONDS    hold replies back\n"
        "  garbage on|off   send undecodable datagrams in place of replies\n"
        "  meters on|off    stream meter and analyser frames, or hold them back\n"
        "  otherport on|off answer from another source port\n"
        "  disagree ADDR    refuse writes to ADDR (again to accept them)\n"
        "  status           subscriptions and traffic\n"
        "  received [PREFIX] every address received (under PREFIX): count, address and the\n"
        "                   last message's arguments, in order of first arrival; then \"end\"\n"
        "  arrivals [PREFIX] every message received (under PREFIX) with the wall-clock time of\n"
        "                   its arrival (seconds since 1970), address and arguments; then \"end\"\n"
        "  forget           clear the record of received messages\n"
        "  quit\n");
}

// One line per address: how often it arrived and the arguments it last came with (a query has
// none), so a script can tell what the application asked and wrote. Lost datagrams do not count.
void printReceived(const X32Sim& sim, const QString& prefix, QTextStream& out) {
    QStringList order;
    QHash<QString, std::pair<int, QString>> seen;
    for (const X32Sim::Received& r : sim.receivedMessages()) {
        if (r.dropped || !r.message.address.startsWith(prefix)) continue;
        auto it = seen.find(r.message.address);
        if (it == seen.end()) {
            order.append(r.message.address);
            it = seen.insert(r.message.address, {0, QString()});
        }
        ++it->first;
        const QString description = r.message.description();
        it->second = description.mid(r.message.address.size()).trimmed();
    }
    for (const QString& address : std::as_const(order)) {
        const auto& [count, arguments] = seen[address];
        out << count << ' ' << address;
        if (!arguments.isEmpty()) out << ' ' << arguments;
        out << '\n';
    }
    out << "end\n";
}

// One line per message, in order of arrival, stamped by the wall clock: a benchmark compares the
// times of several simulators with the moment of an input. Lost datagrams are left out.
void printArrivals(const X32Sim& sim, const QString& prefix, QTextStream& out) {
    for (const X32Sim::Received& r : sim.receivedMessages()) {
        if (r.dropped || !r.message.address.startsWith(prefix)) continue;
        out << QString::number(r.wallTime, 'f', 6) << ' ' << r.message.description() << '\n';
    }
    out << "end\n";
}

void runCommand(X32Sim& sim, const QString& line, QTextStream& out) {
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) return;
    const QString& cmd = words[0];
    SimFaults faults = sim.faults();
    auto onOff = [&](bool& flag) {
        if (words.size() == 2 &&
            (words[1] == QLatin1String("on") || words[1] == QLatin1String("off"))) {
            flag = words[1] == QLatin1String("on");
            sim.setFaults(faults);
            out << cmd << ' ' << words[1] << '\n';
        } else {
            out << "usage: " << cmd << " on|off\n";
        }
    };
    auto number = [&](double min, double max) -> std::optional<double> {
        bool ok = false;
        const double v = words.size() == 2 ? words[1].toDouble(&ok) : 0;
        if (!ok || v < min || v > max) {
            out << "usage: " << cmd << " NUMBER (" << min << " to " << max << ")\n";
            return std::nullopt;
        }
        return v;
    };

    if (cmd == QLatin1String("set") && words.size() >= 3) {
        const QString value = line.section(QLatin1Char(' '), 2, -1, QString::SectionSkipEmpty);
        out << (sim.setValue(words[1], parseArgument(value)) ? "ok\n" : "refused\n");
    } else if (cmd == QLatin1String("get") && words.size() == 2) {
        const auto v = sim.value(words[1]);
        out << (v ? v->description() : QStringLiteral("unknown address")) << '\n';
    } else if (cmd == QLatin1String("scene") && words.size() == 2) {
        out << (sim.recallScene(words[1].toInt()) ? "recalled\n" : "no such scene\n");
    } else if (cmd == QLatin1String("clearsolo")) {
        sim.clearSolos();
        out << "ok\n";
    } else if (cmd == QLatin1String("change")) {
        out << sim.makeRandomChange().description() << '\n';
    } else if (cmd == QLatin1String("silent")) {
        onOff(faults.silent);
    } else if (cmd == QLatin1String("garbage")) {
        onOff(faults.garbage);
    } else if (cmd == QLatin1String("meters") && words.size() == 2 &&
               (words[1] == QLatin1String("on") || words[1] == QLatin1String("off"))) {
        faults.noMeters = words[1] == QLatin1String("off");
        sim.setFaults(faults);
        out << "meters " << words[1] << '\n';
    } else if (cmd == QLatin1String("otherport")) {
        onOff(faults.otherSourcePort);
    } else if (cmd == QLatin1String("drop")) {
        if (auto v = number(0, 1)) {
            faults.dropShare = *v;
            sim.setFaults(faults);
            out << "dropping " << *v << " of datagrams\n";
        }
    } else if (cmd == QLatin1String("delay")) {
        if (auto v = number(0, 10)) {
            faults.replyDelay = *v;
            sim.setFaults(faults);
            out << "delaying replies " << *v << " s\n";
        }
    } else if (cmd == QLatin1String("disagree") && words.size() == 2) {
        if (faults.disagree.remove(words[1])) {
            out << "accepting writes to " << words[1] << '\n';
        } else {
            faults.disagree.insert(words[1]);
            out << "refusing writes to " << words[1] << '\n';
        }
        sim.setFaults(faults);
    } else if (cmd == QLatin1String("status")) {
        out << "xremote clients: " << sim.remoteClientCount()
            << ", meter subscribers: " << sim.meterSubscriberCount(QStringLiteral("/meters/0"))
            << ", messages received: " << sim.receivedMessages().size()
            << ", datagrams sent: " << sim.sentDatagramCount() << '\n';
    } else if (cmd == QLatin1String("received") && words.size() <= 2) {
        printReceived(sim, words.size() == 2 ? words[1] : QString(), out);
    } else if (cmd == QLatin1String("arrivals") && words.size() <= 2) {
        printArrivals(sim, words.size() == 2 ? words[1] : QString(), out);
    } else if (cmd == QLatin1String("forget")) {
        sim.clearReceived();
        out << "ok\n";
    } else if (cmd == QLatin1String("quit")) {
        QCoreApplication::quit();
    } else {
        out << commandHelp();
    }
    out.flush();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    QStringList arguments = app.arguments();
    arguments.removeFirst();
    const SimOptionsParse parsed = parseSimOptions(arguments);
    if (!parsed.options) {
        (parsed.helpRequested ? out : err) << parsed.message << '\n';
        return parsed.helpRequested ? 0 : 2;
    }

    X32Sim sim(*parsed.options);
    if (!sim.start()) {
        err << "x32sim: cannot listen on " << parsed.options->bindAddress << ':'
            << parsed.options->port << ": " << sim.errorText() << '\n';
        return 1;
    }
    const QString reach = sim.bindAddress() == QLatin1String("0.0.0.0")
                              ? QStringLiteral("any address of this machine")
                              : QStringLiteral("address ") + sim.bindAddress();
    out << "x32sim: " << parsed.options->model << " \"" << parsed.options->name << "\" (firmware "
        << parsed.options->firmware << ") listening on " << sim.bindAddress() << ':' << sim.port()
        << " (UDP). Connect the application to " << reach << ", port " << sim.port()
        << ".\nType help for commands; Ctrl-C quits.\n";
    out.flush();

    // Ctrl-C and termination end the event loop, so the socket is closed in order.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    }

    // Commands from standard input, when there is one.
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
    QObject::connect(input, &QSocketNotifier::activated, &app, [&sim, &out, input] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input->setEnabled(false); // end of input: keep serving
            return;
        }
        static QByteArray pending;
        pending.append(buffer, n);
        qsizetype newline;
        while ((newline = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(newline)).trimmed();
            pending.remove(0, newline + 1);
            runCommand(sim, line, out);
        }
    });

    const int code = app.exec();
    sim.stop();
    return code;
}
