#include "X32UI/views/ScenesPopover.h"

#include "X32Kit/console/X32Console.h"
#include "X32UI/controls/ElidedLabel.h"
#include "X32UI/controls/SymbolLabel.h"
#include "X32UI/controls/TextLabel.h"
#include "X32UI/controls/Theme.h"
#include "X32UI/models/AppModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace x32::ui {

namespace {

constexpr int padding = 14;
constexpr int spacing = 8;

QString twoDigits(int number) {
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

QLabel* textLabel(const QString& text, Theme::TextStyle style, const QColor& color,
                  QWidget* parent) {
    return TextLabel::plain(text, Theme::textFont(style, parent), color, parent);
}

} // namespace

ScenesPopover::ScenesPopover(X32Console& console, AppModel* model, QWidget* parent)
    : Popover(parent)
    , m_console(console)
    , m_model(model) {
    setObjectName(QStringLiteral("scenesPopover"));
    QWidget* panel = content();
    panel->setFixedWidth(panelWidth);
    auto* stack = new QVBoxLayout(panel);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(spacing);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(
        textLabel(QStringLiteral("Scenes"), Theme::TextStyle::headline, Theme::grey(1.0), panel));
    header->addStretch(1);
    m_current = textLabel(QString(), Theme::TextStyle::caption, Theme::secondaryText(), panel);
    m_current->setObjectName(QStringLiteral("current"));
    header->addWidget(m_current);
    stack->addLayout(header);

    auto* empty = textLabel(QStringLiteral("No named scenes found on this console."),
                            Theme::TextStyle::callout, Theme::secondaryText(), panel);
    empty->setObjectName(QStringLiteral("empty"));
    empty->setContentsMargins(0, 20, 0, 20);
    m_emptyText = empty;
    stack->addWidget(m_emptyText);

    m_scroll = new QScrollArea(panel);
    m_scroll->setObjectName(QStringLiteral("sceneList"));
    m_scroll->setFixedHeight(listHeight);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    // The rows stand on the panel itself.
    QPalette clear = m_scroll->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    m_scroll->setPalette(clear);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_rows = new QWidget;
    m_rows->setAutoFillBackground(false);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 4, 0);
    m_rowsLayout->setSpacing(2);
    m_rowsLayout->addStretch(1);
    m_scroll->setWidget(m_rows);
    stack->addWidget(m_scroll);

    m_linkedNote = new QWidget(panel);
    m_linkedNote->setObjectName(QStringLiteral("linkedNote"));
    auto* note = new QHBoxLayout(m_linkedNote);
    note->setContentsMargins(0, 0, 0, 0);
    note->setSpacing(4);
    note->addWidget(new SymbolLabel(QStringLiteral("link"), Theme::link(), 12, m_linkedNote));
    m_linkedText = textLabel(QString(), Theme::TextStyle::caption, Theme::link(), m_linkedNote);
    note->addWidget(m_linkedText);
    note->addStretch(1);
    stack->addWidget(m_linkedNote);

    connect(&m_console, &X32Console::sceneNamesChanged, this, &ScenesPopover::scheduleRebuild);
    connect(&m_console, &X32Console::currentSceneChanged, this, [this] {
        showCurrent();
        scheduleRebuild();
    });
    connect(&m_console, &X32Console::isLinkedChanged, this, &ScenesPopover::showLinkedNote);
    if (m_model) {
        connect(m_model, &AppModel::consolesChanged, this, &ScenesPopover::showLinkedNote);
        connect(m_model, &AppModel::changed, this, &ScenesPopover::showLinkedNote);
    }
    showCurrent();
    rebuild();
    showLinkedNote();
}

void ScenesPopover::showEvent(QShowEvent* event) {
    m_confirm.reset();
    // Names may have changed on the console since the last look.
    m_console.loadSceneNames();
    showCurrent();
    showLinkedNote();
    rebuild();
    Popover::showEvent(event);
}

bool ScenesPopover::linkedToOthers() const {
    return m_console.isLinked() && m_model && m_model->linkedCount() > 1;
}

void ScenesPopover::showCurrent() {
    const std::optional<int> current = m_console.currentScene();
    m_current->setVisible(current.has_value());
    if (current) m_current->setText(QStringLiteral("Current: ") + twoDigits(*current));
}

void ScenesPopover::showLinkedNote() {
    const bool linked = linkedToOthers();
    if (linked)
        m_linkedText->setText(QStringLiteral("Linked: recalls on all %1 linked consoles.")
                                  .arg(m_model->linkedCount()));
    if (linked != m_linkedNote->isVisibleTo(this)) {
        m_linkedNote->setVisible(linked);
        if (isVisible()) refit();
    }
}

