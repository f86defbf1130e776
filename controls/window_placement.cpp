#include "controls/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <climits>
#include <optional>

#include "platform/ui/ansi_text.h"

namespace {

// The longest value text accepted when reading back, in bytes of the caller's text
// form including its terminating zero.
constexpr int kMaxValueBytes = 99;

enum class TextForm { Ansi, Wide };

// The per-user store stands in for the current user's registry hive: one file for
// every sub key, so the values of all programs of the library sit side by side.
QSettings OpenUserStore() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Kelvo"),
                   QStringLiteral("registry"));
}

// The store's key of a value. Sub key levels become groups; a value name is one
// key, so the separators the store reads as levels are spelled out in it, and the
// unnamed value gets the name the registry editor shows for it.
QString StoreKey(const QString& subKey, const QString& valueName) {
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

QString FromWide(const char16_t* text) {
  return text ? QString::fromUtf16(text) : QString();
}

// The window's rectangle in screen coordinates, frame included for a top-level
// window.
QRect ScreenRect(const QWidget* window) {
  if (window->isWindow()) return window->frameGeometry();
  const QWidget* parent = window->parentWidget();
  const QRect rect = window->geometry();
  return parent ? QRect(parent->mapToGlobal(rect.topLeft()), rect.size()) : rect;
}

bool OverlapsAnyScreen(const QRect& rect) {
  // An empty window still sits at a point; the screen holding that point counts.
  const QRect probe = rect.isEmpty() ? QRect(rect.topLeft(), QSize(1, 1)) : rect;
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen->geometry().intersects(probe)) return true;
  }
  return false;
}

// Reads one signed decimal number as "%d" does: leading white space, an optional
// sign, at least one digit. Values beyond the 32-bit range are clamped.
std::optional<int> ReadNumber(const QString& text, qsizetype& at) {
  while (at < text.size() && text.at(at).isSpace()) ++at;
  bool negative = false;
  qsizetype pos = at;
  if (pos < text.size() && (text.at(pos) == QLatin1Char('-') || text.at(pos) == QLatin1Char('+'))) {
    negative = text.at(pos) == QLatin1Char('-');
    ++pos;
  }
  long long value = 0;
  const qsizetype firstDigit = pos;
  while (pos < text.size() && text.at(pos) >= QLatin1Char('0') && text.at(pos) <= QLatin1Char('9')) {
    if (value <= static_cast<long long>(INT_MAX) + 1) value = value * 10 + (text.at(pos).unicode() - '0');
    ++pos;
  }
  if (pos == firstDigit) return std::nullopt;
  at = pos;
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// "%d,%d": a number that cannot be read stays 0, and reading stops there.
QPoint ParsePosition(const QString& text) {
  QPoint point;
  qsizetype at = 0;
  const std::optional<int> x = ReadNumber(text, at);
  if (!x) return point;
  point.setX(*x);
  if (at >= text.size() || text.at(at) != QLatin1Char(',')) return point;
  ++at;
  if (const std::optional<int> y = ReadNumber(text, at)) point.setY(*y);
  return point;
}

int32_t Save(const QString& subKey, const QString& valueName, const QWidget* window) {
  const QRect rect = window ? ScreenRect(window) : QRect();
  QSettings store = OpenUserStore();
  if (!store.isWritable()) return 0;
  store.setValue(StoreKey(subKey, valueName),
                 QStringLiteral("%1,%2").arg(rect.left()).arg(rect.top()));
  store.sync();
  return 0;
}

int32_t Restore(const QString& subKey, const QString& valueName, QWidget* window,
                TextForm form) {
  if (!window) return 0;
  QSettings store = OpenUserStore();
  const QVariant value = store.value(StoreKey(subKey, valueName));
  // Only text values are positions; numbers, byte arrays and lists of the same
  // name are somebody else's.
  if (value.metaType().id() != QMetaType::QString) return 0;
  const QString text = value.toString();
  const qsizetype bytes = form == TextForm::Ansi ? QStringToAnsi(text).size() + 1
                                                 : (text.size() + 1) * 2;
  if (bytes > kMaxValueBytes) return 0;

  const QPoint target = ParsePosition(text);
  const QRect current = ScreenRect(window);
  if (!OverlapsAnyScreen(QRect(target, current.size()))) return 0;
  // The value holds screen coordinates; a child window is moved in its parent's.
  const QWidget* parent = window->isWindow() ? nullptr : window->parentWidget();
  window->move(parent ? parent->mapFromGlobal(target) : target);
  return 1;
}

}  // namespace

int32_t SaveWindowPos(const char* subKey, const char* valueName, const QWidget* window) {
  return Save(AnsiToQString(subKey), AnsiToQString(valueName), window);
}

int32_t SaveWindowPos(const char16_t* subKey, const char16_t* valueName, const QWidget* window) {
  return Save(FromWide(subKey), FromWide(valueName), window);
}

int32_t RestoreWindowPos(const char* subKey, const char* valueName, QWidget* window) {
  return Restore(AnsiToQString(subKey), AnsiToQString(valueName), window, TextForm::Ansi);
}

int32_t RestoreWindowPos(const char16_t* subKey, const char16_t* valueName, QWidget* window) {
  return Restore(FromWide(subKey), FromWide(valueName), window, TextForm::Wide);
}
