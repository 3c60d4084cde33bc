#pragma once

#include "X32Kit/model/ProcParam.h"
#include "X32Kit/model/X32Types.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace x32 {

// The processing sections of a strip, in display order.
enum class ProcSection { preamp, delay, gate, dynamics, eq };

inline constexpr std::array<ProcSection, 5> allProcSections{ProcSection::preamp, ProcSection::delay,
                                                            ProcSection::gate,
                                                            ProcSection::dynamics, ProcSection::eq};

// "preamp", "delay", …: the section's stable identifier, and its parser (exact match only).
QString identifier(ProcSection section);
std::optional<ProcSection> parseProcSection(QStringView text);

// An EQ band's type; the value is the band's option index on the console, in the order of
// Processing::eqTypes().
enum class EQBandType { lowCut, lowShelf, peq, vintageEQ, highShelf, highCut };

// The catalogue of every processing parameter the application knows.
//
// Every accessor returning a reference hands out a static built once, on first use, by a
// thread-safe initialisation and read-only afterwards: the console I/O queues and the main thread
// may touch them first in any order. The builders (band(), bands(), sections(), preamp(),
// params()) build a new list on every call.
namespace Processing {

// Side-chain parameters of one dynamics block (gate or compressor).
struct Key {
    ProcParam source;
    ProcParam filterOn;
    ProcParam filterType;
    ProcParam filterFreq;
    QList<ProcParam> all() const { return {source, filterOn, filterType, filterFreq}; }
    friend bool operator==(const Key&, const Key&) = default;
};

// One EQ band; the number (from 1) is its identity in lists.
struct Band {
    int number = 0;
    ProcParam type;
    ProcParam freq;
    ProcParam gain;
    ProcParam q;
    QList<ProcParam> all() const { return {type, freq, gain, q}; }
    friend bool operator==(const Band&, const Band&) = default;
};

// Choice labels; the index is the option number on the console.
const QStringList& eqTypes();
const QStringList& keyFilterTypes();
const QStringList& ratios();
// 65 key sources: Self, Ch 01…Ch 32, Aux 1…8, FX 1L…FX 4R, Bus 01…Bus 16.
const QStringList& keySources();

const ProcParam& headampGain();
const ProcParam& phantom();
const ProcParam& trim();
const ProcParam& invert();
const ProcParam& lowCutOn();
const ProcParam& lowCutSlope();
const ProcParam& lowCutFreq();
const ProcParam& delayOn();
const ProcParam& delayTime();
const ProcParam& gateOn();
const ProcParam& gateMode();
const ProcParam& gateThreshold();
const ProcParam& gateRange();
const ProcParam& gateAttack();
const ProcParam& gateHold();
const ProcParam& gateRelease();
const ProcParam& dynOn();
const ProcParam& dynMode();
const ProcParam& dynDetector();
const ProcParam& dynEnvelope();
const ProcParam& dynThreshold();
const ProcParam& dynRatio();
const ProcParam& dynKnee();
const ProcParam& dynGain();
const ProcParam& dynAttack();
const ProcParam& dynHold();
const ProcParam& dynRelease();
const ProcParam& dynPosition();
const ProcParam& dynMix();
const ProcParam& dynAuto();
const ProcParam& eqOn();

const Key& gateKey();
const Key& dynKey();

// The seven gate parameters and the fourteen compressor parameters, in query order.
const QList<ProcParam>& gate();
const QList<ProcParam>& dynamics();

// Band n (from 1) of an EQ with `of` bands; the defaults depend on the band count.
Band band(int n, int of);
QList<Band> bands(StripKind kind);
QList<ProcSection> sections(StripKind kind);
QList<ProcParam> preamp(StripKind kind);
// Whether the strip's compressor takes a side-chain key source (dynKey().source): channels and
// buses do; a console's matrices, main LR and mono have the key filter only.
bool hasKeySource(StripKind kind);
// Every parameter of a strip of this kind, in query order.
QList<ProcParam> params(StripKind kind);

} // namespace Processing

} // namespace x32
