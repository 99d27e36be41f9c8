#include "data/dsf_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <tuple>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "data/dsf_free_records.h"
#include "data/dsf_link_scan.h"
#include "data/dsf_records.h"
#include "data/dsf_walk.h"
#include "data/dsf_write_batch.h"
#include "data/log_access.h"
#include "data/report.h"
#include "platform/clock.h"
#include "platform/runtime_error.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace zk {

namespace {

bool HasPatternCharacter(std::string_view name) { return name.find_first_of("&*?") != std::string_view::npos; }

// What an attach reads and checks before it changes anything.
struct Candidate {
  BinaryFile File;
  bool ReadOnly = false;
  DsfGeneration Generation = DsfGeneration::Current;
  std::uint64_t SizeRecords = 0;
};

// Record 1 must look like a directory record: the cheap test that keeps an
// arbitrary file from being taken for a DSF and "repaired". The older generation
// marks its directory records with Kind 0.
bool LooksLikeRootRecord(const DsfCodec& codec, const DsfRecord& r) {
  if (codec.Generation() == DsfGeneration::Older) {
    if (r[3] != 0) return false;
  } else if (codec.DecodeLink(r) < 0) {
    return false;
  }
  for (int slot = 0; slot < kDsfSlotsPerRecord; ++slot) {
    const DsfDirEntry e = codec.DecodeSlot(r, slot);
    if (e.IsFree()) continue;
    if (e.Record <= 0 || e.IsDir > 1) return false;
  }
  return true;
}

void NotADsf(const std::string& shown, std::string_view why) {
  ErrorFlag = true;
  ReportWarning(shown + " is not a DSF");
  NoteFailureCause(shown + " is not a DSF: " + std::string(why));
}

// A cut file is kept at most this many records past its real end; links further
// on stay past RecordCount, where they are damage and keep records from being
// allocated until they are erased.
constexpr std::int64_t kMostLostRecords = 1 << 20;

// The damage check: the file's size in whole records against RecordCount. A file
// cut short keeps the record numbers its links still name, so that records
// allocated later cannot alias them; the records it lost read as padding.
void CheckAttachedSize() {
  const std::int64_t sizeRecords = DsfRecordsOnDisk();
  const std::int64_t stated = RecordCount();
  if (sizeRecords == stated) return;
  ReportWarning(kDsfDamageFixMessage);
  std::int64_t count = sizeRecords;
  if (stated > sizeRecords) {
    // Links are checked against the stated count while the scan runs.
    bool beyond = false;
    const std::int64_t highest = ScanDsfLinksPast(sizeRecords, std::min(stated, sizeRecords + kMostLostRecords), beyond);
    count = std::max(count, highest + 1);
  }
  DsfHeaderBuffer.RecordCount = static_cast<std::int32_t>(count);
  if (DsfReadOnly) return;
  WriteDSFHeader();
}

// Recursive level walk of a plain path: at each level the entries that match are
// tried in directory order, a series only at the last level.
class PathSearch {
 public:
  explicit PathSearch(const std::vector<std::string>& components) : components_(components) {}

  bool Run(DsfDirEntry& found) {
    onPath_.push_back(RootDirEntry.Record);
    return Search(RootDirEntry.Record, 0, found);
  }
  bool Damaged() const { return damaged_; }
  const std::vector<std::string>& Names() const { return names_; }

 private:
  bool Search(std::int32_t dirRecord, std::size_t level, DsfDirEntry& found) {
    const DsfCodec& codec = ActiveDsfCodec();
    DsfDirChain chain(dirRecord);
    while (chain.Next()) {
      // The chain's buffer is reused when the search descends.
      const DsfRecord buffer = chain.Buffer;
      for (int slot = 0; slot < kDsfSlotsPerRecord; ++slot) {
        const DsfDirEntry e = codec.DecodeSlot(buffer, slot);
        if (e.IsFree()) continue;
        if (IsDamagedSlot(e.Record)) {
          ReportDsfDamage();
          damaged_ = true;
          return false;
        }
        if (UpcaseName(e.Name) != components_[level]) continue;
        names_.push_back(e.Name);
        if (level + 1 == components_.size()) {
          found = e;
          return true;
        }
        if (e.IsDirectory()) {
          if (std::find(onPath_.begin(), onPath_.end(), e.Record) != onPath_.end()) {
            // A DSDir inside itself.
            ReportDsfDamage();
            damaged_ = true;
            return false;
          }
          onPath_.push_back(e.Record);
          const bool hit = Search(e.Record, level + 1, found);
          onPath_.pop_back();
          if (hit) return true;
          if (damaged_) return false;
        }
        names_.pop_back();
      }
    }
    if (chain.Damaged()) damaged_ = true;
    return false;
  }

