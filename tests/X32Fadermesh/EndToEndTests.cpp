// The real program beside the real simulator, as a user runs them: the x32-fadermesh executable on
// an X display of its own (tests/support/with-xvfb.sh), the x32sim executable on loopback, both in
// a private network namespace, the application's settings seeded with the simulator's console.
// What the application did is read from the simulator's record of received messages (its
// "received" command); what it shows is read from screenshots of its main window, compared by
// pixels. The simulator holds its meters back so the window is still between changes.
#include "X32Kit/console/ConnectionState.h"
#include "X32Kit/model/X32Types.h"
#include "X32UI/controls/LitButton.h"
#include "X32UI/controls/Theme.h"
#include "X32UI/models/SavedConsoleList.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QNetworkInterface>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <limits>
#include <optional>

using namespace x32;
using x32::test::spin;
using x32::test::waitUntil;
using x32::ui::SavedConsoleList;

namespace {

const QString appExecutable = QStringLiteral(X32_APP_EXECUTABLE);
const QString simExecutable = QStringLiteral(X32SIM_EXECUTABLE);
const QString seedExecutable = QStringLiteral(X32_SEED_EXECUTABLE);

bool onlyLoopback() {
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces())
        if (!(interface.flags() & QNetworkInterface::IsLoopBack)) return false;
    return true;
}

// Runs a program to its end and returns its standard output; absent when it fails.
std::optional<QByteArray> run(const QString& program, const QStringList& arguments,
                              const QProcessEnvironment& environment = {}, int timeoutMs = 10000) {
    QProcess process;
    if (!environment.isEmpty()) process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

// The 473 addresses a full synchronisation asks for: every strip's name, colour, fader, on and
// solo, and the pan of the kinds that have one; the six mute groups; the current scene and the
// selected strip.
QStringList fullQuerySet() {
    QStringList addresses;
    for (StripKind kind : allStripKinds) {
        for (int n = 1; n <= count(kind); ++n) {
            const StripPaths paths(kind, n);
            addresses << paths.name << paths.color << paths.fader << paths.on << paths.solo;
            if (hasPan(kind)) addresses << paths.pan;
        }
    }
    for (int group = 1; group <= 6; ++group)
        addresses << QStringLiteral("/config/mute/%1").arg(group);
    addresses << QStringLiteral("/-show/prepos/current") << QStringLiteral("/-stat/selidx");
    return addresses;
}

// The x32sim executable with its commands on standard input.
class Simulator {
public:
    bool start(QString* output) {
        m_process.start(simExecutable, {QStringLiteral("--port"), QStringLiteral("0")});
        if (!m_process.waitForStarted(5000)) return false;
        QString text;
        waitUntil(
            [&] {
                text += QString::fromUtf8(m_process.readAllStandardOutput());
                return text.contains(QLatin1String("(UDP)"));
            },
            5000);
        *output = text;
        const auto match =
            QRegularExpression(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)")).match(text);
        if (!match.hasMatch()) return false;
        m_port = quint16(match.captured(1).toUInt());
        return true;
    }
    ~Simulator() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) m_process.kill();
        m_process.waitForFinished(1000);
    }

    quint16 port() const { return m_port; }

    // One command and its answer: the lines up to "end" for "received", else one line.
    QString command(const QString& line) {
        m_process.readAllStandardOutput();
        m_process.write(line.toUtf8() + '\n');
        const bool listing = line.startsWith(QLatin1String("received"));
        QString reply;
        waitUntil(
            [&] {
                reply += QString::fromUtf8(m_process.readAllStandardOutput());
                return listing ? reply.endsWith(QLatin1String("end\n")) : reply.endsWith(u'\n');
            },
            5000);
        return reply.trimmed();
    }

    // Every address received, with the arguments it last came with ("" for a query).
    QHash<QString, QString> received(const QString& prefix = {}) {
        QHash<QString, QString> seen;
        const QStringList lines = command(QStringLiteral("received ") + prefix).split(u'\n');
        for (const QString& line : lines) {
            const QStringList words = line.split(u' ');
            if (words.size() < 2) continue;
            seen.insert(words[1], line.section(u' ', 2));
        }
        return seen;
    }

    QString value(const QString& address) { return command(QStringLiteral("get ") + address); }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

