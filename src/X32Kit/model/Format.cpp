#include "X32Kit/model/Format.h"

#include <charconv>
#include <cmath>
#include <string>

namespace x32 {

namespace {

struct Spec {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool zero = false;
    int width = 0;
    int precision = -1; // -1: not given
    char conversion = 0;
};

// Long enough for any double in fixed notation (309 integral digits) plus the capped precision.
constexpr int maxPrecision = 100;
constexpr std::size_t bufferSize = 512;

std::string fixedOrScientific(double v, char conversion, int precision) {
    char buf[bufferSize];
    std::chars_format form = std::chars_format::fixed;
    switch (conversion) {
    case 'e':
    case 'E':
        form = std::chars_format::scientific;
        break;
    case 'g':
    case 'G':
        form = std::chars_format::general;
        break;
    default:
        break;
    }
    if (precision < 0) precision = 6;
    if (precision > maxPrecision) precision = maxPrecision;
    if (form == std::chars_format::general && precision == 0) precision = 1;
    if (!std::isfinite(v)) {
        std::string s = std::isnan(v) ? "nan" : "inf";
        if (std::signbit(v)) s.insert(s.begin(), '-');
        if (conversion == 'F' || conversion == 'E' || conversion == 'G')
            for (char& c : s)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }
    auto result = std::to_chars(buf, buf + bufferSize, v, form, precision);
    if (result.ec != std::errc())
        result = std::to_chars(buf, buf + bufferSize, v, std::chars_format::scientific, precision);
    std::string s(buf, result.ptr);
    if (conversion == 'E' || conversion == 'G')
        for (char& c : s)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string integerText(long long v, int precision) {
    char buf[32];
    const unsigned long long magnitude =
        v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    auto result = std::to_chars(buf, buf + sizeof buf, magnitude);
    std::string digits(buf, result.ptr);
    if (precision == 0 && v == 0)
        digits.clear();
    else if (precision > 0 && static_cast<int>(digits.size()) < precision)
        digits.insert(digits.begin(), static_cast<std::size_t>(precision) - digits.size(), '0');
    if (v < 0) digits.insert(digits.begin(), '-');
    return digits;
}

// Applies sign flags, zero padding and field width to a number's text.
void appendNumber(QString& out, std::string body, const Spec& spec, bool finite) {
    std::string sign;
    if (!body.empty() && body.front() == '-') {
        sign = "-";
        body.erase(body.begin());
    } else if (spec.plus) {
        sign = "+";
    } else if (spec.space) {
        sign = " ";
    }
    const int length = static_cast<int>(sign.size() + body.size());
    std::string text;
    if (length >= spec.width) {
        text = sign + body;
    } else if (spec.left) {
        text = sign + body + std::string(static_cast<std::size_t>(spec.width - length), ' ');
    } else if (spec.zero && finite) {
        text = sign + std::string(static_cast<std::size_t>(spec.width - length), '0') + body;
    } else {
        text = std::string(static_cast<std::size_t>(spec.width - length), ' ') + sign + body;
    }
    out += QLatin1StringView(text.data(), static_cast<qsizetype>(text.size()));
}

void appendText(QString& out, const QString& text, const Spec& spec) {
    QString t = text;
    if (spec.precision >= 0 && t.size() > spec.precision) t.truncate(spec.precision);
    const qsizetype pad = spec.width - t.size();
    if (pad > 0 && !spec.left) out += QString(pad, QLatin1Char(' '));
    out += t;
    if (pad > 0 && spec.left) out += QString(pad, QLatin1Char(' '));
}

QString argText(const FormatArg& arg) {
    switch (arg.type()) {
    case FormatArg::Type::text:
        return arg.text().toString();
    case FormatArg::Type::utf8:
        return QString::fromUtf8(arg.utf8().data(), static_cast<qsizetype>(arg.utf8().size()));
    case FormatArg::Type::integer:
        return QString::fromStdString(integerText(arg.integer(), -1));
    case FormatArg::Type::floating:
        return QString::fromStdString(fixedOrScientific(arg.floating(), 'g', -1));
    }
    return {};
}

void appendConversion(QString& out, const Spec& spec, const FormatArg* arg) {
    if (!arg) return;
    switch (spec.conversion) {
    case 'd':
    case 'i':
    case 'u':
        if (arg->type() == FormatArg::Type::integer) {
            appendNumber(out, integerText(arg->integer(), spec.precision), spec, true);
        } else if (arg->type() == FormatArg::Type::floating) {
            const double v = arg->floating();
            // 2^63 is exact in double; anything at or beyond it does not fit a long long.
            if (std::isfinite(v) && std::fabs(v) < 9223372036854775808.0)
                appendNumber(out, integerText(static_cast<long long>(v), spec.precision), spec,
                             true);
            else
                appendNumber(out, fixedOrScientific(v, 'f', 0), spec, std::isfinite(v));
        } else {
            appendText(out, argText(*arg), spec);
        }
        return;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G': {
        double v = 0;
        if (arg->type() == FormatArg::Type::floating)
            v = arg->floating();
        else if (arg->type() == FormatArg::Type::integer)
            v = static_cast<double>(arg->integer());
        else {
            appendText(out, argText(*arg), spec);
            return;
        }
        appendNumber(out, fixedOrScientific(v, spec.conversion, spec.precision), spec,
                     std::isfinite(v));
        return;
    }
    case 's':
        appendText(out, argText(*arg), spec);
        return;
    default:
        return;
    }
}

} // namespace

QString cFormatArgs(std::string_view pattern, std::initializer_list<FormatArg> args) {
    QString out;
    out.reserve(static_cast<qsizetype>(pattern.size()) + 16);
    auto next = args.begin();
    std::size_t i = 0;
    const std::size_t n = pattern.size();
    while (i < n) {
        const char c = pattern[i];
        if (c != '%') {
            const std::size_t start = i;
            while (i < n && pattern[i] != '%')
                ++i;
            out += QString::fromUtf8(pattern.data() + start, static_cast<qsizetype>(i - start));
            continue;
        }
        ++i;
        if (i < n && pattern[i] == '%') {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        Spec spec;
        for (; i < n; ++i) {
            const char f = pattern[i];
            if (f == '-')
                spec.left = true;
            else if (f == '+')
                spec.plus = true;
            else if (f == ' ')
                spec.space = true;
            else if (f == '0')
                spec.zero = true;
            else if (f != '#')
                break;
        }
        while (i < n && pattern[i] >= '0' && pattern[i] <= '9' && spec.width < 10000)
            spec.width = spec.width * 10 + (pattern[i++] - '0');
        if (i < n && pattern[i] == '.') {
            ++i;
            spec.precision = 0;
            while (i < n && pattern[i] >= '0' && pattern[i] <= '9' && spec.precision < 10000)
                spec.precision = spec.precision * 10 + (pattern[i++] - '0');
        }
        while (i < n && (pattern[i] == 'l' || pattern[i] == 'h' || pattern[i] == 'z' ||
                         pattern[i] == 'j' || pattern[i] == 't' || pattern[i] == 'L'))
            ++i;
        if (i >= n) break;
        spec.conversion = pattern[i++];
        const FormatArg* arg = next != args.end() ? next++ : nullptr;
        appendConversion(out, spec, arg);
    }
    return out;
}

} // namespace x32
