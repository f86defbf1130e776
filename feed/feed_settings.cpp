/*
 * Keeps the local feed and broker settings in a per-user INI store, reading each group back with
 * fallbacks for missing or invalid values, and keeps the broker password in the desktop's secret
 * store through QtKeychain jobs. Read and Write do not wait: each starts a job that deletes itself
 * and answers through done when the job's finished signal reaches context. When a write fails, the
 * password goes into process-wide static storage, and every later Read returns that copy with a
 * problem text until a write succeeds. ReadBrokerConfiguration pairs the stored settings with the
 * password read this way.
 */
#include "feed/feed_settings.h"

#include <qt6keychain/keychain.h>
#include <QHostAddress>
#include <QSettings>
#include <QUrl>

namespace {

// Every load and save opens the store anew, so no object holds the file between calls.
QSettings OpenStore() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Kelvo"),
                   QStringLiteral("feed"));
}

// Accepts only an unsigned number from 1 to 65535: a missing key, text, "0", "-1" or "70000" all
// give the fallback, while "8080" gives 8080.
uint16_t PortValue(const QVariant& value, uint16_t fallback) {
  bool ok = false;
  const uint port = value.toUInt(&ok);
  return ok && port > 0 && port <= 65535 ? static_cast<uint16_t>(port) : fallback;
}

const QString kKeychainService = QStringLiteral("Kelvo");
const QString kPasswordKey = QStringLiteral("broker-password");

// The password of this run where no secret store answered.
QString& RunOnlyPassword() {
  // Shared by Read and Write for the whole process; the separate flag lets an empty kept password
  // (a failed delete) still count as kept.
  static QString password;
  return password;
}
bool& HasRunOnlyPassword() {
  static bool has = false;
  return has;
}

// Always a non-empty text, so a caller can tell a kept or missing password from an answer of the
// store.
QString NoStoreProblem(const QKeychain::Job& job) {
  return QStringLiteral("No secret store answered (%1); the password is kept for this run only.")
      .arg(job.errorString());
}

}  // namespace

LocalFeedSettings LoadLocalFeedSettings() {
  QSettings store = OpenStore();
  store.beginGroup(QStringLiteral("feed"));
  LocalFeedSettings settings;
  settings.enabled = store.value(QStringLiteral("enabled"), false).toBool();
  const QString address = store.value(QStringLiteral("address")).toString();
  // A missing key reads as an empty string, which does not parse, so both that and an unparsable
  // address leave the default address in place.
  if (!QHostAddress(address).isNull()) settings.address = address;
  settings.port = PortValue(store.value(QStringLiteral("port")), kDefaultFeedPort);
  return settings;
}

void SaveLocalFeedSettings(const LocalFeedSettings& settings) {
  QSettings store = OpenStore();
  store.beginGroup(QStringLiteral("feed"));
  store.setValue(QStringLiteral("enabled"), settings.enabled);
  store.setValue(QStringLiteral("address"), settings.address);
  store.setValue(QStringLiteral("port"), settings.port);
  store.endGroup();
  // Writes the file before returning, so a load right after sees the new values.
  store.sync();
}

VenueBrokerSettings LoadBrokerSettings() {
  QSettings store = OpenStore();
  store.beginGroup(QStringLiteral("broker"));
  VenueBrokerSettings settings;
  settings.enabled = store.value(QStringLiteral("enabled"), false).toBool();
  settings.host = store.value(QStringLiteral("host")).toString();
  settings.port = PortValue(store.value(QStringLiteral("port")), kDefaultBrokerPort);
  settings.prefix = store.value(QStringLiteral("prefix")).toString();
  settings.user = store.value(QStringLiteral("user")).toString();
  return settings;
}

void SaveBrokerSettings(const VenueBrokerSettings& settings) {
  QSettings store = OpenStore();
  store.beginGroup(QStringLiteral("broker"));
  store.setValue(QStringLiteral("enabled"), settings.enabled);
  store.setValue(QStringLiteral("host"), settings.host);
  store.setValue(QStringLiteral("port"), settings.port);
  store.setValue(QStringLiteral("prefix"), settings.prefix);
  store.setValue(QStringLiteral("user"), settings.user);
  store.endGroup();
  store.sync();
}

