#include "platform/file_services.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/runtime_error.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace zk {

namespace {
// The test hook (bottom of this file).
FileFault AskFileFault(FileOp op, std::size_t bytes);
// Writes the first fault.Prefix bytes of the pieces from offset, as a write cut
// short would.
void WritePrefix(int fd, std::uint64_t offset, std::span<const BinaryFile::Piece> pieces, const FileFault& fault);
}  // namespace

fs::path ResolveCaseInsensitive(const fs::path& path) {
  std::error_code ec;
  if (path.empty() || fs::exists(path, ec)) return path;
  fs::path result = path.root_path();
  bool searching = true;
  for (const auto& part : path.relative_path()) {
    if (!searching) { result /= part; continue; }
    fs::path exact = result / part;
    if (part == "." || part == ".." || fs::exists(exact, ec)) { result = exact; continue; }
    const std::string want = part.string();
    fs::path found;
    const fs::path dir = result.empty() ? fs::path(".") : result;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      if (EqualsIgnoreAsciiCase(it->path().filename().string(), want)) {
        found = it->path().filename();
        break;
      }
    }
    if (found.empty()) {
      searching = false;  // the rest is new: keep it as given
      result = exact;
    } else {
      result /= found;
    }
  }
  return result;
}

fs::path PathFromName(std::string_view name) {
  std::string s = Cp1252ToUtf8(name);
  for (char& c : s)
    if (c == '\\') c = '/';
  return ResolveCaseInsensitive(fs::path(s));
}

std::string NameFromPath(const fs::path& path) { return Utf8ToCp1252(path.string()); }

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

std::optional<std::string> ReadFileBytes(const fs::path& path) {
  // Regular files only: a folder would fail inside the stream library, and a pipe
  // without a writer would block the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st{};
  std::optional<std::string> bytes;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    std::string data;
    data.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
      const ssize_t r = ::read(fd, buffer, sizeof buffer);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) break;
      if (r == 0) {
        bytes = std::move(data);
        break;
      }
      data.append(buffer, static_cast<std::size_t>(r));
    }
  }
  ::close(fd);
  return bytes;
}

bool WriteFileAtomically(const fs::path& path, std::string_view bytes) {
  AtomicFileWriter out;
  return out.Open(path) && out.Write(bytes) && out.Commit();
}

AtomicFileWriter::~AtomicFileWriter() { Abandon(); }

bool AtomicFileWriter::Open(const fs::path& target) {
  Abandon();
  target_ = target;
  std::string tmpl = target.string() + ".tmp~XXXXXX";
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return false;
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  fd_ = fd;
  temp_ = tmpl;
  ok_ = true;
  struct stat st {};
  mode_t mode;
  if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd_, mode);
  return true;
}

bool AtomicFileWriter::Write(const void* data, std::size_t n) {
  if (!Ok()) return false;
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = ::write(fd_, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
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
  bool good = ::fsync(fd_) == 0;
  good = ::close(fd_) == 0 && good;
  fd_ = -1;
  if (good) good = ::rename(temp_.c_str(), target_.c_str()) == 0;
  if (!good) {
    ::unlink(temp_.c_str());
    temp_.clear();
    return false;
  }
  temp_.clear();
  // The rename itself reaches the disk with the folder.
  fs::path dir = target_.parent_path();
  if (dir.empty()) dir = ".";
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

void AtomicFileWriter::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ok_ = false;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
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
  if (const FileFault f = AskFileFault(FileOp::Write, n); f.Error || f.Exit) {
    const Piece piece{buffer, n};
    WritePrefix(fd_, offset, {&piece, 1}, f);
    if (f.Exit) ::_exit(f.Status);
    errno = f.Error;
    ThrowIoError("Write error", path_);
  }
  const auto* p = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    ssize_t r = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) ThrowIoError("Write error", path_);
    done += static_cast<std::size_t>(r);
  }
}

void BinaryFile::WriteGatheredAt(std::uint64_t offset, std::span<const Piece> pieces) {
  std::size_t total = 0;
  for (const Piece& p : pieces) total += p.Size;
  if (const FileFault f = AskFileFault(FileOp::Write, total); f.Error || f.Exit) {
    WritePrefix(fd_, offset, pieces, f);
    if (f.Exit) ::_exit(f.Status);
    errno = f.Error;
    ThrowIoError("Write error", path_);
  }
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
}

std::uint64_t BinaryFile::Size() const {
  struct stat st{};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) ThrowIoError("Cannot read file size", path_);
  return static_cast<std::uint64_t>(st.st_size);
}

void BinaryFile::Truncate(std::uint64_t size) {
  if (const FileFault f = AskFileFault(FileOp::Truncate, static_cast<std::size_t>(size)); f.Error || f.Exit) {
    if (f.Exit) ::_exit(f.Status);
    errno = f.Error;
    ThrowIoError("Cannot truncate file", path_);
  }
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) ThrowIoError("Cannot truncate file", path_);
}

void BinaryFile::Flush() {
  if (fd_ < 0) return;
  if (const FileFault f = AskFileFault(FileOp::Sync, 0); f.Exit) ::_exit(f.Status);
  ::fsync(fd_);
}

bool BinaryFile::TryLock() { return fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }

void BinaryFile::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

// ---- fault injection (tests) ----

namespace {

FileFaultHook& FaultHook() {
  static FileFaultHook hook;
  return hook;
}

FileFault AskFileFault(FileOp op, std::size_t bytes) {
  if (!FaultHook()) return {};
  return FaultHook()(op, bytes);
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

}  // namespace

void SetFileFaultForTests(FileFaultHook hook) { FaultHook() = std::move(hook); }

}  // namespace zk
