/*
 * Turns dialog template entries into Qt widgets and lays them out in pixels. CreateTemplateControl
 * picks a factory by the entry's kind, and each factory maps the entry's style bits onto widget
 * settings such as alignment, edit filters, read-only, tristate and the default button. It also
 * sets the focus policy from the tab-stop bit. DialogUnits turns template rectangles into pixels
 * from the dialog font's average character width and height, and PlaceControl uses it for each
 * widget. StackInWindowOrder and ChainTabOrder take the finished controls in template order, so
 * they run only after every control is created and placed. TemplateFont and TemplateWindowFlags
 * give the dialog window its font and frame.
 */
#include "platform/ui/dialog_builder.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QPushButton>
#include <algorithm>

#include "platform/ui/ansi_text.h"
#include "platform/ui/control_notifier.h"
#include "platform/ui/controls.h"

namespace {

// The size at which an icon static shows its icon (the platform's icon size).
constexpr int kStaticIconSize = 32;

// a * b / c rounded half away from zero, for dialog unit conversion.
int MulDiv(int a, int b, int c) {
  // Widening to long long keeps a * b from overflowing int. Because division truncates toward
  // zero, adding or subtracting half rounds away from zero: MulDiv(10, 7, 4) = 72 / 4 = 18 and
  // MulDiv(-10, 7, 4) = -72 / 4 = -18, both from 17.5.
  const long long product = static_cast<long long>(a) * b;
  const long long half = c / 2;
  return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

// ClickFocus controls still take the focus by mouse and stay in the chain ChainTabOrder builds,
// but Tab passes over them.
Qt::FocusPolicy FocusPolicyFor(uint32_t style) {
  return (style & ControlStyle::kTabStop) ? Qt::StrongFocus : Qt::ClickFocus;
}

// Plain text with word wrap, so markup characters in the template text are shown as they are.
QWidget* CreateStatic(const ControlTemplate& entry, QWidget* parent) {
  auto* label = new StaticControl(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  Qt::Alignment horizontal = Qt::AlignLeft;
  if (entry.style & ControlStyle::kCenter) horizontal = Qt::AlignHCenter;
  // Tested after the centre bit, so an entry with both bits is right-aligned.
  if (entry.style & ControlStyle::kRight) horizontal = Qt::AlignRight;
  label->setAlignment(horizontal | Qt::AlignTop);
  label->setText(AnsiToQString(entry.text));
  // Statics never take the focus, so ChainTabOrder leaves them out of the Tab chain.
  label->setFocusPolicy(Qt::NoFocus);
  label->SetNotifyStyle(entry.style & ControlStyle::kNotify);
  return label;
}

// The entry's text is not read; only iconId's icon is loaded, at kStaticIconSize.
QWidget* CreateIconStatic(const ControlTemplate& entry, QWidget* parent) {
  auto* label = new StaticControl(parent);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setFocusPolicy(Qt::NoFocus);
  label->SetNotifyStyle(entry.style & ControlStyle::kNotify);
  SetStaticIcon(label, LoadIconResource(entry.iconId), kStaticIconSize);
  return label;
}

QWidget* CreateEdit(const ControlTemplate& entry, QWidget* parent) {
  auto* edit = new EditControl(parent);
  edit->SetDigitsOnly(entry.style & ControlStyle::kDigitsOnly);
  edit->SetUpperCase(entry.style & ControlStyle::kUpperCase);
  // Without the border bit the edit is drawn without a frame.
  edit->setFrame(entry.style & ControlStyle::kBorder);
  edit->setReadOnly(entry.style & ControlStyle::kReadOnly);
  // Style bits not tested here, such as the scroll and multiline bits, have no effect on the edit.
  if (entry.style & ControlStyle::kPassword) edit->setEchoMode(QLineEdit::Password);
  edit->setText(AnsiToQString(entry.text));
  edit->setFocusPolicy(FocusPolicyFor(entry.style));
  return edit;
}

QWidget* CreateRichEdit(const ControlTemplate& entry, QWidget* parent) {
  auto* edit = new RichEditControl(parent);
  edit->setReadOnly(entry.style & ControlStyle::kReadOnly);
  // Set as plain text, so the template text is never read as rich-text markup.
  edit->setPlainText(AnsiToQString(entry.text));
  edit->setFocusPolicy(FocusPolicyFor(entry.style));
  return edit;
}

QWidget* CreateComboBox(const ControlTemplate& entry, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  // The same setup that CreateControl overrides call, so their combo boxes behave like the
  // builder's own.
  SetUpComboFromTemplate(combo, entry);
  return combo;
}

QWidget* CreateButton(const ControlTemplate& entry, QWidget* parent) {
  const QString text = AnsiToQString(entry.text);
  // Only button kinds reach this switch from CreateTemplateControl, so the default branch makes
  // PushButton and DefPushButton.
  switch (entry.kind) {
    case ControlKind::CheckBox:
    case ControlKind::Check3State: {
      auto* box = new CheckBoxControl(parent);
      box->setText(text);
      // Check3State is the only kind that gets the third, partial state.
      box->setTristate(entry.kind == ControlKind::Check3State);
      box->setFocusPolicy(FocusPolicyFor(entry.style));
      return box;
    }
    case ControlKind::RadioButton: {
      auto* radio = new RadioButtonControl(parent);
      radio->setText(text);
      radio->setFocusPolicy(FocusPolicyFor(entry.style));
      return radio;
    }
    default: {
      auto* button = new QPushButton(text, parent);
      // Enter on a focused push button presses it, as the original platform
      // makes the focused button the default one for the moment.
      button->setAutoDefault(true);
      // Every push button is auto-default, but only a DefPushButton is the dialog's default to
      // begin with.
      button->setDefault(entry.kind == ControlKind::DefPushButton);
      button->setFocusPolicy(FocusPolicyFor(entry.style));
      ReportButtonClicks(button);
      return button;
    }
  }
}

QWidget* CreateGroupBox(const ControlTemplate& entry, QWidget* parent) {
  auto* box = new QGroupBox(AnsiToQString(entry.text), parent);
  // With no focus, ChainTabOrder leaves the frame out of the Tab chain.
  box->setFocusPolicy(Qt::NoFocus);
  // A frame only: clicks go to whatever lies inside it.
  box->setAttribute(Qt::WA_TransparentForMouseEvents);
  return box;
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
  // Average character width as the original platform computes it: the 52
  // letters' width over 52, rounded.
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // letters / 26 is twice the average width; adding 1 and halving rounds it. If the 52 letters
  // measure 338 px, 338 / 26 = 13 and (13 + 1) / 2 = 7, the 6.5 px average rounded up.
  m_baseX = (letters / 26 + 1) / 2;
  // The vertical base is the font's full line height.
  m_baseY = metrics.height();
}

QRect DialogUnits::ToPixels(const QRect& units) const {
  // With baseX 7 and baseY 16, the units (10, 5, 50, 14) become (18, 10, 88, 28): x = 70 / 4
  // rounded, y = 80 / 8, width = 350 / 4 rounded, height = 224 / 8.
  return QRect(MulDiv(units.x(), m_baseX, 4), MulDiv(units.y(), m_baseY, 8),
               MulDiv(units.width(), m_baseX, 4), MulDiv(units.height(), m_baseY, 8));
}

QFont TemplateFont(const DialogTemplate& dialogTemplate) {
  QFont font = QApplication::font();
  // A size of zero or below keeps the application font's own size; the template's font name is not
  // read.
  if (dialogTemplate.fontPointSize > 0) font.setPointSize(dialogTemplate.fontPointSize);
  return font;
}

Qt::WindowFlags TemplateWindowFlags(uint32_t dialogStyle) {
  // A child page is a plain widget, and every other dialog style bit is then ignored.
  if (dialogStyle & DialogStyle::kChild) return Qt::Widget;
  // CustomizeWindowHint makes the title bar show only the buttons the hints below add.
  Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
  if (dialogStyle & DialogStyle::kSysMenu)
    flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (dialogStyle & DialogStyle::kMinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
  if (dialogStyle & DialogStyle::kMaximizeBox) flags |= Qt::WindowMaximizeButtonHint;
  return flags;
}

// Each enumerator has a case, so nullptr comes back only for a value outside ControlKind.
QWidget* CreateTemplateControl(const ControlTemplate& entry, QWidget* parent) {
  switch (entry.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
    case ControlKind::CheckBox:
    case ControlKind::Check3State:
    case ControlKind::RadioButton:
      return CreateButton(entry, parent);
    case ControlKind::Edit:
      return CreateEdit(entry, parent);
    case ControlKind::RichEdit:
      return CreateRichEdit(entry, parent);
    case ControlKind::Static:
      return CreateStatic(entry, parent);
    case ControlKind::IconStatic:
      return CreateIconStatic(entry, parent);
    case ControlKind::GroupBox:
      return CreateGroupBox(entry, parent);
    case ControlKind::ComboBox:
      return CreateComboBox(entry, parent);
    case ControlKind::DateTimePicker: {
      // The picker takes only the tab-stop style; the entry's text is not applied.
      auto* picker = new DatePickerControl(parent);
      picker->setFocusPolicy(FocusPolicyFor(entry.style));
      return picker;
    }
    case ControlKind::IpAddress: {
      auto* address = new IpAddressControl(parent);
      // Only field 0 gets the tab-stop policy, while ChainTabOrder links all four fields.
      address->Field(0)->setFocusPolicy(FocusPolicyFor(entry.style));
      return address;
    }
  }
  return nullptr;
}

void SetUpComboFromTemplate(QComboBox* combo, const ControlTemplate& entry) {
  // A list-only combo is not editable; the other kinds carry an edit field,
  // which refuses characters outside the code page like every 8-bit edit.
  if (!(entry.style & ControlStyle::kDropDownList)) {
    combo->setEditable(true);
    // The 8-bit EditControl replaces the combo's default line edit.
    combo->setLineEdit(new EditControl(combo));
    // Text typed and confirmed in the field is never added to the list as a new item.
    combo->setInsertPolicy(QComboBox::NoInsert);
  }
  const QString text = AnsiToQString(entry.text);
  if (!text.isEmpty()) {
    // Empty parts are kept, so "a\n\nb" gives three items, the middle one empty.
    QStringList items = text.split(u'\n');
    if (entry.style & ControlStyle::kSort) {
      // A stable, case-insensitive sort keeps items that differ only in case in template order:
      // "beta\nAlpha\nalpha" becomes Alpha, alpha, beta.
      std::stable_sort(items.begin(), items.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
      });
    }
    combo->addItems(items);
  }
  // The property is set even when false, so every builder-made combo carries it.
  combo->setProperty(kSortedComboProperty, (entry.style & ControlStyle::kSort) != 0);
  // The list starts with no selection, as on the original platform.
  combo->setCurrentIndex(-1);
  combo->setFocusPolicy(FocusPolicyFor(entry.style));
  ReportComboChanges(combo);
}

void PlaceControl(QWidget* control, const ControlTemplate& entry, const DialogUnits& units) {
  // Template coordinates are relative to the dialog's client area, which is the widget's parent.
  QRect geometry = units.ToPixels(QRect(entry.x, entry.y, entry.cx, entry.cy));
  // A combo box's height in the template includes its open list; closed, it
  // is as high as its style makes it.
  if (auto* combo = qobject_cast<QComboBox*>(control))
    geometry.setHeight(combo->sizeHint().height());
  control->setGeometry(geometry);
  // These only ever disable or hide; a new widget is already enabled and not hidden.
  if (entry.style & ControlStyle::kDisabled) control->setEnabled(false);
  if (entry.style & ControlStyle::kHidden) control->setHidden(true);
}

void StackInWindowOrder(const std::vector<QWidget*>& order) {
  // Raising in reverse leaves the first control on top: for A, B, C the raises go C, B, A, and A
  // ends highest. Group boxes are then lowered in order, so the last one ends lowest.
  for (auto it = order.rbegin(); it != order.rend(); ++it) (*it)->raise();
  for (QWidget* control : order)
    if (qobject_cast<QGroupBox*>(control)) control->lower();
}

void ChainTabOrder(const std::vector<QWidget*>& order) {
  std::vector<QWidget*> chain;
  // The list is built first and then linked pair by pair. An IP address control adds its four
  // fields whatever their policies.
  for (QWidget* control : order) {
    if (auto* address = qobject_cast<IpAddressControl*>(control)) {
      for (int f = 0; f < 4; ++f) chain.push_back(address->Field(f));
    } else if (control->focusPolicy() != Qt::NoFocus) {
      chain.push_back(control);
    }
  }
  // With fewer than two entries in the chain, nothing is linked.
  for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}
