#include "X32Kit/model/ConsoleText.h"

#include <gtest/gtest.h>

using x32::consoleText;
using x32::consoleTextLimit;

namespace {

QString repeated(const QString& part, qsizetype times) {
    return part.repeated(times);
}

const QString acute = QStringLiteral("\u0301");
const QString drum = QStringLiteral("\U0001F941"); // two UTF-16 units

// What the console sends, and what the program keeps and draws of it.
TEST(ConsoleText, KeepsWhatAConsoleSendsAndBoundsTheRest) {
    struct Row {
        const char* name;
        QString sent;
        QString kept;
    };
    const QString a64 = repeated(QStringLiteral("a"), consoleTextLimit);
    const Row rows[] = {
        {"a strip name", QStringLiteral("Kick In"), QStringLiteral("Kick In")},
        {"the longest text kept", a64, a64},
        {"one character more", a64 + QStringLiteral("b"), a64},
        {"ten thousand characters", repeated(QStringLiteral("W"), 10000),
         repeated(QStringLiteral("W"), consoleTextLimit)},
        // The limit counts characters, and never cuts one in two halves.
        {"a wide character last", a64.chopped(1) + drum, a64.chopped(1) + drum},
        {"a wide character past the limit", a64 + drum, a64},
        {"wide characters only", repeated(drum, 100), repeated(drum, consoleTextLimit)},
        // Written text carries a few marks on a letter (Vietnamese, Devanagari, Hebrew points).
        {"marks of written text", QStringLiteral("Vie\u0323\u0302t \u0915\u094D\u0937"),
         QStringLiteral("Vie\u0323\u0302t \u0915\u094D\u0937")},
        {"four marks on a letter", QStringLiteral("e") + repeated(acute, 4),
         QStringLiteral("e") + repeated(acute, 4)},
        // Hundreds stack far above and below the line: only four are kept on each letter, and
        // the letters after them stay.
        {"a run of marks", QStringLiteral("e") + repeated(acute, 500) + QStringLiteral("nd"),
         QStringLiteral("e") + repeated(acute, 4) + QStringLiteral("nd")},
        {"runs on every letter", repeated(QStringLiteral("x") + repeated(acute, 9), 3),
         repeated(QStringLiteral("x") + repeated(acute, 4), 3)},
        {"marks count towards the limit", repeated(QStringLiteral("x") + acute, 40),
         repeated(QStringLiteral("x") + acute, 32)},
        {"controls and length together", QStringLiteral("\n") + repeated(QStringLiteral("z"), 99),
         QStringLiteral(" ") + repeated(QStringLiteral("z"), consoleTextLimit - 1)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(consoleText(row.sent), row.kept);
    }
}

TEST(ConsoleText, SafeTextIsNotCopied) {
    const QString name = QString::fromUtf8("Vox 1");
    EXPECT_EQ(consoleText(name).constData(), name.constData());
}

} // namespace
