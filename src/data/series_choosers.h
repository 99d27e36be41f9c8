// The series chooser (an editable list that fills itself with the paths matching
// a pattern) and the tree chooser over the DSDir tree of the attached DSF. Both
// are modal dialogs that the worksheet's DSF commands show through Ui; their
// state and rules live here, their Qt forms in gui/data.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/dsf_walk.h"
#include "platform/ui.h"

namespace zk {

// The tree chooser. TV1 holds the nodes of the last filling; the view reports the
// node picked in SelectedNode as child indices from the top node "Root" (empty:
// "Root" itself; nullopt: no node).
class TTVfrm : public Dialog {
 public:
  const char* FormName() const override { return "TTVfrm"; }

  std::string Caption = "TVfrm";
  DsfTreeNode TV1;
  std::optional<std::vector<std::size_t>> SelectedNode;
  // The path chosen last.
  std::string TreePath;

  // Fills the tree (series too unless in DSDir mode), shows it and on OK puts the
  // picked node's path into TreePath: "." + its ancestors' names + its name, with
  // "&" after a node that has children unless single select is on.
  bool SelectTreePath(bool dsDirMode, bool singleSelect);

  // The worksheet's tree listing: the DSDir tree alone, shown modally, then emptied.
  void ShowDSDirTree();

  // The path of a node given by child indices, or nullopt for no node or "Root".
  std::optional<std::string> NodePath(const std::vector<std::size_t>& node, bool singleSelect) const;
  const DsfTreeNode* Node(const std::vector<std::size_t>& node) const;

 private:
  // Empties the tree and fills it from the attached DSF; false when none is
  // attached (the walk has said so), so no stale nodes of another file are shown.
  bool Fill(bool withSeries);
};

// The series chooser.
class TSerFrm : public Dialog {
 public:
  const char* FormName() const override { return "TSerFrm"; }

  static constexpr const char* kInitialCaption = "Select of series in DSF";

  std::string Caption = kInitialCaption;
  std::string Label1 = "Specify series:";
  // ComboBox1: the text typed (or set) and the drop-down items.
  std::string ComboText;
  std::vector<std::string> ComboItems;

  // Each time the form is shown: the list cleared, its text the default path.
  void FormActivate();
  // The list dropped down: the paths matching the typed pattern, if it is one.
  void ComboBox1DropDown();
  // "Tree view": the tree chooser; on OK its path becomes the list's text.
  void Button3Click();
};

// The chooser's unit variables.
extern std::string ChooserDefaultPath;
extern bool ChooserDirMode;
extern bool ChooserSingleSelect;

extern TSerFrm SerFrm;
extern TTVfrm TVfrm;

// A path or pattern (up to 87 characters); nullopt on Cancel.
std::optional<std::string> AskSeriesPath(std::string_view defaultPath, std::string_view prompt);

// One series, or one DSDir in DSDir mode: a path without "&", "*" and "?" (up to
// 87 characters); a text with one of them brings the form back. nullopt on Cancel.
std::optional<std::string> ChooseSeriesOrDSDir(bool dirMode, std::string_view defaultPath, std::string_view prompt);

// Start-up state of both choosers (tests).
void ResetSeriesChoosers();

}  // namespace zk
