/*
 * Provides combo boxes that attach records to their items and paint items through overridable
 * DrawItem and MeasureItem hooks. ItemRecordComboBox calls DeleteItem for each row before the
 * model removes or resets it, so subclasses can free what an item's data points to.
 * OwnerDrawComboBox installs a delegate that routes list painting and sizing to those hooks,
 * caches each new row's measured size, and paints the closed field itself. CIconComboBox and
 * CIndexComboBox own heap records keyed by address, store that address as the item data, and drop
 * a record when its row is deleted.
 */
#include "controls/combo_boxes.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <algorithm>
#include <type_traits>

#include "controls/combo_list.h"
#include "platform/ui/ansi_text.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog_template.h"

// The data-exchange engine reads an item's value as the 32-bit number at the
// address in its item data.
static_assert(std::is_standard_layout_v<IconItem>);
// Together these make a record's address equal to that of its data field, so the item data stored
// by AddItem also points at the record's 32-bit value.
static_assert(offsetof(IconItem, data) == 0);

namespace {

// Pixels the selection field adds around its item height (the frame of the field).
constexpr int kFieldFrame = 6;
// The largest item height the list accepts.
constexpr int kMaxItemHeight = 255;

// Hands the list's items to the combo box's own DrawItem and MeasureItem.
class OwnerDrawDelegate : public QAbstractItemDelegate {
 public:
  explicit OwnerDrawDelegate(OwnerDrawComboBox* combo)
      : QAbstractItemDelegate(combo), m_combo(combo) {}

  // Saves and restores the painter, so whatever DrawItem changes does not carry into the next row.
  // Font, text pen and base background are set first as DrawItem's starting state. Only selection
  // and focus are passed on, and the action is always a full draw.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    painter->save();
    painter->setFont(option.font);
    painter->setPen(option.palette.color(QPalette::Text));
    painter->setBackground(option.palette.brush(QPalette::Base));
    DrawItemStruct item;
    item.painter = painter;
    item.rect = option.rect;
    item.itemId = index.row();
    item.itemData = ComboItemData(m_combo, index.row());
    item.itemAction = ODA_DRAWENTIRE;
    if (option.state & QStyle::State_Selected) item.itemState |= ODS_SELECTED;
    if (option.state & QStyle::State_HasFocus) item.itemState |= ODS_FOCUS;
    m_combo->DrawItem(item);
    painter->restore();
  }

  // A size cached by OnRowsInserted wins. A row without one is measured now, starting from the
  // option's width.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QVariant measured = index.data(Qt::SizeHintRole);
    if (measured.isValid()) return measured.toSize();
    MeasureItemStruct item;
    item.itemId = index.row();
    item.itemWidth = option.rect.width();
    item.itemData = ComboItemData(m_combo, index.row());
    m_combo->MeasureItem(item);
    return QSize(item.itemWidth, item.itemHeight);
  }

 private:
  OwnerDrawComboBox* m_combo;  // the owner of this delegate
};

}  // namespace

// ---------------------------------------------------------------------------

ItemRecordComboBox::ItemRecordComboBox(QWidget* parent) : QComboBox(parent) {
  // These are the about-to signals, so ComboItemData can still read the rows' data while
  // DeleteItem runs.
  connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
          &ItemRecordComboBox::OnRowsAboutToBeRemoved);
  connect(model(), &QAbstractItemModel::modelAboutToBeReset, this,
          &ItemRecordComboBox::OnModelAboutToBeReset);
}

ItemRecordComboBox::~ItemRecordComboBox() = default;

int ItemRecordComboBox::AddString(const QString& text) { return AddComboString(this, text); }

// Returns CB_ERR for an index out of range, otherwise the count left: deleting one of three items
// returns 2.
int ItemRecordComboBox::DeleteString(int index) {
  if (index < 0 || index >= count()) return CB_ERR;
  removeItem(index);
  return count();
}

void ItemRecordComboBox::ResetContent() { clear(); }

// The base keeps nothing per item, so there is nothing to release.
void ItemRecordComboBox::DeleteItem(DeleteItemStruct&) {}

