#include "X32Kit/model/ConsoleText.h"

namespace x32 {

namespace {

enum class Fate { keep, blank, replace, leaveOut, end };

// What becomes of each character of one text, in order.
class Screen {
public:
    Fate next(char32_t u) {
        const QChar::Category category = QChar::category(u);
        m_marks = isMark(category) ? m_marks + 1 : 0;
        if (m_marks > consoleTextMarksPerCharacter) return Fate::leaveOut;
        if (++m_characters > consoleTextLimit) return Fate::end;
        if (!isUnsafe(u, category)) return Fate::keep;
        return QChar::isSpace(u) ? Fate::blank : Fate::replace;
    }

private:
    static bool isUnsafe(char32_t u, QChar::Category category) {
        // LRE, RLE, PDF, LRO, RLO; LRI, RLI, FSI, PDI
        if ((u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069)) return true;
        return category == QChar::Other_Control || category == QChar::Separator_Line ||
               category == QChar::Separator_Paragraph;
    }
    static bool isMark(QChar::Category category) {
        return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
               category == QChar::Mark_Enclosing;
    }

    qsizetype m_characters = 0;
    int m_marks = 0;
};

// Calls f(position, length, code point) for each character of the text until f returns false; a
// character outside the Basic Multilingual Plane is two UTF-16 units long.
template <class F>
void eachCharacter(const QString& text, F f) {
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        const bool pair =
            c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const char32_t u = pair ? QChar::surrogateToUcs4(c, text.at(i + 1)) : char32_t(c.unicode());
        if (!f(i, pair ? 2 : 1, u)) return;
        i += pair ? 2 : 1;
    }
}

} // namespace

QString consoleText(const QString& text) {
    // Almost every text arrives safe and short: one pass finds that out without a copy.
    bool changes = false;
    Screen look;
    eachCharacter(text, [&](qsizetype, qsizetype, char32_t u) {
        changes = look.next(u) != Fate::keep;
        return !changes;
    });
    if (!changes) return text;

    QString safe;
    safe.reserve(qMin(text.size(), 2 * consoleTextLimit));
    Screen screen;
    eachCharacter(text, [&](qsizetype at, qsizetype length, char32_t u) {
        switch (screen.next(u)) {
        case Fate::keep:
            safe.append(text.constData() + at, length);
            break;
        case Fate::blank:
            safe.append(u' ');
            break;
        case Fate::replace:
            safe.append(QChar(QChar::ReplacementCharacter));
            break;
        case Fate::leaveOut:
            break;
        case Fate::end:
            return false;
        }
        return true;
    });
    return safe;
}

} // namespace x32
