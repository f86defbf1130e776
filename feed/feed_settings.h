#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

// What the operator chose in "Live feed…", kept in the user's settings (the
// ini file "feed" of the user's Kelvo settings, groups "feed" and "broker").
// The broker's password is not among them: it lives in the desktop's secret
// store (see BrokerPassword).

inline constexpr uint16_t kDefaultFeedPort = 8700;
inline constexpr uint16_t kDefaultBrokerPort = 1883;

struct LocalFeedSettings {
  bool enabled = false;
  QString address = QStringLiteral("127.0.0.1");
  uint16_t port = kDefaultFeedPort;
};

struct VenueBrokerSettings {
  bool enabled = false;
  QString host;
  uint16_t port = kDefaultBrokerPort;
  QString prefix;  // the topics are <prefix>/state and <prefix>/status
  QString user;
};

[[nodiscard]] LocalFeedSettings LoadLocalFeedSettings();
void SaveLocalFeedSettings(const LocalFeedSettings& settings);
[[nodiscard]] VenueBrokerSettings LoadBrokerSettings();
void SaveBrokerSettings(const VenueBrokerSettings& settings);

// Whether a listen address keeps the feed on this machine (127.0.0.0/8, ::1).
// Anything else, "0.0.0.0" in particular, lets the network read it.
[[nodiscard]] bool IsLocalOnlyAddress(const QString& address);

// "ADDRESS:PORT" of the command line's --feed ("[::1]:8700" for IPv6). None
// (nullopt-like: `ok` false) for anything else.
struct FeedEndpoint {
  bool ok = false;
  QString address;
  uint16_t port = 0;
};
[[nodiscard]] FeedEndpoint ParseFeedEndpoint(const QString& text);

// The broker's password in the desktop's secret store (Secret Service),
// never in a file or a log. Where no store answers, a password is kept in
// memory for this run only, and `kept` says so. Both calls answer later,
// on the caller's thread, through `done`, never by waiting.
namespace BrokerPassword {

struct Result {
  QString password;
  // Empty when the secret store answered; otherwise why the password is kept
  // for this run only (or is missing).
  QString problem;
};

// Reads the stored password (or the one kept for this run).
void Read(QObject* context, std::function<void(const Result&)> done);
// Stores the password (an empty one removes it).
void Write(const QString& password, QObject* context, std::function<void(const Result&)> done);

}  // namespace BrokerPassword

// For the venue broker's publisher: the settings, and the password once the
// secret store has answered (empty when there is none).
void ReadBrokerConfiguration(
    QObject* context,
    std::function<void(const VenueBrokerSettings&, const QString& password)> done);
