#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace x32::ui {

class LitButton;

// The frame of one section of the channel editor: the title in capitals, an ON/OFF button for a
// section that can be switched, and the section's rows, dimmed while the section is off and still
// operable.
class EditorCard : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal dimmedOpacity = 0.55;

    explicit EditorCard(const QString& title, QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    // Absent for a card without a switch. The ON/OFF button shows only with both a state and a
    // toggle.
    void setOn(std::optional<bool> isOn);
    std::optional<bool> isOn() const { return m_isOn; }
    void setToggle(std::function<void()> toggle);
    // Null while the card has no switch.
    LitButton* switchButton() const;

    // The rows, stacked 6 px apart; add rows here.
    QWidget* content() const { return m_content; }
    QVBoxLayout* rows() const { return m_rows; }
    void addRow(QWidget* row);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateSwitch();

    QString m_title;
    std::optional<bool> m_isOn;
    std::function<void()> m_toggle;
    LitButton* m_switch;
    QWidget* m_content;
    QVBoxLayout* m_rows;
};

// Draws a widget and its children at an opacity (1 removes the effect). A widget carrying its own
// effect (a lit button's glow) must be wrapped first.
void setOpacity(QWidget* widget, qreal opacity);
qreal opacity(const QWidget* widget);

} // namespace x32::ui
