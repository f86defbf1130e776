#pragma once

// What the link status shows of itself: the main window implements it.
class LinkStatusView {
 public:
  virtual ~LinkStatusView() = default;
  // The window title for a new link level.
  virtual void SetLinkTitle(const char* title) = 0;
  // The status icon for a new link level (an icon resource number).
  virtual void SetLinkIcon(int iconId) = 0;
  // Set on every narrow-text tooltip request: the widest line in pixels before
  // the tip breaks it, and how long the tip stays up.
  virtual void SetToolTipLimits(int maxWidth, int autoPopMs) = 0;
};
