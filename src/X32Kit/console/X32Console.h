#pragma once

#include "X32Kit/console/ConnectionState.h"
#include "X32Kit/console/ConsoleTiming.h"
#include "X32Kit/console/LinkedChange.h"
#include "X32Kit/console/MeterPump.h"
#include "X32Kit/console/PartyMode.h"
#include "X32Kit/model/Processing.h"
#include "X32Kit/model/StripState.h"
#include "X32Kit/osc/OSC.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QTimer;

namespace x32 {

class ConsoleIO;
class PartyRunner;
class RouteTable;
struct Route;
class SerialQueue;
class SyncScheduler;
class WriteTracker;

using SceneNameMap = QMap<int, QString>;
using BoolList = QList<bool>;
using OptionalInt = std::optional<int>;
using OptionalText = std::optional<QString>;
using OptionalPartyMode = std::optional<PartyMode>;

// One live connection to one X32 or M32 console and the mirror of its state.
//
// The object lives on the main thread: its published properties, its 80 strips and all of its
// bookkeeping are read and written there only. A private serial I/O queue alone touches the socket;
// the two sides exchange values only (messages, texts, numbers). Work coming back from the I/O
// queue carries the generation number of the connection attempt that queued it and is dropped when
// a connect() or disconnect() has happened since.
class X32Console : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString displayName READ displayName WRITE setDisplayName NOTIFY displayNameChanged)
    Q_PROPERTY(QString host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(quint16 port READ port WRITE setPort NOTIFY portChanged)
    Q_PROPERTY(bool isLinked READ isLinked WRITE setIsLinked NOTIFY isLinkedChanged)
    Q_PROPERTY(bool autoConnect READ autoConnect WRITE setAutoConnect NOTIFY autoConnectChanged)
    Q_PROPERTY(x32::ConnectionState state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString consoleName READ consoleName NOTIFY consoleNameChanged)
    Q_PROPERTY(QString model READ model NOTIFY modelChanged)
    Q_PROPERTY(QString firmware READ firmware NOTIFY firmwareChanged)
    Q_PROPERTY(x32::OptionalText lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(x32::BoolList muteGroups READ muteGroups NOTIFY muteGroupsChanged)
    Q_PROPERTY(x32::OptionalInt currentScene READ currentScene NOTIFY currentSceneChanged)
    Q_PROPERTY(x32::SceneNameMap sceneNames READ sceneNames NOTIFY sceneNamesChanged)
    Q_PROPERTY(bool anySolo READ anySolo NOTIFY anySoloChanged)
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY isSyncingChanged)
    Q_PROPERTY(x32::OptionalPartyMode partyMode READ partyMode NOTIFY partyModeChanged)

public:
    using Clock = std::chrono::steady_clock;

    using Timing = ConsoleTiming;

    // Told every user change after it has been sent, so linked consoles can repeat it.
    using UserChangeHook = std::function<void(X32Console&, const LinkedChange&)>;
    using TrafficLog = std::function<void(const QString&)>;

    X32Console(QUuid id, QString displayName, QString host, quint16 port, bool isLinked,
               bool autoConnect, QObject* parent = nullptr);
    ~X32Console() override;
    X32Console(const X32Console&) = delete;
    X32Console& operator=(const X32Console&) = delete;

    // Entry fields (saved by the application).
    QUuid id() const { return m_id; }
    QString displayName() const { return m_displayName; }
    void setDisplayName(const QString& value);
    QString host() const { return m_host; }
    void setHost(const QString& value);
    quint16 port() const { return m_port; }
    void setPort(quint16 value);
    bool isLinked() const { return m_isLinked; }
    void setIsLinked(bool value);
    bool autoConnect() const { return m_autoConnect; }
    void setAutoConnect(bool value);
    // host alone for the default port, else host:port.
    QString endpointDescription() const;

    // Console status and console-wide state, written only by the console itself.
    ConnectionState state() const { return m_state; }
    QString consoleName() const { return m_consoleName; }
    QString model() const { return m_model; }
    QString firmware() const { return m_firmware; }
    OptionalText lastError() const { return m_lastError; }
    BoolList muteGroups() const { return m_muteGroups; }
    OptionalInt currentScene() const { return m_currentScene; }
    SceneNameMap sceneNames() const { return m_sceneNames; }
    bool anySolo() const { return m_anySolo; }
    bool isSyncing() const { return m_isSyncing; }
    OptionalPartyMode partyMode() const { return m_partyMode; }

    // The 80 strips, fixed for the console's life.
    const std::vector<StripState*>& channels() const { return m_channels; }
    const std::vector<StripState*>& auxIns() const { return m_auxIns; }
    const std::vector<StripState*>& fxReturns() const { return m_fxReturns; }
    const std::vector<StripState*>& buses() const { return m_buses; }
    const std::vector<StripState*>& matrices() const { return m_matrices; }
    StripState* main() const { return m_main; }
    StripState* mono() const { return m_mono; }
    const std::vector<StripState*>& dcas() const { return m_dcas; }
    // channels, aux inputs, FX returns, buses, matrices, main, mono, DCAs: every walk uses it.
    const std::vector<StripState*>& allStrips() const { return m_allStrips; }

    const UserChangeHook& onUserChange() const { return m_onUserChange; }
    void setOnUserChange(UserChangeHook hook) { m_onUserChange = std::move(hook); }
    void setTrafficLog(TrafficLog log) { m_trafficLog = std::move(log); }

    const Timing& timing() const { return m_timing; }
    void setTiming(const Timing& timing);
    // "x32.console." and the first 8 characters of the upper-case id.
    QString queueLabel() const;

    // Lifecycle.
    void connect();
    void disconnect();

    // Takes one message as the console sent it (the I/O side calls it for every decoded message).
    void handle(const OSCMessage& msg);
    // The lastError text of a failed send to the console at ip.
    static QString sendErrorText(int errorNumber, const QString& ip);

    // Synchronisation and on-demand loading.
    void refresh();
    void requestSends(int bus);
    void loadProcessing(StripState& strip);
    void loadSceneNames();

    // User commands; each is ignored unless connected.
    void setFader(StripState& strip, float value);
    void setSend(StripState& strip, int bus, float value);
    void setPan(StripState& strip, float value);
    void setOn(StripState& strip, bool value);
    void setSolo(StripState& strip, bool value);
    void setMuteGroup(int group, bool value);
    void clearSolos();
    void recallScene(int scene);
    void setProcessing(StripState& strip, const ProcParam& param, float value);
    // Repeats a change made on another linked console; never calls onUserChange.
    void applyLinked(const LinkedChange& change);
    // Whether continuous values are gathered in an open coalescing window.
    bool isCoalescing() const;
    // Ends the open coalescing window now: its values leave at once (nothing without one).
    void flushPending();

    // The console's analyser, measuring the given strip.
    void startRTA(StripState& strip);
    void stopRTA();
    // The console's number of a selectable strip (channel 1 is 0, main 70, DCA 8 is 79).
    static int selectionIndex(const StripState& strip);

    // Party mode on channels 1-16.
    void startParty(PartyMode mode);
    void stopParty();
    // Ends a running party at application quit and waits until its restore has been sent.
    void stopPartyBeforeQuit();

signals:
    void displayNameChanged();
    void hostChanged();
    void portChanged();
    void isLinkedChanged();
    void autoConnectChanged();
    void stateChanged();
    void consoleNameChanged();
    void modelChanged();
    void firmwareChanged();
    void lastErrorChanged();
    void muteGroupsChanged();
    void currentSceneChanged();
    void sceneNamesChanged();
    void anySoloChanged();
    void isSyncingChanged();
    void partyModeChanged();
    // One analyser frame of exactly 100 band levels in dB, while the analyser is started.
    void rtaFrames(const QList<float>& frame);
    // A coalescing window has ended and its values have been handed to the I/O queue.
    void pendingFlushed();

private:
    // The sample console of view tests and benchmarks looks connected without a connection.
    friend struct DemoConsole;
    // Tests write addresses and types that no command covers.
    friend struct RawWrite;

    // Queues work on the I/O queue; it does nothing once the console has been released.
    void onIO(std::function<void(ConsoleIO&)> work);

    void setState(const ConnectionState& value);
    void setLastError(const OptionalText& value);
    void setIsSyncing(bool value);
    void setPartyMode(const OptionalPartyMode& value);
    void assertMain() const;

    // Lifecycle (main thread).
    void teardown();
    void resetSync();
    void firstReply();
    void resetMeters();
    void setSendError(int err, const QString& ip);

    // Inbound. Each handle part returns true when the message was its own.
    bool handleMeters(const OSCMessage& msg);
    bool handleInfo(const OSCMessage& msg);
    // A routed value, by the row of its route's kind.
    void apply(const Route& route, const OSCArgument& arg);
    void applyHeadampIndex(StripState& strip, const OSCArgument& arg);
    // Every channel fed by the headamp shows its gain or phantom power.
    void setOnHeadamp(int headamp, const QString& key, float value);
    void updateAnySolo();
    void applyMeters0(QByteArrayView blob);
    void applyMeters2(QByteArrayView blob);

    // A headamp change from this console: mirrored on every channel it feeds and sent.
    bool applyProcessing(StripState& strip, const ProcParam& param, float value);

    // Outbound.
    void transmit(const OSCMessage& msg, bool continuous);
    void noteSent(const OSCMessage& msg, bool persistent);
    void flush();
    void checkConfirms();
    void sendLoop(std::vector<OSCMessage> msgs, int gen);
    void sendBurst(const std::vector<std::vector<OSCMessage>>& groups, int copies);

    // Synchronisation and polling.
    QStringList syncAddresses() const;
    QStringList processingAddresses(const StripState& strip) const;
    void startSync(const QStringList& addresses);
    // "/xinfo" and "/info", asked at every first reply and refresh.
    void askInfo();
    // Queries leave through the console's one pacer (synchronisation, polling, confirmations).
    void sendQueries(const QStringList& addresses);
    void startPolling();
    void pollTick();

    // Commands.
    bool isConnected() const { return m_state.isOnline(); }
    StripState* strip(StripKind kind, int number) const;
    // Changes the mirror and sends the change: the common part of a command and its linked copy.
    void perform(const LinkedChange& change);
    void userChange(const LinkedChange& change);
    void applyLinkedGain(StripState& strip, float value);
    void clearSolosLocally();
    void scheduleResyncAfterSceneLoad();

    // Entry fields.
    const QUuid m_id;
    QString m_displayName;
    QString m_host;
    quint16 m_port;
    bool m_isLinked;
    bool m_autoConnect;

    // Published status (main thread only).
    ConnectionState m_state = ConnectionState::disconnected();
    QString m_consoleName;
    QString m_model;
    QString m_firmware;
    OptionalText m_lastError;
    BoolList m_muteGroups = BoolList(6, false);
    OptionalInt m_currentScene;
    SceneNameMap m_sceneNames;
    bool m_anySolo = false;
    bool m_isSyncing = false;
    OptionalPartyMode m_partyMode;

    // Strips (fixed).
    std::vector<std::unique_ptr<StripState>> m_ownedStrips;
    std::vector<StripState*> m_channels, m_auxIns, m_fxReturns, m_buses, m_matrices, m_dcas;
    StripState* m_main = nullptr;
    StripState* m_mono = nullptr;
    std::vector<StripState*> m_allStrips;

    UserChangeHook m_onUserChange;
    TrafficLog m_trafficLog;
    Timing m_timing;

    // Bookkeeping (main thread only).
    std::unique_ptr<RouteTable> m_routes; // fixed after construction
    int m_generation = 0;
    std::unique_ptr<WriteTracker> m_writes; // coalescing, echo window, confirmations
    std::unique_ptr<QTimer> m_flushTimer;   // runs while a coalescing window is open
    std::set<int> m_sendsBusesLoaded;
    QSet<QString> m_processingLoaded;
    QHash<QString, float> m_pendingLinkedGain;
    std::unique_ptr<SyncScheduler> m_sync; // what is awaited, and the one pending check
    std::unique_ptr<QTimer> m_pollTimer;
    QStringList m_pollList;
    int m_pollIndex = 0;
    std::unique_ptr<PartyRunner> m_party; // snapshot, pending restore, frames
    OptionalInt m_consoleSelection;
    OptionalInt m_selectionBeforeRTA;
    bool m_rtaActive = false;

    // The serial I/O queue and the state confined to it. The main thread only queues work that
    // captures m_io weakly; it never reads or writes the I/O state itself.
    std::unique_ptr<SerialQueue> m_queue;
    std::shared_ptr<ConsoleIO> m_io;
    // Where the I/O side puts the strips' meter datagrams; the pump hands them back on its clock.
    QPointer<MeterPump> m_meterPump;
    std::shared_ptr<MeterPump::Box> m_meterBox;
};

} // namespace x32
