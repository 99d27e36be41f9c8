#include "platform/file_services.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "platform/memory.h"
#include "platform/runtime_error.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace zk {

#ifdef ZK_TEST_HOOKS
namespace {
// The test hook (bottom of this file).
FileFault AskFileFault(FileOp op, std::size_t bytes);
// A write the hook fails or ends: the prefix it asks for goes out, then the
// process ends or the write throws. Nothing happens without a hook.
void InjectWriteFault(int fd, std::uint64_t offset, std::span<const BinaryFile::Piece> pieces,
                      const std::filesystem::path& path);
// Tells the recording layer what happened (nothing without one).
void RecordWrite(const std::filesystem::path& path, std::uint64_t offset, std::span<const BinaryFile::Piece> pieces,
                 std::size_t upTo = SIZE_MAX);
void RecordOp(FileOp op, const std::filesystem::path& path, std::uint64_t size = 0);
}  // namespace
#endif

namespace {
// The first entry of a folder whose name is `want` but for ASCII case, or "".
// The entries are read straight into a buffer here: no path is built for each
// one and no buffer is allocated for the folder.
std::string FindIgnoringCase(const char* folder, std::string_view want) {
  const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {};
  alignas(dirent64) char buffer[4096];
  std::string found;
  while (found.empty()) {
    const ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      const std::string_view name = entry->d_name;
      if (name != "." && name != ".." && EqualsIgnoreAsciiCase(name, want)) {
        found = name;
        break;
      }
    }
  }
  ::close(fd);
  return found;
}
}  // namespace

fs::path ResolveCaseInsensitive(const fs::path& path, bool* regular) {
  if (regular) *regular = false;
  if (path.empty()) return path;
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0) {
    if (regular) *regular = S_ISREG(st.st_mode);
    return path;
  }
  std::error_code ec;
  fs::path result = path.root_path();
  bool searching = true;
  for (const auto& part : path.relative_path()) {
    if (!searching) { result /= part; continue; }
    fs::path exact = result / part;
    // The whole path, as given, was looked at above.
    const bool known = exact.native() == path.native();
    if (part == "." || part == ".." || (!known && fs::exists(exact, ec))) { result = exact; continue; }
    const std::string found = FindIgnoringCase(result.empty() ? "." : result.c_str(), part.native());
    if (found.empty()) {
      searching = false;  // the rest is new: keep it as given
      result = exact;
    } else {
      result /= found;
    }
  }
  // A part not found names nothing; otherwise what was found is looked at.
  if (regular && searching) *regular = FileExists(result);
  return result;
}

fs::path PathFromName(std::string_view name, bool* regular) {
  std::string s(name);
  for (char& c : s)
    if (c == '\\') c = '/';
  return ResolveCaseInsensitive(fs::path(s), regular);
}

std::string PathBytes(const fs::path& path) { return path.native(); }

std::string ShownName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  std::size_t i = 0;
  while (i < name.size()) {
    const auto b = static_cast<unsigned char>(name[i]);
    const std::size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    bool utf8 = len > 1 && i + len <= name.size();
    for (std::size_t k = 1; utf8 && k < len; ++k) utf8 = (static_cast<unsigned char>(name[i + k]) & 0xC0) == 0x80;
    if (len == 1 || !utf8) {
      out += name[i++];  // ASCII, or a byte of no UTF-8 sequence: itself
      continue;
    }
    out += Utf8ToCp1252(name.substr(i, len));
    i += len;
  }
  return out;
}

std::string ShownPath(const fs::path& path) { return ShownName(path.native()); }

std::string AppendExtension(std::string_view name, std::string_view extension) {
  std::string s(name);
  s += extension;
  return s;
}

bool HasExtension(std::string_view name) {
  auto sep = name.find_last_of("/\\");
  auto last = sep == std::string_view::npos ? name : name.substr(sep + 1);
  auto dot = last.find_last_of('.');
  return dot != std::string_view::npos && dot > 0 && dot + 1 < last.size();
}

