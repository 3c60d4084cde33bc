#include "X32UI/views/ConsoleEditor.h"

#include "X32UI/controls/Theme.h"
#include "X32UI/models/AppModel.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace x32::ui {

namespace {
constexpr int spacing = 14;
constexpr int padding = 20;
} // namespace

ConsoleEditor::ConsoleEditor(AppModel& model, X32Console* console, QWidget* parent)
    : QDialog(parent)
    , m_model(model)
    , m_editor(console) {
    setWindowModality(Qt::WindowModal);
    setObjectName(QStringLiteral("consoleEditor"));
    const QString title =
        m_editor.isEditing() ? QStringLiteral("Edit Console") : QStringLiteral("Add Console");
    setWindowTitle(title);
    setFixedWidth(sheetWidth);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(spacing);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("title"));
    QFont headingFont = Theme::textFont(Theme::TextStyle::title2, this);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    layout->addWidget(heading);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_name = new QLineEdit(m_editor.name, this);
    m_name->setPlaceholderText(QStringLiteral("FOH, Monitors…"));
    m_address = new QLineEdit(m_editor.address, this);
    m_address->setPlaceholderText(QStringLiteral("192.168.1.50"));
    m_port = new QLineEdit(m_editor.portText, this);
    form->addRow(QStringLiteral("Name"), m_name);
    form->addRow(QStringLiteral("IP address"), m_address);
    form->addRow(QStringLiteral("Port"), m_port);
    layout->addLayout(form);

    auto* note =
        new QLabel(QStringLiteral("Find the console's IP under Setup › Network on the X32. "
                                  "UDP port 10023 is the X32/M32 default."),
                   this);
    note->setObjectName(QStringLiteral("note"));
    note->setWordWrap(true);
    note->setFont(Theme::textFont(Theme::TextStyle::caption, this));
    Theme::setTextColor(note, Theme::secondaryText());
    note->setFixedWidth(sheetWidth - 2 * padding);
    layout->addWidget(note);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setAutoDefault(false);
    // "&&" shows one ampersand: a single one would mark a mnemonic.
    m_confirm = new QPushButton(
        m_editor.isEditing() ? QStringLiteral("Save") : QStringLiteral("Add && Connect"), this);
    m_confirm->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);

    // Escape rejects through QDialog itself; Return presses the default button only while enabled.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &ConsoleEditor::commit);
    for (QLineEdit* field : {m_name, m_address, m_port})
        connect(field, &QLineEdit::textChanged, this, &ConsoleEditor::textsEdited);
    textsEdited();
}

void ConsoleEditor::textsEdited() {
    m_editor.name = m_name->text();
    m_editor.address = m_address->text();
    m_editor.portText = m_port->text();
    m_confirm->setEnabled(m_editor.parsed().has_value());
}

void ConsoleEditor::commit() {
    if (!m_editor.parsed()) return;
    m_editor.commit(m_model);
    accept();
}

} // namespace x32::ui
