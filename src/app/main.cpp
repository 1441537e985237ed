// Start-up: the command line (--help, --version; the program takes no arguments of its own), on
// Windows the board's libraries, then the application object on the display with its title, the
// main window Form1 on the board's libraries, and the message loop until the window closes. Form1
// lives on this stack, so closing the window ends the loop and destroys it (stopping generation)
// before the libraries are unloaded; a lost display ends the loop the same way, with status 1.
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include "command_line.h"
#include "device_library.h"
#include "display_connection.h"
#include "main_unit.h"
#include "program_icon.h"
#include "window_font.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdio>

#include "board_libraries.h"
#else
#include "close_on_signal.h"
#endif

int main(int argc, char* argv[]) {
  constexpr char kProgram[] = "brellix-test";
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Drives one USB analog-output board with a pulse train, in a window."));
  if (const auto status = command_line::Parse(parser, kProgram, argc, argv)) {
    return *status;
  }
  if (!parser.positionalArguments().isEmpty()) {
    return command_line::Refuse(kProgram, QStringLiteral("unexpected argument '%1' (it takes none)")
                                              .arg(parser.positionalArguments().front()));
  }

#ifdef _WIN32
  // Before anything else loads a library: the board's from the folders chosen for them, or a box
  // that says which one is missing (where Windows itself would refuse to start the program).
  if (const std::wstring failure = BindBoardLibraries(); !failure.empty()) {
    std::fwprintf(stderr, L"brellix-test: %ls\n", failure.c_str());
    std::fflush(stderr);
    MessageBoxW(nullptr, failure.c_str(), L"Brellix Test", MB_OK | MB_ICONERROR);
    return 1;
  }
#endif
  const auto application = OpenApplication(kProgram, argc, argv);
  // The application's name, not its display name: Qt would append a display name to the caption.
  QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
  QApplication::setWindowIcon(ProgramIcon());
  // Boxes and dialogs in the system's font, or a plain sans-serif where the machine lacks it.
  QApplication::setFont(WithSansSerifFallbacks(QApplication::font()));
  const LostDisplayWatch lostDisplayWatch(kProgram);

  ImportedDeviceLibrary devices;
  TForm1 Form1(devices);
#ifndef _WIN32
  // The signals stay caught after this has gone, while Form1's destruction stops generation.
  const CloseOnSignals closeOnSignals(Form1);
#endif
  Form1.show();
  // Made in the turn after the window shows, while nothing generates yet.
  QTimer::singleShot(0, &Form1, [&Form1] { PrepareSaveDialog(&Form1); });
  return QApplication::exec();
}
