#include "X32Kit/osc/OSC.h"

#include <QtEndian>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace x32 {

namespace {

// Eight bytes at a time: what the console sends is nearly always ASCII.
bool isAscii(const unsigned char* p, qsizetype n) {
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ull) return false;
    }
    for (; i < n; ++i)
        if (p[i] & 0x80) return false;
    return true;
}

// Text from the network is UTF-8 when it is valid UTF-8, and otherwise one Latin-1 character
// per byte, so no byte is ever lost or replaced.
QString textFromWire(const char* data, qsizetype n) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    // Qt's check is strict (no overlong forms, no surrogates, nothing above U+10FFFF): valid
    // text decodes without replacement characters.
    if (isAscii(bytes, n) || !QByteArrayView(data, n).isValidUtf8())
        return QString::fromLatin1(data, n);
    return QString::fromUtf8(data, n);
}

// Address texts made once and kept for the life of the process. A string over a kept text is
// copied and released without a reference count, as a literal is, so the I/O threads that decode
// and the main thread that reads never touch a shared counter per message. A peer that sends ever
// new addresses fills the table; past that, texts are made per use.
class KeptAddresses {
public:
    static KeptAddresses& shared() {
        // Never destroyed: strings over its texts may live to the very end of the process.
        static auto* const table = new KeptAddresses;
        return *table;
    }

    // The kept text of these ASCII bytes, kept now if need be; nullptr once the table is full.
    const QChar* text(const char* ascii, qsizetype n) {
        const std::lock_guard lock(m_mutex);
        std::string key(ascii, size_t(n));
        if (const auto it = m_texts.find(key); it != m_texts.end()) return it->second.get();
        if (m_texts.size() >= capacity) return nullptr;
        auto text = std::make_unique<QChar[]>(size_t(n));
        for (qsizetype i = 0; i < n; ++i)
            text[size_t(i)] = QLatin1Char(ascii[i]);
        return m_texts.emplace(std::move(key), std::move(text)).first->second.get();
    }

private:
    // A console has a few thousand addresses; this bounds the table to a few megabytes.
    static constexpr std::size_t capacity = 16384;
    std::mutex m_mutex;
    std::unordered_map<std::string, std::unique_ptr<QChar[]>> m_texts;
};

// The console repeats a few hundred addresses many times a second. Each thread keeps the address
// texts it met last, so a repeated address costs a lookup instead of an allocation and a
// conversion, or a lock. Direct-mapped: it never grows and needs no lock.
class AddressCache {
public:
    QString text(const char* data, qsizetype n) {
        if (n == 0 || n > maxLength) return textFromWire(data, n);
        // One pass over the bytes gives the hash and whether they are all ASCII.
        std::uint64_t h = std::uint64_t(n) * 0x9E3779B97F4A7C15ull;
        std::uint64_t bits = 0;
        qsizetype i = 0;
        for (; i + 8 <= n; i += 8) {
            const std::uint64_t word = load64(data + i);
            bits |= word;
            h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        }
        for (; i < n; ++i) {
            const auto byte = static_cast<unsigned char>(data[i]);
            bits |= byte;
            h = (h ^ byte) * 0x100000001B3ull;
        }
        if (bits & 0x8080808080808080ull) return textFromWire(data, n);
        // Multiplication only carries upwards: fold the high bits into the low ones.
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ull;
        Slot& slot = m_slots[size_t(h ^ (h >> 33)) % slotCount];
        if (slot.length != n || !sameBytes(slot.bytes, data, n)) {
            slot.kept = KeptAddresses::shared().text(data, n);
            slot.made = slot.kept ? QString() : QString::fromLatin1(data, n);
            std::memcpy(slot.bytes, data, size_t(n));
            slot.length = n;
        }
        return slot.kept ? QString::fromRawData(slot.kept, n) : slot.made;
    }

private:
    static constexpr qsizetype maxLength = 64;
    static constexpr size_t slotCount = 1024;

    struct Slot {
        char bytes[maxLength];
        qsizetype length = -1;
        const QChar* kept = nullptr;
        QString made; // only when the shared table is full
    };

    static std::uint64_t load64(const char* p) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        return word;
    }

    // Addresses are a few words long: inline word compares beat a call to memcmp.
    static bool sameBytes(const char* a, const char* b, qsizetype n) {
        qsizetype i = 0;
        for (; i + 8 <= n; i += 8)
            if (load64(a + i) != load64(b + i)) return false;
        for (; i < n; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }

    Slot m_slots[slotCount];
};

