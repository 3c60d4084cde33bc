#include "X32Fadermesh/Updater.h"

#include "BuildSettings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSslConfiguration>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QVersionNumber>

#include <utility>

namespace x32 {

namespace {

constexpr int notesLimit = 900; // characters as the user sees them

bool isBlank(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedOf(const QString& text, const std::function<bool(QChar)>& drop) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && drop(text.at(begin)))
        ++begin;
    while (end > begin && drop(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// The numbers of a version text: "v", "V" and blanks trimmed from both ends, empty pieces
// dropped ("1..3" is 1.3); the numbers end where a piece stops being one ("2.0-beta" is 2.0).
// Trailing zeros are dropped, so a missing part counts 0 (1.2 is 1.2.0).
QVersionNumber versionNumber(const QString& text) {
    const QString core =
        trimmedOf(text, [](QChar c) { return c == u'v' || c == u'V' || c == u' '; });
    const QString pieces = core.split(u'.', Qt::SkipEmptyParts).join(u'.');
    return QVersionNumber::fromString(pieces).normalized();
}

// Cuts to `limit` grapheme clusters, so an accent or an emoji is never split.
QString cutToCharacters(const QString& text, int limit, bool* cut) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    for (qsizetype pos = finder.toNextBoundary(); pos != -1; pos = finder.toNextBoundary()) {
        if (++count == limit) {
            *cut = pos < text.size();
            return text.left(pos);
        }
    }
    *cut = false;
    return text;
}

// Failures an HTTP response's status stands for: the request itself succeeded.
bool isHttpStatusError(QNetworkReply::NetworkError error) {
    const int code = int(error);
    return (code >= 201 && code <= 299) ||
           (code >= 302 && code <= 499 && error != QNetworkReply::ProtocolFailure);
}

// Only a short version number is offered or stored as skipped: a feed's "version" reaches an
// alert's title and the settings.
bool isVersionNumber(const QString& text) {
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+(\\.[0-9]+)*")));
    return text.size() <= Updater::versionLimit && form.match(text).hasMatch();
}

std::optional<QString> requiredString(const QJsonObject& object, const QString& key) {
    const auto it = object.constFind(key);
    if (it == object.constEnd() || !it->isString()) return std::nullopt;
    return it->toString();
}

// nullopt for a value of the wrong kind; an absent or null value gives an empty optional inside.
std::optional<std::optional<QString>> optionalString(const QJsonObject& object,
                                                     const QString& key) {
    const auto it = object.constFind(key);
    if (it == object.constEnd() || it->isNull()) return std::optional<QString>{};
    if (!it->isString()) return std::nullopt;
    return std::optional<QString>{it->toString()};
}

QString closingSentence() {
#if defined(Q_OS_MACOS)
    return QStringLiteral("Download opens the new version's disk image. Quit this app, then drag "
                          "the new one into Applications to replace it.");
#else
    return QStringLiteral("Download opens the new version's package. Quit this app, then install "
                          "the new one to replace it.");
#endif
}

} // namespace

Updater::Updater(const QString& siteText, const QString& version, QObject* parent)
    : QObject(parent)
    , m_site(siteFromText(siteText))
    , m_current(version.isEmpty() ? QStringLiteral("0") : version)
    , m_present(&Updater::presentWithMessageBox)
    , m_openUrl([](const QUrl& url) { QDesktopServices::openUrl(url); })
    , m_deadline(new QTimer(this)) {
    m_deadline->setSingleShot(true);
    // Aborting reports through finished(), as a time-out.
    connect(m_deadline, &QTimer::timeout, this, [this] {
        if (m_reply) m_reply->abort();
    });
}

Updater::~Updater() {
    // A request still under way must not report into a half-destroyed object.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

Updater& Updater::shared() {
    static QPointer<Updater> instance;
    if (!instance)
        instance = new Updater(QString::fromUtf8(build::updateUrl),
                               QString::fromUtf8(build::version), QCoreApplication::instance());
    return *instance;
}

void Updater::checkInBackground() {
    QTimer::singleShot(backgroundDelay, this, [this] { check(false); });
}

void Updater::check(bool userInitiated) {
    if (!m_site || m_checking) return;
    m_checking = true;

    QUrl feed = *m_site;
    QString path = feed.path();
    if (!path.endsWith(u'/')) path += u'/';
    feed.setPath(path + QStringLiteral("latest.json"));

    QNetworkRequest request(feed);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    if (m_caCertificates) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(*m_caCertificates);
        request.setSslConfiguration(tls);
    }
    m_body.clear();
    m_tooLong = false;
    QNetworkReply* reply = m_network.get(request);
    m_reply = reply;
    // Qt buffers no more than this ahead of what is read here.
    reply->setReadBufferSize(feedLimit + 1);
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { receive(reply); });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, userInitiated] { finished(reply, userInitiated); });
    m_deadline->start(m_timeout);
}

