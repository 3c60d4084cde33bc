#include "X32UI/WidgetTestSupport.h"
#include "X32UI/controls/LitButton.h"
#include "X32UI/controls/ScribbleStrip.h"
#include "X32UI/controls/Theme.h"

#include <QHBoxLayout>
#include <QTest>
#include <gtest/gtest.h>

using namespace x32::ui;
using x32::test::colorDistance;
using x32::test::composite;

namespace {

// A strip-coloured panel, as the controls stand on in the mixer.
struct Panel {
    QWidget widget;
    QHBoxLayout* layout;
    Panel(int margin = 0, int spacing = 0) {
        x32::test::fillBackground(widget, Theme::strip());
        layout = new QHBoxLayout(&widget);
        layout->setContentsMargins(margin, margin, margin, margin);
        layout->setSpacing(spacing);
    }
};

} // namespace

TEST(Theme, PaletteEntries) {
    EXPECT_EQ(Theme::x32Palette().size(), 8u);
    EXPECT_EQ(&Theme::paletteColor(0), &Theme::x32Palette()[0]);
    EXPECT_EQ(&Theme::paletteColor(-3), &Theme::x32Palette()[0]);
    EXPECT_EQ(&Theme::paletteColor(11), &Theme::x32Palette()[3]);
    EXPECT_EQ(&Theme::paletteColor(8), &Theme::x32Palette()[0]);
    EXPECT_EQ(Theme::x32Palette()[3], QColor::fromRgbF(0.98f, 0.88f, 0.25f));
    EXPECT_EQ(Theme::buttonOff(), QColor::fromRgbF(0.24f, 0.24f, 0.24f));
    EXPECT_NEAR(Theme::stripBorder().alphaF(), 0.06f, 1e-4);
}

TEST(LitButton, WidthsAndHeight) {
    Panel row;
    auto* a = new LitButton(QStringLiteral("S"), false, Theme::solo(), std::nullopt, {});
    auto* b = new LitButton(QStringLiteral("M"), true, Theme::mute(), std::nullopt, {});
    auto* fixed = new LitButton(QStringLiteral("Party"), false, Theme::party(), 48, {});
    row.layout->addWidget(a);
    row.layout->addWidget(b);
    row.widget.resize(200, 30);
    row.widget.show();
    EXPECT_EQ(a->width(), 100);
    EXPECT_EQ(b->width(), 100);
    EXPECT_EQ(a->height(), 20);

    Panel other;
    other.layout->addWidget(fixed);
    other.layout->addStretch();
    other.widget.resize(200, 30);
    other.widget.show();
    EXPECT_EQ(fixed->size(), QSize(48, 20));
}

TEST(LitButton, ClickRunsActionWithoutChangingState) {
    int clicks = 0;
    LitButton button(QStringLiteral("M"), false, Theme::mute(), 30, [&] { ++clicks; });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(button.isOn());
}

TEST(LitButton, Rendering) {
    Panel panel(8, 8);
    auto* lit = new LitButton(QStringLiteral("M"), true, Theme::mute(), 40, {});
    auto* unlit = new LitButton(QStringLiteral("S"), false, Theme::solo(), 40, {});
    panel.layout->addWidget(lit);
    panel.layout->addWidget(unlit);
    panel.widget.resize(8 + 40 + 8 + 40 + 8, 36);
    panel.widget.show();
    const QImage image = panel.widget.grab().toImage();
    x32::test::saveRendering(image, QStringLiteral("lit-buttons"));

    const QPoint litOrigin = lit->geometry().topLeft();
    const QPoint unlitOrigin = unlit->geometry().topLeft();
    // Fill beside the title; the outline is the outermost pixel.
    EXPECT_LE(colorDistance(image.pixelColor(litOrigin + QPoint(4, 10)), Theme::mute()), 2);
    EXPECT_LE(colorDistance(image.pixelColor(unlitOrigin + QPoint(4, 10)), Theme::buttonOff()), 2);
    // Lit, the title is black; unlit, white at 0.75 on grey.
    auto darkest = [&](QRect r) {
        int v = 255;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                v = std::min(v, qGray(image.pixel(x, y)));
        return v;
    };
    auto brightest = [&](QRect r) {
        int v = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                v = std::max(v, qGray(image.pixel(x, y)));
        return v;
    };
    EXPECT_LT(darkest(lit->geometry().adjusted(10, 4, -10, -4)), 40);
    EXPECT_GT(brightest(unlit->geometry().adjusted(10, 4, -10, -4)), 150);
    // The lit button glows past its edge in its colour; the unlit one does not.
    const QColor beside = image.pixelColor(litOrigin + QPoint(-2, 10));
    EXPECT_GT(beside.red() - Theme::strip().red(), 10) << beside.name().toStdString();
    EXPECT_LE(colorDistance(image.pixelColor(unlitOrigin + QPoint(43, 10)), Theme::strip()), 1);
}

