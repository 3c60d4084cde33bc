#include "X32UI/views/ConsoleHeader.h"

#include "X32Kit/console/ConsoleRig.h"
#include "X32Kit/console/X32Console.h"
#include "X32UI/WidgetTestSupport.h"
#include "X32UI/controls/ElidedLabel.h"
#include "X32UI/controls/Theme.h"
#include "X32UI/models/AppModel.h"
#include "X32UI/views/ViewTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

using namespace x32;
using namespace x32::ui;
using namespace Qt::Literals::StringLiterals;
using x32::test::ConsoleRig;
using x32::test::Host;
using x32::test::waitUntil;

namespace {

struct HeaderFixture {
    ConsoleRig rig;
    Host host;
    ConsoleHeader* header;
    int popOuts = 0;

    explicit HeaderFixture(SimFaults faults = {}, bool showPopOut = true)
        : rig(ConsoleRig::fastTiming(), faults)
        , header(new ConsoleHeader(*rig.console, showPopOut, [this] { ++popOuts; })) {
        host.add(header);
        host.window.resize(900, 80);
        host.window.show();
    }
    QString endpoint() const { return u"127.0.0.1:"_s + QString::number(rig.sim.port()); }
    QColor stateColor() const {
        return header->stateLabel()->palette().color(QPalette::WindowText);
    }
    void save(const QString& name) const {
        x32::test::saveRendering(header->grab().toImage(), u"ConsoleHeader-"_s + name);
    }
};

} // namespace

TEST(ConsoleHeader, DetailsLineByState) {
    const QString dot = u"·"_s;
    {
        SCOPED_TRACE("disconnected");
        HeaderFixture f;
        EXPECT_EQ(f.header->detailsLine(), (QStringList{f.endpoint(), dot, u"Disconnected"_s}));
        EXPECT_EQ(f.header->statusDotColor(), Theme::statusGrey());
        EXPECT_EQ(f.header->connectButton()->text(), u"Connect"_s);
        EXPECT_FALSE(f.header->refreshButton()->isEnabled());
        f.save(u"disconnected"_s);
    }
    {
        SCOPED_TRACE("connected, then synced");
        HeaderFixture f;
        f.rig.console->connect();
        ASSERT_TRUE(f.rig.waitFor(ConnectionState::Kind::connected));
        ASSERT_TRUE(waitUntil([&] { return !f.rig.console->model().isEmpty(); }));
        ASSERT_TRUE(f.rig.console->isSyncing());
        EXPECT_EQ(f.header->detailsLine(),
                  (QStringList{f.endpoint(), dot, u"X32 4.06"_s, dot, u"X32-Sim"_s, dot,
                               u"Connected"_s, u"· Syncing…"_s}));
        EXPECT_EQ(f.header->syncingLabel()->palette().color(QPalette::WindowText), Theme::yellow());
        f.save(u"syncing"_s);
        ASSERT_TRUE(waitUntil([&] { return !f.rig.console->isSyncing(); }, 5000));
        EXPECT_EQ(f.header->detailsLine(), (QStringList{f.endpoint(), dot, u"X32 4.06"_s, dot,
                                                        u"X32-Sim"_s, dot, u"Connected"_s}));
        EXPECT_EQ(f.stateColor(), Theme::green());
        EXPECT_EQ(f.header->statusDotColor(), Theme::green());
        EXPECT_EQ(f.header->connectButton()->text(), u"Disconnect"_s);
        EXPECT_TRUE(f.header->refreshButton()->isEnabled());
        f.save(u"connected"_s);
    }
    {
        SCOPED_TRACE("no response");
        SimFaults silent;
        silent.silent = true;
        HeaderFixture f(silent);
        f.rig.console->connect();
        // While connecting a synchronisation flag would not show either; there is none yet.
        ASSERT_TRUE(f.rig.waitFor(ConnectionState::Kind::noResponse));
        EXPECT_EQ(f.header->detailsLine(), (QStringList{f.endpoint(), dot, u"No response"_s}));
        EXPECT_EQ(f.stateColor(), Theme::orange());
        EXPECT_EQ(f.header->statusDotColor(), Theme::orange());
        EXPECT_EQ(f.header->connectButton()->text(), u"Disconnect"_s);
        EXPECT_FALSE(f.header->refreshButton()->isEnabled());
        f.save(u"no-response"_s);
    }
    {
        SCOPED_TRACE("failed");
        HeaderFixture f;
        // Refused for IPv4 without asking a name server.
        f.rig.console->setHost(u"::1"_s);
        f.rig.console->connect();
        ASSERT_TRUE(f.rig.waitFor(ConnectionState::Kind::failed));
        const QString endpoint = u"::1:"_s + QString::number(f.rig.sim.port());
        EXPECT_EQ(f.header->detailsLine(), (QStringList{endpoint, dot, u"Can't find \"::1\""_s}));
        EXPECT_EQ(f.stateColor(), Theme::red());
        EXPECT_EQ(f.header->statusDotColor(), Theme::red());
        EXPECT_EQ(f.header->connectButton()->text(), u"Connect"_s);
        f.save(u"failed"_s);
    }
}

