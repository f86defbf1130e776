#include "app/kelvo_app.h"

#include "app/kelvo_dlg.h"
#include "match/atomic_file.h"
#include "match/match_file.h"
#include "panel/panel_config.h"

CKelvoApp::CKelvoApp() : m_records(m_clock) {}

CKelvoApp::~CKelvoApp() = default;

bool CKelvoApp::InitInstance() {
  // A save cut short by a crash in an earlier run leaves its temporary file.
  for (const char* file : {kMatchStateFileName, kPanelConfigFileName}) RemoveStaleTemporaries(file);
  CKelvoDlg dialog(m_records);
  QObject::connect(&m_termination, &TerminationSignals::requested, &dialog,
                   [&dialog] { dialog.EndOnRequest(); });
  dialog.DoModalCaption(nullptr);
  return false;
}
