// File services in place of the original run time's: names from scripts, lists
// and dialogs use "\" or "/" as separator and were written for a case-insensitive
// file system; paths are never cut to a string capacity.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zk {

// Names that stand for files (a script's string parameter, %1..%9, a line of
// IMMZKS.TXT, GRLFileName, the script's file name) hold the file system's own
// bytes, unchanged: UTF-8 here, whatever the program's text around them is.
// Only showing one turns it into program text (ShownPath, ShownName).

// A name ("\" or "/" as separator) turned into a path, byte for byte; when the
// exact path does not exist, an existing one that differs only in case is taken,
// component by component. A new file keeps the name as given.
// `regular`, when given, says whether the path names a regular file.
std::filesystem::path PathFromName(std::string_view name, bool* regular = nullptr);

// The exact path if it exists, else the case-insensitive match, else the input;
// `regular` as above (one look at the file where the name is exact).
std::filesystem::path ResolveCaseInsensitive(const std::filesystem::path& path, bool* regular = nullptr);

// The path as a name the program keeps and uses again: its bytes.
std::string PathBytes(const std::filesystem::path& path);

// A path, or a name holding one, as program text (Windows-1252) for captions,
// messages and descriptions: UTF-8 letters without a Windows-1252 form become
// '?', and a byte that is no part of UTF-8 stands for itself.
std::string ShownPath(const std::filesystem::path& path);
std::string ShownName(std::string_view name);

// The extension that a command appends (".DSF", ".GRD", ...).
std::string AppendExtension(std::string_view name, std::string_view extension);
// True when the last component of the name has an extension.
bool HasExtension(std::string_view name);

bool FileExists(const std::filesystem::path& path);

// Waits until the folder that holds the file has its entry on the disk (a file
// just created), as far as the system lets it be asked.
void SyncFolderOf(const std::filesystem::path& file);

// Why a file could not be used, for the line that names the cause under a
// message: "Permission denied: /data/x.GRD", "Is a FIFO: S.ZKS".
struct FileProblem {
  std::string Reason;  // empty when nothing is known
  std::filesystem::path Path;
  bool Known() const { return !Reason.empty(); }
  std::string Line() const;  // "Reason: path", the path shown as program text
};
// The problem behind the system's error number for the path; a path that is no
// regular file (error 0 or EISDIR) is named for what it is.
FileProblem DescribeFileProblem(const std::filesystem::path& path, int error);

constexpr std::uint64_t kAnyFileSize = UINT64_MAX;

// Whole-file helpers; nullopt / false on any failure (input/output checking off),
// with the reason in *problem where one is given. Regular files only. A file
// larger than `largest` bytes is refused before anything is read.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path, std::uint64_t largest = kAnyFileSize,
                                         FileProblem* problem = nullptr);
// The first n bytes of a regular file, fewer when it is shorter. `knownRegular`:
// the caller has just found a regular file there (PathFromName), so it is not
// looked at again before the open, which is checked all the same.
std::optional<std::string> ReadFileStart(const std::filesystem::path& path, std::size_t n,
                                         FileProblem* problem = nullptr, bool knownRegular = false);
// A regular file read from its start in pieces of the caller's size, so that a
// reader of a large file holds only its buffer of it.
class FileReader {
 public:
  FileReader() = default;
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Regular files only, of at most `largest` bytes; false with the reason in
  // Problem(). `knownRegular` as for ReadFileStart.
  bool Open(const std::filesystem::path& path, std::uint64_t largest = kAnyFileSize, bool knownRegular = false);
  // Up to n bytes; 0 at the end, -1 on an error or past `largest` bytes (the
  // reason in Problem()).
  long Read(void* buffer, std::size_t n);
  // Back to the first byte.
  bool Rewind();
  void Close();
  // The size when it was opened.
  std::uint64_t Size() const { return size_; }
  const FileProblem& Problem() const { return problem_; }

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::uint64_t largest_ = kAnyFileSize;
  std::uint64_t read_ = 0;
  std::filesystem::path path_;
  FileProblem problem_;
};

// Writes to a temporary beside the file and renames it over, so a failed write
// leaves the old file as it was (AtomicFileWriter).
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, FileProblem* problem = nullptr);

