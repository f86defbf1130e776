#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>

// The binding kinds of the data-exchange engine. The numbers are part of the
// engine's contract: bindings are kept and dispatched by them.
enum class DDX_Kind : int32_t {
  EditText = 1,
  EditTextW = 2,
  RichText = 3,
  RichTextW = 4,
  ComboText = 5,
  ComboTextW = 6,
  ComboIndex = 7,
  ComboNumber = 8,
  ComboEditNumber = 9,
  ComboEditHex = 10,
  ComboReal = 11,
  ComboHex = 12,
  ComboExact = 13,
  ComboExactW = 14,
  ComboDataRef = 15,
  ComboData = 16,
  ComboIndexText = 17,
  ComboDataText = 18,
  ComboDataTextW = 19,
  EditNumber = 20,
  EditHex = 21,
  EditReal = 22,
  EditDate = 23,
  CheckByte = 24,
  RadioGroup = 25,
  CheckSpace = 26,
  CheckDigit = 27,
  CheckBit = 28,
  PickerDate = 29,
  PickerTimestamp = 30,
  PickerSqlDate = 31,
  IpAddress = 32,
};

static_assert(sizeof(DDX_Kind) == 4);

inline constexpr int32_t kFirstDdxKind = static_cast<int32_t>(DDX_Kind::EditText);
inline constexpr int32_t kLastDdxKind = static_cast<int32_t>(DDX_Kind::IpAddress);

// Option bits of the number kinds (20, 21: m_nOptions; 22: m_nRealOptions).
namespace DdxOption {
inline constexpr uint32_t BlankZero = 1;           // zero is shown as empty text
inline constexpr uint32_t ZeroAllowed = 2;         // real: zero passes any range
inline constexpr uint32_t GroupedNoDecimals = 4;   // real: "1 234", never read back
inline constexpr uint32_t GroupedTwoDecimals = 8;  // real: "1 234.50", never read back
}  // namespace DdxOption

// Value records shared with callers. All zero means "no date" in each of them.
#pragma pack(push, 1)
struct DDX_Date {
  uint8_t day;
  uint8_t month;
  uint16_t year;
};
struct DDX_SqlDate {
  uint16_t year;
  uint16_t month;
  uint16_t day;
};
struct DDX_SqlTimestamp {
  uint16_t year;
  uint16_t month;
  uint16_t day;
  uint8_t time[10];  // the time fields; the pickers store zeros here
};
#pragma pack(pop)
static_assert(sizeof(DDX_Date) == 4);
static_assert(sizeof(DDX_SqlDate) == 6);
static_assert(sizeof(DDX_SqlTimestamp) == 16);

// One binding. The integer parameters and the real parameters are kept side by
// side rather than overlaid, and the second text buffer of kinds 17 to 19 has a
// pointer field of its own, since an address does not fit a 32-bit word here.
// Slots are value-initialised when the table grows, so a field a kind does not
// use reads as zero.
struct DDX_Item {
  int32_t m_nID = 0;
  DDX_Kind m_nKind{};      // 0 until a kind is set
  void* m_pVar = nullptr;  // the caller's variable; never owned

  // Integer layout.
  int32_t m_nA = 0;         // capacity, minimum or radio index
  int32_t m_nB = 0;         // maximum, or the capacity of m_pText
  uint32_t m_nOptions = 0;  // option bits, or the bit number of kind 28
  uint32_t m_nMarker = 0;   // recorded by BindNumber; no transfer reads it
  int32_t m_nWidth = 0;     // 4 or 8: byte width of the bound integer
  void* m_pText = nullptr;  // kinds 17 to 19: the second text buffer

  // Real layout (kind 22).
  const char* m_pFormat = nullptr;  // print format, Windows-1250; the caller's
  double m_dMin = 0;
  double m_dMax = 0;
  uint32_t m_nRealOptions = 0;
};

// Enter pressed while `focus` has the keyboard focus posts `message` to
// `target` instead of pressing the default button.
struct EnterKeyEntry {
  QPointer<QWidget> focus;
  QPointer<QWidget> target;
  uint32_t message = 0;
};
