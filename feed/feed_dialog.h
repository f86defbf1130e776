#pragma once

#include <QDialog>
#include <QString>

#include "feed/feed_settings.h"

class LiveFeed;
class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// "Live feed…": the local feed (enable, listen address, port) and the venue
// broker (enable, host, port, topic prefix, user name, password). It shows
// the feed's state of the moment and warns when the address lets the network
// read the feed. The password arrives from the secret store after the dialog
// opens; where none answers, the dialog says it is kept for this run only.
class FeedDialog : public QDialog {
  Q_OBJECT

 public:
  // feed must outlive the dialog.
  FeedDialog(LiveFeed& feed, QWidget* parent = nullptr);
  ~FeedDialog() override;

  [[nodiscard]] LocalFeedSettings LocalFeed() const;
  [[nodiscard]] VenueBrokerSettings Broker() const;
  [[nodiscard]] QString Password() const;
  // Whether the operator changed the password field.
  [[nodiscard]] bool PasswordEdited() const { return m_passwordEdited; }

  // Controls, for the tests and the accessibility names.
  QCheckBox* FeedEnabled() const { return m_feedEnabled; }
  QLineEdit* Address() const { return m_address; }
  QSpinBox* Port() const { return m_port; }
  QLabel* NetworkWarning() const { return m_networkWarning; }
  QLabel* Status() const { return m_status; }
  QCheckBox* BrokerEnabled() const { return m_brokerEnabled; }
  QLineEdit* BrokerHost() const { return m_brokerHost; }
  QSpinBox* BrokerPort() const { return m_brokerPort; }
  QLineEdit* Prefix() const { return m_prefix; }
  QLineEdit* User() const { return m_user; }
  QLineEdit* PasswordField() const { return m_password; }
  QLabel* PasswordNote() const { return m_passwordNote; }

 private:
  void Fill(const LocalFeedSettings& feed, const VenueBrokerSettings& broker);
  void UpdateWarning();
  void UpdateEnabling();
  void ShowPassword(const BrokerPassword::Result& result);

  QCheckBox* m_feedEnabled = nullptr;  // all children of this dialog
  QLineEdit* m_address = nullptr;
  QSpinBox* m_port = nullptr;
  QLabel* m_networkWarning = nullptr;
  QLabel* m_status = nullptr;
  QCheckBox* m_brokerEnabled = nullptr;
  QLineEdit* m_brokerHost = nullptr;
  QSpinBox* m_brokerPort = nullptr;
  QLineEdit* m_prefix = nullptr;
  QLineEdit* m_user = nullptr;
  QLineEdit* m_password = nullptr;
  QLabel* m_passwordNote = nullptr;
  bool m_passwordEdited = false;
};

// Runs the dialog; on OK keeps the settings (and the password in the secret
// store) and applies the local feed's. Returns whether OK ended it.
bool RunFeedDialog(LiveFeed& feed, QWidget* parent);
