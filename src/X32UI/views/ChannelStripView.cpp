#include "X32UI/views/ChannelStripView.h"

#include "X32Kit/console/X32Console.h"
#include "X32Kit/model/StripState.h"
#include "X32Kit/model/X32Types.h"
#include "X32UI/controls/FaderControl.h"
#include "X32UI/controls/LitButton.h"
#include "X32UI/controls/MeterView.h"
#include "X32UI/controls/PanControl.h"
#include "X32UI/controls/ScribbleStrip.h"
#include "X32UI/controls/Theme.h"
#include "X32UI/views/Composite.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace x32::ui {

namespace {

constexpr int padTop = 8;
constexpr int padBottom = 8;
constexpr int padSide = 5;
constexpr int spacing = 6;
constexpr int panRowHeight = 10;
constexpr int panInset = 2;
constexpr int buttonGap = 4;
constexpr int meterGap = 3;
constexpr int levelTextHeight = 14;
constexpr qreal labelSize = 10;
constexpr qreal levelTextSize = 11;

QFont labelFont(const QPaintDevice* device) {
    return Theme::font(labelSize, QFont::Bold, device);
}

// A control that paints the strip's flat fill under itself. Opaque, its repaints stay inside it:
// a pan turning never makes the strip behind it repaint. (The fader paints its own.)
template <class Control>
class OnStripFill : public Control {
public:
    explicit OnStripFill(QWidget* parent)
        : Control(parent) {
        this->setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void setFill(const QColor& fill) {
        if (fill == m_fill) return;
        m_fill = fill;
        this->update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter p(this);
            p.fillRect(event->rect(), m_fill);
        }
        Control::paintEvent(event);
    }

private:
    QColor m_fill = Theme::strip();
};

using StripPan = OnStripFill<PanControl>;

} // namespace

// The level under the fader, on the strip's fill.
class ChannelStripView::LevelText : public QWidget {
    Q_OBJECT

public:
    explicit LevelText(QWidget* parent)
        : QWidget(parent) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Built once: the text repaints with every fader move.
        setFont(Theme::monospaceFont(levelTextSize, QFont::Medium, this));
    }
    void set(const QString& text, const QColor& color, const QColor& fill) {
        if (text == m_text && color == m_color && fill == m_fill) return;
        m_text = text;
        m_color = color;
        m_fill = fill;
        update();
    }
    const QString& text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.fillRect(event->rect(), m_fill);
        p.setPen(m_color);
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_text);
    }

private:
    QString m_text;
    QColor m_color;
    QColor m_fill = Theme::strip();
};

ChannelStripView::Layout::Layout(QSize size, qreal labelHeight, bool stereoMeter, bool hasMeter) {
    const int w = size.width() - 2 * padSide;
    const int x = padSide;
    int y = padTop;
    const int lh = int(std::ceil(labelHeight));
    label = QRect(x, y, w, lh);
    y += lh + spacing;
    scribble = QRect(x, y, w, ScribbleStrip::stripHeight);
    y += ScribbleStrip::stripHeight + spacing;
    panRow = QRect(x + panInset, y, w - 2 * panInset, panRowHeight);
    y += panRowHeight + spacing;
    const int bw = (w - buttonGap) / 2;
    solo = QRect(x, y, bw, LitButton::buttonHeight);
    mute = QRect(x + w - bw, y, bw, LitButton::buttonHeight);
    y += LitButton::buttonHeight + spacing;
    levelText = QRect(x, size.height() - padBottom - levelTextHeight, w, levelTextHeight);
    const int rowHeight = std::max(int(FaderControl::capHeight) + 1, levelText.top() - spacing - y);
    const int meterWidth = hasMeter ? (stereoMeter ? 11 : 6) : 0;
    const int rowWidth = FaderControl::faderWidth + (hasMeter ? meterGap + meterWidth : 0);
    const int rowX = x + (w - rowWidth) / 2;
    fader = QRect(rowX, y, FaderControl::faderWidth, rowHeight);
    if (hasMeter) meter = QRect(fader.right() + 1 + meterGap, y, meterWidth, rowHeight);
}

