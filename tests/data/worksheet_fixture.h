// A created Worksheet controller over a clean store, with a recording Ui.
#pragma once

#include <functional>
#include <string>

#include "data/batch_state.h"
#include "data/column_selection.h"
#include "data/store_fixture.h"
#include "data/worksheet.h"
#include "data/worksheet_extensions.h"

namespace zk {

class WorksheetTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ClearColumnActions();
    WorksheetExtensions() = WorksheetExtensionHooks{};
    BatchStatementRunning = false;
    w.FormCreate();
    ui.Clear();
  }
  void TearDown() override {
    ClearColumnActions();
    WorksheetExtensions() = WorksheetExtensionHooks{};
    BatchStatementRunning = false;
    StoreTest::TearDown();
  }

  std::string Cell(int col, int row) const { return w.CellText(col + 2, w.GridRowOf(row)); }
  bool Enter(int col, int row) { return w.SG1SelectCell(col + 2, w.GridRowOf(row)); }
  // Types into the cell and tries to leave it for the next row.
  bool TypeAndLeave(int col, int row, const std::string& text) {
    Enter(col, row);
    w.SG1SetEditText(text);
    return Enter(col, row + 1);
  }

  // A dialog answer that fills the dialog's fields and presses OK.
  template <class D>
  static std::function<bool(Dialog&)> Fill(std::function<void(D&)> f) {
    return [f](Dialog& d) {
      f(static_cast<D&>(d));
      return true;
    };
  }

  TWkFrm w;
};

}  // namespace zk
