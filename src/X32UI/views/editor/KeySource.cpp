#include "X32UI/views/editor/KeySource.h"

#include "X32Kit/console/X32Console.h"
#include "X32Kit/model/Processing.h"

namespace x32::ui {

namespace {

QList<int> range(int first, int last) {
    QList<int> out;
    for (int i = first; i <= last; ++i)
        out.append(i);
    return out;
}

bool isBlank(QChar c) {
    // Space separators and tabs; a line break is part of the name.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimmedBlanks(const QString& s) {
    qsizetype first = 0;
    qsizetype last = s.size();
    while (first < last && isBlank(s[first]))
        ++first;
    while (last > first && isBlank(s[last - 1]))
        --last;
    return s.mid(first, last - first);
}

} // namespace

const QList<KeySourceGroup>& KeySourceGroup::all() {
    static const QList<KeySourceGroup> table{
        {QStringLiteral("Channels"), range(1, 32)},
        {QStringLiteral("Aux In"), range(33, 40)},
        {QStringLiteral("FX Returns"), range(41, 48)},
        {QStringLiteral("Mix Buses"), range(49, 64)},
    };
    return table;
}

StripState* keySourceStrip(const X32Console& console, int index) {
    const auto at = [](const std::vector<StripState*>& list, int n) -> StripState* {
        return n >= 1 && std::size_t(n) <= list.size() ? list[std::size_t(n - 1)] : nullptr;
    };
    if (index >= 1 && index <= 32) return at(console.channels(), index);
    if (index >= 33 && index <= 40) return at(console.auxIns(), index - 32);
    if (index >= 41 && index <= 48) return at(console.fxReturns(), index - 40);
    if (index >= 49 && index <= 64) return at(console.buses(), index - 48);
    return nullptr;
}

QString keySourceName(const X32Console& console, const StripState& strip, int index) {
    if (index < 1) return QStringLiteral("Self (") + strip.displayName() + QLatin1Char(')');
    const QStringList& labels = Processing::keySources();
    const QString base = index < labels.size() ? labels[index] : QString::number(index);
    const StripState* source = keySourceStrip(console, index);
    if (!source) return base;
    const QString name = trimmedBlanks(source->name());
    return name.isEmpty() ? base : base + QStringLiteral(" \u00b7 ") + name;
}

} // namespace x32::ui
