#pragma once

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

class QLabel;

namespace x32::ui {

class AppModel;

// The content of a console's own window: its mixer screen without the pop-out button, or
// "This console was removed." once the console is gone. The window's title follows the console's
// name.
class ConsoleWindowView : public QWidget {
    Q_OBJECT

public:
    // The least size, or what the mixer screen's tools need where that is more.
    static constexpr QSize minimumContent{760, 520};

    ConsoleWindowView(AppModel& model, std::optional<QUuid> id, QWidget* parent = nullptr);

    // The console's name; "Console" without a console.
    QString title() const { return m_title; }
    // The mixer screen, or null once the console is gone.
    QWidget* mixerScreen() const { return m_mixer.data(); }
    // The removal notice, or null while the console is there.
    QLabel* removedNotice() const { return m_removed; }

    QSize minimumSizeHint() const override;

signals:
    void titleChanged(const QString& title);

private:
    void follow();
    void showRemoved();

    AppModel& m_model;
    std::optional<QUuid> m_id;
    QString m_title;
    QPointer<QWidget> m_mixer;
    QLabel* m_removed = nullptr;
};

} // namespace x32::ui
