#pragma once

// What the screen tests share: the application's own look, a window to put a view in, and an
// application model with settings of the test's own.
#include "X32UI/controls/DarkAppearance.h"
#include "X32UI/controls/Theme.h"
#include "X32UI/models/AppModel.h"
#include "x32sim/X32Sim.h"

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace x32::test {

// Renders as the application does (Fusion, dark palette); applied once per program.
inline void useApplicationLook() {
    static const bool applied = [] {
        ui::applyDarkAppearance(*qApp);
        return true;
    }();
    (void)applied;
}

// A window on the screen background holding one view at the top, as the mixer screen stacks
// them.
struct Host {
    QWidget window;
    QVBoxLayout* layout;
    Host() {
        useApplicationLook();
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, ui::Theme::background());
        window.setPalette(palette);
        layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    void add(QWidget* view) {
        layout->addWidget(view);
        layout->addStretch(1);
    }
};

// Pixels of `image` inside `area` within `tolerance` of `color`.
inline int pixelsNear(const QImage& image, const QRect& area, const QColor& color,
                      int tolerance = 40) {
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (std::abs(p.red() - color.red()) <= tolerance &&
                std::abs(p.green() - color.green()) <= tolerance &&
                std::abs(p.blue() - color.blue()) <= tolerance)
                ++n;
        }
    return n;
}

// The sidebar scans the network when it first shows with no consoles, and the model owns a
// scanner: these tests run in a private network namespace whose only interface is loopback.
inline bool onlyLoopback() {
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces())
        if (!(interface.flags() & QNetworkInterface::IsLoopBack)) return false;
    return true;
}

// An application model that keeps its list in a settings directory of the test's own, with the
// application's dark look.
class ModelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(onlyLoopback()) << "run this test inside a private network namespace "
                                       "(tests/support/in-private-netns.sh)";
        ASSERT_TRUE(settingsDir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        QCoreApplication::setOrganizationName(QStringLiteral("X32 Fadermesh Tests"));
        QCoreApplication::setApplicationName(QStringLiteral("ViewTests"));
        ui::applyDarkAppearance(*qApp);
    }

    void makeModel() { model = std::make_unique<ui::AppModel>(true); }

    // The saved list as JSON records, in list order.
    static QJsonArray stored() {
        return QJsonDocument::fromJson(QSettings().value(ui::AppModel::defaultsKey()).toByteArray())
            .array();
    }
    static QByteArray storedBytes() {
        return QSettings().value(ui::AppModel::defaultsKey()).toByteArray();
    }

    static std::unique_ptr<X32Sim> startSim(const QString& name) {
        SimOptions options;
        options.port = 0;
        options.name = name;
        auto sim = std::make_unique<X32Sim>(options);
        if (!sim->start()) {
            ADD_FAILURE() << sim->errorText().toStdString();
            return nullptr;
        }
        return sim;
    }

    QTemporaryDir settingsDir;
    std::unique_ptr<ui::AppModel> model;
};

} // namespace x32::test
