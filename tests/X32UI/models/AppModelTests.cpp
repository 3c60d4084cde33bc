#include "X32UI/models/AppModel.h"

#include "X32Kit/console/X32Console.h"
#include "X32Kit/console/X32Discovery.h"
#include "X32Kit/model/X32Types.h"
#include "support/TestSupport.h"
#include "x32sim/X32Sim.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <net/if.h>

#include <memory>
#include <vector>

using namespace x32;
using namespace Qt::Literals::StringLiterals;
using x32::test::spin;
using x32::test::waitUntil;
using x32::ui::AppModel;

namespace {

const QString id1 = u"1B4E28BA-2FA1-11D2-883F-0016D3CCA427"_s;
const QString id2 = u"9F2C7E10-5B3A-4C8D-A1E2-3F4B5C6D7E8F"_s;
const QString id3 = u"00000000-0000-0000-0000-000000000000"_s;

QByteArray record(const QString& id, const QString& name, const QString& host, int port,
                  bool linked, bool autoConnect) {
    return u"{\"id\":\"%1\",\"name\":\"%2\",\"host\":\"%3\",\"port\":%4,\"linked\":%5,"
           "\"autoConnect\":%6}"_s
               .arg(id, name, host, QString::number(port), linked ? u"true"_s : u"false"_s,
                    autoConnect ? u"true"_s : u"false"_s)
               .toUtf8();
}

// The stored list as JSON: the order of keys inside a record is no part of its content.
QJsonDocument json(const QByteArray& bytes) {
    return QJsonDocument::fromJson(bytes);
}

QByteArray list(const std::vector<QByteArray>& records) {
    QByteArray bytes = "[";
    for (const QByteArray& r : records)
        bytes += (bytes.size() > 1 ? "," : "") + r;
    return bytes + "]";
}

std::unique_ptr<X32Sim> startSim(const SimFaults& faults = {}) {
    SimOptions options;
    options.port = 0;
    options.faults = faults;
    auto sim = std::make_unique<X32Sim>(options);
    if (!sim->start()) {
        ADD_FAILURE() << sim->errorText().toStdString();
        return nullptr;
    }
    return sim;
}

// Values written to `address` (messages that carry one).
std::vector<OSCArgument> writes(const X32Sim& sim, const QString& address) {
    std::vector<OSCArgument> values;
    for (const X32Sim::Received& received : sim.receivedMessages())
        if (received.message.address == address && !received.message.arguments.empty())
            values.push_back(received.message.arguments.front());
    return values;
}

QStringList interfaceNames() {
    QStringList names;
    if (struct if_nameindex* interfaces = if_nameindex()) {
        for (struct if_nameindex* i = interfaces; i->if_index != 0; ++i)
            names << QString::fromUtf8(i->if_name);
        if_freenameindex(interfaces);
    }
    return names;
}

float floatOf(const std::optional<OSCArgument>& value) {
    return value ? value->floatValue().value_or(-1) : -1;
}

bool connectedAndSynced(const X32Console& console) {
    return console.state().isOnline() && !console.isSyncing();
}

// Settings go to a directory of the test's own, never to the user's.
class AppModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The model owns a network scanner: keep it away from every network but loopback.
        ASSERT_EQ(interfaceNames(), QStringList{u"lo"_s})
            << "run this test inside a private network namespace "
               "(tests/support/in-private-netns.sh)";
        ASSERT_TRUE(settingsDir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        QCoreApplication::setOrganizationName(u"X32 Fadermesh Tests"_s);
        QCoreApplication::setApplicationName(u"AppModelTests"_s);
        ASSERT_FALSE(QSettings().contains(AppModel::defaultsKey()));
    }

    static QVariant stored() { return QSettings().value(AppModel::defaultsKey()); }
    static void store(const QVariant& value) {
        QSettings().setValue(AppModel::defaultsKey(), value);
    }

    QTemporaryDir settingsDir;
};

} // namespace

