#include "X32UI/views/ChannelEditorView.h"

#include "X32Kit/console/X32Console.h"
#include "X32Kit/model/Format.h"
#include "X32Kit/model/Processing.h"
#include "X32UI/controls/Box.h"
#include "X32UI/controls/Divider.h"
#include "X32UI/controls/ElidedLabel.h"
#include "X32UI/controls/LitButton.h"
#include "X32UI/controls/ParamSlider.h"
#include "X32UI/controls/PopUpPicker.h"
#include "X32UI/controls/ProgressSpinner.h"
#include "X32UI/controls/Swatch.h"
#include "X32UI/controls/Symbols.h"
#include "X32UI/controls/TextLabel.h"
#include "X32UI/controls/Theme.h"
#include "X32UI/models/EQAssistant.h"
#include "X32UI/views/EQAssistantPanel.h"
#include "X32UI/views/editor/EQGraph.h"
#include "X32UI/views/editor/EditorBlocks.h"
#include "X32UI/views/editor/EditorCard.h"
#include "X32UI/views/editor/KeySource.h"
#include "X32UI/views/editor/StoredOption.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace x32::ui {

namespace {

constexpr int cardSpacing = 10;

// Shows the item whose value is `index`, or no item.
void selectValue(QComboBox* picker, std::optional<int> index) {
    int row = -1;
    if (index) row = picker->findData(*index, Qt::UserRole);
    if (picker->currentIndex() != row) picker->setCurrentIndex(row);
}

} // namespace

const QColor& ChannelEditorView::chipColor(int color) {
    return Theme::paletteColor(color);
}

ChannelEditorView::ChannelEditorView(StripState& strip, X32Console& console, EQAssistant* assistant,
                                     bool scrollable, std::function<void()> close, QWidget* parent)
    : QWidget(parent)
    , m_strip(strip)
    , m_console(console)
    , m_assistant(assistant)
    , m_close(std::move(close))
    , m_blocks(new EditorBlocks(strip, console, this))
    , m_params(Processing::params(strip.kind())) {
    setFixedWidth(panelWidth);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::background());
    setPalette(palette);

    auto* panel = new QVBoxLayout(this);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);
    panel->addWidget(header());
    panel->addWidget(Divider::horizontal(Qt::black, 0));

    auto* column = new QWidget;
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(cardSpacing, cardSpacing, cardSpacing, cardSpacing);
    stack->setSpacing(cardSpacing);
    for (ProcSection s : Processing::sections(strip.kind())) {
        // The assistant's panel and the EQ card are two items of the column.
        if (s == ProcSection::eq && m_assistant && EQAssistant::supports(strip.kind())) {
            m_assistantPanel = new EQAssistantPanel(*m_assistant, console);
            stack->addWidget(m_assistantPanel);
        }
        stack->addWidget(section(s));
    }
    stack->addStretch(1);

    if (scrollable) {
        m_scroll = new QScrollArea;
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(true);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_scroll->viewport()->setAutoFillBackground(false);
        column->setAutoFillBackground(false);
        m_scroll->setWidget(column);
        panel->addWidget(m_scroll, 1);
    } else {
        panel->addWidget(column, 1);
    }

    connect(&strip, &StripState::nameChanged, this, &ChannelEditorView::updateHeader);
    connect(&strip, &StripState::colorChanged, this, &ChannelEditorView::updateHeader);
    connect(&console, &X32Console::stateChanged, this, &ChannelEditorView::updateHeader);
    connect(&strip.processing(), &ProcessingState::isLoadedChanged, this,
            &ChannelEditorView::updateHeader);
    updateHeader();
}

QList<EditorCard*> ChannelEditorView::cards() const {
    QList<EditorCard*> out;
    for (ProcSection s : Processing::sections(m_strip.kind()))
        if (EditorCard* c = m_cards.value(s)) out.append(c);
    return out;
}

bool ChannelEditorView::isReadingShown() const {
    return !m_strip.processing().isLoaded() && m_console.state().isOnline();
}

bool ChannelEditorView::hasParam(const ProcParam& param) const {
    for (const ProcParam& p : m_params)
        if (p.key == param.key) return true;
    return false;
}