ChannelStripView::ChannelStripView(StripState& strip, X32Console& console,
                                   std::optional<int> sendBus, int width, bool isSelected,
                                   std::function<void()> onSelect, QWidget* parent)
    : QWidget(parent)
    , m_strip(strip)
    , m_console(console)
    , m_sendBus(sendBus)
    , m_width(width)
    , m_isSelected(isSelected)
    , m_onSelect(std::move(onSelect)) {
    setFixedWidth(width);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setObjectName(strip.id());
    // The strip paints the screen's background in its corners itself: opaque, its repaints
    // (mute, selection) never reach the section behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_scribble = new ScribbleStrip(strip.displayName(), strip.color(), std::nullopt, this);
    m_scribble->installEventFilter(this);

    if (hasPan(strip.kind())) {
        auto* pan = new StripPan(this);
        pan->setValue(strip.pan());
        pan->setRead([this] { return m_strip.pan(); });
        pan->setToggleMute([this] { toggleMute(); });
        pan->setOnChange([this](float v) { m_console.setPan(m_strip, v); });
        m_pan = pan;
    }

    m_soloButton = new LitButton(
        QStringLiteral("S"), strip.solo(), Theme::solo(), std::nullopt,
        [this] { m_console.setSolo(m_strip, !m_strip.solo()); }, this);
    m_muteButton = new LitButton(
        QStringLiteral("M"), strip.isMuted(), Theme::mute(), std::nullopt, [this] { toggleMute(); },
        this);

    auto* fader = new FaderControl(this);
    fader->setBackdrop(Theme::strip());
    fader->setRead([this] { return liveFaderValue(); });
    fader->setToggleMute([this] { toggleMute(); });
    fader->setOnChange([this](float v) { setLive(v); });
    m_fader = fader;

    if (strip.kind() != StripKind::dca) {
        m_meter = new MeterView(&strip.meter(), this);
        m_meter->setBackdrop(Theme::strip());
    }
    m_levelText = new LevelText(this);

    refreshHint();
    refreshHoverKeys();
    refreshMuted();
    refreshFaderRow();
    refreshAccessibleNames();
    bindStrip();
}

ChannelStripView::~ChannelStripView() = default;

void ChannelStripView::bindStrip() {
    StripState* s = &m_strip;
    connect(s, &StripState::nameChanged, this, [this] {
        m_scribble->setName(m_strip.displayName());
        refreshAccessibleNames();
    });
    connect(s, &StripState::colorChanged, this, [this] { m_scribble->setColor(m_strip.color()); });
    connect(s, &StripState::faderChanged, this, [this] {
        if (!isSendsMode()) refreshFaderRow();
    });
    connect(s, &StripState::sendsChanged, this, [this] {
        if (isSendsMode()) refreshFaderRow();
    });
    connect(s, &StripState::onChanged, this, [this] { refreshMuted(); });
    connect(s, &StripState::soloChanged, this, [this] { m_soloButton->setOn(m_strip.solo()); });
    if (m_pan)
        connect(s, &StripState::panChanged, this, [this] { m_pan->setValue(m_strip.pan()); });
}

void ChannelStripView::setSendBus(std::optional<int> bus) {
    if (bus == m_sendBus) return;
    m_sendBus = bus;
    refreshHoverKeys();
    refreshFaderRow();
    refreshAccessibleNames();
}

void ChannelStripView::setSelected(bool selected) {
    if (selected == m_isSelected) return;
    m_isSelected = selected;
    update();
}

bool ChannelStripView::isSelectable() const {
    return m_onSelect && m_strip.kind() != StripKind::dca;
}

bool ChannelStripView::isSendsMode() const {
    return m_sendBus && hasBusSends(m_strip.kind());
}

float ChannelStripView::liveFaderValue() const {
    if (!isSendsMode()) return m_strip.fader();
    const int i = *m_sendBus - 1;
    // The screen passes 1…16 only; anything else shows silence rather than reading past the list.
    if (i < 0 || i >= StripState::busCount) return 0;
    return m_strip.sends()[size_t(i)];
}

QString ChannelStripView::hoverKey(const QString& control) const {
    return m_console.id().toString(QUuid::WithoutBraces).toUpper() + u'/' + m_strip.id() + u'/' +
           control + u'/' + QString::number(m_sendBus.value_or(0));
}

QString ChannelStripView::levelText() const {
    return m_levelText->text();
}

QWidget* ChannelStripView::levelTextView() const {
    return m_levelText;
}

QColor ChannelStripView::fillColor() const {
    return m_muted ? over(Theme::withOpacity(Theme::mute(), 0.1), Theme::strip()) : Theme::strip();
}

void ChannelStripView::fillContextMenu(QMenu& menu) {
    if (isSelectable()) {
        // "&&" is a literal ampersand in a menu entry.
        menu.addAction(m_isSelected ? QStringLiteral("Close Channel Editor")
                                    : QStringLiteral("Edit EQ, Dynamics && Preamp\u2026"),
                       this, [this] {
                           if (m_onSelect) m_onSelect();
                       });
        menu.addSeparator();
    }
    menu.addAction(QStringLiteral("Fader to 0 dB"), this, [this] { setLive(0.75f); });
    menu.addAction(QStringLiteral("Fader to \u2212\u221E"), this, [this] { setLive(0); });
    if (hasPan(m_strip.kind()))
        menu.addAction(QStringLiteral("Centre Pan"), this,
                       [this] { m_console.setPan(m_strip, 0.5f); });
}

void ChannelStripView::setLive(float value) {
    if (isSendsMode())
        m_console.setSend(m_strip, *m_sendBus, value);
    else
        m_console.setFader(m_strip, value);
}

void ChannelStripView::toggleMute() {
    m_console.setOn(m_strip, !m_strip.on());
}

