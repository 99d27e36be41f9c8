// The main bar: the application's main window, whose menu switches between the
// three main windows and reaches the batch window, the run-immediate list and the
// tutorial; closing it ends the program after the windows' close questions.
#pragma once

#include <filesystem>

#include "platform/form.h"

namespace zk {

// The executable's folder with its trailing "/": IMMZKS.TXT is looked up there.
extern std::filesystem::path ProgramDir;

class TForm1 : public Form {
 public:
  TForm1();

  // The check mark of "Show Navigation Bar".
  bool ShowNavigationBar1Checked = true;

  void Worksheetfordata1Click();
  void Graphdefinitions1Click();
  void Drawing1Click();
  void ShowRunZKS1Click();
  void RunImmediateFile1Click();
  void ShowNavigationBar1Click();
  void Tutorial1Click();

 protected:
  // Asks the Worksheet, the Drawing window (while it exists) and the Graph
  // definitions, stopping at the first refusal; only when all agree does each of
  // them give up its state.
  bool FormCloseQuery() override;
};

extern TForm1* Form1;

// Closes the main bar, which ends the program once the windows agree (they ask
// nothing while a statement runs); without a main bar the program ends at once.
void CloseMainBar();

// The switching of the three main windows: the other two to normal size, the
// chosen one maximised and shown. Missing windows are skipped.
void SwitchToWorksheet();
void SwitchToGraphDefinitions();
void SwitchToDrawing();

}  // namespace zk
