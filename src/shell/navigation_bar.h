// The navigation bar: a stay-on-top strip of six buttons that do the main bar's
// jobs; its close box closes the main bar, and so the program.
#pragma once

#include "platform/form.h"

namespace zk {

class TNavFrm : public Form {
 public:
  TNavFrm();

  // The window's outer width; the creation narrows it from the designed 104.
  int Width = 104;

  void FormCreate();

  void apMinClick();
  void apWkClick();
  void apGrClick();
  void apDrClick();
  void apF7Click();
  void apF8Click();

 protected:
  // Closes the main bar; the bar itself is hidden whether or not the program
  // ends, and the main bar's check mark stays.
  CloseAction FormClose() override;
};

extern TNavFrm* NavFrm;

}  // namespace zk