TEST(ScribbleStrip, LooksByColourNumber) {
    const QColor grey42 = Theme::x32Palette()[0];
    const auto off = ScribbleStrip::look(0);
    EXPECT_EQ(off.background, Theme::withOpacity(grey42, 0.35));
    EXPECT_EQ(off.letters, QColor(Qt::white));
    EXPECT_EQ(off.outline, Theme::grey(0, 0.3));
    const auto red = ScribbleStrip::look(1);
    EXPECT_EQ(red.background, Theme::withOpacity(Theme::x32Palette()[1], 0.9));
    EXPECT_EQ(red.letters, QColor(Qt::black));
    const auto invertedOff = ScribbleStrip::look(8);
    EXPECT_EQ(invertedOff.background, Theme::grey(0, 0.6));
    EXPECT_EQ(invertedOff.letters, grey42);
    EXPECT_EQ(invertedOff.outline, Theme::withOpacity(grey42, 0.9));
    const auto white = ScribbleStrip::look(15);
    EXPECT_EQ(white.letters, Theme::x32Palette()[7]);
}

TEST(ScribbleStrip, ToolTipAndShrinking) {
    ScribbleStrip plain(QStringLiteral("Kick"), 1, std::nullopt);
    EXPECT_EQ(plain.toolTip(), QStringLiteral("Kick"));
    ScribbleStrip hinted(QStringLiteral("Kick"), 1, QStringLiteral("click to edit"));
    EXPECT_EQ(hinted.toolTip(), QStringLiteral("Kick \u2014 click to edit"));
    EXPECT_EQ(hinted.height(), 36);

    const qreal full = plain.fittedFont(400).pointSizeF();
    ScribbleStrip longName(QStringLiteral("Lead Vocal Wireless Handheld"), 2, std::nullopt);
    EXPECT_NEAR(longName.fittedFont(60).pointSizeF(), full * 0.35, 1e-6);
    ScribbleStrip medium(QStringLiteral("Snare"), 2, std::nullopt);
    const qreal shrunk = medium.fittedFont(60).pointSizeF();
    EXPECT_LT(shrunk, full);
    EXPECT_GT(shrunk, full * 0.35);
}

TEST(ScribbleStrip, Rendering) {
    Panel panel(4, 4);
    ScribbleStrip* strips[3];
    const int numbers[3] = {0, 3, 11};
    for (int i = 0; i < 3; ++i) {
        strips[i] = new ScribbleStrip(QStringLiteral("I"), numbers[i], std::nullopt);
        panel.layout->addWidget(strips[i]);
    }
    auto* named = new ScribbleStrip(QStringLiteral("Lead Vocal Wireless"), 5, std::nullopt);
    panel.layout->addWidget(named);
    panel.widget.resize(4 + 4 * 64, 44);
    panel.widget.show();
    const QImage image = panel.widget.grab().toImage();
    x32::test::saveRendering(image, QStringLiteral("scribble-strips"));

    const QColor yellow = Theme::x32Palette()[3];
    const QColor under = Theme::strip();
    struct Expect {
        QColor background, letters;
    } expect[3] = {
        {composite(Theme::withOpacity(Theme::x32Palette()[0], 0.35), under), Qt::white},
        {composite(Theme::withOpacity(yellow, 0.9), under), Qt::black},
        {composite(Theme::grey(0, 0.6), under), yellow},
    };
    for (int i = 0; i < 3; ++i) {
        const QRect r = strips[i]->geometry();
        const QColor background = image.pixelColor(r.left() + 4, r.center().y());
        EXPECT_LE(colorDistance(background, expect[i].background), 2)
            << numbers[i] << " " << background.name().toStdString();
        const QColor letter = image.pixelColor(r.center().x(), r.center().y());
        EXPECT_LE(colorDistance(letter, expect[i].letters), 3)
            << numbers[i] << " " << letter.name().toStdString();
    }
    // Colour 11's outline is yellow.
    const QRect eleven = strips[2]->geometry();
    EXPECT_LE(colorDistance(image.pixelColor(eleven.left(), eleven.center().y()),
                            composite(Theme::withOpacity(yellow, 0.9), under)),
              3);
}
