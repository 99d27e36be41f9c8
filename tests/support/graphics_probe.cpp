// What a person does in the Drawing window, without the window, its messages on
// standard error, for the tests that start it with libraries refused:
//   graphics_probe jpeg FILE   exports a page with one black dot as JPEG
//                              (status 0 written, 1 not)
//   graphics_probe type TEXT   types the text twice in Windows font A (Arial)
//                              at cursor A (status 0 when the page got dots)
#include <string_view>

#include "graphics/drawing_state.h"
#include "graphics/graph_defs.h"
#include "graphics/image_export.h"
#include "graphics/text_engine.h"

int main(int argc, char** argv) {
  using namespace zk;
  if (argc != 3) return 2;
  const std::string_view what = argv[1];
  if (what == "jpeg") {
    PageRows.Allocate();
    PageRows[10][10] = 0x80;
    return WritePageJPG(argv[2]) ? 0 : 1;
  }
  if (what == "type") {
    CreateDrawingDocument();
    GraphDefs.Slot(1).FontName.Set("Arial");
    GraphDefs.Slot(1).PointSize = 12;
    if (!SetFontCode(101)) return 2;
    SetACursor(1, 5);
    for (int turn = 0; turn < 2; ++turn) {
      BeginTypingAtCursor();
      for (const char* c = argv[2]; *c; ++c) TypeTextChar(static_cast<unsigned char>(*c));
      EndTyping();
    }
    for (int r = 0; r < kPageDotsY; ++r)
      for (int b = 0; b < kPageBytesPerRow; ++b)
        if (PageRows[r][b]) return 0;
    return 1;
  }
  return 2;
}
