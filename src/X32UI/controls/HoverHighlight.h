#pragma once

#include "X32UI/controls/HoverControlRouter.h"

#include <QRectF>

class QPainter;
class QWidget;

namespace x32::ui {

// The soft light behind a fader or pan while it is the router's hovered control.
class HoverHighlight {
public:
    explicit HoverHighlight(HoverID id = {})
        : m_id(std::move(id)) {}

    const HoverID& id() const { return m_id; }
    void setID(HoverID id) { m_id = std::move(id); }
    bool isLit() const { return HoverControlRouter::shared().isHovered(m_id, m_control); }

    // Fills `rect` while lit; draws nothing otherwise.
    void paint(QPainter& painter, const QRectF& rect) const;

    // Lights for `widget`, the control it belongs to, and repaints it whenever it turns on or off.
    void follow(QWidget* widget);

    // The lit look in `rect`, whether or not this one is lit.
    static void paintLit(QPainter& painter, const QRectF& rect);

private:
    HoverID m_id;
    const QObject* m_control = nullptr;
};

} // namespace x32::ui
