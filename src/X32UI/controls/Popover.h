#pragma once

#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace x32::ui {

class Shadow;

// A transient panel that hangs below the button that opened it, with an arrow pointing at the
// button. A click outside closes it; a click on its own button only closes it (the click is not
// handed on), so the button can toggle it.
class Popover : public QWidget {
    Q_OBJECT
public:
    // Room for the arrow above the panel, and around it for the shadow.
    static constexpr int arrowHeight = 8;
    static constexpr int margin = 10;
    static constexpr qreal cornerRadius = 10;

    explicit Popover(QWidget* parent = nullptr);
    ~Popover() override;

    // Shows the panel below `anchor`, centred on it and kept on the anchor's screen.
    void showAnchored(QWidget* anchor);
    // Fits the panel to its content again and keeps it at its anchor (after the content changed).
    void refit();
    // Where the panel's content goes; its layout is the owner's.
    QWidget* content() const { return m_content; }

signals:
    // The panel was closed, by a click outside, by Escape or by its owner.
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPainterPath panelShape() const;

    QWidget* m_content;
    QPointer<QWidget> m_anchor;
    int m_arrowX = 0; // in this widget's coordinates
    // Blurred again only when the panel's size or arrow moves.
    std::unique_ptr<Shadow> m_shadow;
    QPainterPath m_shadowShape;
};

} // namespace x32::ui