  const std::vector<std::string>& components_;
  std::vector<std::int32_t> onPath_;
  std::vector<std::string> names_;
  bool damaged_ = false;
};

void NameSyntaxError(std::string cause) {
  ErrorFlag = true;
  ReportWarning(kNameSyntaxErrMessage);
  NoteFailureCause(std::move(cause));
}

}  // namespace

// ---- attach, create, detach ----

void AttachDSF(const fs::path& path) {
  DsfOperationScope scope;
  const std::string shown = ShownPath(path);
  Candidate c;
  if (!c.File.Open(path, BinaryFile::Mode::ReadWrite)) {
    if (!c.File.Open(path, BinaryFile::Mode::Read)) {
      // "not found" only for a file that is not there; one that cannot be read
      // says why.
      const int error = errno;
      const bool missing = error == ENOENT || error == ENOTDIR;
      ErrorFlag = true;
      ReportWarning(shown + (missing ? " not found" : " cannot be opened"));
      if (missing) NoteFailureCause("there is no file " + shown);
      else LogFileProblem(DescribeFileProblem(path, error));
      return;
    }
    c.ReadOnly = true;
  }
  ErrorFlag = false;

  // Both records must exist: a header and the root's first directory record.
  const std::uint64_t size = c.File.Size();
  if (size < 2 * kDsfRecordSize) return NotADsf(shown, "it is shorter than a header and a directory record");
  DsfRecord header{}, root{};
  c.File.ReadAt(0, header.data(), kDsfRecordSize);
  c.File.ReadAt(kDsfRecordSize, root.data(), kDsfRecordSize);
  const std::uint32_t magic = static_cast<std::uint32_t>(header[0]) | (static_cast<std::uint32_t>(header[1]) << 8) |
                              (static_cast<std::uint32_t>(header[2]) << 16) |
                              (static_cast<std::uint32_t>(header[3]) << 24);
  c.Generation = magic == kDsfMagic ? DsfGeneration::Current : DsfGeneration::Older;
  const DsfCodec& codec = CodecFor(c.Generation);
  c.SizeRecords = size / kDsfRecordSize;
  // More records than 16-bit numbers can name: not a file of the older generation.
  if (static_cast<std::int64_t>(c.SizeRecords) > codec.MaxRecordCount())
    return NotADsf(shown, "it has more records than the older generation can number");
  if (!LooksLikeRootRecord(codec, root)) return NotADsf(shown, "its second record is no directory record");

  // Everything checked: switch over. The old file is closed first, so that
  // attaching the same DSF again does not meet its own lock.
  DsfFile.Close();
  ForgetDsfDirRecords();
  SetDsfLinksChecked(false);
  DsfFile = std::move(c.File);
  // Another program holding the file keeps it from being written here.
  if (!c.ReadOnly && !DsfFile.TryLock()) c.ReadOnly = true;
  OldFormatFlag = c.Generation == DsfGeneration::Older;
  DsfReadOnly = c.ReadOnly;
  DsfHeaderBuffer = codec.DecodeHeader(header);
  SetDsfFileSize(size);
  AttachedDsfPath = path;
  ResetCurrentDSDir();
  CheckAttachedSize();
}

std::string DsfFileNameFor(std::string_view pathText) {
  const auto sep = pathText.find_last_of("/\\");
  if (sep == std::string_view::npos) return CutTo(pathText, kDsfFileNameCapacity);
  std::string name = "\\";
  name += pathText.substr(sep + 1);
  return CutTo(name, kDsfFileNameCapacity);
}

