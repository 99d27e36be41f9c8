// Where the worksheet reaches commands that other modules own: column formulas,
// WKS files, regression, spline, and the other windows. Each module fills its
// slots when it is set up; a menu item whose slot is empty is shown disabled
// and does nothing.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace zk {

struct WorksheetExtensionHooks {
  // Column formulas.
  std::function<std::string(int column)> ColumnFormula;  // empty text = none
  std::function<void(int column, std::string_view formula)> SetColumnFormula;
  std::function<void()> ClearAllFormulas;
  std::function<void(int column)> ComputeColumn;
  std::function<void()> RecalcAll;
  // WKS files.
  std::function<void(const std::filesystem::path&)> ReadWKSFile;
  std::function<void(const std::filesystem::path&)> WriteWKSFile;
  // Regression.
  std::function<bool()> RegressionDone;
  std::function<void(int variable)> RemoveIndependentVariable;
  std::function<void()> ToggleConstantTerm;
  std::function<void()> CalculateRegression;
  std::function<void()> ShowRegressionModel;
  // Spline: readies a new interpolation; the worksheet then starts code 29.
  std::function<void()> StartSplineInterpolation;
  // Other windows.
  std::function<void()> ShowGraphWindow;    // this window normal, Graph definitions maximized
  std::function<void()> ShowDrawingWindow;  // created again if closed, maximized and shown
  std::function<void()> ShowBatchWindow;    // F7, "Run ZKS"
  std::function<void()> RunImmediate;       // F8
  std::function<void()> ShowTutorial;
  std::function<void()> QuitProgram;        // closes the main bar
  std::function<void()> ShowTreeWindow;     // the DSDir tree, modally, then emptied
};

WorksheetExtensionHooks& WorksheetExtensions();

}  // namespace zk
