#pragma once

#include "X32Kit/console/X32Console.h"
#include "X32Kit/osc/OSC.h"

namespace x32 {

// Any message, written as the console's own immediate commands write it (recorded for the echo
// window and for write confirmation), also while the console is not connected, and without a
// command of its own: the outbound path's tests write addresses and types no command covers.
struct RawWrite {
    static void send(X32Console& console, const OSCMessage& msg) { console.transmit(msg, false); }
};

} // namespace x32