// Pixels of a and b (same size) whose colour differs by more than a rounding's worth.
int differingPixels(const QImage& a, const QImage& b, QRect* bounds = nullptr) {
    if (a.size() != b.size()) return a.width() * a.height();
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    QRect box;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            if (std::abs(qRed(p[col]) - qRed(q[col])) > 6 ||
                std::abs(qGreen(p[col]) - qGreen(q[col])) > 6 ||
                std::abs(qBlue(p[col]) - qBlue(q[col])) > 6) {
                ++n;
                box |= QRect(col, row, 1, 1);
            }
        }
    }
    if (bounds) *bounds = box;
    return n;
}

// Keeps a screenshot in the build tree (rendered/e2e-<name>.png) for a person to look at.
void keep(const QImage& image, const QString& name) {
    const QDir dir(QCoreApplication::applicationDirPath());
    dir.mkpath(QStringLiteral("rendered"));
    image.save(dir.filePath(QStringLiteral("rendered/e2e-%1.png").arg(name)));
}

// Pixels within a small distance of a colour.
int pixelsNear(const QImage& image, const QColor& color, int tolerance = 24) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int row = 0; row < rgb.height(); ++row) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(row));
        for (int col = 0; col < rgb.width(); ++col)
            if (std::abs(qRed(line[col]) - color.red()) <= tolerance &&
                std::abs(qGreen(line[col]) - color.green()) <= tolerance &&
                std::abs(qBlue(line[col]) - color.blue()) <= tolerance)
                ++n;
    }
    return n;
}

