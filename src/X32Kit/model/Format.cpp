#include "X32Kit/model/Format.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

namespace x32 {

namespace {

struct Spec {
    bool left = false;
    bool plus = false;
    bool zero = false;
    int width = 0;
    int precision = -1; // -1: not given
    char conversion = 0;
};

// std::to_chars never consults the locale and rounds as glibc's printf does: exactly, from the
// binary value, ties to even. Non-finite values come out as "inf", "-inf" and "nan".
std::string numberText(double v, char conversion, int precision) {
    const std::chars_format form = conversion == 'e'   ? std::chars_format::scientific
                                   : conversion == 'g' ? std::chars_format::general
                                                       : std::chars_format::fixed;
    precision = std::clamp(precision < 0 ? 6 : precision, conversion == 'g' ? 1 : 0, 100);
    char buf[512]; // a sign, 309 integral digits, the point and 100 decimals
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v, form, precision).ptr);
}

std::string integerText(long long v) {
    char buf[24];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

void appendPadded(QString& out, QStringView text, const Spec& spec) {
    const qsizetype pad = std::max<qsizetype>(0, spec.width - text.size());
    if (!spec.left) out += QString(pad, u' ');
    out += text;
    if (spec.left) out += QString(pad, u' ');
}

// Sign flag, zero padding and field width around a number's text.
void appendNumber(QString& out, std::string body, const Spec& spec) {
    if (body.front() != '-' && spec.plus) body.insert(body.begin(), '+');
    const bool finite = std::isdigit(static_cast<unsigned char>(body.back())) != 0;
    const int pad = spec.width - int(body.size());
    if (pad > 0 && spec.zero && !spec.left && finite)
        body.insert(body.front() == '-' || body.front() == '+' ? 1 : 0, std::size_t(pad), '0');
    appendPadded(out, QString::fromLatin1(body.data(), qsizetype(body.size())), spec);
}

void appendText(QString& out, const FormatArg& arg, const Spec& spec) {
    QString text;
    switch (arg.type()) {
    case FormatArg::Type::text:
        text = arg.text().toString();
        break;
    case FormatArg::Type::utf8:
        text = QString::fromUtf8(arg.utf8().data(), qsizetype(arg.utf8().size()));
        break;
    case FormatArg::Type::integer:
        text = QString::number(arg.integer());
        break;
    case FormatArg::Type::floating:
        text = QString::fromStdString(numberText(arg.floating(), 'g', -1));
        break;
    }
    if (spec.precision >= 0) text.truncate(spec.precision);
    appendPadded(out, text, spec);
}

void appendConversion(QString& out, const Spec& spec, const FormatArg& arg) {
    const bool number =
        arg.type() == FormatArg::Type::integer || arg.type() == FormatArg::Type::floating;
    const double v =
        arg.type() == FormatArg::Type::floating ? arg.floating() : double(arg.integer());
    switch (spec.conversion) {
    case 'd':
    case 'i':
        if (arg.type() == FormatArg::Type::integer)
            appendNumber(out, integerText(arg.integer()), spec);
        // A float truncates like a C cast where it fits a long long (below 2^63, exact in double).
        else if (number && std::fabs(v) < 9223372036854775808.0)
            appendNumber(out, integerText((long long)v), spec);
        else if (number)
            appendNumber(out, numberText(v, 'f', 0), spec);
        else
            appendText(out, arg, spec);
        return;
    case 'f':
    case 'e':
    case 'g':
        if (number)
            appendNumber(out, numberText(v, spec.conversion, spec.precision), spec);
        else
            appendText(out, arg, spec);
        return;
    case 's':
        appendText(out, arg, spec);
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
            else if (f == '0')
                spec.zero = true;
            else if (f != '#' && f != ' ')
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
        if (next != args.end()) appendConversion(out, spec, *next++);
    }
    return out;
}

} // namespace x32