TEST_F(AppModelTest, WithoutAStoredListEverythingStartsEmptyAndNothingIsWritten) {
    AppModel model(true);
    EXPECT_TRUE(model.consoles().isEmpty());
    EXPECT_EQ(model.selection(), std::nullopt);
    EXPECT_FALSE(model.showAddSheet());
    EXPECT_FALSE(model.discovery().isScanning());
    spin(AppModel::saveDelayMs + 100);
    EXPECT_FALSE(QSettings().contains(AppModel::defaultsKey()));
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList names(const AppModel& model) {
    QStringList list;
    for (const X32Console* console : model.consoles())
        list << console->displayName();
    return list;
}

// Bytes a damaged disk or a bad copy leaves: every byte value, line breaks, brackets and equals
// signs among them. The same bytes every run.
QByteArray junk(qsizetype size, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

// The names of the list in a settings file, and whether the whole file reads as settings. Read
// from a copy: QSettings keeps what it parsed of a file for the whole process.
struct FileContent {
    QStringList names;
    bool clean = false;
};
FileContent readBack(const QString& path) {
    QTemporaryDir dir;
    const QString copy = dir.filePath(u"copy.conf"_s);
    if (!QFile::copy(path, copy)) return {};
    const QSettings settings(copy, QSettings::IniFormat);
    FileContent content;
    for (const auto& console :
         ui::SavedConsoleList::decode(settings.value(AppModel::defaultsKey()).toByteArray())
             .consoles)
        content.names << console.name;
    static_cast<void>(settings.allKeys());
    content.clean = settings.status() == QSettings::NoError;
    return content;
}

// The copies of the settings file beside it, by name.
QStringList backups(const QString& file) {
    const QFileInfo info(file);
    return QDir(info.path()).entryList({info.fileName() + u".bak*"_s}, QDir::Files, QDir::Name);
}

// Every valid record is read and only the bad ones are skipped, whatever else of the file is
// damaged. A file that did not read cleanly stays untouched until the first save, which copies it
// beside itself and writes it clean; no later save touches that copy, and a file damaged again
// before a later start gets a copy of its own. A clean file is replaced without a copy.
TEST_F(AppModelTest, EveryValidRecordIsReadAndADamagedFileIsKeptBeforeTheFirstSave) {
    const QByteArray foh = record(id1, u"FOH"_s, u"127.0.0.1"_s, 10023, false, false);
    const QByteArray mon = record(id3, u"Mon"_s, u"127.0.0.1"_s, 10024, false, false);
    const QByteArray b = record(id2, u"B"_s, u"h"_s, 1, true, false);
    const auto between = [&](const QByteArray& bad) { return list({foh, bad, mon}); };
    const QStringList both{u"FOH"_s, u"Mon"_s};
    const QByteArray tenMegabytes = junk(10 * 1024 * 1024, 1);
    const struct {
        const char* name;
        QVariant value;  // none: the file holds only the junk
        QByteArray junk; // appended to the file
        QStringList read;
        bool clean;
    } rows[] = {
        {"port 70000", between(record(id2, u"B"_s, u"h"_s, 70000, false, false)), {}, both, false},
        {"port -1", between(record(id2, u"B"_s, u"h"_s, -1, false, false)), {}, both, false},
        {"port 1.5",
         between(QByteArray(b).replace("\"port\":1,", "\"port\":1.5,")),
         {},
         both,
         false},
        {"port as text",
         between(QByteArray(b).replace("\"port\":1,", "\"port\":\"1\",")),
         {},
         both,
         false},
        {"linked as text",
         between(QByteArray(b).replace("\"linked\":true", "\"linked\":\"true\"")),
         {},
         both,
         false},
        {"name null",
         between(QByteArray(b).replace("\"name\":\"B\"", "\"name\":null")),
         {},
         both,
         false},
        {"no autoConnect",
         between(QByteArray(b).replace(",\"autoConnect\":false", "")),
         {},
         both,
         false},
        {"id not a UUID",
         between(record(u"not-a-uuid"_s, u"B"_s, u"h"_s, 1, false, false)),
         {},
         both,
         false},
        {"id in braces",
         between(record(u"{%1}"_s.arg(id2), u"B"_s, u"h"_s, 1, false, false)),
         {},
         both,
         false},
        {"a record that is no object", between("42"), {}, both, false},
        {"cut short in the last record",
         list({foh, b, mon}).chopped(12),
         {},
         {u"FOH"_s, u"B"_s},
         false},
        {"cut short after a brace in a name",
         list({foh, record(id2, u"{[B"_s, u"h"_s, 1, false, false)}).chopped(1),
         {},
         {u"FOH"_s, u"{[B"_s},
         false},
        {"not JSON", QByteArray("[{\"id\":"), {}, {}, false},
        {"not an array", QByteArray("{}"), {}, {}, false},
        {"a number", 42, {}, {}, false},
        {"a clean list and 10 MB of junk", list({foh, mon}), tenMegabytes, both, false},
        {"a bad record and a line of junk", between("42"), "\x01\xff no equals sign\n", both,
         false},
        {"junk only", {}, tenMegabytes, {}, false},
        {"text instead of bytes", QString::fromUtf8(list({foh, mon})), {}, both, true},
        {"a clean list", list({foh, mon}), {}, both, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A file of its own each time: QSettings shares what it read of a file per process.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        const QString file = QSettings().fileName();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        if (row.value.isValid()) {
            store(row.value);
            QSettings().sync();
        }
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::Append));
            out.write(row.junk);
        }
        const QByteArray original = fileBytes(file);
        ASSERT_FALSE(original.isEmpty());
        // The copies expected beside the file, oldest first: ".bak", ".bak.2", …
        QList<QByteArray> copies;
        if (!row.clean) copies << original;
        const auto expectCopies = [&] {
            QStringList expected;
            for (qsizetype i = 0; i < copies.size(); ++i)
                expected << QFileInfo(file).fileName() + u".bak"_s +
                                (i == 0 ? QString() : u"."_s + QString::number(i + 1));
            ASSERT_EQ(backups(file), expected);
            for (qsizetype i = 0; i < copies.size(); ++i)
                EXPECT_EQ(fileBytes(QFileInfo(file).dir().filePath(expected.at(i))), copies.at(i))
                    << expected.at(i).toStdString();
        };
        // A damage of its own each time, which must get a copy of its own.
        const auto damageAgain = [&] {
            const QByteArray damaged = fileBytes(file) + "\x01 a broken line\n";
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(damaged);
            copies << damaged;
        };
        const auto add = [&](AppModel& model, const QString& name, const QStringList& expected) {
            model.addConsole(name, u"127.0.0.1"_s, 10023, false);
            EXPECT_FALSE(model.hasSaveFailed());
            EXPECT_EQ(names(model), expected);
            const FileContent content = readBack(file);
            EXPECT_EQ(content.names, expected);
            EXPECT_TRUE(content.clean);
        };
        QStringList saved = row.read;
        {
            AppModel model(true);
            EXPECT_EQ(names(model), row.read);
            spin(10);
            EXPECT_EQ(fileBytes(file), original);
            EXPECT_TRUE(backups(file).isEmpty());

            add(model, u"New"_s, saved << u"New"_s);
            add(model, u"Newer"_s, saved << u"Newer"_s);
            expectCopies();
            // Damaged while the program runs.
            damageAgain();
            add(model, u"Third"_s, saved << u"Third"_s);
            expectCopies();
        }
        // Damaged before a later start.
        damageAgain();
        AppModel reloaded(true);
        EXPECT_EQ(names(reloaded), saved);
        add(reloaded, u"Fourth"_s, saved << u"Fourth"_s);
        expectCopies();
    }
}