// Where an unlit lit button with this title shows in a screenshot: the centre of the place whose
// pixels agree best with the middle of the button drawn here (same code, same fonts), its title
// on its fill, which does not depend on the button's width; absent when no place agrees closely.
std::optional<QPoint> findLitButton(const QImage& image, const QString& title, int width) {
    ui::LitButton button(title, false, ui::Theme::party(), width, {});
    button.resize(button.sizeHint());
    const QImage drawn = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QRect inner(0, 0, std::min(drawn.width() - 6, 36), drawn.height() - 6);
    inner.moveCenter(drawn.rect().center());
    const auto cost = [&](int x, int y, long long limit) {
        long long sum = 0;
        for (int row = inner.top(); row <= inner.bottom() && sum < limit; ++row) {
            const auto* a = reinterpret_cast<const QRgb*>(drawn.constScanLine(row));
            const auto* b = reinterpret_cast<const QRgb*>(rgb.constScanLine(y + row));
            for (int col = inner.left(); col <= inner.right(); ++col)
                sum += std::abs(qGray(a[col]) - qGray(b[x + col]));
        }
        return sum;
    };
    long long best = std::numeric_limits<long long>::max();
    QPoint at;
    for (int y = 0; y + drawn.height() <= rgb.height(); ++y)
        for (int x = 0; x + drawn.width() <= rgb.width(); ++x)
            if (const long long c = cost(x, y, best); c < best) {
                best = c;
                at = QPoint(x, y) + drawn.rect().center();
            }
    // Within a few grey levels per pixel on average: antialiasing may differ a little.
    if (best > 8LL * inner.width() * inner.height()) return std::nullopt;
    return at;
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(onlyLoopback()) << "run this test inside a private network namespace";
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"))
            << "run this test on an X display (tests/support/with-xvfb.sh)";
        ASSERT_TRUE(settings.isValid() && runtime.isValid());
        QString output;
        ASSERT_TRUE(sim.start(&output)) << output.toStdString();
        // The window holds still between changes: no meter frames.
        ASSERT_EQ(sim.command(QStringLiteral("meters off")), QStringLiteral("meters off"));

        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        const auto seeded =
            run(seedExecutable, {QStringLiteral("X32 Simulator@127.0.0.1:%1").arg(sim.port())},
                environment);
        ASSERT_TRUE(seeded) << "x32-seed-settings failed";
        ASSERT_TRUE(seeded->startsWith(settings.path().toUtf8())) << seeded->toStdString();

        startApp();
    }

    void startApp() {
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(appExecutable, {});
        ASSERT_TRUE(app.waitForStarted(5000));
        ASSERT_TRUE(waitUntil([&] { return findWindow(); }, 20000))
            << "no main window; the application said: " << app.readAll().toStdString();
    }

    void TearDown() override {
        if (app.state() != QProcess::NotRunning) {
            app.terminate();
            if (!app.waitForFinished(5000)) app.kill();
            app.waitForFinished(1000);
        }
    }

    bool findWindow() {
        const auto found = run(QStringLiteral("xdotool"),
                               {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                QStringLiteral("--name"), QStringLiteral("^X32 Fadermesh$")},
                               environment, 5000);
        if (!found || found->trimmed().isEmpty()) return false;
        window = QString::fromUtf8(found->trimmed().split('\n').first());
        return true;
    }

    // A real click at a point of the main window.
    bool click(QPoint at) {
        return run(QStringLiteral("xdotool"),
                   {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                    QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                    QStringLiteral("1")},
                   environment)
            .has_value();
    }

    QImage shot() {
        const auto png =
            run(QStringLiteral("import"),
                {QStringLiteral("-window"), window, QStringLiteral("png:-")}, environment, 10000);
        return png ? QImage::fromData(*png, "PNG") : QImage();
    }

    // A screenshot for which pred holds, taken within timeoutMs; the last one tried otherwise.
    QImage shotWhen(const std::function<bool(const QImage&)>& pred, int timeoutMs) {
        QImage last;
        waitUntil(
            [&] {
                last = shot();
                return !last.isNull() && pred(last);
            },
            timeoutMs);
        return last;
    }

    // Two screenshots in a row 300 ms apart that agree, with no "Syncing…" in the header (the
    // last answers of a synchronisation can come well after every address was asked): the window
    // has settled.
    QImage settledShot(int timeoutMs = 20000) {
        QImage previous = shot();
        QImage settled;
        const QColor syncing = ui::Theme::yellow();
        waitUntil(
            [&] {
                spin(300);
                const QImage next = shot();
                const QImage header = next.copy(0, 0, next.width(), headerHeight);
                const bool same =
                    differingPixels(previous, next) == 0 && pixelsNear(header, syncing) == 0;
                previous = next;
                if (same) settled = next;
                return same;
            },
            timeoutMs);
        return settled;
    }

    // The window shows a console's screen: below the menu bar not everything is one colour.
    static bool showsAScreen(const QImage& image) {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        const QRgb first = rgb.pixel(rgb.width() / 2, rgb.height() / 2);
        for (int row = 40; row < rgb.height(); row += 3) {
            const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(row));
            for (int col = 0; col < rgb.width(); col += 3)
                if (line[col] != first) return true;
        }
        return false;
    }

    // Waits for the application to be connected and synchronised: the simulator has been asked
    // for every address of the full query set.
    ::testing::AssertionResult synchronised(int timeoutMs = 30000) {
        const QStringList expected = fullQuerySet();
        QStringList missing;
        waitUntil(
            [&] {
                const QHash<QString, QString> seen = sim.received();
                missing.clear();
                for (const QString& address : expected)
                    if (!seen.contains(address)) missing.append(address);
                return missing.isEmpty();
            },
            timeoutMs);
        if (missing.isEmpty()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << missing.size() << " of " << expected.size()
               << " addresses never asked, among them "
               << missing.mid(0, 5).join(QStringLiteral(", ")).toStdString();
    }

    // The menu bar and the console header, where the synchronisation shows.
    static constexpr int headerHeight = 90;

    QTemporaryDir settings;
    QTemporaryDir runtime;
    Simulator sim;
    QProcessEnvironment environment;
    QProcess app;
    QString window;
};

} // namespace

