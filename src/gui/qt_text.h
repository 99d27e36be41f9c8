// The Qt edge of the program's text: the cores hold Windows-1252 bytes, Qt holds
// Unicode.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace zk::gui {

inline QString FromCp1252(std::string_view text) { return QString::fromStdString(Cp1252ToUtf8(text)); }
inline std::string ToCp1252(const QString& text) { return Utf8ToCp1252(text.toStdString()); }

}  // namespace zk::gui
