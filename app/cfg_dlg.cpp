#include "app/cfg_dlg.h"

#include "app/accessible_names.h"
#include "app/dialog_resources.h"
#include "app/tick_schedule.h"
#include "panel/panel_config.h"
#include "panel/panel_link.h"
#include "platform/ui/message_box.h"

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

void RunConfiguration(DialogWindow& mainWindow, PanelConfig& config, PanelLink& link) {
  // Held before the sockets close, so the resolver hands none of them back
  // half-way; the link check stops for the same reason.
  link.HoldResolver();
  mainWindow.KillTimer(kLinkTimerId);
  link.CloseAllSockets();
  {
    // The main window owns the dialog, so it stays above it and the main
    // window takes no input while it is open.
    CfgDlg dialog(config, &mainWindow);
    dialog.DoModalCaption(nullptr);
  }
  // The reload below brings back what the file held before a failed save; the
  // operator must know that the edits did not stick (unless the program is
  // ending, when nobody is left to answer a prompt).
  if (!SavePanelConfig(config) && mainWindow.isVisible()) {
    ShowMessageBox(&mainWindow,
                   QStringLiteral("The panel configuration could not be saved in %1.\n"
                                  "The previous configuration stays in use.")
                       .arg(QString::fromLatin1(kPanelConfigFileName)),
                   QStringLiteral("Kelvo"), MessageButtons::Ok, MessageIcon::Warning);
  }
  LoadPanelConfig(config);
  link.ReleaseResolver();
  mainWindow.SetTimer(kLinkTimerId, kLinkTimerMs);
}