QString addressFromWire(const char* data, qsizetype n) {
    thread_local AddressCache cache;
    return cache.text(data, n);
}

constexpr qsizetype padded(qsizetype n) {
    return (n + 3) & ~qsizetype(3);
}

// Upper bound of the UTF-8 size of a string: one UTF-16 unit never needs more than 3 bytes.
qsizetype maxUtf8Size(const QString& s) {
    return s.size() * 3;
}

// Writes into a buffer sized in advance to an upper bound, then trims it.
class Writer {
public:
    explicit Writer(qsizetype capacity)
        : m_buffer(capacity, Qt::Uninitialized) {
        m_out = m_buffer.data();
        m_begin = m_out;
    }

    void uint32(std::uint32_t v) {
        qToBigEndian(v, m_out);
        m_out += 4;
    }
    void bytes(const char* data, qsizetype n) {
        if (n) std::memcpy(m_out, data, size_t(n));
        m_out += n;
    }
    void zeros(qsizetype n) {
        std::memset(m_out, 0, size_t(n));
        m_out += n;
    }
    // Pads with zero bytes to the next multiple of 4 (none when aligned).
    void pad() { zeros(padded(size()) - size()); }
    // UTF-8 bytes, a terminating zero, then padding: one to four zero bytes in all.
    void string(const QString& s) {
        const QChar* u = s.constData();
        const qsizetype n = s.size();
        qsizetype i = 0;
        for (; i < n && u[i].unicode() < 0x80; ++i)
            m_out[i] = char(u[i].unicode());
        if (i == n) {
            m_out += n;
        } else {
            const QByteArray utf8 = s.toUtf8();
            bytes(utf8.constData(), utf8.size());
        }
        zeros(1);
        pad();
    }

    qsizetype size() const { return m_out - m_begin; }
    char* cursor() { return m_out; }
    void advance(qsizetype n) { m_out += n; }

    QByteArray take() {
        m_buffer.truncate(size());
        return std::move(m_buffer);
    }

private:
    QByteArray m_buffer;
    char* m_begin = nullptr;
    char* m_out = nullptr;
};

