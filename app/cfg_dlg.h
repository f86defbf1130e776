#pragma once

#include "ddx/my_dialog.h"

struct PanelConfig;
class QWidget;
class PanelLink;

// The configuration dialog: four panel rows (enable, network address, port
// list) bound straight to the panel configuration. Every edit lands in the
// record as it is typed; the dialog keeps no copy and checks nothing, so
// however it is closed (OK, Esc, the close box) the edits stand.
class CfgDlg : public MyCDialog {
 public:
  // config must outlive the dialog.
  CfgDlg(PanelConfig& config, QWidget* parent);
  ~CfgDlg() override;

 protected:
  bool OnInitDialog() override;

 private:
  PanelConfig& m_config;
};

// The configuration run from the main window's menu. The link stands still
// while the dialog is open (resolver held, every socket closed), then the
// configuration is saved, read back (which rebuilds the port slots) and the
// link starts over from scratch. The caller stops its own link check around
// the run; its display tick keeps running, so the clock display stays live.
// Returns whether the save succeeded: after a failed one the reload brought
// back the previous configuration.
bool RunConfiguration(QWidget* owner, PanelConfig& config, PanelLink& link);
