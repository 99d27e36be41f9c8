// Attaching, creating and detaching DSF files, and the DSDir primitives that the
// walks and the series transfers build on. One engine serves both generations:
// the record layout comes from ActiveDsfCodec() (dsf_format.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "data/dsf_format.h"

namespace zk {

inline constexpr std::string_view kNameSyntaxErrMessage = "Name syntax err";
inline constexpr std::string_view kPathDoesNotExistMessage = "Path does not exist";

// Attaches an existing DSF of either generation. The new file is opened and
// checked completely (generation, plausibility) before anything changes, so a
// failure leaves the DSF attached before as it was. ErrorFlag := the file cannot
// be opened ("<path> not found") or is no DSF ("<path> is not a DSF"); false
// otherwise. A file that can only be read, or whose lock another program holds,
// is attached read-only. A RecordCount that differs from the file's size is
// reported and mended ("DSF file has been damaged, fixing it:"), on disk unless
// read-only.
void AttachDSF(const std::filesystem::path& path);

// Creates and attaches a new current-generation DSF. ErrorFlag := the file exists
// ("DSF already exists"). The new file is made (exclusively) before the DSF
// attached so far is detached, so a failed create leaves that one attached.
void CreateDSF(const std::filesystem::path& path);

// Closes the attached DSF; CurrentDSDirPath, CurrentDSDirEntry and OldFormatFlag
// stay as they are.
void DetachDSF();

// The header's FileName for a new DSF: "\" and the text after the last "/" or "\",
// cut to 25; a name without either is taken from its start, cut to 25.
std::string DsfFileNameFor(std::string_view pathText);

// The name, cut to 27 characters, with "a".."z" upper-cased.
std::string UpcaseName(std::string_view name);

// What AddDirEntry found or prepared.
struct DirEntryAddition {
  bool Added = false;
  // Refused: a pattern character, a name over 25 characters in the current
  // generation ("Name syntax err"), or a damaged DSDir; ErrorFlag is set.
  bool Refused = false;
  // Not added: the existing slot's Record. Added: the record the caller
  // allocates for the new entry, once PublishDirEntry has it.
  std::int32_t Record = -1;
  // Added: the new slot. Not added: the slot of that name, whatever its IsDir.
  DsfDirEntry Entry;

  // What PublishDirEntry writes: the directory record that makes the entry
  // reachable (the one with the slot, or the chain's old last record that gets the
  // link to the new one).
  std::int32_t PublishRecord = 0;
  DsfRecord PublishImage{};
  // The DSDir's first record, and the directory record added to its chain for
  // the entry (0 when a free slot took it) with its image.
  std::int32_t Dir = 0;
  std::int32_t AppendedRecord = 0;
  DsfRecord AppendedImage{};
  int PublishSlot = 0;  // the slot taken in PublishRecord when it was free
};

// Finds the name in the DSDir (upper-cased comparison, first used slot that
// equals it) or prepares a new slot for it: the first free slot of the chain, or
// slot 0 of a new directory record (allocated now: a free record or an appended
// one). Nothing is written: the caller allocates and writes the new entry's own
// records, then PublishDirEntry with the entry's record, then WriteDSFHeader.
// Call CheckDsfWritable before, and inside a DsfWriteBatch, which orders the
// writes and gives back what a dropped addition allocated.
DirEntryAddition AddDirEntry(const DsfDirEntry& dir, std::string_view name, bool isDir);
// Writes the directory record added to the chain, if any, and then the slot (or
// the link) that AddDirEntry prepared, the entry naming `record`.
void PublishDirEntry(DirEntryAddition& addition, std::int32_t record);

// Frees the first used slot whose Name equals the name exactly and whose IsDir
// equals the flag (Record := -1, Name and IsDir stay). Returns whether one was found.
bool RemoveDirEntry(const DsfDirEntry& dir, std::string_view name, std::uint8_t isDir);

// True when every slot of the DSDir's chain is free. A damaged chain is reported
// and counts as not empty, so nothing is removed on its account.
bool IsDSDirEmpty(const DsfDirEntry& dir);

// The entry a plain path names (no pattern characters): "." + names from the
// root, or a path relative to the current DSDir. Names compare upper-cased; at
// each level the first entry that leads on is taken, as the level walk does.
struct DsfPathLookup {
  bool Failed = false;        // no DSF, syntax error ("Name syntax err"), damage
  DsfDirEntry Entry;          // Record -1 when nothing matched
  std::string CanonicalPath;  // the path built from the stored names; "" for the root
};
// "&", "*", "?", inner blanks, empty names and a completed path over 87
// characters are syntax errors (patterns go to FindSeriesEntry). "" and "."
// give the root.
DsfPathLookup LookUpDsfPath(std::string_view path);

struct ParentDSDir {
  std::string Name;  // the last name, cut to 27
  DsfDirEntry Parent;
  std::string Path;  // the parent's path from its stored names; "" for the root
  bool Failed = false;
};
// Splits the path into its parent DSDir and last name. A parent path with
// wildcards names the first entry it matches (FindSeriesEntry: a leading "&"
// or a name that begins with "*" fails silently). A parent that does not
// exist, or is a series, gives "Path does not exist"; failed is set on every error.
ParentDSDir ResolveParentDSDir(std::string_view path);

// A DSDir or series about to be made under this path (completed, by its stored
// names): true when the path fits in 87 characters. A longer one could never be
// named again (cut, it names another entry): ErrorFlag, "Name syntax err", and
// the path's length as the cause. Every maker checks before it writes.
bool CheckNewDsfPathLength(std::string_view path);

// Makes a new empty DSDir. ErrorFlag := any failure ("No DSF attached",
// "Name syntax err" (also for a path over 87 characters), "Path does not exist",
// "Directory already exists", "DSF full", read-only; an empty name or one with
// "&", "*" or "?" fails without a message).
void MakeDSDir(std::string_view path);

}  // namespace zk
