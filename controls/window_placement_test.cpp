#include "controls/window_placement.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include "controls/placement_store.h"

namespace {

constexpr char kSubKey[] = "Software\\Kelvo\\Placement test";
constexpr char kValue[] = "Main window";
// Where the store keeps the value above.
const QString kStoreKey = QStringLiteral("Software/Kelvo/Placement test/Main window");

// Points the per-user store at a temporary folder, so no test writes the
// developer's real settings.
class WindowPlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_folder.isValid());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_folder.path());
    Store().clear();
  }

  static QSettings Store() { return OpenPlacementStore(); }

  // Runs the store writer, a process of its own, on `folder`; its exit code.
  static int WriteFromAnotherProcess(const QString& folder, const char* kind) {
    QProcess writer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Its leaks are none of these tests' business.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    writer.setProcessEnvironment(environment);
    writer.start(QStringLiteral(KELVO_PLACEMENT_STORE_WRITER),
                 {folder, QString::fromLatin1(kSubKey), QString::fromLatin1(kValue),
                  QString::fromLatin1(kind)});
    if (!writer.waitForFinished(-1) || writer.exitStatus() != QProcess::NormalExit) return -1;
    return writer.exitCode();
  }

  static void PutValue(const QVariant& value) {
    QSettings store = Store();
    store.setValue(kStoreKey, value);
    store.sync();
  }

  QTemporaryDir m_folder;
};

// A saved corner is stored as "left,top" text and comes back with the window's
// current size.
TEST_F(WindowPlacementTest, SavesCornerAsTextAndRestoresIt) {
  QWidget window;
  window.setGeometry(-8, 120, 200, 100);
  EXPECT_EQ(SaveWindowPos(kSubKey, kValue, &window), 0);

  const QVariant stored = Store().value(kStoreKey);
  EXPECT_EQ(stored.metaType().id(), QMetaType::QString);
  EXPECT_EQ(stored.toString(), QStringLiteral("-8,120"));

  window.move(300, 300);
  window.resize(150, 80);
  EXPECT_EQ(RestoreWindowPos(kSubKey, kValue, &window), 1);
  EXPECT_EQ(window.pos(), QPoint(-8, 120));
  EXPECT_EQ(window.size(), QSize(150, 80));
}

// Both text forms share one value.
TEST_F(WindowPlacementTest, EightBitAndSixteenBitFormsShareValues) {
  QWidget window;
  window.move(40, 60);
  SaveWindowPos(u"Software\\Kelvo\\Placement test", u"Main window", &window);
  window.move(0, 0);
  EXPECT_EQ(RestoreWindowPos(kSubKey, kValue, &window), 1);
  EXPECT_EQ(window.pos(), QPoint(40, 60));

  window.move(70, 90);
  SaveWindowPos(kSubKey, kValue, &window);
  window.move(0, 0);
  EXPECT_EQ(RestoreWindowPos(u"Software\\Kelvo\\Placement test", u"Main window", &window), 1);
  EXPECT_EQ(window.pos(), QPoint(70, 90));
}

