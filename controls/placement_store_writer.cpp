// Leaves one value in the placement store from a process of its own, so that
// the tests read what another process wrote rather than what this process's
// settings cache remembers. Built for the tests only.
//
//   placement_store_writer FOLDER SUBKEY VALUENAME KIND
//
// FOLDER takes the user scope's settings. KIND is "window" (a window at -8,120
// saved with SaveWindowPos), "text" (the text 10,20), "number" (42), "bytes",
// "list" or "point" (each holding 10 and 20).

#include <QApplication>
#include <QPoint>
#include <QStringList>
#include <QWidget>
#include <cstdio>

#include "controls/placement_store.h"
#include "controls/window_placement.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s FOLDER SUBKEY VALUENAME KIND\n", argv[0]);
    return 2;
  }
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromLocal8Bit(argv[1]));
  const QByteArray kind(argv[4]);
  if (kind == "window") {
    QWidget window;
    window.setGeometry(-8, 120, 200, 100);
    SaveWindowPos(argv[2], argv[3], &window);
    return 0;
  }
  QVariant value;
  if (kind == "text") value = QStringLiteral("10,20");
  if (kind == "number") value = 42;
  if (kind == "bytes") value = QByteArray("10,20");
  if (kind == "list") value = QStringList{QStringLiteral("10"), QStringLiteral("20")};
  if (kind == "point") value = QPoint(10, 20);
  if (!value.isValid()) return 2;
  QSettings store = OpenPlacementStore();
  store.setValue(PlacementStoreKey(QString::fromLatin1(argv[2]), QString::fromLatin1(argv[3])),
                 value);
  store.sync();
  return store.status() == QSettings::NoError ? 0 : 1;
}