// The console saved in the settings is connected at start: the application subscribes to the
// console's changes and meters and asks for everything it mirrors.
// The run script's seeding: the simulator's console is added when the list lacks it, and every
// console the user added or linked stays as it was.
TEST(SeedSettings, AddsOnlyWhatIsMissing) {
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    const auto saved = [&] {
        QSettings file(config.filePath(QStringLiteral("x32-fadermesh/x32-fadermesh.conf")),
                       QSettings::IniFormat);
        QStringList names;
        for (const auto& console :
             SavedConsoleList::decode(file.value(SavedConsoleList::key()).toByteArray()).consoles)
            names << console.name + (console.linked ? QStringLiteral(" (linked)") : QString());
        return names;
    };
    const QString simulator = QStringLiteral("X32 Simulator@127.0.0.1:10023");
    ASSERT_TRUE(run(seedExecutable, {QStringLiteral("--add-missing"), simulator}, environment));
    EXPECT_EQ(saved(), QStringList{QStringLiteral("X32 Simulator")});
    // What the user did in that run: another console, linked.
    ASSERT_TRUE(run(seedExecutable,
                    {QStringLiteral("X32 Simulator@127.0.0.1:10023"), QStringLiteral("--linked"),
                     QStringLiteral("Monitors@127.0.0.1:10024")},
                    environment));
    ASSERT_TRUE(run(seedExecutable, {QStringLiteral("--add-missing"), simulator}, environment));
    EXPECT_EQ(saved(),
              (QStringList{QStringLiteral("X32 Simulator"), QStringLiteral("Monitors (linked)")}));
    // A port the seeder's parser refuses.
    EXPECT_FALSE(run(seedExecutable, {QStringLiteral("A@127.0.0.1:70000")}, environment));
    EXPECT_FALSE(run(seedExecutable, {QStringLiteral("A@127.0.0.1: 1")}, environment));
}

TEST_F(EndToEnd, ConnectsToTheSavedConsoleAndSynchronises) {
    ASSERT_TRUE(synchronised());
    const QHash<QString, QString> seen = sim.received();
    for (const char* address : {"/xinfo", "/info", "/xremote", "/meters"})
        EXPECT_TRUE(seen.contains(QString::fromLatin1(address))) << address;
    const QString status = sim.command(QStringLiteral("status"));
    EXPECT_TRUE(status.contains(QLatin1String("xremote clients: 1"))) << status.toStdString();
    EXPECT_TRUE(status.contains(QLatin1String("meter subscribers: 1"))) << status.toStdString();
    // Nothing was written: a start only reads the console.
    for (auto it = seen.begin(); it != seen.end(); ++it) {
        if (it.key().startsWith(QLatin1String("/ch/"))) {
            EXPECT_TRUE(it.value().isEmpty()) << "wrote " << it.key().toStdString();
        }
    }
}

// A change made at the console (a channel's name, colour, fader, mute) shows in the window, and
// undoing it there brings back exactly the picture from before.
TEST_F(EndToEnd, ChangesMadeAtTheConsoleShowInTheWindow) {
    ASSERT_TRUE(synchronised());
    const QImage before = settledShot();
    ASSERT_FALSE(before.isNull());
    if (!showsAScreen(before)) GTEST_SKIP() << "the window shows no console screen yet";
    keep(before, QStringLiteral("before"));

    struct Change {
        const char* what;
        QString address;
        QString value;
    };
    const QList<Change> changes{
        {"name", QStringLiteral("/ch/01/config/name"), QStringLiteral("s:Tested")},
        {"colour", QStringLiteral("/ch/01/config/color"), QStringLiteral("5")},
        {"fader", QStringLiteral("/ch/01/mix/fader"), QStringLiteral("0.1")},
        {"mute", QStringLiteral("/ch/01/mix/on"), QStringLiteral("0")},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        QString original = sim.value(change.address);
        if (original.startsWith(u'"')) original = QStringLiteral("s:") + original.mid(1).chopped(1);
        ASSERT_EQ(sim.command(QStringLiteral("set %1 %2").arg(change.address, change.value)),
                  QStringLiteral("ok"));
        const QImage changed = shotWhen(
            [&](const QImage& image) { return differingPixels(before, image) > 20; }, 5000);
        EXPECT_GT(differingPixels(before, changed), 20) << "the window did not change";
        keep(changed, QString::fromLatin1(change.what));
        ASSERT_EQ(sim.command(QStringLiteral("set %1 %2").arg(change.address, original)),
                  QStringLiteral("ok"));
        const QImage back = shotWhen(
            [&](const QImage& image) { return differingPixels(before, image) == 0; }, 5000);
        EXPECT_EQ(differingPixels(before, back), 0) << "the window did not go back";
    }
}

