// kelvo: the operator program of the score board.
//
//   kelvo [--dir DIR | --user-data] [--feed ADDRESS:PORT]
//
// The program names its two files (and whatever it keeps beside them)
// relative to the working folder. Both options choose that folder before
// anything is loaded: --dir an existing folder of the technician's choice,
// --user-data the user's data folder, which the desktop menu's start uses.
// --feed starts the live feed on ADDRESS:PORT for this run, whatever the
// user's settings say.

#include "app/kelvo_app.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/dialog_resources.h"
#include "app/loop_probe.h"
#include "feed/feed_settings.h"
#include "platform/ui/command_line.h"
#include "platform/ui/controls.h"
#include "platform/ui/display_check.h"

namespace {

enum class MissingFolder { IsAnError, IsCreated };

// Makes `folder` the working folder. Returns what is wrong with it, or an
// empty text. A folder the program could not save in is refused at once
// rather than at the first save, when the operator can do nothing about it.
QString EnterFilesFolder(const QString& folder, MissingFolder missing) {
  const QFileInfo info(folder);
  if (!info.exists()) {
    if (missing == MissingFolder::IsAnError)
      return QStringLiteral("The folder \"%1\" does not exist.").arg(folder);
    if (!QDir().mkpath(folder))
      return QStringLiteral("The folder \"%1\" cannot be created.").arg(folder);
  } else if (!info.isDir()) {
    return QStringLiteral("\"%1\" is not a folder.").arg(folder);
  }
  if (!QFileInfo(folder).isWritable())
    return QStringLiteral("The folder \"%1\" is not writable.").arg(folder);
  if (!QDir::setCurrent(folder))
    return QStringLiteral("The folder \"%1\" cannot be entered.").arg(folder);
  return {};
}

// $XDG_DATA_HOME/kelvo, normally ~/.local/share/kelvo.
QString UserDataFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/kelvo");
}

}  // namespace

int main(int argc, char** argv) {
  // Read before the command line: --version prints it.
  QApplication::setApplicationVersion(ProgramVersion());

  ProgramCommandLine commandLine(
      QStringLiteral("kelvo"),
      QStringLiteral(
          "The operator program of a score board: the match clock, two team names and two scores,\n"
          "sent to up to four display panels. The match state (KelvoSC.cfg) and the panel\n"
          "configuration (KelvoTCP.cfg) are kept in the working folder unless an option says "
          "otherwise."));
  const QCommandLineOption dirOption(
      QStringLiteral("dir"),
      QStringLiteral("Keep the files in DIR, an existing folder, instead of the working folder."),
      QStringLiteral("DIR"));
  const QCommandLineOption userDataOption(
      QStringLiteral("user-data"),
      QStringLiteral("Keep the files in the user's data folder ($XDG_DATA_HOME/kelvo, normally "
                     "~/.local/share/kelvo), "
                     "created when missing. The desktop menu starts the program so."));
  const QCommandLineOption feedOption(
      QStringLiteral("feed"),
      QStringLiteral("Serve the live feed (HTTP, WebSocket, overlay) on ADDRESS:PORT for this run, "
                     "e.g. 127.0.0.1:8700."),
      QStringLiteral("ADDRESS:PORT"));
  commandLine.AddOption(dirOption);
  commandLine.AddOption(userDataOption);
  commandLine.AddOption(feedOption);
  if (const auto status = commandLine.Parse(argc, argv)) return *status;
  if (commandLine.IsSet(dirOption) && commandLine.IsSet(userDataOption))
    return commandLine.Fail(QStringLiteral("--dir and --user-data exclude each other."));
  QString problem;
  if (commandLine.IsSet(dirOption))
    problem = EnterFilesFolder(commandLine.Value(dirOption), MissingFolder::IsAnError);
  else if (commandLine.IsSet(userDataOption))
    problem = EnterFilesFolder(UserDataFolder(), MissingFolder::IsCreated);
  if (!problem.isEmpty()) return commandLine.Fail(problem);
  const FeedEndpoint feedEndpoint = ParseFeedEndpoint(commandLine.Value(feedOption));
  if (commandLine.IsSet(feedOption) && !feedEndpoint.ok)
    return commandLine.Fail(
        QStringLiteral("--feed takes ADDRESS:PORT (such as 127.0.0.1:8700), not \"%1\".")
            .arg(commandLine.Value(feedOption)));

  const auto qtApp = CreateApplicationOrExit(argc, argv, QStringLiteral("kelvo"));
  // For measurements only; reports when the program ends.
  const std::unique_ptr<LoopProbe> loopProbe = LoopProbe::FromEnvironment();
  // The data-exchange engine captions its warnings with the application name.
  QApplication::setApplicationName(QStringLiteral("Kelvo"));
  // Ties the windows to the desktop entry (its icon and name) where the
  // desktop asks the program rather than guessing.
  QGuiApplication::setDesktopFileName(QStringLiteral("kelvo"));
  InitKelvoIcons();
  // The drag icon and any window without one of its own.
  QApplication::setWindowIcon(LoadIconResource(KelvoIds::kAppIcon));

  CKelvoApp app;
  if (feedEndpoint.ok) app.SetFeedForThisRun({true, feedEndpoint.address, feedEndpoint.port});
  app.InitInstance();
  return app.ExitStatus();
}
