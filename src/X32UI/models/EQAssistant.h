#pragma once

#include "X32Kit/eq/EQSuggestion.h"
#include "X32Kit/eq/Instrument.h"
#include "X32Kit/model/ProcParam.h"
#include "X32Kit/model/X32Types.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QTimer;

namespace x32 {
class StripState;
class X32Console;
} // namespace x32

namespace x32::ui {

// The EQ assistant of one channel or aux-input strip. It recognises the instrument from the
// strip's name, offers the instrument's starting-point EQ or listens to the console's analyser
// and proposes a measured correction, and applies a suggestion with a one-step undo.
//
// Main thread only. Every published property announces its changes with its own signal. The
// strip and the console are held weakly: an assistant that outlives its console does nothing.
class EQAssistant : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Values = QHash<QString, float>;

    // How long a listening lasts, in seconds; what the panel tells the user.
    static constexpr double listenSeconds = 5.0;
    // Interval of the listening tick.
    static constexpr std::chrono::milliseconds tickInterval{100};
    // Usable analyser frames a measurement needs.
    static constexpr int minimumFrames = 20;

    static QString noDataText() {
        return QStringLiteral("The console sent no spectrum data. Use Starting Point instead.");
    }
    static QString takenOverText(const QString& taker) {
        return QStringLiteral("Stopped: ") + taker +
               QStringLiteral(" is listening now. The console has one analyser.");
    }
    static QString tooQuietText() {
        return QStringLiteral(
            "Not enough signal. Play the instrument while it listens, then try again.");
    }

    // What the assistant is doing or showing.
    class Phase {
    public:
        enum class Kind { idle, listening, suggestion, applied, failed };

        static Phase idle() { return Phase(Kind::idle); }
        // progress 0…1
        static Phase listening(double progress);
        // Shown, not yet applied.
        static Phase suggestion(EQSuggestion s);
        // Sent to the console.
        static Phase applied(EQSuggestion s);
        static Phase failed(QString text);

        Kind kind() const { return m_kind; }
        double progress() const { return m_progress; }
        // The suggestion of the suggestion and applied phases.
        const std::optional<EQSuggestion>& suggestion() const { return m_suggestion; }
        // The reason of the failed phase.
        const QString& failure() const { return m_failure; }

        friend bool operator==(const Phase&, const Phase&) = default;

    private:
        explicit Phase(Kind kind)
            : m_kind(kind) {}
        Kind m_kind = Kind::idle;
        double m_progress = 0;
        std::optional<EQSuggestion> m_suggestion;
        QString m_failure;
    };

    // Reads the strip's name once, now: a later rename on the console does not change the
    // assistant. `clock` is what listening is timed against; tests pass their own.
    EQAssistant(StripState& strip, X32Console& console, Clock clock = {},
                QObject* parent = nullptr);
    // A running listening is stopped, which gives the console its previous selection back.
    ~EQAssistant() override;
    EQAssistant(const EQAssistant&) = delete;
    EQAssistant& operator=(const EQAssistant&) = delete;

    // Channels and aux inputs only.
    static bool supports(StripKind kind);

    const Phase& phase() const { return m_phase; }
    const std::optional<Instrument>& instrument() const { return m_instrument; }
    // One line saying where the instrument came from.
    const QString& instrumentNote() const { return m_instrumentNote; }
    // The last measured spectrum in dB per analyser bin, as the suggestion used it.
    const std::optional<QList<float>>& spectrum() const { return m_spectrum; }
    // Whether the console's analyser measures the strip after its EQ.
    bool rtaAfterEQ() const { return m_rtaAfterEQ; }
    void setRtaAfterEQ(bool value);

    // Null once the console (and with it the strip) is gone.
    StripState* strip() const;
    X32Console* console() const;
    // True while the instrument came from a generic vocal word and the next measurement decides
    // between a male and a female voice.
    bool vocalGuessPending() const { return m_vocalGuessPending; }
    // The values the last apply() replaced, keyed by parameter key.
    const std::optional<Values>& undoValues() const { return m_undoValues; }
    // The suggestion's values while one is shown, for the EQ graph's dashed curve.
    std::optional<Values> preview() const;

    // The user's choice; none is "Choose…". A shown suggestion is remade for a new instrument.
    void setInstrument(const std::optional<Instrument>& choice);
    // Shows the instrument's starting-point suggestion; a running listening goes on.
    void startingPoint();
    // Listens to the console's analyser for listenDuration(); nothing without an instrument or
    // a connected console.
    void listen();
    // Stops listening and returns to idle; the frames so far are not used.
    void cancelListening();
    // Another strip's listening (`taker`, its label) takes the console's analyser over: this one
    // stops listening without stopping the analyser, so the selection to give back stays the one
    // from before the first listening, and fails with takenOverText() instead of going quiet.
    void handOverAnalyser(const QString& taker);
    // Sends the shown suggestion, remembering the values it replaces. Only while a suggestion is
    // shown and the console is connected: offline nothing would reach the console.
    void apply();
    // Sends the values the last apply() replaced. Only while the console is connected, so the
    // undo is not lost to a console that cannot hear it.
    void undo();
    // Drops a shown suggestion (nothing in any other phase); the undo values stay.
    void discard();

    // Listening length in seconds; listenSeconds unless a test shortens it.
    double listenDuration() const { return m_listenDuration; }
    void setListenDuration(double seconds) { m_listenDuration = seconds; }
    // Frames received during the current or last listening.
    int framesCollected() const { return int(m_frames.size()); }
    bool isTicking() const;

signals:
    void phaseChanged();
    void instrumentChanged();
    void instrumentNoteChanged();
    void spectrumChanged();
    void rtaAfterEQChanged();
    // A listening is about to take the console's analyser.
    void listeningStarting();

private:
    void setPhase(Phase phase);
    void setInstrumentValue(const std::optional<Instrument>& value);
    void setInstrumentNote(const QString& note);
    void setSpectrum(std::optional<QList<float>> spectrum);
    void tick();
    // Stops the tick and the frames; the analyser stays started.
    void detach();
    void stopListening();
    void finishListening();
    // The parameters of the strip's kind present in `values`, in catalogue order.
    QList<ProcParam> paramsIn(const Values& values) const;
    double elapsedSeconds() const;

    QPointer<StripState> m_strip;
    QPointer<X32Console> m_console;
    Clock m_clock;
    StripKind m_kind;

    Phase m_phase = Phase::idle();
    std::optional<Instrument> m_instrument;
    QString m_instrumentNote;
    std::optional<QList<float>> m_spectrum;
    bool m_rtaAfterEQ = true;

    bool m_vocalGuessPending = false;
    std::optional<Values> m_undoValues;
    QList<QList<float>> m_frames;
    QMetaObject::Connection m_subscription;
    QTimer* m_timer = nullptr;
    bool m_rtaStarted = false;
    std::chrono::steady_clock::time_point m_started;
    double m_listenDuration = listenSeconds;
};

} // namespace x32::ui
