#pragma once

#include "X32Kit/osc/SmallVector.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace x32 {

// The bytes of one blob. A decoded blob is a part of the datagram it arrived in: it holds that
// datagram's (implicitly shared) array with the part's offset and length, so no byte is copied
// and the view it hands out lives as long as the blob.
class OSCBlob {
public:
    OSCBlob() = default;
    // The whole array.
    OSCBlob(QByteArray bytes)
        : m_bytes(std::move(bytes))
        , m_length(std::uint32_t(m_bytes.size())) {
        Q_ASSERT(quint64(m_bytes.size()) <= 0xFFFFFFFFu);
    }
    // `length` bytes of `bytes` from `offset`, which must lie inside it and below 2^32.
    OSCBlob(QByteArray bytes, qsizetype offset, qsizetype length)
        : m_bytes(std::move(bytes))
        , m_offset(std::uint32_t(offset))
        , m_length(std::uint32_t(length)) {
        Q_ASSERT(offset >= 0 && length >= 0 && offset + length <= m_bytes.size());
        Q_ASSERT(quint64(offset + length) <= 0xFFFFFFFFu);
    }

    QByteArrayView view() const {
        return QByteArrayView(m_bytes.constData() + m_offset, qsizetype(m_length));
    }
    qsizetype size() const { return qsizetype(m_length); }
    // An array of its own (a copy unless the blob is a whole array).
    QByteArray toByteArray() const {
        if (m_offset == 0 && m_length == m_bytes.size()) return m_bytes;
        return view().toByteArray();
    }

    friend bool operator==(const OSCBlob& a, const OSCBlob& b) { return a.view() == b.view(); }

private:
    QByteArray m_bytes;
    // 32 bits each keep an argument small; a datagram is far shorter.
    std::uint32_t m_offset = 0;
    std::uint32_t m_length = 0;
};

// One OSC argument. Only the four types the console speaks are represented; the decoder maps
// the other common tags (h, d, T, F) onto them.
class OSCArgument {
public:
    // In the order of the alternatives of Value.
    enum class Kind { Int, Float, String, Blob };
    using Value = std::variant<std::int32_t, float, QString, OSCBlob>;

    OSCArgument(std::int32_t value)
        : m_value(value) {}
    OSCArgument(float value)
        : m_value(value) {}
    OSCArgument(QString value)
        : m_value(std::move(value)) {}
    OSCArgument(QByteArray value)
        : m_value(OSCBlob(std::move(value))) {}
    OSCArgument(OSCBlob value)
        : m_value(std::move(value)) {}
    // A double would silently pick int or float, and a C string would become a blob: say which.
    OSCArgument(double) = delete;
    OSCArgument(const char*) = delete;

    Kind kind() const { return static_cast<Kind>(m_value.index()); }
    const Value& value() const { return m_value; }

    // 'i', 'f', 's' or 'b'.
    char typeTag() const;
    // An int converts to float; strings and blobs have no number.
    std::optional<float> floatValue() const;
    // A float rounds half away from zero; absent when it is not finite or the rounded value
    // lies outside the 64-bit range (the value came from the network).
    std::optional<std::int64_t> intValue() const;
    std::optional<QString> stringValue() const;
    // The blob keeps its bytes alive: its view is valid as long as it is.
    std::optional<OSCBlob> blobValue() const;

    // For the traffic log: 42, 0.7500 (always a point, whatever the locale), "text", <blob 16
    // bytes>.
    QString description() const;

    // Same case and equal payload; floats compare numerically (0 == -0, NaN equals nothing).
    friend bool operator==(const OSCArgument&, const OSCArgument&) = default;

private:
    Value m_value;
};

// Nearly every message has one argument, the longest usual ones (/xinfo) four: those need no
// allocation of their own.
using OSCArgumentList = SmallVector<OSCArgument, 4>;

struct OSCMessage;
// A datagram nearly always holds one message, which then needs no allocation.
using OSCMessageList = SmallVector<OSCMessage, 1>;

// One OSC message as sent to or received from a console.
struct OSCMessage {
    QString address;
    OSCArgumentList arguments;

    OSCMessage() = default;
    // Built in place, with no empty list to move in: the decoder makes one per message.
    OSCMessage(QString to)
        : address(std::move(to)) {}
    OSCMessage(QString to, OSCArgumentList args)
        : address(std::move(to))
        , arguments(std::move(args)) {}

    // The datagram of this message (never a bundle). The address is written unchecked; blobs
    // must be shorter than 2^32 bytes.
    QByteArray encoded() const;

    // Every message in one received datagram, in datagram order, bundles (nested up to 7 deep)
    // flattened. Never fails: what cannot be read is left out. Blobs share the datagram's bytes
    // (a datagram that does not own its bytes, from QByteArray::fromRawData, is copied first).
    static OSCMessageList decode(const QByteArray& datagram);
    // The same, appended to `into`, so a receive loop can reuse one list.
    static void decode(const QByteArray& datagram, std::vector<OSCMessage>& into);

    // "/ch/01/mix/fader ,f 0.7500"; the address alone when there are no arguments.
    QString description() const;

    friend bool operator==(const OSCMessage&, const OSCMessage&) = default;
};

} // namespace x32
