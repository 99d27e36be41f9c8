#include "gui/qt_text.h"

#include <gtest/gtest.h>

namespace zk::gui {
namespace {

// A title takes a caption as a menu item shows it: each "&" that marks a letter
// goes, "&&" is one "&".
TEST(CaptionText, DropsTheAcceleratorMarks) {
  struct Case {
    const char* caption;
    const char* shown;
  };
  const Case cases[] = {
      {"&Edit Series Name and description for: C ", "Edit Series Name and description for: C "},
      {"Data &Worksheet", "Data Worksheet"},
      {"Box && grid lines", "Box & grid lines"},
      {"&&&X", "&X"},
      {"A&", "A"},
      {"Enter/edit value:", "Enter/edit value:"},
      {"", ""},
      {"90\xB0 &Turn", "90\xC2\xB0 Turn"},  // Windows-1252 in, Unicode out
  };
  for (const Case& c : cases) EXPECT_EQ(CaptionText(c.caption).toStdString(), c.shown) << c.caption;
}

}  // namespace
}  // namespace zk::gui
