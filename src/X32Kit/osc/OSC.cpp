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
#include <type_traits>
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

// Text from the network is UTF-8. Bytes that are not (a console never sends them; a peer that
// does sends noise) each read as U+FFFD, the replacement character, as text that cannot be read
// is shown everywhere else; read as Latin-1 they would pass for letters ("\xff\xfe" as "ÿþ").
QString textFromWire(const char* data, qsizetype n) {
    if (isAscii(reinterpret_cast<const unsigned char*>(data), n))
        return QString::fromLatin1(data, n);
    // Qt's decoder is strict (no overlong forms, no surrogates, nothing above U+10FFFF).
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
qsizetype maxUtf8Size(QStringView s) {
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
    void string(QStringView s) {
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

    // The array blobs share: the datagram, or the copy of it.
    const QByteArray& shared() {
        if (m_datagram.capacity() != 0 || m_datagram.isEmpty()) return m_datagram;
        if (m_owned.isNull()) m_owned = QByteArray(m_datagram.constData(), m_datagram.size());
        return m_owned;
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
        out.emplace_back(m_source.shared(), m_pos, qsizetype(*length));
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

// 0x80 in each byte of `word` equal to `c`, exact (no carries between bytes). Type tags are read
// eight at a time with it: a hostile datagram holds tens of thousands of them, and a byte at a
// time was a third of decoding them.
std::uint64_t bytesEqual(std::uint64_t word, char c) {
    const std::uint64_t x = word ^ (0x0101010101010101ull * static_cast<unsigned char>(c));
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    return ~(((x & low7) + low7) | x | low7);
}

// The number of bytes marked by bytesEqual.
qsizetype markedBytes(std::uint64_t marks) {
    return qsizetype(((marks >> 7) * 0x0101010101010101ull) >> 56);
}

// The most arguments `tags` can yield from `dataBytes` bytes: T and F take no bytes, so a datagram
// of them yields one argument per byte; every other value takes at least 4 bytes, so tags that
// promise more than the data holds reserve nothing beyond it.
size_t argumentBound(QByteArrayView tags, qsizetype dataBytes) {
    qsizetype free = 0;
    qsizetype noData = 0;
    qsizetype i = 0;
    for (; i + 8 <= tags.size(); i += 8) {
        const auto word = qFromLittleEndian<std::uint64_t>(tags.data() + i);
        free += markedBytes(bytesEqual(word, 'T') | bytesEqual(word, 'F'));
        noData += markedBytes(bytesEqual(word, 'N') | bytesEqual(word, 'I'));
    }
    for (; i < tags.size(); ++i) {
        free += tags[i] == 'T' || tags[i] == 'F';
        noData += tags[i] == 'N' || tags[i] == 'I';
    }
    const qsizetype withData = tags.size() - free - noData;
    return size_t(free + std::min(withData, dataBytes / 4));
}

// How many of the tags from `from` on are T or F.
qsizetype trueFalseRun(QByteArrayView tags, qsizetype from) {
    qsizetype i = from;
    for (; i + 8 <= tags.size(); i += 8) {
        const auto word = qFromLittleEndian<std::uint64_t>(tags.data() + i);
        const std::uint64_t others =
            ~(bytesEqual(word, 'T') | bytesEqual(word, 'F')) & 0x8080808080808080ull;
        // Read little-endian, the lowest marked byte is the first tag that is neither.
        if (others) return i + (std::countr_zero(others) >> 3) - from;
    }
    while (i < tags.size() && (tags[i] == 'T' || tags[i] == 'F'))
        ++i;
    return i - from;
}

// Reads the arguments named by `tags`; false when one cannot be read or a tag is unknown.
bool readArguments(Reader& reader, QByteArrayView tags, OSCArgumentList& out) {
    // Once, to its bound: growing step by step would move every argument so far at each step.
    // The usual few arguments fit the list's own space without counting.
    if (size_t(tags.size()) > out.capacity() - out.size())
        out.reserve(out.size() + argumentBound(tags, reader.remaining()));
    for (qsizetype t = 0; t < tags.size(); ++t) {
        switch (tags[t]) {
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
        case 'F': {
            // Made a run at a time: a hostile datagram holds tens of thousands of them, and one
            // at a time each waited for the list's count of the one before.
            const qsizetype run = trueFalseRun(tags, t);
            const char* first = tags.data() + t;
            out.appendMade(size_t(run), [first](size_t i) noexcept {
                return OSCArgument(std::int32_t(first[i] == 'T'));
            });
            t += run - 1;
            break;
        }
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

// The block of Qt's array data behind a QString or a QByteArray: its elements lie behind its
// header, where the array's own pointer says, and it is shared by counting references to it and
// freed with the last. Qt hands it out only from a mutable array, though reading the pointer
// changes nothing.
template <typename Array>
auto* blockOf(const Array& array) {
    return const_cast<Array&>(array).data_ptr().d_ptr();
}

} // namespace

static_assert(sizeof(void*) != 8 || sizeof(OSCArgument) == 16);

template <typename T>
void OSCArgument::share(QTypedArrayData<T>* block, const T* data, qsizetype size) {
    Q_ASSERT(size >= 0 && quint64(size) <= 0xFFFFFFFFu);
    m_rep.size = std::uint32_t(size);
    constexpr qptrdiff offsetLimit = qptrdiff(1) << 24;
    const qptrdiff offset =
        qptrdiff(reinterpret_cast<quintptr>(data) - reinterpret_cast<quintptr>(block));
    if (size != 0 && block && offset >= 0 && offset < offsetLimit) [[likely]] {
        block->ref();
        m_rep.block = block;
        m_rep.offset = std::uint32_t(offset) & 0xFFFFFFu;
        return;
    }
    m_rep.block = nullptr;
    // A literal or raw data has no block (nothing to count), and a part far into a large array
    // would not fit the offset: those elements are copied into a block of their own.
    if (size != 0) shareCopy(data, size);
}

template <typename T>
void OSCArgument::shareCopy(const T* data, qsizetype size) {
    // Made as Qt makes its arrays, with the terminating zero a reader of the string may rely on.
    using Array = std::conditional_t<std::is_same_v<T, char>, QByteArray, QString>;
    const Array copy(reinterpret_cast<const typename Array::value_type*>(data), size);
    share(blockOf(copy), reinterpret_cast<const T*>(copy.constData()), size);
}

template <typename T>
QArrayDataPointer<T> OSCArgument::adopted() const {
    if (!m_rep.block) return {};
    return QArrayDataPointer<T>(static_cast<QTypedArrayData<T>*>(m_rep.block),
                                reinterpret_cast<T*>(const_cast<char*>(first())), m_rep.size);
}

template <typename T>
QArrayDataPointer<T> OSCArgument::elements() const {
    if (m_rep.block) m_rep.block->ref();
    return adopted<T>();
}

OSCArgument::OSCArgument(const QString& value)
    : m_rep{.block = nullptr, .kind = std::uint8_t(Kind::String)} {
    share(blockOf(value), value.data_ptr().data(), value.size());
}

OSCArgument::OSCArgument(const QByteArray& value)
    : OSCArgument(value, 0, value.size()) {}

OSCArgument::OSCArgument(const OSCBlob& value)
    : OSCArgument(value.m_bytes) {}

OSCArgument::OSCArgument(const QByteArray& bytes, qsizetype offset, qsizetype length)
    : m_rep{.block = nullptr, .kind = std::uint8_t(Kind::Blob)} {
    Q_ASSERT(offset >= 0 && length >= 0 && offset + length <= bytes.size());
    share(blockOf(bytes), bytes.constData() + offset, length);
}

OSCArgument::OSCArgument(const OSCArgument& other) noexcept
    : m_rep(other.m_rep) {
    if (holdsBlock() && m_rep.block) m_rep.block->ref();
}

OSCArgument::OSCArgument(OSCArgument&& other) noexcept
    : m_rep(other.m_rep) {
    // Left an empty string or blob.
    if (holdsBlock()) {
        other.m_rep.block = nullptr;
        other.m_rep.size = 0;
        other.m_rep.offset = 0;
    }
}

void OSCArgument::release() noexcept {
    // Handed to an array of the right element type, which frees the block with its last
    // reference.
    if (kind() == Kind::String)
        (void)adopted<char16_t>();
    else
        (void)adopted<char>();
}

char OSCArgument::typeTag() const {
    static constexpr char tags[] = {'i', 'f', 's', 'b'};
    return tags[m_rep.kind];
}

std::optional<float> OSCArgument::floatValue() const {
    if (kind() == Kind::Int) return float(m_rep.i);
    if (kind() == Kind::Float) return m_rep.f;
    return std::nullopt;
}

std::optional<std::int64_t> OSCArgument::intValue() const {
    if (kind() == Kind::Int) return m_rep.i;
    if (kind() == Kind::Float) {
        const double rounded = std::round(double(m_rep.f));
        // 2^63 is exactly representable; every finite double below it and at or above -2^63 fits.
        constexpr double limit = 0x1p63;
        if (!std::isfinite(rounded) || rounded >= limit || rounded < -limit) return std::nullopt;
        return std::int64_t(rounded);
    }
    return std::nullopt;
}

std::optional<QString> OSCArgument::stringValue() const {
    if (kind() != Kind::String) return std::nullopt;
    return QString(elements<char16_t>());
}

std::optional<OSCBlob> OSCArgument::blobValue() const {
    if (kind() != Kind::Blob) return std::nullopt;
    return OSCBlob(QByteArray(elements<char>()));
}

QStringView OSCArgument::stringView() const {
    if (kind() != Kind::String) return {};
    return QStringView(reinterpret_cast<const char16_t*>(first()), qsizetype(m_rep.size));
}

QByteArrayView OSCArgument::blobView() const {
    if (kind() != Kind::Blob) return {};
    return QByteArrayView(first(), qsizetype(m_rep.size));
}

QString OSCArgument::description() const {
    switch (kind()) {
    case Kind::Int:
        return QString::number(m_rep.i);
    case Kind::Float: {
        // printf's "%.4f" follows the C locale's decimal separator; to_chars never does.
        char buffer[400];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, double(m_rep.f),
                                          std::chars_format::fixed, 4);
        return QString::fromLatin1(buffer, result.ptr - buffer);
    }
    case Kind::String:
        return QLatin1Char('"') + stringView().toString() + QLatin1Char('"');
    case Kind::Blob:
        return QStringLiteral("<blob %1 bytes>").arg(m_rep.size);
    }
    return {};
}

bool operator==(const OSCArgument& a, const OSCArgument& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
    case OSCArgument::Kind::Int:
        return a.m_rep.i == b.m_rep.i;
    case OSCArgument::Kind::Float:
        return a.m_rep.f == b.m_rep.f;
    case OSCArgument::Kind::String:
        return a.stringView() == b.stringView();
    case OSCArgument::Kind::Blob:
        return a.blobView() == b.blobView();
    }
    return false;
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
            capacity += maxUtf8Size(argument.stringView()) + 4;
            break;
        case OSCArgument::Kind::Blob:
            capacity += 4 + padded(argument.blobView().size());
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
            out.uint32(std::uint32_t(*argument.intValue()));
            break;
        case OSCArgument::Kind::Float:
            out.uint32(std::bit_cast<std::uint32_t>(*argument.floatValue()));
            break;
        case OSCArgument::Kind::String:
            out.string(argument.stringView());
            break;
        case OSCArgument::Kind::Blob: {
            const QByteArrayView blob = argument.blobView();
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
