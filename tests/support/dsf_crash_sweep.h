// Saves ended at every write they make, counted instead of timed. A test hook of
// the file services counts the writes and syncs; at the k-th it tears the write
// (a write of several records stops after the first half of them) and ends the
// process as a kill would, or fails it as a full disk would: that write alone, or
// that write and every write after it (a disk that stays full; syncs and
// truncation still work). Each killed save runs in a child process, and another child checks what
// the file holds afterwards.
// No gtest here: the full-size sweep in tools/ runs the same code.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <stdexcept>
#include <unordered_set>
#include <string>
#include <vector>

#include "data/dsf_file.h"
#include "../data/dsf_fixture.h"
#include "data/dsf_format.h"
#include "data/dsf_transfer.h"
#include "data/dsf_walk.h"
#include "data/series_store.h"
#include "platform/file_services.h"
#include "platform/scripted_ui.h"

namespace zk::test {

inline constexpr int kKilledStatus = 86;

// The writes and syncs of the file services, counted from the Install on.
class FileFaults {
 public:
  static void Count() { Install(0, false, 0); }
  // The k-th is torn and ends the process with kKilledStatus.
  static void KillAt(int k) { Install(k, true, 0); }
  // The k-th gets as far and then fails with the error.
  static void FailAt(int k, int error) { Install(k, false, error); }
  // The k-th and every write after it (a disk that stays full: syncs and
  // truncations still work).
  static void FailFrom(int k, int error) { Install(k, false, error, true); }
  static void Clear() { SetFileFaultForTests({}); }
  static int Seen() { return seen; }

 private:
  static inline int seen = 0;
  static void Install(int at, bool kill, int error, bool persist = false) {
    seen = 0;
    SetFileFaultForTests([at, kill, error, persist](FileOp op, std::size_t bytes) {
      FileFault f;
      if (op == FileOp::Truncate) return f;
      ++seen;
      if (persist ? seen < at || (seen > at && op != FileOp::Write) : seen != at) return f;
      if (op == FileOp::Write && bytes > kDsfRecordSize) f.Prefix = bytes / 2 / kDsfRecordSize * kDsfRecordSize;
      if (kill) {
        f.Exit = true;
        f.Status = kKilledStatus;
      } else {
        f.Error = error;
      }
      return f;
    });
  }
};

struct ChildResult {
  int Status = -1;  // exit status: kKilledStatus, 0 when f returned, 3 when it threw
  std::string Output;
};
// Runs f in a child process; what it leaves in `out` comes back.
inline ChildResult InChild(const std::function<void(std::string& out)>& f) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::string out;
    int status = 0;
    try {
      f(out);
    } catch (const std::exception& e) {
      out += std::string("exception: ") + e.what() + "\n";
      status = 3;
    }
    for (std::size_t at = 0; at < out.size();) {
      const ssize_t w = ::write(fds[1], out.data() + at, out.size() - at);
      if (w <= 0) break;
      at += static_cast<std::size_t>(w);
    }
    ::_exit(status);
  }
  ::close(fds[1]);
  ChildResult r;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    r.Output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

inline std::string FileText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline void PutFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every series loaded in the store: upper-cased path -> a digest of its indices,
// description, X link and the bits of every value (not the save stamp, which the
// clock sets).
using SeriesDump = std::map<std::string, std::size_t>;
inline SeriesDump DumpLoaded() {
  SeriesDump d;
  std::string s;
  for (ColumnRecord* c = UsedListHead; c; c = c->Next) {
    const SeriesHeader& h = *c->Header;
    s = std::to_string(h.BaseIndex) + "|" + std::to_string(h.HighestIndex) + "|" + std::to_string(h.FirstSlot) +
        "|" + h.Description + "|" + std::to_string(h.XLinkRecord) + "|";
    for (std::size_t k = 0; k < c->Chunks.Count(); ++k)
      s.append(reinterpret_cast<const char*>(c->Chunks.Values(k).data()), sizeof(c->Chunks.Values(k)));
    std::string key = c->StoreLink->SeriesPath;
    for (char& ch : key) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    d[key] = std::hash<std::string>{}(s);
  }
  return d;
}

inline std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += (s.empty() ? "" : " / ") + l;
  return s;
}

