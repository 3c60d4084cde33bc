#include "X32UI/models/MixerLayer.h"

#include "X32Kit/console/X32Console.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace x32;
using namespace x32::ui;

TEST(MixerLayer, TitlesStripsAndOrder) {
    struct Row {
        MixerLayer layer;
        const char16_t* title;
        const char16_t* sectionTitle;
        const char* first;
        const char* last;
        size_t count;
    };
    const Row rows[] = {
        {MixerLayer::inputs1, u"Ch 1\u201316", u"Inputs 1\u201316", "channel-1", "channel-16", 16},
        {MixerLayer::inputs2, u"Ch 17\u201332", u"Inputs 17\u201332", "channel-17", "channel-32",
         16},
        {MixerLayer::auxFx, u"Aux / FX", u"Aux In \u00b7 FX Returns", "auxIn-1", "fxReturn-8", 16},
        {MixerLayer::buses, u"Bus 1\u201316", u"Mix Buses", "bus-1", "bus-16", 16},
        {MixerLayer::matrix, u"Mtx / Mono", u"Matrix \u00b7 Mono", "matrix-1", "mono-1", 7},
        {MixerLayer::dca, u"DCA", u"DCA Groups", "dca-1", "dca-8", 8},
    };
    X32Console console(QUuid::createUuid(), QStringLiteral("C"), QStringLiteral("127.0.0.1"), 10023,
                       false, false);
    std::set<const StripState*> seen;
    ASSERT_EQ(std::size(rows), MixerLayers::all.size());
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(MixerLayers::all[i], row.layer);
        EXPECT_EQ(MixerLayers::title(row.layer), QString::fromUtf16(row.title));
        EXPECT_EQ(MixerLayers::fromTitle(QString::fromUtf16(row.title)), row.layer);
        EXPECT_EQ(MixerLayers::sectionTitle(row.layer), QString::fromUtf16(row.sectionTitle));
        const auto strips = MixerLayers::strips(row.layer, console);
        ASSERT_EQ(strips.size(), row.count);
        EXPECT_EQ(strips.front()->id(), QLatin1String(row.first));
        EXPECT_EQ(strips.back()->id(), QLatin1String(row.last));
        seen.insert(strips.begin(), strips.end());
    }
    // Every strip but Main LR, each once: Main lives in the master column.
    EXPECT_EQ(seen.size(), console.allStrips().size() - 1);
    EXPECT_FALSE(seen.count(console.main()));
    // Only the six titles name a layer: no other spelling, no hyphen for the en dash.
    for (const char* text : {"Ch 1-16",
                             "ch 1\xe2\x80\x93"
                             "16",
                             "DCA ", "dca", ""})
        EXPECT_FALSE(MixerLayers::fromTitle(QString::fromUtf8(text))) << text;
}