// A settings file whose last line was cut off (a full disk, a crash while writing): the records
// before the cut are read, and the file is kept before the first save.
TEST_F(AppModelTest, ASettingsFileCutOffMidLineKeepsItsWholeRecords) {
    const QString file = QSettings().fileName();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    const QByteArray cut = "[General]\nupdates.skippedVersion=2.0\nsavedConsoles.v1=\"@ByteArray(" +
                           list({record(id1, u"FOH"_s, u"127.0.0.1"_s, 10023, true, false),
                                 record(id2, u"Mon"_s, u"127.0.0.1"_s, 10024, false, false)})
                               .replace("\"", "\\\"")
                               .chopped(30);
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(cut);
    }
    {
        AppModel model(true);
        EXPECT_EQ(names(model), QStringList{u"FOH"_s});
        ASSERT_EQ(model.consoles().size(), 1);
        EXPECT_TRUE(model.consoles().front()->isLinked());
        model.addConsole(u"New"_s, u"127.0.0.1"_s, 10025, false);
        EXPECT_FALSE(model.hasSaveFailed());
    }
    EXPECT_EQ(fileBytes(file + u".bak"_s), cut);
    EXPECT_EQ(QSettings().value(u"updates.skippedVersion"_s).toString(), u"2.0"_s);
    AppModel reloaded(true);
    EXPECT_EQ(names(reloaded), (QStringList{u"FOH"_s, u"New"_s}));
}

