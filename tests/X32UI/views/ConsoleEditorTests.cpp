#include "X32UI/views/ConsoleEditor.h"

#include "X32Kit/console/X32Console.h"
#include "X32UI/WidgetTestSupport.h"
#include "X32UI/models/AppModel.h"
#include "X32UI/models/ConsoleEditorModel.h"
#include "X32UI/views/ViewTestSupport.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

using namespace x32;
using namespace Qt::Literals::StringLiterals;
using x32::test::spin;
using x32::test::waitUntil;
using x32::ui::ConsoleEditor;
using x32::ui::ConsoleEditorModel;
using x32::ui::ConsoleEndpoint;

namespace {

using Kind = ConnectionState::Kind;

class ConsoleEditorSheet : public x32::test::ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        if (HasFatalFailure()) return;
        makeModel();
        parent = std::make_unique<QWidget>();
        parent->resize(800, 600);
        parent->show();
    }
    void TearDown() override {
        parent.reset();
        model.reset();
    }

    // Opens the sheet as the main window does; it deletes itself when closed.
    QPointer<ConsoleEditor> open(X32Console* console) {
        auto* sheet = new ConsoleEditor(*model, console, parent.get());
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
        return sheet;
    }

    static void type(QLineEdit* field, const QString& text) {
        field->selectAll();
        field->del();
        QTest::keyClicks(field, text);
    }

    X32Console& connectedConsole(const X32Sim& sim) {
        X32Console& console = model->addConsole(u"FOH"_s, u"127.0.0.1"_s, sim.port(), true);
        EXPECT_TRUE(waitUntil([&] { return console.state().isOnline(); }, 5000));
        return console;
    }

    std::unique_ptr<QWidget> parent;
};

// What the confirm button allows, from the address and port fields.
TEST_F(ConsoleEditorSheet, AcceptsOnlyAUsableAddressAndPort) {
    struct Row {
        const char* name;
        QString address;
        QString port;
        std::optional<ConsoleEndpoint> expected;
    };
    const QString ip = u"10.0.0.5"_s;
    const Row rows[] = {
        {"port empty", ip, u""_s, std::nullopt},
        {"port blanks only", ip, u"  \t"_s, std::nullopt},
        {"port 0", ip, u"0"_s, std::nullopt},
        {"port 70000", ip, u"70000"_s, std::nullopt},
        {"port 65536", ip, u"65536"_s, std::nullopt},
        {"port -1", ip, u"-1"_s, std::nullopt},
        {"port letters", ip, u"abc"_s, std::nullopt},
        {"port plus alone", ip, u"+"_s, std::nullopt},
        {"port with blanks", ip, u" 10023 "_s, ConsoleEndpoint{ip, 10023}},
        {"port with tabs", ip, u"\t10024\t"_s, ConsoleEndpoint{ip, 10024}},
        {"port with plus", ip, u"+10023"_s, ConsoleEndpoint{ip, 10023}},
        {"port 65535", ip, u"65535"_s, ConsoleEndpoint{ip, 65535}},
        {"port 1", ip, u"1"_s, ConsoleEndpoint{ip, 1}},
        {"address port wins", u"host:10024"_s, u"10023"_s, ConsoleEndpoint{u"host"_s, 10024}},
        {"address port wins over a bad field", u"host:10024"_s, u"x"_s,
         ConsoleEndpoint{u"host"_s, 10024}},
        {"address port 0", u"host:0"_s, u"10023"_s, std::nullopt},
        {"two colons are all host", u"a:b:c"_s, u"10023"_s, ConsoleEndpoint{u"a:b:c"_s, 10023}},
        {"colon and letters are all host", u"host:abc"_s, u"10023"_s,
         ConsoleEndpoint{u"host:abc"_s, 10023}},
        {"address blanks only", u"   "_s, u"10023"_s, std::nullopt},
        {"address empty", u""_s, u"10023"_s, std::nullopt},
        {"address trimmed", u" 10.0.0.5\t"_s, u"10023"_s, ConsoleEndpoint{ip, 10023}},
    };
    QPointer<ConsoleEditor> sheet = open(nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ConsoleEditorModel::parse(row.address, row.port), row.expected);
        type(sheet->addressField(), row.address);
        type(sheet->portField(), row.port);
        EXPECT_EQ(sheet->editor().parsed(), row.expected);
        EXPECT_EQ(sheet->confirmButton()->isEnabled(), row.expected.has_value());
    }
    // Return does nothing while the entries are not usable.
    type(sheet->portField(), u"0"_s);
    QTest::keyClick(sheet->portField(), Qt::Key_Return);
    spin(50);
    EXPECT_TRUE(sheet);
    EXPECT_TRUE(model->consoles().isEmpty());
}

