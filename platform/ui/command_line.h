#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <optional>

// The command line of the project's programs, read before the application
// object exists: a wrong option is refused, and --help and --version are
// answered, before any window and without a display. The program's own options
// go through QCommandLineParser; the window system's own options (-platform
// NAME, -style NAME, -reverse, ...) are recognised and stay in argv for
// QApplication, which takes them out itself.
class ProgramCommandLine {
 public:
  // `program` names the program in the help, the version line and messages.
  ProgramCommandLine(const QString& program, const QString& description);
  ProgramCommandLine(const ProgramCommandLine&) = delete;
  ProgramCommandLine& operator=(const ProgramCommandLine&) = delete;

  void AddOption(const QCommandLineOption& option);

  // Reads argv. Returns the status to end with at once: 0 after --help (on
  // stdout) or --version (one line on stdout), 2 after a wrong option or an
  // unexpected argument (one line on stderr with a hint at --help);
  // std::nullopt when the program goes on.
  [[nodiscard]] std::optional<int> Parse(int argc, const char* const* argv);

  [[nodiscard]] bool IsSet(const QCommandLineOption& option) const {
    return m_parser.isSet(option);
  }
  [[nodiscard]] QString Value(const QCommandLineOption& option) const {
    return m_parser.value(option);
  }

  // Says a problem with an option's value as Parse says its own, and returns
  // the status to end with (2).
  int Fail(const QString& problem) const;

  [[nodiscard]] QString HelpText() const;
  [[nodiscard]] QString VersionLine() const;

 private:
  QString m_program;
  QCommandLineParser m_parser;
  QCommandLineOption m_help;
  QCommandLineOption m_version;
};

// The arguments without the window system's own options and their values
// (the first argument, the program, stays).
QStringList WithoutQtOptions(const QStringList& arguments);

// The project's version, as the build names it ("1.0").
QString ProgramVersion();
