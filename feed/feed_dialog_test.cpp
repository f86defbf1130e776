#include "feed/feed_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QFile>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "feed/live_feed.h"

namespace {

using namespace std::chrono_literals;

class FeedDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_folder.isValid());
    // The user's settings live in the test's folder.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_folder.path());
  }

  QTemporaryDir m_folder;
  LiveFeed m_feed{0ms};
};

// Without saved settings the dialog shows the defaults: off, 127.0.0.1:8700,
// broker port 1883, no warning.
TEST_F(FeedDialogTest, DefaultsWithoutSettings) {
  FeedDialog dialog(m_feed);
  EXPECT_FALSE(dialog.FeedEnabled()->isChecked());
  EXPECT_EQ(dialog.Address()->text(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(dialog.Port()->value(), 8700);
  EXPECT_FALSE(dialog.Address()->isEnabled());
  EXPECT_TRUE(dialog.NetworkWarning()->isHidden());
  EXPECT_FALSE(dialog.BrokerEnabled()->isChecked());
  EXPECT_EQ(dialog.BrokerPort()->value(), 1883);
  EXPECT_FALSE(dialog.BrokerHost()->isEnabled());
  EXPECT_EQ(dialog.PasswordField()->echoMode(), QLineEdit::Password);
}

// Any address but the loopback warns that the network can read the feed.
TEST_F(FeedDialogTest, WarnsForAddressesBeyondThisMachine) {
  FeedDialog dialog(m_feed);
  dialog.FeedEnabled()->setChecked(true);
  struct Case {
    const char* address;
    bool warns;
  };
  for (const Case& c : {Case{"127.0.0.1", false}, Case{"127.0.0.2", false}, Case{"::1", false},
                        Case{"0.0.0.0", true}, Case{"192.168.1.20", true}, Case{"::", true},
                        Case{"not an address", true}}) {
    dialog.Address()->clear();
    QTest::keyClicks(dialog.Address(), QString::fromLatin1(c.address));
    EXPECT_EQ(!dialog.NetworkWarning()->isHidden(), c.warns) << c.address;
  }
}

// OK keeps every field in the user's settings under "feed" and "broker"; the
// password is in none of them, and the local feed starts.
TEST_F(FeedDialogTest, OkKeepsTheSettingsWithoutThePassword) {
  // A port that is free now, for the feed to take.
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const uint16_t port = probe.serverPort();
  probe.close();
  QTimer::singleShot(0, [port] {
    auto* dialog = qobject_cast<FeedDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->FeedEnabled()->setChecked(true);
    dialog->Port()->setValue(port);
    dialog->BrokerEnabled()->setChecked(true);
    dialog->BrokerHost()->setText(QStringLiteral("broker.venue"));
    dialog->BrokerPort()->setValue(8883);
    dialog->Prefix()->setText(QStringLiteral("kelvo/court-1"));
    dialog->User()->setText(QStringLiteral("court1"));
    QTest::keyClicks(dialog->PasswordField(), QStringLiteral("s3cret-pass"));
    dialog->accept();
  });
  ASSERT_TRUE(RunFeedDialog(m_feed, nullptr));

  const LocalFeedSettings feed = LoadLocalFeedSettings();
  EXPECT_TRUE(feed.enabled);
  EXPECT_EQ(feed.address, QStringLiteral("127.0.0.1"));
  EXPECT_EQ(feed.port, port);
  const VenueBrokerSettings broker = LoadBrokerSettings();
  EXPECT_TRUE(broker.enabled);
  EXPECT_EQ(broker.host, QStringLiteral("broker.venue"));
  EXPECT_EQ(broker.port, 8883);
  EXPECT_EQ(broker.prefix, QStringLiteral("kelvo/court-1"));
  EXPECT_EQ(broker.user, QStringLiteral("court1"));
  EXPECT_TRUE(m_feed.Settings().enabled);
  EXPECT_NE(m_feed.Server(), nullptr) << m_feed.StatusText().toStdString();

  // Nothing in the settings folder holds the password.
  QDirIterator files(m_folder.path(), QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile file(files.next());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("s3cret-pass")) << file.fileName().toStdString();
  }
  // Where no secret store answers, the password is kept for this run: the
  // next dialog shows it, and says so.
  FeedDialog again(m_feed);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !again.PasswordField()->text().isEmpty() || !again.PasswordNote()->isHidden(); },
      20000));
  EXPECT_EQ(again.PasswordField()->text(), QStringLiteral("s3cret-pass"));
  if (!again.PasswordNote()->isHidden()) {
    EXPECT_TRUE(again.PasswordNote()->text().contains(QStringLiteral("for this run only")));
  }
}

}  // namespace

namespace {

// The command line's ADDRESS:PORT.
TEST(FeedEndpointTest, ParsesAddressAndPort) {
  struct Case {
    const char* text;
    bool ok;
    const char* address;
    uint16_t port;
  };
  const Case cases[] = {
      {"127.0.0.1:8700", true, "127.0.0.1", 8700},
      {"0.0.0.0:1", true, "0.0.0.0", 1},
      {"[::1]:8700", true, "::1", 8700},
      {"127.0.0.1:65535", true, "127.0.0.1", 65535},
      {"127.0.0.1:0", false, "", 0},
      {"127.0.0.1:65536", false, "", 0},
      {"127.0.0.1", false, "", 0},
      {":8700", false, "", 0},
      {"localhost:8700", false, "", 0},
      {"127.0.0.1:87x", false, "", 0},
  };
  for (const Case& c : cases) {
    const FeedEndpoint endpoint = ParseFeedEndpoint(QString::fromLatin1(c.text));
    EXPECT_EQ(endpoint.ok, c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(endpoint.address, QString::fromLatin1(c.address)) << c.text;
    EXPECT_EQ(endpoint.port, c.port) << c.text;
  }
}

}  // namespace
