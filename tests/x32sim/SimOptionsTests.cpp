#include "x32sim/SimOptions.h"

#include <gtest/gtest.h>

using namespace x32;

namespace {
SimOptionsParse parse(std::initializer_list<const char*> words) {
    QStringList list;
    for (const char* w : words)
        list << QString::fromUtf8(w);
    return parseSimOptions(list);
}
} // namespace

TEST(SimOptions, DefaultsToLoopbackOnTheConsolePort) {
    const auto parsed = parse({});
    ASSERT_TRUE(parsed.options);
    EXPECT_EQ(parsed.options->bindAddress, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(parsed.options->port, 10023);
    EXPECT_EQ(parsed.options->model, QStringLiteral("X32"));
    EXPECT_EQ(parsed.options->faults, SimFaults{});
}

TEST(SimOptions, ReadsEveryOptionAndFault) {
    const auto parsed = parse({"--bind",
                               "127.0.0.2",
                               "--port=10024",
                               "--name",
                               "FOH",
                               "--model",
                               "m32",
                               "--firmware",
                               "4.11",
                               "--meter-hz",
                               "10",
                               "--change-every",
                               "2.5",
                               "--seed",
                               "7",
                               "--silent",
                               "--drop",
                               "0.25",
                               "--delay",
                               "0.5",
                               "--disagree",
                               "/ch/01/mix/fader",
                               "--disagree",
                               "/ch/02/mix/on",
                               "--other-port",
                               "--garbage",
                               "--long-texts",
                               "10000"});
    ASSERT_TRUE(parsed.options) << parsed.message.toStdString();
    const SimOptions& o = *parsed.options;
    EXPECT_EQ(o.bindAddress, QStringLiteral("127.0.0.2"));
    EXPECT_EQ(o.port, 10024);
    EXPECT_EQ(o.name, QStringLiteral("FOH"));
    EXPECT_EQ(o.model, QStringLiteral("M32"));
    EXPECT_EQ(o.firmware, QStringLiteral("4.11"));
    EXPECT_EQ(o.meterHz, 10.0);
    EXPECT_EQ(o.changeEvery, 2.5);
    EXPECT_EQ(o.seed, 7u);
    EXPECT_TRUE(o.faults.silent);
    EXPECT_EQ(o.faults.dropShare, 0.25);
    EXPECT_EQ(o.faults.replyDelay, 0.5);
    EXPECT_EQ(o.faults.disagree,
              (QSet<QString>{QStringLiteral("/ch/01/mix/fader"), QStringLiteral("/ch/02/mix/on")}));
    EXPECT_TRUE(o.faults.otherSourcePort);
    EXPECT_TRUE(o.faults.garbage);
    EXPECT_EQ(o.faults.longTexts, 10000);
}

TEST(SimOptions, RefusesWhatItCannotUse) {
    const std::initializer_list<const char*> bad[] = {
        {"--bind", "localhost"}, {"--bind", "10.0.0"}, {"--port", "65536"}, {"--port", "1.5"},
        {"--model", "X18"},      {"--meter-hz", "0"},  {"--drop", "1.5"},   {"--delay", "-1"},
        {"--disagree", "ch/01"}, {"--port"},           {"--unknown"},       {"--silent=yes"},
        {"--long-texts", "0"},
    };
    for (const auto& words : bad) {
        const auto parsed = parse(words);
        EXPECT_FALSE(parsed.options) << *words.begin();
        EXPECT_FALSE(parsed.message.isEmpty());
        EXPECT_FALSE(parsed.helpRequested);
    }
    const auto help = parse({"--help"});
    EXPECT_FALSE(help.options);
    EXPECT_TRUE(help.helpRequested);
    EXPECT_TRUE(help.message.contains(QStringLiteral("--bind")));
}
