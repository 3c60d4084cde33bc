#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;

namespace x32 {
class X32Console;
}

namespace x32::ui {

class Swatch;

// One saved console in the sidebar: a status dot in the state's colour, the name over a subtitle
// (address, model and the state while not connected, joined with " · ") and a link button. It
// follows its console at once; a click on the link button flips the console's link flag.
class ConsoleRow : public QWidget {
    Q_OBJECT

public:
    explicit ConsoleRow(X32Console& console, QWidget* parent = nullptr);

    X32Console* console() const { return m_console.data(); }
    // "10.0.0.5:10024 · X32 · Connecting…": the endpoint, the model when known, and the state's
    // label unless connected.
    static QString subtitle(const X32Console& console);

    // The full texts; the labels show them cut with "…" where the row is too narrow.
    QString name() const { return m_nameText; }
    QString subtitleText() const { return m_subtitleText; }
    QToolButton* linkButton() const { return m_link; }
    QColor dotColor() const;

signals:
    // The row shows its console anew (name, state, address, model or link changed).
    void refreshed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void elide();

    QPointer<X32Console> m_console;
    Swatch* m_dot = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_subtitle = nullptr;
    QToolButton* m_link = nullptr;
    QString m_nameText;
    QString m_subtitleText;
};

} // namespace x32::ui
