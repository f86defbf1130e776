#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>
#include <array>
#include <cstdint>

class QIcon;

// The edit control. In 8-bit mode (the default) it refuses characters that
// Windows-1250 lacks, so the operator sees exactly what is stored and sent; the
// limit counts those bytes (one per character). Digits-only and upper-case
// follow the styles of the same names. textChanged (program and user) is the
// EN_CHANGE notification; leaving the field is EN_KILLFOCUS.
class EditControl : public QLineEdit {
  Q_OBJECT
 public:
  explicit EditControl(QWidget* parent = nullptr);
  void SetAnsi(bool ansi);
  bool IsAnsi() const { return m_ansi; }
  void SetLimitText(int characters);  // 0 = the platform's default maximum
  void SetDigitsOnly(bool on);
  void SetUpperCase(bool on);
 signals:
  void focusLost();
 protected:
  void focusOutEvent(QFocusEvent* e) override;
 private:
  void Reconfigure();
  bool m_ansi = true;
  bool m_digitsOnly = false;
  bool m_upperCase = false;
};

// The rich edit control: multi-line text with a character limit. Change
// notifications are off until SetChangeNotify(true), as on the original platform.
class RichEditControl : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit RichEditControl(QWidget* parent = nullptr);
  void SetLimitText(int characters);
  int LimitText() const { return m_limit; }
  void SetChangeNotify(bool on) { m_notify = on; }
  bool ChangeNotify() const { return m_notify; }
  void SetAnsi(bool ansi) { m_ansi = ansi; }
  bool IsAnsi() const { return m_ansi; }
 signals:
  void changed();  // EN_CHANGE, only while change notifications are on
  void focusLost();
 protected:
  void focusOutEvent(QFocusEvent* e) override;
 private:
  int m_limit = 32767;
  bool m_notify = false;
  bool m_ansi = true;
};

// The IP address control: four fields of 0 to 255. The address is a 32-bit
// number with the first field in the most significant byte. `changed` is
// EN_CHANGE; `focusLost` (EN_KILLFOCUS) fires when the focus leaves the whole
// control, not when it moves between its fields.
class IpAddressControl : public QWidget {
  Q_OBJECT
 public:
  explicit IpAddressControl(QWidget* parent = nullptr);
  uint32_t Address() const;
  void SetAddress(uint32_t address);
  void ClearAddress();
  bool IsBlank() const;
  QLineEdit* Field(int index) const { return m_fields[index]; }
  void SetReadOnly(bool readOnly);
 signals:
  void changed();
  void focusLost();
 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
 private:
  std::array<QLineEdit*, 4> m_fields{};  // children
};

// Item data of combo boxes: one pointer-sized value per item, as on the
// original platform (a number, or the address of a record the caller owns).
quintptr ComboItemData(const QComboBox* combo, int index);
void SetComboItemData(QComboBox* combo, int index, quintptr data);
// The index of the first item whose text equals `text` exactly, or -1.
int FindComboStringExact(const QComboBox* combo, const QString& text);

// Icon resources by number (the program's own icons in Qt resources, as
// ":/icons/<id>.png" or ".svg"). A missing resource gives a null icon.
QIcon LoadIconResource(int id);
// Shows an icon in an icon static control at the given size.
void SetStaticIcon(QLabel* label, const QIcon& icon, int size);
