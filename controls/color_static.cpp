/*
 * Paints a QLabel's text in a stored colour on the button-face brush. paintEvent calls CtlColor to
 * set the pen and the background mode, fills the rect with the brush it returns, then draws the
 * text with NoRole so the style keeps that pen.
 */
#include "controls/color_static.h"

#include <QPainter>
#include <QStyle>

QColor ColorFromRef(ColorRef color) {
  // The low byte is red: 0x00563412 gives red 0x12, green 0x34 and blue 0x56.
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

ColorCStatic::ColorCStatic(QWidget* parent) : QLabel(parent) {}

ColorCStatic::~ColorCStatic() = default;

QBrush ColorCStatic::CtlColor(QPainter& painter) const {
  painter.setPen(ColorFromRef(m_color));
  painter.setBackgroundMode(Qt::TransparentMode);
  return palette().brush(QPalette::Button);
}

void ColorCStatic::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), CtlColor(painter));
  // QPalette::NoRole keeps the pen the control-colour request chose.
  int flags = QStyle::visualAlignment(layoutDirection(), alignment());
  if (wordWrap()) flags |= Qt::TextWordWrap;
  style()->drawItemText(&painter, contentsRect(), flags, palette(), isEnabled(), text(),
                        QPalette::NoRole);
}
