#pragma once

#include <QtGlobal>
#include <cstdint>
#include <optional>

// A list control whose items may carry, as item data, the address of a record
// that the control itself handed out and owns, each record beginning with the
// item's 32-bit key (the value that ComboDataRef bindings exchange). The engine
// reads a key only through this interface: item data the control did not hand
// out, such as the plain value of a value/text list or a caption's address,
// names no record and is never followed.
class ItemRecordOwner {
 public:
  virtual ~ItemRecordOwner() = default;

  // The key of the record at `itemData`, or nothing when the control handed
  // out no live record at that address.
  virtual std::optional<int32_t> RecordKey(quintptr itemData) const = 0;
};
