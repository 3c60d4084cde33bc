#pragma once

#include <QRect>
#include <QRegion>
#include <QWidget>

#include <vector>

namespace x32::ui {

class MeterView;

// Paints many meters (those of a screen's strips) as one widget, laid over the widget that holds
// them.
//
// Each meter of a screen repaints twenty times a second. As widgets of their own, every frame cost
// Qt's per-widget work for each one: a dirty region to keep, its place in the window to find,
// siblings to subtract, a painter to set up, a paint event to send. A meter joined to a layer
// stays a widget, for its place in the strip, its size and its accessibility, but paints nothing
// itself. The layer is masked to exactly the joined meters' rectangles and lies above everything
// else in the holder. It gathers the repaints the meters ask for in one turn of the event loop
// into one region, and paints them with one painter. Pointer input passes through it.
class MeterLayer : public QWidget {
    Q_OBJECT
public:
    // Covers `holder`, inside which every joined meter lies.
    explicit MeterLayer(QWidget* holder);
    ~MeterLayer() override;

    // The meter paints through this layer from now on, until it is destroyed. It must stand on
    // its backdrop: the layer paints nothing beneath a meter.
    void join(MeterView* meter);

    // For the joined meters: `area`, in the meter's own coordinates, needs a repaint.
    void requestRepaint(const MeterView* meter, const QRect& area);
    // For the joined meters: the meter is going.
    void leave(const MeterView* meter);

    // The region these rectangles cover, built directly in the form Qt keeps regions in: bands
    // of rows, each band's rectangles sorted and apart, equal bands next to each other merged.
    static QRegion bandedRegion(const std::vector<QRect>& rects);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where a meter shows, in this layer's coordinates; empty while it is hidden.
    struct Place {
        const MeterView* meter;
        QRect rect;
    };

    void watch(QWidget* widget);
    // A meter or a widget between it and the holder moved, changed size, showed or hid.
    void placesChanged();
    void refreshPlaces();
    // Runs once per turn of the event loop in which anything was asked of the layer.
    void scheduleFlush();
    void flush();

    QWidget* m_holder;
    // Every joined meter; each keeps where it shows (MeterView::m_placeInLayer).
    std::vector<MeterView*> m_meters;
    // The shown ones, sorted by left edge; meters do not overlap, so right edges are sorted too.
    std::vector<Place> m_places;
    std::vector<QRect> m_requests;
    bool m_placesStale = false;
    bool m_flushScheduled = false;
};

} // namespace x32::ui