void ScenesPopover::scheduleRebuild() {
    // A load brings 100 names in quick succession: the list is built once for all of them.
    // A closed list is built when it opens.
    if (m_rebuildScheduled || !isVisible()) return;
    m_rebuildScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_rebuildScheduled = false;
        rebuild();
    });
}

void ScenesPopover::rebuild() {
    while (m_rowsLayout->count() > 1) {
        QLayoutItem* item = m_rowsLayout->takeAt(0);
        delete item->widget();
        delete item;
    }
    const SceneNameMap names = m_console.sceneNames();
    const std::optional<int> current = m_console.currentScene();
    int rows = 0;
    // The map is ordered by scene number.
    for (auto it = names.constBegin(); it != names.constEnd(); ++it) {
        if (it.value().isEmpty()) continue;
        const int scene = it.key();
        auto* row = new QWidget(m_rows);
        row->setObjectName(QStringLiteral("scene%1").arg(twoDigits(scene)));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 2, 0, 2);
        auto* number = new QLabel(twoDigits(scene), row);
        number->setObjectName(QStringLiteral("number"));
        number->setFont(Theme::monospaceFont(13, QFont::Normal, number));
        Theme::setTextColor(number, Theme::secondaryText());
        layout->addWidget(number);
        auto* name = TextLabel::elided(it.value(), Theme::textFont(Theme::TextStyle::body, row),
                                       Theme::grey(1.0), row);
        name->setObjectName(QStringLiteral("name"));
        layout->addWidget(name, 1);
        if (current == scene) {
            auto* check = new SymbolLabel(QStringLiteral("checkmark"), Theme::green(), 14, row);
            check->setObjectName(QStringLiteral("current"));
            layout->addWidget(check);
        }
        auto* recall = new QPushButton(QStringLiteral("Recall"), row);
        recall->setObjectName(QStringLiteral("recall"));
        recall->setAutoDefault(false);
        // A row button as wide as its title, not a dialog button's minimum width.
        recall->setFixedWidth(recall->fontMetrics().horizontalAdvance(recall->text()) + 24);
        connect(recall, &QPushButton::clicked, this, [this, scene] { askToRecall(scene); });
        layout->addWidget(recall);
        m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, row);
        ++rows;
    }
    const bool empty = rows == 0;
    if (empty != m_emptyText->isVisibleTo(this) || empty == m_scroll->isVisibleTo(this)) {
        m_emptyText->setVisible(empty);
        m_scroll->setVisible(!empty);
        if (isVisible()) refit();
    }
}

QString ScenesPopover::confirmationTitle(int scene) const {
    return QStringLiteral("Recall scene ") + twoDigits(scene) + QLatin1Char('?');
}

QString ScenesPopover::confirmationMessage() const {
    const QString target = linkedToOthers() ? QStringLiteral("every linked console")
                                            : TextLabel::elidedText(m_console.displayName(), this);
    return QStringLiteral("This replaces the current mix on ") + target + QLatin1Char('.');
}

void ScenesPopover::askToRecall(int scene) {
    m_confirm = scene;
    // Showing the dialog closes the popover (any new window does); the dialog belongs to the
    // window the popover was opened from.
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    auto* box = new QMessageBox(owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(confirmationTitle(scene));
    box->setText(confirmationTitle(scene));
    box->setInformativeText(confirmationMessage());
    // The message keeps to one line for a usual console name instead of wrapping at the width of
    // the short title.
    if (auto* message = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        message->setMinimumWidth(300);
    // The destructive role comes before the cancel role in every platform's button order, so
    // the recall stays first.
    QPushButton* recall =
        box->addButton(QStringLiteral("Recall Scene"), QMessageBox::DestructiveRole);
    recall->setObjectName(QStringLiteral("recallScene"));
    QPalette destructive = recall->palette();
    destructive.setColor(QPalette::ButtonText, Theme::red());
    recall->setPalette(destructive);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    box->setEscapeButton(cancel);
    // Return does not recall: replacing the mix on stage takes a deliberate click.
    box->setDefaultButton(cancel);
    connect(box, &QMessageBox::buttonClicked, this, [this, recall](QAbstractButton* button) {
        if (button == recall && m_confirm) m_console.recallScene(*m_confirm);
        m_confirm.reset();
    });
    connect(box, &QDialog::finished, this, [this] { m_confirm.reset(); });
    m_confirmation = box;
    box->open();
}

} // namespace x32::ui