// A configuration folder that cannot be made, or a settings file that cannot be read: the first
// failed save is announced, once, and a damaged file is not written over.
TEST_F(AppModelTest, AFailedSaveIsAnnouncedOnce) {
    for (const bool folderBlocked : {true, false}) {
        SCOPED_TRACE(folderBlocked ? "folder cannot be made" : "file cannot be read");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        if (folderBlocked) {
            // A plain file where the folder should be: no privilege makes a folder of it.
            QFile blocker(dir.filePath(u"config"_s));
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                               dir.filePath(u"config/sub"_s));
        } else {
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
            // A folder where the file should be: unreadable as settings whoever runs this.
            ASSERT_TRUE(QDir().mkpath(QSettings().fileName()));
        }
        AppModel model(true);
        QSignalSpy failed(&model, &AppModel::saveFailed);
        EXPECT_TRUE(model.consoles().isEmpty());
        EXPECT_FALSE(model.hasSaveFailed());
        model.addConsole(u"A"_s, u"127.0.0.1"_s, 10023, false);
        EXPECT_EQ(failed.size(), 1);
        EXPECT_TRUE(model.hasSaveFailed());
        model.addConsole(u"B"_s, u"127.0.0.1"_s, 10024, false);
        EXPECT_EQ(failed.size(), 1);
        if (!folderBlocked) {
            EXPECT_TRUE(QFileInfo(QSettings().fileName()).isDir());
        }
    }
}

// The list comes back in order with every saved field; the first console is selected and only
// the auto-connect ones connect. Loading and wiring save nothing.
TEST_F(AppModelTest, LoadsTheListSelectsTheFirstAndConnectsTheAutoConnectOnes) {
    const QByteArray bytes = list({
        record(id1, u"FOH"_s, u"127.0.0.1"_s, 10023, true, false),
        // Lower-case ids are read too; keys beyond the six are ignored.
        QByteArray(record(id2.toLower(), u"Monitors"_s, u"127.0.0.1"_s, 10024, false, true))
            .replace("{", "{\"colour\":3,"),
        record(id3, u"Spare \\\"B\\\""_s, u"stage.local"_s, 0, true, false),
    });
    store(bytes);
    AppModel model(true);
    const QList<X32Console*> consoles = model.consoles();
    ASSERT_EQ(consoles.size(), 3);
    EXPECT_EQ(consoles[0]->id(), QUuid::fromString(id1));
    EXPECT_EQ(consoles[0]->displayName(), u"FOH"_s);
    EXPECT_EQ(consoles[0]->host(), u"127.0.0.1"_s);
    EXPECT_EQ(consoles[0]->port(), 10023);
    EXPECT_TRUE(consoles[0]->isLinked());
    EXPECT_FALSE(consoles[0]->autoConnect());
    EXPECT_EQ(consoles[1]->id(), QUuid::fromString(id2));
    EXPECT_EQ(consoles[1]->port(), 10024);
    EXPECT_TRUE(consoles[1]->autoConnect());
    EXPECT_EQ(consoles[2]->id(), QUuid());
    EXPECT_EQ(consoles[2]->displayName(), u"Spare \"B\""_s);
    EXPECT_EQ(consoles[2]->port(), 0);
    EXPECT_EQ(model.linkedCount(), 2);

    EXPECT_EQ(model.selection(), QUuid::fromString(id1));
    EXPECT_EQ(consoles[0]->state().kind(), ConnectionState::Kind::disconnected);
    EXPECT_EQ(consoles[1]->state().kind(), ConnectionState::Kind::connecting);
    EXPECT_EQ(consoles[2]->state().kind(), ConnectionState::Kind::disconnected);
    EXPECT_EQ(model.console(QUuid::fromString(id2)), consoles[1]);
    EXPECT_EQ(model.console(QUuid::createUuid()), nullptr);
    EXPECT_EQ(model.console(std::nullopt), nullptr);

    spin(AppModel::saveDelayMs + 100);
    EXPECT_EQ(stored().toByteArray(), bytes);
}

