#pragma once

#include <QStringList>

#include <optional>

class QTextStream;

namespace x32 {

// The program's command line: "--help" and "--version" answer and end the program, any other
// option or an argument is refused with the usage. The options of Qt's own platform layer
// ("-platform xcb", "-style Fusion" and the like) pass through to the application unseen in the
// help. Needs no QCoreApplication, so it runs before anything opens a display.
namespace CommandLine {

// Exit code of a refused command line.
inline constexpr int usageError = 2;

// Reads the arguments (the program's name first). Returns the exit code when the program is to
// end now, having written the help or version to `out` or the refusal and the usage to `err`;
// nothing when the application is to start.
std::optional<int> handle(const QStringList& arguments, QTextStream& out, QTextStream& err);

} // namespace CommandLine

} // namespace x32
