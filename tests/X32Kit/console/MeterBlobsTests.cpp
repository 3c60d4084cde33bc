// The meter blobs as the simulator writes them and the connection reads them: one format, one
// place.
#include "X32Kit/console/MeterBlobs.h"

#include <gtest/gtest.h>

using namespace x32;

TEST(MeterBlobs, WrittenBlobsReadBack) {
    const std::vector<float> levels{0.0f, 0.25f, 1.0f, 0.001f};
    const QByteArray l = MeterBlobs::writeLevels(levels);
    //   count (LE)   0.0 (LE)     0.25 (LE)
    EXPECT_EQ(l.left(12), QByteArray("\x04\0\0\0\0\0\0\0\0\0\x80\x3e", 12));
    EXPECT_EQ(MeterBlobs::readLevels(l), QList<float>(levels.begin(), levels.end()));

    // 101 bands: the count is of 32-bit words, padded; only the first 100 are read.
    std::vector<std::int16_t> bands(101);
    for (int i = 0; i < 101; ++i)
        bands[size_t(i)] = std::int16_t(-256 * i);
    const QByteArray a = MeterBlobs::writeAnalyser(bands);
    EXPECT_EQ(a.size(), 4 + 4 * 51);
    const QList<float> read = MeterBlobs::readAnalyser(a);
    ASSERT_EQ(read.size(), 100);
    EXPECT_EQ(read[0], 0.0f);
    EXPECT_EQ(read[99], -99.0f);
}
