#include "X32UI/views/ChannelStripView.h"

#include "X32Kit/console/ConsoleRig.h"
#include "X32Kit/model/X32Types.h"
#include "X32UI/WidgetTestSupport.h"
#include "X32UI/controls/FaderCap.h"
#include "X32UI/controls/FaderControl.h"
#include "X32UI/controls/LitButton.h"
#include "X32UI/controls/MeterView.h"
#include "X32UI/controls/PanControl.h"
#include "X32UI/controls/ScribbleStrip.h"
#include "X32UI/controls/Theme.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace x32;
using namespace x32::ui;
using namespace x32::test;

namespace {

constexpr int stripHeight = 560;

// One console on the simulator for the whole suite: the strips' setters act only while connected.
class ChannelStripViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        rig = new ConsoleRig;
        rig->connectAndSync();
    }
    static void TearDownTestSuite() {
        delete rig;
        rig = nullptr;
    }

    static X32Console& console() { return *rig->console; }
    static StripState& strip(StripKind kind, int n = 1) {
        for (StripState* s : console().allStrips())
            if (s->kind() == kind && s->index() == n) return *s;
        throw std::logic_error("no such strip");
    }

    // A strip view shown at mixer size, as the screen would place it.
    static std::unique_ptr<ChannelStripView> show(StripState& s, std::optional<int> sendBus = {},
                                                  std::function<void()> onSelect = {},
                                                  bool selected = false, int width = 70) {
        auto view = std::make_unique<ChannelStripView>(s, console(), sendBus, width, selected,
                                                       std::move(onSelect));
        view->resize(width, stripHeight);
        view->show();
        return view;
    }

    // A write that reached the simulator; it keeps faders and levels on its 1024-step grid.
    static bool simHas(const QString& address, float value) {
        return waitUntil(
            [&] {
                const auto v = rig->sim.value(address);
                return v && v->floatValue() && std::abs(*v->floatValue() - value) < 0.002;
            },
            3000);
    }

    static inline ConsoleRig* rig = nullptr;
};

QStringList menuTexts(ChannelStripView& view) {
    QMenu menu;
    view.fillContextMenu(menu);
    QStringList texts;
    for (QAction* a : menu.actions())
        texts << (a->isSeparator() ? QStringLiteral("---")
                                   : a->text().replace(QStringLiteral("&&"), QStringLiteral("&")));
    return texts;
}

void triggerMenu(ChannelStripView& view, const QString& text) {
    QMenu menu;
    view.fillContextMenu(menu);
    for (QAction* a : menu.actions())
        if (a->text() == text) return a->trigger();
    FAIL() << "no menu entry " << text.toStdString();
}

// A vertical drag on the fader by `dy` pixels (up is negative), from its middle.
void dragFader(FaderControl& fader, qreal dy) {
    const QPointF start(fader.width() / 2.0, fader.height() / 2.0);
    sendMouse(&fader, QEvent::MouseButtonPress, start);
    sendMouse(&fader, QEvent::MouseMove, start + QPointF(0, 2));
    sendMouse(&fader, QEvent::MouseMove, start + QPointF(0, 2 + dy));
    sendMouse(&fader, QEvent::MouseButtonRelease, start + QPointF(0, 2 + dy));
}

// The centre of the cap's middle line (the tinted one in sends mode), in strip coordinates.
QPoint capLinePoint(const ChannelStripView& view) {
    const FaderControl& f = *view.faderControl();
    const QRectF cap = f.faderGeometry().capRect(f.value());
    const int top = int(std::round(cap.top()));
    return f.geometry().topLeft() + QPoint(int(FaderControl::trackX), top + 12);
}

QColor pixel(QWidget& w, QPoint p) {
    return w.grab().toImage().pixelColor(p);
}

} // namespace

