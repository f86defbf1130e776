#pragma once

#include <QByteArray>
#include <QComboBox>
#include <QIcon>
#include <QRect>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "controls/combo_list.h"
#include "ddx/item_records.h"

class QPainter;
struct ControlTemplate;

// What an owner-drawn item is drawn for (draw actions) and in which state.
inline constexpr uint32_t ODA_DRAWENTIRE = 0x0001;
inline constexpr uint32_t ODA_SELECT = 0x0002;
inline constexpr uint32_t ODA_FOCUS = 0x0004;
inline constexpr uint32_t ODS_SELECTED = 0x0001;
inline constexpr uint32_t ODS_FOCUS = 0x0010;
inline constexpr uint32_t ODS_COMBOBOXEDIT = 0x1000;

// One draw request. The painter comes with the control's font, its list text
// colour as pen and its list background colour as background brush; what a
// handler changes on it stays changed only for this request.
struct DrawItemStruct {
  QPainter* painter = nullptr;
  QRect rect;
  int itemId = -1;  // -1: no item (the selection field of an empty selection)
  quintptr itemData = 0;
  uint32_t itemAction = 0;
  uint32_t itemState = 0;
};

struct MeasureItemStruct {
  int itemId = -1;
  int itemWidth = 0;
  int itemHeight = 0;
  quintptr itemData = 0;
};

struct DeleteItemStruct {
  int itemId = -1;
  quintptr itemData = 0;
};

// A combo box whose items may own a record kept in their item data. Every way an
// item leaves the list (DeleteString, ResetContent, or QComboBox's own removeItem
// and clear) reaches DeleteItem first, while the item and its data are still
// there; the records of the items left when the control is destroyed are freed by
// the derived class's destructor. Replacing the model is not supported.
class ItemRecordComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit ItemRecordComboBox(QWidget* parent = nullptr);
  ~ItemRecordComboBox() override;

  // Adds a text as the list does: at the end, or at its place in a sorted list.
  // Returns the position, or CB_ERRSPACE when the list is full (maxCount).
  int AddString(const QString& text);
  // Removes one item; returns the number of items left, or CB_ERR for no such item.
  int DeleteString(int index);
  // Removes every item.
  void ResetContent();

  // Called for every item about to be removed; the base does nothing.
  virtual void DeleteItem(DeleteItemStruct& item);

 private:
  void OnRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
  void OnModelAboutToBeReset();
};

// A combo box that draws its own items: the list's items through DrawItem and
// MeasureItem, and, for a drop-down list, its selection field (with
// ODS_COMBOBOXEDIT). An editable combo box's field stays a plain edit field.
class OwnerDrawComboBox : public ItemRecordComboBox {
  Q_OBJECT

 public:
  explicit OwnerDrawComboBox(QWidget* parent = nullptr);
  ~OwnerDrawComboBox() override;

  virtual void DrawItem(DrawItemStruct& item);
  // Measured once for each item as it is added. The base gives the height of a
  // line of the control's font.
  virtual void MeasureItem(MeasureItemStruct& item);

  // The selection field's height in pixels (item index -1 of the platform's
  // height request). Returns 0, or CB_ERR for a height outside 1 to 255.
  int SetFieldHeight(int height);
  int FieldHeight() const { return m_fieldHeight; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void OnRowsInserted(const QModelIndex& parent, int first, int last);
  int m_fieldHeight = 0;  // 0: the style's own height
};

// Draws each item's list text left-aligned, or, when the item's data is the
// address of a zero-terminated Windows-1250 caption, that caption centred. The
// caller keeps a caption alive while its item exists; the control never frees it.
// Picking an item whose text holds "..." selects those three dots in the edit
// field (first occurrence; later, once the pick is done).
class MyCComboBox : public OwnerDrawComboBox {
  Q_OBJECT

 public:
  explicit MyCComboBox(QWidget* parent = nullptr);
  ~MyCComboBox() override;

  void DrawItem(DrawItemStruct& item) override;
  // The selection-change handler, run for every selection the user makes.
  void OnSelChange();
  // Selects characters start to end of the edit field; CB_ERR without an edit field.
  int SetEditSel(int start, int end);
};

// One item of a CIconComboBox. The caller's value comes first: the data-exchange
// engine reads the 32-bit value at the start of an item's record.
struct IconItem {
  int32_t data = 0;
  QIcon icon;          // this item's own copy; null when the resource is missing
  int32_t iconId = 0;  // as passed to AddItem
  QByteArray text;     // Windows-1250; drawn in place of the list text
};

// Shows an icon, loaded from the program's icon resources, to the left of each
// item's text.
class CIconComboBox : public OwnerDrawComboBox, public ItemRecordOwner {
  Q_OBJECT

 public:
  explicit CIconComboBox(QWidget* parent = nullptr);
  ~CIconComboBox() override;

  // Adds an item with the caller's value, the icon whose resource id is the low 16
  // bits of iconId, and a Windows-1250 text. Returns the position, or the list's
  // error value (nothing is then kept).
  int AddItem(int32_t data, uint32_t iconId, const char* text);
  // Sets the icon size and the extra height of list items, and sizes the selection
  // field to the icon; returns the field request's result. Items already in the
  // list keep the height they were measured with.
  int SetIconSize(int32_t size, int32_t extraHeight);
  int IconSize() const { return m_iconSize; }
  int ExtraHeight() const { return m_extraHeight; }

  void DrawItem(DrawItemStruct& item) override;
  void MeasureItem(MeasureItemStruct& item) override;
  void DeleteItem(DeleteItemStruct& item) override;

  // The record of an item, or nullptr; records are owned by the control.
  const IconItem* ItemRecord(int index) const;
  std::optional<int32_t> RecordKey(quintptr itemData) const override;

 private:
  friend class CIconComboBoxTestApi;

  int m_iconSize = 32;
  int m_extraHeight = 0;
  // Every record handed out as item data, by address.
  std::unordered_map<quintptr, std::unique_ptr<IconItem>> m_records;
};

// Gives each item an integer index in a cell of its own; the cell's address is the
// item data.
class CIndexComboBox : public ItemRecordComboBox, public ItemRecordOwner {
  Q_OBJECT

 public:
  explicit CIndexComboBox(QWidget* parent = nullptr);
  ~CIndexComboBox() override;

  // Returns the position, or the list's error value (no cell is then kept).
  int AddItem(int32_t index, const char* text);
  void DeleteItem(DeleteItemStruct& item) override;
  std::optional<int32_t> RecordKey(quintptr itemData) const override;

  int CellCount() const { return static_cast<int>(m_cells.size()); }

 private:
  std::unordered_map<quintptr, std::unique_ptr<int32_t>> m_cells;
};