bool FileExists(const fs::path& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void SyncFolderOf(const fs::path& file) {
  fs::path dir = file.parent_path();
  if (dir.empty()) dir = ".";
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::string FileProblem::Line() const { return Reason + ": " + ShownPath(Path); }

namespace {

const char* NotRegularReason(mode_t mode) {
  if (S_ISDIR(mode)) return "Is a folder";
  if (S_ISFIFO(mode)) return "Is a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "Is a device";
  if (S_ISSOCK(mode)) return "Is a socket";
  return "Not a regular file";
}

FileProblem TooLarge(const fs::path& path, std::uint64_t largest) {
  return {"File too large (over " + std::to_string(largest) + " bytes)", path};
}

// Regular files only, known before the open: a pipe without a writer would
// block it, and a device may act on being opened. The descriptor, or -1 with
// the error number (0: no regular file). `lookedAt`: the caller has just found
// a regular file there, so it is not looked at twice before the open.
int OpenRegularForReading(const fs::path& path, struct stat& st, int& error, bool lookedAt = false) {
  if (!lookedAt) {
    if (::stat(path.c_str(), &st) != 0) {
      error = errno;
      return -1;
    }
    if (!S_ISREG(st.st_mode)) {
      error = 0;
      return -1;
    }
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = S_ISREG(st.st_mode) ? errno : 0;
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads on to the end of the file, or to `largest` bytes, through a buffer: a
// large file, or a small one that has grown. 0, an error number, or -1 when a
// whole file is larger than `largest`.
[[gnu::noinline]] int ReadOn(int fd, std::string& data, std::uint64_t largest, bool whole) {
  char buffer[65536];
  for (;;) {
    // A file that grows while it is read is still held to the limit.
    const std::uint64_t room = largest - std::min<std::uint64_t>(largest, data.size());
    const std::size_t want = whole ? sizeof buffer : static_cast<std::size_t>(std::min<std::uint64_t>(room, sizeof buffer));
    if (want == 0) return 0;
    const ssize_t r = ::read(fd, buffer, want);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return errno;
    if (r == 0) return 0;
    if (whole && static_cast<std::uint64_t>(r) > room) return -1;
    data.append(buffer, static_cast<std::size_t>(r));
  }
}

// Reads a regular file: whole (refused when larger than `largest`) or only its
// first `largest` bytes.
std::optional<std::string> ReadRegular(const fs::path& path, std::uint64_t largest, bool whole, FileProblem* problem,
                                       bool knownRegular = false) {
  struct stat st{};
  int error = 0;
  const int fd = OpenRegularForReading(path, st, error, knownRegular);
  if (fd >= 0 && whole && static_cast<std::uint64_t>(st.st_size) > largest) error = -1;
  std::string data;
  const auto expected = static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), largest));
  constexpr std::size_t kInPlace = 65536;
  if (fd < 0 || error != 0) {
    // nothing to read
  } else if (expected <= kInPlace) {
    // A small file is read in place, not through ReadOn's buffer, whose frame
    // reaches pages down the stack that a start would touch for nothing.
    data.resize(expected);
    std::size_t got = 0;
    while (got < expected && error == 0) {
      const ssize_t r = ::read(fd, data.data() + got, expected - got);
      if (r > 0) got += static_cast<std::size_t>(r);
      else if (r == 0) break;
      else if (errno != EINTR) error = errno;
    }
    data.resize(got);
    // Its end, or more than it held when it was opened.
    char more = 0;
    ssize_t r = 0;
    if (error == 0 && got == expected && (whole || got < largest)) {
      while ((r = ::read(fd, &more, 1)) < 0 && errno == EINTR) {
      }
      if (r < 0) error = errno;
    }
    if (r == 1) {
      if (whole && data.size() + 1 > largest) error = -1;
      else data.push_back(more);
      if (error == 0) error = ReadOn(fd, data, largest, whole);
    }
  } else {
    data.reserve(expected);
    PrefaultForWriting(data.data(), data.capacity());
    error = ReadOn(fd, data, largest, whole);
  }
  if (fd >= 0) ::close(fd);
  if (error == -1) {
    if (problem) *problem = TooLarge(path, largest);
    return std::nullopt;
  }
  if (error != 0 || fd < 0) {
    if (problem) *problem = DescribeFileProblem(path, error);
    return std::nullopt;
  }
  return data;
}

}  // namespace

FileProblem DescribeFileProblem(const fs::path& path, int error) {
  FileProblem p{{}, path};
  struct stat st{};
  if ((error == 0 || error == EISDIR) && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    p.Reason = NotRegularReason(st.st_mode);
  else if (error != 0)
    p.Reason = std::strerror(error);
  return p;
}

std::optional<std::string> ReadFileBytes(const fs::path& path, std::uint64_t largest, FileProblem* problem) {
  return ReadRegular(path, largest, true, problem);
}

std::optional<std::string> ReadFileStart(const fs::path& path, std::size_t n, FileProblem* problem, bool knownRegular) {
  return ReadRegular(path, n, false, problem, knownRegular);
}

FileReader::~FileReader() { Close(); }

bool FileReader::Open(const fs::path& path, std::uint64_t largest, bool knownRegular) {
  Close();
  path_ = path;
  problem_ = {};
  largest_ = largest;
  read_ = 0;
  struct stat st{};
  int error = 0;
  fd_ = OpenRegularForReading(path, st, error, knownRegular);
  if (fd_ < 0) {
    problem_ = DescribeFileProblem(path, error);
    return false;
  }
  size_ = static_cast<std::uint64_t>(st.st_size);
  if (size_ > largest_) {
    Close();
    problem_ = TooLarge(path, largest_);
    return false;
  }
  return true;
}

long FileReader::Read(void* buffer, std::size_t n) {
  if (fd_ < 0) return -1;
  for (;;) {
    const ssize_t r = ::read(fd_, buffer, n);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      problem_ = DescribeFileProblem(path_, errno);
      return -1;
    }
    // A file that grows while it is read is still held to the limit.
    read_ += static_cast<std::uint64_t>(r);
    if (read_ > largest_) {
      problem_ = TooLarge(path_, largest_);
      return -1;
    }
    return static_cast<long>(r);
  }
}

bool FileReader::Rewind() {
  if (fd_ >= 0 && ::lseek(fd_, 0, SEEK_SET) == 0) {
    read_ = 0;
    return true;
  }
  problem_ = DescribeFileProblem(path_, fd_ >= 0 ? errno : EBADF);
  return false;
}

void FileReader::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool WriteFileAtomically(const fs::path& path, std::string_view bytes, FileProblem* problem) {
  AtomicFileWriter out;
  const bool ok = out.Open(path) && out.Write(bytes) && out.Commit();
  if (!ok && problem) *problem = out.Problem();
  return ok;
}

namespace {

constexpr std::string_view kTempMarker = ".tmp~";
constexpr std::size_t kTempSuffixLength = 6;  // what mkstemp puts for "XXXXXX"

// The file a symbolic link names, through any chain of links; a link to a file
// that does not exist yet names that file.
fs::path FollowLinks(const fs::path& path, int& error) {
  fs::path p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st{};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::error_code ec;
    const fs::path to = fs::read_symlink(p, ec);
    if (ec) {
      error = ec.value();
      return p;
    }
    p = to.is_absolute() ? to : p.parent_path() / to;
  }
  error = ELOOP;
  return p;
}

// Six letters and digits for a temporary's name, as mkstemp makes them.
std::string UniqueSuffix() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t x = 0;
  // Without entropy yet (early boot) the name need only be unlikely: O_EXCL
  // makes the creation safe.
  if (::getrandom(&x, sizeof x, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof x))
    x = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        static_cast<std::uint64_t>(::getpid()) << 40;
  x += counter.fetch_add(1) * 0x9E3779B97F4A7C15u;
  std::string suffix(kTempSuffixLength, 'X');
  for (char& c : suffix) {
    c = kAlphabet[x % (sizeof kAlphabet - 1)];
    x /= sizeof kAlphabet - 1;
  }
  return suffix;
}