// A console named with line breaks and a right-to-left override leaves the header one line high
// and the texts after the name in their order.
TEST(ConsoleHeader, HostileConsoleNameStaysOnOneLine) {
    HeaderFixture f;
    f.rig.console->handle(
        OSCMessage(u"/xinfo"_s, {OSCArgument(u"10.0.0.2"_s), OSCArgument(u"FOH"_s),
                                 OSCArgument(u"X32"_s), OSCArgument(u"4.06"_s)}));
    QApplication::processEvents();
    const int height = f.header->sizeHint().height();
    f.rig.console->handle(OSCMessage(
        u"/xinfo"_s, {OSCArgument(u"10.0.0.2"_s), OSCArgument(u"FOH\nleft\r\nstage\u202E"_s),
                      OSCArgument(u"X32\u2029"_s), OSCArgument(u"4.06"_s)}));
    QApplication::processEvents();
    f.save(u"hostile-name"_s);
    EXPECT_EQ(f.header->sizeHint().height(), height);
    for (const QString& item : f.header->detailsLine()) {
        for (const QChar c : item) {
            EXPECT_NE(c.category(), QChar::Other_Control) << item.toStdString();
            EXPECT_NE(c.category(), QChar::Separator_Paragraph) << item.toStdString();
            EXPECT_NE(c, QChar(0x202E)) << item.toStdString();
        }
    }
}

// A console whose texts run to 10,000 characters: its name, model, firmware and console name
// give way, cut to the room left beside the buttons; the address and the state stay whole, and so
// do the buttons, on a header no wider than before.
TEST(ConsoleHeader, LongConsoleTextsGiveWay) {
    SimFaults faults;
    faults.longTexts = 10000;
    HeaderFixture f(faults);
    const int height = f.header->height();
    f.rig.console->connect();
    ASSERT_TRUE(waitUntil([&] { return !f.rig.console->firmware().isEmpty(); }));
    f.rig.console->setDisplayName(f.rig.console->consoleName());
    QApplication::processEvents();
    f.save(u"long-texts"_s);
    EXPECT_EQ(f.host.window.width(), 900);
    EXPECT_EQ(f.header->height(), height);
    for (QWidget* button : {static_cast<QWidget*>(f.header->findChild<QPushButton*>(u"link"_s)),
                            static_cast<QWidget*>(f.header->connectButton()),
                            static_cast<QWidget*>(f.header->refreshButton()),
                            static_cast<QWidget*>(f.header->popOutButton())}) {
        const QRect onHeader(button->mapTo(f.header, QPoint()), button->size());
        EXPECT_TRUE(f.header->rect().contains(onHeader)) << button->objectName().toStdString();
    }
    for (ElidedLabel* label : f.header->findChildren<ElidedLabel*>()) {
        if (!label->isVisibleTo(f.header)) continue;
        SCOPED_TRACE(label->text().left(20).toStdString());
        const bool ours = label->text() == f.endpoint() || label == f.header->stateLabel();
        EXPECT_EQ(label->isElided(), !ours);
        EXPECT_LE(label->width(), f.header->width());
    }
}

