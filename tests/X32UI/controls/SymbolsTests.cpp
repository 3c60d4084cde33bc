#include "X32UI/WidgetTestSupport.h"
#include "X32UI/controls/Symbols.h"
#include "X32UI/controls/Theme.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace x32::ui;

namespace {

// How many pixels a symbol lights when drawn white on black.
int inkOf(const QString& name, qreal pixels = 24) {
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    Symbols::paint(p, QRectF(0, 0, 32, 32), name, Qt::white, pixels);
    p.end();
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lit += qGray(image.pixel(x, y)) > 128;
    return lit;
}

} // namespace

// A missing font or glyph draws a box or nothing without a word: every name the screens use must
// come from the embedded font and draw its own shape.
TEST(Symbols, EveryNameDrawsAGlyphOfTheEmbeddedFont) {
    const QFont font = Symbols::font(24);
    EXPECT_EQ(QFontInfo(font).family(), font.family());
    const QFontMetricsF metrics(font);
    const QStringList names = {
        QStringLiteral("antenna.radiowaves.left.and.right"),
        QStringLiteral("arrow.clockwise"),
        QStringLiteral("cable.connector"),
        QStringLiteral("checkmark"),
        QStringLiteral("checkmark.circle.fill"),
        QStringLiteral("dot.radiowaves.left.and.right"),
        QStringLiteral("exclamationmark.triangle"),
        QStringLiteral("exclamationmark.triangle.fill"),
        QStringLiteral("headphones"),
        QStringLiteral("link"),
        QStringLiteral("link.circle"),
        QStringLiteral("link.circle.fill"),
        QStringLiteral("macwindow.on.rectangle"),
        QStringLiteral("plus"),
        QStringLiteral("rectangle.stack"),
        QStringLiteral("slider.vertical.3"),
        QStringLiteral("wand.and.stars"),
        QStringLiteral("xmark"),
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString glyph = Symbols::glyph(name);
        ASSERT_EQ(glyph.size(), 1);
        EXPECT_TRUE(metrics.inFont(glyph.front()));
        EXPECT_GT(inkOf(name), 20);
    }
    EXPECT_NE(inkOf(QStringLiteral("checkmark")), inkOf(QStringLiteral("checkmark.circle.fill")));

    QImage sheet(int(names.size()) * 36, 36, QImage::Format_RGB32);
    sheet.fill(Theme::background());
    QPainter p(&sheet);
    for (int i = 0; i < names.size(); ++i)
        Symbols::paint(p, QRectF(i * 36, 0, 36, 36), names[i], Theme::link(), 24);
    p.end();
    x32::test::saveRendering(sheet, QStringLiteral("symbols"));
}

TEST(Symbols, UnknownNameDrawsNothing) {
    EXPECT_TRUE(Symbols::glyph(QStringLiteral("no.such.symbol")).isEmpty());
    EXPECT_EQ(inkOf(QStringLiteral("no.such.symbol")), 0);
}

TEST(Symbols, IconDrawsInItsColourAndFadesWhenDisabled) {
    const QIcon icon = Symbols::icon(QStringLiteral("xmark"), Theme::red());
    const QImage normal = icon.pixmap(24, 24).toImage();
    const QImage disabled = icon.pixmap(QSize(24, 24), QIcon::Disabled).toImage();
    int maxAlpha = 0, maxDisabledAlpha = 0;
    QColor strongest;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const QColor c = normal.pixelColor(x, y);
            if (c.alpha() > maxAlpha) {
                maxAlpha = c.alpha();
                strongest = c;
            }
            maxDisabledAlpha = std::max(maxDisabledAlpha, disabled.pixelColor(x, y).alpha());
        }
    EXPECT_EQ(maxAlpha, 255);
    strongest.setAlpha(255);
    EXPECT_LE(x32::test::colorDistance(strongest, Theme::red()), 2);
    EXPECT_LT(maxDisabledAlpha, 128);
}

TEST(Theme, StatusColoursFollowTheConnectionState) {
    using x32::ConnectionState;
    EXPECT_EQ(Theme::statusColor(ConnectionState::disconnected()), Theme::grey(0.45));
    EXPECT_EQ(Theme::statusColor(ConnectionState::connecting()), QColor(255, 214, 10));
    EXPECT_EQ(Theme::statusColor(ConnectionState::connected()), QColor(50, 215, 75));
    EXPECT_EQ(Theme::statusColor(ConnectionState::noResponse()), QColor(255, 159, 10));
    EXPECT_EQ(Theme::statusColor(ConnectionState::failed(QStringLiteral("x"))),
              QColor(255, 69, 58));
}

TEST(Theme, TextStylesAreSizedInDeviceIndependentPixels) {
    QImage device(10, 10, QImage::Format_RGB32);
    device.setDotsPerMeterX(int(144 / 0.0254));
    device.setDotsPerMeterY(int(144 / 0.0254));
    struct Row {
        Theme::TextStyle style;
        qreal pixels;
        bool bold;
    };
    const Row rows[] = {
        {Theme::TextStyle::title2, 17, false},  {Theme::TextStyle::title3, 15, false},
        {Theme::TextStyle::headline, 13, true}, {Theme::TextStyle::body, 13, false},
        {Theme::TextStyle::callout, 12, false}, {Theme::TextStyle::subheadline, 11, false},
        {Theme::TextStyle::caption, 10, false}, {Theme::TextStyle::caption2, 10, false},
    };
    for (const Row& row : rows) {
        const QFont f = Theme::textFont(row.style, &device);
        EXPECT_NEAR(f.pointSizeF() * device.logicalDpiY() / 72.0, row.pixels, 0.01);
        EXPECT_EQ(f.weight() == QFont::Bold, row.bold);
    }
}
