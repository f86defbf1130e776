// kelvo-panel: a display panel on the desktop. It shows what the operator
// program sends to its panels, for a maintainer or an operator without a real
// score board.
//
//   kelvo-panel [--port N] [--listen ADDRESS] [--screenshot FILE]
//
// It listens on 127.0.0.1 port 700 unless told otherwise; --listen 0.0.0.0
// makes it reachable from other machines.

#include <QApplication>
#include <QCommandLineParser>
#include <QHostAddress>
#include <QPixmap>
#include <QTimer>
#include <cstdio>

#include "emulator/panel_window.h"
#include "platform/ui/display_check.h"

namespace {

constexpr uint16_t kDefaultPort = 700;
// Long enough for a sender started beside it to deliver a few packets.
constexpr int kScreenshotDelayMs = 3000;

int Fail(const QString& text) {
  std::fprintf(stderr, "kelvo-panel: %s\n", qPrintable(text));
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setApplicationName(QStringLiteral("kelvo-panel"));
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

  // The options are checked before the window system is reached, so a wrong
  // option or --help is answered without a display.
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Shows the state packets the operator program sends to its panels."));
  const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                      QStringLiteral("Displays this help."));
  parser.addOption(helpOption);
  const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("TCP port to listen on (default 700)."),
                                      QStringLiteral("N"), QString::number(kDefaultPort));
  const QCommandLineOption listenOption(QStringLiteral("listen"),
                                        QStringLiteral("Address to listen on (default 127.0.0.1; 0.0.0.0 for all)."),
                                        QStringLiteral("ADDRESS"), QStringLiteral("127.0.0.1"));
  const QCommandLineOption screenshotOption(
      QStringLiteral("screenshot"), QStringLiteral("Write a picture of the window after three seconds and end (at once, with "
                                                   "status 1, when it cannot listen)."),
      QStringLiteral("FILE"));
  parser.addOption(portOption);
  parser.addOption(listenOption);
  parser.addOption(screenshotOption);
  if (!parser.parse(arguments)) return Fail(parser.errorText());
  if (parser.isSet(helpOption)) {
    // Without an application object the parser cannot name the program.
    QString help = parser.helpText();
    help.replace(QStringLiteral("<executable_name>"), QStringLiteral("kelvo-panel"));
    std::fputs(qPrintable(help), stdout);
    return 0;
  }

  bool portOk = false;
  const uint port = parser.value(portOption).toUInt(&portOk);
  if (!portOk || port == 0 || port > 65535)
    return Fail(QStringLiteral("the port must be a number from 1 to 65535, not \"%1\"").arg(parser.value(portOption)));
  const QHostAddress address(parser.value(listenOption));
  if (address.isNull())
    return Fail(QStringLiteral("\"%1\" is not an IP address").arg(parser.value(listenOption)));

  const auto app = CreateApplicationOrExit(argc, argv, QStringLiteral("kelvo-panel"));
  PanelWindow window;
  const QString listenError = window.Listen(address, static_cast<uint16_t>(port));
  if (!listenError.isEmpty()) std::fprintf(stderr, "kelvo-panel: %s\n", qPrintable(listenError));
  window.resize(960, 600);
  window.show();

  if (parser.isSet(screenshotOption)) {
    const QString file = parser.value(screenshotOption);
    // A panel that cannot listen has nothing to wait for: the picture shows
    // why, and the status says the run failed.
    const bool listening = listenError.isEmpty();
    QTimer::singleShot(listening ? kScreenshotDelayMs : 0, &window, [&window, file, listening] {
      if (!window.grab().save(file)) {
        std::fprintf(stderr, "kelvo-panel: cannot write %s\n", qPrintable(file));
        QApplication::exit(1);
        return;
      }
      QApplication::exit(listening ? 0 : 1);
    });
  }
  return QApplication::exec();
}
