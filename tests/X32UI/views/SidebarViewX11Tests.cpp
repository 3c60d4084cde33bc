// The sidebar on a real X server: xdotool clicks through the XTEST extension, so the press, the
// context-menu event Qt's X11 platform makes of a right button and the menu's own event loop come
// as they do for a user, which synthesized events never show.
#include "X32Kit/console/X32Console.h"
#include "X32UI/models/AppModel.h"
#include "X32UI/views/OpenWindowButton.h"
#include "X32UI/views/RootView.h"
#include "X32UI/views/SidebarView.h"
#include "X32UI/views/XServerTestSupport.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace x32;
using namespace Qt::Literals::StringLiterals;
using x32::test::spin;
using x32::test::waitUntil;
using x32::ui::OpenWindowButton;
using x32::ui::RootView;

namespace {

class SidebarOnXServer : public x32::test::OnXServer {
protected:
    void SetUp() override {
        OnXServer::SetUp();
        if (IsSkipped()) return;
        makeModel();
        foh = &model->addConsole(u"FOH"_s, u"10.0.0.5"_s, 10023, false);
        monitors = &model->addConsole(u"Monitors"_s, u"10.0.0.6"_s, 10023, false);
        root = std::make_unique<RootView>(*model);
        root->resize(1100, 600);
        root->move(20, 20);
        root->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
        root->sidebar()->rebuildNow();
        spin(100);
    }
    void TearDown() override {
        root.reset();
        model.reset();
    }

    // A real click with `button` (1 left, 3 right) at a point of the list's viewport.
    void click(QPoint at, int button) {
        const QPoint p = list()->viewport()->mapToGlobal(at);
        xdo({u"mousemove"_s, QString::number(p.x()), QString::number(p.y()), u"click"_s,
             QString::number(button)});
    }
    QListView* list() const { return root->sidebar()->list(); }
    QPoint onRow(const X32Console& console) const {
        return list()->visualRect(root->sidebar()->indexOf(console.id())).center() - QPoint(40, 0);
    }

    X32Console* foh = nullptr;
    X32Console* monitors = nullptr;
    std::unique_ptr<RootView> root;
};

} // namespace

// A right click on another console's row opens that console's menu and leaves the selection and
// the mixer screen alone; a left click on the blank below the rows does too.
TEST_F(SidebarOnXServer, ARightClickOpensTheRowsMenuWithoutSelectingIt) {
    ASSERT_EQ(model->selection(), monitors->id());
    const QPointer<QWidget> screen = root->detail();

    // The menu runs its own event loop: what it is and what is selected meanwhile is read from
    // inside it, then it is closed.
    QUuid menuFor;
    std::optional<QUuid> selectedWhileOpen;
    bool menuSeen = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) return;
        for (QAction* action : menu->actions())
            if (auto* open = qobject_cast<OpenWindowButton*>(action)) menuFor = open->id();
        selectedWhileOpen = model->selection();
        menuSeen = true;
        menu->close();
    });
    watch.start();
    click(onRow(*foh), 3);
    ASSERT_TRUE(waitUntil([&] { return menuSeen; }, 5000)) << "no menu opened";
    watch.stop();
    EXPECT_EQ(menuFor, foh->id());
    EXPECT_EQ(selectedWhileOpen, monitors->id());
    spin(100);
    EXPECT_EQ(model->selection(), monitors->id());
    EXPECT_EQ(root->detail(), screen.data());

    click(QPoint(list()->viewport()->width() / 2, list()->viewport()->height() - 10), 1);
    spin(300);
    EXPECT_EQ(model->selection(), monitors->id());
    EXPECT_EQ(root->detail(), screen.data());

    // A left click on the row selects it.
    click(onRow(*foh), 1);
    EXPECT_TRUE(waitUntil([&] { return model->selection() == foh->id(); }, 5000));
}
