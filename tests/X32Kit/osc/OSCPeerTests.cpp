// Checks the codec against liblo, an OSC implementation written elsewhere: liblo's oscdump must
// read what we write, and we must read what liblo's oscsend and Python binding write. Traffic stays
// on 127.0.0.1.
#include "X32Kit/osc/OSC.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <optional>

using namespace x32;

namespace x32 {
void PrintTo(const OSCMessage& m, std::ostream* os) {
    *os << m.description().toStdString();
}
} // namespace x32

namespace {

constexpr int waitMs = 5000;

OSCMessage message(const char* address, std::vector<OSCArgument> arguments = {}) {
    return OSCMessage(QString::fromUtf8(address), std::move(arguments));
}

// The tool's path, or an empty string with a test failure that says how to get it.
QString requireTool(const QString& name) {
    const QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        ADD_FAILURE()
            << name.toStdString()
            << " is missing: run scripts/setup (Debian packages liblo-tools, python3-liblo)";
    return path;
}

// A UDP socket on 127.0.0.1 with bounded receives.
class LoopbackSocket {
public:
    LoopbackSocket()
        : m_fd(::socket(AF_INET, SOCK_DGRAM, 0)) {
        sockaddr_in address = loopback(0);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    ~LoopbackSocket() { ::close(m_fd); }
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    quint16 port() const {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.sin_port);
    }

    void send(quint16 port, const QByteArray& datagram) const {
        const sockaddr_in address = loopback(port);
        ::sendto(m_fd, datagram.constData(), size_t(datagram.size()), 0,
                 reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }

    std::optional<QByteArray> receive(int timeoutMs) const {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) != 1) return std::nullopt;
        QByteArray buffer(65536, Qt::Uninitialized);
        const auto n = ::recv(m_fd, buffer.data(), size_t(buffer.size()), 0);
        if (n < 0) return std::nullopt;
        buffer.truncate(n);
        return buffer;
    }

    static sockaddr_in loopback(quint16 port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

private:
    int m_fd;
};

// A port that was free a moment ago (oscdump takes a number, not port 0).
quint16 freePort() {
    LoopbackSocket probe;
    return probe.port();
}

enum class DumpMode { Text, Raw };

// Runs oscdump, sends it the datagrams between two marker messages, and returns everything it
// printed; empty with a test failure when it could not be started.
QByteArray throughOscdump(DumpMode mode, const std::vector<QByteArray>& datagrams) {
    const QString oscdump = requireTool(QStringLiteral("oscdump"));
    if (oscdump.isEmpty()) return {};
    const LoopbackSocket sender;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString port = QString::number(freePort());
        QProcess process;
        // oscdump takes one option; raw output is only flushed per message through stdbuf.
        if (mode == DumpMode::Raw)
            process.start(QStringLiteral("stdbuf"),
                          {QStringLiteral("-o0"), oscdump, QStringLiteral("-r"), port});
        else
            process.start(oscdump, {QStringLiteral("-L"), port});
        if (!process.waitForStarted(waitMs)) break;
        QByteArray output;
        auto waitFor = [&](const QByteArray& text, const QByteArray& probe) {
            QDeadlineTimer deadline(waitMs);
            while (!output.contains(text) && !deadline.hasExpired() &&
                   process.state() == QProcess::Running) {
                if (!probe.isEmpty()) sender.send(port.toUShort(), probe);
                process.waitForReadyRead(50);
                output += process.readAllStandardOutput();
            }
            return output.contains(text);
        };
        // Probing until one arrives shows that oscdump is listening.
        const bool ready =
            waitFor(QByteArrayLiteral("/ready"), OSCMessage(QStringLiteral("/ready")).encoded());
        if (ready) {
            sender.send(port.toUShort(), OSCMessage(QStringLiteral("/begin")).encoded());
            for (const auto& datagram : datagrams)
                sender.send(port.toUShort(), datagram);
            sender.send(port.toUShort(), OSCMessage(QStringLiteral("/end")).encoded());
            const bool ended = waitFor(QByteArrayLiteral("/end"), {});
            process.kill();
            process.waitForFinished(waitMs);
            if (!ended) ADD_FAILURE() << "oscdump printed no end marker: " << output.toStdString();
            return output;
        }
        process.kill();
        process.waitForFinished(waitMs);
        // The port was taken in the meantime: try another.
    }
    ADD_FAILURE() << "oscdump did not start listening";
    return {};
}

// Splits one oscdump line into blank-separated fields, keeping "quoted text" and [blob bytes]
// together.
QStringList fields(const QString& line) {
    QStringList out;
    qsizetype i = 0;
    while (i < line.size()) {
        if (line[i] == QLatin1Char(' ')) {
            ++i;
            continue;
        }
        const QChar open = line[i];
        const QChar close = open == QLatin1Char('"')   ? QLatin1Char('"')
                            : open == QLatin1Char('[') ? QLatin1Char(']')
                                                       : QLatin1Char(' ');
        qsizetype end = line.indexOf(close, open == close ? i + 1 : i);
        if (end < 0) end = line.size();
        if (close != QLatin1Char(' ')) ++end;
        out << line.mid(i, end - i);
        i = end;
    }
    return out;
}

