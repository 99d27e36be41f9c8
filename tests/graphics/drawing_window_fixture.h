// A Drawing window controller on a fresh portrait page, with a scripted Ui, the
// prompt form and a recorder of the segments drawn.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "data/batch_state.h"
#include "graphics/drawing_dialogs.h"
#include "graphics/drawing_window.h"
#include "graphics/graph_defs.h"
#include "graphics/grl_file.h"
#include "graphics/rasteriser.h"
#include "graphics/text_engine.h"
#include "platform/scripted_ui.h"

namespace zk::test {

// One segment as the line-segment tap reports it: the pen number and both end points, without the
// tap's last argument.
struct DrawnSegment {
  std::uint8_t Pen;
  double X1, Y1, X2, Y2;
};

class DrawingWindowTest : public ::testing::Test {
 protected:
  // Global drawing, text-engine and window state is reset before the graph definitions are
  // initialised, so each test starts on a fresh portrait page with millimetre units off and no GRL
  // file name. The prompt form is published through OKFrm before the drawing form is created and
  // shown.
  void SetUp() override {
    ResetDrawingStateForTests();
    ResetTextEngineForTests();
    ResetDrawingWindowForTests();
    MmUnits = 0;
    InitGraphDefs();
    GRLFileName.clear();
    prompt = std::make_unique<TOKFrm>();
    OKFrm = prompt.get();
    dr = std::make_unique<TDrFrm>();
    dr->FormCreate();
    dr->Show();
    // Every segment drawn from here on is appended to Drawn, so a test can check whether a command
    // drew anything at all.
    SetLineSegmentTap([this](std::uint8_t pen, double x1, double y1, double x2, double y2, double) {
      Drawn.push_back({pen, x1, y1, x2, y2});
    });
  }
  void TearDown() override {
    // Teardown runs in the reverse order of SetUp: the tap is removed first so no callback reaches
    // this fixture after it is gone, and OKFrm is cleared before the form it points to is freed.
    SetLineSegmentTap(nullptr);
    dr.reset();
    OKFrm = nullptr;
    prompt.reset();
    ResetDrawingWindowForTests();
    ResetTextEngineForTests();
    ResetDrawingStateForTests();
  }

  // Each repeat is a separate key-down, so times 3 acts like three presses.
  void Key(DrawingKey k, bool shiftOnly = false, bool alt = false, int times = 1) {
    for (int i = 0; i < times; ++i) dr->FormKeyDown(k, shiftOnly, alt);
  }
  void Click(int x, int y, bool shift = false) {
    dr->PB1MouseDown(MouseButton::Left, shift, x, y);
    dr->PB1MouseUp(MouseButton::Left);
  }

  ScriptedUi ui;
  // Declared after ui so that ui is already constructed when scoped takes it.
  ScopedUi scoped{ui};
  std::unique_ptr<TOKFrm> prompt;
  std::unique_ptr<TDrFrm> dr;
  std::vector<DrawnSegment> Drawn;
};

}  // namespace zk::test
