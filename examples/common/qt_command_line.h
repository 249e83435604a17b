#pragma once
// The command line of the Qt example programs, read with QCommandLineParser
// before any application object exists, so that --help, --version and bad
// usage need no display (see command_line.h for the conventions).
#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>
#include <vector>

#include "command_line.h"

namespace vesk::examples {

/// Parses the arguments of main() with `parser`, to which -h/--help and
/// --version are added here: prints `usage` or the version and ends the
/// program with 0, or names bad usage on stderr and ends it with 2. Takes no
/// positional argument unless `positionals` allows as many.
inline void parseCommandLine(QCommandLineParser& parser, const char* program, int argc, char** argv,
                             void (*usage)(FILE*), int positionals = 0) {
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
  const QCommandLineOption version(QStringLiteral("version"));
  parser.addOption(help);
  parser.addOption(version);
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  if (!parser.parse(arguments)) {
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
      const QString name =
          (unknown.first().size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + unknown.first();
      badUsage(program, "unknown option " + name.toStdString());
    }
    QString error = parser.errorText();  // e.g. "Missing value after '--locale'."
    if (error.endsWith(QLatin1Char('.'))) error.chop(1);
    badUsage(program, error.toStdString());
  }
  if (parser.isSet(help)) {
    usage(stdout);
    std::exit(0);
  }
  if (parser.isSet(version)) {
    printVersion(program);
    std::exit(0);
  }
  const QStringList rest = parser.positionalArguments();
  if (rest.size() > positionals) unexpectedArgument(program, rest.at(positionals).toLocal8Bit().constData());
}

/// argv for the application object: the program's name (and `first`, for an
/// object that reads its first argument), so that Qt takes none of the
/// arguments this program has read, nor a "--" among them.
class ApplicationArguments {
 public:
  explicit ApplicationArguments(char* program, char* first = nullptr)
      : argc_(first ? 2 : 1), argv_{program, first, nullptr} {}
  int& argc() { return argc_; }
  char** argv() { return argv_.data(); }

 private:
  int argc_;
  std::vector<char*> argv_;
};

}  // namespace vesk::examples