// Reads one of oscdump's printed values back as an argument of the given tag.
std::optional<OSCArgument> argumentFromField(QChar tag, const QString& field) {
    bool ok = false;
    switch (tag.unicode()) {
    case 'i': {
        const int v = field.toInt(&ok);
        return ok ? std::optional<OSCArgument>(std::int32_t(v)) : std::nullopt;
    }
    case 'f': {
        const float v = field.toFloat(&ok);
        return ok ? std::optional<OSCArgument>(v) : std::nullopt;
    }
    case 's':
        if (field.size() < 2 || !field.startsWith(QLatin1Char('"'))) return std::nullopt;
        return OSCArgument(field.mid(1, field.size() - 2));
    case 'b': {
        // [3b 0x1 00 0xff]
        QStringList parts = field.mid(1, field.size() - 2).split(QLatin1Char(' '));
        if (parts.isEmpty()) return std::nullopt;
        const int count = parts.takeFirst().chopped(1).toInt(&ok);
        if (!ok || count != parts.size()) return std::nullopt;
        QByteArray blob;
        for (const auto& part : parts)
            blob.append(char(part.toUInt(&ok, 16)));
        return OSCArgument(blob);
    }
    }
    return std::nullopt;
}

// The messages oscdump printed between the markers, read back from its text.
std::vector<OSCMessage> messagesFromOscdump(const QByteArray& output) {
    std::vector<OSCMessage> messages;
    bool inside = false;
    for (const QString& line : QString::fromUtf8(output).split(QLatin1Char('\n'))) {
        const QStringList f = fields(line);
        if (f.size() < 2) continue;
        if (f[1] == QStringLiteral("/begin")) {
            inside = true;
            continue;
        }
        if (f[1] == QStringLiteral("/end")) break;
        if (!inside) continue;
        OSCMessage m(f[1]);
        const QString tags = f.size() > 2 ? f[2] : QString();
        for (qsizetype i = 0; i < tags.size(); ++i) {
            const auto argument =
                i + 3 < f.size() ? argumentFromField(tags[i], f[i + 3]) : std::nullopt;
            if (!argument) {
                ADD_FAILURE() << "unreadable oscdump line: " << line.toStdString();
                break;
            }
            m.arguments.push_back(*argument);
        }
        messages.push_back(std::move(m));
    }
    return messages;
}

// Values that print exactly with oscdump's six decimals, so the text reads back to equal messages.
const std::vector<OSCMessage>& messagesForLiblo() {
    static const std::vector<OSCMessage> messages = {
        message("/xremote"),
        message("/ch/01/mix/fader", {0.75f}),
        message("/ch/01/mix/on", {std::int32_t(1)}),
        message("/i", {std::int32_t(-2147483647 - 1), std::int32_t(2147483647)}),
        message("/f", {-2.5f, 1024.125f, 0.0f}),
        message("/ch/01/config/name", {QStringLiteral("Kick In")}),
        message("/s", {QString(), QStringLiteral("caf\u00e9"), QStringLiteral("abcd")}),
        message("/b", {QByteArray("\x01\x00\xff", 3), QByteArray("\x10\x20\x30\x40", 4)}),
        message("/mix", {std::int32_t(3), 0.5f, QStringLiteral("x"), QByteArray("\x7f", 1)}),
    };
    return messages;
}

} // namespace

TEST(OSCPeer, OscdumpReadsOurMessagesAsWeMeantThem) {
    std::vector<QByteArray> datagrams;
    for (const auto& m : messagesForLiblo())
        datagrams.push_back(m.encoded());
    const QByteArray output = throughOscdump(DumpMode::Text, datagrams);
    if (output.isEmpty()) return;
    EXPECT_EQ(messagesFromOscdump(output), messagesForLiblo()) << output.toStdString();
}

TEST(OSCPeer, OscdumpWritesOurMessagesBackByteForByte) {
    QByteArray sent = OSCMessage(QStringLiteral("/begin")).encoded();
    std::vector<QByteArray> datagrams;
    for (const auto& m : messagesForLiblo()) {
        datagrams.push_back(m.encoded());
        sent += datagrams.back();
    }
    sent += OSCMessage(QStringLiteral("/end")).encoded();
    // Raw mode prints each message as liblo serialises it again.
    const QByteArray output = throughOscdump(DumpMode::Raw, datagrams);
    if (output.isEmpty()) return;
    EXPECT_TRUE(output.contains(sent))
        << "sent " << sent.toHex(' ').toStdString() << "\ngot  " << output.toHex(' ').toStdString();
}

