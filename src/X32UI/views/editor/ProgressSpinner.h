#pragma once

#include <QWidget>

class QTimer;

namespace x32::ui {

// A small indeterminate progress indicator; it turns only while it is on screen.
class ProgressSpinner : public QWidget {
    Q_OBJECT
public:
    static constexpr int diameter = 16;

    explicit ProgressSpinner(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {diameter, diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* m_timer;
    int m_phase = 0;
};

} // namespace x32::ui
