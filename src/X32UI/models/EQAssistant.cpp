#include "X32UI/models/EQAssistant.h"

#include "X32Kit/console/X32Console.h"
#include "X32Kit/eq/EQAdvisor.h"
#include "X32Kit/model/EQMath.h"
#include "X32Kit/model/Processing.h"
#include "X32Kit/model/StripState.h"

#include <QTimer>

#include <utility>

namespace x32::ui {

using Clock = std::chrono::steady_clock;

EQAssistant::Phase EQAssistant::Phase::listening(double progress) {
    Phase p(Kind::listening);
    p.m_progress = progress;
    return p;
}

EQAssistant::Phase EQAssistant::Phase::suggestion(EQSuggestion s) {
    Phase p(Kind::suggestion);
    p.m_suggestion = std::move(s);
    return p;
}

EQAssistant::Phase EQAssistant::Phase::applied(EQSuggestion s) {
    Phase p(Kind::applied);
    p.m_suggestion = std::move(s);
    return p;
}

EQAssistant::Phase EQAssistant::Phase::failed(QString text) {
    Phase p(Kind::failed);
    p.m_failure = std::move(text);
    return p;
}

EQAssistant::EQAssistant(StripState& strip, X32Console& console, Clock clock, QObject* parent)
    : QObject(parent)
    , m_strip(&strip)
    , m_console(&console)
    , m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); }))
    , m_kind(strip.kind())
    , m_started(m_clock()) {
    const QString quoted =
        QStringLiteral("\u201C") + strip.displayName() + QStringLiteral("\u201D");
    const auto detection = EQAdvisor::detect(strip.name());
    if (!detection) {
        m_instrumentNote =
            QStringLiteral("Not recognised from the name. Choose what this channel is.");
    } else if (!detection->isGenericVocal) {
        m_instrument = detection->instrument;
        m_instrumentNote = QStringLiteral("from the name ") + quoted;
    } else {
        m_instrument = Instrument::maleVocal;
        m_vocalGuessPending = true;
        m_instrumentNote = QStringLiteral("vocal, from the name ") + quoted +
                           QStringLiteral(". Listening guesses male or female.");
    }
}

EQAssistant::~EQAssistant() {
    // Leaving the console on this strip's analyser would leave its selection moved for good.
    stopListening();
}

StripState* EQAssistant::strip() const {
    return m_strip;
}

X32Console* EQAssistant::console() const {
    return m_console;
}

bool EQAssistant::supports(StripKind kind) {
    return kind == StripKind::channel || kind == StripKind::auxIn;
}

void EQAssistant::setRtaAfterEQ(bool value) {
    if (m_rtaAfterEQ == value) return;
    m_rtaAfterEQ = value;
    emit rtaAfterEQChanged();
}

std::optional<EQAssistant::Values> EQAssistant::preview() const {
    if (m_phase.kind() != Phase::Kind::suggestion) return std::nullopt;
    return m_phase.suggestion()->values;
}

bool EQAssistant::isTicking() const {
    return m_timer && m_timer->isActive();
}

void EQAssistant::setInstrument(const std::optional<Instrument>& choice) {
    if (choice == m_instrument) return;
    setInstrumentValue(choice);
    m_vocalGuessPending = false;
    setInstrumentNote(choice ? QStringLiteral("chosen by you")
                             : QStringLiteral("Choose what this channel is."));
    if (!choice || m_phase.kind() != Phase::Kind::suggestion) return;
    const bool measured = m_phase.suggestion()->measured && m_spectrum;
    setPhase(Phase::suggestion(measured ? EQAdvisor::suggest(*choice, m_kind, *m_spectrum)
                                        : EQAdvisor::startingPoint(*choice, m_kind)));
}

void EQAssistant::startingPoint() {
    if (!m_instrument) return;
    setPhase(Phase::suggestion(EQAdvisor::startingPoint(*m_instrument, m_kind)));
}

void EQAssistant::listen() {
    if (!m_instrument || !m_console || !m_strip || !m_console->state().isOnline()) return;
    // A listening that starts over keeps the analyser: the console then still gives back the
    // selection from before the first start.
    detach();
    m_frames.clear();
    m_started = m_clock();
    setPhase(Phase::listening(0));
    emit listeningStarting();

    // The connection's context ends it with this assistant; the weak pointer keeps a frame that
    // is being delivered while the assistant goes from touching it.
    m_subscription = connect(m_console, &X32Console::rtaFrames, this,
                             [self = QPointer<EQAssistant>(this)](const QList<float>& frame) {
                                 if (self) self->m_frames.append(frame);
                             });
    m_console->startRTA(*m_strip);
    m_rtaStarted = true;

    // A main-thread timer: Qt delivers it during mouse drags and in the nested loops of menus
    // and drag and drop alike, so a fader being dragged does not stall the listening.
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setInterval(tickInterval);
        m_timer->setTimerType(Qt::PreciseTimer);
        connect(m_timer, &QTimer::timeout, this, [self = QPointer<EQAssistant>(this)] {
            if (self) self->tick();
        });
    }
    m_timer->start();
}

