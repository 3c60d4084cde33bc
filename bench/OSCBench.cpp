// Encoding and decoding speed of the OSC codec on the console's typical datagrams, next to liblo's
// on the same bytes. The summary at the end compares messages per second.
#include "X32Kit/osc/OSC.h"

#include <benchmark/benchmark.h>

#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#ifdef X32_HAVE_LIBLO
#include <lo/lo.h>
#endif

using namespace x32;

namespace {

// A fader move, a "/meters/0" frame (a 4-byte little-endian count and 70 little-endian floats, as
// the console sends 20 times a second), a bundle of eight fader values, a 64 KB datagram of small
// nested bundles and one of `T` type tags (a hostile shape).
struct Case {
    const char* name;
    std::vector<OSCMessage> messages;
    QByteArray datagram;
    // False where `messages` do not encode back to `datagram`.
    bool encodes = true;
};

OSCMessage fader(int channel, float value) {
    return OSCMessage(QStringLiteral("/ch/%1/mix/fader").arg(channel, 2, 10, QLatin1Char('0')),
                      {value});
}

OSCMessage meterFrame() {
    QByteArray blob(4 + 70 * 4, Qt::Uninitialized);
    qToLittleEndian<std::uint32_t>(70, blob.data());
    for (int i = 0; i < 70; ++i)
        qToLittleEndian(0.01f * float(i), blob.data() + 4 + 4 * i);
    return OSCMessage(QStringLiteral("/meters/0"), {blob});
}

QByteArray bundleOf(const std::vector<OSCMessage>& messages) {
    QByteArray out("#bundle\0\0\0\0\0\0\0\0\x01", 16);
    for (const auto& m : messages) {
        const QByteArray element = m.encoded();
        char size[4];
        qToBigEndian(std::uint32_t(element.size()), size);
        out.append(size, 4).append(element);
    }
    return out;
}

const std::vector<Case>& cases() {
    static const std::vector<Case> all = [] {
        std::vector<Case> c;
        c.push_back({"fader", {fader(1, 0.75f)}, fader(1, 0.75f).encoded()});
        c.push_back({"meters", {meterFrame()}, meterFrame().encoded()});
        std::vector<OSCMessage> eight;
        for (int ch = 1; ch <= 8; ++ch)
            eight.push_back(fader(ch, 0.1f * float(ch)));
        c.push_back({"bundle8", eight, bundleOf(eight)});
        // As many bundles of two messages as fit one 64 KB datagram, inside one bundle: the shape
        // that once made decoding quadratic.
        std::vector<OSCMessage> nested;
        std::vector<QByteArray> inner;
        QByteArray outer = bundleOf({});
        const OSCMessage a(QStringLiteral("/a"));
        const OSCMessage b(QStringLiteral("/b"), {std::int32_t(1)});
        const QByteArray pair = bundleOf({a, b});
        while (outer.size() + 4 + pair.size() <= 65000) {
            char size[4];
            qToBigEndian(std::uint32_t(pair.size()), size);
            outer.append(size, 4).append(pair);
            nested.push_back(a);
            nested.push_back(b);
        }
        c.push_back({"nested-bundles", nested, outer});
        // One message whose type tags fill a 64 KB datagram with `T` (true, read as the integer
        // 1): tens of thousands of arguments from a few bytes of hostile input.
        QByteArray tags(",");
        tags.append(QByteArray(65000, 'T'));
        QByteArray trueTags("/t\0\0", 4);
        trueTags.append(tags).append(QByteArray(4 - tags.size() % 4, '\0'));
        OSCArgumentList ones;
        ones.reserve(65000);
        for (int i = 0; i < 65000; ++i)
            ones.emplace_back(std::int32_t(1));
        c.push_back(
            {"true-tags", {OSCMessage(QStringLiteral("/t"), std::move(ones))}, trueTags, false});
        return c;
    }();
    return all;
}

void countMessages(benchmark::State& state, const Case& c) {
    state.counters["msgs/s"] = benchmark::Counter(
        double(state.iterations()) * double(c.messages.size()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * c.datagram.size());
}

void ourEncode(benchmark::State& state, const Case& c) {
    // No bundle is ever written: a bundle's messages leave as one datagram each.
    for (auto _ : state)
        for (const auto& m : c.messages)
            benchmark::DoNotOptimize(m.encoded());
    countMessages(state, c);
}

void ourDecode(benchmark::State& state, const Case& c) {
    if (OSCMessage::decode(c.datagram) != c.messages) state.SkipWithError("decodes wrongly");
    for (auto _ : state)
        benchmark::DoNotOptimize(OSCMessage::decode(c.datagram));
    countMessages(state, c);
}

// The form a receive loop uses: one list, cleared and refilled per datagram.
void ourDecodeReused(benchmark::State& state, const Case& c) {
    std::vector<OSCMessage> list;
    for (auto _ : state) {
        list.clear();
        OSCMessage::decode(c.datagram, list);
        benchmark::DoNotOptimize(list.data());
    }
    countMessages(state, c);
}

#ifdef X32_HAVE_LIBLO

lo_message toLiblo(const OSCMessage& m) {
    lo_message out = lo_message_new();
    for (const auto& a : m.arguments) {
        switch (a.kind()) {
        case OSCArgument::Kind::Int:
            lo_message_add_int32(out, std::int32_t(*a.intValue()));
            break;
        case OSCArgument::Kind::Float:
            lo_message_add_float(out, *a.floatValue());
            break;
        case OSCArgument::Kind::String:
            lo_message_add_string(out, a.stringView().toUtf8().constData());
            break;
        case OSCArgument::Kind::Blob: {
            const QByteArrayView bytes = a.blobView();
            lo_blob blob = lo_blob_new(std::int32_t(bytes.size()), bytes.data());
            lo_message_add_blob(out, blob);
            lo_blob_free(blob);
            break;
        }
        }
    }
    return out;
}

void libloEncode(benchmark::State& state, const Case& c) {
    std::vector<lo_message> messages;
    std::vector<std::string> paths;
    for (const auto& m : c.messages) {
        messages.push_back(toLiblo(m));
        paths.push_back(m.address.toStdString());
    }
    for (auto _ : state) {
        for (size_t i = 0; i < messages.size(); ++i) {
            size_t size = 0;
            void* data = lo_message_serialise(messages[i], paths[i].c_str(), nullptr, &size);
            benchmark::DoNotOptimize(data);
            std::free(data);
        }
    }
    for (lo_message m : messages)
        lo_message_free(m);
    countMessages(state, c);
}

// liblo decodes bundles only inside a server's dispatch; walking the elements here and
// deserialising each message is the decoding part of that work.
int libloDecode(char* data, std::int32_t size, int depth) {
    if (size >= 16 && std::memcmp(data, "#bundle", 8) == 0) {
        if (depth >= 8) return 0;
        int count = 0;
        for (std::int32_t pos = 16; pos + 4 <= size;) {
            const auto length = qFromBigEndian<std::int32_t>(data + pos);
            if (length <= 0 || length > size - pos - 4) break;
            count += libloDecode(data + pos + 4, length, depth + 1);
            pos += 4 + length;
        }
        return count;
    }
    int result = 0;
    lo_message m = lo_message_deserialise(data, size_t(size), &result);
    if (!m) return 0;
    benchmark::DoNotOptimize(lo_message_get_argv(m));
    lo_message_free(m);
    return 1;
}

void libloDecodeCase(benchmark::State& state, const Case& c) {
    QByteArray datagram = c.datagram;
    if (libloDecode(datagram.data(), std::int32_t(datagram.size()), 0) != int(c.messages.size()))
        state.SkipWithError("liblo refuses the datagram");
    for (auto _ : state)
        benchmark::DoNotOptimize(libloDecode(datagram.data(), std::int32_t(datagram.size()), 0));
    countMessages(state, c);
}

#endif

void registerAll() {
    for (const Case& c : cases()) {
        const std::string name = c.name;
        if (c.encodes)
            benchmark::RegisterBenchmark(("encode/" + name + "/x32").c_str(), ourEncode, c);
        benchmark::RegisterBenchmark(("decode/" + name + "/x32").c_str(), ourDecode, c);
        benchmark::RegisterBenchmark(("decode-reused-list/" + name + "/x32").c_str(),
                                     ourDecodeReused, c);
#ifdef X32_HAVE_LIBLO
        if (c.encodes)
            benchmark::RegisterBenchmark(("encode/" + name + "/liblo").c_str(), libloEncode, c);
        benchmark::RegisterBenchmark(("decode/" + name + "/liblo").c_str(), libloDecodeCase, c);
#endif
    }
}

// Keeps each benchmark's rates over its repetitions so main can print the medians of ours next to
// liblo's. With --benchmark_enable_random_interleaving the two share whatever else loads the
// machine.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto it = run.counters.find("msgs/s");
            if (it == run.counters.end() || run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            rates[run.run_name.str()].push_back(it->second.value);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, std::vector<double>> rates;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void printSummary(const std::map<std::string, std::vector<double>>& rates) {
    std::printf("\nmedian messages per second\n%-9s %-19s %14s %14s %10s\n", "case", "operation",
                "x32", "liblo", "x32/liblo");
    // Our reused-list decoding is set against liblo's decoding, the only form it has.
    const std::pair<const char*, const char*> rows[] = {
        {"decode", "decode"}, {"decode-reused-list", "decode"}, {"encode", "encode"}};
    for (const auto& [ours, theirs] : rows) {
        for (const Case& c : cases()) {
            const auto x32 = rates.find(std::string(ours) + "/" + c.name + "/x32");
            const auto liblo = rates.find(std::string(theirs) + "/" + c.name + "/liblo");
            if (x32 == rates.end()) continue;
            const double a = median(x32->second);
            if (liblo == rates.end()) {
                std::printf("%-9s %-19s %14.0f %14s %10s\n", c.name, ours, a, "-", "-");
                continue;
            }
            const double b = median(liblo->second);
            std::printf("%-9s %-19s %14.0f %14.0f %10.2f\n", c.name, ours, a, b, a / b);
        }
    }
}

} // namespace

// `OSCBench --loop CASE x32|liblo N` decodes one case N times and nothing else, for instruction
// counts: under `valgrind --tool=callgrind` the difference between two loop lengths divided by
// the difference of N is the cost of one decode, free of start-up and of the machine's load.
int decodeLoop(const char* name, const char* decoder, long count) {
    for (const Case& c : cases()) {
        if (std::strcmp(c.name, name) != 0) continue;
        QByteArray datagram = c.datagram;
        datagram.detach();
        if (std::strcmp(decoder, "x32") == 0) {
            for (long i = 0; i < count; ++i)
                benchmark::DoNotOptimize(OSCMessage::decode(datagram));
            return 0;
        }
#ifdef X32_HAVE_LIBLO
        if (std::strcmp(decoder, "liblo") == 0) {
            for (long i = 0; i < count; ++i)
                benchmark::DoNotOptimize(
                    libloDecode(datagram.data(), std::int32_t(datagram.size()), 0));
            return 0;
        }
#endif
    }
    std::fprintf(stderr, "no such case or decoder\n");
    return 2;
}

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--loop") == 0)
        return decodeLoop(argv[2], argv[3], std::atol(argv[4]));
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter.rates);
    benchmark::Shutdown();
    return 0;
}