// Attaches the file as a user would, lists and loads every series into a clean
// store, a pattern at a time (510 columns may not hold them all): problems go to
// `problem`. The attach may mend the file as it mends one whose size and
// RecordCount differ; nothing else may be said.
inline SeriesDump AttachListLoad(const std::filesystem::path& file, ScriptedUi& ui, std::string& problem,
                                 const std::vector<std::string>& patterns = {"&"}) {
  ResetSeriesStore();
  ResetDsfState();
  ui.Clear();
  ErrorFlag = false;
  AttachDSF(file);
  for (const std::string& m : ui.Messages())
    if (m != kDsfDamageFixMessage) problem += "attach said: " + m + "\n";
  if (ErrorFlag) problem += "attach failed\n";
  ui.Clear();
  ListSeriesToLog("&");
  if (ErrorFlag || !ui.Messages().empty()) problem += "list: " + Joined(ui.Messages()) + "\n";
  ui.Clear();
  SeriesDump d;
  for (const std::string& pattern : patterns) {
    while (UsedListHead) FreeSeries(*UsedListHead);
    LoadSeriesToColumns(0, pattern);
    if (ErrorFlag || !ui.Messages().empty()) problem += "load " + pattern + ": " + Joined(ui.Messages()) + "\n";
    ui.Clear();
    d.merge(DumpLoaded());
  }
  DetachDSF();
  return d;
}

// Every series is as `before` or as `after` holds it; one that only `after` holds
// (a new series) may be missing, and so may one that only `before` holds (an
// erased one); none is missing that both hold.
inline std::string OldOrNew(const SeriesDump& got, const SeriesDump& before, const SeriesDump& after) {
  std::string problem;
  for (const auto& [path, digest] : got) {
    const auto b = before.find(path), a = after.find(path);
    if (!(b != before.end() && b->second == digest) && !(a != after.end() && a->second == digest))
      problem += path + " is neither old nor new\n";
  }
  for (const auto& [path, digest] : before)
    if (!got.count(path) && after.count(path)) problem += path + " is missing\n";
  return problem;
}

// A column's series as a template, to make it again after a load took the store.
struct ColumnTemplate {
  int Column;
  std::string Path;
  SeriesHeader Header;
  std::vector<SeriesChunk> Chunks;
};
inline std::vector<ColumnTemplate> TakeTemplates() {
  std::vector<ColumnTemplate> t;
  for (ColumnRecord* c = UsedListHead; c; c = c->Next)
    t.push_back({ColumnIndexOf(*c), c->StoreLink->SeriesPath, *c->Header, c->Chunks.ToVector()});
  return t;
}
inline void MakeFromTemplates(const std::vector<ColumnTemplate>& templates) {
  ResetSeriesStore();
  for (const ColumnTemplate& t : templates) {
    ColumnRecord& c = ColumnTable[static_cast<std::size_t>(t.Column)];
    SeriesChunks chunks(t.Chunks.begin(), t.Chunks.end());
    NewSeries(c, t.Header.Description, std::move(chunks));
    *c.Header = t.Header;
    c.StoreLink->SeriesPath = t.Path;
    c.Modified = true;
  }
}

// One sweep: a file as it was before, the columns that the steps save (each step
// one command), and what to report.
struct SweepSetup {
  std::filesystem::path File;
  std::string Original;                          // the file before the save
  std::vector<ColumnTemplate> Columns;           // what the steps save
  std::vector<std::function<void()>> Steps;      // run on the attached file; throw on failure
  int Stride = 1;                                // every k, or every stride-th
  std::vector<std::string> LoadPatterns{"&"};    // that together load every series
};
struct SweepReport {
  int Writes = 0;     // of the uninterrupted save
  int Kills = 0, Failures = 0, LastingFailures = 0;
  std::uint64_t OriginalSize = 0, SavedSize = 0, LargestAfterFurtherSave = 0;
  double Seconds = 0;
  std::vector<std::string> Problems;
};

// A file's bytes, told apart from other files' without keeping them.
struct Digest {
  std::size_t Size = 0, Hash = 0;
  bool operator==(const Digest&) const = default;
};
inline Digest DigestOf(const std::string& bytes) { return {bytes.size(), std::hash<std::string>{}(bytes)}; }

inline void RunSteps(const SweepSetup& s) {
  for (const auto& step : s.Steps) step();
}