// Compact JSON with the id in upper case; names are escaped.
TEST_F(AppModelTest, AddingSavesTheListAtOnce) {
    QUuid first, second;
    {
        AppModel model(true);
        QSignalSpy selection(&model, &AppModel::selectionChanged);
        X32Console& byHost = model.addConsole(QString(), u"127.0.0.9"_s, 10023, false);
        EXPECT_EQ(byHost.displayName(), u"127.0.0.9"_s);
        EXPECT_EQ(byHost.state().kind(), ConnectionState::Kind::disconnected);
        EXPECT_FALSE(byHost.isLinked());
        EXPECT_FALSE(byHost.autoConnect());
        EXPECT_EQ(model.selection(), byHost.id());
        X32Console& named =
            model.addConsole(u"Stage \"B\" \\ Ü\n"_s, u"127.0.0.10"_s, 10024, false);
        EXPECT_EQ(model.selection(), named.id());
        EXPECT_EQ(selection.size(), 2);
        first = byHost.id();
        second = named.id();
        const QByteArray saved = stored().toByteArray();
        ASSERT_TRUE(json(saved).isArray());
        EXPECT_EQ(saved, json(saved).toJson(QJsonDocument::Compact)); // compact
        EXPECT_EQ(json(saved),
                  json(list({record(first.toString(QUuid::WithoutBraces).toUpper(), u"127.0.0.9"_s,
                                    u"127.0.0.9"_s, 10023, false, false),
                             record(second.toString(QUuid::WithoutBraces).toUpper(),
                                    u"Stage \\\"B\\\" \\\\ Ü\\n"_s, u"127.0.0.10"_s, 10024, false,
                                    false)})));
    }
    AppModel reloaded(true);
    ASSERT_EQ(reloaded.consoles().size(), 2);
    EXPECT_EQ(reloaded.consoles()[0]->id(), first);
    EXPECT_EQ(reloaded.consoles()[1]->id(), second);
    EXPECT_EQ(reloaded.consoles()[1]->displayName(), u"Stage \"B\" \\ Ü\n"_s);
    EXPECT_EQ(reloaded.selection(), first);
}

TEST_F(AppModelTest, WithoutPersistenceNothingIsReadOrWritten) {
    const QByteArray bytes = list({record(id1, u"FOH"_s, u"127.0.0.1"_s, 10023, false, false)});
    store(bytes);
    AppModel model(false);
    EXPECT_FALSE(model.persist());
    EXPECT_TRUE(model.consoles().isEmpty());
    X32Console& added = model.addConsole(u"A"_s, u"127.0.0.1"_s, 10023, false);
    added.setDisplayName(u"B"_s);
    model.remove(added);
    spin(AppModel::saveDelayMs + 100);
    EXPECT_EQ(stored().toByteArray(), bytes);
}

