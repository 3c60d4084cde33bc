#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <cstdint>
#include <vector>

namespace x32 {

// The console's meter blobs, read by the connection and written by the console simulator.
//
// "/meters/0" and "/meters/2": a 4-byte count, then little-endian 32-bit floats, one per meter.
// "/meters/15" (the analyser): a 4-byte count, then little-endian int16 values of 1/256 dB, one
// per band. A reader never trusts the count: the values are taken from the blob's length.
namespace MeterBlobs {

// Every whole float after the count; none for a blob shorter than 8 bytes.
QList<float> readLevels(QByteArrayView blob);
// The same without a list: how many there are, and the one at index i (0 ≤ i < levelCount).
qsizetype levelCount(QByteArrayView blob);
float levelAt(QByteArrayView blob, qsizetype i);
// Up to the first 100 whole int16 values after the count, in dB; none below 6 bytes.
QList<float> readAnalyser(QByteArrayView blob);

// The console's forms: the count is that of the 32-bit words that follow.
QByteArray writeLevels(const std::vector<float>& values);
QByteArray writeAnalyser(const std::vector<std::int16_t>& values);

} // namespace MeterBlobs

} // namespace x32
