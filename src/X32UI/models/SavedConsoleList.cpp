#include "X32UI/models/SavedConsoleList.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryFile>
#include <QVariantMap>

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

// What a settings file holds, read from a private copy of its bytes. QSettings keeps what it
// once parsed of a file for the whole process, and a damage it parsed before is not reported
// again; a copy under a name of its own is parsed afresh.
struct FileReading {
    // The list's entry; invalid when there is none.
    QVariant list;
    // The whole file read as settings; false also for a file that exists and cannot be read.
    bool clean = true;
};

FileReading readSettingsFile(const QString& path) {
    FileReading reading;
    if (!QFileInfo::exists(path)) return reading;
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        reading.clean = false;
        return reading;
    }
    QTemporaryFile copy;
    const bool copied = copy.open() && copy.write(file.readAll()) == file.size() && copy.flush();
    // Without room for a copy, what this process has read of the file has to do.
    const QSettings settings(copied ? copy.fileName() : path, QSettings::IniFormat);
    reading.list = settings.value(SavedConsoleList::key());
    // Sections are parsed when first used: this parses them all, so the status covers the file.
    static_cast<void>(settings.allKeys());
    reading.clean = settings.status() == QSettings::NoError;
    return reading;
}

// The stored entry as a list; not clean when anything of it was skipped.
SavedConsoleList::Decoded decodeStored(const QVariant& stored) {
    if (stored.typeId() == QMetaType::QByteArray)
        return SavedConsoleList::decode(stored.toByteArray());
    if (stored.typeId() == QMetaType::QString) {
        // A list edited by hand reads back as text; so does one whose line was cut off, which
        // lost the closing parenthesis of the settings' byte-array form.
        const QString text = stored.toString();
        const QString byteArrayForm = QStringLiteral("@ByteArray(");
        return SavedConsoleList::decode(text.startsWith(byteArrayForm)
                                            ? text.mid(byteArrayForm.size()).toUtf8()
                                            : text.toUtf8());
    }
    SavedConsoleList::Decoded decoded;
    decoded.clean = !stored.isValid();
    return decoded;
}

// A key of the kind this program writes: words of letters, digits, dots, dashes and
// underscores, groups parted by slashes.
bool isPlainKey(const QString& name) {
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_.-]+(/[A-Za-z0-9_.-]+)*")));
    return form.match(name).hasMatch();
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

QString SavedConsoleList::backupFileName() {
    const QString first = fileName() + QStringLiteral(".bak");
    QString name = first;
    for (int number = 2; QFileInfo::exists(name); ++number)
        name = first + u'.' + QString::number(number);
    return name;
}

std::vector<SavedConsole> SavedConsoleList::read() {
    const FileReading file = readSettingsFile(fileName());
    const Decoded decoded = decodeStored(file.list);
    m_damaged = !file.clean || !decoded.clean;
    m_copied = false;
    return decoded.consoles;
}

bool SavedConsoleList::write(const std::vector<SavedConsole>& consoles) {
    const QString file = fileName();
    const auto holdsTheList = [&](const FileReading& reading) {
        return reading.list.isValid() && decodeStored(reading.list).consoles == consoles;
    };
    // A file damaged behind this program's back since it was read is kept too.
    if (!m_damaged && !readSettingsFile(file).clean) m_damaged = true;
    if (!m_damaged) {
        QSettings settings;
        settings.setValue(key(), encode(consoles));
        settings.sync();
        return holdsTheList(readSettingsFile(file));
    }
    if (!m_copied && QFileInfo::exists(file)) {
        if (!QFile::copy(file, backupFileName())) return false;
        m_copied = true;
    }
    {
        QSettings settings;
        // Each key of a damaged file whose name is of the kind this program writes is kept, with
        // the value it read as; what else the damage made of the file lives on in the copy only.
        // QSettings would write such leftovers back in a shape that fails to read again.
        QVariantMap kept;
        for (const QString& name : settings.allKeys())
            if (name != key() && isPlainKey(name)) kept.insert(name, settings.value(name));
        settings.clear();
        for (auto it = kept.cbegin(); it != kept.cend(); ++it)
            settings.setValue(it.key(), it.value());
        settings.setValue(key(), encode(consoles));
        settings.sync();
    }
    if (!holdsTheList(readSettingsFile(file))) return false;
    m_damaged = false;
    m_copied = false;
    return true;
}

} // namespace x32::ui
