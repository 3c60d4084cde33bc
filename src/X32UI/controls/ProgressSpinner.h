#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QImage>
#include <QWidget>

namespace x32::ui {

// A small indeterminate progress spinner: an arc that turns while the widget is on screen. The
// timer stops whenever it is hidden, so a spinner left in a closed view costs nothing.
class ProgressSpinner : public QWidget {
    Q_OBJECT

public:
    explicit ProgressSpinner(int diameter, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    static QImage frame(int diameter, qreal dpr, int angle);

    QBasicTimer m_timer;
    int m_angle = 90;
};

} // namespace x32::ui