// Kills the save at every write, then fails it at every write.
inline SweepReport SweepSave(const SweepSetup& s, ScriptedUi& ui) {
  const auto start = std::chrono::steady_clock::now();
  SweepReport r;
  r.OriginalSize = s.Original.size();
  std::string problem;
  const SeriesDump before = [&] {
    PutFile(s.File, s.Original);
    std::string p;
    SeriesDump d = AttachListLoad(s.File, ui, p, s.LoadPatterns);
    if (!p.empty()) r.Problems.push_back("the file before: " + p);
    return d;
  }();

  // The save uninterrupted: its writes, the file after each step, what it reads as.
  MakeFromTemplates(s.Columns);
  PutFile(s.File, s.Original);
  ResetDsfState();
  AttachDSF(s.File);
  std::vector<int> stepEnds;
  std::vector<Digest> afterStep{DigestOf(s.Original)};
  FileFaults::Count();
  for (const auto& step : s.Steps) {
    step();
    stepEnds.push_back(FileFaults::Seen());
    afterStep.push_back(DigestOf(FileText(s.File)));
  }
  FileFaults::Clear();
  r.Writes = stepEnds.empty() ? 0 : stepEnds.back();
  DetachDSF();
  const std::string saved = FileText(s.File);
  r.SavedSize = saved.size();
  const SeriesDump after = AttachListLoad(s.File, ui, problem, s.LoadPatterns);
  if (!problem.empty()) r.Problems.push_back("the file saved: " + problem);
  const std::uint64_t bound = r.SavedSize + (r.SavedSize - r.OriginalSize);

  MakeFromTemplates(s.Columns);
  for (int k = 1; k <= r.Writes; k += std::max(s.Stride, 1)) {
    PutFile(s.File, s.Original);
    const ChildResult killed = InChild([&](std::string&) {
      ResetDsfState();
      AttachDSF(s.File);
      FileFaults::KillAt(k);
      RunSteps(s);
    });
    ++r.Kills;
    if (killed.Status != kKilledStatus) {
      r.Problems.push_back("kill at " + std::to_string(k) + ": the save ended with " + std::to_string(killed.Status) +
                           " " + killed.Output);
      continue;
    }
    const ChildResult checked = InChild([&](std::string& out) {
      std::string p;
      const SeriesDump got = AttachListLoad(s.File, ui, p, s.LoadPatterns);
      out += p + OldOrNew(got, before, after);
      // A normal save after it: everything new, and the file no larger than the
      // uninterrupted save and one save's worth of records more.
      MakeFromTemplates(s.Columns);
      ResetDsfState();
      AttachDSF(s.File);
      ui.Clear();
      RunSteps(s);
      if (!ui.Messages().empty()) out += "further save: " + Joined(ui.Messages()) + "\n";
      DetachDSF();
      const std::uint64_t size = std::filesystem::file_size(s.File);
      if (size > bound) out += "grew to " + std::to_string(size) + " bytes\n";
      std::string q;
      if (AttachListLoad(s.File, ui, q, s.LoadPatterns) != after) out += "after the further save, not as saved\n";
      out += q;
      out += "size " + std::to_string(size) + "\n";
    });
    std::string text = checked.Output;
    const auto at = text.rfind("size ");
    if (at != std::string::npos) {
      r.LargestAfterFurtherSave = std::max<std::uint64_t>(r.LargestAfterFurtherSave, std::stoull(text.substr(at + 5)));
      text.erase(at);
    }
    if (checked.Status != 0 || !text.empty())
      r.Problems.push_back("kill at " + std::to_string(k) + ": " + text);
  }

  // From the original file, the steps run with the fault that install sets for
  // write k; p says so when it is not the step holding write k that fails.
  struct Failed {
    std::size_t Step, Failing;  // where the steps stopped; the step holding write k
  };
  const auto runFailing = [&](int k, void (*install)(int, int), std::string& p) {
    PutFile(s.File, s.Original);
    MakeFromTemplates(s.Columns);
    ResetDsfState();
    AttachDSF(s.File);
    const std::size_t failing =
        static_cast<std::size_t>(std::lower_bound(stepEnds.begin(), stepEnds.end(), k) - stepEnds.begin());
    install(k, ENOSPC);
    bool failed = false;
    std::size_t step = 0;
    try {
      for (; step < s.Steps.size(); ++step) s.Steps[step]();
    } catch (const std::exception&) {
      failed = true;
    }
    FileFaults::Clear();
    if (!failed || step != failing) p += "the write did not fail step " + std::to_string(failing + 1) + "\n";
    return Failed{step, failing};
  };

  // A write that fails: the command fails, and the file is as the command found
  // it, byte for byte; the same command then works and writes what it would have.
  for (int k = 1; k <= r.Writes; k += std::max(s.Stride, 1)) {
    std::string p;
    auto [step, failing] = runFailing(k, FileFaults::FailAt, p);
    ++r.Failures;
    if (p.empty() && !(DigestOf(FileText(s.File)) == afterStep[failing])) p += "the file changed\n";
    if (p.empty()) {
      ui.Clear();
      for (; step < s.Steps.size(); ++step) s.Steps[step]();
      if (FileText(s.File) != saved) p += "the save again wrote another file\n";
    }
    DetachDSF();
    if (!p.empty()) r.Problems.push_back("failure at " + std::to_string(k) + ": " + p);
  }

  // Write k fails and so does every write after it, the putting back too: the
  // command fails, the file attaches with every series old or new, and once the
  // disk has room again the same command works, in the same run.
  for (int k = 1; k <= r.Writes; k += std::max(s.Stride, 1)) {
    std::string p;
    std::size_t step = runFailing(k, FileFaults::FailFrom, p).Step;
    ++r.LastingFailures;
    const std::string left = FileText(s.File);
    if (p.empty()) {
      ui.Clear();
      try {
        for (; step < s.Steps.size(); ++step) s.Steps[step]();
      } catch (const std::exception& e) {
        p += std::string("the save again failed: ") + e.what() + "\n";
      }
      DetachDSF();
      std::string q;
      if (AttachListLoad(s.File, ui, q, s.LoadPatterns) != after) p += "the save again wrote other series\n";
      p += q;
    }
    DetachDSF();
    PutFile(s.File, left);
    std::string q;
    const SeriesDump got = AttachListLoad(s.File, ui, q, s.LoadPatterns);
    p += q + OldOrNew(got, before, after);
    if (!p.empty()) r.Problems.push_back("lasting failure from " + std::to_string(k) + ": " + p);
  }
  ResetDsfState();
  r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return r;
}

