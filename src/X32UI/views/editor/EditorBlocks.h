#pragma once

#include "X32Kit/model/ProcParam.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace x32 {
class StripState;
class X32Console;
} // namespace x32

namespace x32::ui {

class EditorCard;
class LitButton;
class ParamSlider;

// The controls the channel editor is built from, each bound to one parameter of the edited strip:
// it draws the value the strip's processing state holds and sends every change through the
// console's setProcessing. Nothing here keeps a copy of a value; refresh() redraws every control
// from the state, and runs whenever the state announces a change.
class EditorBlocks : public QObject {
    Q_OBJECT
public:
    static constexpr int captionWidth = 66;

    EditorBlocks(StripState& strip, X32Console& console, QObject* parent = nullptr);

    StripState& strip() const { return m_strip; }
    X32Console& console() const { return m_console; }
    float value(const ProcParam& param) const;
    void set(const ProcParam& param, float value) const;

    // A slider showing the stored value that sends what it is dragged to.
    ParamSlider* row(const ProcParam& param, const QColor& tint);
    // A lit button on a switch parameter: lit while on, sends 0 when drawn on and 1 when off.
    LitButton* toggle(const QString& title, const ProcParam& param, const QColor& color);
    // One lit button per label, 2 px apart: button i is lit while the stored value rounds to i and
    // sends i when clicked, also when it is already lit.
    QWidget* segmented(const ProcParam& param, const QStringList& labels, int width);
    // A card switched by `on`: its ON/OFF button and its dimming follow the stored state.
    EditorCard* enabledCard(const QString& title, const ProcParam& on);
    // Caption in the sliders' caption column, then the content, then flexible space.
    QWidget* labeled(const QString& caption, QWidget* content);

    // A picker's view of a choice parameter.
    struct ChoiceBinding {
        std::function<std::optional<int>()> get;
        std::function<void(int)> set;
    };
    ChoiceBinding choiceBinding(const ProcParam& param);

    // Runs `update` now and at every refresh.
    void bind(std::function<void()> update);
    // Draws `widget` at the opacity `of` gives, now and at every refresh.
    void dim(QWidget* widget, std::function<qreal()> of);
    void refresh();

private:
    StripState& m_strip;
    X32Console& m_console;
    std::vector<std::function<void()>> m_bindings;
};

} // namespace x32::ui
