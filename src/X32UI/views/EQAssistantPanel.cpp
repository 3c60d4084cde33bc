#include "X32UI/views/EQAssistantPanel.h"

#include "X32Kit/console/X32Console.h"
#include "X32UI/controls/Box.h"
#include "X32UI/controls/DefaultButton.h"
#include "X32UI/controls/PopUpPicker.h"
#include "X32UI/controls/SymbolLabel.h"
#include "X32UI/controls/TextLabel.h"
#include "X32UI/controls/Theme.h"
#include "X32UI/models/EQAssistant.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace x32::ui {

namespace {

constexpr int spacing = 8;
constexpr int padding = 10;
constexpr qreal cornerRadius = 8;
constexpr qreal noteFontPixels = 11;
constexpr qreal bulletSize = 4;
constexpr int progressScale = 1000;
constexpr int buttonPadding = 11;

// A small push button as wide as its title: the style's minimum width would make "Stop" as wide
// as "Starting Point".
QPushButton* smallButton(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(parent);
    // A single "&" would mark a mnemonic ("Listen & Suggest").
    button->setText(QString(title).replace(QLatin1Char('&'), QStringLiteral("&&")));
    button->setFont(Theme::textFont(Theme::TextStyle::subheadline, button));
    button->setAutoDefault(false);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    const qreal textWidth = QFontMetricsF(button->font()).horizontalAdvance(title);
    button->setFixedWidth(int(std::ceil(textWidth)) + 2 * buttonPadding);
    return button;
}

// A symbol followed by wrapping text, both in one colour; the symbol sits on the first line.
QWidget* symbolLabel(const QString& symbol, const QColor& color, QLabel** text, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    const QFont caption = Theme::textFont(Theme::TextStyle::caption, box);
    auto* glyph = new SymbolLabel(symbol, color, QFontMetricsF(caption).height(), box);
    glyph->setAlignment(Qt::AlignCenter);
    glyph->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    *text = TextLabel::wrapping({}, caption, color, box);
    row->addWidget(glyph, 0, Qt::AlignTop);
    row->addWidget(*text, 1);
    return box;
}

// A row of buttons at the leading edge.
QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    for (QPushButton* b : buttons)
        row->addWidget(b, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return row;
}

// The note's filled circle, standing on the first line's baseline.
class Bullet : public QWidget {
    Q_OBJECT

public:
    Bullet(const QFont& noteFont, QWidget* parent)
        : QWidget(parent)
        , m_ascent(QFontMetricsF(noteFont).ascent()) {
        setFixedSize(int(bulletSize), int(std::ceil(m_ascent)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::party());
        p.drawEllipse(QRectF(0, m_ascent - bulletSize, bulletSize, bulletSize));
    }

private:
    qreal m_ascent;
};

QString wholeSeconds(double seconds) {
    return QString::number(std::lround(seconds));
}

} // namespace

EQAssistantPanel::EQAssistantPanel(EQAssistant& assistant, X32Console& console, QWidget* parent)
    : QWidget(parent)
    , m_assistant(&assistant)
    , m_console(&console) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);

    buildHeader(column);
    buildInstrumentRow(column);
    m_idlePage = buildIdlePage();
    m_listeningPage = buildListeningPage();
    m_suggestionPage = buildSuggestionPage();
    m_appliedPage = buildAppliedPage();
    for (QWidget* p : {m_idlePage, m_listeningPage, m_suggestionPage, m_appliedPage})
        column->addWidget(p);

    connect(&assistant, &EQAssistant::phaseChanged, this, &EQAssistantPanel::showPhase);
    connect(&assistant, &EQAssistant::instrumentChanged, this, &EQAssistantPanel::showInstrument);
    connect(&assistant, &EQAssistant::instrumentNoteChanged, this,
            [this] { m_note->setText(m_assistant->instrumentNote()); });
    connect(&assistant, &EQAssistant::rtaAfterEQChanged, this,
            [this] { m_rtaAfterEQ->setChecked(m_assistant->rtaAfterEQ()); });
    connect(&console, &X32Console::stateChanged, this, &EQAssistantPanel::updateEnables);

    m_note->setText(assistant.instrumentNote());
    m_rtaAfterEQ->setChecked(assistant.rtaAfterEQ());
    showInstrument();
    showPhase();
    alignNoteBaseline();
}