// The same for a file written piece by piece: the bytes go to a temporary of a
// unique name beside the target; Commit flushes it to the disk and renames it
// over the target. Without a successful Commit the temporary is removed and the
// target stays as it was. Since a rename replaces a file whatever its
// permissions, Open refuses a target that the user may not write, or that is
// no regular file. A symbolic link is followed: the file it names is replaced
// and the link stays. A replaced file keeps its mode, and its owner and group
// where the process may set them; a new one gets 0666 less the umask. A
// temporary that a killed save of the same target left behind is removed.
class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  bool Open(const std::filesystem::path& target);
  // False once any write has failed; later writes are then ignored.
  bool Write(const void* data, std::size_t n);
  bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
  bool Ok() const { return fd_ >= 0 && ok_; }
  bool Commit();
  // Removes the temporary; the target is not touched.
  void Abandon();
  // Why Open, a Write or Commit failed.
  const FileProblem& Problem() const { return problem_; }
  // The temporary, for a writer that takes a file name (the PDF printer): it
  // writes there by name between Open and Commit, and Commit still renames it.
  const std::filesystem::path& TemporaryPath() const { return temp_; }

 private:
  bool Fail(int error);

  int fd_ = -1;
  bool ok_ = false;
  std::filesystem::path target_, real_, temp_;
  FileProblem problem_;
};

// A random-access file of records (DSF, GRL, ...). The *OrThrow calls raise the
// run time's error (checking on); Open reports failure by its result.
class BinaryFile {
 public:
  enum class Mode {
    Read,       // existing file, read only
    ReadWrite,  // existing file
    Create,     // create or truncate, read and write
    CreateNew,  // create; fails when the file exists
  };

  BinaryFile() = default;
  ~BinaryFile();
  BinaryFile(BinaryFile&& other) noexcept;
  BinaryFile& operator=(BinaryFile&& other) noexcept;
  BinaryFile(const BinaryFile&) = delete;
  BinaryFile& operator=(const BinaryFile&) = delete;

  bool Open(const std::filesystem::path& path, Mode mode);
  void OpenOrThrow(const std::filesystem::path& path, Mode mode);
  bool IsOpen() const { return fd_ >= 0; }
  bool IsReadOnly() const { return readOnly_; }
  const std::filesystem::path& Path() const { return path_; }

  // Reads or writes exactly n bytes at the offset, or throws RunTimeError.
  void ReadAt(std::uint64_t offset, void* buffer, std::size_t n) const;
  void WriteAt(std::uint64_t offset, const void* buffer, std::size_t n);
  // Writes the pieces one after another from the offset, in as few calls as the
  // system allows.
  struct Piece {
    const void* Data;
    std::size_t Size;
  };
  void WriteGatheredAt(std::uint64_t offset, std::span<const Piece> pieces);
  // Reads exactly as many bytes as the pieces hold, one after another from the
  // offset, in one call where the system allows; throws RunTimeError otherwise.
  struct ReadPiece {
    void* Data;
    std::size_t Size;
  };
  void ReadScatteredAt(std::uint64_t offset, std::span<const ReadPiece> pieces) const;
  // Reads up to n bytes; returns how many were read (0 at the end), -1 on error.
  long ReadSome(std::uint64_t offset, void* buffer, std::size_t n) const;
  std::uint64_t Size() const;
  void Truncate(std::uint64_t size);
  // Returns once what was written is on the disk (fdatasync): a power loss after
  // it keeps every write before it. Throws RunTimeError when it cannot tell.
  void Flush();
  // An advisory exclusive lock, so two programs don't append to one file at once.
  bool TryLock();
  void Close();

 private:
  int fd_ = -1;
  bool readOnly_ = false;
  std::filesystem::path path_;
};

#ifdef ZK_TEST_HOOKS
// ---- fault injection (test builds only) ----
// Every write, sync and truncation of a BinaryFile asks the hook first, so that a
// test can fail one with an error number or end the process there as a kill would,
// at a point it counts instead of one it times. The delivery has no hook at all.
enum class FileOp { Write, Sync, Truncate };
struct FileFault {
  int Error = 0;        // fail the operation with this errno
  bool Exit = false;    // end the process with _exit(Status)
  int Status = 0;
  std::size_t Prefix = 0;  // either way, after writing the first Prefix bytes
};
// bytes: how many the operation writes (0 for a sync; the new size for a truncation).
using FileFaultHook = std::function<FileFault(FileOp op, std::size_t bytes)>;
void SetFileFaultForTests(FileFaultHook hook);
// The recording layer's seam: every write, sync and truncation of a BinaryFile
// once it has happened, the bytes that reached the file (those before a fault
// too), so that a test can replay them as a power loss would leave them.
// size: the new size of a truncation.
using FileRecorder = std::function<void(FileOp op, const std::filesystem::path& path, std::uint64_t offset,
                                        std::string_view bytes, std::uint64_t size)>;
void SetFileRecorderForTests(FileRecorder recorder);
#endif

}  // namespace zk