// Each console debounces its own edits: a burst saves once, 300 ms after its last edit, also when
// the edits leave the values as they were.
TEST_F(AppModelTest, EditsAreSavedOnce300MsAfterTheLastOfABurst) {
    store(list({record(id1, u"A"_s, u"127.0.0.1"_s, 10023, false, false),
                record(id2, u"B"_s, u"127.0.0.1"_s, 10024, false, false)}));
    AppModel model(true);
    X32Console& a = *model.consoles()[0];
    X32Console& b = *model.consoles()[1];
    QSignalSpy saves(&model, &AppModel::changed);
    QElapsedTimer sinceLastEdit;
    for (const QString& name : {u"A1"_s, u"A2"_s, u"A3"_s}) {
        a.setDisplayName(name);
        sinceLastEdit.start();
        spin(100);
    }
    ASSERT_TRUE(waitUntil([&] { return saves.size() == 1; }));
    EXPECT_GE(sinceLastEdit.elapsed(), AppModel::saveDelayMs - 5);
    EXPECT_TRUE(stored().toByteArray().contains("\"name\":\"A3\""));
    spin(AppModel::saveDelayMs + 100);
    EXPECT_EQ(saves.size(), 1);

    // Unchanged values count as edits; two consoles edited 150 ms apart save twice.
    a.setPort(a.port());
    spin(150);
    b.setIsLinked(true);
    ASSERT_TRUE(waitUntil([&] { return saves.size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return saves.size() == 3; }));
    EXPECT_EQ(json(stored().toByteArray()).array().at(1).toObject(),
              json(record(id2, u"B"_s, u"127.0.0.1"_s, 10024, true, false)).object());
    spin(AppModel::saveDelayMs + 100);
    EXPECT_EQ(saves.size(), 3);

    // The host and the auto-connect flag count too, as do the name, port and link above.
    b.setHost(b.host());
    ASSERT_TRUE(waitUntil([&] { return saves.size() == 4; }));
    b.setAutoConnect(false);
    ASSERT_TRUE(waitUntil([&] { return saves.size() == 5; }));
}

// The selection follows adds and removes; removing also cancels the console's waiting save.
TEST_F(AppModelTest, RemovingMovesTheSelectionAndSaves) {
    AppModel model(true);
    X32Console* a = &model.addConsole(u"A"_s, u"127.0.0.1"_s, 10023, false);
    X32Console* b = &model.addConsole(u"B"_s, u"127.0.0.1"_s, 10024, false);
    X32Console* c = &model.addConsole(u"C"_s, u"127.0.0.1"_s, 10025, false);
    const QUuid idA = a->id(), idB = b->id(), idC = c->id();
    EXPECT_EQ(model.selection(), idC);

    model.setSelection(idA);
    a->setDisplayName(u"renamed"_s);
    QSignalSpy saves(&model, &AppModel::changed);
    model.remove(*a);
    EXPECT_EQ(model.selection(), idB);
    const auto names = [&] {
        QStringList texts;
        for (X32Console* console : model.consoles())
            texts << console->displayName();
        return texts;
    };
    EXPECT_EQ(names(), (QStringList{u"B"_s, u"C"_s}));
    const int afterRemove = int(saves.size());
    spin(AppModel::saveDelayMs + 100);
    EXPECT_EQ(saves.size(), afterRemove); // the rename's save went with the console
    EXPECT_FALSE(
        stored().toByteArray().contains(idA.toString(QUuid::WithoutBraces).toUpper().toUtf8()));

    model.remove(*c); // not selected
    EXPECT_EQ(model.selection(), idB);
    EXPECT_EQ(model.console(idC), nullptr);
    model.remove(*b);
    EXPECT_EQ(model.selection(), std::nullopt);
    EXPECT_EQ(stored().toByteArray(), QByteArray("[]"));
}

// Connect and Disconnect remember the choice as the auto-connect flag, which is saved.
TEST_F(AppModelTest, ConnectAndDisconnectSetAutoConnect) {
    AppModel model(true);
    X32Console& a = model.addConsole(u"A"_s, u"127.0.0.1"_s, 10023, false);
    X32Console& b = model.addConsole(u"B"_s, u"127.0.0.1"_s, 10024, true);
    EXPECT_EQ(b.state().kind(), ConnectionState::Kind::connecting);

    model.connect(a);
    EXPECT_TRUE(a.autoConnect());
    EXPECT_EQ(a.state().kind(), ConnectionState::Kind::connecting);
    model.disconnect(b);
    EXPECT_FALSE(b.autoConnect());
    EXPECT_EQ(b.state().kind(), ConnectionState::Kind::disconnected);

    model.disconnectAll();
    for (X32Console* console : model.consoles()) {
        EXPECT_FALSE(console->autoConnect());
        EXPECT_EQ(console->state().kind(), ConnectionState::Kind::disconnected);
    }
    model.connectAll();
    for (X32Console* console : model.consoles()) {
        EXPECT_TRUE(console->autoConnect());
        EXPECT_EQ(console->state().kind(), ConnectionState::Kind::connecting);
    }
    ASSERT_TRUE(
        waitUntil([&] { return stored().toByteArray().count("\"autoConnect\":true") == 2; }));
    model.disconnectAll();
}

