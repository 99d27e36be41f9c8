// The Drawing window's small dialogs: the font-code dialog with the Windows
// font slots, the code table, the line-code list, the Windows-font angle
// choice, the numeric cursor move and the modeless prompt of the arrowhead and
// the circle or arc. Each lives for the run (its choices outlive a call) and is
// shown through Ui::RunDialog; a form calls the OK handler and closes only when
// it returns true.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/series_dialogs.h"
#include "platform/form.h"
#include "platform/ui.h"

namespace zk {

// "Set Drawn-Line Font Code": a code -2..9 from the table.
class TFSelect : public Dialog {
 public:
  const char* FormName() const override { return "TFSelect"; }
  static constexpr const char* kHeading = "Code   (~pts)             inches(mm)       line code";
  static const std::array<std::string, 12> Rows;
  int ItemIndex = 0;  // row = code + 2; -1 nothing selected
  // A code outside -2..9 preselects the nearest row. False on Cancel or without
  // a selection, the code unchanged.
  bool SelectFontCode(std::int16_t& code);
};

// "Set line code": a line code 0..4.
class TLSelect : public Dialog {
 public:
  const char* FormName() const override { return "TLSelect"; }
  static constexpr const char* kHeading = "Code            Approx width, inches(mm)";
  static const std::array<std::string, 5> Rows;
  int ItemIndex = -1;
  void FormActivate();  // selects the current line code
  // The chosen code; false on Cancel or without a selection.
  bool SelectLineCode(std::int16_t& code);
};

// "Select Angle of Text": 0 or 90 degrees for Windows fonts.
class TATFrm : public Dialog {
 public:
  const char* FormName() const override { return "TATFrm"; }
  static constexpr const char* kNote1 = "Angle of Text is restricted to 0 or 90 degrees";
  static constexpr const char* kNote2 = "if Windows fonts are selected";
  static constexpr std::array<const char*, 2> Choices{"  0 degrees", "90 degrees"};
  int ItemIndex = 0;
  // True when the angle was set to 0 or 90: on OK, and for an angle Windows
  // fonts cannot draw even on Cancel.
  bool SelectTextAngle(double& angle);
};

// "Text Font Selection": the drawn-line code or one of the 22 Windows slots.
class TFontFrm : public CheckedDialog {
 public:
  const char* FormName() const override { return "TFontFrm"; }
  static constexpr const char* kCaption = "Text Font Selection";
  std::int16_t DrawnLineCode = 3;
  std::array<std::string, 23> Items;  // entry 0 the drawn-line code, 1..22 the slots
  int ItemIndex = 0;
  // A slot of the current font code was edited while the dialog was open.
  bool CurrentSlotChanged = false;

  bool ChooseFont(std::int16_t& fontCode);
  // OK: closes on entry 0 or a defined slot, silently refuses otherwise.
  bool Button1Click() { return OKClick(); }
  // "Change Definition" and a double click: edit the selected entry.
  void Button3Click();
  void LB1DblClick() { Button3Click(); }
  // The Delete key on the list.
  void LB1KeyDownDelete();
  void ShowFontSlotItem(int k);

 protected:
  bool CheckInput() override;
};

// "Move cursor (Numeric specification)".
class TMovNumFrm : public CheckedDialog {
 public:
  const char* FormName() const override { return "TMovNumFrm"; }
  static constexpr const char* kCaption = "Move cursor (Numeric specification)";
  static constexpr const char* kBadCoordinate = "Incorrect coordinate specification";
  std::string Edit1, Edit2;     // "X value =", "Y value ="
  int MovementType = 0;         // 0 absolute, 1 relative
  int CoordinateSystem = 0;     // 0 frame inches (or mm), 1 graph
  std::uint8_t MovingCursorA = 1;

  void ExecuteForCursor(bool cursorA);
  void FormActivate();  // both fields emptied; the groups keep their choice
  bool Button1Click() { return OKClick(); }
  void Button3Click();  // help

 protected:
  bool CheckInput() override;
};

// The modeless prompt "Move cursor(s) if needed.....": stays on top while the
// user places the cursors; every way of closing it other than OK is Cancel.
class TOKFrm : public Form {
 public:
  TOKFrm();
  std::string Label1;
  std::uint8_t Kind = 0;  // 1 arrowhead, 0 circle or arc
  bool Pending() const { return Visible(); }

  void ShowPrompt(std::string_view text, std::uint8_t kind);
  void Button1Click();  // OK
  void Button2Click();  // Cancel

 protected:
  CloseAction FormClose() override;
};

// The dialogs, created once.
extern TFontFrm FontFrm;
extern TFSelect FSelect;
extern TLSelect LSelect;
extern TATFrm ATFrm;
extern TMovNumFrm MovNumFrm;
// Made by the main block (it has a view); null before.
extern TOKFrm* OKFrm;

// Cancels a waiting prompt (the window closes, the page changes).
void CancelCursorPrompt();

// Style names of the slots by FontStyle 0..3.
extern const std::array<const char*, 4> FontStyleNames;

// The dialogs' remembered choices back to their start (tests).
void ResetDrawingDialogsForTests();

}  // namespace zk
