// The pop-up picker on its own: the wheel passes to the view beneath, Return is the picker's own,
// and its width follows the font it draws with.
#include "X32UI/controls/PopUpPicker.h"

#include "X32UI/WidgetTestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace x32::ui;

using x32::test::wheel;

TEST(PopUpPicker, TheWheelScrollsTheViewBeneath) {
    QScrollArea scroll;
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    auto* picker = new PopUpPicker;
    for (int i = 0; i < 10; ++i)
        picker->addItem(QStringLiteral("Item %1").arg(i));
    picker->setCurrentIndex(4);
    layout->addWidget(picker);
    layout->addSpacing(2000);
    scroll.setWidget(column);
    scroll.setWidgetResizable(true);
    scroll.resize(300, 300);
    scroll.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scroll));

    scroll.setFocus();
    ASSERT_GT(scroll.verticalScrollBar()->maximum(), 0);
    wheel(picker, -1);
    EXPECT_EQ(picker->currentIndex(), 4);
    EXPECT_GT(scroll.verticalScrollBar()->value(), 0);
    EXPECT_FALSE(picker->hasFocus());
    wheel(picker, 1);
    EXPECT_EQ(picker->currentIndex(), 4);
    EXPECT_EQ(scroll.verticalScrollBar()->value(), 0);
}

// Return confirms the picker's choice and goes no further: no window-wide shortcut, no parent.
TEST(PopUpPicker, ReturnIsThePickersOwn) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* picker = new PopUpPicker;
    picker->addItems({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
    layout->addWidget(picker);
    int fired = 0;
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(QKeySequence(key), &window);
        QObject::connect(shortcut, &QShortcut::activated, [&] { ++fired; });
    }
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    picker->setFocus();
    ASSERT_TRUE(picker->hasFocus());

    QTest::keyClick(picker, Qt::Key_Down);
    EXPECT_EQ(picker->currentIndex(), 1);
    QTest::keyClick(picker, Qt::Key_Return);
    QTest::keyClick(picker, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(picker->currentIndex(), 1);
    // Any other key still reaches the window.
    window.setFocus();
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(fired, 1);
}

// Sized from the font it draws with: its texts are shown whole in a large font too; what it is not
// asked to fit is elided within the room it has.
TEST(PopUpPicker, FitsItsTextsInItsFontAndElidesTheRest) {
    for (qreal points : {9.0, 13.0, 20.0}) {
        SCOPED_TRACE(points);
        QWidget window;
        QFont font = window.font();
        font.setPointSizeF(points);
        window.setFont(font);
        auto* layout = new QVBoxLayout(&window);
        auto* picker = new PopUpPicker;
        const QStringList labels = {QStringLiteral("Low Cut 6"), QStringLiteral("Low Cut 12"),
                                    QStringLiteral("Band Q 10")};
        picker->addItems(labels);
        picker->setFit(130, labels);
        picker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        layout->addWidget(picker, 0, Qt::AlignLeft);
        auto* narrow = new PopUpPicker;
        narrow->addItem(QString(90, QLatin1Char('W')));
        narrow->setFixedWidth(150);
        layout->addWidget(narrow);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        EXPECT_GE(picker->width(), 130);
        for (int i = 0; i < labels.size(); ++i) {
            picker->setCurrentIndex(i);
            EXPECT_EQ(picker->shownText(), labels[i]);
        }
        EXPECT_EQ(narrow->width(), 150);
        EXPECT_TRUE(narrow->shownText().endsWith(QChar(0x2026)));
        EXPECT_LT(narrow->shownText().size(), 90);
        if (points == 20.0)
            x32::test::saveRendering(window.grab().toImage(), QStringLiteral("picker-large-font"));
    }
}

// A console's long names open no list across the screen: the list keeps near the picker's width
// and elides what does not fit in it.
TEST(PopUpPicker, TheListOfLongItemsKeepsNearThePicker) {
    QWidget window;
    window.resize(400, 200);
    auto* layout = new QVBoxLayout(&window);
    auto* picker = new PopUpPicker;
    picker->addItem(QStringLiteral("Self (Kick)"));
    picker->addItem(QString(64, QLatin1Char('W')));
    picker->setFixedWidth(150);
    layout->addWidget(picker);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    picker->showPopup();
    QWidget* list = picker->view()->window();
    ASSERT_NE(list, &window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    EXPECT_GE(list->width(), picker->width());
    EXPECT_LE(list->width(), picker->popupWidthLimit());
    EXPECT_LT(picker->popupWidthLimit(),
              picker->fontMetrics().horizontalAdvance(picker->itemText(1)));
    x32::test::saveRendering(list->grab().toImage(), QStringLiteral("picker-long-items"));
    picker->hidePopup();
}
