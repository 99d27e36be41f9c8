// The Qt edge of the program's text: the cores hold Windows-1252 bytes, Qt holds
// Unicode.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace zk::gui {

inline QString FromCp1252(std::string_view text) { return QString::fromStdString(Cp1252ToUtf8(text)); }
inline std::string ToCp1252(const QString& text) { return Utf8ToCp1252(text.toStdString()); }

// A name holding the file system's bytes (a path, a command-line argument), for
// a widget: UTF-8 as it is, anything else as Windows-1252.
inline QString FromFileName(std::string_view bytes) {
  const QByteArrayView raw(bytes.data(), static_cast<qsizetype>(bytes.size()));
  return raw.isValidUtf8() ? QString::fromUtf8(raw) : FromCp1252(bytes);
}
// Such a name back from its widget: the bytes it had while the text stands as
// shown, else the text's UTF-8.
inline std::string ToFileName(const QString& text, std::string_view was) {
  if (text == FromFileName(was)) return std::string(was);
  return text.toStdString();
}

}  // namespace zk::gui
