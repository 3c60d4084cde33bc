#include "X32UI/views/ConsoleRow.h"

#include "X32Kit/console/X32Console.h"
#include "X32UI/controls/Swatch.h"
#include "X32UI/controls/Symbols.h"
#include "X32UI/controls/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace x32::ui {

namespace {
constexpr int dot = 8;
constexpr int linkSymbol = 15;
} // namespace

ConsoleRow::ConsoleRow(X32Console& console, QWidget* parent)
    : QWidget(parent)
    , m_console(&console) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(8);

    m_dot = new Swatch(QSize(dot, dot), dot / 2.0, Qt::transparent, this);
    layout->addWidget(m_dot, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->setContentsMargins(0, 0, 0, 0);
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setFont(Theme::textFont(Theme::TextStyle::body, this));
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    m_subtitle->setFont(Theme::textFont(Theme::TextStyle::caption, this));
    Theme::setTextColor(m_subtitle, Theme::secondaryText());
    for (QLabel* label : {m_name, m_subtitle}) {
        // One line each: a long name is cut, never wrapped or widening the sidebar.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setTextFormat(Qt::PlainText);
        texts->addWidget(label);
    }
    layout->addLayout(texts, 1);

    m_link = new QToolButton(this);
    m_link->setObjectName(QStringLiteral("link"));
    m_link->setAutoRaise(true);
    m_link->setIconSize(QSize(linkSymbol, linkSymbol));
    m_link->setCursor(Qt::PointingHandCursor);
    m_link->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    layout->addWidget(m_link, 0, Qt::AlignVCenter);
    connect(m_link, &QToolButton::clicked, this, [this] {
        if (m_console) m_console->setIsLinked(!m_console->isLinked());
    });

    for (void (X32Console::*changed)() :
         {&X32Console::displayNameChanged, &X32Console::hostChanged, &X32Console::portChanged,
          &X32Console::modelChanged, &X32Console::stateChanged, &X32Console::isLinkedChanged})
        connect(&console, changed, this, &ConsoleRow::refresh);
    refresh();
}

QString ConsoleRow::subtitle(const X32Console& console) {
    QStringList parts{console.endpointDescription()};
    if (!console.model().isEmpty()) parts << console.model();
    if (!console.state().isOnline()) parts << console.state().label();
    return parts.join(QStringLiteral(" · "));
}

void ConsoleRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    elide();
}

void ConsoleRow::elide() {
    for (auto [label, text] :
         {std::pair{m_name, &m_nameText}, std::pair{m_subtitle, &m_subtitleText}}) {
        const int width = label->width();
        label->setText(width > 0 ? label->fontMetrics().elidedText(*text, Qt::ElideRight, width)
                                 : *text);
    }
}

QColor ConsoleRow::dotColor() const {
    return m_dot->color();
}

void ConsoleRow::refresh() {
    if (!m_console) return;
    const X32Console& console = *m_console;
    m_dot->setColor(Theme::statusColor(console.state()));
    m_nameText = console.displayName();
    m_subtitleText = subtitle(console);
    elide();
    // A screen reader reads the row by the console's name, then its state (also when connected,
    // which the subtitle leaves unsaid), address and model.
    setAccessibleName(m_nameText);
    QStringList spoken{console.state().label(), console.endpointDescription()};
    if (!console.model().isEmpty()) spoken << console.model();
    setAccessibleDescription(spoken.join(QStringLiteral(" · ")));
    const bool linked = console.isLinked();
    m_link->setIcon(linked ? Symbols::icon(QStringLiteral("link.circle.fill"), Theme::link())
                           : Symbols::icon(QStringLiteral("link.circle"), Theme::secondaryText()));
    m_link->setToolTip(linked ? QStringLiteral("Linked — click to unlink")
                              : QStringLiteral("Link with other linked consoles"));
    emit refreshed();
}

} // namespace x32::ui
