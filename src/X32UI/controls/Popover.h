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
    // Whether the panel is drawn on a see-through window with its shadow. Without a compositing
    // manager an X server shows a see-through window's clear pixels black: the window is then cut
    // to the panel's shape instead, without the shadow.
    bool isTranslucent() const { return m_translucent; }
    // Whether windows on this display can be see-through (a compositing manager runs on X11).
    static bool translucencyWorks();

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
    bool m_translucent = true;
};

} // namespace x32::ui
