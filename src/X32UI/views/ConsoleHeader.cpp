#include "X32UI/views/ConsoleHeader.h"

#include "X32Kit/console/X32Console.h"
#include "X32UI/controls/ElidedLabel.h"
#include "X32UI/controls/Swatch.h"
#include "X32UI/controls/SymbolLabel.h"
#include "X32UI/controls/Symbols.h"
#include "X32UI/controls/TextLabel.h"
#include "X32UI/controls/Theme.h"
#include "X32UI/models/AppModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace x32::ui {

namespace {

constexpr int dotSize = 10;
constexpr int uncutWidth = 160;
// Far wider than a console's model, firmware and name; room short is shared between them.
constexpr int preferredWidthLimit = 280;
constexpr int noticeLines = 2;
constexpr qreal noticeSymbolPixels = 12;
const QString middleDot = QStringLiteral("·");

QLabel* label(const QString& text, Theme::TextStyle style, const QColor& color, QWidget* parent) {
    return TextLabel::plain(text, Theme::textFont(style, parent), color, parent);
}
// For the console's texts and the address typed for it: they give way to the buttons.
ElidedLabel* elided(Theme::TextStyle style, const QColor& color, QWidget* parent) {
    return TextLabel::elided(QString(), Theme::textFont(style, parent), color, parent);
}

// `text` broken into lines of at most `width` pixels, at most `lines` of them; the last line
// shown ends in an ellipsis when text is left over.
QString elidedLines(const QString& text, const QFont& font, qreal width, int lines) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList shown;
    for (int i = 0; i < lines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        const QString part = text.mid(line.textStart(), line.textLength());
        if (i == lines - 1 && line.textStart() + line.textLength() < text.size()) {
            shown << QFontMetricsF(font).elidedText(text.mid(line.textStart()), Qt::ElideRight,
                                                    width);
        } else {
            shown << part.trimmed();
        }
    }
    layout.endLayout();
    return shown.join(QLatin1Char('\n'));
}

} // namespace