void ItemRecordComboBox::OnRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last) {
  // Only top-level rows are items of the combo box; rows under a parent are skipped.
  if (parent.isValid()) return;
  for (int row = first; row <= last; ++row) {
    DeleteItemStruct item{row, ComboItemData(this, row)};
    DeleteItem(item);
  }
}

// A model reset drops every row without rowsAboutToBeRemoved, so each row is reported here while
// its data is still readable.
void ItemRecordComboBox::OnModelAboutToBeReset() {
  for (int row = 0; row < count(); ++row) {
    DeleteItemStruct item{row, ComboItemData(this, row)};
    DeleteItem(item);
  }
}

// ---------------------------------------------------------------------------

OwnerDrawComboBox::OwnerDrawComboBox(QWidget* parent) : ItemRecordComboBox(parent) {
  // The delegate is parented to this box and is deleted with it.
  setItemDelegate(new OwnerDrawDelegate(this));
  connect(model(), &QAbstractItemModel::rowsInserted, this, &OwnerDrawComboBox::OnRowsInserted);
}

OwnerDrawComboBox::~OwnerDrawComboBox() = default;

void OwnerDrawComboBox::DrawItem(DrawItemStruct&) {}

void OwnerDrawComboBox::MeasureItem(MeasureItemStruct& item) {
  // Font height plus two pixels: a 13-pixel font gives 15.
  item.itemHeight = fontMetrics().height() + 2;
}

// Heights from 1 to 255 are accepted. Any other value returns CB_ERR and changes nothing. The box
// becomes height plus kFieldFrame, so 18 gives 24 pixels. updateGeometry makes layouts ask
// sizeHint again, and resize covers a box outside a layout.
int OwnerDrawComboBox::SetFieldHeight(int height) {
  if (height < 1 || height > kMaxItemHeight) return CB_ERR;
  m_fieldHeight = height;
  updateGeometry();
  resize(width(), height + kFieldFrame);
  return 0;
}

QSize OwnerDrawComboBox::sizeHint() const {
  QSize size = QComboBox::sizeHint();
  // Only the height is overridden, and only once SetFieldHeight has set one; the style keeps the
  // width.
  if (m_fieldHeight > 0) size.setHeight(m_fieldHeight + kFieldFrame);
  return size;
}

QSize OwnerDrawComboBox::minimumSizeHint() const {
  QSize size = QComboBox::minimumSizeHint();
  if (m_fieldHeight > 0) size.setHeight(m_fieldHeight + kFieldFrame);
  return size;
}

// Each row is measured once, when it is inserted, at the box's width at that moment. Later changes
// to what MeasureItem uses do not re-measure existing rows.
void OwnerDrawComboBox::OnRowsInserted(const QModelIndex& parent, int first, int last) {
  if (parent.isValid()) return;
  for (int row = first; row <= last; ++row) {
    MeasureItemStruct item;
    item.itemId = row;
    item.itemWidth = width();
    item.itemData = ComboItemData(this, row);
    MeasureItem(item);
    setItemData(row, QSize(item.itemWidth, item.itemHeight), Qt::SizeHintRole);
  }
}

void OwnerDrawComboBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  // The frame and the arrow come from the style; the item is ours.
  option.currentText.clear();
  option.currentIcon = QIcon();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  // An editable box shows its line edit in the field, so no item is drawn over it.
  if (isEditable()) return;

  const QRect field =
      style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  painter.save();
  painter.setClipRect(field);
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::Text));
  painter.setBackground(palette().brush(QPalette::Base));
  DrawItemStruct item;
  item.painter = &painter;
  item.rect = field;
  item.itemId = currentIndex();
  // With no current item, itemId is -1 and itemData is 0.
  item.itemData = item.itemId >= 0 ? ComboItemData(this, item.itemId) : 0;
  item.itemAction = ODA_DRAWENTIRE;
  item.itemState = ODS_COMBOBOXEDIT;
  // The closed field counts as selected only while it has focus and the list is closed.
  if (hasFocus() && !view()->isVisible()) item.itemState |= ODS_SELECTED | ODS_FOCUS;
  DrawItem(item);
  painter.restore();
}