// OSC strings are short: a word-at-a-time scan costs less than a library call.
const char* findZero(const char* p, const char* end) {
    if constexpr (std::endian::native == std::endian::little) {
        for (; end - p >= 8; p += 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            // The lowest flagged byte is the first zero; higher flags may be false.
            const std::uint64_t zeros =
                (word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull;
            if (zeros) return p + (std::countr_zero(zeros) >> 3);
        }
    }
    for (; p < end; ++p)
        if (*p == 0) return p;
    return nullptr;
}

// The datagram being decoded, which blobs share. A datagram that does not own its bytes
// (QByteArray::fromRawData: its capacity is 0) is copied once, at its first blob, so no blob
// refers to bytes that may go away.
class Source {
public:
    explicit Source(const QByteArray& datagram)
        : m_datagram(datagram) {}

    const char* data() const { return m_datagram.constData(); }
    qsizetype size() const { return m_datagram.size(); }

    OSCBlob blob(qsizetype offset, qsizetype length) {
        // A blob records its place in 32 bits; no datagram comes near that.
        if (quint64(offset + length) > 0xFFFFFFFFu)
            return OSCBlob(QByteArray(m_datagram.constData() + offset, length));
        if (m_datagram.capacity() == 0 && !m_datagram.isEmpty()) {
            if (m_owned.isNull()) m_owned = QByteArray(m_datagram.constData(), m_datagram.size());
            return OSCBlob(m_owned, offset, length);
        }
        return OSCBlob(m_datagram, offset, length);
    }

private:
    const QByteArray& m_datagram;
    QByteArray m_owned;
};

// A cursor over one message or bundle: alignment counts from the start of the slice.
class Reader {
public:
    Reader(Source& source, qsizetype start, qsizetype end)
        : m_source(source)
        , m_data(source.data())
        , m_start(start)
        , m_end(end)
        , m_pos(start) {}

    qsizetype position() const { return m_pos; }
    qsizetype remaining() const { return m_end - m_pos; }

    // The bytes of one OSC string, without its zero. The position moves past the padding, but
    // never beyond the slice: padding missing at the very end is accepted.
    std::optional<QByteArrayView> readStringBytes() {
        if (m_pos >= m_end) return std::nullopt;
        const char* begin = m_data + m_pos;
        const char* zero = findZero(begin, m_data + m_end);
        if (!zero) return std::nullopt;
        const qsizetype length = zero - begin;
        m_pos = std::min(m_start + padded(m_pos - m_start + length + 1), m_end);
        return QByteArrayView(begin, length);
    }

    std::optional<QString> readString() {
        const auto bytes = readStringBytes();
        if (!bytes) return std::nullopt;
        return textFromWire(bytes->data(), bytes->size());
    }

    std::optional<std::uint32_t> readUInt32() {
        if (remaining() < 4) return std::nullopt;
        const std::uint32_t v = qFromBigEndian<std::uint32_t>(m_data + m_pos);
        m_pos += 4;
        return v;
    }

    // Appends the blob to `out` in place; false when it does not fit the slice.
    bool readBlob(OSCArgumentList& out) {
        const auto length = readUInt32();
        if (!length || qsizetype(*length) > remaining()) return false;
        out.emplace_back(m_source.blob(m_pos, qsizetype(*length)));
        m_pos = std::min(m_start + padded(m_pos - m_start + qsizetype(*length)), m_end);
        return true;
    }

    bool skip(qsizetype n) {
        if (remaining() < n) return false;
        m_pos += n;
        return true;
    }

private:
    Source& m_source;
    const char* m_data;
    qsizetype m_start;
    qsizetype m_end;
    qsizetype m_pos;
};

// A double rounded to the nearest float, with IEEE overflow to infinity spelled out: a plain
// conversion of an out-of-range double is undefined behaviour in C++.
float doubleToFloat(double d) {
    constexpr double maxFloat = std::numeric_limits<float>::max();
    // Halfway between the largest float and the next power of two rounds up (ties to even).
    constexpr double overflow = maxFloat + 0x1p103;
    if (std::isfinite(d) && std::fabs(d) > maxFloat) {
        const float magnitude =
            std::fabs(d) >= overflow ? std::numeric_limits<float>::infinity() : float(maxFloat);
        return std::copysign(magnitude, float(std::signbit(d) ? -1 : 1));
    }
    return float(d);
}

// The most arguments `tags` can yield from `dataBytes` bytes: T and F take no bytes, so a datagram
// of them yields one argument per byte; every other value takes at least 4 bytes, so tags that
// promise more than the data holds reserve nothing beyond it.
size_t argumentBound(QByteArrayView tags, qsizetype dataBytes) {
    // 0x80 in each byte of an 8-byte word equal to `c`, exact (no carries between bytes), and the
    // number of bytes so marked. A hostile datagram is tens of thousands of tags; a byte at a time
    // was a third of decoding them.
    const auto equal = [](std::uint64_t word, char c) {
        const std::uint64_t x = word ^ (0x0101010101010101ull * static_cast<unsigned char>(c));
        constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
        return ~(((x & low7) + low7) | x | low7);
    };
    const auto marked = [](std::uint64_t marks) {
        return qsizetype(((marks >> 7) * 0x0101010101010101ull) >> 56);
    };
    qsizetype free = 0;
    qsizetype noData = 0;
    qsizetype i = 0;
    for (; i + 8 <= tags.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, tags.data() + i, 8);
        free += marked(equal(word, 'T') | equal(word, 'F'));
        noData += marked(equal(word, 'N') | equal(word, 'I'));
    }
    for (; i < tags.size(); ++i) {
        free += tags[i] == 'T' || tags[i] == 'F';
        noData += tags[i] == 'N' || tags[i] == 'I';
    }
    const qsizetype withData = tags.size() - free - noData;
    return size_t(free + std::min(withData, dataBytes / 4));
}

