// The worksheet's column commands: their starters (menu items that begin a
// selection) and the formula dialog. The handlers that ExecuteColumnSelection
// runs for them are registered by the worksheet (column_commands.cpp).
#pragma once

#include <string>
#include <string_view>

#include "platform/ui.h"

namespace zk {

class TWkFrm;

// "+", "-", "*", "/".
void StartBinaryOp(TWkFrm& w, char op);
// "+", "*", "/", "S" shift, "X" power: asks the constant first.
void StartConstOp(TWkFrm& w, char op);
// "N", "I", "L", "E", "C".
void StartUnaryOp(TWkFrm& w, char op);
void StartIndexSeries(TWkFrm& w);
void StartDifferenceSeries(TWkFrm& w);
void StartBegEndSeries(TWkFrm& w);
void StartFillConstant(TWkFrm& w);
void StartSumOverRange(TWkFrm& w);
void StartRangeOpColumn(TWkFrm& w, char op);
void StartUnaryRangeOp(TWkFrm& w, char op);

// The name an operator letter has in the unary prompt: N "-", I "1/", L "Ln",
// E "Exp", C "Cum".
std::string UnaryOpName(char op);

// Registers the worksheet's own action codes (0..2, 8..22, 33..43).
void RegisterWorksheetActions();

// "Formula ": one column's formula.
class TForFrm : public Dialog {
 public:
  const char* FormName() const override { return "TForFrm"; }
  std::string Caption = "Formula ";
  std::string Label1;  // "Column " + the column's header
  std::string Edit1;   // the formula, up to 87
  // "Compute Now": kept from one use of the dialog to the next, as the box
  // shows it when the dialog closes with OK or with Cancel.
  static bool ComputeNow;
};

}  // namespace zk
