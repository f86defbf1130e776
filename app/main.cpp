#include "app/kelvo_app.h"

#include <QApplication>

#include "app/dialog_resources.h"
#include "platform/ui/controls.h"

int main(int argc, char** argv) {
  QApplication qtApp(argc, argv);
  QApplication::setApplicationName(QStringLiteral("kelvo"));
  InitKelvoIcons();
  // The drag icon and any window without one of its own.
  QApplication::setWindowIcon(LoadIconResource(KelvoIds::kAppIcon));

  CKelvoApp app;
  app.InitInstance();
  return 0;
}
