// Feeds arbitrary datagrams to the decoder. Whatever it reads must encode again, and that datagram
// must decode to the same message and encode to the same bytes: a decoded message is always one
// the encoder can write.
#include "X32Kit/osc/OSC.h"

#include <cstdint>
#include <cstdlib>

using namespace x32;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const QByteArray datagram(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const OSCMessage& message : OSCMessage::decode(datagram)) {
        const QByteArray encoded = message.encoded();
        const auto again = OSCMessage::decode(encoded);
        // Compared as bytes: a NaN argument makes equal messages compare unequal.
        if (again.size() != 1 || again[0].encoded() != encoded) std::abort();
        if (encoded.size() % 4 != 0) std::abort();
        (void)message.description();
        for (const OSCArgument& argument : message.arguments) {
            (void)argument.intValue();
            (void)argument.floatValue();
        }
    }
    return 0;
}
