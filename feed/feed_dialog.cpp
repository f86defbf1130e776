/*
 * Builds a modal editor for two groups of feed settings, the local HTTP/WebSocket listener and the
 * venue MQTT broker, and hands the results to RunFeedDialog. The constructor lays out the widgets,
 * fills them through Fill, and only then wires the signals that keep the network warning and the
 * field enabling current. The broker password arrives later through BrokerPassword::Read.
 * m_passwordEdited decides whether that answer replaces the field and whether RunFeedDialog writes
 * the password back.
 */
#include "feed/feed_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "feed/live_feed.h"

namespace {

// Both port fields use this range, so the value read back always fits uint16_t and port 0 cannot
// be entered.
QSpinBox* PortBox(QWidget* parent) {
  auto* box = new QSpinBox(parent);
  box->setRange(1, 65535);
  return box;
}

}  // namespace

FeedDialog::FeedDialog(LiveFeed& feed, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Live feed"));
  auto* layout = new QVBoxLayout(this);

  auto* local = new QGroupBox(QStringLiteral("Local feed (HTTP and WebSocket)"), this);
  auto* localForm = new QFormLayout(local);
  m_feedEnabled = new QCheckBox(QStringLiteral("&Enable the live feed"), local);
  m_address = new QLineEdit(local);
  m_port = PortBox(local);
  m_networkWarning = new QLabel(
      QStringLiteral("This address lets the network read the feed: anyone who reaches this "
                     "machine sees the match."),
      local);
  m_networkWarning->setWordWrap(true);
  m_status = new QLabel(feed.StatusText(), local);
  m_status->setWordWrap(true);
  localForm->addRow(m_feedEnabled);
  localForm->addRow(QStringLiteral("Listen &address:"), m_address);
  localForm->addRow(QStringLiteral("&Port:"), m_port);
  localForm->addRow(m_networkWarning);
  localForm->addRow(m_status);
  layout->addWidget(local);

  auto* broker = new QGroupBox(QStringLiteral("Venue broker (MQTT)"), this);
  auto* brokerForm = new QFormLayout(broker);
  m_brokerEnabled = new QCheckBox(QStringLiteral("P&ublish to the venue's broker"), broker);
  m_brokerHost = new QLineEdit(broker);
  m_brokerPort = PortBox(broker);
  m_prefix = new QLineEdit(broker);
  m_prefix->setPlaceholderText(QStringLiteral("kelvo/court-1"));
  m_user = new QLineEdit(broker);
  m_password = new QLineEdit(broker);
  m_password->setEchoMode(QLineEdit::Password);
  m_passwordNote = new QLabel(broker);
  m_passwordNote->setWordWrap(true);
  m_passwordNote->hide();
  brokerForm->addRow(m_brokerEnabled);
  brokerForm->addRow(QStringLiteral("&Host:"), m_brokerHost);
  brokerForm->addRow(QStringLiteral("P&ort:"), m_brokerPort);
  brokerForm->addRow(QStringLiteral("&Topic prefix:"), m_prefix);
  brokerForm->addRow(QStringLiteral("User &name:"), m_user);
  brokerForm->addRow(QStringLiteral("Pa&ssword:"), m_password);
  brokerForm->addRow(m_passwordNote);
  layout->addWidget(broker);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // While the feed is enabled, its running settings are shown instead of the saved ones. Fill runs
  // before the connects below, so its setText and setChecked calls reach no slot, and Fill
  // refreshes the warning and the enabling itself.
  Fill(feed.Settings().enabled ? feed.Settings() : LoadLocalFeedSettings(), LoadBrokerSettings());
  connect(m_address, &QLineEdit::textChanged, this, &FeedDialog::UpdateWarning);
  connect(m_feedEnabled, &QCheckBox::toggled, this, &FeedDialog::UpdateEnabling);
  connect(m_brokerEnabled, &QCheckBox::toggled, this, &FeedDialog::UpdateEnabling);
  // textEdited fires only for typing, not for setText, so the stored password put in by
  // ShowPassword leaves the flag false.
  connect(m_password, &QLineEdit::textEdited, this, [this] { m_passwordEdited = true; });
  connect(&feed, &LiveFeed::statusChanged, m_status, &QLabel::setText);
  // The result comes back through the callback, which hands it to ShowPassword; until then the
  // password field stays empty.
  BrokerPassword::Read(this,
                       [this](const BrokerPassword::Result& result) { ShowPassword(result); });
}

FeedDialog::~FeedDialog() = default;

