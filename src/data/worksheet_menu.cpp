/*
 * Describes the worksheet's main menu as one static table of WorksheetMenuItem rows in menu order.
 * Each row gives a depth, a component name, a caption, a help context, a shortcut text, a TWkFrm
 * member to call and an optional availability test. Rows that open submenus have a null handler,
 * while the four rows at the end of the bar call their handlers directly. The availability tests
 * come in two kinds: some check whether a module has filled a slot in WorksheetExtensions(), and
 * others ask HasColumnAction whether a column action code has a handler. Because the tests run
 * each time they are called, availability follows registration at the moment the menu is
 * consulted.
 */
#include "data/worksheet_menu.h"

#include <array>

#include "data/column_selection.h"
#include "data/worksheet.h"
#include "data/worksheet_extensions.h"

namespace zk {

namespace {

// The reference is const, so the tests below can read the slots but never change them.
const WorksheetExtensionHooks& Ext() { return WorksheetExtensions(); }

// These tests ask for column action registration, the same checks that TXTtablefile1Click and the
// TXT write handlers repeat before they do anything.
bool TxtRead() { return HasColumnAction(ActionCode::ReadTxt); }
bool TxtWriteHeaders() { return HasColumnAction(ActionCode::WriteTxtHeaders); }
bool TxtWritePlain() { return HasColumnAction(ActionCode::WriteTxtPlain); }
// Converting a std::function to bool tests whether it holds a target, so an empty slot shows the
// item disabled.
bool WksRead() { return static_cast<bool>(Ext().ReadWKSFile); }
bool WksWrite() { return static_cast<bool>(Ext().WriteWKSFile); }
// Both "Run ZKS" in File and "Show RunZKS" (F7) in the Window menu depend on this one slot.
bool Batch() { return static_cast<bool>(Ext().ShowBatchWindow); }
bool Quit() { return static_cast<bool>(Ext().QuitProgram); }
// Both formula items, Formula Edit and Do Col Recalc, depend only on the ColumnFormula slot; the
// other formula slots are not consulted here.
bool Formulas() { return static_cast<bool>(Ext().ColumnFormula); }
bool Recalc() { return static_cast<bool>(Ext().RecalcAll); }
bool RegDependent() { return HasColumnAction(ActionCode::RegDependent); }
bool RegIndependent() { return HasColumnAction(ActionCode::RegIndependent); }
// Four regression commands depend on their own slots, so each can be enabled on its own.
bool RegRemove() { return static_cast<bool>(Ext().RemoveIndependentVariable); }
bool RegToggle() { return static_cast<bool>(Ext().ToggleConstantTerm); }
bool RegCalculate() { return static_cast<bool>(Ext().CalculateRegression); }
bool RegShow() { return static_cast<bool>(Ext().ShowRegressionModel); }
// The save items depend only on action registration; whether a regression has been calculated is
// checked when the item is clicked, in StartRegressionSave.
bool RegPredicted() { return HasColumnAction(ActionCode::RegPredicted); }
bool RegRange() { return HasColumnAction(ActionCode::RegPredictedRange); }
bool RegCoefficients() { return HasColumnAction(ActionCode::RegCoefficients); }
bool RegCorrelation() { return HasColumnAction(ActionCode::RegCorrelation); }
// Spline needs both the hook and the SplineY action, the same pair that Splineinterpolation1Click
// checks before it calls the hook.
bool Spline() { return Ext().StartSplineInterpolation && HasColumnAction(ActionCode::SplineY); }
bool GraphWindow() { return static_cast<bool>(Ext().ShowGraphWindow); }
bool DrawingWindow() { return static_cast<bool>(Ext().ShowDrawingWindow); }
bool Immediate() { return static_cast<bool>(Ext().RunImmediate); }
bool Tutorial() { return static_cast<bool>(Ext().ShowTutorial); }

using W = TWkFrm;

// Nesting is known only from each row's Level and its position, because a row belongs to the
// nearest earlier row one level higher. Inserting or moving a row between a parent and its
// children therefore moves those children to another parent. The help context 140 is shared by the
// three difference-series items, and shortcuts are plain texts such as "F9".
const WorksheetMenuItem kMenu[] = {
    {0, "File1", "&File", 107, "", nullptr, nullptr},
    {1, "AttachDSF1", "&Attach DSF", 108, "", &W::AttachDSF1Click, nullptr},
    {1, "FileCreateDSF1", "&FileCreate(DSF)", 109, "", &W::FileCreateDSF1Click, nullptr},
    {1, "DetachDSF1", "Detach DSF", 0, "", &W::DetachDSF1Click, nullptr},
    {1, "Readadatafile1", "&Read a data file", 110, "", nullptr, nullptr},
    {2, "TXTtablefile1", "&TXT table file ", 0, "", &W::TXTtablefile1Click, &TxtRead},
    {2, "WKSspreasheetformat1", "&WKS spreadsheet format", 0, "", &W::WKSspreasheetformat1Click, &WksRead},
    {1, "Writeadatafile1", "&Write a data file", 111, "", nullptr, nullptr},
    {2, "TXTasciitablefilewithnameheaders1", "TXT table file with &Headers", 0, "",
     &W::TXTasciitablefilewithnameheaders1Click, &TxtWriteHeaders},
    {2, "TXTtablefilewithnoheaders1", "&TXT table file with no headers", 0, "", &W::TXTtablefilewithnoheaders1Click,
     &TxtWritePlain},
    {2, "WKSspreasheetformat2", "&WKS spreasheet format", 0, "", &W::WKSspreasheetformat2Click, &WksWrite},
    {1, "RunZKS1", "Run ZKS", 112, "", &W::RunZKS1Click, &Batch},
    {1, "Quit1", "&Quit", 0, "", &W::Quit1Click, &Quit},

    {0, "Columns1", "&Columns", 113, "", nullptr, nullptr},
    {1, "Name1", "&Name", 114, "", &W::Name1Click, nullptr},
    {1, "Save1", "&Save", 115, "", &W::Save1Click, nullptr},
    {1, "NewDifferenceseries1", "New &Difference series", 0, "", nullptr, nullptr},
    {2, "Indexseries1", "&Index series", 140, "", &W::Indexseries1Click, nullptr},
    {2, "Differenceseries1", "&Specified Difference Between Rows", 140, "", &W::Differenceseries1Click, nullptr},
    {2, "BegEndValuesofSeriesSpecified1", "&Beg/End Values of Series Specified ", 140, "",
     &W::BegEndValuesofSeriesSpecified1Click, nullptr},
    {1, "Arithops1", "&Arith ops", 116, "", nullptr, nullptr},
    {2, "Seriesseries1", "&Series-series", 0, "", nullptr, nullptr},
    {3, "Add1", "&Add", 0, "", &W::Add1Click, nullptr},
    {3, "Subtract1", "&Subtract", 0, "", &W::Subtract1Click, nullptr},
    {3, "Multiply1", "&Multiply", 0, "", &W::Multiply1Click, nullptr},
    {3, "Divide1", "&Divide", 0, "", &W::Divide1Click, nullptr},
    {2, "Constantseries1", "&Constant-series", 0, "", nullptr, nullptr},
    {3, "Add2", "&Add", 0, "", &W::Add2Click, nullptr},
    {3, "Multiply2", "&Multiply", 0, "", &W::Multiply2Click, nullptr},
    {3, "Divide2", "&Divide", 0, "", &W::Divide2Click, nullptr},
    {3, "Shiftindex1", "&Shift index", 0, "", &W::Shiftindex1Click, nullptr},
    {3, "Raisetopower1", "Raise to power", 0, "", &W::Raisetopower1Click, nullptr},
    {2, "Unaryops1", "&Unary ops", 0, "", nullptr, nullptr},
    {3, "Negate1", "&Negate", 0, "", &W::Negate1Click, nullptr},
    {3, "Inverse1", "&Inverse", 0, "", &W::Inverse1Click, nullptr},
    {3, "Ln1", "&Ln", 0, "", &W::Ln1Click, nullptr},
    {3, "Exp1", "&Exp", 0, "", &W::Exp1Click, nullptr},
    {3, "Cumulate1", "&Cumulate", 0, "", &W::Cumulate1Click, nullptr},
    {2, "Fillwithconstantvalue1", "&Fill with constant value", 0, "", &W::Fillwithconstantvalue1Click, nullptr},
    {2, "Rangeops1", "&Range ops", 0, "", nullptr, nullptr},
    {3, "Sumoverrange1", "&Sum over range", 0, "", &W::Sumoverrange1Click, nullptr},
    {3, "RangeopColumn1", "&Range op Column", 0, "", nullptr, nullptr},
    {4, "Add3", "&Add", 0, "", &W::Add3Click, nullptr},
    {4, "Subtract2", "&Subtract", 0, "", &W::Subtract2Click, nullptr},
    {4, "Multiply3", "&Multiply", 0, "", &W::Multiply3Click, nullptr},
    {4, "Divide3", "&divide", 0, "", &W::Divide3Click, nullptr},
    {3, "Unaryrangeops1", "&Unary range ops", 0, "", nullptr, nullptr},
    {4, "Negate2", "&Negate", 0, "", &W::Negate2Click, nullptr},
    {4, "Inverse2", "&Inverse", 0, "", &W::Inverse2Click, nullptr},
    {4, "Ln2", "&Ln", 0, "", &W::Ln2Click, nullptr},
    {4, "Exp2", "&Exp", 0, "", &W::Exp2Click, nullptr},
    {1, "FormulaEdit1", "&Formula Edit", 141, "", &W::FormulaEdit1Click, &Formulas},
    {1, "NonautoFormulaRecalc1", "Do Col &Recalc", 142, "", &W::NonautoFormulaRecalc1Click, &Formulas},
    {1, "Regression1", "Regression", 117, "", nullptr, nullptr},
    {2, "DependentVdef1", "&Dependent V.def", 0, "", &W::DependentVdef1Click, &RegDependent},
    {2, "IndependentVdef1", "&Independent V.def", 0, "", &W::IndependentVdef1Click, &RegIndependent},
    {2, "RemoveindependentV1", "&Remove Independent V.", 0, "", &W::RemoveindependentV1Click, &RegRemove},
    {2, "Toggleconstant1", "&Toggle constant", 0, "", &W::Toggleconstant1Click, &RegToggle},
    {2, "Calculate1", "&Calculate", 0, "", &W::Calculate1Click, &RegCalculate},
    {2, "Saveresults1", "&Save results", 0, "", nullptr, nullptr},
    {3, "Save2", "Save &predicted values", 0, "", &W::Save2Click, &RegPredicted},
    {3, "Save3", "Save predicted &range", 0, "", &W::Save3Click, &RegRange},
    {3, "Saveestimatedcoefficients1", "Save estimated &coefficients", 0, "", &W::Saveestimatedcoefficients1Click,
     &RegCoefficients},
    {3, "Savecorrelationmatrix1", "Save correlation &matrix", 0, "", &W::Savecorrelationmatrix1Click,
     &RegCorrelation},
    {2, "ShowVdefs1", "Show &V.defs", 0, "", &W::ShowVdefs1Click, &RegShow},
    {1, "Splineinterpolation1", "Spline interpolation", 118, "", &W::Splineinterpolation1Click, &Spline},
    {1, "Copy1", "&Copy", 119, "", &W::Copy1Click, nullptr},
    {1, "Move1", "&Move", 120, "", &W::Move1Click, nullptr},
    {1, "Erase1", "&Erase", 121, "", &W::Erase1Click, nullptr},

    {0, "Series1", "&Series", 122, "", nullptr, nullptr},
    {1, "DSDirList1", "&Series List", 0, "", &W::DSDirList1Click, nullptr},
    {1, "Load1", "&Load series", 0, "", &W::Load1Click, nullptr},
    {1, "Replaceseries1", "&Replace series", 0, "", &W::Replaceseries1Click, nullptr},
    {1, "Eraseseries1", "&Erase series", 0, "", &W::Eraseseries1Click, nullptr},
    {1, "YfunctofX1", "&Y funct of X", 0, "", &W::YfunctofX1Click, nullptr},
    {1, "Fulldetails1", "&Fulldetails", 0, "", &W::Fulldetails1Click, nullptr},

    {0, "DSDir1", "&DSDir", 123, "", nullptr, nullptr},
    {1, "SetcurrentDSDir1", "Set &current DSDir", 0, "", &W::SetcurrentDSDir1Click, nullptr},
    {1, "Treelst1", "&Treelst", 0, "", &W::Treelst1Click, nullptr},
    {1, "MakeDSDir1", "&Make DSDir", 0, "", &W::MakeDSDir1Click, nullptr},
    {1, "DeleteDSDir1", "&Delete DSDir", 0, "", &W::DeleteDSDir1Click, nullptr},

    {0, "WorksheetSpecs1", "&WorksheetSpecs", 124, "", nullptr, nullptr},
    {1, "Xset1", "&X set", 0, "", &W::Xset1Click, nullptr},
    {1, "YofXset1", "&Y of X set", 0, "", &W::YofXset1Click, nullptr},
    {1, "ClearX1", "Clear X", 0, "", &W::ClearX1Click, nullptr},
    {1, "Changealldecimalspecs1", "&Change all decimal specs", 0, "", &W::Changealldecimalspecs1Click, nullptr},
    {1, "Decimaldisplaychangecertaincolumns1", "&Decimal display change, certain columns", 0, "",
     &W::Decimaldisplaychangecertaincolumns1Click, nullptr},
    {1, "OldStyleSeriesselect1", "OldStyle Series select", 0, "", &W::OldStyleSeriesselect1Click, nullptr},
    {1, "Uselims1", "&Use lims", 125, "", &W::Uselims1Click, nullptr},

    {0, "WindowF61", "Window(F6)", 126, "", nullptr, nullptr},
    {1, "GraphdefinitionsF61", "Graph definitions", 0, "F6", &W::GraphdefinitionsF61Click, &GraphWindow},
    {1, "Drawing1", "Drawing", 0, "", &W::Drawing1Click, &DrawingWindow},
    {1, "ShowRunZKS1", "&Show RunZKS", 0, "F7", &W::ShowRunZKS1Click, &Batch},
    {1, "RunImmediateFile1", "&Run Immediate File", 0, "F8", &W::RunImmediateFile1Click, &Immediate},

    {0, "Help1", "&Help", 0, "", nullptr, nullptr},
    {1, "Contents1", "&Contents", 0, "", &W::Contents1Click, nullptr},
    {1, "Topic1", "&Topic Search", 0, "", &W::Topic1Click, nullptr},
    {1, "TutorialHints1", "Tutorial Hints", 0, "", &W::TutorialHints1Click, &Tutorial},

    {0, "RecalcAll1", "RecalcAll(F9)", 143, "F9", &W::RecalcAll1Click, &Recalc},
    {0, "ZeroF101", "Zero(F10)", 144, "F10", &W::ZeroF101Click, nullptr},
    {0, "Top1", "&Top", 0, "", &W::Top1Click, nullptr},
    {0, "Bottom1", "&Bottom", 0, "", &W::Bottom1Click, nullptr},
};

}  // namespace

// The span covers the whole static array, which lives for the whole program, so callers may keep
// it.
std::span<const WorksheetMenuItem> WorksheetMenu() { return kMenu; }

}  // namespace zk
