#include "X32UI/views/ConsoleView.h"

#include "X32Kit/console/X32Console.h"
#include "X32Kit/model/StripState.h"
#include "X32UI/controls/BandedFill.h"
#include "X32UI/controls/Divider.h"
#include "X32UI/controls/MeterLayer.h"
#include "X32UI/controls/MeterView.h"
#include "X32UI/controls/Theme.h"
#include "X32UI/models/EQAssistantStore.h"
#include "X32UI/views/ChannelEditorView.h"
#include "X32UI/views/ChannelStripView.h"
#include "X32UI/views/Composite.h"
#include "X32UI/views/ConsoleControlBar.h"
#include "X32UI/views/ConsoleHeader.h"
#include "X32UI/views/OfflineCard.h"
#include "X32UI/views/ScreenChangePacer.h"

#include <QBoxLayout>
#include <QEasingCurve>
#include <QEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace x32::ui {

namespace {

constexpr qreal titleSize = 9;
constexpr qreal titleTracking = 0.8;

// The section titles and the master column's label: 9 px heavy capitals with open tracking.
QLabel* titleLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = Theme::font(titleSize, QFont::Black, label);
    font.setLetterSpacing(QFont::AbsoluteSpacing, titleTracking);
    label->setFont(font);
    label->setContentsMargins(4, 0, 0, 0);
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// The look of "ease-in-out": slow start and end, as the platform's default curve.
QEasingCurve easeInOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace

// The dim of the strip area while the console is offline: the screen's background at 0.6 over
// the area, which is what drawing the area at 0.4 over that background gives. Painting it as an
// overlay costs a fill of the changed region on each repaint beneath, where an opacity effect on
// the area would render the whole area off-screen for every meter frame.
class ConsoleView::DimOverlay : public QWidget {
    Q_OBJECT

public:
    explicit DimOverlay(QWidget* parent)
        : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // The changed parts only (the meters that moved), not their bounding rectangle.
        QPainter p(this);
        const QColor dim = Theme::withOpacity(Theme::background(), 1 - offlineOpacity);
        // Banded: a thread-pool hand-off costs ten times the fill of a meter's column.
        for (const QRect& r : event->region())
            BandedFill::fill(p, QRectF(r), dim);
    }
};

ConsoleView::ConsoleView(X32Console& console, bool showPopOut, AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_console(console)
    , m_showPopOut(showPopOut)
    , m_model(model)
    , m_lastState(console.state())
    , m_assistants(EQAssistantStore::forConsole(console)) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::background());
    setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The console header with the pop-out button.
    auto* headerSlot = new QVBoxLayout;
    headerSlot->setSpacing(0);
    headerSlot->addWidget(new ConsoleHeader(
        m_console, m_showPopOut,
        [this] {
            if (popOut) popOut();
        },
        m_model, this));
    column->addLayout(headerSlot);
    column->addWidget(Divider::horizontal(Qt::black));
    // The control bar: section picker, mix target, mute groups, party.
    auto* controlBarSlot = new QVBoxLayout;
    controlBarSlot->setSpacing(0);
    controlBarSlot->addWidget(new ConsoleControlBar(
        m_console, m_state, m_model, [this](MixerLayer layer) { jump(layer); }, this));
    column->addLayout(controlBarSlot);
    column->addWidget(Divider::horizontal(Qt::black));
    column->addWidget(buildStripArea(), 1);

    m_dim = new DimOverlay(this);
    // The offline card: laid over the centre of the strip area while the
    // console is offline, above the dim, so it is neither dimmed nor disabled.
    m_offlineCardSlot = new QWidget(this);
    auto* cardLayout = new QVBoxLayout(m_offlineCardSlot);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->addWidget(new OfflineCard(m_console, m_offlineCardSlot));

    m_jumpAnimation = new QPropertyAnimation(m_scroller->horizontalScrollBar(), "value", this);
    m_jumpAnimation->setDuration(jumpMs);
    m_jumpAnimation->setEasingCurve(easeInOut());

    connect(&m_state, &ConsoleViewState::sectionChanged, this, &ConsoleView::sectionChanged);
    connect(&m_state, &ConsoleViewState::mixTargetChanged, this, &ConsoleView::mixTargetChanged);
    connect(&m_state, &ConsoleViewState::editingChanged, this, &ConsoleView::editingChanged);
    connect(&m_console, &X32Console::stateChanged, this, &ConsoleView::consoleStateChanged);
    connect(m_scroller->horizontalScrollBar(), &QScrollBar::valueChanged, this, &ConsoleView::spy);
    // The spy runs on every scroll step and on every change of the viewport or a section.
    m_scroller->viewport()->installEventFilter(this);
    for (const auto& [layer, section] : m_sections)
        section->installEventFilter(this);
    m_stripArea->installEventFilter(this);
    m_offlineCardSlot->installEventFilter(this);

    sectionChanged();
    updateOnline();
}

