// The x32sim executable as a user starts it: options, its announcement, commands on standard
// input, a clean end on termination, and a broadcast query in a private network namespace.
#include "x32sim/SimTestClient.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

using namespace x32;
using x32::test::SimTestClient;
using x32::test::waitUntil;

namespace {

const QString simExecutable = QStringLiteral(X32SIM_EXECUTABLE);

// The port from "… listening on 127.0.0.1:PORT (UDP) …", once announced.
std::optional<quint16> announcedPort(QProcess& process, QString& output) {
    waitUntil(
        [&] {
            output += QString::fromUtf8(process.readAllStandardOutput());
            return output.contains(QLatin1String("(UDP)"));
        },
        5000);
    const auto match =
        QRegularExpression(QStringLiteral("listening on [0-9.]+:(\\d+)")).match(output);
    if (!match.hasMatch()) return std::nullopt;
    return quint16(match.captured(1).toUInt());
}

} // namespace

TEST(X32SimExecutable, ServesTakesCommandsAndEndsCleanly) {
    QProcess sim;
    sim.start(simExecutable,
              {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--name"),
               QStringLiteral("Stage Left"), QStringLiteral("--model"), QStringLiteral("M32")});
    ASSERT_TRUE(sim.waitForStarted(5000));
    QString output;
    const auto port = announcedPort(sim, output);
    ASSERT_TRUE(port) << output.toStdString();
    EXPECT_TRUE(output.contains(QLatin1String("127.0.0.1"))); // loopback unless told otherwise

    SimTestClient client(*port);
    const auto xinfo = client.ask(QStringLiteral("/xinfo"), 5000);
    ASSERT_TRUE(xinfo);
    EXPECT_EQ(xinfo->arguments.at(1), OSCArgument(QStringLiteral("Stage Left")));
    EXPECT_EQ(xinfo->arguments.at(2), OSCArgument(QStringLiteral("M32")));

    // A change made "on the console" from its command line reaches a remote client.
    client.send(OSCMessage(QStringLiteral("/xremote")));
    ASSERT_TRUE(client.ask(QStringLiteral("/xinfo"), 5000)); // the subscription has arrived
    sim.write("set /ch/01/config/name Bass Drum\n");
    const auto reported = client.waitFor(QStringLiteral("/ch/01/config/name"), 5000);
    ASSERT_TRUE(reported);
    EXPECT_EQ(reported->arguments.at(0), OSCArgument(QStringLiteral("Bass Drum")));

    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(5000));
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0);
}

// What a script reads back: the record of received messages, and meters held back on command.
TEST(X32SimExecutable, ListsWhatItReceivedAndHoldsMetersBack) {
    QProcess sim;
    sim.start(simExecutable, {QStringLiteral("--port"), QStringLiteral("0"),
                              QStringLiteral("--meter-hz"), QStringLiteral("50")});
    ASSERT_TRUE(sim.waitForStarted(5000));
    QString output;
    const auto port = announcedPort(sim, output);
    ASSERT_TRUE(port) << output.toStdString();
    const auto command = [&](const QByteArray& line) {
        sim.readAllStandardOutput();
        sim.write(line + '\n');
        QString reply;
        waitUntil(
            [&] {
                reply += QString::fromUtf8(sim.readAllStandardOutput());
                return reply.endsWith(u'\n') &&
                       (!line.startsWith("received") || reply.endsWith(QLatin1String("end\n")));
            },
            5000);
        return reply;
    };

    SimTestClient client(*port);
    client.send(OSCMessage(QStringLiteral("/ch/02/mix/fader")));
    client.send(OSCMessage(QStringLiteral("/ch/02/mix/fader"), {0.25f}));
    client.send(OSCMessage(QStringLiteral("/ch/02/mix/on"), {std::int32_t(0)}));
    ASSERT_TRUE(client.ask(QStringLiteral("/xinfo"), 5000)); // everything before has arrived
    EXPECT_EQ(command("received /ch/"),
              QStringLiteral("2 /ch/02/mix/fader ,f 0.2500\n1 /ch/02/mix/on ,i 0\nend\n"));
    EXPECT_EQ(command("forget"), QStringLiteral("ok\n"));
    EXPECT_EQ(command("received"), QStringLiteral("end\n"));

    client.send(OSCMessage(QStringLiteral("/meters"), {QStringLiteral("/meters/0")}));
    ASSERT_TRUE(client.waitFor(QStringLiteral("/meters/0"), 5000));
    EXPECT_EQ(command("meters off"), QStringLiteral("meters off\n"));
    client.settle();
    client.clear();
    EXPECT_FALSE(client.waitFor(QStringLiteral("/meters/0"), 500));
    EXPECT_EQ(command("meters on"), QStringLiteral("meters on\n"));
    EXPECT_TRUE(client.waitFor(QStringLiteral("/meters/0"), 5000));

    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(5000));
}

TEST(X32SimExecutable, RefusesABadCommandLine) {
    QProcess sim;
    sim.start(simExecutable, {QStringLiteral("--bind"), QStringLiteral("not-an-address")});
    ASSERT_TRUE(sim.waitForFinished(5000));
    EXPECT_EQ(sim.exitCode(), 2);
    EXPECT_TRUE(sim.readAllStandardError().contains("--bind"));
}

// In a network namespace of its own (only loopback and a veth pair on 10.99.0.0/24), the
// simulator bound to every interface answers a query sent to the directed broadcast address.
TEST(X32SimExecutable, AnswersABroadcastQuery) {
    const QString script = QStringLiteral(
        "set -e\n"
        "ip link set lo up\n"
        "ip link add v0 type veth peer name v1\n"
        "ip addr add 10.99.0.1/24 dev v0\n"
        "ip link set v0 up\n"
        "ip link set v1 up\n"
        "\"$0\" --bind 0.0.0.0 --name Bcast </dev/null >/dev/null &\n"
        "pid=$!\n"
        "trap 'kill $pid' EXIT\n"
        "python3 -c '\n"
        "import socket\n"
        "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
        "s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)\n"
        "s.settimeout(0.5)\n"
        "for attempt in range(20):\n" // the simulator may still be starting
        "    s.sendto(b\"/xinfo\\0\\0,\\0\\0\\0\", (\"10.99.0.255\", 10023))\n"
        "    try:\n"
        "        data, sender = s.recvfrom(2000)\n"
        "        break\n"
        "    except socket.timeout:\n"
        "        pass\n"
        "print(sender[0], sender[1], *[p.decode() for p in data.split(b\"\\0\") if p])\n"
        "'\n");
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("-n"), QStringLiteral("sh"),
                                            QStringLiteral("-c"), script, simExecutable});
    if (!probe.waitForStarted(5000)) GTEST_SKIP() << "unshare is not available";
    ASSERT_TRUE(probe.waitForFinished(15000));
    const QString out = QString::fromUtf8(probe.readAllStandardOutput());
    const QString err = QString::fromUtf8(probe.readAllStandardError());
    if (probe.exitCode() != 0 && (err.contains(QLatin1String("Operation not permitted")) ||
                                  err.contains(QLatin1String("Unknown device type"))))
        GTEST_SKIP() << "no private network namespace here: " << err.toStdString();
    ASSERT_EQ(probe.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(out.startsWith(QLatin1String("10.99.0.1 10023"))) << out.toStdString();
    // From the console's address and port, naming the address it was reached on.
    EXPECT_EQ(out.trimmed(),
              QStringLiteral("10.99.0.1 10023 /xinfo ,ssss 10.99.0.1 Bcast X32 4.06"));
}
