#include "X32Kit/model/ConsoleText.h"

namespace x32 {

namespace {

bool isUnsafe(QChar c) {
    const char16_t u = c.unicode();
    // LRE, RLE, PDF, LRO, RLO; LRI, RLI, FSI, PDI
    if ((u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069)) return true;
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

} // namespace

QString consoleText(const QString& text) {
    qsizetype first = 0;
    while (first < text.size() && !isUnsafe(text.at(first)))
        ++first;
    if (first == text.size()) return text;
    QString safe = text;
    for (qsizetype i = first; i < safe.size(); ++i)
        if (const QChar c = safe.at(i); isUnsafe(c))
            safe[i] = c.isSpace() ? QChar(u' ') : QChar(QChar::ReplacementCharacter);
    return safe;
}

} // namespace x32