ConsoleHeader::ConsoleHeader(X32Console& console, bool showPopOut, std::function<void()> popOut,
                             AppModel* model, QWidget* parent)
    : QWidget(parent)
    , m_console(console)
    , m_model(model)
    , m_popOutAction(std::move(popOut)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);

    m_dot = new Swatch(QSize(dotSize, dotSize), dotSize / 2.0, Qt::transparent, this);
    row->addWidget(m_dot, 0, Qt::AlignVCenter);

    auto* names = new QVBoxLayout;
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(2);
    m_name = elided(Theme::TextStyle::title3, Theme::grey(1.0), this);
    m_name->setObjectName(QStringLiteral("name"));
    {
        QFont f = m_name->font();
        f.setWeight(QFont::DemiBold);
        m_name->setFont(f);
    }
    names->addWidget(m_name);

    m_details = new QWidget(this);
    m_details->setObjectName(QStringLiteral("details"));
    auto* details = new QHBoxLayout(m_details);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(6);
    auto caption = [this](const QString& text) {
        return label(text, Theme::TextStyle::caption, Theme::secondaryText(), m_details);
    };
    auto text = [this] {
        return elided(Theme::TextStyle::caption, Theme::secondaryText(), m_details);
    };
    m_endpoint = text();
    // The address and the state are the program's own short texts: the console's give way first.
    m_endpoint->setUncutWidth(uncutWidth);
    m_modelDot = caption(middleDot);
    m_modelText = text();
    m_nameDot = caption(middleDot);
    m_consoleName = text();
    for (ElidedLabel* consoleText : {m_modelText, m_consoleName})
        consoleText->setPreferredWidthLimit(preferredWidthLimit);
    m_stateDot = caption(middleDot);
    m_state = text();
    m_state->setUncutWidth(uncutWidth);
    m_state->setObjectName(QStringLiteral("state"));
    m_syncing =
        label(QStringLiteral("· Syncing…"), Theme::TextStyle::caption, Theme::yellow(), m_details);
    m_syncing->setObjectName(QStringLiteral("syncing"));
    for (QLabel* item :
         std::initializer_list<QLabel*>{m_endpoint, m_modelDot, m_modelText, m_nameDot,
                                        m_consoleName, m_stateDot, m_state, m_syncing})
        details->addWidget(item);
    details->addStretch(1);
    names->addWidget(m_details);
    row->addLayout(names);

    m_notice = new QWidget(this);
    m_notice->setObjectName(QStringLiteral("sendError"));
    m_notice->setMaximumWidth(noticeWidth);
    auto* notice = new QHBoxLayout(m_notice);
    notice->setContentsMargins(0, 0, 0, 0);
    notice->setSpacing(4);
    notice->addWidget(new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"),
                                      Theme::orange(), noticeSymbolPixels, m_notice),
                      0, Qt::AlignTop);
    m_noticeText = label(QString(), Theme::TextStyle::caption, Theme::orange(), m_notice);
    m_noticeText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    notice->addWidget(m_noticeText, 1);
    row->addWidget(m_notice);

    row->addStretch(1);

    m_link = new QPushButton(this);
    m_link->setObjectName(QStringLiteral("link"));
    m_link->setCheckable(true);
    m_link->setToolTip(QStringLiteral(
        "Linked consoles mirror every fader, mute, solo, pan and scene change you make here."));
    connect(m_link, &QPushButton::clicked, this,
            [this](bool checked) { m_console.setIsLinked(checked); });
    row->addWidget(m_link);

    m_connect = new QPushButton(this);
    m_connect->setObjectName(QStringLiteral("connect"));
    connect(m_connect, &QPushButton::clicked, this, &ConsoleHeader::toggleConnection);
    row->addWidget(m_connect);

    const QColor buttonText = palette().color(QPalette::ButtonText);
    m_refresh = new QToolButton(this);
    m_refresh->setObjectName(QStringLiteral("refresh"));
    m_refresh->setIcon(Symbols::icon(QStringLiteral("arrow.clockwise"), buttonText));
    m_refresh->setToolTip(QStringLiteral("Re-read all values from the console"));
    m_refresh->setAccessibleName(QStringLiteral("Refresh"));
    connect(m_refresh, &QToolButton::clicked, this, [this] { m_console.refresh(); });
    row->addWidget(m_refresh);

    if (showPopOut) {
        m_popOut = new QToolButton(this);
        m_popOut->setObjectName(QStringLiteral("popOut"));
        m_popOut->setIcon(Symbols::icon(QStringLiteral("macwindow.on.rectangle"), buttonText));
        m_popOut->setToolTip(QStringLiteral("Open this console in its own window"));
        m_popOut->setAccessibleName(QStringLiteral("Open in Own Window"));
        connect(m_popOut, &QToolButton::clicked, this, [this] {
            if (m_popOutAction) m_popOutAction();
        });
        row->addWidget(m_popOut);
    }

    // As in the control bar, the keyboard reaches these by Tab only: a click leaves the focus
    // where it was, so a later Return never presses Link, Connect or Disconnect again unseen.
    for (QWidget* button : std::initializer_list<QWidget*>{m_link, m_connect, m_refresh, m_popOut})
        if (button) button->setFocusPolicy(Qt::TabFocus);

    connect(&m_console, &X32Console::displayNameChanged, this, &ConsoleHeader::showNames);
    connect(&m_console, &X32Console::hostChanged, this, &ConsoleHeader::showNames);
    connect(&m_console, &X32Console::portChanged, this, &ConsoleHeader::showNames);
    connect(&m_console, &X32Console::modelChanged, this, &ConsoleHeader::showNames);
    connect(&m_console, &X32Console::firmwareChanged, this, &ConsoleHeader::showNames);
    connect(&m_console, &X32Console::consoleNameChanged, this, &ConsoleHeader::showNames);
    connect(&m_console, &X32Console::stateChanged, this, &ConsoleHeader::showState);
    connect(&m_console, &X32Console::isSyncingChanged, this, &ConsoleHeader::showState);
    connect(&m_console, &X32Console::lastErrorChanged, this, &ConsoleHeader::showError);
    connect(&m_console, &X32Console::isLinkedChanged, this, &ConsoleHeader::showLink);
    showNames();
    showState();
    showError();
    showLink();
}

