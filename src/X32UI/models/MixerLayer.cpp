#include "X32UI/models/MixerLayer.h"

#include "X32Kit/console/X32Console.h"

namespace x32::ui::MixerLayers {

namespace {

struct Names {
    const char16_t* title;
    const char16_t* sectionTitle;
};
constexpr Names names[] = {
    {u"Ch 1\u201316", u"Inputs 1\u201316"},     {u"Ch 17\u201332", u"Inputs 17\u201332"},
    {u"Aux / FX", u"Aux In \u00b7 FX Returns"}, {u"Bus 1\u201316", u"Mix Buses"},
    {u"Mtx / Mono", u"Matrix \u00b7 Mono"},     {u"DCA", u"DCA Groups"},
};

} // namespace

QString title(MixerLayer layer) {
    return QString::fromUtf16(names[static_cast<int>(layer)].title);
}

std::optional<MixerLayer> fromTitle(const QString& text) {
    for (MixerLayer layer : all)
        if (title(layer) == text) return layer;
    return std::nullopt;
}

QString sectionTitle(MixerLayer layer) {
    return QString::fromUtf16(names[static_cast<int>(layer)].sectionTitle);
}

std::vector<StripState*> strips(MixerLayer layer, const X32Console& console) {
    const auto& ch = console.channels();
    switch (layer) {
    case MixerLayer::inputs1:
        return {ch.begin(), ch.begin() + 16};
    case MixerLayer::inputs2:
        return {ch.begin() + 16, ch.end()};
    case MixerLayer::auxFx: {
        std::vector<StripState*> out(console.auxIns());
        out.insert(out.end(), console.fxReturns().begin(), console.fxReturns().end());
        return out;
    }
    case MixerLayer::buses:
        return console.buses();
    case MixerLayer::matrix: {
        std::vector<StripState*> out(console.matrices());
        out.push_back(console.mono());
        return out;
    }
    case MixerLayer::dca:
        break;
    }
    return console.dcas();
}

} // namespace x32::ui::MixerLayers
