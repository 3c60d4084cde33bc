#pragma once

#include <initializer_list>

class QVBoxLayout;
class QWidget;

namespace x32::ui {

// Plain containers the screens lay their controls out in, without margins.
class Box {
public:
    // The widgets side by side `spacing` apart; the free width goes after `stretchAfter`.
    static QWidget* row(int spacing, std::initializer_list<QWidget*> widgets,
                        QWidget* stretchAfter = nullptr, QWidget* parent = nullptr);
    // A widget in a box of a fixed width (lit buttons take the width their box offers).
    static QWidget* fixedWidth(QWidget* widget, int width, QWidget* parent = nullptr);
    // An empty column whose rows are `spacing` apart; `column` receives its layout.
    static QWidget* column(int spacing, QVBoxLayout** column, QWidget* parent = nullptr);
};

} // namespace x32::ui
