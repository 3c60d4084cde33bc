#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

namespace x32::ui {

// The coloured name label at the top of a mixer strip, imitating the console's scribble strip.
// It has no action of its own; its owner attaches the click.
class ScribbleStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int stripHeight = 36;
    static constexpr qreal fontSize = 26.25;
    static constexpr qreal minimumScale = 0.35;

    // The three colours of a console colour number 0–15: 0–7 coloured, 8–15 inverted.
    struct Look {
        QColor background;
        QColor letters;
        QColor outline;
    };
    static Look look(int colorNumber);
    // "name", or "name — hint".
    static QString toolTipText(const QString& name, const std::optional<QString>& hint);

    explicit ScribbleStrip(QWidget* parent = nullptr);
    ScribbleStrip(const QString& name, int color, std::optional<QString> hint,
                  QWidget* parent = nullptr);

    const QString& name() const { return m_name; }
    void setName(const QString& name);
    int color() const { return m_color; }
    void setColor(int color);
    const std::optional<QString>& hint() const { return m_hint; }
    void setHint(std::optional<QString> hint);

    // The font the name is drawn in at the given width: shrunk until the name fits as drawn, down
    // to 35 %.
    QFont fittedFont(qreal width) const;
    // The text drawn at the given width: the whole name, or the name cut off with an ellipsis
    // when it does not fit even at 35 %.
    QString drawnText(qreal width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString drawnText(const QFont& font, qreal width) const;
    void updateToolTip();

    QString m_name;
    int m_color = 0;
    std::optional<QString> m_hint;
};

} // namespace x32::ui