TEST_F(ConsoleEditorSheet, AddModeLooksLikeASheet) {
    QPointer<ConsoleEditor> sheet = open(nullptr);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->width(), 400);
    EXPECT_EQ(sheet->findChild<QLabel*>(u"title"_s)->text(), u"Add Console"_s);
    // Shown as "Add & Connect" ("&&" is one ampersand on a button).
    EXPECT_EQ(sheet->confirmButton()->text(), u"Add && Connect"_s);
    EXPECT_EQ(sheet->cancelButton()->text(), u"Cancel"_s);
    EXPECT_TRUE(sheet->confirmButton()->isDefault());
    EXPECT_EQ(sheet->nameField()->text(), u""_s);
    EXPECT_EQ(sheet->nameField()->placeholderText(), u"FOH, Monitors…"_s);
    EXPECT_EQ(sheet->addressField()->text(), u""_s);
    EXPECT_EQ(sheet->addressField()->placeholderText(), u"192.168.1.50"_s);
    EXPECT_EQ(sheet->portField()->text(), u"10023"_s);
    EXPECT_EQ(sheet->portField()->placeholderText(), u""_s);
    EXPECT_FALSE(sheet->confirmButton()->isEnabled());
    EXPECT_EQ(sheet->findChild<QLabel*>(u"note"_s)->text(),
              u"Find the console's IP under Setup › Network on the X32. UDP port 10023 is the "
              "X32/M32 default."_s);
    // The confirm button stays right of Cancel.
    EXPECT_LT(sheet->cancelButton()->x(), sheet->confirmButton()->x());
    type(sheet->nameField(), u"Stage"_s);
    type(sheet->addressField(), u"192.168.1.50"_s);
    x32::test::saveRendering(sheet->grab().toImage(), u"ConsoleEditor-add"_s);
}

TEST_F(ConsoleEditorSheet, AddAndConnectSelectsConnectsAndSaves) {
    std::unique_ptr<X32Sim> sim = startSim(u"Stage"_s);
    ASSERT_TRUE(sim);
    model->addConsole(u"FOH"_s, u"127.0.0.1"_s, 10099, false);

    QPointer<ConsoleEditor> sheet = open(nullptr);
    type(sheet->nameField(), u"  Stage  "_s);
    type(sheet->addressField(), u"127.0.0.1:%1"_s.arg(sim->port()));
    QSignalSpy finished(sheet.data(), &QDialog::finished);
    QTest::keyClick(sheet->addressField(), Qt::Key_Return);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), int(QDialog::Accepted));

    const QList<X32Console*> consoles = model->consoles();
    ASSERT_EQ(consoles.size(), 2);
    X32Console& added = *consoles.last();
    EXPECT_EQ(added.displayName(), u"Stage"_s);
    EXPECT_EQ(added.host(), u"127.0.0.1"_s);
    EXPECT_EQ(added.port(), sim->port());
    EXPECT_TRUE(added.autoConnect());
    EXPECT_FALSE(added.isLinked());
    EXPECT_EQ(model->selection(), added.id());
    EXPECT_NE(added.state().kind(), Kind::disconnected);
    EXPECT_TRUE(waitUntil([&] { return added.state().isOnline(); }, 5000));

    const QJsonArray saved = stored();
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[1][u"name"_s].toString(), u"Stage"_s);
    EXPECT_EQ(saved[1][u"port"_s].toInt(), sim->port());
    EXPECT_TRUE(saved[1][u"autoConnect"_s].toBool());
    EXPECT_TRUE(waitUntil([&] { return !sheet; }));

    // A name of blanks only gives the host.
    QPointer<ConsoleEditor> second = open(nullptr);
    type(second->nameField(), u"   "_s);
    type(second->addressField(), u"127.0.0.1"_s);
    type(second->portField(), u"10098"_s);
    second->confirmButton()->click();
    EXPECT_EQ(model->consoles().last()->displayName(), u"127.0.0.1"_s);
}

