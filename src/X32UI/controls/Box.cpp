#include "X32UI/controls/Box.h"

#include <QBoxLayout>
#include <QWidget>

namespace x32::ui {

QWidget* Box::row(int spacing, std::initializer_list<QWidget*> widgets, QWidget* stretchAfter,
                  QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* widget : widgets) {
        layout->addWidget(widget);
        if (widget == stretchAfter) layout->addStretch(1);
    }
    return box;
}

QWidget* Box::fixedWidth(QWidget* widget, int width, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setFixedWidth(width);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(widget);
    return box;
}

QWidget* Box::column(int spacing, QVBoxLayout** column, QWidget* parent) {
    auto* box = new QWidget(parent);
    *column = new QVBoxLayout(box);
    (*column)->setContentsMargins(0, 0, 0, 0);
    (*column)->setSpacing(spacing);
    return box;
}

} // namespace x32::ui