namespace {

// Runs a liblo sender aimed at our socket and returns what we decode from its one datagram.
std::optional<std::vector<OSCMessage>> decodeFrom(const QString& program, QStringList arguments,
                                                  const LoopbackSocket& socket) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(waitMs) || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " "
                      << arguments.join(QLatin1Char(' ')).toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
        process.kill();
        process.waitForFinished(waitMs);
        return std::nullopt;
    }
    const auto datagram = socket.receive(waitMs);
    if (!datagram) {
        ADD_FAILURE() << "no datagram from " << arguments.join(QLatin1Char(' ')).toStdString();
        return std::nullopt;
    }
    return OSCMessage::decode(*datagram);
}

} // namespace

TEST(OSCPeer, DecodesWhatOscsendWrites) {
    const QString oscsend = requireTool(QStringLiteral("oscsend"));
    if (oscsend.isEmpty()) return;
    const LoopbackSocket socket;
    const QStringList target = {QStringLiteral("127.0.0.1"), QString::number(socket.port())};
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        QStringList arguments;
        std::vector<OSCMessage> expected;
    } cases[] = {
        {{QStringLiteral("/xinfo")}, {message("/xinfo")}},
        {{QStringLiteral("/ch/01/mix/fader"), QStringLiteral("f"), QStringLiteral("0.75")},
         {message("/ch/01/mix/fader", {0.75f})}},
        {{QStringLiteral("/i"), QStringLiteral("ii"), QStringLiteral("-7"),
          QStringLiteral("2147483647")},
         {message("/i", {std::int32_t(-7), std::int32_t(2147483647)})}},
        {{QStringLiteral("/s"), QStringLiteral("sS"), QStringLiteral("Kick In"),
          QStringLiteral("caf\u00e9")},
         {message("/s", {QStringLiteral("Kick In"), QStringLiteral("caf\u00e9")})}},
        {{QStringLiteral("/h"), QStringLiteral("hh"), QStringLiteral("4294967301"),
          QStringLiteral("-1")},
         {message("/h", {std::int32_t(5), std::int32_t(-1)})}},
        {{QStringLiteral("/d"), QStringLiteral("dd"), QStringLiteral("0.1"),
          QStringLiteral("1e300")},
         {message("/d", {0.1f, inf})}},
        {{QStringLiteral("/tf"), QStringLiteral("TiNFf"), QStringLiteral("9"),
          QStringLiteral("0.5")},
         {message("/tf", {std::int32_t(1), std::int32_t(9), std::int32_t(0), 0.5f})}},
        {{QStringLiteral("/c"), QStringLiteral("ic"), QStringLiteral("1"), QStringLiteral("A")},
         {}},
    };
    for (const auto& c : cases) {
        const auto decoded = decodeFrom(oscsend, target + c.arguments, socket);
        if (decoded) {
            EXPECT_EQ(*decoded, c.expected) << c.arguments.join(QLatin1Char(' ')).toStdString();
        }
    }
}

TEST(OSCPeer, DecodesBlobsAndBundlesFromLiblosPythonBinding) {
    // oscsend cannot write blobs or bundles; liblo's Python binding can.
    const QString python = QStringLiteral("/usr/bin/python3");
    QProcess check;
    check.start(python, {QStringLiteral("-c"), QStringLiteral("import liblo")});
    if (!check.waitForFinished(waitMs) || check.exitCode() != 0) {
        check.kill();
        check.waitForFinished(waitMs);
        FAIL() << "/usr/bin/python3 cannot import liblo: run scripts/setup (Debian package "
                  "python3-liblo)";
    }
    const LoopbackSocket socket;
    const QString send = QStringLiteral(
        "import sys, liblo\n"
        "target = liblo.Address('127.0.0.1', int(sys.argv[1]))\n"
        "meters = bytes([70, 0, 0, 0]) + bytes(i % 256 for i in range(280))\n"
        "if sys.argv[2] == 'blob':\n"
        "    liblo.send(target, '/meters/0', ('b', list(meters)))\n"
        "else:\n"
        "    liblo.send(target, liblo.Bundle(liblo.Message('/ch/01/mix/fader', ('f', 0.25)),\n"
        "        liblo.Message('/ch/01/config/name', 'Vox'), liblo.Message('/b', ('b', [1, 2, "
        "3]))))\n");
    QByteArray meters("\x46\0\0\0", 4);
    for (int i = 0; i < 280; ++i)
        meters.append(char(i));
    const struct {
        const char* kind;
        std::vector<OSCMessage> expected;
    } cases[] = {
        {"blob", {message("/meters/0", {meters})}},
        {"bundle",
         {message("/ch/01/mix/fader", {0.25f}),
          message("/ch/01/config/name", {QStringLiteral("Vox")}),
          message("/b", {QByteArray("\x01\x02\x03", 3)})}},
    };
    for (const auto& c : cases) {
        const auto decoded = decodeFrom(python,
                                        {QStringLiteral("-c"), send, QString::number(socket.port()),
                                         QString::fromLatin1(c.kind)},
                                        socket);
        if (decoded) {
            EXPECT_EQ(*decoded, c.expected) << c.kind;
        }
    }
}
