#pragma once

#include "X32UI/views/ConsoleEditor.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QSplitter;

namespace x32::ui {

class AppModel;
class SidebarView;

// The main window's content: the console sidebar beside the selected console's mixer screen
// (with its pop-out button), or the empty state while none is selected; and the add-console sheet
// while the model asks for it (closing the sheet clears the model's flag).
class RootView : public QWidget {
    Q_OBJECT

public:
    explicit RootView(AppModel& model, QWidget* parent = nullptr);
    ~RootView() override;

    // The least size, or what the sidebar and the mixer screen's tools need where that is more.
    static constexpr QSize minimumContent{1000, 600};
    QSize minimumSizeHint() const override;

    // Opens the window of a console (or brings it forward): the pop-out button and the sidebar's
    // "Open in New Window" ask through it.
    void setOpenWindow(std::function<void(const QUuid&)> openWindow);

    SidebarView* sidebar() const { return m_sidebar; }
    QSplitter* splitter() const { return m_splitter; }
    // The mixer screen or the empty state, whichever is shown.
    QWidget* detail() const { return m_detail.data(); }
    // The console whose mixer screen is shown; none with the empty state.
    std::optional<QUuid> shownConsole() const { return m_shownConsole; }
    ConsoleEditor* addSheet() const { return m_addSheet.data(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateDetail();
    void syncAddSheet();

    AppModel& m_model;
    std::function<void(const QUuid&)> m_openWindow;
    QSplitter* m_splitter = nullptr;
    SidebarView* m_sidebar = nullptr;
    QWidget* m_detailColumn = nullptr;
    QPointer<QWidget> m_detail;
    std::optional<QUuid> m_shownConsole;
    QPointer<ConsoleEditor> m_addSheet;
};

} // namespace x32::ui
