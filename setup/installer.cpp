/*
 * Installs the manifest's files from the delivery into the program folder in stages. Every source
 * is checked with stat and access and its size summed before anything is written; then the parent
 * folder's rights and free room are checked and stale staging folders are removed. Each file is
 * copied with its mode and times into a uniquely named staging folder beside the target. A new
 * target is made by renaming that folder; an existing one gets the files renamed in one by one,
 * with the old files set aside and put back by Undo on failure. Move sources are unlinked from the
 * delivery only after that, and the write-fault hook lets tests inject error numbers at the block,
 * sync and close stages.
 */
#include "setup/installer.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

#include "platform/file_services.h"
#include "platform/ui.h"

namespace fs = std::filesystem;

namespace zk::setup {

namespace {

// zkvor runs headless by itself and hands over to zkvor-gui beside it when a
// display answers: the two go together.
constexpr std::array<ManifestEntry, 14> kManifest{{
    {"zkvor", true, false, false},
    {"zkvor-gui", true, true, false},
    {"zkvor.hlp", true, true, false},
    {"moxtan3", true, true, false},
    {"brakic.png", false, false, false},
    {"fendrake", true, true, false},
    {"README.TXT", false, false, false},
    {"korbit2", true, true, false},
    {"StartUp.GRD", false, false, true},
    {"SinASQ.ZKS", false, false, false},
    {"Histog.GRD", false, false, false},
    {"Histog.ZKS", false, false, false},
    {"Histog.TXT", false, false, false},
    {"IMMZKS.TXT", true, false, true},
}};

// Copy buffer size: each read takes up to 64 KiB, and the progress callback is told once per block
// read.
constexpr std::size_t kBlock = 64 * 1024;
// Room kept free beyond the files themselves: folder entries and metadata.
constexpr std::uint64_t kRoomMargin = 256 * 1024;

// Holds the injected fault, which stays empty unless SetWriteFaultForTests stored one; as a
// function-local static it exists before first use.
std::function<int(WriteStage, std::string_view)>& WriteFault() {
  static std::function<int(WriteStage, std::string_view)> fault;
  return fault;
}

// Returns 0 when no hook is set, else the hook's error number for this stage, given only the
// file's last path component, e.g. "zkvor" for a staged path ending in /zkvor.
int Injected(WriteStage stage, const fs::path& file) {
  if (!WriteFault()) return 0;
  return WriteFault()(stage, file.filename().string());
}

std::string Shown(const fs::path& p) { return ShownPath(p); }

// Turns an errno value into text for messages; CopyFileKeepDate's -1 cancel value never reaches
// it, because the caller handles -1 first.
std::string Reason(int err) { return std::strerror(err); }

// One manifest file that passed the checks: its entry, its resolved path in the delivery, and its
// stat result, whose size feeds the total and whose mode and times are copied onto the installed
// file.
struct Source {
  const ManifestEntry* Entry;
  fs::path From;  // in the delivery
  struct stat Info;
};

struct Failure {
  std::string Message;
};

// Copies one file with its mode and times into the staging folder, synced.
// Returns an error number, or -1 when the progress callback cancelled.
int CopyFileKeepDate(const Source& src, const fs::path& to, std::uint64_t& done, std::uint64_t total,
                     const ProgressFn& progress) {
  int in = ::open(src.From.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  // O_EXCL with mode 0600 makes an already existing staged file fail the copy with EEXIST, and the
  // final mode is set only after all bytes are in.
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    int err = errno;
    ::close(in);
    return err;
  }
  // Every error after both descriptors are open goes through here, so neither is left open; the
  // partial file stays in the staging folder, which the caller removes.
  auto fail = [&](int err) {
    ::close(in);
    ::close(out);
    return err;
  };
  std::vector<char> buffer(kBlock);
  for (;;) {
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0) {
      // A read interrupted by a signal is retried rather than treated as a failure.
      if (errno == EINTR) continue;
      return fail(errno);
    }
    if (n == 0) break;
    // The injected Block fault is checked once per block read, before that block is written.
    if (int err = Injected(WriteStage::Block, to)) return fail(err);
    // write may take fewer bytes than asked, so the loop continues from off until all n bytes are
    // out; EINTR retries the same slice.
    for (ssize_t off = 0; off < n;) {
      ssize_t w = ::write(out, buffer.data() + off, static_cast<std::size_t>(n - off));
      if (w < 0) {
        if (errno == EINTR) continue;
        return fail(errno);
      }
      off += w;
    }
    // Done accumulates over all files because the caller passes the same counter for each; e.g.
    // after a 100 KiB first file and one 64 KiB block of the second, Done is 164 KiB.
    done += static_cast<std::uint64_t>(n);
    // A false from the callback returns -1, which the caller reads as a cancel, not as an errno.
    if (progress && !progress({src.Entry->Name, done, total})) return fail(-1);
  }
  ::close(in);
  // Only the permission bits, including setuid, setgid and sticky, are copied; the file-type bits
  // of st_mode are masked off.
  if (::fchmod(out, src.Info.st_mode & 07777) != 0) return fail(errno);
  // The source's access and modification times are copied, so the installed file keeps the
  // delivery's dates.
  const struct timespec times[2] = {src.Info.st_atim, src.Info.st_mtim};
  if (::futimens(out, times) != 0) return fail(errno);
  // An injected Sync error skips fsync; in either failure case out is closed here without passing
  // the Close stage.
  int err = Injected(WriteStage::Sync, to);
  if (err == 0 && ::fsync(out) != 0) err = errno;
  if (err != 0) {
    ::close(out);
    return err;
  }
  // A Close fault is still followed by the real close, so the descriptor is released; the injected
  // error takes precedence over a close error.
  err = Injected(WriteStage::Close, to);
  if (::close(out) != 0 && err == 0) err = errno;
  return err;
}

// Flushes a folder's entries so renames and creations in it persist; a folder that cannot be
// opened is skipped without error.
void SyncFolder(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// False when either file cannot be read, so an unreadable file counts as different.
bool SameContent(const fs::path& a, const fs::path& b) {
  auto x = ReadFileBytes(a);
  auto y = ReadFileBytes(b);
  return x && y && *x == *y;
}

// Compares device and inode, so the same folder reached by another path, e.g. through a symlink,
// is caught; false if either stat fails.
bool SameFile(const fs::path& a, const fs::path& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Hidden name prefix shared by the staging folders of one target, e.g. target /opt/PGM gives
// ".PGM.setup-".
std::string StagingPrefix(const fs::path& target) {
  std::string prefix(1, '.');
  prefix.append(target.filename().native()).append(".setup-");
  return prefix;
}

// A run that was killed leaves its staging folder behind: the next one removes it.
void RemoveStaleStaging(const fs::path& target) {
  std::error_code ec;
  const std::string prefix = StagingPrefix(target);
  for (auto it = fs::directory_iterator(target.parent_path(), ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Only folders whose name starts with this target's prefix are removed, so staging folders of
    // other targets in the same parent stay; a listing error ends the scan quietly.
    if (name.rfind(prefix, 0) == 0 && it->is_directory(ec)) fs::remove_all(it->path(), ec);
  }
}

// The folder that becomes the program folder: made as a staging folder of a
// unique name beside it and renamed into place once every file is in it.
// Nullopt when it cannot be made (errno tells why).
std::optional<fs::path> MakeFolder(const fs::path& target) {
  // mkdtemp replaces the six X's in place, e.g. .PGM.setup-a1B2c3 beside the target, and creates
  // the folder with mode 0700.
  std::string tmpl = (target.parent_path() / (StagingPrefix(target) + "XXXXXX")).string();
  if (!::mkdtemp(tmpl.data())) return std::nullopt;
  return fs::path(tmpl);
}

// One file put in place during the commit, with what stood there before.
struct Placed {
  fs::path Where;
  std::optional<fs::path> Previous;  // set aside in the staging folder
};

// Walks the placements newest first: a file that replaced another gets the old one renamed back
// over it, and a file that had nothing before is unlinked.
void Undo(std::vector<Placed>& placed) {
  for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
    if (it->Previous)
      ::rename(it->Previous->c_str(), it->Where.c_str());
    else
      ::unlink(it->Where.c_str());
  }
  placed.clear();
}

}  // namespace

std::span<const ManifestEntry> Manifest() { return kManifest; }

// e.g. SetupDir /home/u/setup gives /home/u/setup/PGM.
fs::path DefaultProgramFolder(const fs::path& SetupDir) { return SetupDir / std::string(kProgramFolderName); }

void SetWriteFaultForTests(std::function<int(WriteStage, std::string_view)> fault) {
  WriteFault() = std::move(fault);
}

InstallReport CopyProgramFiles(const InstallOptions& options) {
  Ui& ui = CurrentUi();
  InstallReport report;
  // Shows the message plus a fixed second line through the Ui, marks the report Failed and returns
  // it for the caller to return directly.
  auto failed = [&](const std::string& message) {
    ui.ShowMessage(message);
    ui.ShowMessage("File missing or other problem");
    report.Result = InstallResult::Failed;
    return report;
  };
  auto copyError = [](const fs::path& from, const fs::path& to, int err) {
    return "ERROR in " + Shown(from) + " copy to " + Shown(to) + ": " + Reason(err);
  };

  std::error_code ec;
  // Both paths are made absolute and normalised, so /a/b/../c and /a/c compare equal; a trailing
  // slash leaves an empty filename, which the next step strips by taking the parent.
  const fs::path delivery = fs::absolute(options.SetupDir, ec).lexically_normal();
  fs::path target = fs::absolute(options.ProgramFolder, ec).lexically_normal();
  if (!target.has_filename()) target = target.parent_path();
  // Refuses the delivery itself, by path or by inode, and a filesystem root, which has no parent
  // to stage beside.
  if (target == delivery || SameFile(target, delivery) || target == target.root_path())
    return failed("The program folder may not be the installer's own folder: " + Shown(target));

  // Every source is there and readable before anything is written.
  std::vector<Source> sources;
  std::uint64_t total = 0;
  for (const ManifestEntry& entry : kManifest) {
    const fs::path from = ResolveCaseInsensitive(delivery / entry.Name);
    Source s{&entry, from, {}};
    int err = 0;
    // Anything at the name that is not a regular file, a folder included, is reported as EISDIR.
    if (::stat(from.c_str(), &s.Info) != 0)
      err = errno;
    else if (!S_ISREG(s.Info.st_mode))
      err = EISDIR;
    else if (::access(from.c_str(), R_OK) != 0)
      err = errno;
    // Only a missing optional file is skipped; an optional file that exists but cannot be read
    // still fails the install.
    if (err == ENOENT && entry.Optional) continue;
    if (err != 0) return failed(copyError(from, target / entry.Name, err));
    total += static_cast<std::uint64_t>(s.Info.st_size);
    sources.push_back(s);
  }

  const fs::path parent = target.parent_path();
  struct stat parentInfo {};
  if (::stat(parent.c_str(), &parentInfo) != 0 || !S_ISDIR(parentInfo.st_mode))
    return failed("The folder " + Shown(parent) + " cannot be used: " + Reason(errno ? errno : ENOTDIR));
  if (::access(parent.c_str(), W_OK | X_OK) != 0)
    return failed("The folder " + Shown(parent) + " cannot be written: " + Reason(errno));
  // Runs only after the parent is known writable, so leftovers of a killed run are gone before
  // free space is measured.
  RemoveStaleStaging(target);
  struct statvfs room {};
  // Free space is f_bavail blocks of f_frsize bytes; e.g. 1000 blocks of 4096 bytes is 4,096,000
  // bytes, enough for totals up to 3,833,856. A failing statvfs skips this check.
  if (::statvfs(parent.c_str(), &room) == 0 &&
      static_cast<std::uint64_t>(room.f_bavail) * room.f_frsize < total + kRoomMargin)
    return failed("Not enough room in " + Shown(parent) + " for " + std::to_string(total) + " bytes");

  // Both calls follow symlinks, so a symlink to a folder counts as an existing folder.
  const bool existing = fs::is_directory(target, ec);
  if (fs::exists(target, ec) && !existing)
    return failed("The program folder " + Shown(target) + " is not a folder");
  if (existing) {
    bool installed = false;
    std::string newer;
    // installed is set by any non-user manifest file present; newer lists program files whose
    // installed mtime seconds exceed the delivery's and whose bytes differ, so a newer but equal
    // copy is not named.
    for (const Source& s : sources) {
      const fs::path there = target / s.Entry->Name;
      struct stat st {};
      if (::stat(there.c_str(), &st) != 0) continue;
      if (!s.Entry->UserFile) installed = true;
      if (!s.Entry->UserFile && st.st_mtim.tv_sec > s.Info.st_mtim.tv_sec && !SameContent(there, s.From))
        newer += (newer.empty() ? "" : ", ") + std::string(s.Entry->Name);
    }
    if (installed) {
      std::string question = "ZELKOP is already installed in " + Shown(target) + ". Replace its program files?";
      if (!newer.empty()) question += " These installed files are newer than the ones delivered: " + newer + ".";
      // Headless runs answer with options.Replace; anything but Yes returns before staging, so
      // nothing is written.
      if (ui.Ask(question, false, options.Replace ? Answer::Yes : Answer::No) != Answer::Yes) {
        report.Result = InstallResult::Cancelled;
        report.Notes.push_back("Nothing was changed.");
        return report;
      }
    }
  }

  const std::optional<fs::path> made = MakeFolder(target);
  if (!made) return failed("The folder " + Shown(parent) + " cannot be written: " + Reason(errno));
  const fs::path staging = *made;
  auto dropStaging = [&] { fs::remove_all(staging, ec); };

  std::uint64_t done = 0;
  // Files are copied in manifest order; a cancel or error removes the whole staging folder,
  // leaving the target untouched.
  for (const Source& s : sources) {
    const fs::path staged = staging / s.Entry->Name;
    int err = CopyFileKeepDate(s, staged, done, total, options.OnProgress);
    if (err == -1) {
      dropStaging();
      report.Result = InstallResult::Cancelled;
      report.Notes.push_back("The installation was cancelled: nothing was installed.");
      return report;
    }
    if (err != 0) {
      dropStaging();
      return failed(copyError(s.From, target / s.Entry->Name, err));
    }
  }
  SyncFolder(staging);

  // umask is read by setting and restoring it; the staging folder then gets the mode an ordinary
  // mkdir would give, e.g. 0755 under umask 022 instead of mkdtemp's 0700.
  if (!existing) {
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(staging.c_str(), 0777 & ~mask);
    // A single rename makes the finished folder appear as the target, and the parent is then
    // synced so the rename persists.
    if (::rename(staging.c_str(), target.c_str()) != 0) {
      int err = errno;
      dropStaging();
      return failed("The program folder " + Shown(target) + " cannot be made: " + Reason(err));
    }
    SyncFolder(parent);
  } else {
    // File by file into the existing folder; what stood there is set aside in
    // the staging folder until every file is in place, and put back on failure.
    const fs::path aside = staging / ".replaced";
    if (!fs::create_directory(aside, ec)) {
      dropStaging();
      return failed("The folder " + Shown(parent) + " cannot be written: " + ec.message());
    }
    std::vector<Placed> placed;
    for (const Source& s : sources) {
      const fs::path staged = staging / s.Entry->Name;
      fs::path where = target / s.Entry->Name;
      // A user file whose installed copy differs is left in place and the delivered one goes
      // beside it as name.new; an equal copy is simply replaced.
      if (s.Entry->UserFile && fs::exists(where, ec) && !SameContent(where, staged)) {
        where += ".new";
        report.Notes.push_back("Your " + std::string(s.Entry->Name) + " was kept; the delivered one is " +
                               std::string(s.Entry->Name) + ".new");
      }
      Placed p{where, std::nullopt};
      // Whatever stands at the destination, an earlier .new included, is moved into .replaced and
      // recorded so Undo can restore it.
      if (::access(where.c_str(), F_OK) == 0) {
        fs::path keep = aside / where.filename();
        if (::rename(where.c_str(), keep.c_str()) != 0) {
          int err = errno;
          Undo(placed);
          dropStaging();
          return failed(copyError(s.From, where, err));
        }
        p.Previous = keep;
      }
      if (::rename(staged.c_str(), where.c_str()) != 0) {
        int err = errno;
        // The file just set aside is put back before the earlier placements are undone, because
        // this one is not yet in placed.
        if (p.Previous) ::rename(p.Previous->c_str(), where.c_str());
        Undo(placed);
        dropStaging();
        return failed(copyError(s.From, where, err));
      }
      placed.push_back(p);
    }
    SyncFolder(target);
    // Removing staging deletes the set-aside old files, so from here on the replacement cannot be
    // undone.
    dropStaging();
  }

  // The moved sources go last, once the installation stands.
  for (const Source& s : sources) {
    // A Move entry's source is unlinked only now; a failure just adds a note, since the installed
    // copy already stands.
    if (!s.Entry->Move) continue;
    if (::unlink(s.From.c_str()) != 0)
      report.Notes.push_back(Shown(s.From) + " stays in the delivery as a copy: " + Reason(errno));
  }
  report.Result = InstallResult::Installed;
  return report;
}

}  // namespace zk::setup
