#pragma once

#include "X32UI/controls/HoverControlRouter.h"
#include "X32UI/controls/HoverHighlight.h"
#include "X32UI/controls/RelativeDrag.h"

#include <QWidget>

#include <functional>

namespace x32::ui {

// What the fader and the pan share: a value 0…1 drawn as the owner passes it in, a relative drag
// along one axis with a fine factor under Shift or Alt, a double-click back to the default, every
// new value reported through onChange, and hover reports to the router with its highlight.
class ContinuousControl : public QWidget {
    Q_OBJECT
public:
    ~ContinuousControl() override;

    float value() const { return m_value; }
    void setValue(float value);
    const HoverID& hoverID() const { return m_highlight.id(); }
    void setHoverID(const HoverID& id);
    // The model's value at the moment of the call; the router steps from it.
    void setRead(std::function<float()> read) { m_read = std::move(read); }
    // Toggles the mute of the strip the control belongs to.
    void setToggleMute(std::function<void()> toggleMute) { m_toggleMute = std::move(toggleMute); }
    void setOnChange(std::function<void(float)> onChange) { m_onChange = std::move(onChange); }

    // What the hover router acts on while the pointer is over this control.
    HoverControlRouter::Target hoverTarget();

protected:
    struct Behaviour {
        float defaultValue;
        qreal fineFactor;
        float lineStep;
    };
    ContinuousControl(Behaviour behaviour, QWidget* parent);

    // The rectangle that takes the pointer, in widget coordinates.
    virtual QRectF pointerRect() const { return rect(); }
    // The drag's translation along the axis that raises the value.
    virtual qreal alongAxis(QPointF translation) const = 0;
    // The movement that covers the whole range.
    virtual qreal dragLength() const = 0;
    // The length trackpad scrolling is measured against.
    virtual qreal hoverTravel() const = 0;
    virtual void valueChanged() {}

    const HoverHighlight& highlight() const { return m_highlight; }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void report(float value) const;
    // Takes the hover when the pointer, at `at` in this control's coordinates, is over the part
    // that takes it and the control can be worked.
    void hoverIfOver(QPointF at);
    // The same where Qt last saw the pointer over this control, without a pointer event to say
    // where: asks the window system for the pointer's place.
    void hoverIfStillOver();

    Behaviour m_behaviour;
    float m_value;
    std::function<float()> m_read;
    std::function<void()> m_toggleMute;
    std::function<void(float)> m_onChange;
    RelativeDrag m_drag;
    HoverHighlight m_highlight;
};

} // namespace x32::ui