// ---- power loss ----
// What a power loss or a system crash leaves of a file: every write before the
// last sync, and any subset of the writes after it, which may reach the disk in
// any order and in part. The recording layer of the file services keeps every
// write, sync and truncation; the replay cuts the unsynced writes into 128-byte
// units (no record is torn further) and lays each subset of them over what the
// last sync made lasting, in the order they were made. A unit past the end of
// what reached the disk leaves zeros before it, as a size that reached the disk
// without its data would.

struct FileEvent {
  FileOp Op;
  std::uint64_t Offset = 0;  // a write
  std::string Bytes;         // a write
  std::uint64_t Size = 0;    // a truncation
};

class FileRecording {
 public:
  static void Start() {
    Events().clear();
    SetFileRecorderForTests([](FileOp op, const std::filesystem::path&, std::uint64_t offset, std::string_view bytes,
                               std::uint64_t size) { Events().push_back({op, offset, std::string(bytes), size}); });
  }
  static void Stop() { SetFileRecorderForTests({}); }
  static std::vector<FileEvent>& Events() {
    static std::vector<FileEvent> events;
    return events;
  }
};

struct DiskUnit {
  bool Truncate = false;
  std::uint64_t Offset = 0;  // a write's, or a truncation's new size
  std::string Bytes;
};

inline void LayOver(std::string& disk, const DiskUnit& u) {
  if (u.Truncate) {
    disk.resize(static_cast<std::size_t>(u.Offset));
    return;
  }
  const auto end = static_cast<std::size_t>(u.Offset) + u.Bytes.size();
  if (disk.size() < end) disk.resize(end, '\0');
  disk.replace(static_cast<std::size_t>(u.Offset), u.Bytes.size(), u.Bytes);
}

// The units of the events, a write cut at every 128-byte boundary of the file.
inline void AddUnits(const FileEvent& e, std::vector<DiskUnit>& units) {
  if (e.Op == FileOp::Truncate) {
    units.push_back({true, e.Size, {}});
    return;
  }
  for (std::size_t at = 0; at < e.Bytes.size();) {
    const std::uint64_t offset = e.Offset + at;
    const std::size_t n = std::min<std::size_t>(e.Bytes.size() - at, kDsfRecordSize - offset % kDsfRecordSize);
    units.push_back({false, offset, e.Bytes.substr(at, n)});
    at += n;
  }
}

