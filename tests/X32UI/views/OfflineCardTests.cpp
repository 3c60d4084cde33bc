#include "X32UI/views/OfflineCard.h"

#include "X32Kit/console/ConsoleRig.h"
#include "X32Kit/console/X32Console.h"
#include "X32UI/WidgetTestSupport.h"
#include "X32UI/controls/Theme.h"
#include "X32UI/views/ConsoleView.h"
#include "X32UI/views/ViewTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace x32;
using namespace x32::ui;
using namespace Qt::Literals::StringLiterals;
using x32::test::ConsoleRig;
using x32::test::Host;
using x32::test::waitUntil;

namespace {

struct CardFixture {
    ConsoleRig rig;
    Host host;
    OfflineCard* card;

    CardFixture(X32Console::Timing timing, SimFaults faults)
        : rig(timing, faults)
        , card(new OfflineCard(*rig.console)) {
        host.layout->addWidget(card, 0, Qt::AlignCenter);
        host.window.resize(640, 360);
        host.window.show();
    }
    QString endpoint() const { return u"127.0.0.1:"_s + QString::number(rig.sim.port()); }
    QColor symbolColor() const {
        return card->findChild<QLabel*>(u"symbol"_s)->palette().color(QPalette::WindowText);
    }
};

enum class Control { connect, spinner, nothing };

struct Row {
    const char* name;
    // Brings the console into the state; with `silent` the simulator never answers.
    std::function<void(CardFixture&)> reach;
    bool silent;
    double silenceConnecting;
    QString symbol;
    QColor color;
    std::function<QString(const CardFixture&)> title;
    std::function<QString(const CardFixture&)> detail;
    Control control;
};

} // namespace

TEST(OfflineCard, SymbolTitleDetailAndControlByState) {
    const QString connectDetail = u"Connect to see and control this console."_s;
    const std::vector<Row> rows = {
        {"disconnected", [](CardFixture&) {}, false, 4.0, u"cable.connector"_s, Theme::statusGrey(),
         [](const CardFixture&) { return u"Not connected"_s; },
         [&](const CardFixture&) { return connectDetail; }, Control::connect},
        {"connecting",
         [](CardFixture& f) {
             f.rig.console->connect();
             ASSERT_TRUE(f.rig.waitFor(ConnectionState::Kind::connecting));
         },
         true, 60.0, u"antenna.radiowaves.left.and.right"_s, Theme::yellow(),
         [](const CardFixture& f) { return u"Connecting to "_s + f.endpoint() + u"…"_s; },
         [](const CardFixture& f) {
             return u"Waiting for the console to answer on UDP port "_s +
                    QString::number(f.rig.sim.port()) + u"."_s;
         },
         Control::spinner},
        {"no-response",
         [](CardFixture& f) {
             f.rig.console->connect();
             ASSERT_TRUE(f.rig.waitFor(ConnectionState::Kind::noResponse));
         },
         true, 0.4, u"exclamationmark.triangle"_s, Theme::orange(),
         [](const CardFixture& f) { return u"No response from "_s + f.endpoint(); },
         [](const CardFixture&) {
             return u"Still trying. Check the console is powered on, its IP address (Setup › "
                    "Network), and that this computer is on the same network."_s;
         },
         Control::nothing},
        {"failed",
         [](CardFixture& f) {
             // Refused for IPv4 without asking a name server.
             f.rig.console->setHost(u"::1"_s);
             f.rig.console->connect();
             ASSERT_TRUE(f.rig.waitFor(ConnectionState::Kind::failed));
         },
         false, 4.0, u"exclamationmark.triangle"_s, Theme::red(),
         [](const CardFixture&) { return u"Can't find \"::1\""_s; },
         [&](const CardFixture&) { return connectDetail; }, Control::connect},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        X32Console::Timing timing = ConsoleRig::fastTiming();
        timing.silenceConnecting = row.silenceConnecting;
        SimFaults faults;
        faults.silent = row.silent;
        CardFixture f(timing, faults);
        row.reach(f);
        EXPECT_EQ(f.card->symbolName(), row.symbol);
        EXPECT_EQ(f.symbolColor(), row.color);
        EXPECT_EQ(f.card->titleLabel()->text(), row.title(f));
        EXPECT_EQ(f.card->detailLabel()->text(), row.detail(f));
        EXPECT_LE(f.card->detailLabel()->width(), OfflineCard::detailWidth);
        EXPECT_EQ(f.card->connectButton()->isVisible(), row.control == Control::connect);
        EXPECT_EQ(f.card->spinner()->isVisible(), row.control == Control::spinner);
        if (row.control == Control::connect) {
            EXPECT_TRUE(f.card->connectButton()->isDefault());
        }
        x32::test::saveRendering(f.host.window.grab().toImage(),
                                 u"OfflineCard-"_s + QString::fromLatin1(row.name));
    }
}

TEST(OfflineCard, ReturnConnects) {
    CardFixture f(ConsoleRig::fastTiming(), {});
    f.host.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.host.window));
    EXPECT_FALSE(f.rig.console->autoConnect());
    // A held key presses once, at its first press: its repeats press nothing.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(&f.host.window, &repeat);
    EXPECT_EQ(f.rig.console->state().kind(), ConnectionState::Kind::disconnected);
    QTest::keyClick(&f.host.window, Qt::Key_Return);
    ASSERT_TRUE(f.rig.waitFor(ConnectionState::Kind::connected));
    EXPECT_TRUE(f.rig.console->autoConnect());
    // Connected, the card has nothing to offer any more; Return does nothing.
    EXPECT_FALSE(f.card->connectButton()->isVisible());
}

TEST(OfflineCard, ConnectButtonConnects) {
    CardFixture f(ConsoleRig::fastTiming(), {});
    QTest::mouseClick(f.card->connectButton(), Qt::LeftButton);
    EXPECT_TRUE(f.rig.console->autoConnect());
    EXPECT_TRUE(f.rig.waitFor(ConnectionState::Kind::connected));
}

TEST(OfflineCard, OverTheDimmedMixerScreen) {
    x32::test::useApplicationLook();
    ConsoleRig rig;
    ConsoleView view(*rig.console, true, nullptr);
    view.resize(1400, 820);
    view.show();
    auto* card = view.findChild<OfflineCard*>();
    ASSERT_TRUE(card);
    ASSERT_TRUE(waitUntil([&] { return card->isVisible(); }));
    // Over the middle of the disabled strip area, itself usable.
    EXPECT_FALSE(view.stripArea()->isEnabled());
    EXPECT_TRUE(card->connectButton()->isEnabled());
    const QPoint cardCentre = card->mapTo(&view, card->cardRect().center());
    EXPECT_LE((cardCentre - view.stripArea()->geometry().center()).manhattanLength(), 3);
    x32::test::saveRendering(view.grab().toImage(), u"ConsoleView-offline-card"_s);

    // With the keyboard on the card, Return connects.
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    card->setFocus();
    QTest::keyClick(card, Qt::Key_Return);
    ASSERT_TRUE(rig.waitFor(ConnectionState::Kind::connected));
    EXPECT_TRUE(waitUntil([&] { return !card->isVisible(); }));
    EXPECT_TRUE(view.stripArea()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !rig.console->isSyncing(); }, 5000));
    x32::test::saveRendering(view.grab().toImage(), u"ConsoleView-connected"_s);
}