EQAssistantPanel::~EQAssistantPanel() = default;

void EQAssistantPanel::buildHeader(QVBoxLayout* column) {
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    auto* symbol = new SymbolLabel(QStringLiteral("wand.and.stars"), Theme::party(), 13, this);
    auto* title = new QLabel(QStringLiteral("EQ ASSISTANT"), this);
    QFont font = Theme::font(10, QFont::ExtraBold, this);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    title->setFont(font);
    Theme::setTextColor(title, Theme::grey(1.0, 0.8));
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    row->addWidget(title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    column->addLayout(row);
}

void EQAssistantPanel::buildInstrumentRow(QVBoxLayout* column) {
    auto* row = new QHBoxLayout;
    row->setSpacing(spacing);
    m_picker = new PopUpPicker(this);
    m_picker->setAccessibleName(QStringLiteral("Instrument"));
    m_picker->addItem(QStringLiteral("Choose…"));
    for (Instrument instrument : allInstruments)
        m_picker->addItem(name(instrument), identifier(instrument));
    QStringList entries;
    for (int i = 0; i < m_picker->count(); ++i)
        entries << m_picker->itemText(i);
    m_picker->setFit(pickerWidth, entries);
    m_picker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_picker, &PopUpPicker::activated, this, [this](int index) {
        if (!m_assistant) return;
        m_assistant->setInstrument(parseInstrument(m_picker->itemData(index).toString()));
        // The assistant may keep its instrument (the same choice): show what it holds.
        showInstrument();
    });
    m_note = TextLabel::wrapping({}, Theme::textFont(Theme::TextStyle::caption, this),
                                 Theme::secondaryText(), this);
    row->addWidget(m_picker, 0, Qt::AlignTop);
    row->addWidget(m_note, 1, Qt::AlignTop);
    // The note quotes the strip's name, one word as long as the console makes it: cut at the
    // panel's edge rather than widening the editor past its column.
    m_note->setMinimumWidth(1);
    column->addLayout(row);
}

QWidget* EQAssistantPanel::buildIdlePage() {
    QVBoxLayout* column = nullptr;
    QWidget* widget = Box::column(spacing, &column, this);
    m_listen = smallButton(QStringLiteral("Listen & Suggest"), widget);
    m_startingPoint = smallButton(QStringLiteral("Starting Point"), widget);
    m_startingPoint->setToolTip(
        QStringLiteral("A typical starting EQ for this instrument, without listening."));
    connect(m_listen, &QPushButton::clicked, this, [this] {
        if (m_assistant) m_assistant->listen();
    });
    connect(m_startingPoint, &QPushButton::clicked, this, [this] {
        if (m_assistant) m_assistant->startingPoint();
    });
    column->addLayout(buttonRow({m_listen, m_startingPoint}));

    const QFont caption = Theme::textFont(Theme::TextStyle::caption, widget);
    m_idleText = TextLabel::wrapping({}, caption, Theme::secondaryText(), widget);
    column->addWidget(m_idleText);
    m_failure = symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), Theme::orange(),
                            &m_failureText, widget);
    column->addWidget(m_failure);

    m_rtaAfterEQ = new QCheckBox(QStringLiteral("Console's RTA measures after the EQ"), widget);
    m_rtaAfterEQ->setFont(caption);
    m_rtaAfterEQ->setToolTip(
        QStringLiteral("Untick if the console's RTA is set to measure before the channel EQ."));
    connect(m_rtaAfterEQ, &QCheckBox::toggled, this, [this](bool on) {
        if (m_assistant) m_assistant->setRtaAfterEQ(on);
    });
    column->addWidget(m_rtaAfterEQ);
    return widget;
}

