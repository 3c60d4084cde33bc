#pragma once

#include <QObject>
#include <QVarLengthArray>

#include <atomic>
#include <optional>

namespace x32 {

// One strip's meter: positions 0…1 with held peaks and a clip lamp, fed with raw linear samples.
//
// Main thread only. Meter frames arrive for 80 strips many times a second, so update() assigns
// (and announces) a value only when it changes, and positions move in steps of 1/200 so that
// small level changes cause no redraw. No path allocates. Besides each value's own notice,
// changed() comes once after an update or reset that changed anything. A view that draws every
// value watches the meter instead (Watcher): it is told the same, by a plain call.
class MeterLevel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isStereo READ isStereo CONSTANT)
    Q_PROPERTY(float level READ level NOTIFY levelChanged)
    Q_PROPERTY(float peak READ peak NOTIFY peakChanged)
    Q_PROPERTY(float levelR READ levelR NOTIFY levelRChanged)
    Q_PROPERTY(float peakR READ peakR NOTIFY peakRChanged)
    Q_PROPERTY(bool clip READ clip NOTIFY clipChanged)

public:
    // The level in dBFS that meter position 0 stands for.
    static constexpr float floorDB = -60;

    // Told, just before changed(), after every update() or reset() that changed any value. The
    // screens' meter views watch their meters this way: a Qt signal's dispatch (its connection
    // lists read, its arguments packed) cost more than the views' own work, for every meter in
    // view of eight consoles twenty times a second.
    class Watcher {
    public:
        // `meter` is the one watched: reading it through a pointer of the watcher's own was a
        // cache miss more per meter and frame.
        virtual void meterChanged(const MeterLevel& meter) = 0;

    protected:
        ~Watcher() = default;
    };

    explicit MeterLevel(bool stereo, QObject* parent = nullptr);

    // Linear amplitude (1.0 = full scale) to a meter position 0…1 in steps of 1/200.
    static float position(float linear);

    bool isStereo() const { return m_isStereo; }
    float level() const { return m_level; }
    float peak() const { return m_peak; }
    float levelR() const { return m_levelR; }
    float peakR() const { return m_peakR; }
    bool clip() const { return m_clip; }

    // A new sample: left (or mono) and optional right linear amplitude. `now` is in seconds on
    // any monotonic clock, the same for every call on this meter. Without a right sample the
    // right-hand values are left untouched.
    void update(float linear, std::optional<float> right, double now);
    // Back to silence, announcing each assignment; the hold and clip times are kept.
    void reset();

    // A watcher is told until it is removed; adding one twice changes nothing. One that goes must
    // remove itself first, unless the meter has gone before it.
    void addWatcher(Watcher* watcher);
    void removeWatcher(Watcher* watcher);

signals:
    void levelChanged();
    void peakChanged();
    void levelRChanged();
    void peakRChanged();
    void clipChanged();
    // After the values' own notices, once per update() or reset() that changed any of them.
    void changed();

protected:
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;

private:
    using Signal = void (MeterLevel::*)();
    // Whether anything changed.
    bool updateChannel(float linear, double now, float& level, float& peak, double& peakTime,
                       Signal levelSignal, Signal peakSignal);

    // Who listens is kept in the object: asking Qt on every notice reads the connection lists, a
    // few cache misses a meter, for every meter of eight consoles twenty times a second (most
    // unwatched: a screen listens to the meters in view alone). Any connect or disconnect marks
    // it stale; the next update reads it again from Qt.
    void refreshListeners();
    void tellWatchers();

    const bool m_isStereo;
    std::atomic<bool> m_listenersStale{true};
    bool m_changedWatched = false;
    bool m_valuesWatched = false;
    // A meter is drawn on one screen, or two (its console's window and the main window).
    QVarLengthArray<Watcher*, 2> m_watchers;
    float m_level = 0;
    float m_peak = 0;
    float m_levelR = 0;
    float m_peakR = 0;
    bool m_clip = false;
    // Time stamps start in the distant past.
    double m_peakTime;
    double m_peakTimeR;
    double m_clipTime;
};

} // namespace x32