void CreateDSF(const fs::path& path) {
  DsfOperationScope scope;
  // Existence by stat, not by "can it be opened": a file that exists but cannot be
  // opened must not be taken for absent and emptied.
  struct stat st{};
  if (::lstat(path.c_str(), &st) == 0) {
    ErrorFlag = true;
    ReportWarning("DSF already exists");
    NoteFailureCause(ShownPath(path) + " exists already");
    return;
  }
  BinaryFile file;
  if (!file.Open(path, BinaryFile::Mode::CreateNew)) {
    if (errno == EEXIST) {
      ErrorFlag = true;
      ReportWarning("DSF already exists");
      NoteFailureCause(ShownPath(path) + " exists already");
      return;
    }
    ThrowIoError("Cannot create file", path);
  }
  ErrorFlag = false;
  file.TryLock();

  const DsfCodec& codec = CodecFor(DsfGeneration::Current);
  DsfHeader header;
  header.Magic = kDsfMagic;
  header.RecordCount = 2;
  header.FileName = DsfFileNameFor(PathBytes(path));
  SetSaveStampNow(header.Created);
  codec.EncodeHeader(header);
  const DsfRecord root = codec.NewDirRecord();
  try {
    file.WriteAt(kDsfRecordSize, root.data(), kDsfRecordSize);
    file.WriteAt(0, header.Raw.data(), kDsfRecordSize);
    // A power failure after the first saves must not take the whole file.
    file.Flush();
    SyncFolderOf(path);
  } catch (const RunTimeError&) {
    // The file is ours (created exclusively): don't leave half a DSF behind.
    file.Close();
    std::error_code ec;
    fs::remove(path, ec);
    throw;
  }

  DetachDSF();
  ForgetDsfDirRecords();
  // A new DSF has no links but its own.
  SetDsfLinksChecked(true);
  DsfFile = std::move(file);
  OldFormatFlag = false;
  DsfReadOnly = false;
  DsfHeaderBuffer = header;
  SetDsfRecordsOnDisk(2);
  AttachedDsfPath = path;
  ResetCurrentDSDir();
}

void DetachDSF() {
  if (!AttachedDsfPath.empty() || DsfFile.IsOpen()) {
    DsfFile.Close();
    AttachedDsfPath.clear();
  }
  SetDsfRecordsOnDisk(0);
  ForgetDsfDirRecords();
  SetDsfLinksChecked(false);
  DsfReadOnly = false;
}

// ---- names and paths ----

std::string UpcaseName(std::string_view name) {
  return UpperAscii(name.substr(0, std::min(name.size(), kDsfCompareNameCapacity)));
}

