#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class QGraphicsDropShadowEffect;

namespace x32::ui {

// The small lit push button of the mixer and the channel editor. It never changes its own on
// state: the owner passes the model's state in and reacts to the action.
class LitButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int buttonHeight = 20;

    explicit LitButton(QWidget* parent = nullptr);
    // Without `width` the button takes all the width its layout offers.
    LitButton(const QString& title, bool isOn, const QColor& color, std::optional<int> width,
              std::function<void()> action, QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    void setTitle(const QString& title);
    bool isOn() const { return m_isOn; }
    void setOn(bool on);
    const QColor& color() const { return m_color; }
    void setColor(const QColor& color);
    void setFixedWidthOption(std::optional<int> width);
    // Runs on every click.
    void setAction(std::function<void()> action) { m_action = std::move(action); }
    // What the button stands for to assistive technology; all kinds look alike. A toggle (the
    // default) is checked while lit, an option is one of a row of choices, an action only acts.
    enum class Kind { toggle, option, action };
    Kind kind() const { return m_kind; }
    void setKind(Kind kind) { m_kind = kind; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateGlow();

    QString m_title;
    bool m_isOn = false;
    QColor m_color;
    std::optional<int> m_width;
    std::function<void()> m_action;
    Kind m_kind = Kind::toggle;
    // The glow spills over the button's edge, which only an effect may paint.
    QGraphicsDropShadowEffect* m_glow;
};

} // namespace x32::ui