TEST_F(ChannelStripViewTest, EveryKindShowsItsParts) {
    struct Row {
        StripKind kind;
        int n;
        bool pan;
        int meterWidth; // 0: no meter
        bool hint;
        QStringList menu; // with an onSelect, unselected
    };
    const QString edit = QStringLiteral("Edit EQ, Dynamics & Preamp\u2026");
    const QString zero = QStringLiteral("Fader to 0 dB");
    const QString inf = QStringLiteral("Fader to \u2212\u221E");
    const QString centre = QStringLiteral("Centre Pan");
    const QString sep = QStringLiteral("---");
    const Row rows[] = {
        {StripKind::channel, 5, true, 6, true, {edit, sep, zero, inf, centre}},
        {StripKind::auxIn, 2, true, 6, true, {edit, sep, zero, inf, centre}},
        {StripKind::fxReturn, 3, true, 6, true, {edit, sep, zero, inf, centre}},
        {StripKind::bus, 4, true, 6, true, {edit, sep, zero, inf, centre}},
        {StripKind::matrix, 2, false, 6, true, {edit, sep, zero, inf}},
        {StripKind::mono, 1, false, 6, true, {edit, sep, zero, inf}},
        {StripKind::main, 1, true, 11, true, {edit, sep, zero, inf, centre}},
        {StripKind::dca, 3, false, 0, false, {zero, inf}},
    };
    std::optional<int> soloTop;
    for (const Row& row : rows) {
        SCOPED_TRACE(identifier(row.kind).toStdString());
        StripState& s = strip(row.kind, row.n);
        auto view = show(s, std::nullopt, [] {});
        EXPECT_EQ(view->panControl() != nullptr, row.pan);
        if (row.meterWidth) {
            ASSERT_NE(view->meterView(), nullptr);
            EXPECT_EQ(view->meterView()->width(), row.meterWidth);
            EXPECT_EQ(view->meterView()->meter(), &s.meter());
        } else {
            EXPECT_EQ(view->meterView(), nullptr);
        }
        EXPECT_EQ(view->scribbleStrip()->hint().has_value(), row.hint);
        if (row.hint) {
            EXPECT_EQ(*view->scribbleStrip()->hint(), ChannelStripView::editorHint());
        }
        EXPECT_EQ(view->scribbleStrip()->name(), s.displayName());
        EXPECT_EQ(menuTexts(*view), row.menu);
        EXPECT_EQ(view->width(), 70);
        // The empty row where a kind has no pan keeps every strip's buttons on one line.
        if (!soloTop) soloTop = view->soloButton()->y();
        EXPECT_EQ(view->soloButton()->y(), *soloTop);
        // Equal buttons side by side, 4 px apart, within the 5-px side padding.
        EXPECT_EQ(view->soloButton()->width(), view->muteButton()->width());
        EXPECT_EQ(view->muteButton()->x() - view->soloButton()->geometry().right() - 1, 4);
        EXPECT_EQ(view->soloButton()->x(), 5);
        EXPECT_EQ(view->muteButton()->geometry().right(), 70 - 5 - 1);
        saveRendering(view->grab().toImage(), QStringLiteral("strip-") + s.id());
    }
}

TEST_F(ChannelStripViewTest, ScribbleClickSelectsExceptOnADca) {
    int selected = 0;
    auto channel = show(strip(StripKind::channel, 2), std::nullopt, [&] { ++selected; });
    QTest::mouseClick(channel->scribbleStrip(), Qt::LeftButton);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(channel->scribbleStrip()->toolTip(), strip(StripKind::channel, 2).displayName() +
                                                       QStringLiteral(" \u2014 ") +
                                                       ChannelStripView::editorHint());

    auto dca = show(strip(StripKind::dca, 1), std::nullopt, [&] { ++selected; });
    QTest::mouseClick(dca->scribbleStrip(), Qt::LeftButton);
    EXPECT_EQ(selected, 1);
    EXPECT_FALSE(dca->isSelectable());

    // Without onSelect: no hint, no editor entry and no divider, and the click does nothing.
    auto plain = show(strip(StripKind::channel, 2));
    QTest::mouseClick(plain->scribbleStrip(), Qt::LeftButton);
    EXPECT_EQ(selected, 1);
    EXPECT_FALSE(plain->scribbleStrip()->hint());
    EXPECT_EQ(menuTexts(*plain).first(), QStringLiteral("Fader to 0 dB"));
}

TEST_F(ChannelStripViewTest, ContextMenuActsOnTheStripsOwnConsole) {
    StripState& ch = strip(StripKind::channel, 7);
    int selects = 0;
    auto view = show(
        ch, std::nullopt, [&] { ++selects; }, true);
    EXPECT_EQ(menuTexts(*view).first(), QStringLiteral("Close Channel Editor"));
    triggerMenu(*view, QStringLiteral("Close Channel Editor"));
    EXPECT_EQ(selects, 1);
    view->setSelected(false);
    EXPECT_EQ(menuTexts(*view).first(), QStringLiteral("Edit EQ, Dynamics & Preamp\u2026"));

    console().setPan(ch, 0.2f);
    triggerMenu(*view, QStringLiteral("Fader to \u2212\u221E"));
    EXPECT_EQ(ch.fader(), 0.0f);
    EXPECT_TRUE(simHas(ch.paths().fader, 0));
    triggerMenu(*view, QStringLiteral("Fader to 0 dB"));
    EXPECT_EQ(ch.fader(), 0.75f);
    EXPECT_TRUE(simHas(ch.paths().fader, 0.75f));
    EXPECT_NEAR(ch.fader(), 0.75f, 0.002);
    triggerMenu(*view, QStringLiteral("Centre Pan"));
    EXPECT_EQ(ch.pan(), 0.5f);
    EXPECT_TRUE(simHas(ch.paths().pan, 0.5f));

    // In sends mode the two fader entries set the send level, not the fader.
    view->setSendBus(4);
    triggerMenu(*view, QStringLiteral("Fader to \u2212\u221E"));
    EXPECT_EQ(ch.sends()[3], 0.0f);
    EXPECT_NEAR(ch.fader(), 0.75f, 0.002);
    EXPECT_TRUE(simHas(ch.paths().send(4), 0));
    triggerMenu(*view, QStringLiteral("Fader to 0 dB"));
    EXPECT_EQ(ch.sends()[3], 0.75f);
    EXPECT_TRUE(simHas(ch.paths().send(4), 0.75f));
}