bool NamesFile(int fd, const fs::path& path) {
  struct stat a{}, b{};
  return ::fstat(fd, &a) == 0 && ::lstat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A writer holds its temporary locked until the rename; one that nobody holds
// was left by a save that was killed.
void RemoveStaleTemporaries(const fs::path& target) {
  const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  const std::string prefix = target.filename().native() + std::string(kTempMarker);
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().native();
    if (name.size() != prefix.size() + kTempSuffixLength || name.compare(0, prefix.size(), prefix) != 0) continue;
    if (!std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
      continue;
    const fs::path stale = dir / name;
    const int fd = ::open(stale.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st{};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && NamesFile(fd, stale))
      ::unlink(stale.c_str());
    ::close(fd);
  }
}

}  // namespace

AtomicFileWriter::~AtomicFileWriter() { Abandon(); }

bool AtomicFileWriter::Fail(int error) {
  problem_ = DescribeFileProblem(target_, error);
  Abandon();
  return false;
}

bool AtomicFileWriter::Open(const fs::path& target) {
  Abandon();
  target_ = target;
  problem_ = {};
  int error = 0;
  real_ = FollowLinks(target, error);
  if (error) return Fail(error);
  struct stat st{};
  const bool exists = ::stat(real_.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return Fail(errno);
  if (exists) {
    if (!S_ISREG(st.st_mode)) return Fail(0);
    // The rename would replace the file whatever its permissions: the user's
    // right to write it is asked here.
    if (::faccessat(AT_FDCWD, real_.c_str(), W_OK, AT_EACCESS) != 0) return Fail(errno);
  }
  RemoveStaleTemporaries(real_);
  // The temporary is made with the mode it ends with: a new file's 0666 less the
  // umask (which the system applies; the umask itself is never changed, since it
  // belongs to every thread), a replaced file's own, never more.
  const mode_t createMode = exists ? (st.st_mode & 0777) : 0666;
  for (int attempt = 0; attempt < 8 && fd_ < 0; ++attempt) {
    std::string tmpl = real_.native() + std::string(kTempMarker) + UniqueSuffix();
    const int fd = ::open(tmpl.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return Fail(errno);
    // Locked at once; taken in the instant before by another save's clean-up
    // (which then removes it), the next name is tried.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      ::close(fd);
      continue;
    }
    if (!NamesFile(fd, tmpl)) {
      ::close(fd);
      continue;
    }
    fd_ = fd;
    temp_ = tmpl;
  }
  if (fd_ < 0) return Fail(EAGAIN);
  ok_ = true;
  if (exists) {
    mode_t mode = st.st_mode & 07777;
    if (::fchown(fd_, st.st_uid, st.st_gid) != 0) (void)::fchown(fd_, static_cast<uid_t>(-1), st.st_gid);
    // A set-id bit stays only with the owner or group it was set for.
    struct stat now{};
    const bool known = ::fstat(fd_, &now) == 0;
    if (!known || now.st_uid != st.st_uid) mode &= ~S_ISUID;
    if (!known || now.st_gid != st.st_gid) mode &= ~S_ISGID;
    ::fchmod(fd_, mode);
  }
  return true;
}

bool AtomicFileWriter::Write(const void* data, std::size_t n) {
  if (!Ok()) return false;
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = ::write(fd_, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      problem_ = DescribeFileProblem(target_, errno);
      ok_ = false;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

bool AtomicFileWriter::Commit() {
  if (!Ok()) {
    Abandon();
    return false;
  }
  if (::fsync(fd_) != 0) return Fail(errno);
  // Renamed while still open and locked, so that no clean-up takes the
  // temporary in between.
  if (::rename(temp_.c_str(), real_.c_str()) != 0) return Fail(errno);
  temp_.clear();
  // After the sync the close has nothing left to report.
  ::close(fd_);
  fd_ = -1;
  ok_ = false;
  // The rename itself reaches the disk with the folder.
  SyncFolderOf(real_);
  return true;
}

void AtomicFileWriter::Abandon() {
  const int saved = errno;
  // Removed before the close lets go of the lock.
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ok_ = false;
  errno = saved;
}

BinaryFile::~BinaryFile() { Close(); }

BinaryFile::BinaryFile(BinaryFile&& other) noexcept
    : fd_(other.fd_), readOnly_(other.readOnly_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

BinaryFile& BinaryFile::operator=(BinaryFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    readOnly_ = other.readOnly_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

bool BinaryFile::Open(const fs::path& path, Mode mode) {
  Close();
  // Non-blocking only so that opening a pipe by mistake cannot hang; it has no
  // effect on the regular files that are kept.
  int flags = O_CLOEXEC | O_NONBLOCK;
  switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::ReadWrite: flags |= O_RDWR; break;
    case Mode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case Mode::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
  }
  int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return false;
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return false;
  }
  fd_ = fd;
  readOnly_ = mode == Mode::Read;
  path_ = path;
  return true;
}

void BinaryFile::OpenOrThrow(const fs::path& path, Mode mode) {
  if (!Open(path, mode)) ThrowIoError("Cannot open file", path);
}

void BinaryFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t n) const {
  auto* p = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) ThrowIoError("Read error", path_);
    if (r == 0) {
      errno = 0;
      ThrowIoError("Read beyond end of file", path_);
    }
    done += static_cast<std::size_t>(r);
  }
}

