#include "X32UI/controls/Popover.h"

#include "X32UI/controls/Shadow.h"
#include "X32UI/controls/Theme.h"

#include <QGuiApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

#if defined(X32_HAVE_XCB) && QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#endif

namespace x32::ui {

namespace {
constexpr qreal arrowHalfWidth = 9;
// The gap between the anchor's bottom edge and the arrow's tip.
constexpr int anchorGap = 2;
} // namespace

Popover::Popover(QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , m_content(new QWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin + arrowHeight, margin, margin);
    layout->setSpacing(0);
    layout->addWidget(m_content);
}

Popover::~Popover() = default;

bool Popover::translucencyWorks() {
#if defined(X32_HAVE_XCB) && QT_CONFIG(xcb)
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return true;
    // A compositing manager owns the selection _NET_WM_CM_S<screen> while it runs.
    const QByteArray name = QByteArrayLiteral("_NET_WM_CM_S0");
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, 1, uint16_t(name.size()), name.data()),
                              nullptr),
        &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE) return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom),
                                      nullptr),
        &std::free);
    return owner && owner->owner != XCB_WINDOW_NONE;
#else
    return true;
#endif
}

void Popover::showAnchored(QWidget* anchor) {
    m_anchor = anchor;
    // Chosen before the window exists: its kind of surface is fixed when it is made.
    if (!testAttribute(Qt::WA_WState_Created)) {
        m_translucent = translucencyWorks();
        setAttribute(Qt::WA_TranslucentBackground, m_translucent);
    }
    refit();
    show();
    raise();
}

void Popover::refit() {
    ensurePolished();
    if (QLayout* l = layout()) l->activate();
    adjustSize();
    const QSize size = sizeHint().expandedTo(minimumSize());
    resize(size);
    QPoint pos = this->pos();
    if (QWidget* anchor = m_anchor) {
        const QPoint bottomCentre =
            anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height() + anchorGap));
        pos = QPoint(bottomCentre.x() - size.width() / 2, bottomCentre.y() - margin);
        if (const QScreen* screen = anchor->screen()) {
            const QRect area = screen->availableGeometry();
            pos.setX(std::clamp(pos.x(), area.left(),
                                std::max(area.left(), area.right() + 1 - size.width())));
        }
        m_arrowX =
            std::clamp(bottomCentre.x() - pos.x(), int(margin + cornerRadius + arrowHalfWidth),
                       int(size.width() - margin - cornerRadius - arrowHalfWidth));
    } else {
        m_arrowX = size.width() / 2;
    }
    move(pos);
    if (!m_translucent) setMask(QRegion(panelShape().toFillPolygon().toPolygon()));
    update();
}

QPainterPath Popover::panelShape() const {
    const QRectF panel = QRectF(rect()).adjusted(margin, margin + arrowHeight, -margin, -margin);
    QPainterPath path;
    path.addRoundedRect(panel, cornerRadius, cornerRadius);
    QPainterPath arrow;
    arrow.moveTo(m_arrowX - arrowHalfWidth, panel.top() + 1);
    arrow.lineTo(m_arrowX, panel.top() - arrowHeight);
    arrow.lineTo(m_arrowX + arrowHalfWidth, panel.top() + 1);
    arrow.closeSubpath();
    return path.united(arrow);
}

void Popover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = panelShape();
    if (!m_translucent) {
        // Cut to the panel's shape: an opaque panel, its outline drawn just inside the cut.
        painter.fillRect(rect(), Theme::background());
        painter.fillPath(shape, Theme::regularMaterial());
        painter.setPen(QPen(Theme::grey(1.0, 0.1), 1));
        painter.drawPath(shape);
        return;
    }
    if (!m_shadow || m_shadowShape != shape) {
        m_shadowShape = shape;
        m_shadow = std::make_unique<Shadow>(shape, Theme::grey(0, 0.45), margin - 2, QPointF(0, 2));
    }
    m_shadow->paint(painter, QPointF(0, 0));
    painter.fillPath(shape, Theme::regularMaterial());
    painter.setPen(QPen(Theme::grey(1.0, 0.1), 1));
    painter.drawPath(shape);
}

void Popover::mousePressEvent(QMouseEvent* event) {
    // A press on the opening button closes the panel and ends there; handed on, it would open the
    // panel again at once.
    if (!rect().contains(event->position().toPoint()) && m_anchor) {
        const QPoint onAnchor = m_anchor->mapFromGlobal(event->globalPosition().toPoint());
        if (m_anchor->rect().contains(onAnchor)) setAttribute(Qt::WA_NoMouseReplay);
    }
    QWidget::mousePressEvent(event);
}

void Popover::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    setAttribute(Qt::WA_NoMouseReplay, false);
    emit closed();
}

} // namespace x32::ui
