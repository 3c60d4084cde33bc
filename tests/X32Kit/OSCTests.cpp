#include "X32Kit/OSC.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace x32;

namespace {
// A byte buffer from a literal that may hold zero bytes.
template <size_t N>
QByteArray bytes(const char (&literal)[N]) {
    return QByteArray(literal, qsizetype(N - 1));
}
} // namespace

TEST(OSCEncode, WritesTheFaderMessageAndAMessageWithoutArguments) {
    const OSCMessage fader(QStringLiteral("/ch/01/mix/fader"), {0.75f});
    //                 0 1 2 3  0 1 2 3  0 1 2 3  0 1 2 3
    EXPECT_EQ(fader.encoded(), bytes("/ch/01/mix/fader\0\0\0\0,f\0\0\x3f\x40\x00\x00"));
    EXPECT_EQ(OSCMessage(QStringLiteral("/xinfo")).encoded(), bytes("/xinfo\0\0,\0\0\0"));
}

TEST(OSCDecode, ReadsBackWhatItWrote) {
    const OSCMessage message(QStringLiteral("/a"), {std::int32_t(-7), 0.75f, QStringLiteral("Kick"),
                                                    QByteArray("\x01\x02\x03", 3)});
    const auto decoded = OSCMessage::decode(message.encoded());
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(decoded[0], message);
}
