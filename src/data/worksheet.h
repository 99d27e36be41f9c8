// The Worksheet window's controller: the grid's display model drawn live from
// the series store, cell editing, the column list, the X-values display, the
// column selection, the menus' handlers, the DSF commands and closing. The Qt
// window (gui/data) builds the widgets, forwards their events to the handlers
// below and is told of changes through TWkFrmView; headless there is no view.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/column_selection.h"
#include "data/series_store.h"
#include "platform/close_vote.h"
#include "platform/form.h"

namespace zk {

// Worksheet variables, program-wide; InitWorksheetState sets their start values.
extern std::array<std::int8_t, kColumnCount> ColumnDecimalSpec;  // -2 flexible, -1 scientific, 0..9
extern std::int16_t CurrentXColumn;
extern ColumnRecord* CurrentXSeries;  // null = no current X
extern bool XValsHidden;              // y(x) unchecked: the Xvals column stays empty
extern bool XAuto;                    // the current X follows the current column's X link
extern std::int16_t XShownFirst, XShownLast;
extern double OpConstant, DiffStart, DiffStep, FillConstant, DiffEnd;

// What the view is told. Every call means "read the controller again"; none
// carries data of its own.
class TWkFrmView : public FormView {
 public:
  // Cells of worksheet column `column` changed (-1: every column).
  virtual void CellsChanged(int /*column*/) {}
  // The Xvals grid column changed (its source, its header, its cells).
  virtual void XvalsChanged() {}
  virtual void ColumnListChanged() {}
  // Label4, DSDirLbl, RowUseLbl, XnameLbl, the menu item captions.
  virtual void LabelsChanged() {}
  // The check boxes and the radio group.
  virtual void ControlsChanged() {}
  // CSelGroup shown or hidden, its caption, Edit1/Edit2, Label2, the grid's options.
  virtual void SelectionChanged() {}
  // The current cell, the top row or the left column was set by the controller.
  virtual void CurrentCellMoved() {}
  // The text in the current cell was rewritten by the controller (the editor
  // must show CurrentCellText()).
  virtual void CurrentCellTextChanged() {}
};

class TWkFrm : public Form {
 public:
  // Grid geometry: two fixed columns (row labels, Xvals), one fixed header row.
  static constexpr int kGridColumns = kColumnCount + 2;  // 512
  static constexpr int kGridRows = 12402;
  static constexpr int kDefaultColumnWidth = 79, kRowHeight = 18, kRowLabelWidth = 50;
  static constexpr int kListLines = 8;

  TWkFrm();
  ~TWkFrm() override;

  void FormCreate();

  // ---- window fields ----
  std::int16_t FirstRowIndex = -400;
  std::int16_t LastRowIndex = 12000;
  std::string CellTextAtEntry;
  std::int32_t LastLeftCol = 2;

  // The column selection.
  std::int16_t SelCol1 = 0, SelCol2 = 0, SavedColA = 0, SavedColB = 0;
  std::uint8_t PendingAction = 0;
  bool SingleSelecting = false, RangeSelecting = false;

  // ---- component state (what the view shows) ----
  std::string Label4Caption = "Current DSDir path in file <NO FILE>";
  std::string DSDirLblCaption = ".";
  std::string RowUseLblCaption;
  std::string XnameLblCaption;
  int NameSelRGItemIndex = 0;  // 0 "View Names", 1 "View Formulas"
  bool YofXCheckBChecked = false;
  bool XautCheckBChecked = false;
  bool XautCheckBEnabled = false;
  std::array<std::string, kListLines> ListBox1Items;
  int ListBox1ItemIndex = -1;  // -1 = no line selected
  bool CSelGroupVisible = false;
  std::string CSelGroupCaption = "Select Column(s)";
  std::string Edit1Text, Edit2Text;
  std::string Label2Caption = "to";
  bool Edit2Visible = true;
  // The grid's options: editing (cell editor shown) or selecting; range marking.
  bool GridEditing = true;
  bool GridRangeMarking = false;
  std::string OldStyleSeriesselect1Caption = "OldStyle Series select";

