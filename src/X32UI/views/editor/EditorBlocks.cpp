#include "X32UI/views/editor/EditorBlocks.h"

#include "X32Kit/console/X32Console.h"
#include "X32UI/controls/LitButton.h"
#include "X32UI/controls/ParamSlider.h"
#include "X32UI/controls/Theme.h"
#include "X32UI/views/editor/EditorCard.h"
#include "X32UI/views/editor/StoredOption.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace x32::ui {

EditorBlocks::EditorBlocks(StripState& strip, X32Console& console, QObject* parent)
    : QObject(parent)
    , m_strip(strip)
    , m_console(console) {
    ProcessingState& proc = strip.processing();
    connect(&proc, &ProcessingState::valuesChanged, this, &EditorBlocks::refresh);
    connect(&proc, &ProcessingState::headampChanged, this, &EditorBlocks::refresh);
    connect(&proc, &ProcessingState::isLoadedChanged, this, &EditorBlocks::refresh);
}

float EditorBlocks::value(const ProcParam& param) const {
    return m_strip.processing().value(param);
}

void EditorBlocks::set(const ProcParam& param, float value) const {
    m_console.setProcessing(m_strip, param, value);
}

ParamSlider* EditorBlocks::row(const ProcParam& param, const QColor& tint) {
    auto* slider =
        new ParamSlider(param, value(param), tint, [this, param](float v) { set(param, v); });
    bind([this, slider, param] { slider->setValue(value(param)); });
    return slider;
}

LitButton* EditorBlocks::toggle(const QString& title, const ProcParam& param, const QColor& color) {
    auto* button = new LitButton(title, false, color, std::nullopt, {});
    // Decided by what the button shows at the click, which is the stored state.
    button->setAction([this, button, param] { set(param, button->isOn() ? 0.0f : 1.0f); });
    bind([this, button, param] { button->setOn(m_strip.processing().isOn(param)); });
    return button;
}

QWidget* EditorBlocks::segmented(const ProcParam& param, const QStringList& labels, int width) {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    std::vector<LitButton*> buttons;
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new LitButton(
            labels[i], false, Theme::sends(), width, [this, param, i] { set(param, float(i)); },
            box);
        button->setKind(LitButton::Kind::option);
        button->setAccessibleName(param.label + u' ' + labels[i]);
        layout->addWidget(button);
        buttons.push_back(button);
    }
    bind([this, buttons, param] {
        const std::optional<int> lit = storedOption(value(param));
        for (std::size_t i = 0; i < buttons.size(); ++i)
            buttons[i]->setOn(lit == int(i));
    });
    return box;
}

EditorCard* EditorBlocks::enabledCard(const QString& title, const ProcParam& on) {
    auto* card = new EditorCard(title);
    card->setToggle([this, card, on] { set(on, card->isOn().value_or(false) ? 0.0f : 1.0f); });
    bind([this, card, on] { card->setOn(m_strip.processing().isOn(on)); });
    return card;
}

QWidget* EditorBlocks::labeled(const QString& caption, QWidget* content) {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* label = new QLabel(caption, box);
    label->setFont(Theme::font(11, QFont::Normal, label));
    Theme::setTextColor(label, Theme::secondaryText());
    label->setFixedWidth(captionWidth);
    layout->addWidget(label);
    layout->addWidget(content);
    layout->addStretch(0);
    return box;
}

EditorBlocks::ChoiceBinding EditorBlocks::choiceBinding(const ProcParam& param) {
    return {[this, param] { return storedOption(value(param)); },
            [this, param](int i) { set(param, float(i)); }};
}

void EditorBlocks::bind(std::function<void()> update) {
    update();
    m_bindings.push_back(std::move(update));
}

void EditorBlocks::dim(QWidget* widget, std::function<qreal()> of) {
    bind([widget, of = std::move(of)] { setOpacity(widget, of()); });
}

void EditorBlocks::refresh() {
    for (const auto& update : m_bindings)
        update();
}

} // namespace x32::ui
