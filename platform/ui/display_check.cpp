#include "platform/ui/display_check.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

QString Variable(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

// A message Qt gave while the application object was being created. It is
// held back: if creating fails, one line of ours replaces them all.
struct HeldMessage {
  QtMsgType type;
  std::string category;
  QString text;
};

// Set only while the application object is being created, on the main thread.
struct Opening {
  QString program;
  std::vector<HeldMessage> held;
};
Opening* g_opening = nullptr;

[[noreturn]] void ExitWithLine(const QString& line) {
  std::fprintf(stderr, "%s\n", qPrintable(line));
  std::fflush(stderr);
  // Inside Qt's failed start nothing may run on the way out: no static
  // destructors, no further Qt code.
  std::_Exit(1);
}

// Qt's failed start is a fatal message followed by an abort; this handler
// takes its place and leaves with status 1. The platform plugin's own warning
// (such as "could not connect to display :1") is the reason shown.
void HoldOrExit(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  const char* category = context.category != nullptr ? context.category : "";
  if (type != QtFatalMsg) {
    g_opening->held.push_back({type, category, text});
    return;
  }
  QString reason = QStringLiteral("the window system's plugin failed to start");
  for (const HeldMessage& message : g_opening->held) {
    if (message.category.rfind("qt.qpa", 0) == 0) {
      reason = message.text.simplified();
      break;
    }
  }
  ExitWithLine(NoDisplayLine(g_opening->program, reason));
}

}  // namespace

DisplayEnvironment CurrentDisplayEnvironment(int argc, const char* const* argv) {
  DisplayEnvironment environment;
  environment.display = Variable("DISPLAY");
  environment.waylandDisplay = Variable("WAYLAND_DISPLAY");
  environment.platform = Variable("QT_QPA_PLATFORM");
  // Qt takes its options with one dash or two.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
      environment.platformArgument = true;
  }
  return environment;
}

bool NamesWindowSystem(const DisplayEnvironment& environment) {
  return !environment.display.isEmpty() || !environment.waylandDisplay.isEmpty() ||
         !environment.platform.isEmpty() || environment.platformArgument;
}

QString NoDisplayLine(const QString& program, const QString& reason) {
  return QStringLiteral(
             "%1: cannot open a window: %2. Start it in a desktop session, or on a virtual "
             "display: xvfb-run -a %1 (Debian package xvfb)")
      .arg(program, reason);
}

std::unique_ptr<QApplication> CreateApplicationOrExit(int& argc, char** argv,
                                                      const QString& program) {
  if (!NamesWindowSystem(CurrentDisplayEnvironment(argc, argv)))
    ExitWithLine(NoDisplayLine(
        program, QStringLiteral("no display (DISPLAY and WAYLAND_DISPLAY are unset)")));

  Opening opening{program, {}};
  g_opening = &opening;
  const QtMessageHandler previous = qInstallMessageHandler(HoldOrExit);
  auto application = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(previous);
  g_opening = nullptr;
  // The start succeeded: what Qt said on the way is said now, as it would
  // have been.
  for (const HeldMessage& message : opening.held) {
    const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
    if (previous != nullptr) previous(message.type, context, message.text);
  }
  return application;
}