TEST(ConsoleHeader, ConnectAndDisconnectRememberTheChoice) {
    HeaderFixture f;
    QPushButton* button = f.header->connectButton();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(f.rig.console->autoConnect());
    ASSERT_TRUE(f.rig.waitFor(ConnectionState::Kind::connected));
    EXPECT_EQ(button->text(), u"Disconnect"_s);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(f.rig.console->autoConnect());
    EXPECT_EQ(f.rig.console->state(), ConnectionState::disconnected());
    EXPECT_EQ(button->text(), u"Connect"_s);

    // Through the application model, the same steps.
    AppModel model(false);
    X32Console& console = model.addConsole(u"FOH"_s, u"127.0.0.1"_s, f.rig.sim.port(), false);
    ConsoleHeader header(console, false, {}, &model);
    QTest::mouseClick(header.connectButton(), Qt::LeftButton);
    EXPECT_TRUE(console.autoConnect());
    ASSERT_TRUE(waitUntil([&] { return console.state().isOnline(); }));
    QTest::mouseClick(header.connectButton(), Qt::LeftButton);
    EXPECT_FALSE(console.autoConnect());
    EXPECT_EQ(console.state(), ConnectionState::disconnected());
}

TEST(ConsoleHeader, RefreshReReadsTheConsole) {
    HeaderFixture f;
    f.rig.connectAndSync();
    f.rig.sim.clearReceived();
    QTest::mouseClick(f.header->refreshButton(), Qt::LeftButton);
    EXPECT_TRUE(f.rig.console->isSyncing());
    EXPECT_TRUE(waitUntil([&] { return f.rig.queries(u"/ch/32/mix/fader"_s) > 0; }));
    EXPECT_EQ(f.header->refreshButton()->toolTip(), u"Re-read all values from the console"_s);
}

TEST(ConsoleHeader, LinkSwitchAndPopOut) {
    HeaderFixture f;
    QPushButton* link = f.header->linkSwitch();
    EXPECT_EQ(link->text(), u"Link"_s);
    EXPECT_EQ(
        link->toolTip(),
        u"Linked consoles mirror every fader, mute, solo, pan and scene change you make here."_s);
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_TRUE(f.rig.console->isLinked());
    EXPECT_EQ(link->text(), u"Linked"_s);
    EXPECT_TRUE(link->isChecked());
    f.save(u"linked"_s);
    f.rig.console->setIsLinked(false);
    EXPECT_EQ(link->text(), u"Link"_s);
    EXPECT_FALSE(link->isChecked());

    ASSERT_TRUE(f.header->popOutButton());
    EXPECT_EQ(f.header->popOutButton()->toolTip(), u"Open this console in its own window"_s);
    QTest::mouseClick(f.header->popOutButton(), Qt::LeftButton);
    EXPECT_EQ(f.popOuts, 1);

    HeaderFixture inOwnWindow({}, false);
    EXPECT_EQ(inOwnWindow.header->popOutButton(), nullptr);
    EXPECT_TRUE(inOwnWindow.header->findChildren<QToolButton*>().size() == 1);
}

TEST(ConsoleHeader, SendErrorNotice) {
    HeaderFixture f;
    EXPECT_FALSE(f.header->errorNotice()->isVisible());
    // Sending to the broadcast address without permission fails before anything leaves (and the
    // test runs in a network namespace of its own).
    f.rig.console->setHost(u"255.255.255.255"_s);
    f.rig.console->connect();
    ASSERT_TRUE(waitUntil([&] { return f.rig.console->lastError().has_value(); }));
    const QString error = *f.rig.console->lastError();
    EXPECT_TRUE(f.header->errorNotice()->isVisible());
    EXPECT_EQ(f.header->errorNotice()->toolTip(), error);
    EXPECT_EQ(f.header->errorText()->toolTip(), error);
    EXPECT_LE(f.header->errorNotice()->width(), ConsoleHeader::noticeWidth);
    EXPECT_LE(f.header->errorText()->text().count(u'\n'), 1);
    EXPECT_EQ(f.header->errorText()->palette().color(QPalette::WindowText), Theme::orange());
    f.host.window.resize(1200, 80);
    f.save(u"send-error"_s);
}