bool IsLocalOnlyAddress(const QString& address) {
  const QHostAddress host(address);
  // Text that is not an address counts as not local.
  return !host.isNull() && host.isLoopback();
}

// Splits at the last colon so the colons of an IPv6 address stay in the address: "[::1]:8700"
// splits after "[::1]", the brackets are stripped to "::1", and the port is 8700. No colon or a
// leading one, as in ":8700", gives none.
FeedEndpoint ParseFeedEndpoint(const QString& text) {
  const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
  if (colon <= 0) return {};
  QString address = text.left(colon);
  if (address.startsWith(QLatin1Char('[')) && address.endsWith(QLatin1Char(']')))
    address = address.mid(1, address.size() - 2);
  bool ok = false;
  const uint port = text.mid(colon + 1).toUInt(&ok);
  if (!ok || port == 0 || port > 65535 || QHostAddress(address).isNull()) return {};
  return {true, address, static_cast<uint16_t>(port)};
}

namespace BrokerPassword {

void Read(QObject* context, std::function<void(const Result&)> done) {
  auto* job = new QKeychain::ReadPasswordJob(kKeychainService);
  job->setAutoDelete(true);
  // Never the plain-text fallback: the password stays out of every file.
  job->setInsecureFallback(false);
  job->setKey(kPasswordKey);
  // Tied to context, so done is never called if context is destroyed before the job finishes.
  QObject::connect(job, &QKeychain::Job::finished, context,
                   [done = std::move(done)](QKeychain::Job* finished) {
                     auto* read = static_cast<QKeychain::ReadPasswordJob*>(finished);
                     // A password kept for this run wins even when the store now answers, and the
                     // problem text stays non-empty so the caller still learns it is only kept.
                     if (HasRunOnlyPassword()) {
                       done({RunOnlyPassword(), NoStoreProblem(*read)});
                     } else if (read->error() == QKeychain::NoError) {
                       done({read->textData(), {}});
                     } else if (read->error() == QKeychain::EntryNotFound) {
                       // No entry means no password and no problem.
                       done({{}, {}});
                     } else {
                       done({{}, NoStoreProblem(*read)});
                     }
                   });
  job->start();
}

void Write(const QString& password, QObject* context, std::function<void(const Result&)> done) {
  QKeychain::Job* job = nullptr;
  // An empty password deletes the entry rather than storing an empty one.
  if (password.isEmpty()) {
    job = new QKeychain::DeletePasswordJob(kKeychainService);
  } else {
    auto* write = new QKeychain::WritePasswordJob(kKeychainService);
    write->setTextData(password);
    job = write;
  }
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  job->setKey(kPasswordKey);
  QObject::connect(job, &QKeychain::Job::finished, context,
                   [password, done = std::move(done)](QKeychain::Job* finished) {
                     // Deleting an entry that was never there still counts as stored.
                     const bool stored =
                         finished->error() == QKeychain::NoError ||
                         (password.isEmpty() && finished->error() == QKeychain::EntryNotFound);
                     if (stored) {
                       // Success drops the kept copy, so later reads go back to the store.
                       HasRunOnlyPassword() = false;
                       RunOnlyPassword().clear();
                       done({password, {}});
                       return;
                     }
                     // On failure the password, even an empty one, is kept in memory, and done
                     // still receives it so the caller can use it this run.
                     HasRunOnlyPassword() = true;
                     RunOnlyPassword() = password;
                     done({password, NoStoreProblem(*finished)});
                   });
  job->start();
}

}  // namespace BrokerPassword

void ReadBrokerConfiguration(
    QObject* context,
    std::function<void(const VenueBrokerSettings&, const QString& password)> done) {
  // Loaded at once and captured by value; only the password waits for the store, and its problem
  // text is dropped.
  const VenueBrokerSettings settings = LoadBrokerSettings();
  BrokerPassword::Read(context,
                       [settings, done = std::move(done)](const BrokerPassword::Result& result) {
                         done(settings, result.password);
                       });
}