TEST_F(AppModelTest, KnownConsolesMatchHostTextAndPort) {
    AppModel model(false);
    model.addConsole(u"A"_s, u"127.0.0.5"_s, 10023, false);
    model.addConsole(u"B"_s, u"localhost"_s, 10023, false);
    const struct {
        const char* name;
        DiscoveredConsole found;
        bool known;
    } rows[] = {
        {"same address and port", {u"127.0.0.5"_s, 10023, {}, {}, {}}, true},
        {"other port", {u"127.0.0.5"_s, 10024, {}, {}, {}}, false},
        {"entered by name", {u"127.0.0.1"_s, 10023, {}, {}, {}}, false},
        {"other address", {u"127.0.0.6"_s, 10023, {}, {}, {}}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(model.isKnown(row.found), row.known);
    }
}

// Three simulators on 127.0.0.1: a change on a linked console reaches the other linked one, not
// the unlinked one, and a change on the unlinked console stays there. Parties follow the links.
TEST_F(AppModelTest, LinkedChangesAndPartiesReachTheOtherLinkedConsoles) {
    std::unique_ptr<X32Sim> simA = startSim(), simB = startSim(), simC = startSim();
    ASSERT_TRUE(simA && simB && simC);
    AppModel model(false);
    X32Console& a = model.addConsole(u"A"_s, u"127.0.0.1"_s, simA->port(), true);
    X32Console& b = model.addConsole(u"B"_s, u"127.0.0.1"_s, simB->port(), true);
    X32Console& c = model.addConsole(u"C"_s, u"127.0.0.1"_s, simC->port(), true);
    X32Console& offline = model.addConsole(u"Offline"_s, u"127.0.0.1"_s, 9, false);
    a.setIsLinked(true);
    b.setIsLinked(true);
    offline.setIsLinked(true);
    EXPECT_EQ(model.linkedCount(), 3);
    ASSERT_TRUE(waitUntil(
        [&] { return connectedAndSynced(a) && connectedAndSynced(b) && connectedAndSynced(c); },
        10000));

    const QString fader1 = u"/ch/01/mix/fader"_s;
    a.setFader(*a.channels()[0], 0.25f);
    EXPECT_EQ(b.channels()[0]->fader(), 0.25f);
    EXPECT_NE(c.channels()[0]->fader(), 0.25f);
    EXPECT_NE(offline.channels()[0]->fader(), 0.25f);
    ASSERT_TRUE(waitUntil([&] { return writes(*simB, fader1).size() == 1; }));
    EXPECT_EQ(writes(*simB, fader1).front(), OSCArgument(0.25f));

    const QString fader2 = u"/ch/02/mix/fader"_s;
    c.setFader(*c.channels()[1], 0.4f);
    ASSERT_TRUE(waitUntil([&] { return writes(*simC, fader2).size() == 1; }));
    spin(100);
    EXPECT_TRUE(writes(*simA, fader2).empty());
    EXPECT_TRUE(writes(*simB, fader2).empty());
    EXPECT_TRUE(writes(*simC, fader1).empty());
    EXPECT_EQ(writes(*simA, fader1).size(), 1u);

    model.setParty(PartyMode::wave, b);
    EXPECT_EQ(a.partyMode(), PartyMode::wave);
    EXPECT_EQ(b.partyMode(), PartyMode::wave);
    EXPECT_EQ(c.partyMode(), std::nullopt);
    model.setParty(std::nullopt, a);
    EXPECT_EQ(a.partyMode(), std::nullopt);
    EXPECT_EQ(b.partyMode(), std::nullopt);
    model.setParty(PartyMode::alternate, c);
    EXPECT_EQ(c.partyMode(), PartyMode::alternate);
    EXPECT_EQ(a.partyMode(), std::nullopt);
    model.setParty(std::nullopt, c);
    EXPECT_EQ(c.partyMode(), std::nullopt);

    // A console that leaves the list takes no more linked changes.
    const QString fader20 = u"/ch/20/mix/fader"_s;
    model.remove(b);
    a.setFader(*a.channels()[19], 0.5f);
    ASSERT_TRUE(waitUntil([&] { return writes(*simA, fader20).size() == 1; }));
    spin(100);
    EXPECT_TRUE(writes(*simB, fader20).empty());
}

// Connect All, then 50 ms later a fader moved and a channel muted on the first console: every
// linked console ends with exactly those values, also the ones that were still connecting (every
// other simulator answers late) and whose synchronisation then read their old values back.
TEST_F(AppModelTest, ConnectAllThenAChangeReachesEveryLinkedConsole) {
    const QString fader = u"/ch/05/mix/fader"_s;
    const QString on = u"/ch/06/mix/on"_s;
    const float level = X32Level::quantize(0.4f);
    for (const int count : {2, 8}) {
        SCOPED_TRACE(count);
        AppModel model(false);
        std::vector<std::unique_ptr<X32Sim>> sims;
        for (int i = 0; i < count; ++i) {
            SimFaults faults;
            faults.replyDelay = i % 2 ? 0.25 : 0.0;
            sims.push_back(startSim(faults));
            ASSERT_TRUE(sims.back());
            model.addConsole(u"C%1"_s.arg(i), u"127.0.0.1"_s, sims.back()->port(), false)
                .setIsLinked(true);
        }
        const QList<X32Console*> consoles = model.consoles();
        X32Console& first = *consoles.front();
        QElapsedTimer clock;
        clock.start();
        model.connectAll();
        ASSERT_TRUE(waitUntil([&] { return first.state().isOnline(); }));
        spin(int(std::max<qint64>(0, 50 - clock.elapsed())));
        first.setFader(*first.channels()[4], level);
        first.setOn(*first.channels()[5], false);

        ASSERT_TRUE(waitUntil(
            [&] {
                for (X32Console* console : consoles)
                    if (!connectedAndSynced(*console)) return false;
                return true;
            },
            10000));
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(waitUntil([&] {
                return sims[size_t(i)]->value(fader) == OSCArgument(level) &&
                       sims[size_t(i)]->value(on) == OSCArgument(std::int32_t(0));
            })) << "fader "
                << floatOf(sims[size_t(i)]->value(fader));
            EXPECT_EQ(consoles[i]->channels()[4]->fader(), level);
            EXPECT_FALSE(consoles[i]->channels()[5]->on());
        }
    }
}