long BinaryFile::ReadSome(std::uint64_t offset, void* buffer, std::size_t n) const {
  for (;;) {
    ssize_t r = ::pread(fd_, buffer, n, static_cast<off_t>(offset));
    if (r < 0 && errno == EINTR) continue;
    return static_cast<long>(r);
  }
}

void BinaryFile::ReadScatteredAt(std::uint64_t offset, std::span<const ReadPiece> pieces) const {
  constexpr std::size_t kMostPerCall = 1024;  // IOV_MAX on Linux
  // A few pieces, the usual case, need no allocation.
  iovec few[8];
  std::vector<iovec> many;
  iovec* v = few;
  std::size_t n = 0;
  if (pieces.size() > std::size(few)) {
    many.resize(pieces.size());
    v = many.data();
  }
  for (const ReadPiece& p : pieces)
    if (p.Size) v[n++] = {p.Data, p.Size};
  std::size_t first = 0;
  while (first < n) {
    const int count = static_cast<int>(std::min(n - first, kMostPerCall));
    ssize_t r = ::preadv(fd_, v + first, count, static_cast<off_t>(offset));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) ThrowIoError("Read error", path_);
    if (r == 0) {
      errno = 0;
      ThrowIoError("Read beyond end of file", path_);
    }
    offset += static_cast<std::uint64_t>(r);
    // Drop what came in; a piece read in part keeps its rest.
    auto done = static_cast<std::size_t>(r);
    while (first < n && done >= v[first].iov_len) done -= v[first++].iov_len;
    if (first < n) {
      v[first].iov_base = static_cast<char*>(v[first].iov_base) + done;
      v[first].iov_len -= done;
    }
  }
}

