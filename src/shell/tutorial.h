// The tutorial window: six small tasks, three hint lines a page, paged with
// Next and Back while the user works in the other windows.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/form.h"

namespace zk {

inline constexpr int kTutorialLineCount = 82;
inline constexpr int kTutorialTaskCount = 6;
inline constexpr int kTutorialPageLines = 3;

extern const std::array<std::string_view, kTutorialLineCount> TutorialLines;
extern const std::array<std::string_view, kTutorialTaskCount> TutorialTasks;
extern const std::array<std::int16_t, kTutorialTaskCount> TutorialStart;
extern const std::array<std::int16_t, kTutorialTaskCount> TutorialLastTop;

class TTutFrm : public Form {
 public:
  TTutFrm();

  std::int16_t TutorialTask = 0;
  std::int16_t TutorialTop = 0;

  // What the view shows.
  int ComboIndex() const { return comboIndex_; }
  int ListTopLine() const { return listTop_; }
  bool NextEnabled() const { return nextEnabled_; }
  bool BackEnabled() const { return backEnabled_; }

  void ComboBox1Change(int item);
  void Button1Click();  // Next
  void Button2Click();  // Back
  void FormActivate();
  // The user scrolled the list by hand: only the list moves.
  void ListBox1Scrolled(int topLine);

 private:
  void ShowPage();
  void EnableButtons();

  int comboIndex_ = 0;
  int listTop_ = 0;
  bool nextEnabled_ = false;
  bool backEnabled_ = false;
};

extern TTutFrm* TutFrm;

}  // namespace zk