struct PowerLossReport {
  int Events = 0, Syncs = 0;
  int Disks = 0;  // different disks checked
  double Seconds = 0;
  std::vector<std::string> Problems;
};

// The steps run once, recorded; then at every point between two of their file
// operations (every s.Stride-th), the disks that a power loss there can leave:
// every subset of the unsynced units when there are at most `allUpTo` of them,
// else none, all, every prefix, each one alone and each one left out (of the
// units when there are at most 64, else of the operations; of 16 spread over them
// when there are more than 64 of those too), and `randomSubsets` more. Each disk must attach, list and load with every series wholly old or new.
// With a fault (installed before the recorded run, cleared after it), the steps
// may fail on the way: the new versions are those that a run without it saves.
inline PowerLossReport PowerLossSweep(const SweepSetup& s, ScriptedUi& ui, const std::function<void()>& fault = {},
                                      int randomSubsets = 24, std::size_t allUpTo = 8) {
  const auto start = std::chrono::steady_clock::now();
  PowerLossReport r;
  std::string problem;
  PutFile(s.File, s.Original);
  const SeriesDump before = AttachListLoad(s.File, ui, problem, s.LoadPatterns);
  auto run = [&](bool record) {
    MakeFromTemplates(s.Columns);
    PutFile(s.File, s.Original);
    ResetDsfState();
    AttachDSF(s.File);
    if (record) FileRecording::Start();
    if (record && fault) fault();
    bool failed = false;
    try {
      RunSteps(s);
    } catch (const std::exception& e) {
      failed = true;
      if (!fault) r.Problems.push_back(std::string("the steps failed: ") + e.what());
    }
    FileFaults::Clear();
    FileRecording::Stop();
    DetachDSF();
    return failed;
  };
  run(!fault);
  const SeriesDump after = AttachListLoad(s.File, ui, problem, s.LoadPatterns);
  if (!problem.empty()) r.Problems.push_back("the file saved: " + problem);
  if (fault && !run(true)) r.Problems.push_back("the fault did not fail the steps");
  const std::vector<FileEvent> events = FileRecording::Events();
  r.Events = static_cast<int>(events.size());

  std::unordered_set<std::size_t> checked;
  auto check = [&](const std::string& disk, std::size_t point) {
    if (!checked.insert(std::hash<std::string>{}(disk)).second) return;
    ++r.Disks;
    PutFile(s.File, disk);
    std::string p;
    const SeriesDump got = AttachListLoad(s.File, ui, p, s.LoadPatterns);
    p += OldOrNew(got, before, after);
    if (!p.empty() && r.Problems.size() < 20)
      r.Problems.push_back("power loss after " + std::to_string(point) + " of " + std::to_string(events.size()) +
                           " operations: " + p);
  };
  std::string durable = s.Original;
  std::vector<DiskUnit> unsynced;
  std::vector<std::size_t> from;  // the unsynced operation each unit comes from
  std::mt19937 random(12345);
  const std::size_t stride = static_cast<std::size_t>(std::max(s.Stride, 1));
  for (std::size_t i = 0;; ++i) {
    const std::size_t u = unsynced.size();
    auto disk = [&](const std::vector<bool>& keep) {
      std::string d = durable;
      for (std::size_t k = 0; k < u; ++k)
        if (keep[k]) LayOver(d, unsynced[k]);
      check(d, i);
    };
    std::vector<bool> keep(u);
    if (i % stride != 0 && i != events.size()) {
    } else if (u <= allUpTo) {
      for (std::uint64_t mask = 0; mask < (std::uint64_t{1} << u); ++mask) {
        for (std::size_t k = 0; k < u; ++k) keep[k] = (mask >> k) & 1;
        disk(keep);
      }
    } else {
      // Groups: the units themselves, or the operations they come from.
      const bool byUnit = u <= 64;
      const std::size_t groups = byUnit ? u : from.back() + 1;
      auto group = [&](std::size_t k) { return byUnit ? k : from[k]; };
      // Every group where there are few, else 16 spread over them.
      const std::size_t step = groups <= 64 ? 1 : groups / 16;
      for (std::size_t m = 0; m <= groups; m += (m == groups ? 1 : std::min(step, groups - m))) {
        for (std::size_t k = 0; k < u; ++k) keep[k] = group(k) < m;
        disk(keep);
      }
      for (std::size_t j = 0; j < groups; j += step) {
        for (std::size_t k = 0; k < u; ++k) keep[k] = group(k) == j;
        disk(keep);
        for (std::size_t k = 0; k < u; ++k) keep[k] = group(k) != j;
        disk(keep);
      }
      for (int n = 0; n < randomSubsets; ++n) {
        for (std::size_t k = 0; k < u; ++k) keep[k] = (random() & 1) != 0;
        disk(keep);
      }
    }
    if (i == events.size()) break;
    const FileEvent& e = events[i];
    if (e.Op == FileOp::Sync) {
      ++r.Syncs;
      for (const DiskUnit& unit : unsynced) LayOver(durable, unit);
      unsynced.clear();
      from.clear();
    } else {
      const std::size_t op = from.empty() ? 0 : from.back() + 1;
      AddUnits(e, unsynced);
      from.resize(unsynced.size(), op);
    }
  }
  ResetDsfState();
  r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return r;
}

