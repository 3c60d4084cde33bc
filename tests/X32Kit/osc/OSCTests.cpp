#include "X32Kit/osc/OSC.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <thread>
#include <vector>

using namespace x32;

namespace {

// A byte buffer from a literal that may hold zero bytes.
template <size_t N>
QByteArray bytes(const char (&literal)[N]) {
    return QByteArray(literal, qsizetype(N - 1));
}

QByteArray bigEndian32(std::int32_t v) {
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian(v, out.data());
    return out;
}

// "#bundle", a zero time tag, then each element behind its size.
QByteArray bundle(const std::vector<QByteArray>& elements) {
    QByteArray out = bytes("#bundle\0\0\0\0\0\0\0\0\x01");
    for (const auto& element : elements)
        out += bigEndian32(std::int32_t(element.size())) + element;
    return out;
}

OSCMessage message(const char* address, std::vector<OSCArgument> arguments = {}) {
    return OSCMessage(QString::fromUtf8(address), std::move(arguments));
}

std::int32_t i32(std::int32_t v) {
    return v;
}

// n replacement characters.
QString repl(qsizetype n) {
    return QString(n, QChar::ReplacementCharacter);
}

// Allocations through operator new on this thread while counting (argument lists allocate so;
// Qt's strings and arrays do not). -1 when not counting.
thread_local long allocations = -1;

} // namespace

