// The column-selection protocol's shared parts: the action codes, the table of
// their handlers (other windows register theirs), the selection-end hook and the
// program-wide selection variables.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zk {

class TWkFrm;

// A ColumnActionCode is 0..43; ExecuteColumnSelection runs nothing for others.
inline constexpr int kActionCodeCount = 44;

namespace ActionCode {
inline constexpr int NameColumn = 0, LoadSeries = 1, SaveColumns = 2;
inline constexpr int ReadTxt = 3, WriteTxtHeaders = 4, WriteTxtPlain = 5;
inline constexpr int CurveY = 6, CurveX = 7;
inline constexpr int UnarySource = 8, UnaryDest = 9, ConstSource = 10, ConstDest = 11;
inline constexpr int BinaryC1 = 12, BinaryC2 = 13, BinaryDest = 14;
inline constexpr int IndexSeries = 15, DifferenceSeries = 16, FillConstant = 17;
inline constexpr int SumRange = 18, SumDest = 19, RangeOpRange = 20, RangeOpColumn = 21, UnaryRange = 22;
inline constexpr int RegDependent = 23, RegIndependent = 24, RegPredicted = 25, RegPredictedRange = 26;
inline constexpr int RegCoefficients = 27, RegCorrelation = 28;
inline constexpr int SplineY = 29, SplineX = 30, SplineResultY = 31, SplineResultX = 32;
inline constexpr int CopySource = 33, CopyDest = 34, MoveSource = 35, MoveDest = 36, Erase = 37;
inline constexpr int XSet = 38, YOfXSet = 39, Decimals = 40, FormulaEdit = 41, FormulaRecalc = 42;
inline constexpr int BegEndSeries = 43;
}  // namespace ActionCode

// A handler reads the worksheet's SelCol1, SelCol2, SavedColA, SavedColB and
// returns false when it failed, was refused or was cancelled (the script
// commands read the outcome; ErrorFlag is set where a script must fail).
using ColumnActionHandler = std::function<bool(TWkFrm&)>;

// Replaces the handler of a code; an empty handler unsets it. The worksheet
// registers its own codes when it is created; codes 3..7 and 23..32 belong to
// the TXT, curve, regression and spline commands.
void RegisterColumnAction(int code, ColumnActionHandler handler);
bool HasColumnAction(int code);
// Runs the code's handler on the worksheet; true when nothing is registered
// for it (nothing to do) or the handler succeeded.
bool RunColumnAction(int code, TWkFrm& worksheet);
void ClearColumnActions();

// Why a shown selection ended without OK.
enum class SelectionEnd {
  Cancelled,     // the user's Cancel
  Replaced,      // another command started a selection
  ScriptRun,     // a script run started
  WindowClosed,  // the Worksheet window closed
};
// Told of every shown selection that ends without OK, with its pending code.
// The curve definition leaves its mode here.
using SelectionEndHook = std::function<void(SelectionEnd why, int pendingCode)>;
void SetSelectionEndHook(SelectionEndHook hook);
void NotifySelectionEnded(SelectionEnd why, int pendingCode);
// Ends the Worksheet's shown selection, if any (a script run starts with
// SelectionEnd::ScriptRun, so the user's OK cannot run a script's code later).
void CancelShownColumnSelection(SelectionEnd why);

// Program-wide selection state.
extern bool SelectionActive;     // a selection is shown and OK not yet pressed
extern char PendingOpChar;       // "+", "-", "*", "/", "N", "I", "L", "E", "C", "S", "X"
extern std::string SelectedSeries;  // up to 87: the pattern for load, replace, erase
extern std::string TxtFileName;     // up to 87: the TXT file to read or write

}  // namespace zk