// Values that tell series and saves apart: series c's i-th value, old or new.
inline float SweepValue(int c, int i, bool fresh) {
  const float v = static_cast<float>(c) * 100000.0f + static_cast<float>(i);
  return fresh ? -v - 0.5f : v;
}

inline void FillColumn(int c, const std::string& path, int values, bool fresh) {
  ColumnRecord& col = ColumnTable[static_cast<std::size_t>(c)];
  if (col.StoreLink) FreeSeries(col);
  NewSeries(col, (fresh ? "new " : "old ") + std::to_string(c));
  col.StoreLink->SeriesPath = path;
  // From row -400, the worksheet's first, so that up to 12,401 values fit its rows.
  for (int i = 0; i < values; ++i) PUTVAL(col, static_cast<std::int16_t>(i - 400), SweepValue(c, i, fresh));
}

// The file: a DSF of the generation with a DSDir .D, `others` series that the
// save leaves alone (.O0 in the root, the rest in .D) and, when oldValues > 0, the
// series .D.S0.. with old values; each of them saved `saves` times, so that by
// default a save's worth of records is free when the sweep begins (saved once,
// none is). The columns 0..series-1 then hold the series .D.S0.. with newValues
// new values each, and other descriptions.
inline SweepSetup BuildSweep(const std::filesystem::path& file, bool older, int series, int others, int oldValues,
                             int newValues, ScriptedUi& ui, int saves = 2) {
  SweepSetup s;
  s.File = file;
  ResetSeriesStore();
  ResetDsfState();
  std::filesystem::remove(file);
  if (older) {
    DsfFixture f = DsfFixture::Empty(true, "\\SWEEP.DSF");
    f.WriteTo(file);
    AttachDSF(file);
  } else {
    CreateDSF(file);
  }
  MakeDSDir(".D");
  // Not ResetSeriesStore, which forgets the attached DSF too.
  auto freeColumns = [] {
    while (UsedListHead) FreeSeries(*UsedListHead);
  };
  auto saveAll = [&] {
    freeColumns();
    for (int o = 0; o < others; ++o) {
      const std::string path = o == 0 ? ".O0" : ".D.O" + std::to_string(o);
      FillColumn(o, path, 40 + 31 * o, false);
      SaveColumnAsSeries(ColumnTable[static_cast<std::size_t>(o)], path);
    }
    freeColumns();
    if (oldValues > 0) {
      std::vector<ColumnSave> saves;
      for (int k = 0; k < series; ++k) {
        FillColumn(k, ".D.S" + std::to_string(k), oldValues, false);
        saves.push_back({&ColumnTable[static_cast<std::size_t>(k)], ".D.S" + std::to_string(k)});
      }
      SaveColumnsAsSeries(saves);
    }
  };
  for (int k = 0; k < saves; ++k) saveAll();
  if (ErrorFlag || !ui.Messages().empty()) throw std::runtime_error("the sweep's file was not made: " + Joined(ui.Messages()));
  DetachDSF();
  s.Original = FileText(file);
  ResetSeriesStore();
  for (int k = 0; k < series; ++k) FillColumn(k, ".D.S" + std::to_string(k), newValues, true);
  s.Columns = TakeTemplates();
  return s;
}

}  // namespace zk::test
