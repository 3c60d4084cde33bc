#include "X32Fadermesh/Updater.h"

#include "X32UI/WidgetTestSupport.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <variant>

using x32::Updater;
using Button = Updater::Button;
using Alert = Updater::Alert;
using namespace std::chrono_literals;

namespace {

// ---------------------------------------------------------------------------------------------
// Pure rules

TEST(UpdaterVersions, IsNewerComparesNumberByNumber) {
    struct Row {
        const char* candidate;
        const char* current;
        bool newer;
    };
    const Row rows[] = {
        {"v1.2", "1.2.0", false}, {"1.10", "1.9", true},
        {"1.2.1", "1.2", true},   {"2.0-beta", "1.9", true}, // "0-beta" counts 0
        {"1..3", "1.3", false},   {"1.3", "1..3", false},
        {"1.2", "1.10", false},   {"V2", "1.9.9", true},
        {" v1.0 ", "1", false},   {"1.0.0.1", "1", true},
        {"abc", "0", false},      {"", "0", false},
        {"0.0.1", "", true},      {"99999999999999999999", "1", false}, // overflow counts 0
        {"+2", "1", true},        {"-1", "0", false},
        {"1.2 .3", "1.2", false}, {"10.0", "9.99", true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(
            Updater::isNewer(QString::fromUtf8(row.candidate), QString::fromUtf8(row.current)),
            row.newer)
            << row.candidate << " against " << row.current;
}

// Missing parts count 0 on either side; a suffix after the numbers is no number of its own.
TEST(UpdaterVersions, MissingPartsAndSuffixes) {
    const struct {
        const char* candidate;
        const char* current;
        bool newer;
    } rows[] = {
        {"1.2.0.0", "1.2", false}, {"1.2", "1.2.0.0", false},  {"1.2.0.1", "1.2", true},
        {"2.1-rc1", "2.1", false}, {"2.1", "2.1-rc1", false},  {"2.1.1-rc1", "2.1", true},
        {"3", "2.99.99", true},    {"v2.0.0 ", " V2 ", false}, {"0", "", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(
            Updater::isNewer(QString::fromUtf8(row.candidate), QString::fromUtf8(row.current)),
            row.newer)
            << row.candidate << " against " << row.current;
}

TEST(UpdaterSite, OnlyAnHttpsAddressConfiguresTheCheck) {
    struct Row {
        const char* text;
        const char* site; // nullptr: not configured
    };
    const Row rows[] = {
        {"https://updates.example/x32/", "https://updates.example/x32/"},
        {" \thttps://updates.example/x32\t ", "https://updates.example/x32"},
        {"", nullptr},
        {"   ", nullptr},
        {"http://updates.example/", nullptr},
        {"HTTPS://updates.example/", nullptr},
        {"ftp://updates.example/", nullptr},
        {"https://updates.example/\n", nullptr}, // line breaks are not trimmed
        {"https://bad host/", nullptr},
    };
    for (const Row& row : rows) {
        const auto site = Updater::siteFromText(QString::fromUtf8(row.text));
        if (row.site) {
            ASSERT_TRUE(site.has_value()) << row.text;
            EXPECT_EQ(site->toString(), QString::fromUtf8(row.site));
        } else {
            EXPECT_FALSE(site.has_value()) << row.text;
        }
        Updater updater(QString::fromUtf8(row.text), QStringLiteral("1.0"));
        EXPECT_EQ(updater.isConfigured(), row.site != nullptr) << row.text;
    }
    EXPECT_EQ(Updater(QString(), QString()).current(), QStringLiteral("0"));
}

// A refused feed is refused whole, and the user check says why.
TEST(UpdaterFeed, DecodesTheFeedOrRejectsItWhole) {
    using L = Updater::Latest;
    struct Row {
        const char* name;
        const char* body;
        std::variant<L, const char*> expected; // the feed, or why it is refused
    };
    const auto s = [](const char* text) { return QString::fromUtf8(text); };
    const Row rows[] = {
        {"required keys only", R"({"version":"1.3","url":"https://d.example/a"})",
         L{s("1.3"), std::nullopt, s("https://d.example/a"), std::nullopt}},
        {"all keys and an unknown one",
         R"({"version":"1.3","notes":"n","url":"u","page":"p","size":12})",
         L{s("1.3"), s("n"), s("u"), s("p")}},
        {"null optionals", R"({"version":"1","notes":null,"url":"u","page":null})",
         L{s("1"), std::nullopt, s("u"), std::nullopt}},
        {"empty url", R"({"version":"1","url":""})", L{s("1"), std::nullopt, s(""), std::nullopt}},
        {"missing version", R"({"url":"u"})", R"(The update feed has no "version".)"},
        {"missing url", R"({"version":"1"})", R"(The update feed has no "url".)"},
        {"null version", R"({"version":null,"url":"u"})",
         R"(The update feed's "version" is not text.)"},
        {"numeric version", R"({"version":1.3,"url":"u"})",
         R"(The update feed's "version" is not text.)"},
        {"numeric url", R"({"version":"1","url":7})", R"(The update feed's "url" is not text.)"},
        {"notes of the wrong kind", R"({"version":"1","url":"u","notes":["a"]})",
         R"(The update feed's "notes" is not text.)"},
        {"page of the wrong kind", R"({"version":"1","url":"u","page":false})",
         R"(The update feed's "page" is not text.)"},
        {"a version that is no version number", R"({"version":"1.2-rc","url":"u"})",
         "The update feed's version is not a version number (digits and dots, at most 32 "
         "characters)."},
        {"array", R"([{"version":"1","url":"u"}])", "The update feed is not a JSON object."},
        {"not JSON", "<html>hello</html>", "The update feed is not valid JSON."},
        {"truncated", R"({"version":"1","url":"u")", "The update feed is not valid JSON."},
        {"empty object", "{}", R"(The update feed has no "version".)"},
        {"only blanks", " \n", "The update feed is empty."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QString why;
        const std::optional<L> latest = Updater::decodeLatest(QByteArray(row.body), &why);
        if (const L* expected = std::get_if<L>(&row.expected)) {
            EXPECT_EQ(latest, *expected);
        } else {
            EXPECT_EQ(latest, std::nullopt);
            EXPECT_EQ(why, QString::fromUtf8(std::get<const char*>(row.expected)));
        }
    }
}

// The version reaches an alert's title and the settings: only a short version number is taken.
TEST(UpdaterFeed, OnlyAShortVersionNumberIsAVersion) {
    const auto feed = [](const QString& version) {
        return QJsonDocument(QJsonObject{{QStringLiteral("version"), version},
                                         {QStringLiteral("url"), QStringLiteral("https://d/a")}})
            .toJson();
    };
    const QString longest = QStringLiteral("1.") + QString(30, u'0');
    ASSERT_EQ(longest.size(), Updater::versionLimit);
    for (const QString& version :
         {QStringLiteral("9"), QStringLiteral("1.2.3"), QStringLiteral("2026.12.16"), longest})
        EXPECT_TRUE(Updater::decodeLatest(feed(version)).has_value()) << version.toStdString();
    for (const QString& version :
         {QString(), QStringLiteral("v1.2"), QStringLiteral("2.0-beta"), QStringLiteral("1..3"),
          QStringLiteral("1."), QStringLiteral(".1"), QStringLiteral(" 1"), QStringLiteral("1.2\n"),
          QStringLiteral("\u202e1.2"), QStringLiteral("\uff11"), longest + u'0',
          QString(1000000, u'9')})
        EXPECT_FALSE(Updater::decodeLatest(feed(version)).has_value())
            << version.left(40).toStdString();
}

TEST(UpdaterDownload, OnlyHttpsAddressesFromTheFeedAreOpened) {
    struct Row {
        const char* url;
        bool opens;
    };
    const Row rows[] = {
        {"https://downloads.example/x32-fadermesh-1.3.tar.gz", true},
        {"HTTPS://downloads.example/a", true}, // the scheme is case-insensitive
        {"http://downloads.example/a", false},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"smb://share/a", false},
        {"https://", false},
        {"https://bad host/a", false},
        {"", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Updater::downloadUrl(QString::fromUtf8(row.url)).has_value(), row.opens)
            << row.url;
}

QString availableText(const std::optional<QString>& notes) {
    return Updater::availableAlert(
               {QStringLiteral("2.0"), notes, QStringLiteral("https://d/a"), {}},
               QStringLiteral("1.0"), true)
        .informativeText;
}

TEST(UpdaterAlert, OfferNamesBothVersionsAndTheNotes) {
    const Updater::Latest latest{QStringLiteral("2.0"), QStringLiteral("  \n Faster meters.\n\n"),
                                 QStringLiteral("https://d/a"), std::nullopt};
    const Alert user = Updater::availableAlert(latest, QStringLiteral("1.0"), true);
    EXPECT_EQ(user.message, QStringLiteral("X32 Fadermesh 2.0 is available"));
    EXPECT_TRUE(user.informativeText.startsWith(
        QStringLiteral("You have version 1.0.\n\nWhat's new:\nFaster meters.\n\nDownload opens")));
    EXPECT_EQ(user.buttons, (QList<Button>{Button::Download, Button::Later}));
    EXPECT_EQ(Updater::availableAlert(latest, QStringLiteral("1.0"), false).buttons,
              (QList<Button>{Button::Download, Button::Later, Button::SkipThisVersion}));

    // Without notes, or with notes of only blanks and line breaks, there is no "What's new:".
    EXPECT_FALSE(availableText(std::nullopt).contains(QStringLiteral("What's new")));
    EXPECT_FALSE(availableText(QStringLiteral(" \n\t\r\n ")).contains(QStringLiteral("What's")));
    EXPECT_EQ(availableText(std::nullopt), availableText(QStringLiteral("\n")));
}

TEST(UpdaterAlert, NotesAreCutAt900CharactersAsTheUserSeesThem) {
    const auto notesOf = [](const QString& text) {
        const qsizetype start = text.indexOf(QStringLiteral(":\n")) + 2;
        return text.mid(start, text.indexOf(QStringLiteral("\n\nDownload")) - start);
    };
    const QString exact(900, u'a');
    EXPECT_EQ(notesOf(availableText(exact)), exact);
    EXPECT_EQ(notesOf(availableText(exact + u'b')), exact + u'…');

    // A thumbs-up with a skin tone is one character made of four UTF-16 units: never split.
    const QString thumb = QStringLiteral("\U0001F44D\U0001F3FD");
    QString thumbs;
    for (int i = 0; i < 901; ++i)
        thumbs += thumb;
    const QString cut = notesOf(availableText(thumbs));
    EXPECT_EQ(cut, thumbs.left(900 * thumb.size()) + u'…');
}

// The default presenter: notes come from the network and must not become live links.
TEST(UpdaterAlert, MessageBoxShowsTheFeedAsPlainTextAndReportsTheButton) {
    const Alert alert{QStringLiteral("X32 Fadermesh <b>9</b> is available"),
                      QStringLiteral("<a href=\"file:///etc/passwd\">click</a>"),
                      {Button::Download, Button::Later, Button::SkipThisVersion}};
    bool inspected = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QLabel* label : box->findChildren<QLabel*>()) {
            if (label->text() == alert.message || label->text() == alert.informativeText) {
                EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
                EXPECT_FALSE(label->openExternalLinks()) << label->objectName().toStdString();
            }
        }
        EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Download"));
        for (QAbstractButton* button : box->buttons())
            if (button->text() == QStringLiteral("Skip This Version")) button->click();
        inspected = true;
    });
    EXPECT_EQ(Updater::presentWithMessageBox(alert), Button::SkipThisVersion);
    EXPECT_TRUE(inspected);
}

// The buttons stand left to right in the alert's order, whatever roles the desktop's button
// layout would sort by; Escape is Later.
TEST(UpdaterAlert, MessageBoxKeepsTheButtonOrder) {
    const Alert alert{QStringLiteral("X32 Fadermesh 9 is available"),
                      QStringLiteral("notes"),
                      {Button::Download, Button::Later, Button::SkipThisVersion}};
    QStringList order;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        QList<QAbstractButton*> shown = box->buttons();
        std::sort(shown.begin(), shown.end(), [box](QAbstractButton* a, QAbstractButton* b) {
            return a->mapTo(box, QPoint()).x() < b->mapTo(box, QPoint()).x();
        });
        for (QAbstractButton* button : shown)
            order << button->text();
        x32::test::saveRendering(box->grab().toImage(), QStringLiteral("update-alert"));
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(Updater::presentWithMessageBox(alert), Button::Later);
    EXPECT_EQ(order, (QStringList{QStringLiteral("Download"), QStringLiteral("Later"),
                                  QStringLiteral("Skip This Version")}))
        << order.join(u", ").toStdString();
}

// ---------------------------------------------------------------------------------------------
// End to end against a real HTTPS server on 127.0.0.1

// Serves routes read from a JSON file: path -> [status, body]. Status -1 holds the request open
// without answering; -2 announces the body and sends it one byte every 200 ms; -3 sends a body
// without end. Prints its port once listening.
constexpr const char* serverScript = R"py(
import http.server, json, ssl, sys, time
cert, key, routes_path = sys.argv[1:4]
routes = json.load(open(routes_path))
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        status, body = routes.get(self.path, [404, ""])
        if status == -1:
            time.sleep(60)
            return
        data = body.encode()
        if status in (-2, -3):
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            if status == -2:
                self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            try:
                if status == -2:
                    for i in range(len(data)):
                        self.wfile.write(data[i:i + 1])
                        self.wfile.flush()
                        time.sleep(0.2)
                else:
                    self.wfile.write(data)
                    while True:
                        self.wfile.write(b" " * 16384)
            except OSError:
                pass
            return
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)py";

constexpr const char* newerFeed =
    R"({"version":"9.0","notes":"Faster meters.","url":"https://downloads.example/x32-9.0.tar.gz"})";

class FeedServer {
public:
    bool start(const QJsonObject& routes) {
        if (!m_dir.isValid()) return false;
        const QString cert = m_dir.filePath(QStringLiteral("cert.pem"));
        const QString key = m_dir.filePath(QStringLiteral("key.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                       QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                       QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
                       QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1")});
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) return false;
        m_certificates = QSslCertificate::fromPath(cert);

        QFile routesFile(m_dir.filePath(QStringLiteral("routes.json")));
        if (!routesFile.open(QIODevice::WriteOnly)) return false;
        routesFile.write(QJsonDocument(routes).toJson());
        routesFile.close();

        m_server.start(QStringLiteral("python3"),
                       {QStringLiteral("-c"), QString::fromUtf8(serverScript), cert, key,
                        routesFile.fileName()});
        if (!m_server.waitForStarted(10000)) return false;
        if (!x32::test::waitUntil([&] { return m_server.canReadLine(); }, 20000)) return false;
        m_port = QString::fromUtf8(m_server.readLine().trimmed()).toInt();
        return m_port > 0;
    }

    ~FeedServer() {
        m_server.kill();
        m_server.waitForFinished(5000);
    }

    QString site(const char* route) const {
        return QStringLiteral("https://127.0.0.1:%1/%2/").arg(m_port).arg(QString::fromUtf8(route));
    }
    const QList<QSslCertificate>& certificates() const { return m_certificates; }

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    QList<QSslCertificate> m_certificates;
    int m_port = 0;
};

QJsonArray answer(int status, const char* body) {
    return QJsonArray{status, QString::fromUtf8(body)};
}

// A newer feed of exactly `size` bytes, padded with its notes.
QJsonArray feedWithNotes(qint64 size) {
    const QByteArray shell = R"({"version":"9.0","url":"https://d/a","notes":""})";
    const QString notes(size - shell.size(), u'n');
    return QJsonArray{200, QString::fromUtf8(shell).replace(QStringLiteral("\"\"}"),
                                                            u'"' + notes + QStringLiteral("\"}"))};
}

class UpdaterCheck : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_server = new FeedServer;
        const QJsonObject routes{
            {QStringLiteral("/newer/latest.json"), answer(200, newerFeed)},
            {QStringLiteral("/equal/latest.json"),
             answer(200, R"({"version":"1.2","url":"https://downloads.example/a"})")},
            {QStringLiteral("/server-error/latest.json"), answer(500, "oops")},
            {QStringLiteral("/newer-with-500/latest.json"), answer(500, newerFeed)},
            {QStringLiteral("/undecodable/latest.json"), answer(200, R"({"version":"9.0"})")},
            {QStringLiteral("/empty/latest.json"), answer(200, "")},
            {QStringLiteral("/local-file/latest.json"),
             answer(200, R"({"version":"9.0","url":"file:///etc/passwd"})")},
            {QStringLiteral("/stall/latest.json"), answer(-1, "")},
            {QStringLiteral("/drip/latest.json"), answer(-2, newerFeed)},
            {QStringLiteral("/endless/latest.json"), answer(-3, "{")},
            {QStringLiteral("/long-notes/latest.json"), feedWithNotes(Updater::feedLimit - 200)},
            {QStringLiteral("/too-long/latest.json"), feedWithNotes(Updater::feedLimit + 1)},
            {QStringLiteral("/long-version/latest.json"),
             answer(200,
                    R"({"version":"9.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0","url":"https://d/a"})")},
        };
        if (!s_server->start(routes)) {
            delete s_server;
            s_server = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(s_server, nullptr) << "the test HTTPS server did not start";
        QSettings().remove(Updater::skippedKey());
    }
    void TearDown() override { QSettings().remove(Updater::skippedKey()); }

    // An updater for one route that records its alerts and answers them with `reply`.
    std::unique_ptr<Updater> updaterFor(const char* route, Button reply = Button::Later) {
        return updaterForSite(s_server->site(route), reply);
    }
    std::unique_ptr<Updater> updaterForSite(const QString& site, Button reply = Button::Later) {
        auto updater = std::make_unique<Updater>(site, QStringLiteral("1.2.0"));
        updater->setCaCertificates(s_server->certificates());
        updater->setAlertPresenter([this, reply](const Alert& alert) {
            alerts.append(alert);
            return reply;
        });
        updater->setUrlOpener([this](const QUrl& url) { opened.append(url); });
        return updater;
    }

    // Waits for the request to complete (the alert, if any, is shown by then).
    static bool finish(const Updater& updater, int timeoutMs = 10000) {
        return x32::test::waitUntil([&] { return !updater.checking(); }, timeoutMs);
    }

    static inline FeedServer* s_server = nullptr;
    QList<Alert> alerts;
    QList<QUrl> opened;
};

TEST_F(UpdaterCheck, AnswersOfTheSiteBecomeTheRightAlerts) {
    const Alert couldNot{QStringLiteral("Couldn't check for updates"), {}, {Button::Ok}};
    const auto couldNotBecause = [&](const QString& why) {
        Alert alert = couldNot;
        alert.informativeText = why;
        return alert;
    };
    struct Row {
        const char* route;
        bool userInitiated;
        std::optional<Alert> expected;
    };
    const Row rows[] = {
        {"equal", true,
         Alert{QStringLiteral("You're up to date"),
               QStringLiteral("X32 Fadermesh 1.2.0 is the newest version."),
               {Button::Ok}}},
        {"equal", false, std::nullopt},
        {"missing", true, couldNotBecause(QStringLiteral("No release has been published yet."))},
        {"missing", false, std::nullopt},
        {"server-error", true,
         couldNotBecause(QStringLiteral("The update site answered with an error (500)."))},
        {"newer-with-500", true,
         couldNotBecause(QStringLiteral("The update site answered with an error (500)."))},
        {"server-error", false, std::nullopt},
        {"undecodable", true, couldNotBecause(QStringLiteral("The update feed has no \"url\"."))},
        {"empty", true, couldNotBecause(QStringLiteral("The update feed is empty."))},
        {"undecodable", false, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.route) + (row.userInitiated ? " (user)" : " (background)"));
        alerts.clear();
        auto updater = updaterFor(row.route);
        updater->check(row.userInitiated);
        EXPECT_TRUE(updater->checking());
        ASSERT_TRUE(finish(*updater));
        if (row.expected) {
            ASSERT_EQ(alerts.size(), 1);
            EXPECT_EQ(alerts.first().message, row.expected->message);
            EXPECT_EQ(alerts.first().informativeText, row.expected->informativeText);
            EXPECT_EQ(alerts.first().buttons, row.expected->buttons);
        } else {
            EXPECT_TRUE(alerts.isEmpty());
        }
    }
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(UpdaterCheck, DownloadOpensOnlyAnHttpsAddressFromTheFeed) {
    const QList<QUrl> https{QUrl(QStringLiteral("https://downloads.example/x32-9.0.tar.gz"))};
    for (const auto& [route, expected] : {std::pair{"newer", https}, {"local-file", {}}}) {
        SCOPED_TRACE(route);
        alerts.clear();
        opened.clear();
        auto updater = updaterFor(route, Button::Download);
        updater->check(true);
        ASSERT_TRUE(finish(*updater));
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts.first().message, QStringLiteral("X32 Fadermesh 9.0 is available"));
        EXPECT_EQ(opened, expected);
    }
}

TEST_F(UpdaterCheck, SkippedVersionIsOfferedOnlyWhenTheUserAsks) {
    auto updater = updaterFor("newer", Button::SkipThisVersion);
    updater->check(false);
    ASSERT_TRUE(finish(*updater));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.first().buttons.contains(Button::SkipThisVersion));
    EXPECT_EQ(QSettings().value(Updater::skippedKey()).toString(), QStringLiteral("9.0"));

    alerts.clear();
    updater->check(false);
    ASSERT_TRUE(finish(*updater));
    EXPECT_TRUE(alerts.isEmpty());

    updater->check(true);
    ASSERT_TRUE(finish(*updater));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().message, QStringLiteral("X32 Fadermesh 9.0 is available"));
    EXPECT_EQ(alerts.first().buttons, (QList<Button>{Button::Download, Button::Later}));

    // Another skipped version does not hide this one.
    alerts.clear();
    QSettings().setValue(Updater::skippedKey(), QStringLiteral("8.0"));
    updater->check(false);
    ASSERT_TRUE(finish(*updater));
    EXPECT_EQ(alerts.size(), 1);
}

TEST_F(UpdaterCheck, TimeOutIsReportedToTheUserOnly) {
    // One server stops after the TLS handshake; the other accepts and never says a word.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const QString silentSite = QStringLiteral("https://127.0.0.1:%1/").arg(silent.serverPort());
    for (const auto& [site, userInitiated] : {std::pair{s_server->site("stall"), true},
                                              {s_server->site("stall"), false},
                                              {silentSite, true},
                                              {silentSite, false}}) {
        SCOPED_TRACE(site.toStdString() + (userInitiated ? " (user)" : " (background)"));
        alerts.clear();
        auto updater = updaterForSite(site);
        updater->setTimeout(300ms);
        updater->check(userInitiated);
        ASSERT_TRUE(finish(*updater));
        if (userInitiated) {
            ASSERT_EQ(alerts.size(), 1);
            EXPECT_EQ(alerts.first().message, QStringLiteral("Couldn't check for updates"));
            EXPECT_EQ(alerts.first().informativeText, QStringLiteral("The request timed out."));
        } else {
            EXPECT_TRUE(alerts.isEmpty());
        }
    }
}

// A hostile or broken feed ends the check within its deadline and a bounded read; the next
// check runs again.
TEST_F(UpdaterCheck, TheCheckIsBoundedInTimeAndSize) {
    const Alert timedOut{QStringLiteral("Couldn't check for updates"),
                         QStringLiteral("The request timed out."),
                         {Button::Ok}};
    const auto couldNot = [](const char* why) {
        return Alert{
            QStringLiteral("Couldn't check for updates"), QString::fromUtf8(why), {Button::Ok}};
    };
    const Alert tooLong = couldNot("The update feed is longer than 64 KB.");
    struct Row {
        const char* route;
        std::optional<Alert> expected; // none: the newer version is offered
    };
    const Row rows[] = {
        {"drip", timedOut},    // the whole feed would take 20 s
        {"endless", tooLong},  // cut at the limit, long before the deadline
        {"too-long", tooLong}, // one byte over
        {"long-version",
         couldNot("The update feed's version is not a version number (digits and dots, at most "
                  "32 characters).")},
        {"long-notes", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.route);
        alerts.clear();
        auto updater = updaterFor(row.route);
        updater->setTimeout(1500ms);
        for (int round = 0; round < 2; ++round) {
            updater->check(true);
            ASSERT_TRUE(updater->checking());
            ASSERT_TRUE(finish(*updater, 8000));
        }
        ASSERT_EQ(alerts.size(), 2);
        for (const Alert& alert : alerts) {
            if (row.expected) {
                EXPECT_EQ(alert, *row.expected);
            } else {
                EXPECT_EQ(alert.message, QStringLiteral("X32 Fadermesh 9.0 is available"));
            }
        }
    }
}

TEST_F(UpdaterCheck, UntrustedCertificateFailsTheCheck) {
    auto updater = updaterFor("newer");
    updater->setCaCertificates({}); // trusts nothing, as the system trusts no test certificate
    updater->check(true);
    ASSERT_TRUE(finish(*updater));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().message, QStringLiteral("Couldn't check for updates"));
    EXPECT_FALSE(alerts.first().informativeText.isEmpty());
    EXPECT_FALSE(alerts.first().informativeText.contains(QStringLiteral("9.0")));
}

TEST_F(UpdaterCheck, UserCheckDuringBackgroundCheckShowsNothingOfItsOwn) {
    auto updater = updaterFor("stall");
    updater->setTimeout(300ms);
    updater->check(false);
    updater->check(true); // dropped: one request at a time
    ASSERT_TRUE(finish(*updater));
    x32::test::spin(100);
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(UpdaterCheck, BackgroundCheckWaitsThreeSecondsAfterLaunch) {
    auto updater = updaterFor("newer");
    updater->checkInBackground();
    x32::test::spin(2500);
    EXPECT_FALSE(updater->checking());
    EXPECT_TRUE(alerts.isEmpty());
    ASSERT_TRUE(x32::test::waitUntil([&] { return !alerts.isEmpty(); }, 10000));
    EXPECT_EQ(alerts.first().buttons,
              (QList<Button>{Button::Download, Button::Later, Button::SkipThisVersion}));
}

TEST(UpdaterUnconfigured, ChecksNothingAndSaysNothing) {
    Updater updater(QStringLiteral("http://updates.example/"), QStringLiteral("1.0"));
    int shown = 0;
    updater.setAlertPresenter([&](const Alert&) {
        ++shown;
        return Button::Ok;
    });
    updater.check(true);
    EXPECT_FALSE(updater.checking());
    x32::test::spin(50);
    EXPECT_EQ(shown, 0);
}

} // namespace