// Reads the arguments named by `tags`; false when one cannot be read or a tag is unknown.
bool readArguments(Reader& reader, QByteArrayView tags, OSCArgumentList& out) {
    // Once, to its bound: growing step by step would move every argument so far at each step.
    // The usual few arguments fit the list's own space without counting.
    if (size_t(tags.size()) > out.capacity() - out.size())
        out.reserve(out.size() + argumentBound(tags, reader.remaining()));
    for (const char tag : tags) {
        switch (tag) {
        case 'i': {
            const auto v = reader.readUInt32();
            if (!v) return false;
            out.emplace_back(std::int32_t(*v));
            break;
        }
        case 'f': {
            const auto v = reader.readUInt32();
            if (!v) return false;
            out.emplace_back(std::bit_cast<float>(*v));
            break;
        }
        case 's':
        case 'S': {
            auto v = reader.readString();
            if (!v) return false;
            out.emplace_back(std::move(*v));
            break;
        }
        case 'b':
            if (!reader.readBlob(out)) return false;
            break;
        case 'h': {
            const auto high = reader.readUInt32();
            const auto low = high ? reader.readUInt32() : std::nullopt;
            if (!low) return false;
            out.emplace_back(std::int32_t(*low));
            break;
        }
        case 'd': {
            const auto high = reader.readUInt32();
            const auto low = high ? reader.readUInt32() : std::nullopt;
            if (!low) return false;
            const auto bits = (std::uint64_t(*high) << 32) | *low;
            out.emplace_back(doubleToFloat(std::bit_cast<double>(bits)));
            break;
        }
        case 'T':
            out.emplace_back(std::int32_t(1));
            break;
        case 'F':
            out.emplace_back(std::int32_t(0));
            break;
        case 'N':
        case 'I':
            break;
        default:
            return false;
        }
    }
    return true;
}

constexpr int maxBundleDepth = 7;

// At most how many messages the slice [start, end) of `data` decodes to: its elements that look
// like messages, counted through bundles as decodeSlice walks them. It reads only the sizes and
// first bytes of elements.
qsizetype countMessages(const char* data, qsizetype start, qsizetype end, int depth) {
    if (depth > maxBundleDepth || start >= end) return 0;
    if (data[start] == '/') return 1;
    constexpr qsizetype header = 16; // "#bundle", its zero, the time tag
    if (data[start] != '#' || end - start < header || std::memcmp(data + start, "#bundle", 8) != 0)
        return 0;
    qsizetype count = 0;
    for (qsizetype pos = start + header; end - pos >= 4;) {
        const auto length = std::int32_t(qFromBigEndian<std::uint32_t>(data + pos));
        pos += 4;
        if (length <= 0 || length > end - pos) break;
        count += data[pos] == '/' ? 1 : countMessages(data, pos, pos + length, depth + 1);
        pos += length;
    }
    return count;
}

// Decodes the slice [start, end) of `data` into `into` (a std::vector or an OSCMessageList); depth
// 0 is the datagram itself.
template <typename List>
void decodeSlice(Source& source, qsizetype start, qsizetype end, List& into, int depth) {
    if (depth > maxBundleDepth || start >= end) return;
    const char* data = source.data();
    Reader reader(source, start, end);
    const auto first = reader.readStringBytes();

    if (data[start] == '#') {
        // A fixed-size compare the compiler inlines: Qt's comparison is a library call, once for
        // each of the thousand sub-bundles a datagram can hold.
        if (!first || first->size() != 7 || std::memcmp(first->data(), "#bundle", 7) != 0) return;
        if (!reader.skip(8)) return; // the time tag is not interpreted
        // Room for every message of the datagram at once: growing as sub-bundles come would move
        // every message so far at each step. Geometric growth beyond that: a receive loop appends
        // the datagrams of one read to one list.
        if (depth == 0) {
            const size_t wanted = size_t(into.size()) + size_t(countMessages(data, start, end, 0));
            if (wanted > size_t(into.capacity()))
                into.reserve(std::max(wanted, 2 * size_t(into.capacity())));
        }
        for (;;) {
            const auto size = reader.readUInt32();
            if (!size) return;
            const auto length = std::int32_t(*size);
            if (length <= 0 || length > reader.remaining()) return;
            const qsizetype contentStart = reader.position();
            decodeSlice(source, contentStart, contentStart + length, into, depth + 1);
            reader.skip(length);
        }
    }

    if (!first || first->isEmpty() || first->front() != '/') return;
    OSCMessage& message = into.emplace_back(addressFromWire(first->data(), first->size()));
    if (reader.remaining() > 0) {
        const auto tags = reader.readStringBytes();
        if (tags && !tags->isEmpty() && tags->front() == ',') {
            const QByteArrayView types(tags->data() + 1, tags->size() - 1);
            if (!readArguments(reader, types, message.arguments)) into.pop_back();
        }
    }
}

} // namespace

char OSCArgument::typeTag() const {
    static constexpr char tags[] = {'i', 'f', 's', 'b'};
    return tags[m_value.index()];
}

std::optional<float> OSCArgument::floatValue() const {
    if (const auto* i = std::get_if<std::int32_t>(&m_value)) return float(*i);
    if (const auto* f = std::get_if<float>(&m_value)) return *f;
    return std::nullopt;
}