ConsoleView::~ConsoleView() {
    // The children go after this screen's state: nothing their teardown reports (scroll range,
    // sizes) may reach the spy.
    m_jumpAnimation->stop();
    m_scroller->horizontalScrollBar()->disconnect(this);
    m_scroller->viewport()->removeEventFilter(this);
    for (const auto& [layer, section] : m_sections)
        section->removeEventFilter(this);
    m_stripArea->removeEventFilter(this);
    m_offlineCardSlot->removeEventFilter(this);
    // The editor's assistant panel observes an assistant of the store: the editor goes first.
    delete m_editor;
    m_editor = nullptr;
}

QWidget* ConsoleView::buildStripArea() {
    m_stripArea = new QWidget(this);
    auto* row = new QHBoxLayout(m_stripArea);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_scroller = new QScrollArea(m_stripArea);
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setWidgetResizable(true);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette palette = m_scroller->palette();
    palette.setColor(QPalette::Window, Theme::background());
    palette.setColor(QPalette::Base, Theme::background());
    m_scroller->setPalette(palette);

    auto* content = new QWidget;
    auto* sections = new QHBoxLayout(content);
    sections->setContentsMargins(2, 0, 2, 0);
    sections->setSpacing(0);
    for (MixerLayer layer : MixerLayers::all) {
        sections->addWidget(buildSection(layer));
        if (layer != MixerLayer::dca) {
            auto* separator = new Divider(over(Theme::grey(0, 0.8), Theme::background()), 6);
            separator->setFixedWidth(2);
            sections->addWidget(separator);
        }
    }
    sections->addStretch(1);
    // The section strips' meters, which all move twenty times a second, paint as one layer over
    // the strips.
    auto* meters = new MeterLayer(content);
    for (ChannelStripView* view : m_sectionStrips)
        if (MeterView* meter = view->meterView()) meters->join(meter);
    m_scroller->setWidget(content);
    row->addWidget(m_scroller, 1);
    row->addWidget(Divider::vertical(Qt::black));

    // The channel editor of state().editing()'s strip, with
    // its own divider, shown only while a strip is being edited.
    m_editorSlot = new QWidget(m_stripArea);
    auto* editorLayout = new QVBoxLayout(m_editorSlot);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    m_editorDivider = Divider::vertical(Qt::black);
    m_editorSlot->hide();
    m_editorDivider->hide();
    row->addWidget(m_editorSlot);
    row->addWidget(m_editorDivider);

    row->addWidget(buildMasterColumn());
    return m_stripArea;
}

QWidget* ConsoleView::buildSection(MixerLayer layer) {
    auto* section = new QWidget;
    section->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto* stack = new QVBoxLayout(section);
    stack->setContentsMargins(6, 6, 6, 8);
    stack->setSpacing(5);
    QLabel* title = titleLabel(MixerLayers::sectionTitle(layer).toUpper(), section);
    stack->addWidget(title, 0, Qt::AlignLeft);
    auto* strips = new QHBoxLayout;
    strips->setSpacing(4);
    for (StripState* strip : MixerLayers::strips(layer, m_console)) {
        ChannelStripView* view = makeStrip(*strip, m_state.sendBus(), sectionStripWidth);
        m_sectionStrips.push_back(view);
        strips->addWidget(view);
    }
    stack->addLayout(strips, 1);
    m_sections[layer] = section;
    m_sectionTitles[layer] = title;
    return section;
}

