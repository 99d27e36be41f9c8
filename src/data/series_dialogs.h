// The series dialogs' models and rules, shared with the worksheet's commands
// and the scripts: series name and description, row-use limits, number
// display, the one-number entry and the plain prompt. Each is shown through
// Ui::RunDialog; a form calls OKClick when OK is pressed and closes only when
// it returns true (a refused OK keeps the dialog open with the text as typed).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui.h"

namespace zk {

// Every part between "." characters has at most 25 characters (the entries of
// current-generation DSFs hold no more; 27 while an older-generation DSF is
// attached), and the name
// holds none of "&", "*", "?", blanks or control characters. Empty names and
// empty parts pass. The name is cut to 87 characters first.
bool IsValidSeriesName(std::string_view name);

// A dialog whose OK is checked by a rule of the core.
class CheckedDialog : public Dialog {
 public:
  // The OK button: true when the input is accepted (the dialog may close).
  bool OKClick();
  bool Accepted() const { return accepted_; }
  // Shows the dialog until it is accepted or cancelled; true on OK.
  bool ShowModal();

 protected:
  virtual bool CheckInput() = 0;

 private:
  bool accepted_ = false;
};

// "Edit Series Name and description".
class TNameFrm : public CheckedDialog {
 public:
  const char* FormName() const override { return "TNameFrm"; }
  std::string Caption = "Edit Series Name and description";
  std::string Edit1;  // the series path
  std::string Edit2;  // description line 1, up to 53
  std::string Edit3;  // description line 2, up to 53
  int Column = 0;
  static constexpr std::size_t kLineCapacity = 53;

  // Fills the dialog from column c.
  void FormActivate(int column);
  // The accepted name and description, after OK.
  std::string Name, Description;

 protected:
  bool CheckInput() override;  // "Name has illegal form"
};
// Runs the dialog for column c; on OK names the column (creating its series
// when it has none). True on OK.
bool EditSeriesName(int column);

// "Change Row Use limits".
class TUseDlg : public CheckedDialog {
 public:
  const char* FormName() const override { return "TUseDlg"; }
  std::string Edit1, Edit2;  // low, high
  std::int16_t Low = 0, High = 0;  // accepted limits
  void FormActivate();

 protected:
  bool CheckInput() override;  // beep, or "Row use limits are out of range or low is bigger than high!"
};
// On OK sets RowUseLow and RowUseHigh; true on OK.
bool EditRowUseLimits();

// "Number display".
class TDecFrm : public Dialog {
 public:
  const char* FormName() const override { return "TDecFrm"; }
  static constexpr const char* kItems[12] = {"Flexible decimal position", "Scientific (E-) format",
                                             "0      Fixed places", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  int ItemIndex = 0;  // -1 = nothing selected
  // On OK with an item selected, spec := item - 2 and true.
  static bool EditDecimalSpec(std::int16_t& spec);
};

// "Enter/edit value:": one real number.
class TRealEntry : public CheckedDialog {
 public:
  const char* FormName() const override { return "TRealEntry"; }
  static constexpr std::size_t kPromptCapacity = 66;
  static constexpr std::size_t kTextCapacity = 35;
  std::string Label1;  // the prompt
  std::string Edit1;   // the value as text
  // On OK value := the entered number and true; Cancel leaves it.
  static bool EditReal(double& value, std::string_view prompt);

 protected:
  bool CheckInput() override;  // beep on text that is no finite number or too long
};
// The last value accepted by TRealEntry.
extern double EnteredValue;

// The plain prompt: the caller sets caption, label and text.
class TSimplFrm : public Dialog {
 public:
  const char* FormName() const override { return "TSimplFrm"; }
  std::string Caption, Label1, Edit1;
};

}  // namespace zk