std::optional<std::int64_t> OSCArgument::intValue() const {
    if (const auto* i = std::get_if<std::int32_t>(&m_value)) return *i;
    if (const auto* f = std::get_if<float>(&m_value)) {
        const double rounded = std::round(double(*f));
        // 2^63 is exactly representable; every finite double below it and at or above -2^63 fits.
        constexpr double limit = 0x1p63;
        if (!std::isfinite(rounded) || rounded >= limit || rounded < -limit) return std::nullopt;
        return std::int64_t(rounded);
    }
    return std::nullopt;
}

std::optional<QString> OSCArgument::stringValue() const {
    if (const auto* s = std::get_if<QString>(&m_value)) return *s;
    return std::nullopt;
}

std::optional<OSCBlob> OSCArgument::blobValue() const {
    if (const auto* b = std::get_if<OSCBlob>(&m_value)) return *b;
    return std::nullopt;
}

QString OSCArgument::description() const {
    switch (kind()) {
    case Kind::Int:
        return QString::number(std::get<std::int32_t>(m_value));
    case Kind::Float: {
        // printf's "%.4f" follows the C locale's decimal separator; to_chars never does.
        char buffer[400];
        const auto result =
            std::to_chars(buffer, buffer + sizeof buffer, double(std::get<float>(m_value)),
                          std::chars_format::fixed, 4);
        return QString::fromLatin1(buffer, result.ptr - buffer);
    }
    case Kind::String:
        return QLatin1Char('"') + std::get<QString>(m_value) + QLatin1Char('"');
    case Kind::Blob:
        return QStringLiteral("<blob %1 bytes>").arg(std::get<OSCBlob>(m_value).size());
    }
    return {};
}

QByteArray OSCMessage::encoded() const {
    qsizetype capacity = maxUtf8Size(address) + 4 + padded(qsizetype(arguments.size()) + 2);
    for (const auto& argument : arguments) {
        switch (argument.kind()) {
        case OSCArgument::Kind::Int:
        case OSCArgument::Kind::Float:
            capacity += 4;
            break;
        case OSCArgument::Kind::String:
            capacity += maxUtf8Size(std::get<QString>(argument.value())) + 4;
            break;
        case OSCArgument::Kind::Blob:
            capacity += 4 + padded(std::get<OSCBlob>(argument.value()).size());
            break;
        }
    }

    Writer out(capacity);
    out.string(address);

    char* tags = out.cursor();
    tags[0] = ',';
    for (size_t i = 0; i < arguments.size(); ++i)
        tags[i + 1] = arguments[i].typeTag();
    out.advance(qsizetype(arguments.size()) + 1);
    out.zeros(1);
    out.pad();

    for (const auto& argument : arguments) {
        switch (argument.kind()) {
        case OSCArgument::Kind::Int:
            out.uint32(std::uint32_t(std::get<std::int32_t>(argument.value())));
            break;
        case OSCArgument::Kind::Float:
            out.uint32(std::bit_cast<std::uint32_t>(std::get<float>(argument.value())));
            break;
        case OSCArgument::Kind::String:
            out.string(std::get<QString>(argument.value()));
            break;
        case OSCArgument::Kind::Blob: {
            const QByteArrayView blob = std::get<OSCBlob>(argument.value()).view();
            out.uint32(std::uint32_t(blob.size()));
            out.bytes(blob.data(), blob.size());
            out.pad();
            break;
        }
        }
    }
    return out.take();
}

// A QByteArray is already one contiguous copy of the datagram: bundles are read in place by
// slicing.
OSCMessageList OSCMessage::decode(const QByteArray& datagram) {
    OSCMessageList messages;
    Source source(datagram);
    decodeSlice(source, 0, datagram.size(), messages, 0);
    return messages;
}

void OSCMessage::decode(const QByteArray& datagram, std::vector<OSCMessage>& into) {
    Source source(datagram);
    decodeSlice(source, 0, datagram.size(), into, 0);
}

QString OSCMessage::description() const {
    if (arguments.empty()) return address;
    QString text = address + QStringLiteral(" ,");
    for (const auto& argument : arguments)
        text += QLatin1Char(argument.typeTag());
    for (const auto& argument : arguments) {
        text += QLatin1Char(' ');
        text += argument.description();
    }
    return text;
}

} // namespace x32