void BinaryFile::WriteAt(std::uint64_t offset, const void* buffer, std::size_t n) {
#ifdef ZK_TEST_HOOKS
  const Piece piece{buffer, n};
  InjectWriteFault(fd_, offset, {&piece, 1}, path_);
#endif
  const auto* p = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    ssize_t r = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) ThrowIoError("Write error", path_);
    done += static_cast<std::size_t>(r);
  }
#ifdef ZK_TEST_HOOKS
  RecordWrite(path_, offset, {&piece, 1});
#endif
}

void BinaryFile::WriteGatheredAt(std::uint64_t offset, std::span<const Piece> pieces) {
#ifdef ZK_TEST_HOOKS
  InjectWriteFault(fd_, offset, pieces, path_);
  const std::uint64_t start = offset;
#endif
  constexpr std::size_t kMostPerCall = 1024;  // IOV_MAX on Linux
  std::vector<iovec> v;
  v.reserve(std::min(pieces.size(), kMostPerCall));
  std::size_t next = 0;  // first piece not yet in v
  while (next < pieces.size() || !v.empty()) {
    while (next < pieces.size() && v.size() < kMostPerCall) {
      if (pieces[next].Size) v.push_back({const_cast<void*>(pieces[next].Data), pieces[next].Size});
      ++next;
    }
    if (v.empty()) break;
    ssize_t r = ::pwritev(fd_, v.data(), static_cast<int>(v.size()), static_cast<off_t>(offset));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) ThrowIoError("Write error", path_);
    offset += static_cast<std::uint64_t>(r);
    // Drop what went out; a piece written in part keeps its rest.
    auto done = static_cast<std::size_t>(r);
    std::size_t k = 0;
    while (k < v.size() && done >= v[k].iov_len) done -= v[k++].iov_len;
    if (k < v.size()) {
      v[k].iov_base = static_cast<char*>(v[k].iov_base) + done;
      v[k].iov_len -= done;
    }
    v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k));
  }
#ifdef ZK_TEST_HOOKS
  RecordWrite(path_, start, pieces);
