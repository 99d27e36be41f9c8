// The graph definitions' modal dialogs as models: the curve range, the curve
// number, the curve style, the axis attributes and the graph attributes. Each
// field is the state of one control; a Qt form shows the fields, writes back
// what the user types or clicks and calls the handlers. Accept is the OK
// button: it checks the fields and says whether the dialog may close. The
// routines below build a fresh model per call, set every control from the
// record and write GraphDefs only after an accepted OK.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/drawing_window.h"
#include "graphics/graph_defs.h"
#include "platform/ui.h"

namespace zk {

// --- Caret notation of titles and labels -----------------------------------------

// "^c" becomes the control character of c (upper-cased c minus 64), "^^" one
// caret, a caret at the end stays a caret; the result is cut to 67 characters.
std::string CaretToControlChars(std::string_view text);
// The stored text (cut to 67) with each control character as "^" + (code + 64)
// and each caret doubled; up to 134 characters, so nothing shown is lost.
std::string ControlCharsToCaret(std::string_view text);

// --- Input rules shared by the dialogs -------------------------------------------

// A number with blanks allowed around it (the fields show right-aligned text).
std::optional<double> ReadNumberField(std::string_view text);
// A whole number (optional sign, digits) with blanks around it, in 64 bits;
// nullopt for anything else or an overflow.
std::optional<long long> ReadWholeField(std::string_view text);
// Two characters of a curve's column: "**" for none (negative).
std::string CurveColumnLetters(int column);

// --- Curve range of points -------------------------------------------------------

extern std::int16_t CurveRangeFrom;  // initially 1
extern std::int16_t CurveRangeTo;    // initially 0
extern std::int16_t CommonRangeLow;
extern std::int16_t CommonRangeHigh;

class TRngDlg : public Dialog {
 public:
  const char* FormName() const override { return "TRngDlg"; }
  static constexpr const char* kCaption = "Curve range of points";
  std::string Label1Caption;  // "Y series:  " ...
  std::string Label2Caption;  // "X series:  " ...
  std::string Edit1Text;      // From:
  std::string Edit2Text;      // To:

  void FormActivate(int xColumn, int xLow, int xHigh, int yColumn, int yLow, int yHigh);
  // Beeps on an unreadable number; "Curve range beyond series reange(s)!" for a
  // range reversed or outside the common range; else the range variables are set.
  bool Button1Click();
  bool Accept() override { return Button1Click(); }
};
// True on OK, with the range in CurveRangeFrom..CurveRangeTo.
bool ExecuteRangeDialog(int xColumn, int xLow, int xHigh, int yColumn, int yLow, int yHigh);

// --- Select curve number ----------------------------------------------------------

class TCurNums : public Dialog {
 public:
  const char* FormName() const override { return "TCurNums"; }
  static constexpr const char* kCaption = "Select curve number:";
  static constexpr const char* kLabel = "Number            Y       X";
  std::vector<std::string> Items;
  int ItemIndex = -1;
  std::string Text;  // the combo box's text, as selected or typed
  int Number = 0;    // after an accepted OK

  void FormActivate();
  void SelectItem(int index);
  // "Invalid curve number" unless the text's leading digits name a curve.
  bool Button1Click();
  bool Accept() override { return Button1Click(); }
};
bool SelectCurveNumber(int& n);

// --- Curve Style ------------------------------------------------------------------

// Shape code of each item of the shape group, and its inverse.
extern const std::array<std::uint8_t, 12> ShapeOrder;
extern const std::array<std::uint8_t, 12> ShapeIndex;

class TCurvS : public Dialog {
 public:
  const char* FormName() const override { return "TCurvS"; }
  static constexpr const char* kCaption = "Curve Style";
  static constexpr std::array<const char*, 6> kTypeItems{
      "&Line", "&Dashed line", "&Intermittent line", "&Points", "&Connected points", "Do&ts"};
  static constexpr std::array<const char*, 12> kShapeItems{
      "Circles", "Diamonds", "Squares", "Triangles", "Plusses", "X's", "Horiz", "Vert",
      "Solid Circles", "Solid Diamonds", "Solid Squares", "Solid Triangles"};
  static constexpr std::array<const char*, 5> kLineWItems{"0", "1", "2", "3", "4"};
  static constexpr std::array<const char*, 12> kPointSItems{"-2", "-1", "0", "1", "2", "3",
                                                            "4",  "5",  "6", "7", "8", "9"};

  int N = 1;
  CurveDef Work, Backup;
  std::string Label1Caption;  // "Curve N"
  std::string YlabelCaption, XlabelCaption;
  int TypeItem = 0;
  int ShapeItem = 0;
  bool ShapeGroupEnabled = false;
  bool PointSizeVisible = false;  // "Point size code" and PointSBox
  bool LineWidthVisible = true;   // "Line width code" and LineWBox
  std::string LineWText, PointSText;
  std::vector<std::string> BarItems;  // "none", then the other curves
  int BarItemIndex = -1;              // -1 = nothing selected

