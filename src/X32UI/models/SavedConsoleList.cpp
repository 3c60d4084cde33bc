#include "X32UI/models/SavedConsoleList.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSettings>

#include <cmath>
#include <optional>

namespace x32::ui {

namespace {

const QString idKey = QStringLiteral("id");
const QString nameKey = QStringLiteral("name");
const QString hostKey = QStringLiteral("host");
const QString portKey = QStringLiteral("port");
const QString linkedKey = QStringLiteral("linked");
const QString autoConnectKey = QStringLiteral("autoConnect");

// Only the standard 36-character form counts as an id; QUuid alone would also take braces.
std::optional<QUuid> uuidFromText(const QString& text) {
    static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral(
        "[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}")));
    if (!form.match(text).hasMatch()) return std::nullopt;
    return QUuid::fromString(text);
}

std::optional<quint16> portFromJson(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    if (!(number >= 0 && number <= 65535) || std::floor(number) != number) return std::nullopt;
    return quint16(number);
}

std::optional<SavedConsole> record(const QJsonValue& element) {
    if (!element.isObject()) return std::nullopt;
    const QJsonObject object = element.toObject();
    const QJsonValue id = object.value(idKey);
    const QJsonValue name = object.value(nameKey);
    const QJsonValue host = object.value(hostKey);
    const QJsonValue linked = object.value(linkedKey);
    const QJsonValue autoConnect = object.value(autoConnectKey);
    const std::optional<QUuid> uuid = id.isString() ? uuidFromText(id.toString()) : std::nullopt;
    const std::optional<quint16> port = portFromJson(object.value(portKey));
    if (!uuid || !name.isString() || !host.isString() || !port || !linked.isBool() ||
        !autoConnect.isBool())
        return std::nullopt;
    return SavedConsole{*uuid, name.toString(), host.toString(),
                        *port, linked.toBool(), autoConnect.toBool()};
}

// The objects directly inside a JSON array that does not parse as a whole (cut short, or with a
// broken element), each as its own bytes.
std::vector<QByteArray> objectsOfBrokenArray(const QByteArray& bytes) {
    std::vector<QByteArray> objects;
    const QByteArray text = bytes.trimmed();
    if (!text.startsWith('[')) return objects;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    qsizetype start = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (depth == 1 && c == '{') start = i;
            ++depth;
        } else if (c == ']' || c == '}') {
            --depth;
            if (depth == 1 && c == '}' && start >= 0) {
                objects.push_back(text.mid(start, i + 1 - start));
                start = -1;
            }
            if (depth <= 0) break;
        }
    }
    return objects;
}

} // namespace

QByteArray SavedConsoleList::encode(const std::vector<SavedConsole>& consoles) {
    QJsonArray list;
    for (const SavedConsole& console : consoles)
        list.append(QJsonObject{
            {idKey, console.id.toString(QUuid::WithoutBraces).toUpper()},
            {nameKey, console.name},
            {hostKey, console.host},
            {portKey, int(console.port)},
            {linkedKey, console.linked},
            {autoConnectKey, console.autoConnect},
        });
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

SavedConsoleList::Decoded SavedConsoleList::decode(const QByteArray& bytes) {
    Decoded decoded;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError && document.isArray()) {
        for (const QJsonValue& element : document.array()) {
            if (const auto console = record(element))
                decoded.consoles.push_back(*console);
            else
                decoded.clean = false;
        }
        return decoded;
    }
    decoded.clean = false;
    for (const QByteArray& object : objectsOfBrokenArray(bytes)) {
        const QJsonDocument one = QJsonDocument::fromJson(object);
        if (const auto console = record(one.isObject() ? QJsonValue(one.object()) : QJsonValue()))
            decoded.consoles.push_back(*console);
    }
    return decoded;
}

QString SavedConsoleList::fileName() {
    return QSettings().fileName();
}

std::vector<SavedConsole> SavedConsoleList::read() {
    const QSettings settings;
    const QVariant stored = settings.value(key());
    Decoded decoded;
    if (settings.status() != QSettings::NoError) {
        decoded.clean = false;
    } else if (stored.typeId() == QMetaType::QByteArray) {
        decoded = decode(stored.toByteArray());
    } else if (stored.typeId() == QMetaType::QString) {
        // A list edited by hand reads back as text; so does one whose line was cut off, which
        // lost the closing parenthesis of the settings' byte-array form.
        const QString text = stored.toString();
        const QString byteArrayForm = QStringLiteral("@ByteArray(");
        decoded = text.startsWith(byteArrayForm) ? decode(text.mid(byteArrayForm.size()).toUtf8())
                                                 : decode(text.toUtf8());
    } else if (stored.isValid()) {
        decoded.clean = false;
    }
    m_keepOriginal = !decoded.clean;
    return decoded.consoles;
}

bool SavedConsoleList::write(const std::vector<SavedConsole>& consoles) {
    if (m_keepOriginal && QFile::exists(fileName())) {
        QFile::remove(backupFileName());
        if (!QFile::copy(fileName(), backupFileName())) return false;
    }
    QSettings settings;
    settings.setValue(key(), encode(consoles));
    settings.sync();
    if (settings.status() != QSettings::NoError) return false;
    m_keepOriginal = false;
    return true;
}

} // namespace x32::ui
