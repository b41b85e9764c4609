/*
 * Converts between Unicode and two Greek single-byte code pages. Code page 1253 goes through Qt's
 * codec, looked up once and kept. Code page 737 goes through the table of its upper half, with the
 * lower half passed through as ASCII. DecodeText chooses between UTF-8 and 1253 for stored text.
 */
#include "platform/core/codepages.h"

#include <QTextCodec>

namespace {

// The Greek OEM code page 737, characters 0x80 to 0xFF.
const char16_t kCp737High[128] = {
    0x0391, 0x0392, 0x0393, 0x0394, 0x0395, 0x0396, 0x0397, 0x0398,
    0x0399, 0x039A, 0x039B, 0x039C, 0x039D, 0x039E, 0x039F, 0x03A0,
    0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03A6, 0x03A7, 0x03A8, 0x03A9,
    0x03B1, 0x03B2, 0x03B3, 0x03B4, 0x03B5, 0x03B6, 0x03B7, 0x03B8,
    0x03B9, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BE, 0x03BF, 0x03C0,
    0x03C1, 0x03C3, 0x03C2, 0x03C4, 0x03C5, 0x03C6, 0x03C7, 0x03C8,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03C9, 0x03AC, 0x03AD, 0x03AE, 0x03CA, 0x03AF, 0x03CC, 0x03CD,
    0x03CB, 0x03CE, 0x0386, 0x0388, 0x0389, 0x038A, 0x038C, 0x038E,
    0x038F, 0x00B1, 0x2265, 0x2264, 0x03AA, 0x03AB, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

QTextCodec* Cp1253() {
  static QTextCodec* codec = QTextCodec::codecForName("windows-1253");
  return codec;
}

}  // namespace

QByteArray ToCodePage1253(const QString& text) { return Cp1253()->fromUnicode(text); }

QString FromCodePage1253(const QByteArray& bytes) { return Cp1253()->toUnicode(bytes); }

bool IsCodePage1253Char(QChar c) {
  if (c.unicode() < 0x80) return true;
  // ConvertInvalidToNull turns an unmappable character into a 0 byte and counts it as invalid. A
  // character therefore belongs to the code page only when it gives one nonzero byte.
  QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
  const QByteArray b = Cp1253()->fromUnicode(&c, 1, &state);
  return state.invalidChars == 0 && b.size() == 1 && b[0] != 0;
}

QByteArray ToCodePage737(const QString& text) {
  QByteArray out;
  out.reserve(text.size());
  // The output has one byte per UTF-16 unit: a character missing from the table, and each half of
  // a surrogate pair, becomes '?'.
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (u < 0x80) {
      out.append(static_cast<char>(u));
      continue;
    }
    char b = '?';
    for (int i = 0; i < 128; ++i)
      if (kCp737High[i] == u) {
        b = static_cast<char>(0x80 + i);
        break;
      }
    out.append(b);
  }
  return out;
}

QString FromCodePage737(const QByteArray& bytes) {
  QString out;
  out.reserve(bytes.size());
  // Every byte has an entry, so decoding never fails and gives one character per byte.
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    out.append(b < 0x80 ? QChar(b) : QChar(kCp737High[b - 0x80]));
  }
  return out;
}

// The 737 bytes are read back as 1253 text, not as 737.
QString TextToOem(const QString& text) { return FromCodePage1253(ToCodePage737(text)); }

QString DecodeText(const QByteArray& bytes) {
  QByteArray body = bytes;
  if (body.startsWith("\xEF\xBB\xBF")) body.remove(0, 3);
  // Stateless makes the whole buffer one check: a single invalid sequence sends all of it to 1253.
  // The byte-order mark is dropped for both readings.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(body);
  if (!utf8.hasError()) return text;
  return FromCodePage1253(body);
}
