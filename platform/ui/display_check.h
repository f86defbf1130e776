#pragma once

#include <QString>
#include <memory>

class QApplication;

// What decides whether a window system can be reached, as Qt looks for one.
struct DisplayEnvironment {
  QString display;                // DISPLAY
  QString waylandDisplay;         // WAYLAND_DISPLAY
  QString platform;               // QT_QPA_PLATFORM
  bool platformArgument = false;  // -platform NAME on the command line
};

// The environment of this process and its command line.
DisplayEnvironment CurrentDisplayEnvironment(int argc, const char* const* argv);

// False when nothing names a window system: no display variable and no
// platform chosen (offscreen, vnc, ...) by the environment or the command line.
[[nodiscard]] bool NamesWindowSystem(const DisplayEnvironment& environment);

// The one line said when no window can be opened; `reason` says what was
// missing or what failed.
QString NoDisplayLine(const QString& program, const QString& reason);

// Creates the application object of a program with windows. Without a window
// system, or when the one named cannot be opened, it says so in one line on
// stderr (with the way to get a virtual display) and ends the process with
// status 1, in place of Qt's abort with advice to reinstall. Call it after the
// command line has been checked.
std::unique_ptr<QApplication> CreateApplicationOrExit(int& argc, char** argv,
                                                      const QString& program);