QWidget* ConsoleView::buildMasterColumn() {
    auto* master = new QWidget(m_stripArea);
    auto* stack = new QVBoxLayout(master);
    stack->setContentsMargins(8, 6, 8, 8);
    stack->setSpacing(5);
    // A single space keeps the label's row when no bus master is shown.
    m_masterLabel = titleLabel(QStringLiteral(" "), master);
    stack->addWidget(m_masterLabel, 0, Qt::AlignLeft);
    m_masterStack = new QVBoxLayout;
    m_masterStack->setContentsMargins(0, 0, 0, 0);
    stack->addLayout(m_masterStack, 1);
    showMixTarget();
    return master;
}

ChannelStripView* ConsoleView::makeStrip(StripState& strip, std::optional<int> sendBus, int width) {
    const QString id = strip.id();
    return new ChannelStripView(strip, m_console, sendBus, width, m_state.editing() == id,
                                [this, id] { m_state.toggleEditing(id); });
}

// The master column's strips are made on first use (Main LR at once, a bus's when its sends
// first reach the faders) and kept; only the one in use is shown.
ChannelStripView* ConsoleView::masterStrip(StripState& strip) {
    auto it = m_masterStrips.find(&strip);
    if (it != m_masterStrips.end()) return it->second;
    ChannelStripView* view = makeStrip(strip, std::nullopt, masterStripWidth);
    view->hide();
    m_masterStack->addWidget(view);
    m_masterStrips[&strip] = view;
    return view;
}

QWidget* ConsoleView::sectionView(MixerLayer layer) const {
    return m_sections.at(layer);
}

QLabel* ConsoleView::sectionTitle(MixerLayer layer) const {
    return m_sectionTitles.at(layer);
}

ChannelStripView* ConsoleView::stripView(const StripState& strip) const {
    for (ChannelStripView* view : m_sectionStrips)
        if (&view->strip() == &strip) return view;
    return nullptr;
}

ChannelStripView* ConsoleView::masterStripView() const {
    for (const auto& [strip, view] : m_masterStrips)
        if (!view->isHidden()) return view;
    return nullptr;
}

bool ConsoleView::isDimmed() const {
    return !m_dim->isHidden();
}

StripState* ConsoleView::editingStrip() const {
    const auto& editing = m_state.editing();
    if (!editing) return nullptr;
    for (StripState* strip : m_console.allStrips())
        if (strip->id() == *editing) return strip;
    return nullptr;
}

std::map<MixerLayer, QRectF> ConsoleView::sectionFrames() const {
    std::map<MixerLayer, QRectF> frames;
    QWidget* viewport = m_scroller->viewport();
    for (const auto& [layer, section] : m_sections)
        frames[layer] = QRectF(section->mapTo(viewport, QPoint(0, 0)), section->size());
    return frames;
}

void ConsoleView::jump(MixerLayer layer) {
    m_state.beginJump(layer);
    QScrollBar* bar = m_scroller->horizontalScrollBar();
    const int target = std::clamp(m_sections.at(layer)->x(), bar->minimum(), bar->maximum());
    m_jumpAnimation->stop();
    m_jumpAnimation->setStartValue(bar->value());
    m_jumpAnimation->setEndValue(target);
    m_jumpAnimation->start();
}

void ConsoleView::spy() {
    m_state.trackSection(sectionFrames());
    trackMetersInView();
}

// Runs with the spy, on every scroll step and change of layout: the meters scrolled out of the
// viewport ask for no repaint on each meter frame.
void ConsoleView::trackMetersInView() {
    QWidget* viewport = m_scroller->viewport();
    const QRect visible = viewport->rect();
    for (ChannelStripView* view : m_sectionStrips)
        if (MeterView* meter = view->meterView())
            meter->setInView(
                QRect(view->mapTo(viewport, QPoint(0, 0)), view->size()).intersects(visible));
}

void ConsoleView::sectionChanged() {
    for (const auto& [layer, title] : m_sectionTitles)
        Theme::setTextColor(title, Theme::grey(1, layer == m_state.section() ? 0.9 : 0.35));
}

void ConsoleView::mixTargetChanged() {
    showMixTarget();
    // A change to Main LR asks for nothing.
    if (const auto bus = m_state.sendBus()) m_console.requestSends(*bus);
}

