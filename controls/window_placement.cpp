#include "controls/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <climits>
#include <cstring>
#include <optional>
#include <string_view>

#include "controls/placement_store.h"
#include "ddx/ddx_text.h"
#include "platform/ui/ansi_text.h"

namespace {

// The longest value text accepted when reading back, in bytes of the caller's text
// form including its terminating zero.
constexpr int kMaxValueBytes = 99;

enum class TextForm { Ansi, Wide };

QString FromWide(const char16_t* text) { return text ? QString::fromUtf16(text) : QString(); }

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

// "%d,%d": a number that cannot be read stays 0, and reading stops there.
QPoint ParsePosition(const QString& text) {
  // Characters outside Latin-1 become '?', which no number reader takes.
  const QByteArray bytes = text.toLatin1();
  const std::string_view rest(bytes.constData(), static_cast<size_t>(bytes.size()));
  QPoint point;
  size_t length = 0;
  const std::optional<int32_t> x = ddx::ScanDecimal32(rest, &length);
  if (!x) return point;
  point.setX(*x);
  if (length >= rest.size() || rest[length] != ',') return point;
  if (const std::optional<int32_t> y = ddx::ScanDecimal32(rest.substr(length + 1), nullptr))
    point.setY(*y);
  return point;
}

int32_t Save(const QString& subKey, const QString& valueName, const QWidget* window) {
  const QRect rect = window ? ScreenRect(window) : QRect();
  QSettings store = OpenPlacementStore();
  if (!store.isWritable()) return 0;
  store.setValue(PlacementStoreKey(subKey, valueName),
                 QStringLiteral("%1,%2").arg(rect.left()).arg(rect.top()));
  store.sync();
  return 0;
}

int32_t Restore(const QString& subKey, const QString& valueName, QWidget* window, TextForm form) {
  if (!window) return 0;
  QSettings store = OpenPlacementStore();
  const QVariant value = store.value(PlacementStoreKey(subKey, valueName));
  // Only text values are positions; numbers, byte arrays and lists of the same
  // name are somebody else's. The store keeps the types, in this process and in
  // any other.
  if (value.metaType().id() != QMetaType::QString) return 0;
  const QString text = value.toString();
  const qsizetype bytes =
      form == TextForm::Ansi ? QStringToAnsi(text).size() + 1 : (text.size() + 1) * 2;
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
