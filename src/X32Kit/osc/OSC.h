#pragma once

#include "X32Kit/osc/SmallVector.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace x32 {

// The bytes of one blob, which live as long as it does. A decoded blob shares the bytes of the
// datagram it arrived in: no byte is copied.
class OSCBlob {
public:
    OSCBlob() = default;
    OSCBlob(QByteArray bytes)
        : m_bytes(std::move(bytes)) {}

    QByteArrayView view() const { return m_bytes; }
    qsizetype size() const { return m_bytes.size(); }
    // A copy: the array a part of a datagram is read through ends without a terminating zero.
    QByteArray toByteArray() const { return QByteArray(m_bytes.constData(), m_bytes.size()); }

    friend bool operator==(const OSCBlob& a, const OSCBlob& b) { return a.view() == b.view(); }

private:
    friend class OSCArgument;
    // The whole array, or for a part of a datagram an array over the part that shares the
    // datagram's block: it is never handed out, as it lacks the terminating zero.
    QByteArray m_bytes;
};

// One OSC argument. Only the four types the console speaks are represented; the decoder maps
// the other common tags (h, d, T, F) onto them.
class OSCArgument {
public:
    enum class Kind : std::uint8_t { Int, Float, String, Blob };

    OSCArgument(std::int32_t value) noexcept
        : m_rep{.i = value, .kind = std::uint8_t(Kind::Int)} {}
    OSCArgument(float value) noexcept
        : m_rep{.f = value, .kind = std::uint8_t(Kind::Float)} {}
    // Strings and blobs share the array's characters or bytes, which must number below 2^32.
    OSCArgument(const QString& value);
    OSCArgument(const QByteArray& value);
    OSCArgument(const OSCBlob& value);
    // A blob of `length` bytes of `bytes` from `offset`, which must lie inside them.
    OSCArgument(const QByteArray& bytes, qsizetype offset, qsizetype length);
    // A double would silently pick int or float, and a C string would become a blob: say which.
    OSCArgument(double) = delete;
    OSCArgument(const char*) = delete;

    OSCArgument(const OSCArgument& other) noexcept;
    OSCArgument(OSCArgument&& other) noexcept;
    OSCArgument& operator=(OSCArgument other) noexcept {
        std::swap(m_rep, other.m_rep);
        return *this;
    }
    ~OSCArgument() {
        if (holdsBlock() && m_rep.block) release();
    }

    Kind kind() const { return Kind(m_rep.kind); }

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
    // The characters or bytes in place, valid as long as this argument is; empty for another kind.
    QStringView stringView() const;
    QByteArrayView blobView() const;

    // For the traffic log: 42, 0.7500 (always a point, whatever the locale), "text", <blob 16
    // bytes>.
    QString description() const;

    // Same kind and equal payload; floats compare numerically (0 == -0, NaN equals nothing).
    friend bool operator==(const OSCArgument& a, const OSCArgument& b);

private:
    // A string or blob keeps one reference to the data block of the QString or QByteArray it
    // came from (a decoded blob: its datagram's) and where its elements lie in the block, in 16
    // bytes where holding the array itself took 40. A hostile datagram of 65,000 `T` tags makes
    // 65,000 arguments, and writing them was what decoding it cost.
    struct Representation {
        union {
            std::int32_t i;
            float f;
            QArrayData* block = nullptr; // a string's or blob's; none for no elements
        };
        // Characters or bytes.
        std::uint32_t size = 0;
        // From the block's start to the first element, in bytes; 0 without a block.
        std::uint32_t offset : 24 = 0;
        std::uint32_t kind : 8 = 0;
    };

    bool holdsBlock() const { return kind() == Kind::String || kind() == Kind::Blob; }
    const char* first() const { return reinterpret_cast<const char*>(m_rep.block) + m_rep.offset; }
    // Shares the block of `size` elements from `data` (taking one reference), or a copy of the
    // elements when there is no block or they lie too far into it.
    template <typename T>
    void share(QTypedArrayData<T>* block, const T* data, qsizetype size);
    template <typename T>
    Q_DECL_COLD_FUNCTION void shareCopy(const T* data, qsizetype size);
    // An array over this argument's elements that takes over its reference to the block.
    template <typename T>
    QArrayDataPointer<T> adopted() const;
    // The same with a reference of its own.
    template <typename T>
    QArrayDataPointer<T> elements() const;
    // Gives up the reference to the block.
    void release() noexcept;

    Representation m_rep;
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
