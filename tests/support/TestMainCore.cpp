#include <QCoreApplication>
#include <gtest/gtest.h>

// Tests run with a QCoreApplication whose event loop they spin themselves (QTest::qWait,
// QEventLoop), so main-thread hops queued by the code under test are delivered.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
