#pragma once

// What the screen tests share: the application's own look, and a window to put a view in.
#include "X32Fadermesh/DarkAppearance.h"
#include "X32UI/controls/Theme.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

namespace x32::test {

// Renders as the application does (Fusion, dark palette); applied once per program.
inline void useApplicationLook() {
    static const bool applied = [] {
        applyDarkAppearance(*qApp);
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

} // namespace x32::test
