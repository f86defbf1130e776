/*
 * PanelDisplay draws a score board from the current texts, or from a placeholder of dashes before
 * any texts arrive. ShowPacket decodes a packet and passes only state packets on to ShowTexts.
 * ShowTexts and ShowNoSignal store their value only when it differs from the stored one, then call
 * Changed, which refreshes the accessible description and schedules a repaint. LayOut recomputes
 * every box and font size from the widget's current size on each call. paintEvent draws that
 * layout and, while there is no signal, dims it under a band.
 */
#include "emulator/panel_display.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace {

const QColor kBackground(0x10, 0x10, 0x10);
const QColor kNameColour(0xf0, 0xf0, 0xf0);
const QColor kScoreColour(0xff, 0xb0, 0x00);
const QColor kClockColour(0xff, 0x30, 0x30);
const QColor kNoSignalColour(0xd0, 0xd0, 0xd0);
const QColor kNoSignalBand(0, 0, 0, 200);
// How much of the board shows through while there is no signal.
constexpr double kDimmedOpacity = 0.3;

// Shares of the board's height: a row of names, a row of scores, the clock,
// and the space left between them.
constexpr double kMarginShare = 0.04;
constexpr double kNamesShare = 0.17;
constexpr double kScoresShare = 0.36;
constexpr double kClockShare = 0.37;
constexpr double kNoSignalShare = 0.14;
// Shares of the board's width: the margin at each side and the gap between
// the two teams' columns.
constexpr double kSideShare = 0.03;
constexpr double kColumnGapShare = 0.06;

// Used wherever m_texts is empty: both names are empty, the scores are "-", the clock is "--:--"
// and running is false.
const PanelTexts& Placeholder() {
  static const PanelTexts texts{
      QString(), QString(), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("--:--"),
      false};
  return texts;
}

// When fixed is true this uses the system's fixed-pitch font, which the scores and clock use;
// otherwise it uses the default font. Both are bold.
QFont BoardFont(bool fixed) {
  QFont font = fixed ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
  font.setBold(true);
  return font;
}

// The largest pixel size at which `text` fits `box` in one line; 1 when even
// that does not fit (a board too small to read).
int FittingPixelSize(QFont font, const QString& text, const QSize& box) {
  // Binary search over pixel sizes from 1 to the box height. It assumes that once a size fails to
  // fit, every larger size fails too. The upper middle keeps the loop moving: with low 1 and high
  // 2, middle is 2, and the range then closes to 2 if that size fits or to 1 if it does not. A box
  // of height 0 still gives 1.
  int low = 1;
  int high = std::max(1, box.height());
  while (low < high) {
    const int middle = (low + high + 1) / 2;
    font.setPixelSize(middle);
    const QFontMetrics metrics(font);
    if (metrics.height() <= box.height() && metrics.horizontalAdvance(text) <= box.width())
      low = middle;
    else
      high = middle - 1;
  }
  return low;
}

QFont SizedFont(QFont font, int pixelSize) {
  font.setPixelSize(pixelSize);
  return font;
}

// Truncates toward zero, so Share(540, 0.17) gives 91, not 91.8.
int Share(int length, double share) { return static_cast<int>(length * share); }

}  // namespace

PanelDisplay::PanelDisplay(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("panelDisplay"));
  // paintEvent fills the whole rect before drawing anything, so Qt need not clear the background
  // first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setAccessibleName(QStringLiteral("Score board"));
  // Sets the placeholder description before any packet arrives.
  Changed();
}

PanelDisplay::~PanelDisplay() = default;

bool PanelDisplay::ShowPacket(const PacketBytes& packet) {
  const DecodedPacket decoded = DecodePacket(packet);
  // A packet of another kind leaves both the texts and the no-signal state as they are.
  if (decoded.kind != kStatePacketKind) return false;
  ShowTexts(MakePanelTexts(decoded));
  return true;
}

void PanelDisplay::ShowTexts(const PanelTexts& texts) {
  // The same packet arrives five times a second: only a change is drawn.
  if (m_texts == texts) return;
  m_texts = texts;
  Changed();
}

void PanelDisplay::ShowNoSignal(std::optional<int64_t> seconds) {
  // The signal check asks for this every 250 ms, so the board repaints only when the whole second
  // count changes or the signal comes back.
  if (m_noSignalSeconds == seconds) return;
  m_noSignalSeconds = seconds;
  Changed();
}

void PanelDisplay::Changed() {
  const PanelTexts& texts = m_texts ? *m_texts : Placeholder();
  // Produces, for example, "Home 3 : 4 Away, 00:01:01". With the placeholder, the name slots are
  // empty.
  QString description = QStringLiteral("%1 %2 : %3 %4, %5")
                            .arg(texts.team1, texts.score1, texts.score2, texts.team2, texts.clock);
  if (m_noSignalSeconds) description += QStringLiteral(", no signal");
  setAccessibleDescription(description);
  // Schedules a repaint instead of painting at once.
  update();
}

