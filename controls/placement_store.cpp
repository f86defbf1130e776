#include "controls/placement_store.h"

#include <QDataStream>
#include <QIODevice>
#include <QLatin1Char>

namespace {

// The file starts with this word; a file without it is not a store.
constexpr quint32 kStoreMagic = 0x4B524547;  // "KREG"
// The stream format is fixed, so that a later Qt still reads older stores.
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;

// Every value goes with its type (QVariant's stream form).
bool ReadStore(QIODevice& device, QSettings::SettingsMap& map) {
  QDataStream in(&device);
  in.setVersion(kStreamVersion);
  quint32 magic = 0;
  in >> magic;
  if (magic != kStoreMagic) return false;
  in >> map;
  return in.status() == QDataStream::Ok;
}

bool WriteStore(QIODevice& device, const QSettings::SettingsMap& map) {
  QDataStream out(&device);
  out.setVersion(kStreamVersion);
  out << kStoreMagic << map;
  return out.status() == QDataStream::Ok;
}

QSettings::Format StoreFormat() {
  static const QSettings::Format format =
      QSettings::registerFormat(QStringLiteral("dat"), &ReadStore, &WriteStore, Qt::CaseSensitive);
  return format;
}

}  // namespace

QSettings OpenPlacementStore() {
  return QSettings(StoreFormat(), QSettings::UserScope, QStringLiteral("Kelvo"),
                   QStringLiteral("registry"));
}

QString PlacementStoreKey(const QString& subKey, const QString& valueName) {
  QString name = valueName;
  name.replace(QLatin1Char('/'), QStringLiteral("%2F"));
  name.replace(QLatin1Char('\\'), QStringLiteral("%5C"));
  if (name.isEmpty()) name = QStringLiteral("(Default)");
  QString path = subKey;
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  while (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
  while (path.endsWith(QLatin1Char('/'))) path.chop(1);
  return path.isEmpty() ? name : path + QLatin1Char('/') + name;
}
