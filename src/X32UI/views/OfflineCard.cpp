#include "X32UI/views/OfflineCard.h"

#include "X32Kit/console/X32Console.h"
#include "X32UI/controls/DefaultButton.h"
#include "X32UI/controls/ProgressSpinner.h"
#include "X32UI/controls/Shadow.h"
#include "X32UI/controls/SymbolLabel.h"
#include "X32UI/controls/Theme.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <utility>
#include <vector>

namespace x32::ui {

namespace {

constexpr qreal cornerRadius = 14;
constexpr int padding = 24;
constexpr qreal symbolPixels = 34;

// The card's shadow for a card size, blurred once for every screen's card: with eight consoles
// reconnecting, nine cards change size together, to the same few sizes, several times over.
std::shared_ptr<const Shadow> cardShadow(QSize size) {
    static std::vector<std::pair<QSize, std::shared_ptr<const Shadow>>> cache;
    for (const auto& [shadowSize, shadow] : cache)
        if (shadowSize == size) return shadow;
    if (cache.size() >= 8) cache.erase(cache.begin());
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), cornerRadius, cornerRadius);
    auto shadow = std::make_shared<const Shadow>(shape, Theme::grey(0, 0.33), 20, QPointF(0, 0));
    cache.emplace_back(size, shadow);
    return shadow;
}

} // namespace

OfflineCard::OfflineCard(X32Console& console, QWidget* parent)
    : QWidget(parent)
    , m_console(console) {
    setObjectName(QStringLiteral("offlineCard"));
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* stack = new QVBoxLayout(this);
    const int m = shadowMargin + padding;
    stack->setContentsMargins(m, m, m, m);
    stack->setSpacing(10);

    // Its symbol and colour follow the state.
    m_symbol = new SymbolLabel(QString(), QColor(), symbolPixels, this);
    m_symbol->setObjectName(QStringLiteral("symbol"));
    stack->addWidget(m_symbol, 0, Qt::AlignHCenter);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setFont(Theme::textFont(Theme::TextStyle::headline, m_title));
    m_title->setAlignment(Qt::AlignCenter);
    // A long failure text wraps at the detail's width rather than widening the card.
    m_title->setWordWrap(true);
    m_title->setFixedWidth(detailWidth);
    Theme::setTextColor(m_title, Theme::grey(1.0));
    stack->addWidget(m_title, 0, Qt::AlignHCenter);

    m_detail = new QLabel(this);
    m_detail->setObjectName(QStringLiteral("detail"));
    m_detail->setFont(Theme::textFont(Theme::TextStyle::callout, m_detail));
    m_detail->setAlignment(Qt::AlignCenter);
    m_detail->setWordWrap(true);
    m_detail->setFixedWidth(detailWidth);
    Theme::setTextColor(m_detail, Theme::secondaryText());
    stack->addWidget(m_detail, 0, Qt::AlignHCenter);

    m_spinner = new ProgressSpinner(18, this);
    m_spinner->setObjectName(QStringLiteral("spinner"));
    stack->addWidget(m_spinner, 0, Qt::AlignHCenter);

    m_connect = new QPushButton(QStringLiteral("Connect"), this);
    m_connect->setObjectName(QStringLiteral("connect"));
    makeDefaultButton(m_connect, this);
    connect(m_connect, &QPushButton::clicked, this, &OfflineCard::connectNow);
    stack->addWidget(m_connect, 0, Qt::AlignHCenter);

    connect(&m_console, &X32Console::stateChanged, this, &OfflineCard::showState);
    connect(&m_console, &X32Console::hostChanged, this, &OfflineCard::showState);
    connect(&m_console, &X32Console::portChanged, this, &OfflineCard::showState);
    showState();
}

OfflineCard::~OfflineCard() = default;

QString OfflineCard::title() const {
    const ConnectionState state = m_console.state();
    switch (state.kind()) {
    case ConnectionState::Kind::disconnected:
        return QStringLiteral("Not connected");
    case ConnectionState::Kind::connecting:
        return QStringLiteral("Connecting to ") + m_console.endpointDescription() +
               QStringLiteral("…");
    case ConnectionState::Kind::noResponse:
        return QStringLiteral("No response from ") + m_console.endpointDescription();
    case ConnectionState::Kind::failed:
    case ConnectionState::Kind::connected:
        break;
    }
    // A failure shows its own text; the card is never shown connected.
    return state.label();
}

QString OfflineCard::detail() const {
    switch (m_console.state().kind()) {
    case ConnectionState::Kind::connecting:
        return QStringLiteral("Waiting for the console to answer on UDP port ") +
               QString::number(m_console.port()) + QLatin1Char('.');
    case ConnectionState::Kind::noResponse:
        return QStringLiteral("Still trying. Check the console is powered on, its IP address "
                              "(Setup › Network), and that this computer is on the same network.");
    default:
        return QStringLiteral("Connect to see and control this console.");
    }
}

void OfflineCard::showState() {
    const ConnectionState state = m_console.state();
    using K = ConnectionState::Kind;
    QString symbol;
    switch (state.kind()) {
    case K::disconnected:
        symbol = QStringLiteral("cable.connector");
        break;
    case K::connecting:
        symbol = QStringLiteral("antenna.radiowaves.left.and.right");
        break;
    default:
        symbol = QStringLiteral("exclamationmark.triangle");
        break;
    }
    m_symbol->set(symbol, Theme::statusColor(state));
    m_title->setText(title());
    m_detail->setText(detail());
    m_spinner->setVisible(state.kind() == K::connecting);
    m_connect->setVisible(state.kind() == K::disconnected || state.kind() == K::failed);
    updateGeometry();
}

void OfflineCard::connectNow() {
    // Remembered as the auto-connect flag, so the choice holds at the next start.
    m_console.setAutoConnect(true);
    m_console.connect();
}

QSize OfflineCard::sizeHint() const {
    // The wrapped texts are as tall as they are at their fixed width, not at the squarer shape a
    // label proposes on its own.
    QLayout* stack = layout();
    const int width = stack->sizeHint().width();
    return {width, stack->hasHeightForWidth() ? stack->totalHeightForWidth(width)
                                              : stack->sizeHint().height()};
}

QRect OfflineCard::cardRect() const {
    return rect().adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
}

void OfflineCard::resizeEvent(QResizeEvent*) {
    if (m_shadowSize != cardRect().size()) {
        m_shadowSize = cardRect().size();
        m_shadow = cardShadow(m_shadowSize);
    }
}

void OfflineCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    if (m_shadow) m_shadow->paint(painter, card.topLeft());
    QPainterPath path;
    path.addRoundedRect(card, cornerRadius, cornerRadius);
    painter.fillPath(path, Theme::regularMaterial());
    painter.setPen(QPen(Theme::grey(1.0, 0.08), 1));
    painter.drawPath(path);
}

} // namespace x32::ui
