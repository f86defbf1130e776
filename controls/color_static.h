#pragma once

#include <QBrush>
#include <QLabel>
#include <cstdint>

class QPainter;

// A colour reference as the platform packs it: red in the low byte, then green,
// then blue.
using ColorRef = uint32_t;
constexpr ColorRef MakeColorRef(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<ColorRef>(red) | static_cast<ColorRef>(green) << 8 |
         static_cast<ColorRef>(blue) << 16;
}
QColor ColorFromRef(ColorRef color);

// A static text painted in a colour the program chooses, on the button-face colour.
// It answers its own control-colour request when it paints, so the dialog that
// holds it needs no code of its own for it.
class ColorCStatic : public QLabel {
  Q_OBJECT

 public:
  explicit ColorCStatic(QWidget* parent = nullptr);
  ~ColorCStatic() override;

  // Stores the text colour. Nothing is repainted: the colour shows the next time
  // the control paints.
  void SetColor(ColorRef color) { m_color = color; }
  ColorRef Color() const { return m_color; }

  // The control-colour request: prepares the painter for the text (the stored
  // colour, transparent background) and returns the background brush.
  QBrush CtlColor(QPainter& painter) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ColorRef m_color = 0;  // black until set
};
