#pragma once

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace x32 {
class StripState;
class X32Console;
} // namespace x32

namespace x32::ui {

// The six sections of the mixer screen, in screen order. Main LR is in none: it has the master
// column.
enum class MixerLayer { inputs1, inputs2, auxFx, buses, matrix, dca };

namespace MixerLayers {

inline constexpr std::array<MixerLayer, 6> all{MixerLayer::inputs1, MixerLayer::inputs2,
                                               MixerLayer::auxFx,   MixerLayer::buses,
                                               MixerLayer::matrix,  MixerLayer::dca};

// The section picker's segment title ("Ch 1–16", …, "DCA"); it also names the layer.
QString title(MixerLayer layer);
// The layer a picker title names; none for any other text.
std::optional<MixerLayer> fromTitle(const QString& title);
// The section header ("Inputs 1–16", …), drawn in capitals.
QString sectionTitle(MixerLayer layer);
// The strips the section shows, in screen order.
std::vector<StripState*> strips(MixerLayer layer, const X32Console& console);

} // namespace MixerLayers

} // namespace x32::ui