  void FormActivate(int n);
  void TypeGroupClick(int item);
  // "Error" for a size outside its range or unreadable; else Work is complete.
  bool Button1Click();
  bool Accept() override { return Button1Click(); }
};
// OK writes the curve; Cancel leaves it. True on OK.
bool EditCurveStyle(int n);

// --- Axis Attributes ----------------------------------------------------------------

class TAxisS : public Dialog {
 public:
  const char* FormName() const override { return "TAxisS"; }
  static constexpr const char* kCaption = "Axis Attributes";
  static constexpr std::array<const char*, 3> kMinItems{"AutoScale", "User spec", "Manually scaled"};
  static constexpr std::array<const char*, 2> kMaxItems{"AutoScale", "User spec"};
  static constexpr std::array<const char*, 2> kAxTypItems{"Linear", "Logarithmic"};
  static constexpr std::array<const char*, 3> kAxStyItems{"Open", "Closed box", "Box && grid lines"};
  static constexpr std::array<const char*, 5> kLNumStylItems{"Normal", "Suppressed", "Ten to power",
                                                             "Only ten to pwr.", "Decades only"};
  static constexpr std::array<const char*, 2> kNumStylItems{"Normal", "Suppressed"};
  static constexpr std::array<const char*, 2> kTickPosItems{"Inside", "Outside"};
  static constexpr std::array<const char*, 2> kNumAngItems{"Normal", "90 degrees"};
  static constexpr std::array<const char*, 3> kAxLblItems{"None", "User-entered", "Auto-from-data-name"};

  // The controls.
  std::string HeadingCaption;  // "X-AXIS" / "Y-AXIS"
  int MinGrp = 0, MaxGrp = 0;
  std::string MinEdit, MaxEdit;
  std::string UnitsPerTickEdit, TickIntervalsEdit, NumberingIntervalEdit, DecimalPlacesEdit,
      StartDelayEdit;
  std::string NomTicksEdit;
  int AxTypBox = 0, AxStyBox = 0, LNumStylBox = 0, NumStylBox = 0, TickPosBox = 0, NumAngBox = 0;
  FontCodeList NumberFont;  // nothing selected (an undefined slot) keeps the code
  int LineBox = 0;
  std::string TlengthEdit;
  std::string TlengthUnitCaption;  // "inches" / "mm"
  int AxLblGrp = 0;
  std::string LblEdit;
  FontCodeList LabelFont;

  // What UpdateAxisControls decides.
  bool MinEditEnabled = false, MaxEditEnabled = false;
  bool ManGrpVisible = false, NomTicksVisible = true;
  bool MaxGrpVisible = true;  // also "Max=" and MaxEdit
  bool LNumStylVisible = false, NumStylVisible = true;
  bool FontBoxVisible = true;
  bool LabelControlsVisible = false;

  AxisAttr Result;  // after an accepted OK

  void FormActivate(const AxisAttr& axis, bool isXAxis);
  // Any radio group clicked (activation runs it too).
  void UpdateAxisControls();
  // "Numerical format error", "Min >= Max; change values!" or a range message.
  bool Button1Click();
  bool Accept() override { return Button1Click(); }

 private:
  AxisAttr record_;
  struct Shown {
    int AxTypBox, LNumStylBox, NumStylBox, LineBox, AxLblGrp;
    std::string MinEdit, MaxEdit, UnitsPerTickEdit, TickIntervalsEdit, NumberingIntervalEdit,
        DecimalPlacesEdit, StartDelayEdit, NomTicksEdit, TlengthEdit, LblEdit;
  } atActivation_{};
};
// Edits XAxis or YAxis of GraphDefs; true on OK.
bool EditAxisAttributes(AxisAttr& axis);

// --- Graph Attributes -------------------------------------------------------------

class TGraphS : public Dialog {
 public:
  const char* FormName() const override { return "TGraphS"; }
  static constexpr const char* kCaption = "Graph Attributes";
  static constexpr std::array<const char*, 2> kOrientItems{"Portrait (normal)", "Landscape"};
  static constexpr std::array<const char*, 2> kAutoEqItems{"Independent (normal)", "Equal length scale"};
  static constexpr std::array<const char*, 2> kLblItems{"None", "User ="};
  static constexpr std::array<const char*, 2> kDecItems{"Dot(US/Engl)", "Comma"};
  static constexpr std::array<const char*, 2> kDrawUUItems{"Inches", "mm"};

  // A x, A y, B x, B y.
  std::array<std::string, 4> PosEdit;
  std::string LabelACaption, LabelBCaption;
  static constexpr const char* kLabelYCaption = " Y =";
  int OrientGrp = 0, AutoEqGrp = 0, LblGrp = 0, DecGrp = 0, DrawUU = 0;
  FontCodeList TitleFont;
  std::string LblEdit;
  bool TitleControlsVisible = false;
  std::uint8_t DialogMmUnits = 0;

  GraphDefsRecord Result;  // after an accepted OK

  void FormActivate();
  void UpdateTitleControls();
  void DrawUUClick(int item);
  // "Error in graph position coordinates" for a coordinate unreadable or off the page.
  bool Button1Click();
  bool Accept() override { return Button1Click(); }

 private:
  void ShowGraphPositionUnits();
  struct Shown {
    std::array<std::string, 4> PosEdit;
    std::uint8_t DialogMmUnits;
    int OrientGrp, AutoEqGrp, LblGrp;
    std::string LblEdit;
  } atActivation_{};
};
// TGrFrm.Graph1Click's dialog on GraphDefs; true on OK, and then the cursor
// steps follow the units.
bool EditGraphAttributes();

}  // namespace zk
