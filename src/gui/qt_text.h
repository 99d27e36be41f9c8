// The Qt edge of the program's text: the cores hold Windows-1252 bytes, Qt holds
// Unicode.
#pragma once

#include <QByteArrayView>
#include <QLabel>
#include <QString>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace zk::gui {

inline QString FromCp1252(std::string_view text) { return QString::fromStdString(Cp1252ToUtf8(text)); }
inline std::string ToCp1252(const QString& text) { return Utf8ToCp1252(text.toStdString()); }

// The program's captions and prompts mark an accelerator letter with "&" and
// write a literal "&" as "&&", as its menu items do.
// A window title shows every "&": it takes the caption without the marks.
inline QString CaptionText(std::string_view caption) {
  const QString text = FromCp1252(caption);
  QString shown;
  shown.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != u'&')
      shown += text[i];
    else if (i + 1 < text.size() && text[i + 1] == u'&')
      shown += text[++i];
  }
  return shown;
}
// A label shows its marks unless it has a buddy: with the field it prompts for
// as buddy it underlines the letter, and Alt+letter goes to the field.
inline void SetPrompt(QLabel& label, std::string_view prompt, QWidget* field) {
  label.setText(FromCp1252(prompt));
  label.setBuddy(field);
}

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