TEST_F(ChannelStripViewTest, HoverKeysCarryTheSendBus) {
    const QString prefix = console().id().toString(QUuid::WithoutBraces).toUpper();
    auto view = show(strip(StripKind::channel, 5), 2);
    EXPECT_EQ(view->hoverKey(QStringLiteral("fader")),
              prefix + QStringLiteral("/channel-5/fader/2"));
    EXPECT_EQ(view->faderControl()->hoverID(), prefix + QStringLiteral("/channel-5/fader/2"));
    EXPECT_EQ(view->panControl()->hoverID(), prefix + QStringLiteral("/channel-5/pan/2"));
    view->setSendBus(std::nullopt);
    EXPECT_EQ(view->faderControl()->hoverID(), prefix + QStringLiteral("/channel-5/fader/0"));
    EXPECT_EQ(view->panControl()->hoverID(), prefix + QStringLiteral("/channel-5/pan/0"));
    EXPECT_TRUE(prefix.contains(u'-'));
    EXPECT_EQ(prefix, prefix.toUpper());
}

TEST_F(ChannelStripViewTest, SendsModeShowsAndSetsTheSendLevelInBlue) {
    StripState& ch = strip(StripKind::channel, 5);
    StripState& bus = strip(StripKind::bus, 1);
    console().setFader(ch, 0.6f);
    console().setFader(bus, 0.7f);
    console().setSend(ch, 3, 0.3f);

    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    fillBackground(row, Theme::background());
    auto* chView = new ChannelStripView(ch, console(), 3, 70);
    auto* busView = new ChannelStripView(bus, console(), 3, 70);
    layout->addWidget(chView);
    layout->addWidget(busView);
    row.resize(170, stripHeight);
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));

    EXPECT_TRUE(chView->isSendsMode());
    EXPECT_FLOAT_EQ(chView->faderControl()->value(), 0.3f);
    EXPECT_EQ(chView->levelText(), X32Level::formatFader(0.3f));
    EXPECT_EQ(chView->faderControl()->tint(), Theme::sends());
    EXPECT_FALSE(busView->isSendsMode());
    EXPECT_FLOAT_EQ(busView->faderControl()->value(), 0.7f);
    EXPECT_EQ(busView->levelText(), X32Level::formatFader(0.7f));
    EXPECT_FALSE(busView->faderControl()->tint());

    // The look: a blue cap line and blue level text beside the bus's black line and white text.
    const QImage image = row.grab().toImage();
    saveRendering(image, QStringLiteral("strip-sends-bus3"));
    auto at = [&](QWidget* w, QPoint p) { return image.pixelColor(w->mapTo(&row, p)); };
    EXPECT_LE(colorDistance(at(chView, capLinePoint(*chView)), Theme::sends()), 8);
    EXPECT_GE(colorDistance(at(busView, capLinePoint(*busView)), Theme::sends()), 100);
    auto brightest = [&](QWidget* strip, QWidget* text) {
        QColor best = Qt::black;
        const QRect r(text->mapTo(strip, QPoint(0, 0)), text->size());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = at(strip, {x, y});
                if (c.lightness() > best.lightness()) best = c;
            }
        return best;
    };
    const QColor chText = brightest(chView, chView->levelTextView());
    const QColor busText = brightest(busView, busView->levelTextView());
    EXPECT_GT(chText.blue(), chText.red() + 80) << chText.name().toStdString();
    EXPECT_LT(std::abs(busText.blue() - busText.red()), 10) << busText.name().toStdString();

    // A drag on the channel's fader moves the send to bus 3 on the console, not the fader; the
    // bus strip beside it still moves its own fader.
    dragFader(*chView->faderControl(), -40);
    EXPECT_GT(ch.sends()[2], 0.3f);
    EXPECT_FLOAT_EQ(ch.fader(), 0.6f);
    EXPECT_TRUE(simHas(ch.paths().send(3), ch.sends()[2]));
    EXPECT_FLOAT_EQ(chView->faderControl()->value(), ch.sends()[2]);
    dragFader(*busView->faderControl(), -40);
    EXPECT_GT(bus.fader(), 0.7f);
    EXPECT_TRUE(simHas(bus.paths().fader, bus.fader()));

    // A send level the console reports reaches the fader; the fader itself leaves it alone.
    ch.setSend(3, 0.1f);
    EXPECT_FLOAT_EQ(chView->faderControl()->value(), 0.1f);
    ch.setFader(0.2f);
    EXPECT_FLOAT_EQ(chView->faderControl()->value(), 0.1f);

    // Back on the main mix: the fader again, in the plain look.
    chView->setSendBus(std::nullopt);
    EXPECT_FLOAT_EQ(chView->faderControl()->value(), 0.2f);
    EXPECT_FALSE(chView->faderControl()->tint());
    EXPECT_EQ(chView->levelText(), X32Level::formatFader(0.2f));
}

