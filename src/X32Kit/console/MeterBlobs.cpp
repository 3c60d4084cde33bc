#include "X32Kit/console/MeterBlobs.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace x32::MeterBlobs {

QList<float> readLevels(QByteArrayView blob) {
    QList<float> values;
    const qsizetype n = levelCount(blob);
    values.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        values.append(levelAt(blob, i));
    return values;
}

qsizetype levelCount(QByteArrayView blob) {
    return blob.size() < 8 ? 0 : (blob.size() - 4) / 4;
}

float levelAt(QByteArrayView blob, qsizetype i) {
    return qFromLittleEndian<float>(reinterpret_cast<const uchar*>(blob.data()) + 4 + 4 * i);
}

QList<float> readAnalyser(QByteArrayView blob) {
    QList<float> values;
    if (blob.size() < 6) return values;
    const qsizetype n = std::min<qsizetype>((blob.size() - 4) / 2, 100);
    values.reserve(n);
    const auto* bytes = reinterpret_cast<const uchar*>(blob.data()) + 4;
    for (qsizetype i = 0; i < n; ++i)
        values.append(float(qFromLittleEndian<qint16>(bytes + 2 * i)) / 256.0f);
    return values;
}

QByteArray writeLevels(const std::vector<float>& values) {
    QByteArray blob(qsizetype(4 + 4 * values.size()), '\0');
    char* p = blob.data();
    qToLittleEndian<quint32>(quint32(values.size()), p);
    for (std::size_t i = 0; i < values.size(); ++i) {
        quint32 bits;
        std::memcpy(&bits, &values[i], 4);
        qToLittleEndian<quint32>(bits, p + 4 + 4 * i);
    }
    return blob;
}

QByteArray writeAnalyser(const std::vector<std::int16_t>& values) {
    const std::size_t words = (values.size() + 1) / 2;
    QByteArray blob(qsizetype(4 + 4 * words), '\0');
    char* p = blob.data();
    qToLittleEndian<quint32>(quint32(words), p);
    for (std::size_t i = 0; i < values.size(); ++i)
        qToLittleEndian<qint16>(values[i], p + 4 + 2 * i);
    return blob;
}

} // namespace x32::MeterBlobs
