#pragma once

#include "X32UI/controls/Popover.h"

#include <QPointer>

#include <optional>

class QLabel;
#include <QMessageBox>
class QScrollArea;
class QVBoxLayout;

namespace x32 {
class X32Console;
}

namespace x32::ui {

class AppModel;

// The console's named scenes, opened from the control bar's "Scenes" button. Each showing asks
// the console for its scene names again; "Recall" asks for a confirmation before the scene is
// recalled (on every linked console when this one is linked: the application model mirrors it).
class ScenesPopover : public Popover {
    Q_OBJECT
public:
    static constexpr int panelWidth = 340;
    static constexpr int listHeight = 260;

    // `model` may be null: the console then counts as unlinked.
    ScenesPopover(X32Console& console, AppModel* model, QWidget* parent = nullptr);

    // The scene waiting for confirmation, if any.
    std::optional<int> confirm() const { return m_confirm; }
    // Asks for confirmation of recalling `scene`, as the row's "Recall" button does.
    void askToRecall(int scene);
    // The open confirmation, while there is one.
    QMessageBox* confirmation() const { return m_confirmation; }

    // "Recall scene 07?" and "This replaces the current mix on …." for a scene.
    QString confirmationTitle(int scene) const;
    QString confirmationMessage() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool linkedToOthers() const;
    void scheduleRebuild();
    void rebuild();
    void showCurrent();
    void showLinkedNote();

    X32Console& m_console;
    QPointer<AppModel> m_model;
    QLabel* m_current;
    QWidget* m_emptyText;
    QScrollArea* m_scroll;
    QWidget* m_rows;
    QVBoxLayout* m_rowsLayout;
    QWidget* m_linkedNote;
    QLabel* m_linkedText;
    std::optional<int> m_confirm;
    QPointer<QMessageBox> m_confirmation;
    bool m_rebuildScheduled = false;
};

} // namespace x32::ui