#endif
}

std::uint64_t BinaryFile::Size() const {
  struct stat st{};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) ThrowIoError("Cannot read file size", path_);
  return static_cast<std::uint64_t>(st.st_size);
}

void BinaryFile::Truncate(std::uint64_t size) {
#ifdef ZK_TEST_HOOKS
  if (const FileFault f = AskFileFault(FileOp::Truncate, static_cast<std::size_t>(size)); f.Error || f.Exit) {
    if (f.Exit) ::_exit(f.Status);
    errno = f.Error;
    ThrowIoError("Cannot truncate file", path_);
  }
#endif
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) ThrowIoError("Cannot truncate file", path_);
#ifdef ZK_TEST_HOOKS
  RecordOp(FileOp::Truncate, path_, size);
#endif
}

void BinaryFile::Flush() {
  if (fd_ < 0) return;
#ifdef ZK_TEST_HOOKS
  if (const FileFault f = AskFileFault(FileOp::Sync, 0); f.Error || f.Exit) {
    if (f.Exit) ::_exit(f.Status);
    errno = f.Error;
    ThrowIoError("Cannot write to the disk", path_);
  }
#endif
  while (::fdatasync(fd_) != 0)
    if (errno != EINTR) ThrowIoError("Cannot write to the disk", path_);
#ifdef ZK_TEST_HOOKS
  RecordOp(FileOp::Sync, path_);
#endif
}

bool BinaryFile::TryLock() { return fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }

void BinaryFile::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

// ---- fault injection (test builds only) ----

#ifdef ZK_TEST_HOOKS
namespace {

FileFaultHook& FaultHook() {
  static FileFaultHook hook;
  return hook;
}

FileFault AskFileFault(FileOp op, std::size_t bytes) {
  if (!FaultHook()) return {};
  return FaultHook()(op, bytes);
}

FileRecorder& Recorder() {
  static FileRecorder recorder;
  return recorder;
}

void RecordWrite(const std::filesystem::path& path, std::uint64_t offset, std::span<const BinaryFile::Piece> pieces,
                 std::size_t upTo) {
  if (!Recorder()) return;
  std::string bytes;
  for (const BinaryFile::Piece& p : pieces) {
    const std::size_t n = std::min(p.Size, upTo - bytes.size());
    bytes.append(static_cast<const char*>(p.Data), n);
    if (bytes.size() == upTo) break;
  }
  Recorder()(FileOp::Write, path, offset, bytes, 0);
}

void RecordOp(FileOp op, const std::filesystem::path& path, std::uint64_t size) {
  if (Recorder()) Recorder()(op, path, 0, {}, size);
}

void WritePrefix(int fd, std::uint64_t offset, std::span<const BinaryFile::Piece> pieces, const FileFault& fault) {
  std::size_t left = fault.Prefix;
  for (const BinaryFile::Piece& p : pieces) {
    if (left == 0) break;
    const auto* b = static_cast<const char*>(p.Data);
    std::size_t n = std::min(left, p.Size);
    left -= n;
    while (n > 0) {
      const ssize_t r = ::pwrite(fd, b, n, static_cast<off_t>(offset));
      if (r <= 0) return;
      b += r;
      n -= static_cast<std::size_t>(r);
      offset += static_cast<std::uint64_t>(r);
    }
  }
}

void InjectWriteFault(int fd, std::uint64_t offset, std::span<const BinaryFile::Piece> pieces,
                      const std::filesystem::path& path) {
  if (!FaultHook()) return;
  std::size_t total = 0;
  for (const BinaryFile::Piece& p : pieces) total += p.Size;
  const FileFault f = FaultHook()(FileOp::Write, total);
  if (!f.Error && !f.Exit) return;
  WritePrefix(fd, offset, pieces, f);
  if (f.Prefix > 0) RecordWrite(path, offset, pieces, f.Prefix);
  if (f.Exit) ::_exit(f.Status);
  errno = f.Error;
  ThrowIoError("Write error", path);
}

}  // namespace

void SetFileFaultForTests(FileFaultHook hook) { FaultHook() = std::move(hook); }
void SetFileRecorderForTests(FileRecorder recorder) { Recorder() = std::move(recorder); }
#endif

}  // namespace zk
