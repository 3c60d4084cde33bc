#pragma once

#include "X32Kit/model/MeterLevel.h"
#include "X32UI/controls/MeterLayer.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QVarLengthArray>
#include <QWidget>

#include <array>
#include <optional>

class QPainter;

namespace x32::ui {

// The level meter beside a strip's fader: one bar (two for a stereo meter) of the colour scale
// shown up to the level, a peak line each and a clip lamp on top. It never takes the pointer:
// clicks, drags and hovering reach what lies beneath.
//
// Meter data arrive many times a second for every strip on screen. A burst of changes to the
// bound meter costs one repaint of this widget, in the next turn of the event loop, which copies
// rows from four cached images: only the rows the change moved (between the old and the new level,
// the old and the new peak line, the lamp; each part apart), widened to whole bands of rows whose
// edges the meters side by side share. Given its backdrop the meter is opaque, and a repaint draws
// this meter alone. A meter its owner has scrolled out of view asks for no repaint at all; it
// catches up once it is back in view. Joined to a MeterLayer, the meter keeps its place and asks
// the layer for those repaints instead, and the layer paints it with the other meters of the
// screen.
class MeterView : public QWidget, private MeterLevel::Watcher {
    Q_OBJECT
public:
    struct Stop {
        float position; // meter position 0…1 (−60…0 dBFS)
        float r, g, b;
    };
    // The colour scale, green at the bottom to red at the top.
    static const std::array<Stop, 5>& gradientStops();
    static constexpr qreal lampHeight = 4;
    static constexpr qreal lampGap = 2;
    static constexpr qreal peakThickness = 1.5;

    // Layout of a meter of a given size, in widget coordinates (y grows downwards).
    class Geometry {
    public:
        Geometry(QSizeF size, bool stereo);
        int barCount() const { return m_bars; }
        qreal barWidth() const { return m_barWidth; }
        qreal barHeight() const { return m_barHeight; }
        // The top 4 px.
        QRectF lampRect() const;
        QRectF barRect(int bar) const;
        // The part of the scale shown, from the bottom of the bar up to the level.
        QRectF fillRect(int bar, float level) const;
        // Absent when the peak is 0.01 or less.
        std::optional<QRectF> peakRect(int bar, float peak) const;

    private:
        QSizeF m_size;
        int m_bars;
        qreal m_barWidth;
        qreal m_barHeight;
    };

    explicit MeterView(MeterLevel* meter = nullptr, QWidget* parent = nullptr);
    ~MeterView() override;

    // Attaches a meter; binding the meter already bound changes nothing.
    void bind(MeterLevel* meter);
    MeterLevel* meter() const { return m_meter; }

    // The flat colour the meter stands on. Given, the meter paints it itself and is opaque, so a
    // repaint draws this meter alone; absent (the default), what lies beneath is repainted first.
    void setBackdrop(std::optional<QColor> backdrop);

    // Whether the meter can be seen (default true). An owner that scrolls meters out of view says
    // so, sparing a repaint request per meter frame; back in view, a meter that changed meanwhile
    // repaints.
    void setInView(bool inView);
    bool isInView() const { return m_inView; }

    Geometry meterGeometry() const;

    // Paints the meter with the painter's origin at its top left corner. A clip to a single
    // rectangle keeps the row copies plain copies; the clip is what chooses the rows.
    void paintMeter(QPainter& p) const;

    // The pixels a widget's paint event draws into, where a meter may write them itself: an
    // image of 32-bit pixels (a window's backing store) at a whole-number ratio. Copying a meter's
    // rows into it directly needs neither a painter nor a clip. A screen's meters repainted
    // through a painter clipped to each rectangle of the frame, and Qt intersects every clip with
    // the whole region of the paint: the clips cost more than the copies they chose. Without a
    // clip the copies go through Qt's general blending, and starting a painter on a widget alone
    // costs as much as a meter's copies.
    struct DirectPixels {
        uchar* bits;
        qsizetype bytesPerLine;
        qreal dpr;
        // Where the widget's top left corner lies, in pixels.
        QPoint origin;

        // From a widget's paint device during its paint event, as QWidget::redirected() gives it
        // (Qt sends the paint events of a window's widgets to its backing store that way); none
        // when painting goes elsewhere: a grab, a printer, a shared painter, another format.
        static std::optional<DirectPixels> of(QPaintDevice* device, QPoint redirection);
    };
    // Copies the meter's pixels inside `part` into `target`, the pixels of a paint event of the
    // widget in which the meter's top left corner lies at `at` (both in that widget's
    // coordinates). Only a meter on its backdrop (opaque) at the target's ratio is copied; false
    // otherwise, when nothing was written. What `part` covers of the meter must be this meter's to
    // paint.
    bool copyMeter(const DirectPixels& target, QPoint at, const QRect& part) const;
    // The layer this meter paints through; none when it paints itself.
    MeterLayer* layer() const { return m_layer; }

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The values a repaint has been asked for, to tell which rows a change moves.
    struct Shown {
        float level[2] = {0, 0};
        float peak[2] = {0, 0};
        bool clip = false;
        bool operator==(const Shown&) const = default;
    };
    static Shown shownOf(const MeterLevel& meter);
    // The images a repaint copies rows from: the frame and the full scale, and both lit by the peak
    // line's colour.
    struct Looks {
        QSize size;
        qreal dpr = 0;
        bool stereo = false;
        bool clip = false;
        std::optional<QColor> backdrop;
        QImage frame;
        QImage full;
        QImage litFrame;
        QImage litFull;
    };
    const Looks& looks(bool stereo, bool clip) const;
    // One piece of the meter: `rect`, in its device pixels, shows the same pixels of `from`.
    struct Copy {
        const QImage* from;
        QRect rect;
        // A peak line's piece, its image lit by the line's colour.
        bool peak = false;
    };
    // At most the frame above the levels, frame and scale beside each level, the gap between two
    // bars and each peak line in two.
    using Copies = QVarLengthArray<Copy, 10>;
    // The pieces of the whole meter as it is now, apart from one another, covering it.
    Copies copies() const;
    // Watches the meter while in view, and not otherwise.
    void listen();
    void meterChanged(const MeterLevel& meter) override;
    // The whole meter, with the values it shows from now on.
    void repaintAll();
    void requestRepaint(const QRect& area);
    // From MeterLayer::join: the layer paints this meter from now on.
    friend class MeterLayer;
    void paintThrough(MeterLayer* layer);

    QPointer<MeterLevel> m_meter;
    QPointer<MeterLayer> m_layer;
    std::optional<QColor> m_backdrop;
    bool m_inView = true;
    Shown m_shown;
    // The window's device pixel ratio, read again only when the meter is shown, resized, moved to
    // another window or its window to another screen: asking Qt walks up to the screen, and a meter
    // needs it for every change it repaints.
    qreal m_dpr = 1;
    // Where the meter shows in its layer's coordinates, kept by the layer; empty while hidden.
    QRect m_placeInLayer;
    // Kept while the meter's size, ratio, lamp and backdrop stay: fetching the shared images on
    // every repaint copied and released two images per meter and frame.
    mutable Looks m_looks;
};

} // namespace x32::ui
