#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

namespace x32 {

// The eight kinds of console strip, in the console's order. The kinds' identifiers ("channel",
// "auxIn", …) are stored and used in strip identifiers, so they never change.
enum class StripKind { channel, auxIn, fxReturn, bus, matrix, main, mono, dca };

inline constexpr std::array<StripKind, 8> allStripKinds{
    StripKind::channel, StripKind::auxIn, StripKind::fxReturn, StripKind::bus,
    StripKind::matrix,  StripKind::main,  StripKind::mono,     StripKind::dca};

QString identifier(StripKind kind);
// Exactly the eight identifiers; anything else (other case, "aux") is absent.
std::optional<StripKind> parseStripKind(QStringView text);

// Per-kind facts. n is the strip number within its kind, counted from 1.
int count(StripKind kind);
int eqBands(StripKind kind);
bool hasPan(StripKind kind);
bool hasBusSends(StripKind kind);
bool hasProcessing(StripKind kind);
bool hasMeter(StripKind kind);
bool hasDynamics(StripKind kind);
QString basePath(StripKind kind, int n);
// The console numbers all 80 strips 1…80 for solo, in kind order.
int soloIndex(StripKind kind, int n);
QString defaultName(StripKind kind, int n);
QString shortLabel(StripKind kind, int n);

// The OSC addresses of one strip's mirrored properties. pan is built for every kind; only kinds
// with a pan use it.
struct StripPaths {
    StripPaths(StripKind kind, int index);

    QString base;
    QString name;
    QString color;
    QString fader;
    QString on;
    QString pan;
    QString solo;

    // The strip's send level to mix bus `bus` (1–16).
    QString send(int bus) const;

    friend bool operator==(const StripPaths&, const StripPaths&) = default;
};

namespace X32 {
// The console's OSC UDP port.
inline constexpr std::uint16_t defaultPort = 10023;
} // namespace X32

// The console's fader law: fader value 0…1 against dB, four linear segments meeting at −10, −30
// and −60 dB.
namespace X32Level {
inline constexpr float unity = 0.75f; // the fader value of 0 dB

// −∞ for f ≤ 0 (and NaN); +10 for f > 1.
float dB(float fader);
// Inverse of dB(); −∞, NaN and levels at or below −90 dB give 0; clamped to 0…1.
float fader(float dB);
// One of the console's 1024 fader steps.
float quantize(float fader);
// "-∞", "0.0", "+10.0", "-10.0" …
QString formatFader(float fader);
// "L100" … "C" … "R100".
QString formatPan(float pan);
} // namespace X32Level

namespace X32Color {
// Scribble-strip colour names by colour number 0–7.
const QStringList& names();
} // namespace X32Color

} // namespace x32
