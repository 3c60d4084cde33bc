#pragma once

#include "X32Kit/model/ProcParam.h"
#include "X32Kit/osc/OSC.h"
#include "x32sim/SimMeters.h"

#include <QHash>
#include <QString>

#include <array>
#include <map>
#include <optional>
#include <random>
#include <vector>

namespace x32 {

// The state of a simulated console and what it does with values: every address the application
// mirrors, with sensible initial values, the console's value steps, stored scenes and the two
// actions. No I/O and no threads; X32Sim runs it on its queue.
class SimConsole {
public:
    static constexpr int sceneSlots = 100;
    static constexpr int nameLength = 12; // characters of a scribble-strip name

    SimConsole();

    bool contains(const QString& address) const;
    // The current value, in the argument kind the console answers with.
    std::optional<OSCArgument> value(const QString& address) const;

    // A client's write: the value the console now holds (quantized to its steps), or absent when
    // the address is unknown, read-only, or the argument does not fit.
    std::optional<OSCArgument> write(const QString& address, const OSCArgument& argument);
    // A change made on the console itself: like write(), but also read-only addresses (headamp
    // index, current scene, scene names) can be changed.
    std::optional<OSCArgument> setOnConsole(const QString& address, const OSCArgument& argument);

    // "/-action/clearsolo": the solo messages of the strips that were soloed.
    std::vector<OSCMessage> clearSolos();
    // "/-action/goscene": the changed values (the current scene included), or absent when the
    // slot holds no scene.
    std::optional<std::vector<OSCMessage>> recallScene(int slot);
    // Something an engineer might do at the desk: nudge a fader, mute or unmute, pan.
    OSCMessage randomChange(std::mt19937& random);

    // The selected strip, console numbering 0–79.
    int selection() const;
    // The response in dB of the selected strip's EQ and low cut at each analyser band (empty
    // for a strip without processing), so the analyser hears what the EQ does.
    std::vector<float> selectionEQResponse() const;
    // The mix the meters are computed from.
    SimMix mix() const;

    int addressCount() const { return int(m_values.size()); }

private:
    // How a written argument becomes the stored value.
    struct Rule {
        enum class Type {
            Text,      // a string, cut to the scribble-strip length
            Switch,    // int 0 or 1; any number other than 0 is 1
            Integer,   // int within min…max, else refused
            Fader,     // float on the 1024 fader steps
            Stepped,   // float 0…1 on `steps` positions
            Parameter, // a processing parameter's own steps or options
        };
        Rule(Type type = Type::Text, int min = 0, int max = 0, int steps = 0)
            : type(type)
            , min(min)
            , max(max)
            , steps(steps) {}
        Type type;
        int min;
        int max;
        int steps;
        std::optional<ProcParam> param;
        bool readOnly = false;
    };
    struct Entry {
        OSCArgument value = std::int32_t(0);
        Rule rule;
    };
    struct Scene {
        QString name;
        std::vector<std::pair<QString, OSCArgument>> values;
    };

    void add(const QString& address, OSCArgument value, Rule rule);
    void setInitial(const QString& address, OSCArgument value);
    static std::optional<OSCArgument> quantize(const Rule& rule, const OSCArgument& argument);
    std::optional<OSCArgument> store(const QString& address, const OSCArgument& argument,
                                     bool fromConsole);
    float floatAt(const QString& address) const;
    int intAt(const QString& address) const;

    void buildAddresses();
    void fillInitialValues();
    void buildScenes();

    // The addresses the meters read, formatted once.
    struct MixAddresses {
        QString name, fader, on, pan;
        std::array<QString, SimMix::buses> sends;
    };
    std::vector<MixAddresses> m_inputAddresses; // in SimMix input order
    std::vector<std::pair<QString, QString>> m_busAddresses, m_matrixAddresses; // fader, on
    std::pair<QString, QString> m_mainAddresses, m_monoAddresses;

    QHash<QString, Entry> m_values;
    std::map<int, Scene> m_scenes; // by slot; slots without a scene are absent
};

} // namespace x32
