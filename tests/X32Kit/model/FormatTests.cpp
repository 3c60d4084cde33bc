#include "X32Kit/model/Format.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

using namespace x32;

namespace {

QString q(const char* s) {
    return QString::fromUtf8(s);
}

// The reference: glibc printf under the C locale.
std::string cPrintf(const char* pattern, double v) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_NUMERIC, "C");
    char buf[512];
    std::snprintf(buf, sizeof buf, pattern, v);
    std::setlocale(LC_NUMERIC, saved.c_str());
    return buf;
}

} // namespace

TEST(Format, PrintfForms) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* name;
        QString got;
        const char* want;
    };
    const Row rows[] = {
        {"two digits", cFormat("/ch/%02d", 7), "/ch/07"},
        {"two digits, wider number", cFormat("/ch/%02d", 123), "/ch/123"},
        {"two digits, negative", cFormat("%02d", -3), "-3"},
        {"plain integer", cFormat("Aux %d", 8), "Aux 8"},
        {"long long", cFormat("%d", std::numeric_limits<long long>::min()), "-9223372036854775808"},
        {"one decimal", cFormat("%.1f dB", -10.0f), "-10.0 dB"},
        {"forced sign", cFormat("%+.1f dB", 24.0f), "+24.0 dB"},
        {"forced sign on negative zero", cFormat("%+.1f", -0.0), "-0.0"},
        {"half to even like printf", cFormat("%.0f|%.0f|%.0f", 0.5, 1.5, 2.5), "0|2|2"},
        {"binary value decides", cFormat("%.2f", 1.005), "1.00"},
        {"percent", cFormat("%.0f%%", 100.0f), "100%"},
        {"text", cFormat("%s %s", q("Q"), "1.0"), "Q 1.0"},
        {"width and left", cFormat("[%5d|%-5d|%05.1f]", 42, 42, 2.5), "[   42|42   |002.5]"},
        {"infinity and nan", cFormat("%.1f %.1f %+.0f", inf, nan, -inf), "inf nan -inf"},
        {"zero pad ignores nan", cFormat("%05.1f", nan), "  nan"},
        {"float to %d truncates", cFormat("%d", -7.9), "-7"},
        {"huge float to %d", cFormat("%d", 1e30), "1000000000000000019884624838656"},
        {"integer to %f", cFormat("%.2f", 3), "3.00"},
        {"missing argument", cFormat("a%db"), "ab"},
        {"trailing percent", cFormat("50%"), "50"},
        {"general", cFormat("%g %g", 0.0001, 1234567.0), "0.0001 1.23457e+06"},
        {"non-ASCII literal", cFormat("-\xE2\x88\x9E %d", 1), "-\xE2\x88\x9E 1"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.got, q(row.want)) << row.name;
}

TEST(Format, FixedTextsMatchCPrintfAndIgnoreTheLocale) {
    const char* patterns[] = {"%.0f", "%.1f", "%+.1f", "%.2f", "%.3f"};
    std::mt19937 rng(1234);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-6, 9);
    std::vector<double> values{0.05, 0.15, 0.25, 0.125, 1e300, -1e-300, 79.25, 1977.5};
    for (int i = 0; i < 400; ++i)
        values.push_back(mantissa(rng) * std::pow(10.0, exponent(rng)));
    // Exact ties in binary, where rounding rules differ between implementations.
    for (int i = -40; i <= 40; ++i)
        values.push_back(i / 8.0);

    std::vector<QString> plain;
    for (const char* p : patterns)
        for (double v : values) {
            plain.push_back(cFormat(p, v));
            EXPECT_EQ(plain.back().toStdString(), cPrintf(p, v)) << p << " of " << v;
        }

    test::ScopedCommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5") << "the comma locale did not take effect";
    std::size_t k = 0;
    for (const char* p : patterns)
        for (double v : values)
            EXPECT_EQ(cFormat(p, v), plain[k++]) << p << " of " << v;
}
