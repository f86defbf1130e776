// kelvo-panel: a display panel on the desktop. It shows what the operator
// program sends to its panels, for a maintainer or an operator without a real
// score board.
//
//   kelvo-panel [--port N | --ports P[,P...]] [--listen ADDRESS] [--screenshot FILE] [--json]
//
// It listens on 127.0.0.1 port 700 unless told otherwise; --listen 0.0.0.0
// makes it reachable from other machines. With several ports it stands for a
// panel reachable on each of them and shows the newest packet of any. --json
// prints each changed state on stdout as one line of the live feed's JSON
// document, for scripts.

#include <QApplication>
#include <QHostAddress>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <vector>

#include "emulator/json_state_printer.h"
#include "emulator/listen_ports.h"
#include "emulator/panel_window.h"
#include "platform/ui/command_line.h"
#include "platform/ui/display_check.h"

namespace {

constexpr uint16_t kDefaultPort = 700;
// Long enough for a sender started beside it to deliver a few packets.
constexpr int kScreenshotDelayMs = 3000;

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setApplicationName(QStringLiteral("kelvo-panel"));
  QCoreApplication::setApplicationVersion(ProgramVersion());

  // The options are checked before the window system is reached, so a wrong
  // option, --help or --version is answered without a display.
  ProgramCommandLine commandLine(
      QStringLiteral("kelvo-panel"),
      QStringLiteral("Shows the state packets the operator program sends to its panels."));
  const QCommandLineOption portOption(QStringLiteral("port"),
                                      QStringLiteral("TCP port to listen on (default 700)."),
                                      QStringLiteral("N"), QString::number(kDefaultPort));
  const QCommandLineOption portsOption(
      QStringLiteral("ports"),
      QStringLiteral("TCP ports to listen on, separated by commas (in place of --port)."),
      QStringLiteral("P[,P...]"));
  const QCommandLineOption listenOption(
      QStringLiteral("listen"),
      QStringLiteral("Address to listen on (default 127.0.0.1; 0.0.0.0 for all)."),
      QStringLiteral("ADDRESS"), QStringLiteral("127.0.0.1"));
  const QCommandLineOption screenshotOption(
      QStringLiteral("screenshot"),
      QStringLiteral(
          "Write a picture of the window after three seconds and end (at once, with status 1, "
          "when it cannot listen)."),
      QStringLiteral("FILE"));
  commandLine.AddOption(portOption);
  commandLine.AddOption(portsOption);
  commandLine.AddOption(listenOption);
  commandLine.AddOption(screenshotOption);
  const QCommandLineOption jsonOption(
      QStringLiteral("json"),
      QStringLiteral("Print each changed state on stdout as one line of JSON (the live feed's "
                     "document, without \"link\")."));
  commandLine.AddOption(jsonOption);
  if (const auto status = commandLine.Parse(argc, argv)) return *status;

  std::vector<uint16_t> ports;
  if (commandLine.IsSet(portsOption)) {
    if (commandLine.IsSet(portOption))
      return commandLine.Fail(QStringLiteral("--port and --ports cannot be given together."));
    const auto list = ParsePortList(commandLine.Value(portsOption));
    if (!list)
      return commandLine.Fail(
          QStringLiteral("The ports must be numbers from 1 to 65535, each once, separated by "
                         "commas, not \"%1\".")
              .arg(commandLine.Value(portsOption)));
    ports = *list;
  } else {
    bool portOk = false;
    const uint port = commandLine.Value(portOption).toUInt(&portOk);
    if (!portOk || port == 0 || port > 65535)
      return commandLine.Fail(
          QStringLiteral("The port must be a number from 1 to 65535, not \"%1\".")
              .arg(commandLine.Value(portOption)));
    ports.push_back(static_cast<uint16_t>(port));
  }
  const QHostAddress address(commandLine.Value(listenOption));
  if (address.isNull())
    return commandLine.Fail(
        QStringLiteral("\"%1\" is not an IP address.").arg(commandLine.Value(listenOption)));

  const auto app = CreateApplicationOrExit(argc, argv, QStringLiteral("kelvo-panel"));
  // Ties the window to its desktop entry where the desktop asks the program.
  QGuiApplication::setDesktopFileName(QStringLiteral("kelvo-panel"));
  PanelWindow window;
  // Set before the window listens, so it sees the first packet too.
  JsonStatePrinter json(stdout);
  if (commandLine.IsSet(jsonOption))
    window.SetPacketObserver([&json](const PacketBytes& packet) { json.Take(packet); });
  const QString listenError = window.Listen(address, ports);
  if (!listenError.isEmpty()) std::fprintf(stderr, "kelvo-panel: %s\n", qPrintable(listenError));
  window.resize(960, 600);
  window.show();

  if (commandLine.IsSet(screenshotOption)) {
    const QString file = commandLine.Value(screenshotOption);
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
