#include "X32UI/views/ScenesPopover.h"

#include "X32Kit/console/ConsoleRig.h"
#include "X32Kit/console/X32Console.h"
#include "X32UI/WidgetTestSupport.h"
#include "X32UI/models/AppModel.h"
#include "X32UI/views/ViewTestSupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace x32;
using namespace x32::ui;
using namespace Qt::Literals::StringLiterals;
using x32::test::ConsoleRig;
using x32::test::Host;
using x32::test::spin;
using x32::test::waitUntil;

namespace {

QString sceneNameAddress(int slot) {
    return u"/-show/showfile/scene/%1/name"_s.arg(slot, 3, 10, QLatin1Char('0'));
}

// A popover opened from a button, for a console whose simulator names scenes 7, 2 and 11 (in
// that order) and has scene 7 current.
struct PopoverFixture {
    ConsoleRig rig;
    Host host;
    QPushButton* button = new QPushButton(u"Scenes"_s);
    ScenesPopover* popover;

    explicit PopoverFixture(AppModel* model = nullptr) {
        for (int s = 0; s < 100; ++s)
            EXPECT_TRUE(rig.sim.setValue(sceneNameAddress(s), QString()));
        EXPECT_TRUE(rig.sim.setValue(sceneNameAddress(7), u"Verse"_s));
        EXPECT_TRUE(rig.sim.setValue(sceneNameAddress(2), u"Intro"_s));
        EXPECT_TRUE(rig.sim.setValue(sceneNameAddress(11), u"Finale"_s));
        EXPECT_TRUE(rig.sim.setValue(u"/-show/prepos/current"_s, std::int32_t(7)));
        host.layout->addWidget(button, 0, Qt::AlignLeft);
        host.layout->addStretch(1);
        host.window.resize(500, 80);
        host.window.show();
        popover = new ScenesPopover(*rig.console, model, &host.window);
    }

    // Opens the popover and waits until the console has reported every scene name.
    void openAndLoad() {
        popover->showAnchored(button);
        ASSERT_TRUE(waitUntil([&] { return rig.console->sceneNames().size() == 100; }, 5000));
        // The list is rebuilt once for a run of names, on the event loop's next turn: until then
        // it may show only the names that came before.
        QCoreApplication::processEvents();
        ASSERT_TRUE(waitUntil([&] { return !rows().isEmpty(); }));
    }

    QStringList rows() const {
        QStringList names;
        for (QWidget* row : popover->findChildren<QWidget*>(QRegularExpression(u"^scene\\d\\d$"_s)))
            names << row->objectName();
        return names;
    }
    QWidget* row(const QString& number) const {
        return popover->findChild<QWidget*>(u"scene"_s + number);
    }
    void clickRecall(const QString& number) {
        QTest::mouseClick(row(number)->findChild<QPushButton*>(u"recall"_s), Qt::LeftButton);
    }
    int recalls() const { return int(rig.writes(u"/-action/goscene"_s).size()); }
};

QMessageBox* openConfirmation() {
    QMessageBox* box = nullptr;
    waitUntil([&] {
        box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        return box != nullptr;
    });
    return box;
}

QAbstractButton* buttonTitled(QMessageBox* box, const QString& title) {
    for (QAbstractButton* b : box->buttons())
        if (b->text() == title) return b;
    return nullptr;
}

} // namespace

TEST(ScenesPopover, ListsNamedScenesInOrderWithTheCurrentOne) {
    PopoverFixture f;
    f.rig.connectAndSync();
    f.openAndLoad();
    // Layout order is list order: rows are added top to bottom.
    QStringList shown = f.rows();
    std::sort(shown.begin(), shown.end(), [&](const QString& a, const QString& b) {
        return f.row(a.mid(5))->y() < f.row(b.mid(5))->y();
    });
    EXPECT_EQ(shown, (QStringList{u"scene02"_s, u"scene07"_s, u"scene11"_s}));
    EXPECT_EQ(f.row(u"07"_s)->findChild<QLabel*>(u"name"_s)->text(), u"Verse"_s);
    EXPECT_EQ(f.row(u"11"_s)->findChild<QLabel*>(u"number"_s)->text(), u"11"_s);

    auto* current = f.popover->findChild<QLabel*>(u"current"_s);
    ASSERT_TRUE(current);
    EXPECT_EQ(current->text(), u"Current: 07"_s);
    EXPECT_TRUE(f.row(u"07"_s)->findChild<QLabel*>(u"current"_s));
    EXPECT_FALSE(f.row(u"02"_s)->findChild<QLabel*>(u"current"_s));
    EXPECT_FALSE(f.row(u"11"_s)->findChild<QLabel*>(u"current"_s));
    EXPECT_FALSE(f.popover->findChild<QWidget*>(u"empty"_s)->isVisible());
    EXPECT_FALSE(f.popover->findChild<QWidget*>(u"linkedNote"_s)->isVisible());
    x32::test::saveRendering(f.popover->grab().toImage(), u"ScenesPopover"_s);

    // The current scene moves on the console: so does the check.
    ASSERT_TRUE(f.rig.sim.setValue(u"/-show/prepos/current"_s, std::int32_t(11)));
    EXPECT_TRUE(waitUntil([&] { return f.row(u"11"_s)->findChild<QLabel*>(u"current"_s); }));
    EXPECT_FALSE(f.row(u"07"_s)->findChild<QLabel*>(u"current"_s));
    EXPECT_EQ(current->text(), u"Current: 11"_s);
}