// Worked at 960x540: the side margins are 28 and the top and bottom margins are 21, which leaves
// an area 904 wide and 498 high. The gap is 54 and each column is 425. The rows are 91, 194 and
// 199, so the spacing is (498 - 484) / 2 = 7. This gives the names at y 21, the scores at y 119
// and the clock at y 320, with the clock ending at 518, inside the area.
std::array<PanelDisplay::Placed, PanelDisplay::kFieldCount> PanelDisplay::LayOut() const {
  const PanelTexts& texts = m_texts ? *m_texts : Placeholder();
  const QRect board = rect();
  const int width = board.width();
  const int height = board.height();
  const QRect area = board.adjusted(Share(width, kSideShare), Share(height, kMarginShare),
                                    -Share(width, kSideShare), -Share(height, kMarginShare));
  const int gap = Share(area.width(), kColumnGapShare);
  const int column = (area.width() - gap) / 2;
  const int namesHeight = Share(height, kNamesShare);
  const int scoresHeight = Share(height, kScoresShare);
  const int clockHeight = Share(height, kClockShare);
  // What the rows leave of the area is split evenly between them.
  const int spacing = std::max(0, (area.height() - namesHeight - scoresHeight - clockHeight) / 2);

  const int namesTop = area.top();
  const int scoresTop = namesTop + namesHeight + spacing;
  const int clockTop = scoresTop + scoresHeight + spacing;
  const QRect team1Box(area.left(), namesTop, column, namesHeight);
  // QRect::right() is the last pixel inside the rect, so right() + 1 - column makes the box end
  // exactly at the area's edge. At 960 wide that is 932 - 425 = 507.
  const QRect team2Box(area.right() + 1 - column, namesTop, column, namesHeight);
  const QRect score1Box(area.left(), scoresTop, column, scoresHeight);
  const QRect score2Box(area.right() + 1 - column, scoresTop, column, scoresHeight);
  const QRect clockBox(area.left(), clockTop, area.width(), clockHeight);

  // The two names share a size, and so do the two scores: a longer name or
  // score must not make its side look more important.
  const QFont nameFont = BoardFont(false);
  const QFont digitFont = BoardFont(true);
  const int nameSize = std::min(FittingPixelSize(nameFont, texts.team1, team1Box.size()),
                                FittingPixelSize(nameFont, texts.team2, team2Box.size()));
  const int scoreSize = std::min(FittingPixelSize(digitFont, texts.score1, score1Box.size()),
                                 FittingPixelSize(digitFont, texts.score2, score2Box.size()));
  const int clockSize = FittingPixelSize(digitFont, texts.clock, clockBox.size());

  std::array<Placed, kFieldCount> placed;
  placed[static_cast<int>(Field::Team1)] = {texts.team1, team1Box, SizedFont(nameFont, nameSize),
                                            kNameColour};
  placed[static_cast<int>(Field::Team2)] = {texts.team2, team2Box, SizedFont(nameFont, nameSize),
                                            kNameColour};
  placed[static_cast<int>(Field::Score1)] = {texts.score1, score1Box,
                                             SizedFont(digitFont, scoreSize), kScoreColour};
  placed[static_cast<int>(Field::Score2)] = {texts.score2, score2Box,
                                             SizedFont(digitFont, scoreSize), kScoreColour};
  placed[static_cast<int>(Field::Clock)] = {texts.clock, clockBox, SizedFont(digitFont, clockSize),
                                            kClockColour};

  Placed& noSignal = placed[static_cast<int>(Field::NoSignal)];
  const int bandHeight = Share(height, kNoSignalShare);
  // The band is centred vertically on the whole board and spans the area's width.
  noSignal.box = QRect(area.left(), board.center().y() - bandHeight / 2, area.width(), bandHeight);
  noSignal.colour = kNoSignalColour;
  // While there is a signal, this field keeps an empty text and a default font.
  if (m_noSignalSeconds) {
    noSignal.text = QStringLiteral("No signal  \u00b7  %1 s").arg(*m_noSignalSeconds);
    noSignal.font =
        SizedFont(nameFont, FittingPixelSize(nameFont, noSignal.text, noSignal.box.size()));
  }
  return placed;
}

void PanelDisplay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kBackground);
  const auto placed = LayOut();
  // The opacity applies to all five board fields, so the board shows through at 30 percent.
  if (m_noSignalSeconds) painter.setOpacity(kDimmedOpacity);
  for (int field = 0; field < kFieldCount; ++field) {
    // The no-signal text is drawn afterwards, only while there is no signal, and at full opacity.
    if (field == static_cast<int>(Field::NoSignal)) continue;
    const Placed& text = placed[field];
    painter.setFont(text.font);
    painter.setPen(text.colour);
    painter.drawText(text.box, Qt::AlignCenter, text.text);
  }
  if (m_noSignalSeconds) {
    const Placed& noSignal = placed[static_cast<int>(Field::NoSignal)];
    painter.setOpacity(1.0);
    // The band covers the full widget width, side margins included. Its alpha of 200 lets the
    // dimmed board show faintly through it.
    painter.fillRect(QRect(0, noSignal.box.top(), width(), noSignal.box.height()), kNoSignalBand);
    painter.setFont(noSignal.font);
    painter.setPen(noSignal.colour);
    painter.drawText(noSignal.box, Qt::AlignCenter, noSignal.text);
  }
}

// This is 16:9, like the minimum hint below.
QSize PanelDisplay::sizeHint() const { return QSize(960, 540); }

QSize PanelDisplay::minimumSizeHint() const { return QSize(160, 90); }