DsfPathLookup LookUpDsfPath(std::string_view path) {
  DsfPathLookup result;
  result.Entry.Record = -1;
  if (CheckDSFAttached()) {
    result.Failed = true;
    return result;
  }
  const auto first = path.find_first_not_of(' ');
  if (first == std::string_view::npos) path = {};
  else path = path.substr(first, path.find_last_not_of(' ') - first + 1);
  if (path.empty() || path == ".") {
    result.Entry = RootDirEntry;
    return result;
  }
  std::string full;
  if (path.front() == '.') {
    full = path;
  } else {
    full = CurrentDSDirPath + "." + std::string(path);
  }
  // A cut path would name another DSDir.
  std::string refused;
  if (full.size() > kSeriesPathCapacity)
    refused = full + " is longer than " + std::to_string(kSeriesPathCapacity) + " characters";
  else if (full.find(' ') != std::string::npos)
    refused = full + " holds a blank";
  else if (HasPatternCharacter(full))
    refused = full + " holds a pattern character";
  else if (full.size() < 2)
    refused = full + " holds an empty name";
  if (!refused.empty()) {
    NameSyntaxError(std::move(refused));
    result.Failed = true;
    return result;
  }
  std::vector<std::string> components;
  std::size_t start = 1;
  for (;;) {
    const std::size_t dot = full.find('.', start);
    const std::string_view part = std::string_view(full).substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (part.empty()) {
      NameSyntaxError(full + " holds an empty name");
      result.Failed = true;
      return result;
    }
    components.push_back(UpcaseName(part));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  PathSearch search(components);
  DsfDirEntry found;
  if (search.Run(found)) {
    result.Entry = found;
    for (const std::string& name : search.Names()) result.CanonicalPath += "." + name;
  } else if (search.Damaged()) {
    result.Failed = true;
  }
  return result;
}

ParentDSDir ResolveParentDSDir(std::string_view path) {
  ParentDSDir r;
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos) {
    r.Name = CutTo(path, kDsfCompareNameCapacity);
    r.Parent = CurrentDSDirEntry;
    r.Path = CurrentDSDirPath;
    return r;
  }
  r.Name = CutTo(path.substr(dot + 1), kDsfCompareNameCapacity);
  if (dot == 0) {
    r.Parent = RootDirEntry;
    return r;
  }
  const std::string_view parentText = path.substr(0, dot);
  DsfDirEntry parent;
  std::string parentPath;
  if (IsDsfPattern(parentText)) {
    // The first entry the pattern matches, as the walk finds it.
    const FoundSeriesEntry found = FindSeriesEntry(parentText);
    r.Failed = found.Failed;
    parent = found.Entry;
    parentPath = found.Path;
  } else {
    const DsfPathLookup lookup = LookUpDsfPath(parentText);
    r.Failed = lookup.Failed;
    parent = lookup.Entry;
    parentPath = lookup.CanonicalPath;
  }
  if (r.Failed) return r;
  // A series is no place to file entries in: its records are no directory records.
  if (parent.IsFree() || !parent.IsDirectory()) {
    ReportWarning(kPathDoesNotExistMessage);
    const std::string shown(parentText);
    if (parent.IsFree())
      NoteFailureCause((IsDsfPattern(parentText) ? "no DSDir matches " : "there is no DSDir ") + shown);
    else
      NoteFailureCause(shown + (IsDsfPattern(parentText) ? " matches the series " + parentPath + " first"
                                                          : " is a series") +
                       ", not a DSDir");
    r.Failed = true;
    return r;
  }
  r.Parent = parent;
  r.Path = std::move(parentPath);
  return r;
}

// ---- directory primitives ----

namespace {

// What AddDirEntry learnt of one DSDir's chain, so that adding to the same DSDir
// again and again (a worksheet saved series by series) need not walk its chain
// every time. It holds while no kept directory record changes but through
// PublishDirEntry, which brings it up to date.
struct DirKnowledge {
  std::int32_t Dir = 0;  // first record of the DSDir; 0 = nothing known
  std::uint64_t Changes = 0;  // DsfDirRecordChanges() when it was last true
  DsfGeneration Generation = DsfGeneration::Current;
  // Used slots by upper-cased name (the first in chain order), free slots in
  // chain order, and the chain's last record.
  std::unordered_map<std::string, std::pair<std::int32_t, int>> Names;
  std::deque<std::pair<std::int32_t, int>> Free;
  std::int32_t LastRecord = 0;
};
DirKnowledge known;
// The DSDir whose chain the last addition walked to its end: learning costs more
// than a walk, so it starts with the second addition to one DSDir in a row.
std::int32_t lastWalkedDir = 0;

bool KnowsDir(std::int32_t dir) {
  return dir != 0 && known.Dir == dir && known.Changes == DsfDirRecordChanges() &&
         known.Generation == ActiveDsfCodec().Generation();
}

std::string NameKey(std::string_view slotName) { return UpcaseName(slotName.substr(0, kDsfCompareNameCapacity)); }

}  // namespace

