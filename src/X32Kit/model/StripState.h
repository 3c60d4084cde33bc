#pragma once

#include "X32Kit/model/MeterLevel.h"
#include "X32Kit/model/ProcessingState.h"
#include "X32Kit/model/X32Types.h"

#include <QObject>
#include <QString>

#include <array>

namespace x32 {

// The mirror of one console strip: identity, addresses, and the mixer values the console
// reports, with the strip's processing and meter.
//
// Main thread only. Every setter announces its property, also when the value is unchanged;
// code that runs at high rates compares before it assigns.
class StripState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(int color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(float fader READ fader WRITE setFader NOTIFY faderChanged)
    Q_PROPERTY(bool on READ on WRITE setOn NOTIFY onChanged)
    Q_PROPERTY(float pan READ pan WRITE setPan NOTIFY panChanged)
    Q_PROPERTY(bool solo READ solo WRITE setSolo NOTIFY soloChanged)
    Q_PROPERTY(Sends sends READ sends WRITE setSends NOTIFY sendsChanged)

public:
    static constexpr int busCount = 16;
    // Send level to mix bus b at position b − 1, each 0…1.
    using Sends = std::array<float, busCount>;

    StripState(StripKind kind, int index, QObject* parent = nullptr);

    StripKind kind() const { return m_kind; }
    // Strip number within its kind, from 1.
    int index() const { return m_index; }
    const StripPaths& paths() const { return m_paths; }
    MeterLevel& meter() { return m_meter; }
    const MeterLevel& meter() const { return m_meter; }
    ProcessingState& processing() { return m_processing; }
    const ProcessingState& processing() const { return m_processing; }

    // "channel-1", "auxIn-8", "main-1": the strip's identity in lists and per-strip stores.
    const QString& id() const { return m_id; }
    // The name when it holds anything besides blanks and tabs (returned untrimmed), else the
    // kind's default name.
    QString displayName() const;
    QString label() const;
    bool isMuted() const { return !m_on; }

    const QString& name() const { return m_name; }
    // Scribble-strip colour number as the console reports it.
    int color() const { return m_color; }
    float fader() const { return m_fader; }
    // Not muted.
    bool on() const { return m_on; }
    // 0 hard left, 0.5 centre, 1 hard right.
    float pan() const { return m_pan; }
    bool solo() const { return m_solo; }
    const Sends& sends() const { return m_sends; }

    void setName(const QString& name);
    void setColor(int color);
    void setFader(float fader);
    void setOn(bool on);
    void setPan(float pan);
    void setSolo(bool solo);
    void setSends(const Sends& sends);
    // One element of sends; bus 1–16, others are ignored.
    void setSend(int bus, float level);

signals:
    void nameChanged();
    void colorChanged();
    void faderChanged();
    void onChanged();
    void panChanged();
    void soloChanged();
    void sendsChanged();

private:
    // Every assignment is announced, also of an unchanged value.
    template <class T>
    void assign(T& field, const T& value, void (StripState::*changed)());

    const StripKind m_kind;
    const int m_index;
    const StripPaths m_paths;
    const QString m_id;
    MeterLevel m_meter;
    ProcessingState m_processing;

    QString m_name;
    int m_color = 0;
    float m_fader = 0;
    bool m_on = true;
    float m_pan = 0.5f;
    bool m_solo = false;
    Sends m_sends{};
};

} // namespace x32