TEST_F(ChannelStripViewTest, MutedStripIsTintedRedAndStaysUsable) {
    StripState& ch = strip(StripKind::channel, 9);
    console().setOn(ch, true);
    auto view = show(ch);
    // A point of plain fill: left of the label, under the padding.
    const QPoint fill(3, 40);
    EXPECT_LE(colorDistance(pixel(*view, fill), Theme::strip()), 2);
    EXPECT_FALSE(view->muteButton()->isOn());

    QTest::mouseClick(view->muteButton(), Qt::LeftButton);
    EXPECT_TRUE(ch.isMuted());
    EXPECT_TRUE(view->muteButton()->isOn());
    ASSERT_TRUE(waitUntil([&] {
        const auto v = rig->sim.value(ch.paths().on);
        return v && v->intValue() == 0;
    }));
    const QColor tinted = composite(Theme::withOpacity(Theme::mute(), 0.1), Theme::strip());
    const QImage image = view->grab().toImage();
    saveRendering(image, QStringLiteral("strip-muted"));
    EXPECT_LE(colorDistance(image.pixelColor(fill), tinted), 2);
    // The controls stand on the same tinted fill.
    const QPoint underFader = view->faderControl()->geometry().topLeft() + QPoint(44, 2);
    EXPECT_LE(colorDistance(image.pixelColor(underFader), tinted), 2);

    dragFader(*view->faderControl(), -30);
    EXPECT_TRUE(simHas(ch.paths().fader, ch.fader()));
    QTest::mouseClick(view->soloButton(), Qt::LeftButton);
    EXPECT_TRUE(ch.solo());
    EXPECT_TRUE(view->soloButton()->isOn());
    QTest::mouseClick(view->soloButton(), Qt::LeftButton);
    EXPECT_FALSE(ch.solo());

    QTest::mouseClick(view->muteButton(), Qt::LeftButton);
    EXPECT_FALSE(ch.isMuted());
    EXPECT_LE(colorDistance(pixel(*view, fill), Theme::strip()), 2);
}

TEST_F(ChannelStripViewTest, SelectedStripHasABlueOutline) {
    auto view = show(strip(StripKind::channel, 3), std::nullopt, [] {});
    const QPoint edge(0, stripHeight / 2);
    const QColor plain = pixel(*view, edge);
    EXPECT_LE(colorDistance(plain, composite(Theme::stripBorder(), Theme::strip())), 2);
    view->setSelected(true);
    const QImage image = view->grab().toImage();
    saveRendering(image, QStringLiteral("strip-selected"));
    EXPECT_LE(colorDistance(image.pixelColor(edge), Theme::sends()), 3);
    // 1.5 px wide: the second column is half covered, the third is fill.
    const QColor half = image.pixelColor(1, stripHeight / 2);
    EXPECT_GT(colorDistance(half, Theme::strip()), 40);
    EXPECT_GT(colorDistance(half, Theme::sends()), 40);
    EXPECT_LE(colorDistance(image.pixelColor(2, stripHeight / 2), Theme::strip()), 2);
}

TEST_F(ChannelStripViewTest, FollowsTheStripsValues) {
    StripState& ch = strip(StripKind::channel, 11);
    auto view = show(ch);
    ch.setName(QStringLiteral("Cello"));
    ch.setColor(4);
    ch.setPan(0.8f);
    ch.setSolo(true);
    ch.setFader(0.75f);
    EXPECT_EQ(view->scribbleStrip()->name(), QStringLiteral("Cello"));
    EXPECT_EQ(view->scribbleStrip()->color(), 4);
    EXPECT_FLOAT_EQ(view->panControl()->value(), 0.8f);
    EXPECT_TRUE(view->soloButton()->isOn());
    EXPECT_EQ(view->levelText(), QStringLiteral("0.0"));
    ch.setFader(0);
    EXPECT_EQ(view->levelText(), X32Level::formatFader(0));
    ch.setName(QStringLiteral("  "));
    EXPECT_EQ(view->scribbleStrip()->name(), ch.displayName());
    ch.setSolo(false);
}
