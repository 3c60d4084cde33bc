#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;

namespace x32 {
class StripState;
class X32Console;
} // namespace x32

namespace x32::ui {

class FaderControl;
class LitButton;
class MeterView;
class PanControl;
class ScribbleStrip;

// One mixer strip, the same view for every strip kind: short label, scribble strip, pan (or an
// empty row where the kind has none), solo and mute, the fader with its meter and the level as
// text. Every action goes to the strip's own console through its setters.
//
// The view follows its strip's signals and repaints only the part that changed: a fader move
// repaints the fader and the level text, a meter frame the meter. The fader, pan, meter and level
// text paint the strip's fill under themselves, so their repaints never reach the strip behind.
class ChannelStripView : public QWidget {
    Q_OBJECT
public:
    static constexpr int defaultWidth = 72;
    static constexpr qreal cornerRadius = 7;
    static QString editorHint() { return QStringLiteral("click to edit EQ, dynamics and preamp"); }

    // Vertical geometry of a strip of a given size, in the strip's coordinates.
    struct Layout {
        Layout(QSize size, qreal labelHeight, bool stereoMeter, bool hasMeter);
        QRect label;
        QRect scribble;
        QRect panRow; // the 10-px row, also where the pan's slider lies
        QRect solo;
        QRect mute;
        QRect fader;
        QRect meter; // empty without a meter
        QRect levelText;
    };

    // `sendBus` 1…16 puts the strip's send level to that bus on the fader (channels, aux inputs
    // and FX returns only). Without `onSelect` the strip cannot be selected.
    ChannelStripView(StripState& strip, X32Console& console, std::optional<int> sendBus = {},
                     int width = defaultWidth, bool isSelected = false,
                     std::function<void()> onSelect = {}, QWidget* parent = nullptr);
    ~ChannelStripView() override;

    StripState& strip() const { return m_strip; }
    X32Console& console() const { return m_console; }
    const std::optional<int>& sendBus() const { return m_sendBus; }
    void setSendBus(std::optional<int> bus);
    bool isSelected() const { return m_isSelected; }
    void setSelected(bool selected);
    bool isSelectable() const;

    // The fader shows the send level to sendBus.
    bool isSendsMode() const;
    // The value on the fader now: the send level in sends mode, else the fader.
    float liveFaderValue() const;
    // "<console id>/<strip id>/<control>/<send bus or 0>": the control's identity for the hover
    // router; a fader showing bus 3's sends is another control than the same fader on the main mix.
    QString hoverKey(const QString& control) const;
    QString levelText() const;
    // "Ch 01 Kick", or "Ch 01" while the strip has no name: how a screen reader names the strip
    // and, followed by the control ("Ch 01 Kick fader"), each of its controls.
    QString spokenName() const;
    // The strip's fill, with the red tint while muted: what the controls paint under themselves.
    QColor fillColor() const;

    // The context menu's entries, in order.
    void fillContextMenu(QMenu& menu);

    // The parts, for the window's wiring and for tests.
    ScribbleStrip* scribbleStrip() const { return m_scribble; }
    PanControl* panControl() const { return m_pan; }
    LitButton* soloButton() const { return m_soloButton; }
    LitButton* muteButton() const { return m_muteButton; }
    FaderControl* faderControl() const { return m_fader; }
    MeterView* meterView() const { return m_meter; }
    QWidget* levelTextView() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bindStrip();
    void setLive(float value);
    void toggleMute();
    void refreshFaderRow();
    void refreshHint();
    void refreshHoverKeys();
    void refreshMuted();
    void refreshAccessibleNames();
    void layoutParts();
    qreal labelHeight() const;

    StripState& m_strip;
    X32Console& m_console;
    std::optional<int> m_sendBus;
    int m_width;
    bool m_isSelected;
    std::function<void()> m_onSelect;
    bool m_muted = false;

    ScribbleStrip* m_scribble = nullptr;
    PanControl* m_pan = nullptr; // none for kinds without a pan
    LitButton* m_soloButton = nullptr;
    LitButton* m_muteButton = nullptr;
    FaderControl* m_fader = nullptr;
    MeterView* m_meter = nullptr; // none for a DCA
    class LevelText;
    LevelText* m_levelText = nullptr;
    bool m_scribblePressed = false;
};

} // namespace x32::ui