void* operator new(std::size_t size) {
    if (allocations >= 0) ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

// Printed names make a failing row readable.
namespace x32 {
void PrintTo(const OSCMessage& m, std::ostream* os) {
    *os << m.description().toStdString();
}
} // namespace x32

struct EncodeCase {
    const char* name;
    OSCMessage message;
    QByteArray datagram;
};

TEST(OSCEncode, WritesOSC10Datagrams) {
    const EncodeCase cases[] = {
        //                                                       0 1 2 3  0 1 2 3  0 1 2 3  0 1 2 3
        {"fader", message("/ch/01/mix/fader", {0.75f}),
         bytes("/ch/01/mix/fader\0\0\0\0,f\0\0\x3f\x40\x00\x00")},
        {"no arguments", message("/xinfo"), bytes("/xinfo\0\0,\0\0\0")},
        {"address of 4 bytes", message("/abc"), bytes("/abc\0\0\0\0,\0\0\0")},
        {"negative int", message("/i", {i32(-2)}), bytes("/i\0\0,i\0\0\xff\xff\xff\xfe")},
        {"string of 3 bytes", message("/s", {QStringLiteral("abc")}), bytes("/s\0\0,s\0\0abc\0")},
        {"string of 4 bytes", message("/s", {QStringLiteral("abcd")}),
         bytes("/s\0\0,s\0\0abcd\0\0\0\0")},
        {"non-ASCII is UTF-8", message("/\xc3\xa9", {QStringLiteral("\u00e9")}),
         bytes("/\xc3\xa9\0,s\0\0\xc3\xa9\0\0")},
        {"blob of 3 bytes", message("/b", {QByteArray("\x01\x02\x03", 3)}),
         bytes("/b\0\0,b\0\0\0\0\0\x03\x01\x02\x03\0")},
        {"blob of 4 bytes has no zero", message("/b", {QByteArray("\x01\x02\x03\x04", 4)}),
         bytes("/b\0\0,b\0\0\0\0\0\x04\x01\x02\x03\x04")},
        {"empty blob", message("/b", {QByteArray()}), bytes("/b\0\0,b\0\0\0\0\0\0")},
        {"three tags take eight bytes", message("/m", {i32(1), 0.0f, QString()}),
         bytes("/m\0\0,ifs\0\0\0\0\0\0\0\x01\0\0\0\0\0\0\0\0")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.message.encoded().toHex(' '), c.datagram.toHex(' ')) << c.name;
}

TEST(OSCDecode, RoundTripsEveryArgumentTypeAloneTogetherAndInABundle) {
    const std::vector<OSCMessage> messages = {
        message("/xremote"),
        message("/i", {i32(std::numeric_limits<std::int32_t>::min())}),
        message("/f", {-0.0f}),
        message("/f", {std::numeric_limits<float>::infinity()}),
        message("/s", {QStringLiteral("Kick \u00e9\u266b")}),
        message("/s", {QString()}),
        message("/b", {QByteArray("\0\x01\x02\x03\x04", 5)}),
        message("/b", {QByteArray()}),
        message("/ch/01/config/name", {i32(7), 0.25f, QStringLiteral("Vox"), QByteArray("ab")}),
    };
    std::vector<QByteArray> datagrams;
    for (const auto& m : messages) {
        const QByteArray datagram = m.encoded();
        EXPECT_EQ(datagram.size() % 4, 0) << m.description().toStdString();
        EXPECT_EQ(OSCMessage::decode(datagram), std::vector<OSCMessage>{m});
        datagrams.push_back(datagram);
    }
    EXPECT_EQ(OSCMessage::decode(bundle(datagrams)), messages);

    // The appending form keeps what the list held.
    std::vector<OSCMessage> list{messages[0]};
    OSCMessage::decode(datagrams[1], list);
    EXPECT_EQ(list, (std::vector<OSCMessage>{messages[0], messages[1]}));
}

TEST(OSCDecode, BlobsShareTheDatagramsBytesAndOutliveIt) {
    const QByteArray first("\x01\x02\x03\x04\x05", 5), second("\x06\x07", 2);
    QByteArray datagram = message("/b", {first, second}).encoded();
    std::optional<OSCBlob> a, b;
    {
        const auto decoded = OSCMessage::decode(datagram);
        ASSERT_EQ(decoded.size(), 1u);
        a = decoded[0].arguments[0].blobValue();
        b = decoded[0].arguments[1].blobValue();
    }
    // No byte copied: each blob is a part of the datagram's own buffer.
    const char* begin = datagram.constData();
    EXPECT_GE(a->view().data(), begin);
    EXPECT_LE(b->view().end(), begin + datagram.size());
    EXPECT_EQ(a->view(), first);
    EXPECT_EQ(b->view(), second);

    // Writing to or dropping the datagram leaves the blobs' bytes as they arrived.
    datagram.fill('\xee');
    datagram.clear();
    EXPECT_EQ(a->view(), first);
    EXPECT_EQ(b->view(), second);
    EXPECT_EQ(a->toByteArray(), first);

    // Bytes the datagram does not own are copied.
    QByteArray storage = message("/b", {first}).encoded();
    const auto decoded =
        OSCMessage::decode(QByteArray::fromRawData(storage.constData(), storage.size()));
    storage.fill('\xee');
    EXPECT_EQ(decoded[0].arguments[0].blobValue(), first);
}

// Addresses are kept for the whole process and handed out without a copy; past the table's
// bound they are made per use. Either way each one reads as it arrived, also after the thread
// that decoded it has ended and while other threads decode.
TEST(OSCDecode, AddressesReadAsTheyArrivedAcrossThreadsAndPastTheKeptTable) {
    constexpr int threads = 4, perThread = 6000; // more than the table keeps
    std::vector<std::vector<OSCMessage>> decoded(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([t, &decoded] {
            for (int pass = 0; pass < 2; ++pass)
                for (int i = 0; i < perThread; ++i) {
                    const QString address = QStringLiteral("/t%1/a%2").arg(t).arg(i);
                    OSCMessage::decode(OSCMessage(address, {i32(i)}).encoded(), decoded[t]);
                    OSCMessage::decode(message("/ch/01/mix/fader", {0.5f}).encoded(), decoded[t]);
                }
        });
    for (auto& w : workers)
        w.join();
    for (int t = 0; t < threads; ++t) {
        ASSERT_EQ(decoded[t].size(), size_t(4 * perThread));
        for (size_t k = 0; k < decoded[t].size(); k += 2) {
            const int i = int(k / 2) % perThread;
            ASSERT_EQ(decoded[t][k].address, QStringLiteral("/t%1/a%2").arg(t).arg(i));
            ASSERT_EQ(decoded[t][k].arguments.size(), 1u);
            ASSERT_EQ(decoded[t][k].arguments[0], OSCArgument(i32(i)));
            ASSERT_EQ(decoded[t][k + 1].address, QStringLiteral("/ch/01/mix/fader"));
        }
    }
}

struct DecodeCase {
    const char* name;
    QByteArray datagram;
    std::vector<OSCMessage> expected;
};

TEST(OSCDecode, ReadsWhatItCanAndLeavesOutTheRest) {
    const QByteArray fader = message("/ch/01/mix/fader", {0.5f}).encoded();
    const QByteArray name = message("/ch/01/config/name", {QStringLiteral("Kick")}).encoded();
    const OSCMessage faderMessage = message("/ch/01/mix/fader", {0.5f});
    const OSCMessage nameMessage = message("/ch/01/config/name", {QStringLiteral("Kick")});
    const float inf = std::numeric_limits<float>::infinity();
    const DecodeCase cases[] = {
        // 0 1 2 3  0 1 2 3  0 1 2 3  0 1 2 3
        {"empty datagram", QByteArray(), {}},
        {"address without a zero", bytes("/xinfo"), {}},
        {"address without a slash", bytes("xinfo\0\0\0,\0\0\0"), {}},
        {"empty address", bytes("\0\0\0\0,\0\0\0"), {}},
        {"only a padded address", bytes("/xinfo\0\0"), {message("/xinfo")}},
        {"only an address, padding missing", bytes("/xinfo\0"), {message("/xinfo")}},
        {"second string without a comma", bytes("/a\0\0i\0\0\0\0\0\0\x01"), {message("/a")}},
        {"second string without a zero", bytes("/a\0\0,i"), {message("/a")}},
        {"int promised, data ends early", bytes("/a\0\0,i\0\0\0\0\x01"), {}},
        {"unknown tag t", bytes("/a\0\0,t\0\0\0\0\0\0\0\0\0\0"), {}},
        {"unknown tag c after an int", bytes("/a\0\0,ic\0\0\0\0\x01\0\0\0\x41"), {}},
        {"T and F", bytes("/a\0\0,TF\0"), {message("/a", {i32(1), i32(0)})}},
        {"N and I add nothing",
         bytes("/a\0\0,iNfI\0\0\0\0\0\0\x05\x3f\x40\0\0"),
         {message("/a", {i32(5), 0.75f})}},
        {"S is a string", bytes("/a\0\0,S\0\0ok\0\0"), {message("/a", {QStringLiteral("ok")})}},
        {"h keeps the low word",
         bytes("/a\0\0,h\0\0\0\0\0\x01\0\0\0\x05"),
         {message("/a", {i32(5)})}},
        {"h of -1",
         bytes("/a\0\0,h\0\0\xff\xff\xff\xff\xff\xff\xff\xff"),
         {message("/a", {i32(-1)})}},
        {"h cut short", bytes("/a\0\0,h\0\0\0\0\0\x01"), {}},
        {"d of 1e300 overflows",
         bytes("/a\0\0,d\0\0\x7e\x37\xe4\x3c\x88\x00\x75\x9c"),
         {message("/a", {inf})}},
        {"d of -1e300 overflows",
         bytes("/a\0\0,d\0\0\xfe\x37\xe4\x3c\x88\x00\x75\x9c"),
         {message("/a", {-inf})}},
        {"d of 0.1",
         bytes("/a\0\0,d\0\0\x3f\xb9\x99\x99\x99\x99\x99\x9a"),
         {message("/a", {0.1f})}},
        {"blob length with the high bit", bytes("/a\0\0,b\0\0\x80\0\0\x01\x01\0\0\0"), {}},
        {"blob past the end", bytes("/a\0\0,b\0\0\0\0\0\x05\x01\x02\x03\x04"), {}},
        {"last blob without padding",
         bytes("/a\0\0,b\0\0\0\0\0\x03\x01\x02\x03"),
         {message("/a", {QByteArray("\x01\x02\x03", 3)})}},
        {"blob then int, padding counted",
         bytes("/a\0\0,bi\0\0\0\0\x01\x09\0\0\0\0\0\0\x02"),
         {message("/a", {QByteArray("\x09", 1), i32(2)})}},
        {"last string without padding",
         bytes("/a\0\0,s\0\0abcd\0"),
         {message("/a", {QStringLiteral("abcd")})}},
        {"string without a zero", bytes("/a\0\0,s\0\0abcd"), {}},
        {"bytes after the last argument",
         bytes("/a\0\0,i\0\0\0\0\0\x01garbage"),
         {message("/a", {i32(1)})}},
        // Bytes that are not UTF-8 read as replacement characters, never as Latin-1 letters.
        {"invalid UTF-8 text",
         bytes("/a\0\0,s\0\0caf\xe9\0\0\0\0"),
         {message("/a", {QStringLiteral("caf\uFFFD")})}},
        {"bytes of no text", bytes("/a\0\0,s\0\0\xff\xfe\xfd\0"), {message("/a", {repl(3)})}},
        {"UTF-8 text",
         bytes("/a\0\0,s\0\0caf\xc3\xa9\0\0\0"),
         {message("/a", {QStringLiteral("caf\u00e9")})}},
        {"overlong UTF-8", bytes("/a\0\0,s\0\0\xc0\xaf\0\0"), {message("/a", {repl(2)})}},
        {"UTF-8 surrogate", bytes("/a\0\0,s\0\0\xed\xa0\x80\0"), {message("/a", {repl(3)})}},
        {"overlong 3-byte UTF-8", bytes("/a\0\0,s\0\0\xe0\x80\xaf\0"), {message("/a", {repl(3)})}},
        {"UTF-8 above U+10FFFF",
         bytes("/a\0\0,s\0\0\xf4\x90\x80\x80\0\0\0\0"),
         {message("/a", {repl(4)})}},
        {"4-byte UTF-8",
         bytes("/a\0\0,s\0\0\xf0\x9f\x8e\xb8\0\0\0\0"),
         {message("/a", {QString::fromUtf8("\xf0\x9f\x8e\xb8")})}},
        {"invalid UTF-8 address", bytes("/\xe9\0\0"), {OSCMessage(QStringLiteral("/\uFFFD"))}},
        {"not #bundle", bytes("#bundlX\0\0\0\0\0\0\0\0\0") + bigEndian32(fader.size()) + fader, {}},
        {"bundle without a zero", bytes("#bundle"), {}},
        {"bundle with a short time tag", bytes("#bundle\0\0\0\0\0\0\0\0"), {}},
        {"bundle without elements", bundle({}), {}},
        {"bundle of two", bundle({fader, name}), {faderMessage, nameMessage}},
        {"second element of size 0", bundle({fader, QByteArray(), name}), {faderMessage}},
        {"element past the end", bundle({fader, name}).chopped(1), {faderMessage}},
        {"negative element size", bundle({fader}) + bigEndian32(-4) + name, {faderMessage}},
        {"element size field cut short", bundle({fader}) + bytes("\0\0"), {faderMessage}},
        {"element size not a multiple of 4",
         bundle({bytes("/a\0\0,i\0\0\0\0\0\x07\xff"), name}),
         {message("/a", {i32(7)}), nameMessage}},
        {"bad element keeps the others",
         bundle({fader, bytes("/a\0\0,i\0\0"), name}),
         {faderMessage, nameMessage}},
        {"bad nested bundle ends only itself",
         bundle({bundle({fader}) + bigEndian32(0), name}),
         {faderMessage, nameMessage}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OSCMessage::decode(c.datagram), c.expected) << c.name;
}

TEST(OSCDecode, TagsWithoutDataCostOneListHoweverMany) {
    // T and F take no bytes: a few kilobytes of tags make as many arguments. Their list is made
    // once at its full size, not grown (which moved every argument so far at each step); tags that
    // promise more values than the bytes hold reserve nothing for them.
    const auto withTags = [](const QByteArray& tags, const QByteArray& data) {
        QByteArray datagram = bytes("/t\0\0,") + tags;
        datagram.append(QByteArray(4 - datagram.size() % 4, '\0'));
        return datagram + data;
    };
    const int n = 16000;
    OSCArgumentList mixed;
    for (int i = 0; i < n; ++i)
        mixed.emplace_back(i32(i % 2 ? 0 : 1));
    QByteArray alternating;
    for (int i = 0; i < n; ++i)
        alternating.append(i % 2 ? 'F' : 'T');
    struct Case {
        const char* name;
        QByteArray datagram;
        std::vector<OSCMessage> expected;
        long allocations;
    };
    const Case cases[] = {
        {"true and false", withTags(alternating, {}), {OSCMessage(QStringLiteral("/t"), mixed)}, 1},
        {"ints without their bytes", withTags(QByteArray(n, 'i'), bigEndian32(7)), {}, 0},
        {"true, then ints without their bytes",
         withTags(QByteArray(n, 'T') + QByteArray(n, 'i'), bigEndian32(7)),
         {},
         1},
    };
    for (const auto& c : cases) {
        OSCMessage::decode(c.datagram); // the address is made once
        allocations = 0;
        const auto decoded = OSCMessage::decode(c.datagram);
        const long made = allocations;
        allocations = -1;
        EXPECT_EQ(made, c.allocations) << c.name;
        EXPECT_TRUE(decoded == c.expected) << c.name;
    }
}

TEST(OSCDecode, ReadsRunsOfTrueAndFalseOfEveryLengthBetweenOtherTags) {
    // Runs are read eight tags at a time: every length up to three words, starting at each
    // place in a word, ends where it should.
    for (int before = 0; before < 8; ++before)
        for (int run = 1; run <= 24; ++run) {
            QByteArray tags(before, 'N');
            OSCArgumentList expected;
            for (int i = 0; i < run; ++i) {
                const bool yes = (i * 7 + run) % 3 != 0;
                tags.append(yes ? 'T' : 'F');
                expected.emplace_back(i32(yes));
            }
            tags.append('i');
            expected.emplace_back(i32(9));
            QByteArray datagram = bytes("/t\0\0,") + tags;
            datagram.append(QByteArray(4 - datagram.size() % 4, '\0'));
            const auto decoded = OSCMessage::decode(datagram + bigEndian32(9));
            ASSERT_EQ(decoded.size(), 1u) << before << " " << run;
            EXPECT_TRUE(decoded[0].arguments == expected) << before << " " << run;
        }
}

TEST(OSCDecode, DeliversMessagesInsideSevenNestedBundlesButNotEight) {
    const OSCMessage inner = message("/deep", {i32(7)});
    QByteArray datagram = inner.encoded();
    for (int depth = 1; depth <= 7; ++depth)
        datagram = bundle({datagram});
    EXPECT_EQ(OSCMessage::decode(datagram), std::vector<OSCMessage>{inner});

    const OSCMessage outer = message("/outer");
    EXPECT_EQ(OSCMessage::decode(bundle({datagram, outer.encoded()})),
              std::vector<OSCMessage>{outer});
}

TEST(OSCArgument, TypedGettersFitTheirCase) {
    const OSCArgument i = i32(7), f = 2.5f, s = QStringLiteral("x"), b = QByteArray("yz");
    EXPECT_EQ(std::string({i.typeTag(), f.typeTag(), s.typeTag(), b.typeTag()}), "ifsb");

    EXPECT_EQ(i.floatValue(), 7.0f);
    EXPECT_EQ(f.floatValue(), 2.5f);
    EXPECT_EQ(s.floatValue(), std::nullopt);
    EXPECT_EQ(b.floatValue(), std::nullopt);
    EXPECT_EQ(i.intValue(), 7);
    EXPECT_EQ(s.intValue(), std::nullopt);
    EXPECT_EQ(b.intValue(), std::nullopt);
    EXPECT_EQ(s.stringValue(), QStringLiteral("x"));
    EXPECT_EQ(i.stringValue(), std::nullopt);
    EXPECT_EQ(b.stringValue(), std::nullopt);
    EXPECT_EQ(b.blobValue(), QByteArray("yz"));
    EXPECT_EQ(s.blobValue(), std::nullopt);
    EXPECT_EQ(f.blobValue(), std::nullopt);
}

TEST(OSCArgument, SharesAnArraysElementsAndCopiesWhatItCannotShare) {
    // An allocated string or array is shared, not copied.
    const QString text = QString::number(12345) + QStringLiteral("abc");
    const QByteArray blob = QByteArray::number(67890);
    EXPECT_EQ(OSCArgument(text).stringView().data(), text.constData());
    EXPECT_EQ(OSCArgument(blob).blobView().data(), blob.constData());

    // Raw data can change or go, and a part far into a large array is beyond what an argument
    // records of its place: both are copied.
    char16_t chars[] = u"raw";
    QByteArray storage("bytes");
    QByteArray large(17 << 20, 'a');
    large.replace(large.size() - 4, 4, "tail");
    const OSCArgument rawText = QString::fromRawData(reinterpret_cast<QChar*>(chars), 3);
    const OSCArgument rawBlob = QByteArray::fromRawData(storage.constData(), storage.size());
    const OSCArgument far(large, large.size() - 4, 4);
    chars[0] = u'w';
    storage.fill('x');
    large.clear();
    EXPECT_EQ(rawText.stringView(), u"raw");
    EXPECT_EQ(rawText.stringValue()->utf16()[3], 0) << "a copy ends as Qt's strings do";
    EXPECT_EQ(rawBlob.blobView(), "bytes");
    EXPECT_EQ(far.blobView(), "tail");
}

TEST(OSCArgument, CopiesMovesAndAssignmentsAcrossKindsKeepTheirValues) {
    // Every kind over every other: a string or blob given up must release its characters exactly
    // once (the sanitizer build reports a leak or a second release).
    const std::vector<OSCArgument> values = {i32(-3),
                                             0.25f,
                                             QString::number(42) + QStringLiteral("x"),
                                             QByteArray::number(7) + "y",
                                             QString(),
                                             QByteArray()};
    for (const OSCArgument& a : values)
        for (const OSCArgument& b : values) {
            OSCArgument x = a;
            x = b;
            EXPECT_EQ(x, b);
            OSCArgument y = std::move(x);
            EXPECT_EQ(y, b);
            x = a;
            EXPECT_EQ(x, a);
            x = std::move(y);
            EXPECT_EQ(x, b);
            const OSCArgument& itself = x;
            x = itself;
            EXPECT_EQ(x, b);
        }
    // What is left of a moved string or blob is an empty one.
    OSCArgument text = QString::number(5), blob = QByteArray::number(6);
    const OSCArgument takenText = std::move(text), takenBlob = std::move(blob);
    EXPECT_EQ(text, OSCArgument(QString()));
    EXPECT_EQ(blob, OSCArgument(QByteArray()));
}

TEST(OSCArgument, IntValueOfAFloatRoundsHalfAwayFromZeroAndRefusesWhatDoesNotFit) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {2.5f, 3},
        {-2.5f, -3},
        {0.4999f, 0},
        {-0.0f, 0},
        {0x1p62f, std::int64_t(1) << 62},
        {-0x1p63f, std::numeric_limits<std::int64_t>::min()},
        {0x1p63f, std::nullopt},
        {1e30f, std::nullopt},
        {-1e30f, std::nullopt},
        {nan, std::nullopt},
        {inf, std::nullopt},
        {-inf, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OSCArgument(c.value).intValue(), c.expected) << c.value;
}

TEST(OSCArgument, EqualityIsByCaseAndPayloadWithFloatsComparedNumerically) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(OSCArgument(0.0f), OSCArgument(-0.0f));
    EXPECT_NE(OSCArgument(nan), OSCArgument(nan));
    EXPECT_NE(message("/a", {nan}), message("/a", {nan}));
    EXPECT_NE(OSCArgument(i32(1)), OSCArgument(1.0f));
    EXPECT_NE(OSCArgument(QStringLiteral("ab")), OSCArgument(QByteArray("ab")));
    EXPECT_NE(OSCArgument(QByteArray("ab")), OSCArgument(QByteArray("ab\0", 3)));
    EXPECT_NE(message("/a", {i32(1)}), message("/a", {i32(1), i32(1)}));
    EXPECT_NE(message("/a"), message("/b"));
}

TEST(OSCDescription, ReadsTheSameInEveryLocale) {
    x32::test::ScopedCommaLocale comma;
    ASSERT_TRUE(comma.active()) << "the de_DE.UTF-8 locale is missing: run scripts/setup";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    ASSERT_STREQ(probe, "0,5") << "the comma locale did not take effect";

    EXPECT_EQ(message("/ch/01/mix/fader", {0.75f}).description(),
              QStringLiteral("/ch/01/mix/fader ,f 0.7500"));
    EXPECT_EQ(message("/xremote").description(), QStringLiteral("/xremote"));
    EXPECT_EQ(message("/m", {i32(-1234567), -1.23456f, QStringLiteral("Kick"), QByteArray(16, 'x')})
                  .description(),
              QStringLiteral("/m ,ifsb -1234567 -1.2346 \"Kick\" <blob 16 bytes>"));
    EXPECT_EQ(OSCArgument(1e10f).description(), QStringLiteral("10000000000.0000"));
    EXPECT_EQ(OSCArgument(QByteArray()).description(), QStringLiteral("<blob 0 bytes>"));
}
