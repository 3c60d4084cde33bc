#pragma once

#include "X32UI/models/MixerLayer.h"

#include <QWidget>

#include <array>

class QAbstractButton;

namespace x32::ui {

// The control bar's section picker: one segment per mixer layer, titled with the layer's picker
// title. It shows the selection it is given and reports a choice; it never selects on its own, so
// the highlight can follow the scroll spy.
class SectionPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxWidth = 520;
    static constexpr int height = 22;

    explicit SectionPicker(QWidget* parent = nullptr);

    MixerLayer selected() const { return m_selected; }
    void setSelected(MixerLayer layer);
    QAbstractButton* segment(MixerLayer layer) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void chosen(MixerLayer layer);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Each segment title's width in the segments' font.
    std::array<int, 6> titleWidths() const;
    // All titles side by side, each with `padding` either side.
    int widthFor(int padding) const;

    std::array<QAbstractButton*, 6> m_segments{};
    MixerLayer m_selected = MixerLayer::inputs1;
};

} // namespace x32::ui
