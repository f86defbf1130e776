#include "app/cfg_dlg.h"

#include "app/accessible_names.h"
#include "app/dialog_resources.h"
#include "panel/panel_config.h"
#include "panel/panel_link.h"

CfgDlg::CfgDlg(PanelConfig& config, QWidget* parent)
    : MyCDialog(kConfigDialogTemplate, parent), m_config(config) {}

CfgDlg::~CfgDlg() = default;

bool CfgDlg::OnInitDialog() {
  MyCDialog::OnInitDialog();
  NameConfigDialogControls(*this);
  for (int r = 0; r < kPanelCount; ++r) {
    PanelEntry& entry = m_config.entries[r];
    BindCheck(KelvoIds::kPanelEnableBase + r, &entry.enable);
    BindEditText(KelvoIds::kPanelAddressBase + r, entry.address, static_cast<int>(kAddressSize));
    BindEditText(KelvoIds::kPanelPortsBase + r, entry.ports, static_cast<int>(kPortsTextSize));
  }
  Exchange(DdxSave::kToControls, 0);
  return true;
}

bool RunConfiguration(QWidget* owner, PanelConfig& config, PanelLink& link) {
  const PanelLink::Suspension suspension(link);
  {
    // The main window owns the dialog, so it stays above it and the main
    // window takes no input while it is open.
    CfgDlg dialog(config, owner);
    dialog.DoModalCaption(nullptr);
  }
  const bool saved = SavePanelConfig(config);
  LoadPanelConfig(config);
  return saved;
}
