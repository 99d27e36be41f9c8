// The one walk engine over the DSDir tree of the attached DSF (either generation):
// a pattern is parsed (dsf_pattern.h), the tree is walked level by level or whole,
// and every entry that matches is handed to the visitor, which carries out one of
// the actions below. Finding an entry by its path, loading, replacing, erasing,
// setting X links, erasing DSDirs, the log listings and the chooser lists all go
// through it.
//
// Damage (a link out of range, a DSDir that contains itself, a tree deeper than
// kMaxWalkDepth) is reported once per command ("DSF file has been damaged",
// ErrorFlag), the damaged branch is skipped and the walk's failed result is set.
// The walk never writes back its own directory buffers, so actions that rewrite
// directory records (EraseSeries, EraseDSDir) are safe while it runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/dsf_format.h"
#include "data/dsf_pattern.h"
#include "data/series_store.h"

namespace zk {

enum class WalkAction : std::uint8_t {
  Find = 0,
  Load = 1,
  Details = 2,
  List = 3,
  TreeList = 4,
  FindRecord = 5,
  Replace = 6,
  SetX = 7,
  EraseSeries = 9,
  EraseDSDir = 10,
  SeriesChoices = 13,
  DSDirChoices = 14,
};

// Deeper levels than this are damage; the program's own DSDir paths (87
// characters) reach at most 44.
inline constexpr int kMaxWalkDepth = 64;

using ColumnBase = std::array<ColumnRecord, kColumnCount>;

// The engine. resultEntry: in, the target (FindRecord: Record and IsDir; SetX: the
// X record in Record); out, the last entry visited (Record -1 when none).
// resultPath: out, the path of the entry found (Find, FindRecord). items: the list
// that SeriesChoices and DSDirChoices add to (may be null for other actions).
// Returns failed: no DSF attached, a syntax error, Find on a pattern with a
// leading "&" or a component that begins with "*", FindRecord without a find,
// and damage met on the way.
bool RunSeriesWalk(std::string_view pattern, WalkAction action, DsfDirEntry& resultEntry,
                   std::string& resultPath, ColumnBase& columnBase,
                   std::vector<std::string>* items = nullptr);

// Action Find: the first entry that matches (Record -1 when none) and its path as
// stored (canonical: the stored names, "" for the root).
struct FoundSeriesEntry {
  bool Failed = false;
  DsfDirEntry Entry;
  std::string Path;
};
FoundSeriesEntry FindSeriesEntry(std::string_view path);

// Any action with local result variables; returns failed.
bool WalkSeries(std::string_view pattern, WalkAction action, ColumnBase& columnBase);

// Log listings (TLogFrm.AddLine; clearing and showing the log is the caller's).
void ListSeriesToLog(std::string_view pattern);
void ShowSeriesDetails(std::string_view pattern);
void ListDSFTree();

// The series chooser's list: the paths of the matching series / DSDirs are added to
// items (the chooser clears it before).
void FillSeriesChoices(std::string_view pattern, std::vector<std::string>& items);
void FillDSDirChoices(std::string_view pattern, std::vector<std::string>& items);

// The tree picker's model: a top node "Root" with the DSDirs (and series when
// asked) below it in directory order.
struct DsfTreeNode {
  std::string Name;
  bool IsDir = true;
  std::vector<DsfTreeNode> Children;
};
// Refills tree when a DSF is attached ("No DSF attached" and the tree kept as it
// was otherwise).
void FillDSFTreeView(bool withSeries, DsfTreeNode& tree);

// The current DSDir (both generations): the first entry that the path matches
// (FindSeriesEntry: "?" and "*" inside a name allowed, a blank ends the path).
// A path that matches nothing, matches a series first, begins with "&" or
// holds a name that begins with "*" sets ErrorFlag silently and keeps the
// current one. The path kept is the one built from the stored names of the
// DSDir found, never the pattern.
void SetCurrentDSDir(std::string_view path);

// Removes every empty DSDir that matches (nested empty ones bottom-up); "DSDir <path>
// not empty" for the others. ErrorFlag := the walk failed, or a matching DSDir
// could not be removed. The root is never removed; erasing the current DSDir makes
// the root current.
void EraseDSDir(std::string_view pattern);

}  // namespace zk