DirEntryAddition AddDirEntry(const DsfDirEntry& dir, std::string_view name, bool isDir) {
  DirEntryAddition a;
  const DsfCodec& codec = ActiveDsfCodec();
  // A current-generation slot holds 25 characters: a longer name would be stored
  // cut and never found again under its own.
  if (HasPatternCharacter(name)) {
    NameSyntaxError("the name " + std::string(name) + " holds \"" +
                    std::string(1, name[name.find_first_of("&*?")]) + "\", which a stored name may not");
    a.Refused = true;
    return a;
  }
  if (codec.Generation() == DsfGeneration::Current && name.size() > codec.NameCapacity()) {
    NameSyntaxError("the name " + std::string(name) + " is longer than " + std::to_string(codec.NameCapacity()) +
                    " characters");
    a.Refused = true;
    return a;
  }
  const std::string wanted = UpcaseName(name);
  bool haveFree = false;
  std::int32_t freeRecord = 0, lastRecord = 0;
  int freeSlot = 0;
  DsfRecord image;
  if (KnowsDir(dir.Record)) {
    if (const auto it = known.Names.find(wanted); it != known.Names.end()) {
      ReadDsfDirRecord(it->second.first, image);
      a.Entry = codec.DecodeSlot(image, it->second.second);
      a.Record = a.Entry.Record;
      return a;
    }
    if (!known.Free.empty()) {
      haveFree = true;
      std::tie(freeRecord, freeSlot) = known.Free.front();
    }
    lastRecord = known.LastRecord;
  } else {
    const bool learn = lastWalkedDir == dir.Record;
    lastWalkedDir = 0;
    known = DirKnowledge{};
    const std::uint64_t before = DsfDirRecordChanges();
    DsfDirChain chain(dir.Record);
    while (chain.Next()) {
      for (int slot = 0; slot < kDsfSlotsPerRecord; ++slot) {
        const std::int32_t slotRecord = codec.DecodeSlotRecord(chain.Buffer, slot);
        if (slotRecord == -1) {
          if (!haveFree) {
            haveFree = true;
            freeRecord = chain.Record();
            freeSlot = slot;
          }
          if (learn) known.Free.emplace_back(chain.Record(), slot);
          continue;
        }
        // A DSDir with a damaged entry takes no new one.
        if (IsDamagedSlot(slotRecord)) {
          known = DirKnowledge{};
          ReportDsfDamage();
          a.Refused = true;
          return a;
        }
        const std::string_view slotName = codec.SlotName(chain.Buffer, slot);
        // The same test as UpcaseName(name) == wanted, without building strings.
        if (EqualsIgnoreAsciiCase(slotName.substr(0, kDsfCompareNameCapacity), wanted)) {
          known = DirKnowledge{};  // the walk stopped short: nothing learnt
          a.Entry = codec.DecodeSlot(chain.Buffer, slot);
          a.Record = a.Entry.Record;
          return a;
        }
        if (learn) known.Names.try_emplace(NameKey(slotName), chain.Record(), slot);
      }
      lastRecord = chain.Record();
    }
    if (chain.Damaged()) {
      known = DirKnowledge{};
      a.Refused = true;
      return a;
    }
    lastWalkedDir = dir.Record;
    // Kept records forgotten during the walk (a very large tree) leave the
    // knowledge stale at once, as they should.
    if (learn) {
      known.Dir = dir.Record;
      known.Changes = before;
      known.Generation = codec.Generation();
      known.LastRecord = lastRecord;
    }
  }
  DsfDirEntry entry;
  entry.Name = CutTo(name, codec.NameCapacity());
  entry.IsDir = isDir ? 1 : 0;
  if (haveFree) {
    ReadDsfDirRecord(freeRecord, image);
    a.PublishRecord = freeRecord;
    a.PublishSlot = freeSlot;
  } else {
    // The new directory record stays unreachable until the chain's last record
    // is linked to it.
    const std::int32_t added = AllocateDsfDirRecord();
    a.AppendedImage = codec.NewDirRecord();
    ReadDsfDirRecord(lastRecord, image);
    codec.EncodeLink(image, added);
    a.PublishRecord = lastRecord;
    a.AppendedRecord = added;
  }
  a.PublishImage = image;
  a.Dir = dir.Record;
  a.Added = true;
  a.Entry = entry;
  return a;
}

