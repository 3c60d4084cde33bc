#pragma once

#include <QString>
#include <QStringView>

#include <initializer_list>
#include <string_view>

namespace x32 {

// One argument of cFormat: an integer, a floating-point number or a text. Texts are held as views:
// an argument lives only for the cFormat call it is made for.
class FormatArg {
public:
    enum class Type { integer, floating, text, utf8 };

    FormatArg(int v)
        : m_type(Type::integer)
        , m_int(v) {}
    FormatArg(long v)
        : m_type(Type::integer)
        , m_int(v) {}
    FormatArg(long long v)
        : m_type(Type::integer)
        , m_int(v) {}
    FormatArg(unsigned v)
        : m_type(Type::integer)
        , m_int(v) {}
    FormatArg(unsigned short v)
        : m_type(Type::integer)
        , m_int(v) {}
    FormatArg(unsigned long v)
        : m_type(Type::integer)
        , m_int(static_cast<long long>(v)) {}
    FormatArg(unsigned long long v)
        : m_type(Type::integer)
        , m_int(static_cast<long long>(v)) {}
    FormatArg(float v)
        : m_type(Type::floating)
        , m_double(v) {}
    FormatArg(double v)
        : m_type(Type::floating)
        , m_double(v) {}
    FormatArg(QStringView v)
        : m_type(Type::text)
        , m_text(v) {}
    FormatArg(const QString& v)
        : m_type(Type::text)
        , m_text(v) {}
    FormatArg(const char* v)
        : m_type(Type::utf8)
        , m_utf8(v ? v : "") {}

    Type type() const { return m_type; }
    long long integer() const { return m_int; }
    double floating() const { return m_double; }
    QStringView text() const { return m_text; }
    std::string_view utf8() const { return m_utf8; }

private:
    Type m_type;
    long long m_int = 0;
    double m_double = 0;
    QStringView m_text;
    std::string_view m_utf8;
};

// printf-style formatting that never follows the process locale: the decimal point is always '.',
// whatever setlocale() or QLocale::setDefault() say. Fixed-point output rounds exactly as glibc's
// printf does ("%.0f" of 0.5 is "0", of 2.5 is "2"), so a text reads the same as printf's would.
//
// The pattern is UTF-8: %[flags][width][.precision]conversion with flags '-', '+', '0',
// conversions d/i (integer), f (fixed), e, g, s (text) and %%. Length modifiers (l, ll, h, z) and
// the flags ' ' and '#' are accepted and ignored. A floating argument given to %d is truncated like
// a C cast when it fits and printed as "%.0f" otherwise; an integer given to %f is converted; a
// missing argument prints nothing. No input makes it fail.
QString cFormatArgs(std::string_view pattern, std::initializer_list<FormatArg> args);

template <class... Args>
QString cFormat(std::string_view pattern, const Args&... args) {
    return cFormatArgs(pattern, {FormatArg(args)...});
}

} // namespace x32