// ---------------------------------------------------------------------------

MyCComboBox::MyCComboBox(QWidget* parent) : OwnerDrawComboBox(parent) {
  // activated fires on a user's choice, not on setCurrentIndex from code.
  connect(this, &QComboBox::activated, this, &MyCComboBox::OnSelChange);
}

MyCComboBox::~MyCComboBox() = default;

void MyCComboBox::DrawItem(DrawItemStruct& item) {
  QPainter& painter = *item.painter;
  const QPen oldPen = painter.pen();
  const QBrush oldBackground = painter.background();
  if (item.itemState & ODS_SELECTED) {
    painter.setPen(palette().color(QPalette::HighlightedText));
    painter.setBackground(palette().brush(QPalette::Highlight));
    painter.fillRect(item.rect, palette().color(QPalette::Highlight));
  } else {
    painter.fillRect(item.rect, oldBackground.color());
  }
  // Zero data draws the item's own text left-aligned with a 2-pixel indent. Other data is read as
  // the address of 8-bit, zero-terminated text and drawn centred.
  if (item.itemData == 0) {
    const QString text =
        item.itemId >= 0 && item.itemId < count() ? itemText(item.itemId) : QString();
    painter.drawText(item.rect.adjusted(2, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                     text);
  } else {
    painter.drawText(item.rect, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                     AnsiToQString(reinterpret_cast<const char*>(item.itemData)));
  }
  painter.setPen(oldPen);
  painter.setBackground(oldBackground);
}

// Selects the first "..." in the chosen text. Example: in "Save as..." the dots start at byte 7,
// so 7 to 10 is selected.
void MyCComboBox::OnSelChange() {
  const int selection = currentIndex();
  if (selection < 0) return;
  // Offsets count the bytes of the 8-bit text, one per character in Windows-1250.
  const qsizetype at = QStringToAnsi(itemText(selection)).indexOf("...");
  if (at < 0) return;
  const int start = static_cast<int>(at);
  // Posted: the list sets the edit field's text after this handler has run.
  QMetaObject::invokeMethod(
      this, [this, start] { SetEditSel(start, start + 3); }, Qt::QueuedConnection);
}

// Returns CB_ERR without a line edit, otherwise 1. A negative start clears the selection, and a
// negative end runs to the end of the text. Example: with 10 characters, start 7 and end 12 select
// 7 to 10.
int MyCComboBox::SetEditSel(int start, int end) {
  QLineEdit* edit = lineEdit();
  if (!edit) return CB_ERR;
  if (start < 0) {
    edit->deselect();
  } else {
    const int length = static_cast<int>(edit->text().size());
    const int first = std::min(start, length);
    const int last = end < 0 ? length : std::clamp(end, first, length);
    edit->setSelection(first, last - first);
  }
  return 1;
}

// ---------------------------------------------------------------------------

CIconComboBox::CIconComboBox(QWidget* parent) : OwnerDrawComboBox(parent) {
  // Field height is the icon size plus one pixel above and one below.
  SetFieldHeight(m_iconSize + 2);
}

CIconComboBox::~CIconComboBox() {
  // Items still in the list when the control goes: their records go with it.
  m_records.clear();
}

// The record's own address is both its key in m_records and the item's data. Only the low 16 bits
// of iconId choose the resource. If AddString fails, the record is released and the error is
// returned.
int CIconComboBox::AddItem(int32_t data, uint32_t iconId, const char* text) {
  auto record = std::make_unique<IconItem>();
  record->data = data;
  record->iconId = static_cast<int32_t>(iconId);
  record->text = QByteArray(text ? text : "");
  // A copy of the resource at this control's icon size, not shared with others.
  const QIcon resource = LoadIconResource(static_cast<int>(iconId & 0xFFFF));
  if (!resource.isNull()) record->icon = QIcon(resource.pixmap(m_iconSize, m_iconSize));

  const int position = AddString(AnsiToQString(text));
  if (position < 0) return position;
  const quintptr address = reinterpret_cast<quintptr>(record.get());
  m_records.emplace(address, std::move(record));
  SetComboItemData(this, position, address);
  return position;
}

int CIconComboBox::SetIconSize(int32_t size, int32_t extraHeight) {
  m_iconSize = size;
  m_extraHeight = extraHeight;
  // Only size sets the field height. extraHeight affects list rows measured after this call.
  return SetFieldHeight(size + 2);
}

void CIconComboBox::MeasureItem(MeasureItemStruct& item) {
  // List rows hold the icon, the extra height and 2 pixels: icon 16 with extra 4 gives 22.
  item.itemHeight = m_iconSize + m_extraHeight + 2;
}

void CIconComboBox::DrawItem(DrawItemStruct& item) {
  QPainter& painter = *item.painter;
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  // Selected rows are filled with the highlight on a full draw or a selection change. Unselected
  // rows are filled white only on a selection change; a full draw keeps the background already
  // there.
  if (selected) {
    if (item.itemAction & (ODA_DRAWENTIRE | ODA_SELECT))
      painter.fillRect(item.rect, palette().color(QPalette::Highlight));
  } else if (item.itemAction & ODA_SELECT) {
    painter.fillRect(item.rect, Qt::white);
  }
  // Zero and CB_ERR are never record addresses, so such items get only the fill.
  if (item.itemData == 0 || item.itemData == static_cast<quintptr>(CB_ERR)) return;
  // Data that is not one of this control's records is drawn as background only.
  const auto found = m_records.find(item.itemData);
  if (found == m_records.end()) return;
  const IconItem& record = *found->second;

  if (!record.icon.isNull())
    record.icon.paint(&painter,
                      QRect(item.rect.left() + 1, item.rect.top() + 1, m_iconSize, m_iconSize));
  painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
  painter.setBackgroundMode(Qt::TransparentMode);
  // Text starts past the icon: one pixel of margin, the icon, six more pixels, and four pixels
  // down.
  const QRect textRect = item.rect.adjusted(m_iconSize + 7, 4, 0, 0);
  painter.drawText(
      textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic,
      AnsiToQString(record.text.constData(), static_cast<std::size_t>(record.text.size())));
}

// Erasing a key that is not in the map changes nothing, so rows whose data is not a record pass
// through.
void CIconComboBox::DeleteItem(DeleteItemStruct& item) {
  m_records.erase(item.itemData);
  OwnerDrawComboBox::DeleteItem(item);
}

// Returns nullptr for an index out of range or for data that is not one of this box's records.
const IconItem* CIconComboBox::ItemRecord(int index) const {
  if (index < 0 || index >= count()) return nullptr;
  const auto found = m_records.find(ComboItemData(this, index));
  return found == m_records.end() ? nullptr : found->second.get();
}

// The data is looked up as a key, never dereferenced, so any value may be passed.
std::optional<int32_t> CIconComboBox::RecordKey(quintptr itemData) const {
  const auto found = m_records.find(itemData);
  if (found == m_records.end()) return std::nullopt;
  return found->second->data;
}

// ---------------------------------------------------------------------------

CIndexComboBox::CIndexComboBox(QWidget* parent) : ItemRecordComboBox(parent) {}

CIndexComboBox::~CIndexComboBox() { m_cells.clear(); }

int CIndexComboBox::AddItem(int32_t index, const char* text) {
  // The string is added before the cell is made, so a failed add allocates nothing.
  const int position = AddString(AnsiToQString(text));
  if (position < 0) return position;
  auto cell = std::make_unique<int32_t>(index);
  const quintptr address = reinterpret_cast<quintptr>(cell.get());
  m_cells.emplace(address, std::move(cell));
  SetComboItemData(this, position, address);
  return position;
}

void CIndexComboBox::DeleteItem(DeleteItemStruct& item) {
  m_cells.erase(item.itemData);
  ItemRecordComboBox::DeleteItem(item);
}

// Returns nullopt for data that is not one of this box's cells.
std::optional<int32_t> CIndexComboBox::RecordKey(quintptr itemData) const {
  const auto found = m_cells.find(itemData);
  if (found == m_cells.end()) return std::nullopt;
  return *found->second;
}
