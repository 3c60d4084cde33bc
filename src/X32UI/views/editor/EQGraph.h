#pragma once

#include "X32Kit/model/EQMath.h"
#include "X32Kit/model/Processing.h"
#include "X32UI/controls/RelativeDrag.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPainterPath>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace x32 {
class ProcessingState;
}

namespace x32::ui {

// The EQ card's response graph: grid, the assistant's measured spectrum, the live response with
// the channel low cut, a pending suggestion as a dashed curve, and one numbered point per band
// that is dragged sideways for frequency and up and down for gain. It keeps no copy of a value:
// it draws the strip's processing state and hands every edit to `set`.
class EQGraph : public QWidget {
    Q_OBJECT
public:
    static constexpr int graphHeight = 150;
    static constexpr qreal grabRadius = 16;
    static constexpr float gainLimit = 15;

    // Wire values of a pending suggestion, keyed by ProcParam::key.
    using Values = QHash<QString, float>;
    using Set = std::function<void(const ProcParam&, float)>;

    // Band n (from 1) is drawn in entry (n − 1) mod 6.
    static const std::array<QColor, 6>& colors();
    static const QColor& bandColor(int number);
    static const QColor& previewColor();
    static QString toolTipText();

    // One wire value to send.
    struct Edit {
        ProcParam param;
        float value;
    };

    // Mapping, hit testing, drag quantization and painting of a graph of one size; testable
    // without a window.
    class Geometry {
    public:
        Geometry(QSizeF size, StripKind kind);

        QSizeF size() const { return m_size; }
        const QList<Processing::Band>& bands() const { return m_bands; }

        // 20 Hz at the left edge, 20 kHz at the right edge, log-spaced.
        qreal x(double hz) const;
        double frequency(qreal x) const;
        // 0 dB in the middle, ±18 dB 8 px inside the top and bottom edges.
        qreal y(double dB) const;
        double gain(qreal y) const;

        // Response with the channel low cut, at about one point per 2 px; empty for a width that
        // is not a finite number.
        QPainterPath curve(const EQMath::ValueOf& value) const;
        // The measured spectrum with its peak at +12 dB, clipped at the bottom edge; empty when
        // there is nothing finite to draw.
        QPainterPath spectrum(const std::vector<float>& dB) const;
        // Where band `index` (position in bands()) is drawn: its frequency, and its gain for
        // shelves and peaking types, 0 dB for the others.
        QPointF point(int index, const EQMath::ValueOf& value) const;
        // The band whose point is nearest to `press` (the earlier band on a tie), when it lies
        // within grabRadius.
        std::optional<int> grab(QPointF press, const EQMath::ValueOf& value) const;
        // The values a drag of band `index` to `target` sends: frequency, and gain within ±15 dB
        // for types 1–4, each quantized and only when it differs from the stored value.
        std::vector<Edit> drag(int index, QPointF target, const EQMath::ValueOf& value) const;

        void paint(QPainter& painter, const EQMath::ValueOf& live, bool isOn,
                   const std::optional<Values>& preview,
                   const std::optional<std::vector<float>>& spectrum,
                   std::optional<int> dragging) const;
        // What paint() draws in two layers: the frame with its grid and labels, which depend
        // on the size alone, and everything the values move.
        void paintBackground(QPainter& painter) const;
        void paintContent(QPainter& painter, const EQMath::ValueOf& live, bool isOn,
                          const std::optional<Values>& preview,
                          const std::optional<std::vector<float>>& spectrum,
                          std::optional<int> dragging) const;
        QPainterPath frame() const;

    private:
        QSizeF m_size;
        StripKind m_kind;
        QList<Processing::Band> m_bands;
    };

    EQGraph(ProcessingState& proc, StripKind kind, Set set, QWidget* parent = nullptr);

    // The assistant's pending suggestion, drawn dashed; absent when there is none.
    void setPreview(std::optional<Values> preview);
    const std::optional<Values>& preview() const { return m_preview; }
    // The assistant's measured spectrum, dB per analyser bin (EQMath::rtaBins); absent when
    // there is none.
    void setSpectrum(std::optional<std::vector<float>> spectrum);
    const std::optional<std::vector<float>>& spectrum() const { return m_spectrum; }

    // The EQ's switch as stored.
    bool isOn() const;
    // Absent: no drag; an index: the band being dragged; −1: the drag grabbed no point.
    std::optional<int> dragging() const { return m_dragging; }
    Geometry graphGeometry() const { return Geometry(QSizeF(size()), m_kind); }
    EQMath::ValueOf liveValue() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The strip's values the graph is drawn from, in a fixed order.
    std::vector<float> drawnValues() const;

    ProcessingState& m_proc;
    StripKind m_kind;
    Set m_set;
    std::optional<Values> m_preview;
    std::optional<std::vector<float>> m_spectrum;
    RelativeDrag m_drag;
    QPointF m_press;
    std::optional<int> m_dragging;
    std::vector<float> m_drawn;
    QPointF m_grabOffset;
    // The background layer for the current size and pixel ratio, drawn once.
    QImage m_background;
};

} // namespace x32::ui
