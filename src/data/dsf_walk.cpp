#include "data/dsf_walk.h"

#include <array>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "data/dsf_file.h"
#include "data/dsf_transfer.h"
#include "data/log_access.h"
#include "data/report.h"
#include "platform/text.h"
#include "platform/ui.h"

namespace zk {

namespace {

using SeriesPathMap = std::unordered_map<std::int32_t, std::string>;

struct WalkState {
  SeriesPattern P;
  WalkAction Action = WalkAction::Find;
  std::vector<DsfDirEntry> LevelStack;  // [k] is the entry at level k + 1
  std::vector<DsfDirEntry> SavedLevelStack;
  int Level = 0;
  bool StopWalk = false;
  int VisitCount = 0;
  DsfDirEntry* ResultEntry = nullptr;
  std::string* ResultPath = nullptr;
  DsfDirEntry TargetEntry;
  bool TargetFound = false;
  std::int32_t XRecord = 0;
  ColumnBase* Columns = nullptr;
  int LastListedLevel = -1;
  std::vector<std::string>* Items = nullptr;

  bool Damaged = false;
  // Every directory record scanned in this walk: a valid tree scans each once, so a
  // second visit is a cycle or a cross-link.
  std::unordered_set<std::int32_t> ScannedDirRecords;
  // Details: header record -> path of the first series that has it, built once.
  std::optional<SeriesPathMap> SeriesPaths;
  // Collecting SeriesPaths instead of acting.
  SeriesPathMap* Collect = nullptr;
  // EraseDSDir: a matching DSDir stayed.
  bool NotRemoved = false;
};

const DsfDirEntry& EntryAt(const WalkState& s, int level) {
  return level == 0 ? RootDirEntry : s.LevelStack[static_cast<std::size_t>(level - 1)];
}

// "." and the names at levels 1..upTo, cut to 87; the root's path is empty.
std::string BuildWalkPath(const WalkState& s, int upTo) {
  std::string path;
  for (int k = 0; k < upTo; ++k) {
    path += '.';
    path += s.LevelStack[static_cast<std::size_t>(k)].Name;
    if (path.size() >= kPathCapacity) break;
  }
  CutInPlace(path, kPathCapacity);
  return path;
}

void SetLevel(WalkState& s, int level, const DsfDirEntry& e) {
  s.LevelStack.resize(static_cast<std::size_t>(level));
  s.LevelStack.back() = e;
}

void Damage(WalkState& s) {
  s.Damaged = true;
  ReportDsfDamage();
}

// May the walk descend into a DSDir whose chain begins at record at this level?
bool MayDescend(WalkState& s, std::int32_t record, int level) {
  if (level > kMaxWalkDepth || !IsValidDsfRecord(record) || s.ScannedDirRecords.count(record)) {
    Damage(s);
    return false;
  }
  return true;
}

// Marks a directory record as scanned; false (damage) when it was scanned before.
bool FirstScan(WalkState& s, std::int32_t record) {
  if (s.ScannedDirRecords.insert(record).second) return true;
  Damage(s);
  return false;
}

// A used slot that names no valid record is damage, passed over by every action
// but erasing, which may still free it: the entry holds nothing, and the DSDir
// takes no new entry while it stays.
bool PassOverDamagedSlot(WalkState& s, const DsfDirEntry& e) {
  if (!IsDamagedSlot(e.Record)) return false;
  const bool erasing = !s.Collect && (e.IsDirectory() ? s.Action == WalkAction::EraseDSDir
                                                       : s.Action == WalkAction::EraseSeries);
  if (erasing) return false;
  Damage(s);
  return true;
}

void Emit(WalkState& s, const std::string& text) {
  if (s.Action == WalkAction::DSDirChoices) {
    if (s.Items) s.Items->push_back(text);
  } else {
    EnsureLogFrm().AddLine(text);
  }
}

std::string StampText(const SaveStamp& st) {
  return std::to_string(int{st.Year} - 1900) + "/" + std::to_string(st.Month) + "/" + std::to_string(st.Day) +
         " at " + std::to_string(st.Hour) + ":" + std::to_string(st.Minute);
}

void CollectSeriesPaths(SeriesPathMap& map);

std::string XLine(WalkState& s, std::int32_t xRecord) {
  if (xRecord == 0) return "  No X specified";
  if (!s.SeriesPaths) {
    s.SeriesPaths.emplace();
    CollectSeriesPaths(*s.SeriesPaths);
  }
  auto it = s.SeriesPaths->find(xRecord);
  if (it == s.SeriesPaths->end()) return "Error in X specification";
  return "  X specified as " + it->second;
}

void WriteDetails(WalkState& s, const DsfDirEntry& e, const std::string& path) {
  DsfRecord r;
  if (!ReadLinkedRecord(e.Record, r)) {
    s.Damaged = true;
    return;
  }
  if (IsDsfPadding(r)) {
    Damage(s);
    return;
  }
  const SeriesHeader h = ActiveDsfCodec().DecodeSeriesHeader(r);
  TLogFrm& log = EnsureLogFrm();
  log.AddLine("Series:");
  log.AddLine(" " + path);
  log.AddLine(" ");
  log.AddLine(" Last Save on " + StampText(h.LastSave));
  log.AddLine(" ");
  if (h.FirstSlot >= 0)
    log.AddLine(" Indices: Lowest=" + std::to_string(int{h.BaseIndex} + h.FirstSlot) +
                "         Highest=" + std::to_string(h.HighestIndex));
  else
    log.AddLine(" No data present");
  log.AddLine(" ");
  const std::size_t split = h.Description.find('\\');
  std::string line1 = h.Description.substr(0, split);
  std::string line2 = split == std::string::npos ? std::string() : h.Description.substr(split + 1);
  log.AddLine("    " + CutTo(line1, 67));
  log.AddLine("    " + CutTo(line2, 67));
  log.AddLine(" ");
  log.AddLine(XLine(s, h.XLinkRecord));
  log.AddLine(" ");
  log.AddLine(" ");
}

void TreeListVisit(WalkState& s, const DsfDirEntry& e, int level, const std::string& path) {
  if (e.IsDirectory()) {
    Emit(s, path);
    s.LastListedLevel = level + 1;
  } else {
    bool newRun = level > s.LastListedLevel;
    for (int k = 0; k < level - 1 && !newRun; ++k) {
      const auto i = static_cast<std::size_t>(k);
      newRun = i >= s.SavedLevelStack.size() || s.SavedLevelStack[i].Name != s.LevelStack[i].Name;
    }
    if (newRun) Emit(s, BuildWalkPath(s, level - 1));
    s.LastListedLevel = level;
  }
  s.SavedLevelStack = s.LevelStack;
}

void EraseDSDirVisit(WalkState& s, const DsfDirEntry& e, int level, const std::string& path) {
  if (!e.IsDirectory()) return;
  if (level == 0) {
    // The root has no slot to free.
    if (!IsDSDirEmpty(RootDirEntry)) {
      ReportWarning("DSDir " + path + " not empty");
      NoteFailureCause("the root DSDir is not empty");
      s.NotRemoved = true;
    }
    return;
  }
  // A DSDir slot that names no valid record holds nothing.
  if (IsDamagedSlot(e.Record) || IsDSDirEmpty(e)) {
    if (!CheckDsfWritable(0)) {
      s.NotRemoved = true;
      s.StopWalk = true;
      return;
    }
    RemoveDirEntry(EntryAt(s, level - 1), e.Name, 1);
    // A relative save must not go on into the orphaned chain.
    if (e.Record == CurrentDSDirEntry.Record) ResetCurrentDSDir();
  } else {
    ReportWarning("DSDir " + path + " not empty");
    NoteFailureCause("the DSDir " + path + " is not empty");
    s.NotRemoved = true;
  }
}

void VisitWalkEntry(WalkState& s, int level) {
  const DsfDirEntry e = EntryAt(s, level);
  s.Level = level;
  *s.ResultEntry = e;
  ++s.VisitCount;
  const std::string path = BuildWalkPath(s, level);
  const bool series = !e.IsDirectory();

  if (s.Collect) {
    if (series) s.Collect->emplace(e.Record, path);
    return;
  }
  switch (s.Action) {
    case WalkAction::Find:
      if (s.ResultPath) *s.ResultPath = path;
      s.StopWalk = true;
      break;
    case WalkAction::List:
      EnsureLogFrm().AddLine((series ? "     " : "(dir)") + path);
      break;
    case WalkAction::Details:
      if (series) WriteDetails(s, e, path);
      break;
    case WalkAction::FindRecord:
      if (e.Record == s.TargetEntry.Record && e.IsDir == s.TargetEntry.IsDir) {
        if (s.ResultPath) *s.ResultPath = path;
        s.StopWalk = true;
        s.TargetFound = true;
      }
      break;
    case WalkAction::TreeList:
    case WalkAction::DSDirChoices:
      TreeListVisit(s, e, level, path);
      break;
    case WalkAction::SeriesChoices:
      if (series && s.Items) s.Items->push_back(path);
      break;
    case WalkAction::Load:
      if (series) s.StopWalk = !LoadWalkVisit(*s.Columns, e, path);
      break;
    case WalkAction::Replace:
      if (series) s.StopWalk = !ReplaceWalkVisit(e, path);
      break;
    case WalkAction::SetX:
      if (series) s.StopWalk = !SetXWalkVisit(e, s.XRecord);
      break;
    case WalkAction::EraseSeries:
      if (series) s.StopWalk = !EraseSeriesWalkVisit(EntryAt(s, level - 1), e);
      break;
    case WalkAction::EraseDSDir:
      EraseDSDirVisit(s, e, level, path);
      break;
  }
}

// A load reads the series it will visit in a directory record together (only a
// read ahead: the visits below decide everything). tree: the whole-tree walk,
// which matches the full path; else the level walk at its last level.
void PrefetchLoads(const WalkState& s, const DsfDirChain& chain, int level, bool tree) {
  if (s.Action != WalkAction::Load || s.Collect) return;
  const DsfCodec& codec = ActiveDsfCodec();
  const int count = static_cast<int>(s.P.Components.size());
  if (!tree && level != count) return;
  std::array<std::int32_t, kDsfSlotsPerRecord> headers{};
  std::size_t n = 0;
  std::vector<std::string_view> names;
  for (int slot = 0; slot < kDsfSlotsPerRecord; ++slot) {
    const DsfDirEntry e = codec.DecodeSlot(chain.Buffer, slot);
    if (e.IsFree() || e.IsDirectory() || IsDamagedSlot(e.Record)) continue;
    if (tree) {
      names.clear();
      for (int k = 0; k < level - 1; ++k) names.push_back(s.LevelStack[static_cast<std::size_t>(k)].Name);
      names.push_back(e.Name);
      if (!MatchWalkPath(s.P, names)) continue;
    } else if (!MatchNameComponent(s.P.Components[static_cast<std::size_t>(level - 1)], e.Name)) {
      continue;
    }
    headers[n++] = e.Record;
  }
  if (n > 0) PrefetchSeriesForLoad({headers.data(), n}, chain.NextRecord());
}

void LevelWalk(WalkState& s, std::int32_t dirRecord, int level) {
  const DsfCodec& codec = ActiveDsfCodec();
  const int count = static_cast<int>(s.P.Components.size());
  const PatternComponent& comp = s.P.Components[static_cast<std::size_t>(level - 1)];
  DsfDirChain chain(dirRecord);
  while (chain.Next()) {
    if (!FirstScan(s, chain.Record())) return;
    PrefetchLoads(s, chain, level, false);
    // The chain's buffer is only read: the actions write their own images.
    for (int slot = 0; slot < kDsfSlotsPerRecord; ++slot) {
      const DsfDirEntry e = codec.DecodeSlot(chain.Buffer, slot);
      if (e.IsFree() || PassOverDamagedSlot(s, e) || !MatchNameComponent(comp, e.Name)) continue;
      SetLevel(s, level, e);
      if (e.IsDirectory() && count > level) {
        if (MayDescend(s, e.Record, level + 1)) LevelWalk(s, e.Record, level + 1);
      } else if (level == count) {
        VisitWalkEntry(s, level);
      }
      if (s.StopWalk) return;
    }
  }
  if (chain.Damaged()) s.Damaged = true;
}

// Returns whether the DSDir's chain holds a used entry.
bool TreeWalk(WalkState& s, std::int32_t dirRecord, int level) {
  const DsfCodec& codec = ActiveDsfCodec();
  bool used = false;
  DsfDirChain chain(dirRecord);
  std::vector<std::string_view> names;
  auto offer = [&](int at) {
    names.clear();
    for (int k = 0; k < at; ++k) names.push_back(s.LevelStack[static_cast<std::size_t>(k)].Name);
    if (MatchWalkPath(s.P, names)) VisitWalkEntry(s, at);
  };
  while (chain.Next()) {
    if (!FirstScan(s, chain.Record())) return true;
    PrefetchLoads(s, chain, level, true);
    for (int slot = 0; slot < kDsfSlotsPerRecord; ++slot) {
      const DsfDirEntry e = codec.DecodeSlot(chain.Buffer, slot);
      if (e.IsFree()) continue;
      used = true;
      if (PassOverDamagedSlot(s, e)) continue;
      SetLevel(s, level, e);
      if (e.IsDirectory() && IsDamagedSlot(e.Record)) {
        offer(level);  // only erasing gets here: there is no chain to walk
      } else if (e.IsDirectory()) {
        if (!MayDescend(s, e.Record, level + 1)) continue;
        const bool childUsed = TreeWalk(s, e.Record, level + 1);
        if (s.StopWalk) return used;
        s.LevelStack.resize(static_cast<std::size_t>(level));
        // A DSDir is offered when it holds no used entry, judged now: erasing
        // DSDirs reads it afresh, so emptied ones go bottom-up in one walk.
        const bool empty = s.Action == WalkAction::EraseDSDir && !s.Collect ? IsDSDirEmpty(e) : !childUsed;
        if (empty) offer(level);
      } else {
        offer(level);
      }
      if (s.StopWalk) return used;
    }
  }
  if (chain.Damaged()) {
    s.Damaged = true;
    return true;
  }
  return used;
}

// Runs the walk over a parsed pattern; returns failed.
bool Walk(WalkState& s) {
  if (s.P.RootOnly) {
    s.Level = 0;
    s.LevelStack.clear();
    VisitWalkEntry(s, 0);
    return s.Damaged;
  }
  s.StopWalk = false;
  // Find takes no pattern with a leading "&" or a name that begins with "*":
  // refused without a message.
  if (s.Action == WalkAction::Find && !s.Collect) {
    if (s.P.LeadingAmp) {
      NoteFailureCause(s.P.Pattern + ": a path to one entry may not begin with \"&\"");
      return true;
    }
    for (const auto& c : s.P.Components)
      if (c.StarFirst) {
        NoteFailureCause(s.P.Pattern + ": a name in a path to one entry may not begin with \"*\" (" + c.Text + ")");
        return true;
      }
  }
  HourglassCursor hourglass;
  s.Level = 0;
  if (s.P.LeadingAmp || s.P.TrailingAmp)
    TreeWalk(s, RootDirEntry.Record, 1);
  else
    LevelWalk(s, RootDirEntry.Record, 1);
  bool failed = s.Damaged;
  if (s.Action == WalkAction::FindRecord && !s.TargetFound) failed = true;
  return failed;
}

void CollectSeriesPaths(SeriesPathMap& map) {
  WalkState s;
  DsfDirEntry result;
  s.Action = WalkAction::FindRecord;
  s.ResultEntry = &result;
  s.Collect = &map;
  ParseSeriesPattern("&", "", s.P);
  Walk(s);
}

}  // namespace

bool RunSeriesWalk(std::string_view pattern, WalkAction action, DsfDirEntry& resultEntry,
                   std::string& resultPath, ColumnBase& columnBase, std::vector<std::string>* items) {
  DsfOperationScope scope;
  WalkState s;
  s.Action = action;
  s.ResultEntry = &resultEntry;
  s.ResultPath = &resultPath;
  s.Columns = &columnBase;
  s.Items = items;
  if (CheckDSFAttached()) return true;

  std::string_view text = pattern;
  switch (action) {
    case WalkAction::TreeList:
      s.LastListedLevel = -1;
      text = "&";
      break;
    case WalkAction::DSDirChoices:
      s.LastListedLevel = -1;
      break;
    case WalkAction::FindRecord:
      s.TargetEntry = resultEntry;
      s.TargetFound = false;
      break;
    case WalkAction::SetX:
      s.XRecord = resultEntry.Record;
      break;
    default:
      break;
  }
  resultEntry.Record = -1;
  if (!ParseSeriesPattern(text, CurrentDSDirPath, s.P)) return true;
  const bool failed = Walk(s);
  if (action == WalkAction::EraseDSDir && s.NotRemoved) ErrorFlag = true;
  return failed;
}

FoundSeriesEntry FindSeriesEntry(std::string_view path) {
  FoundSeriesEntry found;
  found.Failed = RunSeriesWalk(path, WalkAction::Find, found.Entry, found.Path, ColumnTable);
  if (found.Entry.IsFree()) found.Path.clear();
  return found;
}

bool WalkSeries(std::string_view pattern, WalkAction action, ColumnBase& columnBase) {
  DsfDirEntry entry;
  std::string path;
  return RunSeriesWalk(pattern, action, entry, path, columnBase);
}

void ListSeriesToLog(std::string_view pattern) { WalkSeries(pattern, WalkAction::List, ColumnTable); }

void ShowSeriesDetails(std::string_view pattern) { WalkSeries(pattern, WalkAction::Details, ColumnTable); }

void ListDSFTree() { WalkSeries("&", WalkAction::TreeList, ColumnTable); }

void FillSeriesChoices(std::string_view pattern, std::vector<std::string>& items) {
  DsfDirEntry entry;
  std::string path;
  RunSeriesWalk(pattern, WalkAction::SeriesChoices, entry, path, ColumnTable, &items);
}

void FillDSDirChoices(std::string_view pattern, std::vector<std::string>& items) {
  DsfDirEntry entry;
  std::string path;
  RunSeriesWalk(pattern, WalkAction::DSDirChoices, entry, path, ColumnTable, &items);
}

namespace {

struct TreeFill {
  bool WithSeries = false;
  std::unordered_set<std::int32_t> Scanned;
};

void FillTreeNode(TreeFill& f, DsfTreeNode& node, std::int32_t dirRecord, int level) {
  const DsfCodec& codec = ActiveDsfCodec();
  DsfDirChain chain(dirRecord);
  while (chain.Next()) {
    if (!f.Scanned.insert(chain.Record()).second) {
      ReportDsfDamage();
      return;
    }
    for (int slot = 0; slot < kDsfSlotsPerRecord; ++slot) {
      const DsfDirEntry e = codec.DecodeSlot(chain.Buffer, slot);
      if (e.IsFree()) continue;
      if (IsDamagedSlot(e.Record)) {
        ReportDsfDamage();
        continue;
      }
      if (!e.IsDirectory() && !f.WithSeries) continue;
      node.Children.push_back(DsfTreeNode{e.Name, e.IsDirectory(), {}});
      if (!e.IsDirectory()) continue;
      if (level >= kMaxWalkDepth || !IsValidDsfRecord(e.Record) || f.Scanned.count(e.Record)) {
        ReportDsfDamage();
        continue;
      }
      FillTreeNode(f, node.Children.back(), e.Record, level + 1);
    }
  }
}

}  // namespace

void FillDSFTreeView(bool withSeries, DsfTreeNode& tree) {
  DsfOperationScope scope;
  if (CheckDSFAttached()) return;
  HourglassCursor hourglass;
  tree = DsfTreeNode{"Root", true, {}};
  TreeFill f;
  f.WithSeries = withSeries;
  FillTreeNode(f, tree, RootDirEntry.Record, 1);
}

void SetCurrentDSDir(std::string_view path) {
  ErrorFlag = false;
  std::string text(path);
  const std::size_t first = text.find_first_not_of(' ');
  text = first == std::string::npos ? std::string() : text.substr(first);
  text.erase(text.find_last_not_of(' ') + 1);
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (text.empty()) {
    ResetCurrentDSDir();
    return;
  }
  // Completed below, a leading "&" would turn into a name no entry bears:
  // refused here as Find refuses it, silently.
  if (text[0] == '&') {
    ErrorFlag = true;
    NoteFailureCause(text + ": a path to one entry may not begin with \"&\"");
    return;
  }
  if (text[0] != '.') text = CurrentDSDirPath + "." + text;
  // The first entry that the path matches, wildcards and all (no message of
  // its own: the walk may have said "No DSF attached" or "Name syntax err").
  const FoundSeriesEntry found = FindSeriesEntry(text);
  ErrorFlag = found.Failed || found.Entry.IsFree() || !found.Entry.IsDirectory();
  if (found.Failed) return;
  if (found.Entry.IsFree()) {
    NoteFailureCause((IsDsfPattern(text) ? "no DSDir matches " : "there is no DSDir ") + text);
    return;
  }
  if (!found.Entry.IsDirectory()) {
    NoteFailureCause(text + (IsDsfPattern(text) ? " matches the series " + found.Path + " first"
                                                : " is a series") +
                     ", not a DSDir");
    return;
  }
  // The stored names, not the pattern: the path is the prefix of relative paths.
  CurrentDSDirPath = found.Path;
  CurrentDSDirEntry = found.Entry;
}

void EraseDSDir(std::string_view pattern) {
  ErrorFlag = WalkSeries(pattern, WalkAction::EraseDSDir, ColumnTable) || ErrorFlag;
}

}  // namespace zk
