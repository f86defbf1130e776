#include "app/kelvo_app.h"

#include "app/kelvo_dlg.h"

CKelvoApp::CKelvoApp() : m_records(m_clock) {}

CKelvoApp::~CKelvoApp() = default;

bool CKelvoApp::InitInstance() {
  CKelvoDlg dialog(m_records);
  QObject::connect(&m_termination, &TerminationSignals::requested, &dialog,
                   [&dialog] { dialog.EndOnRequest(); });
  dialog.DoModalCaption(nullptr);
  return false;
}