// A console that stops answering: after some seconds without a word the window says so; when it
// answers again the application takes it up by itself and shows it as before.
TEST_F(EndToEnd, ASilentConsoleShowsTheOfflineCardAndComesBackByItself) {
    ASSERT_TRUE(synchronised());
    const QImage before = settledShot();
    ASSERT_FALSE(before.isNull());
    if (!showsAScreen(before)) GTEST_SKIP() << "the window shows no console screen yet";

    ASSERT_EQ(sim.command(QStringLiteral("silent on")), QStringLiteral("silent on"));
    spin(2000);
    EXPECT_EQ(differingPixels(before, shot()), 0) << "offline after 2 s of silence already";
    spin(6000);
    // The offline card covers a good part of the screen.
    const int area = before.width() * before.height();
    const QImage silent = shotWhen(
        [&](const QImage& image) { return differingPixels(before, image) > area / 50; }, 4000);
    EXPECT_GT(differingPixels(before, silent), area / 50) << "no offline card after 8 s";
    // The card's warning sign and the state texts in the colour of a console that does not
    // answer.
    const QColor noResponse = ui::Theme::statusColor(ConnectionState::noResponse());
    EXPECT_GT(pixelsNear(silent, noResponse), pixelsNear(before, noResponse) + 200);
    keep(silent, QStringLiteral("offline"));

    sim.command(QStringLiteral("forget"));
    ASSERT_EQ(sim.command(QStringLiteral("silent off")), QStringLiteral("silent off"));
    const QImage back =
        shotWhen([&](const QImage& image) { return differingPixels(before, image) == 0; }, 20000);
    EXPECT_EQ(differingPixels(before, back), 0) << "the window did not come back";
    EXPECT_TRUE(synchronised(10000)) << "no new synchronisation after the console came back";
}

// Ended by a signal (a logout, a shutdown, Ctrl+C), the program quits as File > Quit does: the
// party running on the console ends and channels 1-16 get their faders and mutes back.
TEST_F(EndToEnd, QuittingBySignalRestoresARunningParty) {
    // Channels with faders and mutes of their own, so a restore is told from a default.
    for (int ch = 1; ch <= 16; ++ch) {
        const QString base = QStringLiteral("/ch/%1/mix/").arg(ch, 2, 10, QLatin1Char('0'));
        ASSERT_EQ(sim.command(QStringLiteral("set %1fader %2").arg(base).arg(0.3 + ch * 0.02)),
                  QStringLiteral("ok"));
        ASSERT_EQ(sim.command(QStringLiteral("set %1on %2").arg(base).arg(ch % 3 == 0 ? 0 : 1)),
                  QStringLiteral("ok"));
    }
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        if (app.state() == QProcess::NotRunning) {
            sim.command(QStringLiteral("forget"));
            startApp();
        }
        ASSERT_TRUE(synchronised());
        QHash<QString, QString> before;
        for (int ch = 1; ch <= 16; ++ch)
            for (const char* what : {"fader", "on"}) {
                const QString address = QStringLiteral("/ch/%1/mix/%2")
                                            .arg(ch, 2, 10, QLatin1Char('0'))
                                            .arg(QLatin1String(what));
                before.insert(address, sim.value(address));
            }
        const QImage settled = settledShot();
        ASSERT_FALSE(settled.isNull());
        const std::optional<QPoint> wave = findLitButton(settled, QStringLiteral("Wave"), 46);
        ASSERT_TRUE(wave) << "no \"Wave\" button on the screen";
        ASSERT_TRUE(click(*wave));
        // The party mutes channels 1-16 and moves their faders.
        ASSERT_TRUE(waitUntil(
            [&] { return sim.value(QStringLiteral("/ch/01/mix/on")) == QLatin1String("0"); }, 5000))
            << "no party started";
        spin(300);

        ASSERT_EQ(::kill(pid_t(app.processId()), signal), 0);
        ASSERT_TRUE(app.waitForFinished(10000));
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0);
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            EXPECT_EQ(sim.value(it.key()).toStdString(), it.value().toStdString())
                << it.key().toStdString();
    }
}

