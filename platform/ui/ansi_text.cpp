#include "platform/ui/ansi_text.h"

#include <QHash>
#include <QStringDecoder>
#include <array>
#include <cstring>

namespace {

// Windows-1250 above 0x7F, used when the platform's converters do not know the
// code page. The five bytes the code page leaves undefined (0x81, 0x83, 0x88,
// 0x90, 0x98) map to the C1 control of the same number, as the original
// platform maps them, so every byte survives a round trip.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160, 0x2039,
    0x015A, 0x0164, 0x017D, 0x0179, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141,
    0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB,
    0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3,
    0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB,
    0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// The code page as two lookup tables. Built once from the platform's
// converter (so we agree with the rest of the desktop), or from kHighHalf.
// Conversions go through the tables rather than the converter itself so that
// encoding is the exact inverse of decoding and a missing character always
// becomes '?', whatever substitution the converter would use.
struct CodePage {
  std::array<char16_t, 256> toUnicode{};
  QHash<char16_t, unsigned char> toByte;

  CodePage() {
    for (int b = 0; b < 128; ++b) toUnicode[b] = char16_t(b);
    for (int b = 128; b < 256; ++b) toUnicode[b] = kHighHalf[b - 128];
    OverlayConverter();
    for (int b = 0; b < 256; ++b) toByte.insert(toUnicode[b], static_cast<unsigned char>(b));
  }

  void OverlayConverter() {
    QStringDecoder decoder("windows-1250");
    if (!decoder.isValid()) return;
    for (int b = 128; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      const QString text = decoder.decode(QByteArrayView(&byte, 1));
      decoder.resetState();
      // Undefined bytes come back as a replacement character or nothing:
      // keep the table's C1 mapping for those.
      if (text.size() == 1 && text[0] != QChar::ReplacementCharacter)
        toUnicode[b] = text[0].unicode();
    }
  }
};

const CodePage& Cp1250() {
  static const CodePage page;
  return page;
}

}  // namespace

QString AnsiToQString(const char* bytes, std::size_t capacity) {
  if (bytes == nullptr) return {};
  const void* zero = std::memchr(bytes, 0, capacity);
  const std::size_t length =
      zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes) : capacity;
  const CodePage& page = Cp1250();
  QString text(static_cast<qsizetype>(length), Qt::Uninitialized);
  for (std::size_t i = 0; i < length; ++i)
    text[static_cast<qsizetype>(i)] = QChar(page.toUnicode[static_cast<unsigned char>(bytes[i])]);
  return text;
}

QString AnsiToQString(const char* text) {
  return text ? AnsiToQString(text, std::strlen(text)) : QString();
}

QByteArray QStringToAnsi(const QString& text) {
  const CodePage& page = Cp1250();
  QByteArray bytes(text.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const auto it = page.toByte.constFind(text[i].unicode());
    bytes[i] = it == page.toByte.cend() ? '?' : static_cast<char>(*it);
  }
  return bytes;
}

bool AnsiCanEncode(const QString& text) {
  const CodePage& page = Cp1250();
  for (QChar c : text)
    if (!page.toByte.contains(c.unicode())) return false;
  return true;
}
