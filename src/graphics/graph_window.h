// The Graph definitions window's controller: the curve list as a model, the
// menus' handlers, curve definition through the worksheet's column selection
// (action codes 6 and 7), curve removal, the X links, going to the Drawing
// window and closing. The Qt window (gui/graphics) paints the list and forwards
// its menus; headless there is no view.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/series_store.h"
#include "graphics/graph_defs.h"
#include "platform/close_vote.h"
#include "platform/form.h"

namespace zk {

class TWkFrm;

// One entry of the list: 64 pixels from Top, three lines in size 10 with the
// series paths in size 8 after the column letters.
struct CurveListEntry {
  int Top = 0;
  std::string Line1;
  std::string YHead, YPath;
  std::string XHead, XPath;
};

class TGrFrmView : public FormView {
 public:
  // The list (entries, scroll range or position) changed: paint it again.
  virtual void CurveListChanged() {}
};

class TGrFrm : public Form {
 public:
  static constexpr int kEntryHeight = 64;
  static constexpr const char* kCaption = "Current Graph Definitions";

  TGrFrm();
  ~TGrFrm() override;

  // Fresh definitions and StartUp.GRD; registers the worksheet's codes 6 and 7,
  // its selection-end hook and the window slots.
  void FormCreate();

  // ---- variables of the curve definition ----
  std::uint8_t CurveDefMode = 0;
  std::int16_t CurrentCurve = 0;
  std::uint8_t RedefiningCurve = 0;
  std::int16_t ChosenYColumn = 0;
  std::int16_t PendingCurveCount = 0;

  // ---- the list ----
  std::vector<CurveListEntry> CurveList;
  int ScrollRange = 0;
  int ScrollPosition = 0;
  void PaintCurveList();
  void ScrollTo(int position);

  // ---- curve definition ----
  void BeginCurveDefinition(int n);
  bool CurveYColumnChosen(int column);
  bool CurveXColumnChosen(int column);
  // Drops a waiting definition: the curve and the X link as before, the
  // worksheet's selection ended, no window switch. Run before anything else
  // changes the definitions and at a script statement's start.
  void AbandonCurveDefinition();

  // ---- commands (also for the scripts) ----
  // False when nothing was removed (no curves, answered No).
  bool RemoveCurve(int n);
  void SetXsToColumns();
  void ShowDrawingWindow();
  // False (ErrorFlag set) when the cursors could not be placed.
  bool SetupCursorsForGraph();

  // ---- menus ----
  void Load1Click();
  void Save1Click();
  void NewCurve1Click();
  void OldCurve1Click();
  void Editattr1Click();
  void Removecurve1Click();
  void SetXstocols1Click();
  void Xaxis1Click();
  void Yaxis1Click();
  void Graph1Click();
  void Setupcursorsandgotodrawing1Click();
  // False (ErrorFlag set) when no graph was drawn.
  bool Blankentiredrawing1Click();
  void DataWorksheet1Click();
  void Drawing2Click();
  void ShowRunZKS1Click();
  void RunImmediateFile1Click();
  void Contents1Click();
  void TopicSearch1Click();
  void TutorialHints1Click();

  // ---- closing ----
  // The question; the reset to fresh definitions is the vote's commit, left
  // out at program end.
  CloseVote CloseQueryVote(bool programEnd);

  TGrFrmView* GraphView() const;

 protected:
  bool FormCloseQuery() override;

 private:
  void ShowGraphWindow();
  void ShowWorksheetForDefinition();
  void RestoreDefinitionBackup();
  // What a definition changed, to undo it on failure or Cancel.
  bool backupValid_ = false;
  int backupSlot_ = 0;
  CurveDef backupCurve_;
  bool linkBackupValid_ = false;
  ColumnRecord* linkRecord_ = nullptr;
  ColumnRecord* linkBackup_ = nullptr;
};

extern TGrFrm* GrFrm;

}  // namespace zk