void ChannelEditorView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) m_console.loadProcessing(m_strip);
}

// Header

QWidget* ChannelEditorView::header() {
    auto* bar = new QWidget;
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, Theme::bar());
    bar->setPalette(palette);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);

    m_chip = new Swatch(QSize(5, 28), 2, chipColor(m_strip.color()), this);
    row->addWidget(m_chip);

    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    m_name = TextLabel::elided({}, Theme::textFont(Theme::TextStyle::headline, bar), Qt::white);
    m_defaultName =
        TextLabel::plain(defaultName(m_strip.kind(), m_strip.index()),
                         Theme::textFont(Theme::TextStyle::caption, bar), Theme::secondaryText());
    names->addWidget(m_name);
    names->addWidget(m_defaultName);
    row->addLayout(names);
    row->addStretch(1);

    m_spinner = new ProgressSpinner(16);
    m_reading =
        TextLabel::plain(QStringLiteral("Reading\u2026"),
                         Theme::textFont(Theme::TextStyle::caption, bar), Theme::secondaryText());
    row->addWidget(m_spinner);
    row->addWidget(m_reading);

    auto* close = new QToolButton;
    close->setAutoRaise(true);
    close->setIcon(Symbols::icon(QStringLiteral("xmark"), Theme::secondaryText()));
    close->setIconSize(QSize(14, 14));
    close->setToolTip(QStringLiteral("Close the channel editor"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    connect(close, &QToolButton::clicked, this, [this] {
        if (m_close) m_close();
    });
    row->addWidget(close);
    return bar;
}

void ChannelEditorView::updateHeader() {
    m_chip->setColor(chipColor(m_strip.color()));
    m_name->setText(m_strip.displayName());
    const bool reading = isReadingShown();
    m_spinner->setVisible(reading);
    m_reading->setVisible(reading);
}

// Cards

QWidget* ChannelEditorView::section(ProcSection s) {
    EditorCard* card = nullptr;
    switch (s) {
    case ProcSection::preamp:
        card = preamp();
        break;
    case ProcSection::delay:
        card = delay();
        break;
    case ProcSection::gate:
        card = m_blocks->enabledCard(QStringLiteral("Gate"), Processing::gateOn());
        gate(card);
        break;
    case ProcSection::dynamics:
        card = m_blocks->enabledCard(QStringLiteral("Compressor"), Processing::dynOn());
        dynamics(card);
        break;
    case ProcSection::eq:
        card = m_blocks->enabledCard(QStringLiteral("EQ"), Processing::eqOn());
        eq(card);
        break;
    }
    m_cards.insert(s, card);
    return card;
}

EditorCard* ChannelEditorView::preamp() {
    auto* card = new EditorCard(QStringLiteral("Preamp"));
    EditorBlocks& b = *m_blocks;
    const bool channel = m_strip.kind() == StripKind::channel;
    const ProcessingState& proc = m_strip.processing();

    if (channel) {
        ParamSlider* gain = b.row(Processing::headampGain(), Theme::solo());
        QLabel* note = TextLabel::plain(
            QStringLiteral(
                "This channel's source has no preamp on this console, so only trim applies."),
            Theme::textFont(Theme::TextStyle::caption, card), Theme::secondaryText());
        note->setWordWrap(true);
        card->addRow(gain);
        card->addRow(note);
        b.bind([&proc, gain, note] {
            gain->setVisible(proc.headamp().has_value());
            note->setVisible(!proc.headamp() && proc.isLoaded());
        });
    }
    card->addRow(b.row(Processing::trim(), Theme::sends()));

    auto* buttons = new QWidget;
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(6);
    if (channel) {
        LitButton* phantom = b.toggle(QStringLiteral("48V"), Processing::phantom(), Theme::mute());
        phantom->setToolTip(QStringLiteral("Phantom power for this channel's preamp. Changes here "
                                           "are not sent to linked consoles."));
        buttonRow->addWidget(phantom);
        b.bind([&proc, phantom] { phantom->setVisible(proc.headamp().has_value()); });
    }
    buttonRow->addWidget(
        b.toggle(QStringLiteral("\u00d8 Polarity"), Processing::invert(), Theme::solo()));
    card->addRow(buttons);

    if (channel) {
        card->addRow(Divider::horizontal(Theme::grey(1, 0.12), 2));
        QLabel* unit = TextLabel::plain(QStringLiteral("dB/oct"),
                                        Theme::textFont(Theme::TextStyle::caption2, card),
                                        Theme::secondaryText());
        QWidget* lowCut = Box::fixedWidth(
            b.toggle(QStringLiteral("Low Cut"), Processing::lowCutOn(), Theme::sends()), 90);
        card->addRow(Box::row(
            6,
            {lowCut, unit,
             b.segmented(Processing::lowCutSlope(),
                         {QStringLiteral("12"), QStringLiteral("18"), QStringLiteral("24")}, 30)},
            lowCut));
        ParamSlider* freq = b.row(Processing::lowCutFreq(), Theme::sends());
        b.dim(freq, [&proc] { return proc.isOn(Processing::lowCutOn()) ? 1.0 : 0.5; });
        card->addRow(freq);
    }
    return card;
}

EditorCard* ChannelEditorView::delay() {
    EditorBlocks& b = *m_blocks;
    EditorCard* card = b.enabledCard(QStringLiteral("Delay"), Processing::delayOn());
    const ProcParam& time = Processing::delayTime();
    card->addRow(b.row(time, Theme::sends()));

    QLabel* distance =
        TextLabel::plain({}, Theme::monospaceFont(11, QFont::Normal, card), Theme::secondaryText());
    b.bind([&b, distance, time] {
        const float ms = time.real(b.value(time));
        const float metres = ms * 0.343f;
        const float feet = metres * 3.28084f;
        distance->setText(cFormat("%.2f m \u00b7 %.1f ft", metres, feet));
    });
    // One step of the parameter, read at the click from the stored value.
    const float step = 1.0f / float(time.steps - 1);
    auto* minus = new LitButton(QStringLiteral("\u22120.1"), false, Theme::sends(), 40,
                                [&b, time, step] { b.set(time, b.value(time) - step); });
    auto* plus = new LitButton(QStringLiteral("+0.1"), false, Theme::sends(), 40,
                               [&b, time, step] { b.set(time, b.value(time) + step); });
    for (LitButton* button : {minus, plus}) {
        button->setKind(LitButton::Kind::action);
        button->setAccessibleName(QStringLiteral("Delay ") + button->title() +
                                  QStringLiteral(" ms"));
    }
    QWidget* nudge = Box::row(6, {distance, minus, plus}, distance);
    nudge->setToolTip(QStringLiteral("Nudge the delay by 0.1 ms"));
    card->addRow(nudge);
    return card;
}

void ChannelEditorView::gate(EditorCard* card) {
    EditorBlocks& b = *m_blocks;
    card->addRow(b.labeled(
        QStringLiteral("Mode"),
        b.segmented(Processing::gateMode(),
                    {QStringLiteral("EXP2"), QStringLiteral("EXP3"), QStringLiteral("EXP4"),
                     QStringLiteral("GATE"), QStringLiteral("DUCK")},
                    46)));
    for (const ProcParam* p :
         {&Processing::gateThreshold(), &Processing::gateRange(), &Processing::gateAttack(),
          &Processing::gateHold(), &Processing::gateRelease()})
        card->addRow(b.row(*p, Theme::sends()));
    card->addRow(key(Processing::gateKey(), ProcSection::gate));
}

void ChannelEditorView::dynamics(EditorCard* card) {
    EditorBlocks& b = *m_blocks;
    QWidget* mode =
        b.segmented(Processing::dynMode(), {QStringLiteral("COMP"), QStringLiteral("EXP")}, 44);
    card->addRow(Box::row(10,
                          {mode,
                           b.segmented(Processing::dynDetector(),
                                       {QStringLiteral("PEAK"), QStringLiteral("RMS")}, 40),
                           b.segmented(Processing::dynEnvelope(),
                                       {QStringLiteral("LIN"), QStringLiteral("LOG")}, 34)},
                          mode));
    for (const ProcParam* p :
         {&Processing::dynThreshold(), &Processing::dynRatio(), &Processing::dynKnee(),
          &Processing::dynGain(), &Processing::dynAttack(), &Processing::dynHold(),
          &Processing::dynRelease(), &Processing::dynMix()})
        card->addRow(b.row(*p, Theme::sends()));
    QWidget* position = b.segmented(Processing::dynPosition(),
                                    {QStringLiteral("PRE EQ"), QStringLiteral("POST EQ")}, 58);
    LitButton* autoTime = b.toggle(QStringLiteral("AUTO"), Processing::dynAuto(), Theme::sends());
    autoTime->setToolTip(QStringLiteral("Automatic attack and release"));
    card->addRow(Box::row(6, {position, Box::fixedWidth(autoTime, 56)}, position));
    card->addRow(key(Processing::dynKey(), ProcSection::dynamics));
}

QWidget* ChannelEditorView::key(const Processing::Key& key, ProcSection section) {
    EditorBlocks& b = *m_blocks;
    auto* block = new QWidget;
    auto* rows = new QVBoxLayout(block);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    rows->addWidget(Divider::horizontal(Theme::grey(1, 0.12), 2));

    // Only where the console has a key source for this section (not every strip kind's
    // compressor has one).
    if (hasParam(key.source)) {
        // As wide as the row allows and no wider: a long strip name is elided, never widening
        // the editor past its column.
        auto* picker = new PopUpPicker;
        picker->setAccessibleName(QStringLiteral("Key source"));
        picker->setToolTip(QStringLiteral(
            "Signal that opens the gate or drives the compressor. Self uses this channel."));
        picker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        picker->setMaxVisibleItems(24);
        auto* model = new QStandardItemModel(picker);
        auto* self = new QStandardItem(keySourceName(m_console, m_strip, 0));
        self->setData(0, Qt::UserRole);
        model->appendRow(self);
        for (const KeySourceGroup& group : KeySourceGroup::all()) {
            auto* separator = new QStandardItem;
            separator->setData(QStringLiteral("separator"), Qt::AccessibleDescriptionRole);
            separator->setFlags(Qt::NoItemFlags);
            model->appendRow(separator);
            auto* title = new QStandardItem(group.title);
            title->setFlags(Qt::NoItemFlags);
            QFont font = picker->font();
            font.setBold(true);
            title->setFont(font);
            model->appendRow(title);
            for (int i : group.indices) {
                auto* item = new QStandardItem(keySourceName(m_console, m_strip, i));
                item->setData(i, Qt::UserRole);
                model->appendRow(item);
            }
        }
        picker->setModel(model);

        // Names follow the console live: the Self item the edited strip, every other item its
        // source strip.
        const auto rename = [this, picker](int index) {
            const int row = picker->findData(index, Qt::UserRole);
            if (row >= 0) picker->setItemText(row, keySourceName(m_console, m_strip, index));
        };
        connect(&m_strip, &StripState::nameChanged, picker, [rename] { rename(0); });
        for (const KeySourceGroup& group : KeySourceGroup::all())
            for (int i : group.indices)
                if (StripState* source = keySourceStrip(m_console, i))
                    connect(source, &StripState::nameChanged, picker, [rename, i] { rename(i); });

        const EditorBlocks::ChoiceBinding binding = b.choiceBinding(key.source);
        b.bind([picker, get = binding.get] { selectValue(picker, get()); });
        connect(picker, &PopUpPicker::activated, this, [picker, set = binding.set](int row) {
            const QVariant v = picker->itemData(row, Qt::UserRole);
            if (v.isValid()) set(v.toInt());
        });
        m_keyPickers.insert(section, picker);
        QWidget* row = b.labeled(QStringLiteral("Key"), picker);
        static_cast<QHBoxLayout*>(row->layout())->setStretchFactor(picker, 1);
        rows->addWidget(row);
    }

    if (hasParam(key.filterOn) || hasParam(key.filterType)) {
        QWidget* filter = Box::fixedWidth(
            b.toggle(QStringLiteral("Key Filter"), key.filterOn, Theme::sends()), 90);
        auto* type = new PopUpPicker;
        type->setAccessibleName(QStringLiteral("Key filter type"));
        const QStringList& labels = Processing::keyFilterTypes();
        type->setFit(130, labels);
        type->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        for (int i = 0; i < labels.size(); ++i)
            type->addItem(labels[i], i);
        const EditorBlocks::ChoiceBinding binding = b.choiceBinding(key.filterType);
        b.bind([type, get = binding.get] { selectValue(type, get()); });
        connect(type, &PopUpPicker::activated, this, [type, set = binding.set](int row) {
            const QVariant v = type->itemData(row, Qt::UserRole);
            if (v.isValid()) set(v.toInt());
        });
        rows->addWidget(Box::row(6, {filter, type}, filter));
    }
    if (hasParam(key.filterFreq)) {
        ParamSlider* freq = b.row(key.filterFreq, Theme::sends());
        const ProcParam on = key.filterOn;
        b.dim(freq, [&b, on] { return b.value(on) >= 0.5f ? 1.0 : 0.5; });
        rows->addWidget(freq);
    }
    return block;
}

void ChannelEditorView::eq(EditorCard* card) {
    m_eqGraph = new EQGraph(m_strip.processing(), m_strip.kind(),
                            [this](const ProcParam& param, float value) {
                                m_console.setProcessing(m_strip, param, value);
                            });
    card->addRow(m_eqGraph);
    if (m_assistant) {
        // The dashed suggestion only while one is pending; the spectrum whenever there is one.
        EQAssistant* assistant = m_assistant;
        EQGraph* graph = m_eqGraph;
        const auto showPreview = [assistant, graph] { graph->setPreview(assistant->preview()); };
        const auto showSpectrum = [assistant, graph] {
            const auto& s = assistant->spectrum();
            graph->setSpectrum(
                s ? std::optional<std::vector<float>>(std::in_place, s->begin(), s->end())
                  : std::nullopt);
        };
        connect(assistant, &EQAssistant::phaseChanged, graph, showPreview);
        connect(assistant, &EQAssistant::spectrumChanged, graph, showSpectrum);
        showPreview();
        showSpectrum();
    }
    for (const Processing::Band& b : Processing::bands(m_strip.kind()))
        card->addRow(band(b));
}

QWidget* ChannelEditorView::band(const Processing::Band& band) {
    EditorBlocks& b = *m_blocks;
    const QColor& color = EQGraph::bandColor(band.number);
    auto* block = new QWidget;
    block->setAccessibleName(QStringLiteral("Band ") + QString::number(band.number));
    auto* rows = new QVBoxLayout(block);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    rows->addWidget(Divider::horizontal(Theme::grey(1, 0.12), 2));

    auto* dot = new Swatch(QSize(9, 9), 4.5, color);
    QLabel* title = TextLabel::plain(block->accessibleName(),
                                     Theme::font(11, QFont::DemiBold, block), Qt::white);
    QWidget* types =
        b.segmented(band.type,
                    {QStringLiteral("LC"), QStringLiteral("LS"), QStringLiteral("PEQ"),
                     QStringLiteral("VEQ"), QStringLiteral("HS"), QStringLiteral("HC")},
                    34);
    types->setToolTip(QStringLiteral(
        "Low cut \u00b7 low shelf \u00b7 parametric \u00b7 vintage parametric \u00b7 high shelf "
        "\u00b7 high cut"));
    rows->addWidget(Box::row(6, {dot, title, types}, title));

    rows->addWidget(b.row(band.freq, color));
    ParamSlider* gain = b.row(band.gain, color);
    ParamSlider* q = b.row(band.q, color);
    const ProcParam type = band.type;
    b.dim(gain, [&b, type] {
        const std::optional<int> t = storedOption(b.value(type));
        const bool cut =
            t == static_cast<int>(EQBandType::lowCut) || t == static_cast<int>(EQBandType::highCut);
        return cut ? 0.4 : 1.0;
    });
    b.dim(q, [&b, type] {
        const std::optional<int> t = storedOption(b.value(type));
        const bool peaking =
            t == static_cast<int>(EQBandType::peq) || t == static_cast<int>(EQBandType::vintageEQ);
        return peaking ? 1.0 : 0.4;
    });
    rows->addWidget(gain);
    rows->addWidget(q);
    return block;
}

} // namespace x32::ui
