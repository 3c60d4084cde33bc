#pragma once

#include "X32UI/models/ConsoleEditorModel.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace x32 {
class X32Console;
}

namespace x32::ui {

class AppModel;

// The sheet in which a console is added by address ("Add Console") or a saved one is renamed or
// moved to another address ("Edit Console"). The texts stay in the sheet until the confirm button
// applies them; Cancel and Escape close it with nothing changed. Shown window-modal over its
// parent's window, 400 px wide.
class ConsoleEditor : public QDialog {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 400;

    // Edit mode for a console, add mode for none.
    ConsoleEditor(AppModel& model, X32Console* console, QWidget* parent);

    const ConsoleEditorModel& editor() const { return m_editor; }
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* addressField() const { return m_address; }
    QLineEdit* portField() const { return m_port; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* confirmButton() const { return m_confirm; }

private:
    void textsEdited();
    void commit();

    AppModel& m_model;
    ConsoleEditorModel m_editor;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_port = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_confirm = nullptr;
};

} // namespace x32::ui