// What a stored text restores to, in either text form. The screen of the
// offscreen platform starts at 0,0.
TEST_F(WindowPlacementTest, RestoresTextValuesAsScanned) {
  struct Case {
    const char* text;
    int result8;   // 8-bit form
    int result16;  // 16-bit form
    QPoint moved;  // where a successful restore puts the window
  };
  const QString padded98 = QStringLiteral("5,7") + QString(95, QLatin1Char(' '));
  const QString padded48 = QStringLiteral("5,7") + QString(45, QLatin1Char(' '));
  const QByteArray long98 = padded98.toLatin1();
  const QByteArray long99 = (padded98 + QLatin1Char(' ')).toLatin1();
  const QByteArray long48 = padded48.toLatin1();
  const QByteArray long49 = (padded48 + QLatin1Char(' ')).toLatin1();
  const Case cases[] = {
      {"-8,120", 1, 1, {-8, 120}},
      {"300", 1, 1, {300, 0}},    // one number, no comma: top 0
      {"10,abc", 1, 1, {10, 0}},  // an unreadable number stays 0
      {"abc", 1, 1, {0, 0}},
      {" 5, 7", 1, 1, {5, 7}},  // white space before each number
      {"5 ,7", 1, 1, {5, 0}},   // the comma must follow the number
      {"+12,-3", 1, 1, {12, -3}},
      {"100000,100000", 0, 0, {}},  // on no screen
      {"-5000,10", 0, 0, {}},
      {long98.constData(), 1, 0, {5, 7}},  // 99 bytes with its zero: 8-bit only
      {long99.constData(), 0, 0, {}},
      {long48.constData(), 1, 1, {5, 7}},  // 98 bytes as 16-bit text
      {long49.constData(), 1, 0, {5, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PutValue(QString::fromLatin1(c.text));
    QWidget window;
    window.setGeometry(50, 50, 100, 60);

    EXPECT_EQ(RestoreWindowPos(kSubKey, kValue, &window), c.result8);
    EXPECT_EQ(window.pos(), c.result8 ? c.moved : QPoint(50, 50));
    EXPECT_EQ(window.size(), QSize(100, 60));

    window.move(50, 50);
    EXPECT_EQ(RestoreWindowPos(u"Software\\Kelvo\\Placement test", u"Main window", &window),
              c.result16);
    EXPECT_EQ(window.pos(), c.result16 ? c.moved : QPoint(50, 50));
  }
}

// Values that are not text, and missing values, leave the window alone.
TEST_F(WindowPlacementTest, IgnoresOtherTypesAndMissingValues) {
  const QVariant values[] = {
      QVariant(42),
      QVariant(QByteArray("10,20")),
      QVariant(QStringList{QStringLiteral("10"), QStringLiteral("20")}),
      QVariant(QPoint(10, 20)),
  };
  for (const QVariant& value : values) {
    SCOPED_TRACE(value.metaType().name());
    PutValue(value);
    QWidget window;
    window.move(50, 50);
    EXPECT_EQ(RestoreWindowPos(kSubKey, kValue, &window), 0);
    EXPECT_EQ(window.pos(), QPoint(50, 50));
  }

  QWidget window;
  window.move(50, 50);
  EXPECT_EQ(RestoreWindowPos("Software\\Kelvo\\Nothing here", kValue, &window), 0);
  EXPECT_EQ(RestoreWindowPos(kSubKey, "Other window", &window), 0);
  EXPECT_EQ(window.pos(), QPoint(50, 50));
}

// What another process stored comes back with its type: its position moves the
// window, and a value of another type under the same name, a number above all,
// leaves the window alone, as it does in the process that wrote it.
TEST_F(WindowPlacementTest, ValuesWrittenByAnotherProcessKeepTheirType) {
  struct Case {
    const char* kind;
    int result;
    QPoint moved;
  };
  const Case cases[] = {
      {"window", 1, {-8, 120}}, {"text", 1, {10, 20}},
      {"number", 0, {}},  // as text, 42 would move the window to 42,0
      {"bytes", 0, {}},         {"list", 0, {}},
      {"point", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // A folder of its own for each case: this process never opened its store.
    const QString folder = m_folder.filePath(QString::fromLatin1(c.kind));
    ASSERT_EQ(WriteFromAnotherProcess(folder, c.kind), 0);
    ASSERT_FALSE(QDir(folder).isEmpty());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);

    QWidget window;
    window.setGeometry(50, 50, 100, 60);
    EXPECT_EQ(RestoreWindowPos(kSubKey, kValue, &window), c.result);
    EXPECT_EQ(window.pos(), c.result ? c.moved : QPoint(50, 50));
  }
}

// A window partly off the screen is restored while some of it overlaps the
// screen, and refused once none of it does.
TEST_F(WindowPlacementTest, RefusesPositionsOnNoScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  QWidget window;
  window.setGeometry(10, 10, 100, 60);

  PutValue(QStringLiteral("%1,%2").arg(screen.left() - 99).arg(screen.top()));
  EXPECT_EQ(RestoreWindowPos(kSubKey, kValue, &window), 1);
  EXPECT_EQ(window.pos(), QPoint(screen.left() - 99, screen.top()));

  window.move(10, 10);
  PutValue(QStringLiteral("%1,%2").arg(screen.left() - 100).arg(screen.top()));
  EXPECT_EQ(RestoreWindowPos(kSubKey, kValue, &window), 0);
  EXPECT_EQ(window.pos(), QPoint(10, 10));

  PutValue(QStringLiteral("%1,%2").arg(screen.right() + 1).arg(screen.top()));
  EXPECT_EQ(RestoreWindowPos(kSubKey, kValue, &window), 0);
  EXPECT_EQ(window.pos(), QPoint(10, 10));
}

// A child window's value holds screen coordinates, and the child comes back to
// the same place in its parent.
TEST_F(WindowPlacementTest, ChildWindowReturnsToItsPlaceInTheParent) {
  QWidget parent;
  parent.setGeometry(100, 50, 400, 300);
  QWidget child(&parent);
  child.setGeometry(10, 20, 50, 30);

  SaveWindowPos(kSubKey, kValue, &child);
  EXPECT_EQ(Store().value(kStoreKey).toString(), QStringLiteral("110,70"));

  child.move(0, 0);
  EXPECT_EQ(RestoreWindowPos(kSubKey, kValue, &child), 1);
  EXPECT_EQ(child.pos(), QPoint(10, 20));
}

// Sub keys written with either separator name the same place; the value name is
// one name even when it holds a separator.
TEST_F(WindowPlacementTest, SubKeySeparatorsAndValueNames) {
  QWidget window;
  window.move(33, 44);
  SaveWindowPos("Software/Kelvo/Placement test", "Left\\right/pane", &window);
  window.move(0, 0);
  EXPECT_EQ(RestoreWindowPos(kSubKey, "Left\\right/pane", &window), 1);
  EXPECT_EQ(window.pos(), QPoint(33, 44));
  EXPECT_EQ(RestoreWindowPos(kSubKey, "Left", &window), 0);
}

}  // namespace