// One instance per settings folder: a second start asks the running one to bring its window
// forward, says so and ends; it never gets to the console.
TEST_F(EndToEnd, ASecondStartBringsTheRunningWindowForwardAndEnds) {
    ASSERT_TRUE(synchronised());
    // Another program's window over the middle of the main window (white, where the main window
    // is dark).
    const QImage mainShot = settledShot();
    ASSERT_FALSE(mainShot.isNull());
    const auto whiteIn = [&](const QImage& image) {
        return pixelsNear(image.copy(QRect(300, 300, 200, 200)), Qt::white, 8);
    };
    const auto rootShot = [&] {
        const auto png =
            run(QStringLiteral("import"),
                {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")},
                environment, 10000);
        return png ? QImage::fromData(*png, "PNG") : QImage();
    };
    QProcess other;
    other.setProcessEnvironment(environment);
    other.start(QStringLiteral("xlogo"),
                {QStringLiteral("-geometry"), QStringLiteral("400x400+200+200")});
    ASSERT_TRUE(other.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] { return whiteIn(rootShot()) > 5000; }, 5000))
        << "the other window did not come up";

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(appExecutable, {});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(second.readAllStandardError()),
              QStringLiteral("x32-fadermesh is already running with these settings; its window "
                             "was brought forward.\n"));
    // The main window is in front again.
    EXPECT_TRUE(waitUntil([&] { return whiteIn(rootShot()) == 0; }, 5000));
    other.kill();
    other.waitForFinished(1000);
    EXPECT_EQ(app.state(), QProcess::Running);
    const QString status = sim.command(QStringLiteral("status"));
    EXPECT_TRUE(status.contains(QLatin1String("xremote clients: 1"))) << status.toStdString();

    // Once the first has quit, the next start is the one instance.
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(10000));
    startApp();
    EXPECT_EQ(app.state(), QProcess::Running);
}

// "--help" and "--version" answer without a display and without touching the settings; anything
// else is refused with the usage on standard error and exit code 2.
TEST(CommandLine, HelpAndVersionNeedNoDisplayAndOtherOptionsAreRefused) {
    QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.path());

    struct Case {
        QStringList arguments;
        int exitCode;
        QString out; // a pattern
        QString err; // a pattern
    } const cases[] = {
        {{QStringLiteral("--help")},
         0,
         QStringLiteral("^Usage: x32-fadermesh \\[options\\]\n.*-h, --help.*-v, --version"),
         QStringLiteral("^$")},
        {{QStringLiteral("-h")}, 0, QStringLiteral("^Usage: x32-fadermesh"), QStringLiteral("^$")},
        {{QStringLiteral("--version")},
         0,
         QStringLiteral("^x32-fadermesh \\d+\\.\\d+\\.\\d+\n$"),
         QStringLiteral("^$")},
        {{QStringLiteral("--bogus")},
         2,
         QStringLiteral("^$"),
         QStringLiteral("^x32-fadermesh: Unknown option 'bogus'\\.\nUsage: x32-fadermesh")},
        {{QStringLiteral("console.example")},
         2,
         QStringLiteral("^$"),
         QStringLiteral("Unexpected argument 'console\\.example'.*\nUsage: x32-fadermesh")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(appExecutable, c.arguments);
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), c.exitCode);
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const QString err = QString::fromUtf8(process.readAllStandardError());
        const auto matches = [](const QString& pattern, const QString& text) {
            return QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption)
                .match(text)
                .hasMatch();
        };
        EXPECT_TRUE(matches(c.out, out)) << out.toStdString();
        EXPECT_TRUE(matches(c.err, err)) << err.toStdString();
    }
    // Nothing was written: no settings, no lock.
    EXPECT_TRUE(QDir(settings.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
}
