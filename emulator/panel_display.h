#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>

#include "emulator/panel_packet.h"

// The score board as a panel draws it: both team names, both scores and the
// large clock, filling whatever size the widget has (the fonts follow it).
// The emulator's window and the operator program's panel view both draw with
// it, so the two never show a packet differently.
class PanelDisplay : public QWidget {
  Q_OBJECT

 public:
  explicit PanelDisplay(QWidget* parent = nullptr);
  ~PanelDisplay() override;
  Q_DISABLE_COPY_MOVE(PanelDisplay)

  // Shows a packet of kind 1 and returns true; a packet of another kind
  // changes nothing and returns false.
  bool ShowPacket(const PacketBytes& packet);
  void ShowTexts(const PanelTexts& texts);
  // Dims the board under "No signal" with the whole seconds since the last
  // packet; std::nullopt shows the board as it is again.
  void ShowNoSignal(std::optional<int64_t> seconds);

  // The texts shown; std::nullopt before the first packet (the board shows
  // dashes then).
  [[nodiscard]] const std::optional<PanelTexts>& Texts() const { return m_texts; }
  [[nodiscard]] std::optional<int64_t> NoSignalSeconds() const { return m_noSignalSeconds; }

  // One text of the board where the current size puts it: its box, the font
  // it is drawn in (the text fits the box's width) and its colour.
  enum class Field { Team1, Team2, Score1, Score2, Clock, NoSignal };
  static constexpr int kFieldCount = 6;
  struct Placed {
    QString text;
    QRect box;
    QFont font;
    QColor colour;
  };
  // The fields drawn now, by Field; NoSignal has an empty text while there is
  // a signal.
  [[nodiscard]] std::array<Placed, kFieldCount> LayOut() const;

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Changed();

  std::optional<PanelTexts> m_texts;
  std::optional<int64_t> m_noSignalSeconds;
};
