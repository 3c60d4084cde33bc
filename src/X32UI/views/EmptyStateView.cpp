#include "X32UI/views/EmptyStateView.h"

#include "X32Kit/console/X32Discovery.h"
#include "X32UI/controls/DefaultButton.h"
#include "X32UI/controls/SymbolLabel.h"
#include "X32UI/controls/Theme.h"
#include "X32UI/models/AppModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace x32::ui {

namespace {
constexpr int spacing = 14;
constexpr int symbolPixels = 48;
} // namespace

EmptyStateView::EmptyStateView(AppModel& model, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("emptyState"));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Theme::background());
    setPalette(background);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(spacing);
    layout->addStretch(1);

    layout->addWidget(new SymbolLabel(QStringLiteral("slider.vertical.3"), Theme::secondaryText(),
                                      symbolPixels, this),
                      0, Qt::AlignHCenter);

    auto* title = new QLabel(QStringLiteral("No console selected"), this);
    title->setObjectName(QStringLiteral("title"));
    QFont titleFont = Theme::textFont(Theme::TextStyle::title2, this);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    layout->addWidget(title, 0, Qt::AlignHCenter);

    auto* text =
        new QLabel(QStringLiteral("Scan the network or add an X32 / M32 by IP address. You "
                                  "can connect to several consoles at once and link them "
                                  "so they move together."),
                   this);
    text->setObjectName(QStringLiteral("text"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignHCenter);
    text->setFont(Theme::textFont(Theme::TextStyle::body, this));
    // A centred wrapped label is given its hint's height, which cuts lines: size it for its text.
    // The detail column is always wider than this.
    text->setFixedWidth(textWidth);
    text->setFixedHeight(text->heightForWidth(textWidth));
    Theme::setTextColor(text, Theme::secondaryText());
    layout->addWidget(text, 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_scan = new QPushButton(QStringLiteral("Scan Network"), this);
    m_scan->setAutoDefault(false);
    m_add = new QPushButton(QStringLiteral("Add by IP…"), this);
    makeDefaultButton(m_add, this);
    buttons->addWidget(m_scan);
    buttons->addWidget(m_add);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(1);

    // Ignored by the scanner while a scan runs, so this button stays enabled.
    connect(m_scan, &QPushButton::clicked, this, [&model] { model.discovery().scan(); });
    connect(m_add, &QPushButton::clicked, this, [&model] { model.setShowAddSheet(true); });
}

} // namespace x32::ui
