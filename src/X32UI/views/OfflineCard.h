#pragma once

#include "X32UI/controls/SymbolLabel.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;

namespace x32 {
class X32Console;
}

namespace x32::ui {

class Shadow;

// The card laid over the dimmed strips while the console is not connected: why, in a symbol, a
// title and a line of detail, and Connect where connecting makes sense (its default button, which
// Return presses with the keyboard on the card or on nothing). While connecting it spins; while
// the console does not answer it offers nothing, as the console keeps trying on its own.
class OfflineCard : public QWidget {
    Q_OBJECT
public:
    // Room around the card for its shadow.
    static constexpr int shadowMargin = 30;
    static constexpr int detailWidth = 360;

    explicit OfflineCard(X32Console& console, QWidget* parent = nullptr);
    ~OfflineCard() override;

    const QString& symbolName() const { return m_symbol->symbol(); }
    QString title() const;
    QString detail() const;
    QLabel* titleLabel() const { return m_title; }
    QLabel* detailLabel() const { return m_detail; }
    QPushButton* connectButton() const { return m_connect; }
    QWidget* spinner() const { return m_spinner; }
    // The card itself, without the room for its shadow.
    QRect cardRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showState();
    void connectNow();

    X32Console& m_console;
    SymbolLabel* m_symbol;
    QLabel* m_title;
    QLabel* m_detail;
    QWidget* m_spinner;
    QPushButton* m_connect;
    std::shared_ptr<const Shadow> m_shadow; // shared by the cards of the same size
    QSize m_shadowSize;
};

} // namespace x32::ui
