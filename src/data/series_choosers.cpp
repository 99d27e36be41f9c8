/*
 * Runs two modal choosers that share the unit variables below. AskSeriesPath and
 * ChooseSeriesOrDSDir set the mode flags, default path, caption and prompt, show SerFrm, and clear
 * its list and text afterwards. SerFrm's drop-down lists matching paths only for a pattern text,
 * and its tree button runs TVfrm.SelectTreePath. That method fills TV1 from the attached DSF,
 * shows it until a usable node is picked, and turns the node's child indices into a dotted path.
 */
#include "data/series_choosers.h"

#include "platform/text.h"

namespace zk {

namespace {

constexpr std::size_t kPromptCapacity = 35;

// A text holding any of "&", "*" or "?" counts as a pattern.
bool HasPatternCharacter(std::string_view text) { return text.find_first_of("&*?") != std::string_view::npos; }

}  // namespace

std::string ChooserDefaultPath;
bool ChooserDirMode = false;
bool ChooserSingleSelect = false;

TSerFrm SerFrm;
TTVfrm TVfrm;

// An empty index list gives TV1 itself; any index past a node's children gives nullptr.
const DsfTreeNode* TTVfrm::Node(const std::vector<std::size_t>& node) const {
  const DsfTreeNode* n = &TV1;
  for (std::size_t index : node) {
    if (index >= n->Children.size()) return nullptr;
    n = &n->Children[index];
  }
  return n;
}

std::optional<std::string> TTVfrm::NodePath(const std::vector<std::size_t>& node, bool singleSelect) const {
  // The Node check comes first, so the walk below indexes children without bounds checks.
  if (node.empty() || !Node(node)) return std::nullopt;
  // Walk down once, collecting the names; the last one may take the "&".
  std::string text;
  const DsfTreeNode* n = &TV1;
  for (std::size_t i = 0; i < node.size(); ++i) {
    n = &n->Children[node[i]];
    if (i > 0) text += '.';
    text += n->Name;
  }
  // Example: indices {0,2} with names "A" and then "B", where "B" has children and single select
  // is off, give ".A.B&".
  if (!n->Children.empty() && !singleSelect) text += '&';
  return "." + text;
}

bool TTVfrm::Fill(bool withSeries) {
  TV1 = DsfTreeNode{};
  SelectedNode.reset();
  FillDSFTreeView(withSeries, TV1);
  // An empty root name means the walk found no attached DSF.
  return !TV1.Name.empty();
}

bool TTVfrm::SelectTreePath(bool dsDirMode, bool singleSelect) {
  if (!Fill(!dsDirMode)) return false;
  for (;;) {
    if (!CurrentUi().RunDialog(*this)) return false;
    if (!SelectedNode) return false;
    const DsfTreeNode* picked = Node(*SelectedNode);
    if (!picked) return false;
    // One series is asked for: a DSDir node would hand a DSDir to a caller that
    // links or loads one series.
    if (singleSelect && !dsDirMode && picked->IsDir && !SelectedNode->empty()) {
      CurrentUi().Beep();
      continue;
    }
    std::optional<std::string> path = NodePath(*SelectedNode, singleSelect);
    if (!path) return false;
    TreePath = std::move(*path);
    return true;
  }
}

void TTVfrm::ShowDSDirTree() {
  if (Fill(false)) CurrentUi().RunDialog(*this);
  TV1 = DsfTreeNode{};
  SelectedNode.reset();
}

void TSerFrm::FormActivate() {
  ComboItems.clear();
  ComboText = ChooserDefaultPath;
}

void TSerFrm::ComboBox1DropDown() {
  ComboItems.clear();
  // The text is cut to kPathCapacity before the pattern test, so only the cut text is matched.
  const std::string text = CutTo(ComboText, kPathCapacity);
  if (!HasPatternCharacter(text)) return;
  if (ChooserDirMode)
    FillDSDirChoices(text, ComboItems);
  else
    FillSeriesChoices(text, ComboItems);
}

void TSerFrm::Button3Click() {
  if (TVfrm.SelectTreePath(ChooserDirMode, ChooserSingleSelect)) ComboText = TVfrm.TreePath;
}

std::optional<std::string> AskSeriesPath(std::string_view defaultPath, std::string_view prompt) {
  ChooserDirMode = false;
  ChooserSingleSelect = false;
  ChooserDefaultPath = CutTo(defaultPath, kPathCapacity);
  // The caption of a single choice would otherwise stay.
  SerFrm.Caption = TSerFrm::kInitialCaption;
  SerFrm.Label1 = CutTo(prompt, kPromptCapacity);
  SerFrm.FormActivate();
  std::optional<std::string> result;
  if (CurrentUi().RunDialog(SerFrm)) result = CutTo(SerFrm.ComboText, kPathCapacity);
  SerFrm.ComboItems.clear();
  SerFrm.ComboText.clear();
  return result;
}

std::optional<std::string> ChooseSeriesOrDSDir(bool dirMode, std::string_view defaultPath, std::string_view prompt) {
  ChooserDirMode = dirMode;
  ChooserSingleSelect = true;
  SerFrm.Caption = dirMode ? "Select a DSDir in DSF" : "Select one series in DSF";
  ChooserDefaultPath = CutTo(defaultPath, kPathCapacity);
  SerFrm.Label1 = CutTo(prompt, kPromptCapacity);
  std::optional<std::string> result;
  // A pattern answer brings the form back, and FormActivate puts the default path back in place of
  // the typed text.
  for (;;) {
    SerFrm.FormActivate();
    if (!CurrentUi().RunDialog(SerFrm)) break;
    std::string text = CutTo(SerFrm.ComboText, kPathCapacity);
    if (!HasPatternCharacter(text)) {
      result = std::move(text);
      break;
    }
  }
  SerFrm.ComboItems.clear();
  SerFrm.ComboText.clear();
  return result;
}

void ResetSeriesChoosers() {
  ChooserDefaultPath.clear();
  ChooserDirMode = false;
  ChooserSingleSelect = false;
  SerFrm = TSerFrm{};
  TVfrm = TTVfrm{};
}

}  // namespace zk
