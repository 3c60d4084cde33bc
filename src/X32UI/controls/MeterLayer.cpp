#include "X32UI/controls/MeterLayer.h"

#include "X32UI/controls/MeterView.h"

#include <QChildEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>

namespace x32::ui {

MeterLayer::MeterLayer(QWidget* holder)
    : QWidget(holder)
    , m_holder(holder) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Opaque inside its mask: Qt paints the layer alone when only meters change.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(holder->rect());
    holder->installEventFilter(this);
    // Without a meter to show the layer stays hidden: unmasked, it would cover the holder.
    hide();
}

MeterLayer::~MeterLayer() {
    m_holder->removeEventFilter(this);
}

void MeterLayer::join(MeterView* meter) {
    Q_ASSERT(m_holder->isAncestorOf(meter));
    meter->paintThrough(this);
    m_rects.emplace(meter, QRect());
    for (QWidget* w = meter; w && w != m_holder; w = w->parentWidget())
        watch(w);
    placesChanged();
}

void MeterLayer::watch(QWidget* widget) {
    // Installing the same filter again moves it to the front; it never runs twice.
    widget->installEventFilter(this);
}

void MeterLayer::leave(const MeterView* meter) {
    m_rects.erase(meter);
    // Nothing may paint a meter that has gone, not even before the places are refreshed.
    std::erase_if(m_places, [meter](const Place& place) { return place.meter == meter; });
    placesChanged();
}

bool MeterLayer::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        if (watched == m_holder) {
            if (event->type() == QEvent::Resize) setGeometry(m_holder->rect());
        } else {
            placesChanged();
        }
        break;
    case QEvent::ChildAdded:
        // A widget added to the holder later would lie above the meters.
        if (watched == m_holder && static_cast<QChildEvent*>(event)->child() != this) raise();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void MeterLayer::placesChanged() {
    m_placesStale = true;
    scheduleFlush();
}

void MeterLayer::requestRepaint(const MeterView* meter, const QRect& area) {
    if (m_placesStale) return; // the refresh repaints every meter
    const auto it = m_rects.find(meter);
    if (it == m_rects.end() || it->second.isEmpty()) return;
    const QRect r = (area & QRect(QPoint(), it->second.size())).translated(it->second.topLeft());
    if (r.isEmpty()) return;
    m_requests.push_back(r);
    scheduleFlush();
}

void MeterLayer::scheduleFlush() {
    if (m_flushScheduled) return;
    m_flushScheduled = true;
    QMetaObject::invokeMethod(this, &MeterLayer::flush, Qt::QueuedConnection);
}

void MeterLayer::flush() {
    m_flushScheduled = false;
    if (m_placesStale) {
        m_requests.clear();
        refreshPlaces();
        return;
    }
    if (m_requests.empty()) return;
    // In reading order each rectangle extends the region at its end, where Qt appends it without
    // merging: the meters of a screen share their bands of rows.
    std::sort(m_requests.begin(), m_requests.end(), [](const QRect& a, const QRect& b) {
        return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
    });
    QRegion region;
    for (const QRect& r : m_requests)
        region += r;
    m_requests.clear();
    update(region);
}

void MeterLayer::refreshPlaces() {
    m_placesStale = false;
    m_places.clear();
    QRegion shown;
    for (auto& [meter, rect] : m_rects) {
        rect = meter->isVisibleTo(m_holder) && !meter->size().isEmpty()
                   ? QRect(meter->mapTo(m_holder, QPoint(0, 0)), meter->size())
                   : QRect();
        if (rect.isEmpty()) continue;
        m_places.push_back({meter, rect});
        shown += rect;
    }
    std::sort(m_places.begin(), m_places.end(),
              [](const Place& a, const Place& b) { return a.rect.left() < b.rect.left(); });
    if (shown.isEmpty()) {
        hide();
        return;
    }
    // Qt repaints what the old mask covered and the new one does not.
    setMask(shown);
    raise();
    show();
    update();
}

void MeterLayer::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    for (const QRect& r : event->region()) {
        // The first meter whose right edge reaches the rectangle.
        auto it = std::lower_bound(
            m_places.begin(), m_places.end(), r.left(),
            [](const Place& place, int left) { return place.rect.right() < left; });
        for (; it != m_places.end() && it->rect.left() <= r.right(); ++it) {
            const QRect piece = r & it->rect;
            if (piece.isEmpty()) continue;
            // One rectangle of clip: the meter's row copies stay plain copies.
            p.setClipRect(piece);
            const QPoint origin = it->rect.topLeft();
            p.translate(origin);
            it->meter->paintMeter(p);
            p.translate(-origin);
        }
    }
}

} // namespace x32::ui