QStringList ConsoleHeader::detailsLine() const {
    QStringList items;
    for (const QLabel* item :
         std::initializer_list<const QLabel*>{m_endpoint, m_modelDot, m_modelText, m_nameDot,
                                              m_consoleName, m_stateDot, m_state, m_syncing})
        if (item->isVisibleTo(this)) items << item->text();
    return items;
}

QColor ConsoleHeader::statusDotColor() const {
    return m_dot->color();
}

void ConsoleHeader::showNames() {
    m_name->setText(m_console.displayName());
    m_endpoint->setText(m_console.endpointDescription());
    const bool hasModel = !m_console.model().isEmpty();
    m_modelText->setText(m_console.model() + QLatin1Char(' ') + m_console.firmware());
    m_modelDot->setVisible(hasModel);
    m_modelText->setVisible(hasModel);
    const bool hasName = !m_console.consoleName().isEmpty();
    m_consoleName->setText(m_console.consoleName());
    m_nameDot->setVisible(hasName);
    m_consoleName->setVisible(hasName);
}

void ConsoleHeader::showState() {
    const ConnectionState state = m_console.state();
    const QColor& color = Theme::statusColor(state);
    m_dot->setColor(color);
    m_state->setText(state.label());
    Theme::setTextColor(m_state, color);
    m_syncing->setVisible(m_console.isSyncing() && state.isOnline());

    using K = ConnectionState::Kind;
    const bool active = state.kind() == K::connecting || state.kind() == K::connected ||
                        state.kind() == K::noResponse;
    m_connect->setText(active ? QStringLiteral("Disconnect") : QStringLiteral("Connect"));
    m_refresh->setEnabled(state.isOnline());
}

void ConsoleHeader::showError() {
    const std::optional<QString> error = m_console.lastError();
    m_notice->setVisible(error.has_value());
    if (!error) return;
    const qreal textWidth = noticeWidth - noticeSymbolPixels - 4;
    m_noticeText->setText(elidedLines(*error, m_noticeText->font(), textWidth, noticeLines));
    m_noticeText->setToolTip(*error);
    m_notice->setToolTip(*error);
}

void ConsoleHeader::showLink() {
    const bool linked = m_console.isLinked();
    m_link->setChecked(linked);
    m_link->setText(linked ? QStringLiteral("Linked") : QStringLiteral("Link"));
    // Lit in the link colour while linked, a plain button otherwise.
    QPalette palette = this->palette();
    QColor text = palette.color(QPalette::ButtonText);
    if (linked) {
        palette.setColor(QPalette::Button, Theme::link());
        text = Theme::grey(0.05);
        palette.setColor(QPalette::ButtonText, text);
    }
    m_link->setPalette(palette);
    m_link->setIcon(Symbols::icon(QStringLiteral("link"), linked ? text : Theme::link()));
}

void ConsoleHeader::toggleConnection() {
    using K = ConnectionState::Kind;
    const K kind = m_console.state().kind();
    const bool active = kind == K::connecting || kind == K::connected || kind == K::noResponse;
    // Remembered as the auto-connect flag, so the choice holds at the next start.
    if (active) {
        if (m_model) {
            m_model->disconnect(m_console);
        } else {
            m_console.setAutoConnect(false);
            m_console.disconnect();
        }
    } else if (m_model) {
        m_model->connect(m_console);
    } else {
        m_console.setAutoConnect(true);
        m_console.connect();
    }
}

void ConsoleHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::bar());
}

} // namespace x32::ui