void ChannelStripView::refreshFaderRow() {
    const bool sends = isSendsMode();
    const float value = liveFaderValue();
    m_fader->setValue(value);
    m_fader->setTint(sends ? std::optional<QColor>(Theme::sends()) : std::nullopt);
    m_levelText->set(X32Level::formatFader(value), sends ? Theme::sends() : Theme::grey(1, 0.85),
                     fillColor());
}

void ChannelStripView::refreshHint() {
    m_scribble->setHint(isSelectable() ? std::optional<QString>(editorHint()) : std::nullopt);
}

void ChannelStripView::refreshHoverKeys() {
    m_fader->setHoverID(hoverKey(QStringLiteral("fader")));
    if (m_pan) m_pan->setHoverID(hoverKey(QStringLiteral("pan")));
}

QString ChannelStripView::spokenName() const {
    const QString number = defaultName(m_strip.kind(), m_strip.index());
    const QString name = m_strip.displayName();
    return name == number ? number : number + u' ' + name;
}

void ChannelStripView::refreshAccessibleNames() {
    const QString strip = spokenName();
    setAccessibleName(strip);
    m_fader->setAccessibleName(strip + (isSendsMode()
                                            ? QStringLiteral(" send to Bus %1").arg(*m_sendBus)
                                            : QStringLiteral(" fader")));
    if (m_pan) m_pan->setAccessibleName(strip + QStringLiteral(" pan"));
    if (m_meter) m_meter->setAccessibleName(strip + QStringLiteral(" meter"));
    m_soloButton->setAccessibleName(strip + QStringLiteral(" solo"));
    m_muteButton->setAccessibleName(strip + QStringLiteral(" mute"));
}

void ChannelStripView::refreshMuted() {
    const bool muted = m_strip.isMuted();
    m_muteButton->setOn(muted);
    if (muted == m_muted) return;
    m_muted = muted;
    const QColor fill = fillColor();
    m_fader->setBackdrop(fill);
    if (m_pan) static_cast<StripPan*>(m_pan)->setFill(fill);
    if (m_meter) m_meter->setBackdrop(fill);
    refreshFaderRow();
    update();
}

qreal ChannelStripView::labelHeight() const {
    return QFontMetricsF(labelFont(this)).height();
}

void ChannelStripView::layoutParts() {
    const Layout l(size(), labelHeight(), m_strip.meter().isStereo(), m_meter != nullptr);
    m_scribble->setGeometry(l.scribble);
    // The pan's hover light reaches 3 px past its slider: the widget carries that margin.
    const int out = PanControl::highlightOutset;
    if (m_pan) m_pan->setGeometry(l.panRow.adjusted(-out, -out, out, out));
    m_soloButton->setGeometry(l.solo);
    m_muteButton->setGeometry(l.mute);
    m_fader->setGeometry(l.fader);
    if (m_meter) m_meter->setGeometry(l.meter);
    m_levelText->setGeometry(l.levelText);
}

QSize ChannelStripView::sizeHint() const {
    return {m_width, 520};
}

QSize ChannelStripView::minimumSizeHint() const {
    const int h = padTop + int(std::ceil(labelHeight())) + spacing + ScribbleStrip::stripHeight +
                  spacing + panRowHeight + spacing + LitButton::buttonHeight + spacing +
                  int(FaderControl::capHeight) + 1 + spacing + levelTextHeight + padBottom;
    return {m_width, h};
}

void ChannelStripView::resizeEvent(QResizeEvent*) {
    layoutParts();
}

void ChannelStripView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    // Every colour here is opaque, the tint and the outline composited beforehand (see over()).
    const QColor fill = fillColor();
    p.fillRect(rect(), Theme::background());
    QPainterPath shape;
    shape.addRoundedRect(r, cornerRadius, cornerRadius);
    p.fillPath(shape, fill);

    const Layout l(size(), labelHeight(), m_strip.meter().isStereo(), m_meter != nullptr);
    p.setFont(labelFont(this));
    p.setPen(Theme::grey(1, 0.55));
    p.drawText(l.label, Qt::AlignCenter | Qt::TextSingleLine, m_strip.label());

    // The outline lies inside the edge.
    const qreal lineWidth = m_isSelected ? 1.5 : 1.0;
    const qreal in = lineWidth / 2;
    p.setPen(QPen(m_isSelected ? Theme::sends() : over(Theme::stripBorder(), fill), lineWidth));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(in, in, -in, -in), cornerRadius - in, cornerRadius - in);
}

void ChannelStripView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    fillContextMenu(menu);
    menu.exec(event->globalPos());
}

bool ChannelStripView::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_scribble) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* e = static_cast<QMouseEvent*>(event);
        m_scribblePressed = e->button() == Qt::LeftButton;
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const auto* e = static_cast<QMouseEvent*>(event);
        const bool click = m_scribblePressed && e->button() == Qt::LeftButton &&
                           m_scribble->rect().contains(e->position().toPoint());
        m_scribblePressed = false;
        // A DCA is never selected; the click does nothing then.
        if (click && isSelectable()) m_onSelect();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace x32::ui

#include "ChannelStripView.moc"
