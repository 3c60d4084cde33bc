#include "X32UI/controls/DefaultButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace x32::ui {

namespace {

bool isPlainReturn(const QKeyEvent& e) {
    const Qt::KeyboardModifiers modifiers = e.modifiers() & ~Qt::KeypadModifier;
    return (e.key() == Qt::Key_Return || e.key() == Qt::Key_Enter) && modifiers == Qt::NoModifier;
}

// Buttons, lists, pickers, fields and sliders can be reached with Tab; panels and backgrounds that
// take the focus on a click only cannot.
bool takesKeys(const QWidget& widget) {
    return (widget.focusPolicy() & Qt::TabFocus) != 0;
}

bool canPress(const QAbstractButton* button) {
    return button && button->isVisible() && button->isEnabled();
}

// Sees a Return once it has climbed unclaimed to its window, before the window itself does. Key
// presses climb from the focus through its parents until one accepts them; a list acts on Return
// and still hands it on, so the focus, not the path, says who the key was meant for.
class ReturnKeyRule final : public QObject {
    Q_OBJECT
public:
    static ReturnKeyRule& shared() {
        static ReturnKeyRule rule;
        return rule;
    }

    void add(QPushButton* button, QWidget* panel) {
        if (!m_installed && QCoreApplication::instance()) {
            QCoreApplication::instance()->installEventFilter(this);
            m_installed = true;
        }
        m_panels.push_back({panel, button});
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        auto* window = static_cast<QWidget*>(watched);
        const auto& key = *static_cast<QKeyEvent*>(event);
        if (!window->isWindow() || !isPlainReturn(key)) return false;
        std::erase_if(m_panels, [](const Panel& p) { return !p.panel || !p.button; });
        if (std::none_of(m_panels.begin(), m_panels.end(),
                         [&](const Panel& p) { return p.panel->window() == window; }))
            return false;
        QAbstractButton* target = answering(window);
        if (target && !key.isAutoRepeat()) target->click();
        return true;
    }

private:
    struct Panel {
        QPointer<QWidget> panel;
        QPointer<QPushButton> button;
    };

    QAbstractButton* answering(QWidget* window) const {
        QWidget* focus = QApplication::focusWidget();
        if (focus && focus->window() != window) focus = nullptr;
        if (auto* button = qobject_cast<QAbstractButton*>(focus))
            return button->isEnabled() ? button : nullptr;
        for (const Panel& p : m_panels)
            if (focus && (focus == p.panel || p.panel->isAncestorOf(focus)))
                return !takesKeys(*focus) && canPress(p.button) ? p.button.data() : nullptr;
        if (focus && takesKeys(*focus)) return nullptr;
        QPushButton* only = nullptr;
        for (const Panel& p : m_panels) {
            if (p.panel->window() != window || !canPress(p.button)) continue;
            if (only) return nullptr;
            only = p.button;
        }
        return only;
    }

    std::vector<Panel> m_panels;
    bool m_installed = false;
};

} // namespace

void makeDefaultButton(QPushButton* button, QWidget* panel) {
    button->setDefault(true);
    if (panel->focusPolicy() == Qt::NoFocus) panel->setFocusPolicy(Qt::ClickFocus);
    ReturnKeyRule::shared().add(button, panel);
}

} // namespace x32::ui

#include "DefaultButton.moc"
