// A program's command line, read before any application object exists (so that --help and
// --version need no display): the program's own options, Qt's own (-platform, -display, -style
// and the rest, left for the application object to take) and --help and --version, answered here.
#pragma once

#include <QCommandLineParser>
#include <optional>

namespace command_line {

// Parses `argv` with the options and positional arguments already given to `parser`. Answers
// --help (the usage naming `program`) and --version ("<program> <version>") on stdout with status
// 0, and an unknown option or a missing value on stderr with status 2; the program then ends
// with that status. Otherwise answers nothing, and the program goes on with `parser` as parsed.
std::optional<int> Parse(QCommandLineParser& parser, const char* program, int argc, char** argv);

// One line on stderr, "<program>: <error>", and the hint to --help; answers status 2.
int Refuse(const char* program, const QString& error);

}  // namespace command_line
