#include "X32UI/controls/MeterLayer.h"

#include "X32UI/controls/MeterView.h"

#include <QChildEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVarLengthArray>

#include <algorithm>
#include <optional>
#include <utility>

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
    meter->m_placeInLayer = QRect();
    m_meters.push_back(meter);
    for (QWidget* w = meter; w && w != m_holder; w = w->parentWidget())
        watch(w);
    placesChanged();
}

void MeterLayer::watch(QWidget* widget) {
    // Installing the same filter again moves it to the front; it never runs twice.
    widget->installEventFilter(this);
}

void MeterLayer::leave(const MeterView* meter) {
    std::erase(m_meters, meter);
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
    // Kept in the meter: a lookup per meter and frame was a cache miss or two each.
    const QRect& place = meter->m_placeInLayer;
    if (place.isEmpty()) return;
    const QRect r = (area & QRect(QPoint(), place.size())).translated(place.topLeft());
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
    update(bandedRegion(m_requests));
    m_requests.clear();
}

QRegion MeterLayer::bandedRegion(const std::vector<QRect>& rects) {
    // Qt keeps a region as bands of rows, each band's rectangles sorted and apart. Adding the
    // requests one by one merges each into the region so far, with an allocation and a pass over
    // the whole region per rectangle, which cost more than painting the meters. Cut into bands
    // here, the region is handed over as it stands. The meters' rows come in whole bands of 16
    // that meters side by side share, so there are few bands and few rectangles in each: the
    // lists stay on the stack for a screen's usual frame, where their allocations had been most
    // of the layer's own work.
    QVarLengthArray<int, 256> edges;
    edges.reserve(qsizetype(rects.size()) * 2);
    for (const QRect& r : rects) {
        edges.push_back(r.top());
        edges.push_back(r.bottom() + 1);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    QVarLengthArray<QRect, 128> banded;
    using Spans = QVarLengthArray<std::pair<int, int>, 64>;
    Spans spans; // left and right edge of what a band covers
    Spans previousSpans;
    qsizetype previousStart = 0; // the previous band's first rectangle in `banded`
    for (qsizetype i = 0; i + 1 < edges.size(); ++i) {
        const int top = edges[i];
        const int bottom = edges[i + 1]; // exclusive
        spans.clear();
        for (const QRect& r : rects)
            if (r.top() <= top && r.bottom() + 1 >= bottom) spans.emplace_back(r.left(), r.right());
        std::sort(spans.begin(), spans.end());
        // Overlapping or touching spans make one rectangle.
        qsizetype merged = 0;
        for (const auto& span : spans) {
            if (merged > 0 && span.first <= spans[merged - 1].second + 1)
                spans[merged - 1].second = std::max(spans[merged - 1].second, span.second);
            else
                spans[merged++] = span;
        }
        spans.resize(merged);
        if (spans.empty()) {
            previousSpans.clear();
            continue;
        }
        // A band that covers what the one just above covers extends it downwards.
        if (spans == previousSpans && banded[previousStart].bottom() + 1 == top) {
            for (qsizetype k = previousStart; k < banded.size(); ++k)
                banded[k].setBottom(bottom - 1);
            continue;
        }
        previousStart = banded.size();
        for (const auto& [left, right] : spans)
            banded.emplace_back(QPoint(left, top), QPoint(right, bottom - 1));
        previousSpans = spans;
    }
    QRegion region;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    region.setRects(QSpan<const QRect>(banded));
#else
    region.setRects(banded.data(), int(banded.size()));
#endif
    return region;
}

void MeterLayer::refreshPlaces() {
    m_placesStale = false;
    m_places.clear();
    QRegion shown;
    for (MeterView* meter : m_meters) {
        QRect& rect = meter->m_placeInLayer;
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
    QPoint redirection;
    QPaintDevice* device = sharedPainter() ? nullptr : redirected(&redirection);
    const auto pixels = MeterView::DirectPixels::of(device, redirection);
    // Only for meters that cannot be copied directly.
    std::optional<QPainter> painter;
    for (const QRect& r : event->region()) {
        // The first meter whose right edge reaches the rectangle.
        auto it = std::lower_bound(
            m_places.begin(), m_places.end(), r.left(),
            [](const Place& place, int left) { return place.rect.right() < left; });
        for (; it != m_places.end() && it->rect.left() <= r.right(); ++it) {
            const QRect piece = r & it->rect;
            if (piece.isEmpty()) continue;
            const QPoint origin = it->rect.topLeft();
            if (pixels && it->meter->copyMeter(*pixels, origin, piece)) continue;
            if (!painter) painter.emplace(this);
            // One rectangle of clip: the meter's row copies stay plain copies.
            painter->setClipRect(piece);
            painter->translate(origin);
            it->meter->paintMeter(*painter);
            painter->translate(-origin);
        }
    }
}

} // namespace x32::ui
