#include "X32UI/views/SectionPicker.h"

#include "X32UI/controls/Theme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace x32::ui {

namespace {

constexpr qreal trackRadius = 6;
constexpr int segmentPadding = 8;
constexpr int minimumPadding = 4;
constexpr qreal fontPixels = 12;

QFont segmentFont(const QWidget* widget) {
    return Theme::font(fontPixels, QFont::Medium, widget);
}

// One segment; the picker draws the track and decides which segment is selected.
class Segment final : public QAbstractButton {
    Q_OBJECT

public:
    Segment(const QString& title, QWidget* parent)
        : QAbstractButton(parent) {
        setText(title);
        setAccessibleName(title);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_Hover);
    }

    bool selected = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        if (selected) {
            QPainterPath path;
            path.addRoundedRect(r, trackRadius - 1.5, trackRadius - 1.5);
            painter.fillPath(path, Theme::grey(0.40));
            painter.setPen(QPen(Theme::grey(1.0, 0.08), 1));
            painter.drawPath(path);
        } else if (isEnabled() && (isDown() || underMouse())) {
            QPainterPath path;
            path.addRoundedRect(r, trackRadius - 1.5, trackRadius - 1.5);
            painter.fillPath(path, Theme::grey(1.0, isDown() ? 0.12 : 0.06));
        }
        QColor text = selected ? Theme::grey(1.0) : Theme::grey(1.0, 0.82);
        if (!isEnabled()) text = Theme::withOpacity(text, 0.4);
        painter.setPen(text);
        painter.setFont(segmentFont(this));
        painter.drawText(rect(), Qt::AlignCenter, this->text());
    }
};

} // namespace

SectionPicker::SectionPicker(QWidget* parent)
    : QWidget(parent) {
    setToolTip(QStringLiteral("Jump to a section — the highlight follows as you scroll"));
    setAccessibleName(QStringLiteral("Section"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(height);
    setMaximumWidth(maxWidth);
    for (std::size_t i = 0; i < m_segments.size(); ++i) {
        const MixerLayer layer = MixerLayers::all[i];
        auto* segment = new Segment(MixerLayers::title(layer), this);
        segment->selected = layer == m_selected;
        // Only reports the choice: the selection comes back through setSelected().
        connect(segment, &QAbstractButton::clicked, this, [this, layer] { emit chosen(layer); });
        m_segments[i] = segment;
    }
}

void SectionPicker::setSelected(MixerLayer layer) {
    if (layer == m_selected) return;
    m_selected = layer;
    for (std::size_t i = 0; i < m_segments.size(); ++i) {
        auto* segment = static_cast<Segment*>(m_segments[i]);
        segment->selected = MixerLayers::all[i] == layer;
        segment->update();
    }
    update();
}

QAbstractButton* SectionPicker::segment(MixerLayer layer) const {
    return m_segments[std::size_t(layer)];
}

std::array<int, 6> SectionPicker::titleWidths() const {
    const QFontMetricsF metrics(segmentFont(this));
    std::array<int, 6> widths{};
    for (std::size_t i = 0; i < widths.size(); ++i)
        widths[i] =
            int(std::ceil(metrics.horizontalAdvance(MixerLayers::title(MixerLayers::all[i]))));
    return widths;
}

int SectionPicker::widthFor(int padding) const {
    int width = 0;
    for (int title : titleWidths())
        width += title + 2 * padding;
    return width;
}

// Each segment as wide as its own title, so the picker asks for what its titles need rather than
// six times the widest.
QSize SectionPicker::sizeHint() const {
    return {std::min(widthFor(segmentPadding), maxWidth), height};
}

QSize SectionPicker::minimumSizeHint() const {
    return {widthFor(minimumPadding), height};
}

void SectionPicker::resizeEvent(QResizeEvent*) {
    // Every segment gets its title and an equal share of the room left over.
    const std::array<int, 6> titles = titleWidths();
    const int n = int(m_segments.size());
    const int spare = width() - widthFor(0);
    int left = 0;
    for (int i = 0; i < n; ++i) {
        const int right =
            i + 1 == n ? width()
                       : left + titles[std::size_t(i)] + (spare * (i + 1)) / n - (spare * i) / n;
        m_segments[std::size_t(i)]->setGeometry(left, 0, right - left, height);
        left = right;
    }
}

void SectionPicker::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        resizeEvent(nullptr);
    }
    QWidget::changeEvent(event);
}

void SectionPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(track, trackRadius, trackRadius);
    painter.fillPath(path, Theme::grey(0.22));
    painter.setPen(QPen(Theme::grey(0, 0.35), 1));
    painter.drawPath(path);
    // Dividers between two segments that are both unselected.
    painter.setPen(QPen(Theme::grey(1.0, 0.12), 1));
    const int n = int(m_segments.size());
    const int selected = int(m_selected);
    for (int i = 1; i < n; ++i) {
        if (i == selected || i - 1 == selected) continue;
        const qreal x = m_segments[std::size_t(i)]->x() + 0.5;
        painter.drawLine(QPointF(x, 5), QPointF(x, height - 5));
    }
}

} // namespace x32::ui

#include "SectionPicker.moc"