QWidget* EQAssistantPanel::buildListeningPage() {
    QVBoxLayout* column = nullptr;
    QWidget* widget = Box::column(spacing, &column, this);
    auto* row = new QHBoxLayout;
    row->setSpacing(spacing);
    m_progress = new QProgressBar(widget);
    m_progress->setRange(0, progressScale);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    QPalette palette = m_progress->palette();
    palette.setColor(QPalette::Highlight, Theme::party());
    m_progress->setPalette(palette);
    m_stop = smallButton(QStringLiteral("Stop"), widget);
    connect(m_stop, &QPushButton::clicked, this, [this] {
        if (m_assistant) m_assistant->cancelListening();
    });
    row->addWidget(m_progress, 1, Qt::AlignVCenter);
    row->addWidget(m_stop, 0, Qt::AlignVCenter);
    column->addLayout(row);
    auto* text = TextLabel::wrapping({}, Theme::textFont(Theme::TextStyle::caption, widget),
                                     Theme::secondaryText(), widget);
    text->setText(QStringLiteral("Listening… play the instrument."));
    column->addWidget(text);
    return widget;
}

QWidget* EQAssistantPanel::buildSuggestionPage() {
    QVBoxLayout* column = nullptr;
    QWidget* widget = Box::column(spacing, &column, this);
    m_intro = TextLabel::wrapping({}, Theme::textFont(Theme::TextStyle::caption, widget),
                                  Theme::secondaryText(), widget);
    column->addWidget(m_intro);
    m_notes = new QWidget(widget);
    m_notesColumn = new QVBoxLayout(m_notes);
    m_notesColumn->setContentsMargins(0, 0, 0, 0);
    m_notesColumn->setSpacing(3);
    column->addWidget(m_notes);
    m_apply = smallButton(QStringLiteral("Apply"), widget);
    makeDefaultButton(m_apply, this);
    m_discard = smallButton(QStringLiteral("Discard"), widget);
    connect(m_apply, &QPushButton::clicked, this, [this] {
        if (m_assistant) m_assistant->apply();
    });
    connect(m_discard, &QPushButton::clicked, this, [this] {
        if (m_assistant) m_assistant->discard();
    });
    column->addLayout(buttonRow({m_apply, m_discard}));
    return widget;
}

QWidget* EQAssistantPanel::buildAppliedPage() {
    QVBoxLayout* column = nullptr;
    QWidget* widget = Box::column(spacing, &column, this);
    column->addWidget(symbolLabel(QStringLiteral("checkmark.circle.fill"), Theme::link(),
                                  &m_appliedText, widget));
    m_undo = smallButton(QStringLiteral("Undo"), widget);
    m_listenAgain = smallButton(QStringLiteral("Listen Again"), widget);
    connect(m_undo, &QPushButton::clicked, this, [this] {
        if (m_assistant) m_assistant->undo();
    });
    connect(m_listenAgain, &QPushButton::clicked, this, [this] {
        if (m_assistant) m_assistant->listen();
    });
    column->addLayout(buttonRow({m_undo, m_listenAgain}));
    return widget;
}

