#include "X32UI/WidgetTestSupport.h"
#include "X32UI/controls/ScribbleStrip.h"
#include "X32UI/controls/Theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace x32::ui;

namespace {

// Names engineers give their channels, buses and effects.
const char* const commonNames[] = {
    "Kick In", "Kick Out", "Snare T", "Snare B", "Hi-Hat", "Tom 1", "Tom 2", "Floor",
    "OH L",    "OH R",     "Bass DI", "Bass",    "Gtr 1",  "Gtr 2", "Keys",  "Keys L",
    "Keys R",  "Piano",    "Synth",   "Vox 1",   "Vox 2",  "Lead",  "BV 1",  "BV 2",
    "Choir",   "Sax",      "Tpt",     "Trb",     "Main",   "FX 1",  "FX 2",  "Rev",
    "Delay",   "Click",    "Talk",    "MC",      "Ch 01",  "Aux 1",
};

constexpr qreal padding = 2; // on each side of the text, inside the strip

// The narrowest the name can be drawn: at 35 % of the full size, measured in the font that draws.
qreal smallestWidth(const ScribbleStrip& strip) {
    const QFont smallest =
        Theme::font(ScribbleStrip::fontSize * ScribbleStrip::minimumScale, QFont::DemiBold, &strip);
    return QFontMetricsF(smallest, &strip).horizontalAdvance(strip.name());
}

} // namespace

// The mixer strip's scribble strip is 60 px wide, a wider strip's 70 px. Every name that fits at
// 35 % is drawn whole, and what is drawn fits the strip as measured in the font that draws it.
TEST(ScribbleStripFitting, DrawsEveryNameThatFitsAtItsSmallestSize) {
    int whole[2] = {0, 0};
    for (const char* name : commonNames) {
        ScribbleStrip strip(QString::fromUtf8(name), 1, std::nullopt);
        QString previous;
        for (int i = 0; i < 2; ++i) {
            const qreal width = i == 0 ? 60 : 70;
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(int(width)) + " px");
            const QString drawn = strip.drawnText(width);
            const QFont font = strip.fittedFont(width);
            EXPECT_LE(QFontMetricsF(font, &strip).horizontalAdvance(drawn), width - 2 * padding);
            if (smallestWidth(strip) <= width - 2 * padding) {
                EXPECT_EQ(drawn, strip.name()) << drawn.toStdString();
            } else {
                EXPECT_TRUE(drawn.endsWith(u'…')) << drawn.toStdString();
            }
            // A wider strip never shows less of the name.
            if (i == 1) {
                EXPECT_GE(drawn.size(), previous.size());
            }
            previous = drawn;
            whole[i] += int(drawn == strip.name());
        }
    }
    // The names that came out cut before: each fits whole.
    const struct {
        const char* name;
        qreal width;
    } mustFit[] = {{"OH L", 70}, {"Keys", 70}, {"Kick In", 70}, {"Main", 60}, {"FX 1", 60}};
    for (const auto& row : mustFit) {
        ScribbleStrip strip(QString::fromUtf8(row.name), 1, std::nullopt);
        EXPECT_EQ(strip.drawnText(row.width), strip.name()) << row.name;
    }
    EXPECT_GE(whole[1], whole[0]);
    EXPECT_GT(whole[0], 30) << "common names drawn whole at 60 px";
}

TEST(ScribbleStripFitting, ShrinksOnlyAsFarAsNeededAndCutsBelow35Percent) {
    ScribbleStrip strip(QStringLiteral("Snare"), 2, std::nullopt);
    const qreal full = strip.fittedFont(400).pointSizeF();
    // The largest size that fits is used: a little larger no longer fits.
    const QFont fitted = strip.fittedFont(60);
    EXPECT_LT(fitted.pointSizeF(), full);
    QFont larger = fitted;
    larger.setPointSizeF(fitted.pointSizeF() * 1.08);
    EXPECT_GT(QFontMetricsF(larger, &strip).horizontalAdvance(strip.name()), 60 - 2 * padding);

    ScribbleStrip tooLong(QStringLiteral("Lead Vocal Wireless Handheld"), 2, std::nullopt);
    const QString drawn = tooLong.drawnText(60);
    EXPECT_TRUE(drawn.endsWith(u'…')) << drawn.toStdString();
    EXPECT_TRUE(drawn.size() > 2) << drawn.toStdString();
    EXPECT_NEAR(tooLong.fittedFont(60).pointSizeF(), full * ScribbleStrip::minimumScale, 1e-6);
    // No room at all draws nothing rather than spilling over.
    EXPECT_TRUE(tooLong.drawnText(2).isEmpty() || tooLong.drawnText(2) == QStringLiteral("…"));
}

TEST(ScribbleStripFitting, Rendering) {
    QWidget panel;
    x32::test::fillBackground(panel, Theme::strip());
    auto* rows = new QVBoxLayout(&panel);
    rows->setContentsMargins(4, 4, 4, 4);
    rows->setSpacing(4);
    for (const int width : {60, 70}) {
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        int colour = 1;
        for (const char* name : commonNames) {
            auto* strip = new ScribbleStrip(QString::fromUtf8(name), colour++ % 16, std::nullopt);
            strip->setFixedWidth(width);
            row->addWidget(strip);
            if (row->count() == 19) {
                rows->addLayout(row);
                row = new QHBoxLayout;
                row->setSpacing(4);
            }
        }
        rows->addLayout(row);
    }
    panel.show();
    x32::test::saveRendering(panel.grab().toImage(), QStringLiteral("scribble-strip-fitting"));
    SUCCEED();
}
