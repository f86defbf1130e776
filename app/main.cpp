#include "app/kelvo_app.h"

#include <QApplication>

#include "app/dialog_resources.h"
#include "platform/ui/controls.h"
#include "platform/ui/display_check.h"

int main(int argc, char** argv) {
  const auto qtApp = CreateApplicationOrExit(argc, argv, QStringLiteral("kelvo"));
  // The data-exchange engine captions its warnings with the application name.
  QApplication::setApplicationName(QStringLiteral("Kelvo"));
  InitKelvoIcons();
  // The drag icon and any window without one of its own.
  QApplication::setWindowIcon(LoadIconResource(KelvoIds::kAppIcon));

  CKelvoApp app;
  app.InitInstance();
  return 0;
}