void Updater::receive(QNetworkReply* reply) {
    if (m_tooLong) return;
    m_body += reply->read(feedLimit + 1 - m_body.size());
    if (m_body.size() > feedLimit) {
        m_tooLong = true;
        m_body.clear();
        reply->abort();
    }
}

void Updater::finished(QNetworkReply* reply, bool userInitiated) {
    reply->deleteLater();
    m_reply = nullptr;
    m_checking = false;
    m_deadline->stop();
    receive(reply);
    const bool tooLong = std::exchange(m_tooLong, false);
    const QByteArray body = std::exchange(m_body, {});

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    const QNetworkReply::NetworkError error = reply->error();
    // A body cut off for its length is a feed refused for its content.
    const bool failed = !tooLong && error != QNetworkReply::NoError &&
                        !(statusAttribute.isValid() && isHttpStatusError(error));

    std::optional<Latest> latest;
    // Why a feed the site did send was not taken.
    QString refusal;
    if (tooLong)
        refusal = QStringLiteral("The update feed is longer than %1 KB.").arg(feedLimit / 1024);
    else if (!failed)
        latest = decodeLatest(body, &refusal);
    if (latest && status == 200) {
        handle(*latest, userInitiated);
        return;
    }
    if (!userInitiated) return;
    if (failed) {
        // Only the deadline aborts a request of ours with this error; Qt calls that "Operation
        // canceled".
        couldNotCheck(error == QNetworkReply::OperationCanceledError
                          ? QStringLiteral("The request timed out.")
                          : reply->errorString());
    } else if (status == 404) {
        couldNotCheck(QStringLiteral("No release has been published yet."));
    } else if (status == 200) {
        couldNotCheck(refusal);
    } else {
        couldNotCheck(QStringLiteral("The update site answered with an error (") +
                      QString::number(status) + QStringLiteral(")."));
    }
}

void Updater::couldNotCheck(const QString& why) {
    m_present(Alert{QStringLiteral("Couldn't check for updates"), why, {Button::Ok}});
}

void Updater::handle(const Latest& latest, bool userInitiated) {
    if (!isNewer(latest.version, m_current)) {
        if (userInitiated)
            m_present(Alert{QStringLiteral("You're up to date"),
                            QStringLiteral("X32 Fadermesh ") + m_current +
                                QStringLiteral(" is the newest version."),
                            {Button::Ok}});
        return;
    }
    if (!userInitiated) {
        const QVariant skipped = QSettings().value(skippedKey());
        if (skipped.typeId() == QMetaType::QString && skipped.toString() == latest.version) return;
    }
    switch (m_present(availableAlert(latest, m_current, userInitiated))) {
    case Button::Download:
        if (const auto url = downloadUrl(latest.url)) m_openUrl(*url);
        break;
    case Button::SkipThisVersion:
        QSettings().setValue(skippedKey(), latest.version);
        break;
    case Button::Ok:
    case Button::Later:
        break;
    }
}

bool Updater::isNewer(const QString& candidate, const QString& current) {
    return versionNumber(candidate) > versionNumber(current);
}

