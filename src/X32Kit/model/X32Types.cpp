#include "X32Kit/model/X32Types.h"

#include "X32Kit/model/Format.h"

#include <cmath>
#include <limits>

namespace x32 {

namespace {

struct KindInfo {
    const char* raw;
    int count;
    int soloOffset;
    int eqBands;
    bool hasPan;
    bool hasBusSends;
    bool hasProcessing;
    bool hasDynamics;
};

// Rows in StripKind order; solo offsets make the solo numbers run 1…80 without gaps.
constexpr std::array<KindInfo, 8> kindTable{{
    {"channel", 32, 0, 4, true, true, true, true},
    {"auxIn", 8, 32, 4, true, true, true, false},
    {"fxReturn", 8, 40, 4, true, true, true, false},
    {"bus", 16, 48, 6, true, false, true, true},
    {"matrix", 6, 64, 6, false, false, true, true},
    {"main", 1, 70, 6, true, false, true, true},
    {"mono", 1, 71, 6, false, false, true, true},
    {"dca", 8, 72, 0, false, false, false, false},
}};

const KindInfo& info(StripKind kind) {
    return kindTable[static_cast<std::size_t>(kind)];
}

} // namespace

QString identifier(StripKind kind) {
    return QString::fromLatin1(info(kind).raw);
}

std::optional<StripKind> parseStripKind(QStringView text) {
    for (StripKind kind : allStripKinds)
        if (text == QLatin1StringView(info(kind).raw)) return kind;
    return std::nullopt;
}

int count(StripKind kind) {
    return info(kind).count;
}
int eqBands(StripKind kind) {
    return info(kind).eqBands;
}
bool hasPan(StripKind kind) {
    return info(kind).hasPan;
}
bool hasBusSends(StripKind kind) {
    return info(kind).hasBusSends;
}
bool hasProcessing(StripKind kind) {
    return info(kind).hasProcessing;
}
bool hasMeter(StripKind kind) {
    return info(kind).hasProcessing;
}
bool hasDynamics(StripKind kind) {
    return info(kind).hasDynamics;
}

QString basePath(StripKind kind, int n) {
    switch (kind) {
    case StripKind::channel:
        return cFormat("/ch/%02d", n);
    case StripKind::auxIn:
        return cFormat("/auxin/%02d", n);
    case StripKind::fxReturn:
        return cFormat("/fxrtn/%02d", n);
    case StripKind::bus:
        return cFormat("/bus/%02d", n);
    case StripKind::matrix:
        return cFormat("/mtx/%02d", n);
    case StripKind::main:
        return QStringLiteral("/main/st");
    case StripKind::mono:
        return QStringLiteral("/main/m");
    case StripKind::dca:
        return cFormat("/dca/%d", n);
    }
    return {};
}

int soloIndex(StripKind kind, int n) {
    return n + info(kind).soloOffset;
}

QString defaultName(StripKind kind, int n) {
    switch (kind) {
    case StripKind::channel:
        return cFormat("Ch %02d", n);
    case StripKind::auxIn:
        return cFormat("Aux %d", n);
    case StripKind::fxReturn:
        // Returns come in stereo pairs: 1 and 2 are FX 1L and FX 1R.
        return cFormat("FX %d%s", (n + 1) / 2, n % 2 != 0 ? "L" : "R");
    case StripKind::bus:
        return cFormat("Bus %d", n);
    case StripKind::matrix:
        return cFormat("Mtx %d", n);
    case StripKind::main:
        return QStringLiteral("Main LR");
    case StripKind::mono:
        return QStringLiteral("Mono");
    case StripKind::dca:
        return cFormat("DCA %d", n);
    }
    return {};
}

QString shortLabel(StripKind kind, int n) {
    switch (kind) {
    case StripKind::channel:
        return cFormat("%d", n);
    case StripKind::auxIn:
        return cFormat("AUX %d", n);
    case StripKind::fxReturn:
        return defaultName(kind, n);
    case StripKind::bus:
        return cFormat("BUS %d", n);
    case StripKind::matrix:
        return cFormat("MTX %d", n);
    case StripKind::main:
        return QStringLiteral("MAIN");
    case StripKind::mono:
        return QStringLiteral("M/C");
    case StripKind::dca:
        return cFormat("DCA %d", n);
    }
    return {};
}

StripPaths::StripPaths(StripKind kind, int index)
    : base(basePath(kind, index))
    , name(base + QStringLiteral("/config/name"))
    , color(base + QStringLiteral("/config/color"))
    , fader(base +
            (kind == StripKind::dca ? QStringLiteral("/fader") : QStringLiteral("/mix/fader")))
    , on(base + (kind == StripKind::dca ? QStringLiteral("/on") : QStringLiteral("/mix/on")))
    , pan(base + QStringLiteral("/mix/pan"))
    , solo(cFormat("/-stat/solosw/%02d", soloIndex(kind, index))) {}

QString StripPaths::send(int bus) const {
    return base + cFormat("/mix/%02d/level", bus);
}

namespace X32Level {

float dB(float fader) {
    if (!(fader > 0)) return -std::numeric_limits<float>::infinity();
    if (fader > 1) return 10;
    if (fader >= 0.5f) return 40 * fader - 30;
    if (fader >= 0.25f) return 80 * fader - 50;
    if (fader >= 0.0625f) return 160 * fader - 70;
    return 480 * fader - 90;
}

float fader(float dB) {
    float f = 0;
    if (dB >= -10)
        f = (dB + 30) / 40;
    else if (dB >= -30)
        f = (dB + 50) / 80;
    else if (dB >= -60)
        f = (dB + 70) / 160;
    else if (dB > -90)
        f = (dB + 90) / 480;
    return f < 0 ? 0 : (f > 1 ? 1 : f);
}

float quantize(float fader) {
    if (!(fader > 0)) return 0;
    return std::round(std::fmin(fader, 1.0f) * 1023) / 1023;
}

QString formatFader(float fader) {
    const QString minusInfinity = QStringLiteral("-\u221E");
    if (!(fader > 0)) return minusInfinity;
    const float d = dB(fader);
    if (d <= -89.9f || std::isinf(d)) return minusInfinity;
    if (std::fabs(d) < 0.05f) return QStringLiteral("0.0");
    return d > 0 ? cFormat("+%.1f", d) : cFormat("%.1f", d);
}

QString formatPan(float pan) {
    // The console only sends 0…1. A value beyond what the text can show (NaN, infinite, or too
    // large for a whole number) is shown where the pan control draws it: NaN centred, the rest
    // at the hard side it points to.
    float v = std::round((pan - 0.5f) * 200);
    if (std::isnan(v))
        v = 0;
    else if (!(std::fabs(v) < 9.2e18f))
        v = v < 0 ? -100 : 100;
    const auto amount = static_cast<long long>(v);
    if (amount == 0) return QStringLiteral("C");
    return amount < 0 ? cFormat("L%d", -amount) : cFormat("R%d", amount);
}

} // namespace X32Level

namespace X32Color {

const QStringList& names() {
    static const QStringList list{QStringLiteral("Off"),   QStringLiteral("Red"),
                                  QStringLiteral("Green"), QStringLiteral("Yellow"),
                                  QStringLiteral("Blue"),  QStringLiteral("Magenta"),
                                  QStringLiteral("Cyan"),  QStringLiteral("White")};
    return list;
}

} // namespace X32Color

} // namespace x32