  // ---- grid position (grid coordinates: column 2 is worksheet column A,
  // row 1 is index -400) ----
  int GridLeftCol() const { return leftCol_; }
  int GridTopRow() const { return topRow_; }
  int GridCol() const { return col_; }
  int GridRow() const { return row_; }
  // The marked columns (grid coordinates) during a range selection.
  int MarkedLeftCol() const { return markLeft_; }
  int MarkedRightCol() const { return markRight_; }

  // Worksheet indices of the grid's left column, current cell and top row.
  int LeftColumnIndex() const { return leftCol_ - 2; }
  void SetLeftColumnIndex(int column);
  int CurrentColumnIndex() const { return col_ - 2; }
  void SetCurrentColumnIndex(int column);
  int CurrentRowIndex() const { return row_ + FirstRowIndex - 1; }
  void SetCurrentRowIndex(int index);
  void SetTopRowIndex(int index);
  int GridRowOf(int index) const { return index - FirstRowIndex + 1; }
  int IndexOfGridRow(int gridRow) const { return gridRow + FirstRowIndex - 1; }

  // ---- display model ----
  // The text of any grid cell, drawn from the store: headers, row labels, the
  // Xvals copy, the values, and the current cell's text while it is typed.
  std::string CellText(int gridCol, int gridRow) const;
  void AppendCellText(std::string& out, int gridCol, int gridRow) const;
  // Whether the Xvals column shows a copy of a worksheet column (its index), or -1.
  int XvalsSourceColumn() const { return xvalsSource_; }
  // The text in the current cell's editor.
  std::string CurrentCellText() const;

  // ---- display operations (none of them writes ErrorFlag) ----
  void ShowCell(int col, int row);
  void ClearCell(int col, int row);
  void RefreshColumn(int col);
  void ClearColumnDisplay(int col);
  void RefreshColumnList();
  int XColumnOf(int col) const;
  void ShowXColumn(int col);
  bool CommitCell(int col, int row);
  // Commits the current cell; on refusal "Error at <col>,<row>". True when accepted.
  bool CommitCurrentCell();
  void ShowRowUseLimits();

  // ---- grid and control events ----
  // The user typed into the current cell (the editor's whole text).
  void SG1SetEditText(std::string_view text);
  // Moving to grid cell (gridCol, gridRow); false refuses the move.
  bool SG1SelectCell(int gridCol, int gridRow);
  void SG1Exit();
  void SG1KeyPress(char key);
  void SG1TopLeftChanged(int gridLeftCol, int gridTopRow);
  // The marked area of the grid changed (click, drag, keys) during a selection;
  // grid columns. The selection boxes follow only such real changes.
  void SG1MarkChanged(int gridLeftCol, int gridRightCol);
  void NameSelRGClick(int itemIndex);
  void ListBox1Click(int line);
  void ListBox1DblClick(int line);
  void XautCheckBClick(bool checked);
  void YofXCheckBClick(bool checked);
  void Edit1Change(std::string_view text) { Edit1Text = text; }
  void Edit2Change(std::string_view text) { Edit2Text = text; }

  // ---- column selection ----
  void BeginColumnSelect(std::string_view prompt, int code);
  void BeginRangeSelect(std::string_view prompt, int code);
  // Runs PendingAction on the selected columns, then RefreshColumnList.
  // Returns the handler's outcome.
  bool ExecuteColumnSelection();
  void UpdateSelectionEdits();
  void CSelOKClick();
  void CSelCanClick();
  bool SelectionShown() const { return SingleSelecting || RangeSelecting; }
  // Ends a shown selection without running its code and tells the hook why.
  void CancelSelection(SelectionEnd why);
  // A script command's column action: cancels a shown selection, sets the
  // columns and the code and runs ExecuteColumnSelection.
  bool RunScriptColumnAction(int code, int selCol1, int selCol2, int savedColA = 0);

