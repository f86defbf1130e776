#include "platform/ui/command_line.h"

#include <array>
#include <cstdio>
#include <string_view>

#ifndef KELVO_VERSION
#error "the build passes the project's version as KELVO_VERSION"
#endif

namespace {

struct QtOption {
  std::string_view name;  // without the leading dash
  bool takesValue;
};

// The options QApplication and its window system plugins take out of argv
// (with one dash or two, the value as the next argument).
constexpr std::array kQtOptions = {
    QtOption{"platform", true},
    QtOption{"platformpluginpath", true},
    QtOption{"platformtheme", true},
    QtOption{"plugin", true},
    QtOption{"qwindowgeometry", true},
    QtOption{"geometry", true},
    QtOption{"qwindowtitle", true},
    QtOption{"title", true},
    QtOption{"qwindowicon", true},
    QtOption{"icon", true},
    QtOption{"session", true},
    QtOption{"style", true},
    QtOption{"stylesheet", true},
    QtOption{"display", true},
    QtOption{"name", true},
    QtOption{"visual", true},
    QtOption{"reverse", false},
    QtOption{"widgetcount", false},
    QtOption{"testability", false},
    QtOption{"nograb", false},
    QtOption{"dograb", false},
    QtOption{"sync", false},
    QtOption{"cmap", false},
};
// Options Qt also takes in the form -name=value.
constexpr std::array<std::string_view, 3> kQtJoinedOptions = {"style", "stylesheet",
                                                              "qmljsdebugger"};

// The option's name without its one or two dashes, or empty for an argument
// that is no option.
QString OptionName(const QString& argument) {
  if (argument.startsWith(QLatin1String("--"))) return argument.mid(2);
  if (argument.startsWith(QLatin1Char('-'))) return argument.mid(1);
  return {};
}

const QtOption* FindQtOption(const QString& name) {
  for (const QtOption& option : kQtOptions) {
    if (name == QLatin1String(option.name.data(), static_cast<qsizetype>(option.name.size())))
      return &option;
  }
  return nullptr;
}

bool IsJoinedQtOption(const QString& name) {
  for (std::string_view joined : kQtJoinedOptions) {
    const QLatin1String prefix(joined.data(), static_cast<qsizetype>(joined.size()));
    if (name.startsWith(prefix) && name.size() > prefix.size() &&
        name.at(prefix.size()) == QLatin1Char('='))
      return true;
  }
  return false;
}

}  // namespace

QStringList WithoutQtOptions(const QStringList& arguments) {
  QStringList kept = arguments.mid(0, 1);
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString name = OptionName(arguments.at(i));
    if (IsJoinedQtOption(name)) continue;
    const QtOption* option = name.isEmpty() ? nullptr : FindQtOption(name);
    if (option == nullptr) {
      kept << arguments.at(i);
      continue;
    }
    // A value-taking option at the very end is dropped, as Qt drops it.
    if (option->takesValue) ++i;
  }
  return kept;
}

QString ProgramVersion() { return QStringLiteral(KELVO_VERSION); }

ProgramCommandLine::ProgramCommandLine(const QString& program, const QString& description)
    : m_program(program),
      m_help({QStringLiteral("h"), QStringLiteral("help")},
             QStringLiteral("Shows this help and ends.")),
      m_version({QStringLiteral("v"), QStringLiteral("version")},
                QStringLiteral("Shows the version and ends.")) {
  m_parser.setApplicationDescription(description);
  m_parser.addOption(m_help);
  m_parser.addOption(m_version);
}

void ProgramCommandLine::AddOption(const QCommandLineOption& option) { m_parser.addOption(option); }

std::optional<int> ProgramCommandLine::Parse(int argc, const char* const* argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  if (!m_parser.parse(WithoutQtOptions(arguments))) return Fail(m_parser.errorText());
  if (m_parser.isSet(m_help)) {
    std::fputs(qPrintable(HelpText()), stdout);
    return 0;
  }
  if (m_parser.isSet(m_version)) {
    std::printf("%s\n", qPrintable(VersionLine()));
    return 0;
  }
  if (!m_parser.positionalArguments().isEmpty())
    return Fail(QStringLiteral("Unexpected argument '%1'.")
                    .arg(m_parser.positionalArguments().constFirst()));
  return std::nullopt;
}

int ProgramCommandLine::Fail(const QString& problem) const {
  std::fprintf(stderr, "%s: %s See %s --help.\n", qPrintable(m_program), qPrintable(problem),
               qPrintable(m_program));
  return 2;
}

QString ProgramCommandLine::HelpText() const {
  // The parser names the program after the application object's first
  // argument, or with a placeholder before there is one; the usage line is
  // ours (none of the programs takes arguments besides options).
  QString help = m_parser.helpText();
  help.replace(0, help.indexOf(QLatin1Char('\n')),
               QStringLiteral("Usage: %1 [options]").arg(m_program));
  help += QStringLiteral(
      "\nQt's own options, such as -platform NAME and -style NAME, are taken too.\n");
  return help;
}

QString ProgramCommandLine::VersionLine() const {
  return m_program + QLatin1Char(' ') + ProgramVersion();
}
