#include "X32UI/views/ScreenChangePacer.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace x32::ui;
using namespace x32::test;

namespace {

// Stands for a screen: each change it makes posts an event, as a repaint request does, and the
// log records changes ("A") and the posted events handled ("a").
class Screen : public QObject {
public:
    Screen(char name, std::string& log)
        : m_name(name)
        , m_log(log) {}
    void change() {
        m_log += m_name;
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        m_log += char(m_name - 'A' + 'a');
        return true;
    }

private:
    char m_name;
    std::string& m_log;
};

} // namespace

// Changes asked for in one turn are made one per turn, each after what the one before it posted:
// in the order asked, those asked before others first. Asking again keeps a screen's place unless
// it now goes before others, and a screen deleted before its turn is skipped.
TEST(ScreenChangePacer, OneScreenPerTurnInTheOrderAsked) {
    using Order = ScreenChangePacer::Order;
    ScreenChangePacer& pacer = ScreenChangePacer::instance();
    ASSERT_TRUE(waitUntil([&] { return pacer.waiting() == 0; }));
    spin(5);
    std::string log;
    Screen a('A', log), b('B', log), d('D', log), e('E', log), f('F', log);
    auto c = std::make_unique<Screen>('C', log);
    int bChanges = 0;
    const auto change = [&](Screen& s) { return [&s] { s.change(); }; };
    pacer.request(&a, change(a));
    pacer.request(&b, change(b));
    pacer.request(c.get(), change(*c));
    pacer.request(&d, change(d));
    pacer.request(&e, change(e));
    pacer.request(&b, [&] {
        ++bChanges;
        b.change();
    });
    pacer.request(&f, change(f), Order::beforeOthers);
    pacer.request(&e, change(e), Order::beforeOthers);
    EXPECT_EQ(log, "A");
    EXPECT_EQ(pacer.waiting(), 5);
    c.reset();
    ASSERT_TRUE(waitUntil([&] { return log.size() == 10; }));
    spin(5);
    EXPECT_EQ(log, "AaFfEeBbDd");
    EXPECT_EQ(bChanges, 1);
    EXPECT_EQ(pacer.waiting(), 0);

    // A turn later, the next change is made at once again.
    log.clear();
    spin(5);
    pacer.request(&a, change(a));
    EXPECT_EQ(log, "A");
}
