#pragma once

#include <QWidget>

class QPushButton;

namespace x32::ui {

class AppModel;

// What the main window's detail shows with no console selected: a symbol, "No console selected",
// a short explanation, and "Scan Network" and "Add by IP…" (the default button, which Return
// presses with the keyboard on this view or on nothing).
class EmptyStateView : public QWidget {
    Q_OBJECT

public:
    static constexpr int textWidth = 420;

    explicit EmptyStateView(AppModel& model, QWidget* parent = nullptr);

    QPushButton* scanButton() const { return m_scan; }
    QPushButton* addButton() const { return m_add; }

private:
    QPushButton* m_scan = nullptr;
    QPushButton* m_add = nullptr;
};

} // namespace x32::ui