void PublishDirEntry(DirEntryAddition& addition, std::int32_t record) {
  if (!addition.Added) return;
  // Known before the writes, and the slot the addition took is the one knowledge
  // offered: then the writes below are the only change, and they are applied here.
  bool update = KnowsDir(addition.Dir);
  if (update && addition.AppendedRecord != 0)
    update = known.Free.empty() && known.LastRecord == addition.PublishRecord;
  else if (update)
    update = !known.Free.empty() && known.Free.front() == std::pair{addition.PublishRecord, addition.PublishSlot};
  const DsfCodec& codec = ActiveDsfCodec();
  addition.Record = addition.Entry.Record = record;
  if (addition.AppendedRecord != 0) {
    codec.EncodeSlot(addition.AppendedImage, 0, addition.Entry);
    WriteDsfRecord(addition.AppendedRecord, addition.AppendedImage);
  } else {
    codec.EncodeSlot(addition.PublishImage, addition.PublishSlot, addition.Entry);
  }
  WriteDsfRecord(addition.PublishRecord, addition.PublishImage);
  if (!update) {
    known = DirKnowledge{};
    return;
  }
  const std::string key = NameKey(addition.Entry.Name);
  if (addition.AppendedRecord != 0) {
    known.Names.try_emplace(key, addition.AppendedRecord, 0);
    for (int slot = 1; slot < kDsfSlotsPerRecord; ++slot) known.Free.emplace_back(addition.AppendedRecord, slot);
    known.LastRecord = addition.AppendedRecord;
  } else {
    known.Names.try_emplace(key, addition.PublishRecord, addition.PublishSlot);
    known.Free.pop_front();
  }
  known.Changes = DsfDirRecordChanges();
}

bool RemoveDirEntry(const DsfDirEntry& dir, std::string_view name, std::uint8_t isDir) {
  const DsfCodec& codec = ActiveDsfCodec();
  DsfDirChain chain(dir.Record);
  while (chain.Next()) {
    for (int slot = 0; slot < kDsfSlotsPerRecord; ++slot) {
      const DsfDirEntry e = codec.DecodeSlot(chain.Buffer, slot);
      if (e.IsFree() || e.Name != name || e.IsDir != isDir) continue;
      codec.EncodeSlotRecord(chain.Buffer, slot, -1);
      WriteDsfRecord(chain.Record(), chain.Buffer);
      return true;
    }
  }
  return false;
}

bool IsDSDirEmpty(const DsfDirEntry& dir) {
  const DsfCodec& codec = ActiveDsfCodec();
  DsfDirChain chain(dir.Record);
  while (chain.Next()) {
    for (int slot = 0; slot < kDsfSlotsPerRecord; ++slot) {
      const std::int32_t record = codec.DecodeSlotRecord(chain.Buffer, slot);
      if (IsDamagedSlot(record)) ReportDsfDamage();
      if (record != -1) return false;
    }
  }
  return !chain.Damaged();
}

bool CheckNewDsfPathLength(std::string_view path) {
  if (path.size() <= kSeriesPathCapacity) return true;
  NameSyntaxError(std::string(path) + " is longer than " + std::to_string(kSeriesPathCapacity) + " characters");
  return false;
}

void MakeDSDir(std::string_view path) {
  DsfOperationScope scope;
  if (CheckDSFAttached()) return;
  // The new DSDir's record reaches the disk before the slot that names it.
  DsfWriteBatch batch;
  std::string text(path);
  FirstWord(text);
  const ParentDSDir parent = ResolveParentDSDir(text);
  ErrorFlag = parent.Failed || parent.Name.empty() || HasPatternCharacter(parent.Name);
  if (ErrorFlag) {
    // Both refusals of the name are silent.
    if (!parent.Failed && parent.Name.empty())
      NoteFailureCause(text + " ends in \".\": the new DSDir's name is empty");
    else if (!parent.Failed)
      NoteFailureCause("the new DSDir's name " + parent.Name + " holds \"" +
                       std::string(1, parent.Name[parent.Name.find_first_of("&*?")]) +
                       "\", which a stored name may not");
    return;
  }
  if (!CheckNewDsfPathLength(parent.Path + "." + parent.Name)) return;
  // At most a directory record for the parent's chain and the new DSDir's own.
  if (!CheckDsfWritable(2)) return;
  DirEntryAddition a = AddDirEntry(parent.Parent, parent.Name, true);
  if (a.Refused) return;
  if (!a.Added) {
    ErrorFlag = true;
    ReportWarning("Directory already exists");
    NoteFailureCause(parent.Path + "." + a.Entry.Name +
                     (a.Entry.IsDirectory() ? " exists already" : " exists already as a series"));
    return;
  }
  const DsfCodec& codec = ActiveDsfCodec();
  const std::int32_t record = AllocateDsfDirRecord();
  WriteDsfRecord(record, codec.NewDirRecord());
  PublishDirEntry(a, record);
  WriteDSFHeader();
  batch.Write();
}

}  // namespace zk