void FeedDialog::Fill(const LocalFeedSettings& feed, const VenueBrokerSettings& broker) {
  m_feedEnabled->setChecked(feed.enabled);
  m_address->setText(feed.address);
  m_port->setValue(feed.port);
  m_brokerEnabled->setChecked(broker.enabled);
  m_brokerHost->setText(broker.host);
  m_brokerPort->setValue(broker.port);
  m_prefix->setText(broker.prefix);
  m_user->setText(broker.user);
  UpdateWarning();
  UpdateEnabling();
}

void FeedDialog::UpdateWarning() {
  const QString address = m_address->text().trimmed();
  m_networkWarning->setVisible(!IsLocalOnlyAddress(address));
  // Text that does not parse as an IP address, such as a host name, gets its own message instead
  // of the network one; LocalFeed will not keep such text.
  if (QHostAddress(address).isNull())
    m_networkWarning->setText(QStringLiteral("\"%1\" is not an IP address.").arg(address));
  else
    m_networkWarning->setText(
        QStringLiteral("This address lets the network read the feed: anyone who reaches this "
                       "machine sees the match."));
}

void FeedDialog::UpdateEnabling() {
  const bool feed = m_feedEnabled->isChecked();
  m_address->setEnabled(feed);
  m_port->setEnabled(feed);
  const bool broker = m_brokerEnabled->isChecked();
  // The password field follows the broker checkbox too, so a password can be typed only while
  // publishing is checked.
  for (QWidget* field :
       std::initializer_list<QWidget*>{m_brokerHost, m_brokerPort, m_prefix, m_user, m_password})
    field->setEnabled(broker);
}

void FeedDialog::ShowPassword(const BrokerPassword::Result& result) {
  // What the operator typed meanwhile wins over what the store held.
  if (!m_passwordEdited) {
    // Blocks the field's signals while the stored password is put in, so its textChanged reaches
    // no receiver.
    const QSignalBlocker blocker(m_password);
    m_password->setText(result.password);
  }
  // An empty problem hides the note, and a non-empty one shows it.
  m_passwordNote->setText(result.problem);
  m_passwordNote->setVisible(!result.problem.isEmpty());
}

LocalFeedSettings FeedDialog::LocalFeed() const {
  LocalFeedSettings settings;
  settings.enabled = m_feedEnabled->isChecked();
  const QString address = m_address->text().trimmed();
  // An address that does not parse leaves the LocalFeedSettings default in place, so unparsable
  // text is never saved.
  if (!QHostAddress(address).isNull()) settings.address = address;
  // The cast cannot truncate, because PortBox limits the value to 1 through 65535.
  settings.port = static_cast<uint16_t>(m_port->value());
  return settings;
}

VenueBrokerSettings FeedDialog::Broker() const {
  VenueBrokerSettings settings;
  settings.enabled = m_brokerEnabled->isChecked();
  settings.host = m_brokerHost->text().trimmed();
  settings.port = static_cast<uint16_t>(m_brokerPort->value());
  settings.prefix = m_prefix->text().trimmed();
  // Host and prefix lose surrounding spaces; the user name is kept exactly as typed.
  settings.user = m_user->text();
  return settings;
}

QString FeedDialog::Password() const { return m_password->text(); }

bool RunFeedDialog(LiveFeed& feed, QWidget* parent) {
  FeedDialog dialog(feed, parent);
  // Cancel or closing the window saves nothing and leaves the feed as it was.
  if (dialog.exec() != QDialog::Accepted) return false;
  const LocalFeedSettings local = dialog.LocalFeed();
  SaveLocalFeedSettings(local);
  SaveBrokerSettings(dialog.Broker());
  // An untouched password field is not written back, so a password read from the store is not
  // rewritten.
  if (dialog.PasswordEdited()) {
    // The log names where the password went, never the password.
    QPointer<LiveFeed> target(&feed);
    BrokerPassword::Write(dialog.Password(), &feed, [target](const BrokerPassword::Result& result) {
      if (!target) return;
      target->Log(result.problem.isEmpty() ? QStringLiteral("broker password stored")
                                           : QStringLiteral("broker password kept for this run "
                                                            "only: no secret store answered"));
      // With a new password, listeners hear of the change only after the write has answered;
      // without one, they hear at once.
      emit target->brokerSettingsChanged();
    });
  } else {
    emit feed.brokerSettingsChanged();
  }
  // The local feed is applied right away, possibly before the password write's callback has run.
  feed.Apply(local);
  return true;
}
