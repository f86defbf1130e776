// The running program on a venue broker: its match reaches a real mosquitto,
// survives a broker restart, and a kill -9 leaves "offline" by the last will.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>

#include <gtest/gtest.h>

#include "broker/test_broker.h"
#include "match/match_file.h"
#include "match/match_state.h"
#include "tests/e2e/program_files.h"
#include "tests/support/test_panel_server.h"

namespace {

constexpr char kPrefix[] = "kelvo/court-1";

// The newest state document on the subscriber's <prefix>/state, if any.
QJsonObject NewestState(const TestSubscriber::Messages& messages) {
  const auto states = OnTopic(messages, std::string(kPrefix) + "/state");
  if (states.empty()) return {};
  return QJsonDocument::fromJson(QByteArray::fromStdString(states.back().payload)).object();
}

int ScoreOf(const QJsonObject& state, int team) {
  return state.value(QStringLiteral("teams"))
      .toArray()
      .at(team)
      .toObject()
      .value(QStringLiteral("score"))
      .toInt(-1);
}

bool LastStatusIs(const TestSubscriber::Messages& messages, const char* status) {
  const auto statuses = OnTopic(messages, std::string(kPrefix) + "/status");
  return !statuses.empty() && statuses.back().payload == status;
}

class BrokerProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (TestBroker::Program().isEmpty()) GTEST_SKIP() << "mosquitto is not installed";
    ASSERT_TRUE(m_folder.isValid());
    ASSERT_TRUE(m_panel.Listen());
    m_previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_folder.path()));
    ASSERT_TRUE(SaveOnePanelConfig(m_panel.Port()));
    MatchState state{};
    SetTeamName(state.team1, "Home");
    SetTeamName(state.team2, "Away");
    state.score1 = 4;
    state.score2 = 1;
    ASSERT_TRUE(SaveMatchState(state));
  }
  void TearDown() override {
    if (m_program.state() != QProcess::NotRunning) {
      m_program.kill();
      m_program.waitForFinished(5000);
    }
    if (!m_previous.isEmpty()) QDir::setCurrent(m_previous);
  }

  // The broker as the operator would choose it in "Live feed…", in the
  // program's own settings file.
  void ChooseBroker(uint16_t port) {
    const QString folder = m_folder.filePath(QStringLiteral("config/Kelvo"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile settings(folder + QStringLiteral("/feed.ini"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(QStringLiteral("[broker]\nenabled=true\nhost=127.0.0.1\nport=%1\nprefix=%2\n")
                       .arg(port)
                       .arg(QLatin1String(kPrefix))
                       .toUtf8());
  }

  void StartProgram() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_folder.filePath(QStringLiteral("config")));
    m_program.setProcessEnvironment(env);
    m_program.setWorkingDirectory(m_folder.path());
    m_program.setProcessChannelMode(QProcess::ForwardedChannels);
    m_program.start(QStringLiteral(KELVO_PROGRAM_PATH), {});
    ASSERT_TRUE(m_program.waitForStarted(10000));
  }

  QTemporaryDir m_folder;
  TestPanelServer m_panel;
  QString m_previous;
  QProcess m_program;
};

TEST_F(BrokerProgramTest, MatchReachesTheBrokerAndAKillLeavesOffline) {
  TestBroker::Options options;
  options.persistence = true;
  TestBroker broker(options);
  ASSERT_TRUE(broker.Start()) << broker.Problem().toStdString();
  ChooseBroker(broker.Port());
  StartProgram();

  {
    TestSubscriber wall(broker.Port(), std::string(kPrefix) + "/#");
    ASSERT_TRUE(wall.WaitSubscribed());
    ASSERT_TRUE(wall.WaitFor([](const TestSubscriber::Messages& messages) {
      const QJsonObject state = NewestState(messages);
      return ScoreOf(state, 0) == 4 && ScoreOf(state, 1) == 1 && LastStatusIs(messages, "online");
    }));
  }

  // A restarted broker (its retained messages kept on disk) has the match
  // again, and the program comes back to it by itself.
  broker.Stop();
  ASSERT_TRUE(broker.Start()) << broker.Problem().toStdString();
  {
    TestSubscriber wall(broker.Port(), std::string(kPrefix) + "/#");
    ASSERT_TRUE(wall.WaitSubscribed());
    ASSERT_TRUE(wall.WaitFor([](const TestSubscriber::Messages& messages) {
      return ScoreOf(NewestState(messages), 0) == 4 && LastStatusIs(messages, "online");
    }));
  }
  // The program's own second connection: its last will is on this broker now.
  ASSERT_TRUE(
      broker.WaitForLogLine(QStringLiteral(R"(as kelvo-[0-9a-f]+ [\s\S]*as kelvo-[0-9a-f]+ )")));

  // Killed outright, the program says nothing; the broker says "offline" for
  // it, and keeps saying it to whoever comes later.
  m_program.kill();
  ASSERT_TRUE(m_program.waitForFinished(10000));
  TestSubscriber later(broker.Port(), std::string(kPrefix) + "/status");
  ASSERT_TRUE(later.WaitSubscribed());
  ASSERT_TRUE(later.WaitFor([](const TestSubscriber::Messages& messages) {
    return LastStatusIs(messages, "offline") && messages.back().retained;
  }));
}

}  // namespace
