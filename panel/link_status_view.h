#pragma once

#include <cstdint>

// How well the configured port slots are reached.
enum class LinkLevel : int32_t {
  None = 0,     // no configured slot, or none of them connected
  Partial = 1,  // at least one connected, not all
  Full = 2,     // every configured slot connected
};

// What the link shows of itself: the main window implements it, with the
// link's title text for the level and an icon of its own choosing.
class LinkStatusView {
 public:
  virtual ~LinkStatusView() = default;
  // Called by the link check when the level differs from the one last shown.
  virtual void ShowLinkLevel(LinkLevel level) = 0;
};