  // ---- menus: "&File" ----
  void AttachDSF1Click();
  void FileCreateDSF1Click();
  void DetachDSF1Click();
  void TXTtablefile1Click();
  void WKSspreasheetformat1Click();
  void TXTasciitablefilewithnameheaders1Click();
  void TXTtablefilewithnoheaders1Click();
  void WKSspreasheetformat2Click();
  void RunZKS1Click();
  void Quit1Click();
  // "&Columns"
  void Name1Click();
  void Save1Click();
  void Indexseries1Click();
  void Differenceseries1Click();
  void BegEndValuesofSeriesSpecified1Click();
  // "&Arith ops": series-series
  void Add1Click();
  void Subtract1Click();
  void Multiply1Click();
  void Divide1Click();
  // constant-series
  void Add2Click();
  void Multiply2Click();
  void Divide2Click();
  void Shiftindex1Click();
  void Raisetopower1Click();
  // unary
  void Negate1Click();
  void Inverse1Click();
  void Ln1Click();
  void Exp1Click();
  void Cumulate1Click();
  void Fillwithconstantvalue1Click();
  // "&Range ops"
  void Sumoverrange1Click();
  void Add3Click();
  void Subtract2Click();
  void Multiply3Click();
  void Divide3Click();
  void Negate2Click();
  void Inverse2Click();
  void Ln2Click();
  void Exp2Click();
  void FormulaEdit1Click();
  void NonautoFormulaRecalc1Click();
  // "Regression"
  void DependentVdef1Click();
  void IndependentVdef1Click();
  void RemoveindependentV1Click();
  void Toggleconstant1Click();
  void Calculate1Click();
  void Save2Click();
  void Save3Click();
  void Saveestimatedcoefficients1Click();
  void Savecorrelationmatrix1Click();
  void ShowVdefs1Click();
  void Splineinterpolation1Click();
  void Copy1Click();
  void Move1Click();
  void Erase1Click();
  // "&Series"
  void DSDirList1Click();
  void Load1Click();
  void Replaceseries1Click();
  void Eraseseries1Click();
  void YfunctofX1Click();
  void Fulldetails1Click();
  // "&DSDir"
  void SetcurrentDSDir1Click();
  void Treelst1Click();
  void MakeDSDir1Click();
  void DeleteDSDir1Click();
  // "&WorksheetSpecs"
  void Xset1Click();
  void YofXset1Click();
  void ClearX1Click();
  void Changealldecimalspecs1Click();
  void Decimaldisplaychangecertaincolumns1Click();
  void OldStyleSeriesselect1Click();
  void Uselims1Click();
  // "Window(F6)"
  void GraphdefinitionsF61Click();
  void Drawing1Click();
  void ShowRunZKS1Click();
  void RunImmediateFile1Click();
  // "&Help"
  void Contents1Click();
  void Topic1Click();
  void TutorialHints1Click();
  void RecalcAll1Click();
  void ZeroF101Click();
  void Top1Click();
  void Bottom1Click();

  // ---- closing ----
  // The question, asked by the window's own close and first by the main bar's
  // close query; the modified flags are cleared only when the close happens.
  CloseVote CloseQueryVote();
  // The window's own clean-up: formulas, all columns, the DSF, the labels.
  void FormCloseCleanUp();

  TWkFrmView* WorksheetView() const;

 protected:
  bool FormCloseQuery() override;
  CloseAction FormClose() override;

 private:
  template <class F>
  void Notify(F f) const {
    if (TWkFrmView* v = WorksheetView()) (v->*f)();
  }
  void NotifyCells(int column) const {
    if (TWkFrmView* v = WorksheetView()) v->CellsChanged(column);
  }
  bool IsNarrow(int column, int index) const;
  void SetCurrentCell(int gridCol, int gridRow);
  void RegisterOwnActions();
  int leftCol_ = 2, topRow_ = 401, col_ = 2, row_ = 401;
  int markLeft_ = 2, markRight_ = 2;
  int xvalsSource_ = -1;
  std::string xvalsHeader_ = "  Xvals";
  // The typed text of the current cell, while it differs from the stored state.
  std::string editText_;
  bool editTextSet_ = false;
  // Per column, the rows (sorted) last written by ShowCell at width 12 rather
  // than by RefreshColumn at width 13; made with the first such cell.
  std::vector<std::vector<std::int16_t>> narrowRows_;
  // The bounds of the series whose out-of-grid values were last reported, per column.
  std::array<std::int32_t, kColumnCount> reportedOutOfGrid_{};
};

extern TWkFrm* WkFrm;

// A column's first and last index, (0, -1) without values, without touching
// ErrorFlag (unlike GetSeriesBounds): for display code and the worksheet's commands.
SeriesBounds QuietSeriesBounds(const ColumnRecord& record);

// The worksheet variables' start values; the store must be empty then.
void InitWorksheetState();

}  // namespace zk