void EQAssistant::tick() {
    const double elapsed = elapsedSeconds();
    if (elapsed >= m_listenDuration) {
        finishListening();
        return;
    }
    setPhase(Phase::listening(elapsed / m_listenDuration));
}

double EQAssistant::elapsedSeconds() const {
    return std::chrono::duration<double>(m_clock() - m_started).count();
}

void EQAssistant::detach() {
    if (m_timer) m_timer->stop();
    QObject::disconnect(m_subscription);
    m_subscription = {};
}

void EQAssistant::stopListening() {
    detach();
    // Only the assistant that started the analyser stops it: stopping is console-wide and would
    // end another strip's listening.
    if (m_rtaStarted && m_console) m_console->stopRTA();
    m_rtaStarted = false;
}

void EQAssistant::handOverAnalyser(const QString& taker) {
    if (m_phase.kind() != Phase::Kind::listening) return;
    detach();
    m_rtaStarted = false;
    setPhase(Phase::failed(takenOverText(taker)));
}

void EQAssistant::cancelListening() {
    stopListening();
    setPhase(Phase::idle());
}

void EQAssistant::finishListening() {
    stopListening();
    const auto average = EQAdvisor::average(m_frames, minimumFrames);
    if (!average) {
        setPhase(Phase::failed(m_frames.isEmpty() ? noDataText() : tooQuietText()));
        return;
    }
    QList<float> spectrum = *average;
    if (m_rtaAfterEQ && m_strip) {
        // The analyser heard the strip through its own EQ; the suggestion wants the source.
        const ProcessingState& processing = m_strip->processing();
        const EQMath::ValueOf value = [&](const ProcParam& p) { return processing.value(p); };
        for (int i = 0; i < spectrum.size(); ++i)
            spectrum[i] -= float(EQMath::total(EQMath::rtaFrequency(i), m_kind, true, true, value));
    }
    setSpectrum(spectrum);
    if (m_vocalGuessPending) {
        setInstrumentValue(EQAdvisor::vocalGender(spectrum));
        setInstrumentNote(QStringLiteral("guessed from the voice's pitch range"));
        m_vocalGuessPending = false;
    }
    if (!m_instrument) {
        // The user chose "Choose…" while it listened: the measurement is kept (the graph shows
        // it) and the panel goes back to its idle content, where an instrument can be picked and
        // a new listening started.
        setPhase(Phase::idle());
        return;
    }
    setPhase(Phase::suggestion(EQAdvisor::suggest(*m_instrument, m_kind, spectrum)));
}

QList<ProcParam> EQAssistant::paramsIn(const Values& values) const {
    QList<ProcParam> params;
    for (const ProcParam& p : Processing::params(m_kind))
        if (values.contains(p.key)) params.append(p);
    return params;
}

void EQAssistant::apply() {
    if (m_phase.kind() != Phase::Kind::suggestion) return;
    if (!m_console || !m_strip || !m_console->state().isOnline()) return;
    const EQSuggestion s = *m_phase.suggestion();
    const QList<ProcParam> params = paramsIn(s.values);
    Values previous;
    for (const ProcParam& p : params)
        previous.insert(p.key, m_strip->processing().value(p));
    m_undoValues = std::move(previous);
    for (const ProcParam& p : params)
        m_console->setProcessing(*m_strip, p, s.values.value(p.key));
    setPhase(Phase::applied(s));
}

void EQAssistant::undo() {
    if (!m_undoValues) return;
    if (!m_console || !m_strip || !m_console->state().isOnline()) return;
    const Values values = *std::exchange(m_undoValues, std::nullopt);
    for (const ProcParam& p : paramsIn(values))
        m_console->setProcessing(*m_strip, p, values.value(p.key));
    setPhase(Phase::idle());
}

void EQAssistant::discard() {
    if (m_phase.kind() != Phase::Kind::suggestion) return;
    setPhase(Phase::idle());
}

void EQAssistant::setPhase(Phase phase) {
    if (m_phase == phase) return;
    m_phase = std::move(phase);
    emit phaseChanged();
}

void EQAssistant::setInstrumentValue(const std::optional<Instrument>& value) {
    if (m_instrument == value) return;
    m_instrument = value;
    emit instrumentChanged();
}

void EQAssistant::setInstrumentNote(const QString& note) {
    if (m_instrumentNote == note) return;
    m_instrumentNote = note;
    emit instrumentNoteChanged();
}

void EQAssistant::setSpectrum(std::optional<QList<float>> spectrum) {
    m_spectrum = std::move(spectrum);
    emit spectrumChanged();
}

} // namespace x32::ui