// When the application is about to quit, every console ends its party, and the restore has left
// for the console before the event loop is done.
TEST_F(AppModelTest, QuitEndsRunningPartiesAndWaitsForTheirRestore) {
    std::unique_ptr<X32Sim> sim = startSim(), idle = startSim();
    ASSERT_TRUE(sim && idle);
    auto model = std::make_unique<AppModel>(false);
    X32Console& console = model->addConsole(u"Party"_s, u"127.0.0.1"_s, sim->port(), true);
    X32Console& calm = model->addConsole(u"Calm"_s, u"127.0.0.1"_s, idle->port(), true);
    ASSERT_TRUE(
        waitUntil([&] { return connectedAndSynced(console) && connectedAndSynced(calm); }, 10000));
    console.setOn(*console.channels()[15], false); // channel 16 muted before the party
    model->setParty(PartyMode::wave, console);
    ASSERT_EQ(console.partyMode(), PartyMode::wave);

    const QString on1 = u"/ch/01/mix/on"_s;
    const QString on16 = u"/ch/16/mix/on"_s;
    const auto count = [&](const QString& address, std::int32_t value) {
        int n = 0;
        for (const OSCArgument& v : writes(*sim, address))
            n += v == OSCArgument(value);
        return n;
    };
    const int unmutesBefore = count(on1, 1);
    QTimer::singleShot(50, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    EXPECT_EQ(console.partyMode(), std::nullopt);
    EXPECT_EQ(calm.partyMode(), std::nullopt);
    // Five copies of the restore: channel 1 unmuted, channel 16 kept muted.
    EXPECT_TRUE(waitUntil([&] { return count(on1, 1) == unmutesBefore + 5; }));
    EXPECT_EQ(count(on16, 1), 0);

    // A released model hears nothing of a later quit.
    model.reset();
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
}
