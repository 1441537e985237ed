#include "command_line.h"

#include <QRegularExpression>
#include <QStringList>
#include <cstdio>

namespace command_line {

namespace {

// The options that QGuiApplication and QApplication take from the command line themselves; given
// to the parser so that it lets them through, and kept out of the help.
struct QtOption {
  const char* name;
  bool takesValue;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},
    {"qwindowtitle", true},    {"display", true},
    {"geometry", true},        {"name", true},
    {"style", true},           {"stylesheet", true},
    {"session", true},         {"reverse", false},
    {"widgetcount", false},    {"nograb", false},
    {"dograb", false},         {"sync", false},
};

void AddQtOptions(QCommandLineParser& parser) {
  for (const QtOption& qtOption : kQtOptions) {
    QCommandLineOption option(QString::fromLatin1(qtOption.name));
    if (qtOption.takesValue) {
      option.setValueName(QStringLiteral("value"));
    }
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
}

QStringList Arguments(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) {
    arguments << QString::fromLocal8Bit(argv[i]);
  }
  return arguments;
}

void Print(std::FILE* stream, const QString& text) {
  std::fputs(text.toLocal8Bit().constData(), stream);
}

}  // namespace

int Refuse(const char* program, const QString& error) {
  Print(stderr, QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n")
                    .arg(QString::fromLatin1(program), error));
  return 2;
}

std::optional<int> Parse(QCommandLineParser& parser, const char* program, int argc, char** argv) {
  // Qt's options are written with one dash (-platform xcb), and so may ours be.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  AddQtOptions(parser);
  if (!parser.parse(Arguments(argc, argv))) {
    return Refuse(program, parser.errorText());
  }
  const bool helpAll = parser.isSet(QStringLiteral("help-all"));
  if (parser.isSet(help) || helpAll) {
    // Without an application object the parser names no program: the usage line gets ours.
    QString text = parser.helpText();
    text.replace(QRegularExpression(QStringLiteral("^Usage: \\S+")),
                 QStringLiteral("Usage: ") + QString::fromLatin1(program));
    if (helpAll) {
      text += QStringLiteral("\nQt options, taken by the window:\n");
      for (const QtOption& qtOption : kQtOptions) {
        text += QStringLiteral("  -%1%2\n")
                    .arg(QString::fromLatin1(qtOption.name),
                         qtOption.takesValue ? QStringLiteral(" <value>") : QString());
      }
    }
    Print(stdout, text);
    return 0;
  }
  if (parser.isSet(version)) {
    Print(stdout, QStringLiteral("%1 %2\n").arg(QString::fromLatin1(program),
                                                QStringLiteral(BRELLIX_VERSION)));
    return 0;
  }
  return std::nullopt;
}

}  // namespace command_line
