#include "X32Kit/console/LinkedChange.h"

#include "X32Kit/model/StripState.h"

namespace x32 {

namespace {

using Kind = LinkedChange::Kind;

LinkedChange ofStrip(Kind kind, const StripState& strip, float value) {
    LinkedChange change;
    change.kind = kind;
    change.strip = strip.kind();
    change.number = strip.index();
    change.value = value;
    return change;
}

LinkedChange numbered(Kind kind, int number, float value) {
    LinkedChange change;
    change.kind = kind;
    change.number = number;
    change.value = value;
    return change;
}

} // namespace

LinkedChange LinkedChange::fader(const StripState& strip, float value) {
    return ofStrip(Kind::fader, strip, value);
}

LinkedChange LinkedChange::send(const StripState& strip, int bus, float value) {
    LinkedChange change = ofStrip(Kind::send, strip, value);
    change.bus = bus;
    return change;
}

LinkedChange LinkedChange::pan(const StripState& strip, float value) {
    return ofStrip(Kind::pan, strip, value);
}

LinkedChange LinkedChange::on(const StripState& strip, bool value) {
    return ofStrip(Kind::on, strip, value ? 1 : 0);
}

LinkedChange LinkedChange::solo(const StripState& strip, bool value) {
    return ofStrip(Kind::solo, strip, value ? 1 : 0);
}

LinkedChange LinkedChange::muteGroup(int group, bool value) {
    return numbered(Kind::muteGroup, group, value ? 1 : 0);
}

LinkedChange LinkedChange::clearSolos() {
    return numbered(Kind::clearSolos, 0, 0);
}

LinkedChange LinkedChange::recallScene(int scene) {
    return numbered(Kind::recallScene, scene, 0);
}

LinkedChange LinkedChange::processing(const StripState& strip, const ProcParam& param,
                                      float value) {
    LinkedChange change = ofStrip(Kind::processing, strip, value);
    change.param = param;
    return change;
}

LinkedChange LinkedChange::headampGain(const StripState& strip, float value) {
    return ofStrip(Kind::headampGain, strip, value);
}

bool LinkedChange::sameTarget(const LinkedChange& other) const {
    if (kind != other.kind) return false;
    switch (kind) {
    case Kind::clearSolos:
    case Kind::recallScene:
        return true;
    case Kind::muteGroup:
        return number == other.number;
    case Kind::send:
        return strip == other.strip && number == other.number && bus == other.bus;
    case Kind::processing:
        return strip == other.strip && number == other.number && param && other.param &&
               param->key == other.param->key;
    case Kind::fader:
    case Kind::pan:
    case Kind::on:
    case Kind::solo:
    case Kind::headampGain:
        return strip == other.strip && number == other.number;
    }
    return false;
}

} // namespace x32