void ConsoleView::showMixTarget() {
    const std::optional<int> bus = m_state.sendBus();
    for (ChannelStripView* view : m_sectionStrips)
        view->setSendBus(bus);
    StripState& shown = bus ? *m_console.buses()[size_t(*bus - 1)] : *m_console.main();
    ChannelStripView* current = masterStrip(shown);
    // The others go first: shown beside them, the strip would be laid out in a part of the
    // column and then grow under the pointer, and Qt tells a control under a pointer at rest
    // only of being shown, not of being moved there.
    for (const auto& [strip, view] : m_masterStrips)
        if (view != current) view->hide();
    current->show();
    m_masterLabel->setText(bus ? QStringLiteral("BUS MASTER") : QStringLiteral(" "));
    Theme::setTextColor(m_masterLabel, bus ? Theme::sends() : Theme::grey(1, 0.35));
}

void ConsoleView::editingChanged() {
    const auto& editing = m_state.editing();
    for (ChannelStripView* view : m_sectionStrips)
        view->setSelected(editing == view->strip().id());
    for (const auto& [strip, view] : m_masterStrips)
        view->setSelected(editing == strip->id());
    StripState* strip = editingStrip();
    // Another strip gets a fresh panel; the open one keeps its own.
    if (m_editor && &m_editor->strip() != strip) {
        // The close button of the panel may be what asked for this: it goes once its click is
        // over.
        m_editor->hide();
        m_editor->deleteLater();
        m_editor = nullptr;
    }
    if (strip && !m_editor) {
        m_editor =
            new ChannelEditorView(*strip, m_console, &m_assistants->assistant(*strip, m_console),
                                  true, [this] { m_state.setEditing(std::nullopt); });
        m_editorSlot->layout()->addWidget(m_editor);
    }
    m_editorSlot->setVisible(strip != nullptr);
    m_editorDivider->setVisible(strip != nullptr);
}

void ConsoleView::consoleStateChanged() {
    const ConnectionState now = m_console.state();
    if (now == m_lastState) return;
    const bool wasOnline = std::exchange(m_lastState, now).isOnline();
    // Between offline states (disconnected, connecting, no response) the dimmed area stays as it
    // is: only the card's text changes.
    if (now.isOnline() == wasOnline) return;
    // The dim comes and goes over the whole strip area: screens take turns at it, and one whose
    // console is back goes first.
    QPointer<ConsoleView> self(this);
    using Order = ScreenChangePacer::Order;
    ScreenChangePacer::instance().request(
        this,
        [self] {
            if (self) self->updateOnline();
        },
        now.isOnline() ? Order::beforeOthers : Order::inTurn);
    if (!now.isOnline()) return;
    // Back online: what the console could not answer while away is asked again.
    if (const auto bus = m_state.sendBus()) m_console.requestSends(*bus);
    if (StripState* strip = editingStrip()) m_console.loadProcessing(*strip);
}

void ConsoleView::updateOnline() {
    const bool online = m_lastState.isOnline();
    m_stripArea->setEnabled(online);
    m_dim->setVisible(!online);
    m_offlineCardSlot->setVisible(!online);
    placeOverlays();
}

// No raise(): raising the dim over the card and the card again over the dim repainted the whole
// strip area beneath the dim on every call. Made after the rest of the screen, the overlays lie
// above it already.
void ConsoleView::placeOverlays() {
    const QRect area = m_stripArea->geometry();
    m_dim->setGeometry(area);
    const QSize card = m_offlineCardSlot->sizeHint().boundedTo(area.size());
    m_offlineCardSlot->setGeometry(QRect(
        area.center() - QPoint(card.width() / 2, card.height() / 2), card.expandedTo({0, 0})));
}

bool ConsoleView::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == m_scroller->viewport()) {
        if (type == QEvent::Resize) {
            m_state.setViewportWidth(m_scroller->viewport()->width());
            spy();
        }
    } else if (watched == m_stripArea) {
        if (type == QEvent::Resize || type == QEvent::Move) placeOverlays();
    } else if (watched == m_offlineCardSlot) {
        if (type == QEvent::LayoutRequest) placeOverlays();
    } else if (type == QEvent::Move || type == QEvent::Resize) {
        // A section moved or changed size: the frames the spy saw are stale.
        spy();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace x32::ui

#include "ConsoleView.moc"