void EQAssistantPanel::showPhase() {
    if (!m_assistant) return;
    using Kind = EQAssistant::Phase::Kind;
    const EQAssistant::Phase& phase = m_assistant->phase();
    const Kind kind = phase.kind();

    const bool idleOrFailed = kind == Kind::idle || kind == Kind::failed;
    if (idleOrFailed) {
        const QString seconds = wholeSeconds(m_assistant->listenDuration());
        m_listen->setToolTip(
            QStringLiteral("Selects this channel on the console and listens for ") + seconds +
            QStringLiteral(" seconds."));
        m_idleText->setText(QStringLiteral("Listening selects this channel on the console for ") +
                            seconds + QStringLiteral(" s. Play the instrument while it listens."));
        m_failureText->setText(phase.failure());
        m_idleText->setVisible(kind == Kind::idle);
        m_failure->setVisible(kind == Kind::failed);
    }
    if (kind == Kind::listening)
        m_progress->setValue(int(std::lround(phase.progress() * progressScale)));
    if (kind == Kind::suggestion) {
        const EQSuggestion& s = *phase.suggestion();
        m_intro->setText(
            s.measured ? QStringLiteral("Suggested from what it heard (dashed line on the graph):")
                       : QStringLiteral("Starting point for ") + name(s.instrument).toLower() +
                             QStringLiteral(" (dashed line on the graph):"));
        showNotes(s);
    }
    if (kind == Kind::applied) {
        const EQSuggestion& s = *phase.suggestion();
        m_appliedText->setText(
            QStringLiteral("Applied ") +
            (s.measured ? QStringLiteral("suggested") : QStringLiteral("starting-point")) +
            QStringLiteral(" EQ for ") + name(s.instrument).toLower() + QStringLiteral("."));
    }

    // Hide before show, so the column never holds two pages at once.
    QWidget* shown = idleOrFailed               ? m_idlePage
                     : kind == Kind::listening  ? m_listeningPage
                     : kind == Kind::suggestion ? m_suggestionPage
                                                : m_appliedPage;
    for (QWidget* p : {m_idlePage, m_listeningPage, m_suggestionPage, m_appliedPage})
        if (p != shown) p->hide();
    shown->show();
    updateEnables();
}

void EQAssistantPanel::showNotes(const EQSuggestion& suggestion) {
    if (m_shownNotes == suggestion.notes) return;
    m_shownNotes = suggestion.notes;
    while (QLayoutItem* item = m_notesColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QFont noteFont = Theme::font(noteFontPixels, QFont::Normal, m_notes);
    for (const QString& note : suggestion.notes) {
        auto* row = new QWidget(m_notes);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(5);
        auto* text = TextLabel::wrapping({}, noteFont, palette().color(QPalette::WindowText), row);
        text->setText(note);
        layout->addWidget(new Bullet(noteFont, row), 0, Qt::AlignTop);
        layout->addWidget(text, 1);
        m_notesColumn->addWidget(row);
        // Shown now rather than at the next event-loop turn, so the panel's size is right at once.
        row->show();
    }
}

void EQAssistantPanel::showInstrument() {
    if (!m_assistant) return;
    const auto& instrument = m_assistant->instrument();
    m_picker->setCurrentIndex(instrument ? m_picker->findData(identifier(*instrument)) : 0);
    updateEnables();
}

void EQAssistantPanel::updateEnables() {
    if (!m_assistant) return;
    const bool online = m_console && m_console->state().isOnline();
    const bool hasInstrument = m_assistant->instrument().has_value();
    m_listen->setEnabled(hasInstrument && online);
    m_startingPoint->setEnabled(hasInstrument);
    m_apply->setEnabled(online);
    m_undo->setEnabled(online);
    m_listenAgain->setEnabled(online);
}

void EQAssistantPanel::alignNoteBaseline() {
    // The note's first line shares its baseline with the picker's text.
    const QFontMetricsF picker(m_picker->font());
    const QFontMetricsF note(m_note->font());
    const qreal pickerBaseline =
        (m_picker->sizeHint().height() - picker.height()) / 2.0 + picker.ascent();
    m_note->setContentsMargins(0, std::max(0, int(std::lround(pickerBaseline - note.ascent()))), 0,
                               0);
}

void EQAssistantPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        alignNoteBaseline();
}

void EQAssistantPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The outline lies inside the edge: inset by half its width.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(frame, cornerRadius - 0.5, cornerRadius - 0.5);
    p.fillPath(path, Theme::withOpacity(Theme::party(), 0.08));
    p.setPen(QPen(Theme::withOpacity(Theme::party(), 0.35), 1.0));
    p.drawPath(path);
}

} // namespace x32::ui

#include "EQAssistantPanel.moc"