TEST_F(ConsoleEditorSheet, EditRenamesWithoutReconnectingAndSavesAtOnce) {
    std::unique_ptr<X32Sim> sim = startSim(u"FOH"_s);
    ASSERT_TRUE(sim);
    X32Console& console = connectedConsole(*sim);
    console.setIsLinked(true);

    QPointer<ConsoleEditor> sheet = open(&console);
    EXPECT_EQ(sheet->findChild<QLabel*>(u"title"_s)->text(), u"Edit Console"_s);
    EXPECT_EQ(sheet->confirmButton()->text(), u"Save"_s);
    EXPECT_EQ(sheet->nameField()->text(), u"FOH"_s);
    EXPECT_EQ(sheet->addressField()->text(), u"127.0.0.1"_s);
    EXPECT_EQ(sheet->portField()->text(), QString::number(sim->port()));
    x32::test::saveRendering(sheet->grab().toImage(), u"ConsoleEditor-edit"_s);

    QSignalSpy states(&console, &X32Console::stateChanged);
    type(sheet->nameField(), u" Front of House "_s);
    sheet->confirmButton()->click();
    EXPECT_EQ(console.displayName(), u"Front of House"_s);
    EXPECT_EQ(stored()[0][u"name"_s].toString(), u"Front of House"_s); // not only after 300 ms
    spin(200);
    EXPECT_EQ(states.size(), 0);
    EXPECT_TRUE(console.state().isOnline());
    EXPECT_TRUE(console.isLinked());
    EXPECT_TRUE(console.autoConnect());
}

TEST_F(ConsoleEditorSheet, EditOfTheEndpointReconnectsOnlyAConsoleThatIsNotDisconnected) {
    std::unique_ptr<X32Sim> first = startSim(u"First"_s);
    std::unique_ptr<X32Sim> second = startSim(u"Second"_s);
    ASSERT_TRUE(first && second);
    X32Console& console = connectedConsole(*first);

    QPointer<ConsoleEditor> sheet = open(&console);
    type(sheet->portField(), QString::number(second->port()));
    sheet->confirmButton()->click();
    EXPECT_EQ(console.port(), second->port());
    EXPECT_EQ(console.state().kind(), Kind::connecting);
    EXPECT_TRUE(waitUntil([&] { return console.state().isOnline(); }, 5000));
    EXPECT_GT(second->receivedCount(u"/xinfo"_s), 0);
    EXPECT_EQ(stored()[0][u"port"_s].toInt(), second->port());

    model->disconnect(console);
    QSignalSpy states(&console, &X32Console::stateChanged);
    QPointer<ConsoleEditor> again = open(&console);
    type(again->addressField(), u"localhost"_s);
    again->confirmButton()->click();
    EXPECT_EQ(console.host(), u"localhost"_s);
    spin(200);
    EXPECT_EQ(states.size(), 0);
    EXPECT_EQ(console.state().kind(), Kind::disconnected);
}

TEST_F(ConsoleEditorSheet, CancelChangesNothing) {
    X32Console& console = model->addConsole(u"FOH"_s, u"10.0.0.5"_s, 10023, false);
    spin(ui::AppModel::saveDelayMs + 100);
    const QByteArray before = storedBytes();
    ASSERT_FALSE(before.isEmpty());

    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "Escape" : "Cancel");
        QPointer<ConsoleEditor> sheet = open(&console);
        type(sheet->nameField(), u"Renamed"_s);
        type(sheet->addressField(), u"10.0.0.6:10024"_s);
        if (byEscape)
            QTest::keyClick(sheet->nameField(), Qt::Key_Escape);
        else
            sheet->cancelButton()->click();
        EXPECT_TRUE(waitUntil([&] { return !sheet; }));
    }
    QPointer<ConsoleEditor> adding = open(nullptr);
    type(adding->addressField(), u"10.0.0.7"_s);
    adding->cancelButton()->click();

    spin(ui::AppModel::saveDelayMs + 100);
    EXPECT_EQ(console.displayName(), u"FOH"_s);
    EXPECT_EQ(console.host(), u"10.0.0.5"_s);
    EXPECT_EQ(console.port(), 10023);
    EXPECT_EQ(model->consoles().size(), 1);
    EXPECT_EQ(storedBytes(), before);
}

} // namespace