TEST(ScenesPopover, EmptyListAndReloadOnEveryShowing) {
    PopoverFixture f;
    ASSERT_TRUE(f.rig.sim.setValue(sceneNameAddress(7), QString()));
    ASSERT_TRUE(f.rig.sim.setValue(sceneNameAddress(2), QString()));
    ASSERT_TRUE(f.rig.sim.setValue(sceneNameAddress(11), QString()));
    f.rig.connectAndSync();
    f.popover->showAnchored(f.button);
    ASSERT_TRUE(waitUntil([&] { return f.rig.console->sceneNames().size() == 100; }, 5000));
    auto* empty = f.popover->findChild<QLabel*>(u"empty"_s);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), u"No named scenes found on this console."_s);
    EXPECT_TRUE(f.rows().isEmpty());
    x32::test::saveRendering(f.popover->grab().toImage(), u"ScenesPopover-empty"_s);
    f.popover->hide();

    // A scene saved on the console meanwhile shows at the next opening.
    ASSERT_TRUE(f.rig.sim.setValue(sceneNameAddress(42), u"Late Set"_s));
    f.rig.sim.clearReceived();
    f.popover->showAnchored(f.button);
    EXPECT_TRUE(waitUntil([&] { return f.rig.queries(sceneNameAddress(99)) > 0; }));
    EXPECT_TRUE(waitUntil([&] { return f.rows() == QStringList{u"scene42"_s}; }));
    EXPECT_FALSE(empty->isVisible());
}

TEST(ScenesPopover, RecallNeedsConfirmation) {
    PopoverFixture f;
    f.rig.connectAndSync();
    f.openAndLoad();

    f.clickRecall(u"11"_s);
    EXPECT_EQ(f.popover->confirm(), 11);
    QMessageBox* box = openConfirmation();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), u"Recall scene 11?"_s);
    EXPECT_EQ(box->informativeText(), u"This replaces the current mix on Sim."_s);
    QAbstractButton* recall = buttonTitled(box, u"Recall Scene"_s);
    QAbstractButton* cancel = buttonTitled(box, u"Cancel"_s);
    ASSERT_TRUE(recall && cancel);
    EXPECT_EQ(box->buttonRole(recall), QMessageBox::DestructiveRole);
    // "Recall Scene" comes first whatever the platform's order of roles.
    EXPECT_LT(recall->mapTo(box, QPoint()).x(), cancel->mapTo(box, QPoint()).x());
    x32::test::saveRendering(box->grab().toImage(), u"ScenesPopover-confirmation"_s);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(f.popover->confirm(), std::nullopt);
    spin(300);
    EXPECT_EQ(f.recalls(), 0);

    // Escape dismisses as Cancel does.
    f.popover->showAnchored(f.button);
    ASSERT_TRUE(waitUntil([&] { return f.row(u"11"_s) != nullptr; }));
    f.clickRecall(u"11"_s);
    box = openConfirmation();
    ASSERT_TRUE(box);
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(f.popover->confirm(), std::nullopt);

    f.popover->showAnchored(f.button);
    ASSERT_TRUE(waitUntil([&] { return f.row(u"11"_s) != nullptr; }));
    f.clickRecall(u"11"_s);
    box = openConfirmation();
    ASSERT_TRUE(box);
    QTest::mouseClick(buttonTitled(box, u"Recall Scene"_s), Qt::LeftButton);
    EXPECT_EQ(f.popover->confirm(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return f.recalls() == 1; }));
    spin(300);
    ASSERT_EQ(f.recalls(), 1);
    EXPECT_EQ(f.rig.writes(u"/-action/goscene"_s).front().message.arguments.front(),
              OSCArgument(std::int32_t(11)));
}

TEST(ScenesPopover, LinkedNoteAndMessageFollowTheLinkedCount) {
    AppModel model(false);
    X32Console& self = model.addConsole(u"FOH"_s, u"127.0.0.1"_s, 9, false);
    X32Console& other = model.addConsole(u"Monitors"_s, u"127.0.0.1"_s, 9, false);
    Host host;
    auto* button = new QPushButton(u"Scenes"_s);
    host.layout->addWidget(button, 0, Qt::AlignLeft);
    host.window.resize(500, 80);
    host.window.show();
    ScenesPopover popover(self, &model, &host.window);
    auto* note = popover.findChild<QWidget*>(u"linkedNote"_s);

    // Linked, but alone: no note, and the message names the console.
    self.setIsLinked(true);
    ASSERT_EQ(model.linkedCount(), 1);
    popover.showAnchored(button);
    EXPECT_FALSE(note->isVisible());
    EXPECT_EQ(popover.confirmationMessage(), u"This replaces the current mix on FOH."_s);
    popover.askToRecall(4);
    QMessageBox* box = openConfirmation();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), u"Recall scene 04?"_s);
    EXPECT_EQ(box->informativeText(), u"This replaces the current mix on FOH."_s);
    box->reject();

    other.setIsLinked(true);
    ASSERT_EQ(model.linkedCount(), 2);
    popover.showAnchored(button);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(popover.findChild<QWidget*>(u"linkedNote"_s)->findChildren<QLabel*>().last()->text(),
              u"Linked: recalls on all 2 linked consoles."_s);
    x32::test::saveRendering(popover.grab().toImage(), u"ScenesPopover-linked"_s);
    popover.askToRecall(4);
    box = openConfirmation();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->informativeText(), u"This replaces the current mix on every linked console."_s);
    box->reject();

    // Unlinked itself: the others' link does not count.
    self.setIsLinked(false);
    popover.showAnchored(button);
    EXPECT_FALSE(note->isVisible());
    EXPECT_EQ(popover.confirmationMessage(), u"This replaces the current mix on FOH."_s);
}
