#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkReply;
class QTimer;

namespace x32 {

// Finds out whether a newer version has been published under the update site and offers its
// download. The site is a build setting; without an https one the check is off. A background
// check speaks only about a newer version the user has not skipped; a user check always answers.
//
// Everything here runs on the main thread, the network replies included.
class Updater : public QObject {
    Q_OBJECT

public:
    // The update feed, "latest.json" under the site. Other keys of the feed are ignored.
    struct Latest {
        QString version;
        std::optional<QString> notes;
        QString url;
        std::optional<QString> page; // read and not used
        bool operator==(const Latest&) const = default;
    };

    enum class Button { Ok, Download, Later, SkipThisVersion };

    struct Alert {
        QString message;
        QString informativeText;
        QList<Button> buttons; // in display order; the first is the default
        bool operator==(const Alert&) const = default;
    };

    // Shows an alert modally and returns the button chosen.
    using AlertPresenter = std::function<Button(const Alert&)>;
    using UrlOpener = std::function<void(const QUrl&)>;

    static constexpr std::chrono::milliseconds backgroundDelay{3000};
    // The whole check, from the request to the last byte of the feed.
    static constexpr std::chrono::milliseconds defaultTimeout{15000};
    // The feed is a few hundred bytes; a longer body is not read and fails the check.
    static constexpr qint64 feedLimit = 64 * 1024;
    // A version is digits and dots, at most this long.
    static constexpr qsizetype versionLimit = 32;

    // siteText is the configured base address, version the running version ("0" when empty).
    Updater(const QString& siteText, const QString& version, QObject* parent = nullptr);
    ~Updater() override;

    // The instance made from the build settings, owned by the application object.
    static Updater& shared();

    // The settings key of the version the user chose to skip.
    static QString skippedKey() { return QStringLiteral("updates.skippedVersion"); }

    bool isConfigured() const { return m_site.has_value(); }
    const std::optional<QUrl>& site() const { return m_site; }
    const QString& current() const { return m_current; }
    bool checking() const { return m_checking; }

    // Checks quietly backgroundDelay from now.
    void checkInBackground();
    void check(bool userInitiated);

    // True when `candidate` is a newer version than `current`.
    static bool isNewer(const QString& candidate, const QString& current);
    // The site for a configured text: trimmed of blanks and tabs, it must begin with "https://".
    static std::optional<QUrl> siteFromText(const QString& text);
    // The feed, or none when the body is not a JSON object of the expected shape or its version
    // is not a version number; `why` then receives the reason, as a sentence for the user.
    static std::optional<Latest> decodeLatest(const QByteArray& body, QString* why = nullptr);
    // The alert that offers `latest` to a user running `current`.
    static Alert availableAlert(const Latest& latest, const QString& current, bool userInitiated);
    // The address the Download button may open: only a well-formed https address, so a feed
    // cannot make the program open a local file or hand an arbitrary scheme to the desktop.
    static std::optional<QUrl> downloadUrl(const QString& text);

    // Shows the alert in a QMessageBox and returns the button chosen (the default presenter).
    static Button presentWithMessageBox(const Alert& alert);

    void setAlertPresenter(AlertPresenter presenter) { m_present = std::move(presenter); }
    void setUrlOpener(UrlOpener opener) { m_openUrl = std::move(opener); }
    // Replaces the system's trusted certificate authorities for the feed's TLS connection.
    void setCaCertificates(QList<QSslCertificate> certificates) {
        m_caCertificates = std::move(certificates);
    }
    // The deadline of a whole check.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

private:
    void receive(QNetworkReply* reply);
    void finished(QNetworkReply* reply, bool userInitiated);
    void handle(const Latest& latest, bool userInitiated);
    void couldNotCheck(const QString& why);

    // main thread only
    std::optional<QUrl> m_site;
    QString m_current;
    bool m_checking = false;
    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_reply;
    AlertPresenter m_present;
    UrlOpener m_openUrl;
    std::optional<QList<QSslCertificate>> m_caCertificates;
    std::chrono::milliseconds m_timeout = defaultTimeout;
    // The body read so far, at most feedLimit bytes; set when the body was longer.
    QByteArray m_body;
    bool m_tooLong = false;
    QTimer* m_deadline = nullptr;
};

} // namespace x32