std::optional<QUrl> Updater::siteFromText(const QString& text) {
    const QString trimmed = trimmedOf(text, isBlank);
    if (!trimmed.startsWith(QStringLiteral("https://"))) return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

std::optional<Updater::Latest> Updater::decodeLatest(const QByteArray& body, QString* why) {
    const auto refuse = [why](const QString& reason) -> std::optional<Latest> {
        if (why) *why = reason;
        return std::nullopt;
    };
    const auto notText = [](const QString& key) {
        return QStringLiteral("The update feed's \"%1\" is not text.").arg(key);
    };
    if (body.trimmed().isEmpty()) return refuse(QStringLiteral("The update feed is empty."));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return refuse(QStringLiteral("The update feed is not valid JSON."));
    if (!document.isObject())
        return refuse(QStringLiteral("The update feed is not a JSON object."));
    const QJsonObject object = document.object();
    const auto required = [&](const QString& key) {
        const auto text = requiredString(object, key);
        if (!text && why)
            *why = object.contains(key) ? notText(key)
                                        : QStringLiteral("The update feed has no \"%1\".").arg(key);
        return text;
    };
    const auto optional = [&](const QString& key) {
        const auto text = optionalString(object, key);
        if (!text && why) *why = notText(key);
        return text;
    };
    const auto version = required(QStringLiteral("version"));
    if (!version) return std::nullopt;
    if (!isVersionNumber(*version))
        return refuse(QStringLiteral("The update feed's version is not a version number (digits "
                                     "and dots, at most %1 characters).")
                          .arg(versionLimit));
    const auto url = required(QStringLiteral("url"));
    if (!url) return std::nullopt;
    const auto notes = optional(QStringLiteral("notes"));
    if (!notes) return std::nullopt;
    const auto page = optional(QStringLiteral("page"));
    if (!page) return std::nullopt;
    return Latest{*version, *notes, *url, *page};
}

Updater::Alert Updater::availableAlert(const Latest& latest, const QString& current,
                                       bool userInitiated) {
    QString text = QStringLiteral("You have version ") + current + u'.';
    if (latest.notes) {
        QString notes = latest.notes->trimmed();
        if (!notes.isEmpty()) {
            bool cut = false;
            notes = cutToCharacters(notes, notesLimit, &cut);
            if (cut) notes += u'…';
            text += QStringLiteral("\n\nWhat's new:\n") + notes;
        }
    }
    text += QStringLiteral("\n\n") + closingSentence();

    QList<Button> buttons{Button::Download, Button::Later};
    if (!userInitiated) buttons.append(Button::SkipThisVersion);
    return Alert{QStringLiteral("X32 Fadermesh ") + latest.version +
                     QStringLiteral(" is available"),
                 text, buttons};
}

std::optional<QUrl> Updater::downloadUrl(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(u"https", Qt::CaseInsensitive) != 0 ||
        url.host().isEmpty())
        return std::nullopt;
    return url;
}

Updater::Button Updater::presentWithMessageBox(const Alert& alert) {
    QMessageBox box(QApplication::activeWindow());
    box.setIcon(QMessageBox::Information);
    box.setWindowTitle(QStringLiteral("X32 Fadermesh"));
    // The texts carry the feed's version and notes: shown as plain text, never as rich text
    // with links that would open.
    box.setTextFormat(Qt::PlainText);
    box.setText(alert.message);
    box.setInformativeText(alert.informativeText);
    for (const QString& name :
         {QStringLiteral("qt_msgbox_label"), QStringLiteral("qt_msgbox_informativelabel")}) {
        if (auto* label = box.findChild<QLabel*>(name)) {
            label->setTextFormat(Qt::PlainText);
            label->setOpenExternalLinks(false);
        }
    }

    // The button box sorts buttons by role, in an order of the desktop's; buttons of one role
    // keep the order they were added in. So the alert's buttons all share one role, and Escape
    // is pointed at Later by hand.
    QList<std::pair<QAbstractButton*, Button>> buttons;
    for (const Button button : alert.buttons) {
        QAbstractButton* widget = nullptr;
        switch (button) {
        case Button::Ok:
            widget = box.addButton(QMessageBox::Ok);
            break;
        case Button::Download:
            widget = box.addButton(QStringLiteral("Download"), QMessageBox::ActionRole);
            break;
        case Button::Later:
            widget = box.addButton(QStringLiteral("Later"), QMessageBox::ActionRole);
            box.setEscapeButton(widget);
            break;
        case Button::SkipThisVersion:
            widget = box.addButton(QStringLiteral("Skip This Version"), QMessageBox::ActionRole);
            break;
        }
        buttons.append({widget, button});
    }
    if (!buttons.isEmpty()) box.setDefaultButton(qobject_cast<QPushButton*>(buttons.first().first));
    box.exec();

    for (const auto& [widget, button] : buttons)
        if (box.clickedButton() == widget) return button;
    // Closed without a button (Escape, window close): the harmless answer.
    return alert.buttons.contains(Button::Later) ? Button::Later : Button::Ok;
}

} // namespace x32
