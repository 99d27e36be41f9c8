/*
 * Prints the page raster in one of two modes. In Windows mode (PrintMode 1) the page goes to the
 * registered PagePrinter; in PCL mode EncodePclJob streams the rows into a RawPrintTarget made by
 * an installed factory, or else a file or CUPS target. Each print clears ErrorFlag, and every
 * failure goes through PrintFailed, which sets it and reports the message. Printing is true only
 * while a job runs, held by a scoped guard. Alongside are the File menu handlers, the file name
 * the print dialog proposes and the dots-per-inch dialog with its parsing.
 */
#include "graphics/printing.h"

#include <charconv>

#include "data/log_access.h"
#include "data/report.h"
#include "data/series_store.h"
#include "graphics/graph_defs.h"
#include "graphics/grl_file.h"
#include "platform/file_services.h"

namespace zk {

std::optional<PrintDestination> LastPrintDestination;
std::optional<PrintedFile> LastPrintedFile;
bool Printing = false;
PrintModeChecks PrintMenuChecks;

namespace {

// Null when headless: Print1Click then does nothing and PrintPageWindows fails.
PagePrinter* ThePrinter = nullptr;

// A function-local static, made on first use.
RawPrintTargetFactory& Factory() {
  static RawPrintTargetFactory factory;
  return factory;
}

// An installed factory takes every destination; otherwise ToFile picks a file target or a CUPS
// queue.
std::unique_ptr<RawPrintTarget> OpenRawTarget(const PrintDestination& destination) {
  if (Factory()) return Factory()(destination);
  if (destination.ToFile()) return std::make_unique<FileRawPrintTarget>(destination.File);
  return std::make_unique<CupsRawPrintTarget>(destination.Printer);
}

// The message, then what lies behind it on a line of its own.
void PrintFailed(const std::string& why, std::string_view cause = {}) {
  // Setting ErrorFlag is what DwPrintCommand reads back as failure.
  ErrorFlag = true;
  ReportWarning("Printing failed: " + why);
  LogFailureCause(cause);
}

constexpr char kJobName[] = "ZKVOR drawing";

// Forwards to a raw target, keeping the first failure.
class TargetSink : public ByteSink {
 public:
  explicit TargetSink(RawPrintTarget& target) : target_(target) {}
  // Returns the target's own result; EncodePcl stops at the first false.
  bool Write(const void* data, std::size_t size) override { return target_.Write(data, size); }

 private:
  RawPrintTarget& target_;
};

// Sets Printing for a job's lifetime.
struct PrintingGuard {
  // The destructor clears Printing on every exit from the scope, exceptions included.
  PrintingGuard() { Printing = true; }
  ~PrintingGuard() { Printing = false; }
};

}  // namespace

// dpiX 600 gives 4800 dots across; dpiY 300 gives 3000 down.
PrintRectangle PrintRect(int dpiX, int dpiY) {
  // 2400 x dpiX / 300 is 8 x dpiX exactly; 32 bits hold every 16-bit value's.
  return {8 * dpiX, 10 * dpiY};
}

// An unallocated page fails before anything is written. Output is buffered and flushed in chunks
// of at least 64 KiB.
bool EncodePcl(const PageRaster& page, ByteSink& sink) {
  if (!page.Allocated()) return false;
  std::string out;
  out.reserve(64 * 1024 + 400);
  // PCL raster resolution of 300 dpi, then raster graphics started at the left margin.
  out.append("\x1B*t300R\x1B*r0A");
  for (int r = 0; r < kPageDotsY; ++r) {
    const std::uint8_t* row = page[r];
    int n = kPageBytesPerRow;
    while (n > 1 && row[n - 1] == 0) --n;
    char digits[8];
    // n is at most 300, so three digits fit in the 8-byte buffer.
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append("\x1B*b");
    out.append(digits, end);
    out.push_back('W');
    out.append(reinterpret_cast<const char*>(row), static_cast<std::size_t>(n));
    // A row adds at most 307 bytes, so the extra 400 reserved bytes hold the last row before a
    // flush without regrowing the string.
    if (out.size() >= 64 * 1024) {
      if (!sink.Write(out.data(), out.size())) return false;
      out.clear();
    }
  }
  // Ends raster graphics; this last chunk is written below.
  out.append("\x1B*rB");
  return sink.Write(out.data(), out.size());
}

bool EncodePclJob(const PageRaster& page, ByteSink& sink) {
  // Two bytes are written, without the terminating null. The && chain stops at the first failed
  // write.
  static constexpr char kReset[] = "\x1B" "E";
  return sink.Write(kReset, 2) && EncodePcl(page, sink) && sink.Write(kReset, 2);
}

void SetPagePrinter(PagePrinter* printer) { ThePrinter = printer; }
PagePrinter* CurrentPagePrinter() { return ThePrinter; }
void SetRawPrintTargetFactory(RawPrintTargetFactory factory) { Factory() = std::move(factory); }

bool PrintPageWindows(const PrintDestination& destination) {
  ErrorFlag = false;
  if (!PageRows.Allocated()) {
    PrintFailed("no drawing page");
    return false;
  }
  if (!ThePrinter) {
    PrintFailed("no printer is set up");
    return false;
  }
  if (PrintDpiX <= 0 || PrintDpiY <= 0) {
    PrintFailed("the printer dots per inch must be 1 or more");
    return false;
  }
  // The guard's scope closes before PrintFailed, so Printing is false again when the warning
  // shows.
  std::string error;
  bool ok;
  {
    PrintingGuard printing;
    ok = ThePrinter->PrintBitmap(PageRows, destination, PrintDpiX, PrintDpiY, error);
  }
  if (!ok) PrintFailed(error.empty() ? "the printer refused the page" : error);
  return ok;
}

bool PrintPagePCLTo(const PrintDestination& destination) {
  ErrorFlag = false;
  if (!PageRows.Allocated()) {
    PrintFailed("no drawing page");
    return false;
  }
  // error and cause are read inside the block, while the target still exists.
  std::string error, cause;
  {
    HourglassCursor hourglass;
    PrintingGuard printing;
    std::unique_ptr<RawPrintTarget> target = OpenRawTarget(destination);
    TargetSink sink(*target);
    // On any failed step the target's error and cause are taken before Cancel runs.
    if (!target->Begin(kJobName) || !EncodePclJob(PageRows, sink) || !target->End()) {
      error = target->LastError();
      cause = target->LastCause();
      target->Cancel();
      if (error.empty()) error = "the printer refused the page";
    }
  }
  if (!error.empty()) {
    PrintFailed(error, cause);
    return false;
  }
  return true;
}

std::string OverwriteQuestion(const std::filesystem::path& file) {
  return ShownPath(file) + " already exists.\nDo you want to overwrite it?";
}

bool PrintPagePCL() {
  // Without an earlier dialog the destination is default: an empty printer name and no file.
  const PrintDestination destination = LastPrintDestination.value_or(PrintDestination{});
  // The file was named for an earlier print: it is not replaced unasked.
  if (destination.ToFile() && FileExists(destination.File) && !AskYesNo(OverwriteQuestion(destination.File))) {
    PrintFailed(ShownPath(destination.File.filename()) + " exists and was kept");
    return false;
  }
  return PrintPagePCLTo(destination);
}

// Last {"a.pcl", PCL} asked for Windows mode gives "a.pdf"; no last and page "graph.grl" in PCL
// mode gives "graph.pcl"; a page name with no file name gives "print.pcl".
std::filesystem::path ProposedPrintFile(const std::optional<PrintedFile>& last, bool pcl,
                                        const std::filesystem::path& pageName) {
  // A name typed for this kind of data stays as typed; one that would give PCL
  // data a PDF's name, or the other way round, takes the right extension.
  if (last && last->Pcl == pcl) return last->File;
  std::filesystem::path file = last                    ? last->File
                               : pageName.has_filename() ? pageName
                                                         : std::filesystem::path("print");
  return file.replace_extension(pcl ? ".pcl" : ".pdf");
}

PrintDialogOffer CurrentPrintDialogOffer() {
  PrintDialogOffer offer;
  offer.Pcl = PrintMode == 0;
  const std::filesystem::path file = ProposedPrintFile(LastPrintedFile, offer.Pcl, GRLFileName);
  std::error_code ec;
  // If the current folder cannot be read, ec is set and the empty path joined with file leaves it
  // relative.
  offer.ProposedFile = file.is_absolute() ? file : std::filesystem::current_path(ec) / file;
  return offer;
}

// Headless or Cancel returns without changing the last destination. LastPrintedFile changes only
// for file destinations, so choosing a printer keeps the earlier file name.
void Print1Click() {
  if (!ThePrinter) return;
  const std::optional<PrintDestination> destination = ThePrinter->ShowPrintDialog(CurrentPrintDialogOffer());
  if (!destination) return;
  LastPrintDestination = destination;
  if (destination->ToFile()) LastPrintedFile = PrintedFile{destination->File, PrintMode == 0};
  // PrintMode 1 is Windows mode; every other value prints PCL.
  if (PrintMode == 1)
    PrintPageWindows(*destination);
  else
    PrintPagePCLTo(*destination);
}

void SetPrintModeChecks() {
  PrintMenuChecks.PCLPrintingMode1 = PrintMode == 0;
  PrintMenuChecks.WindowsPrintMode1 = PrintMode != 0;
}

void PCLPrintingMode1Click() {
  PrintMode = 0;
  SetPrintModeChecks();
}

void WindowsPrintMode1Click() {
  PrintMode = 1;
  SetPrintModeChecks();
}

void TPdpifrm::FormActivate() {
  Edit1 = std::to_string(PrintDpiX);
  Edit2 = std::to_string(PrintDpiY);
}

namespace {

// Only spaces are trimmed. A leading '+' is skipped by hand because from_chars does not accept it:
// " +600 " gives 600, while "600dpi" (text left over), "0" and "40000" (out of range) give
// nullopt.
std::optional<std::int16_t> ParseDpi(const std::string& text) {
  std::size_t a = text.find_first_not_of(' ');
  std::size_t b = text.find_last_not_of(' ');
  // Empty or all-space text; when a is found, b is found too.
  if (a == std::string::npos) return std::nullopt;
  const char* first = text.data() + a;
  const char* last = text.data() + b + 1;
  if (*first == '+') ++first;
  int value = 0;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || end != last || value < 1 || value > 32767) return std::nullopt;
  return static_cast<std::int16_t>(value);
}

}  // namespace

std::optional<PrintDpi> ParsePrintDpi(const std::string& edit1, const std::string& edit2) {
  const auto x = ParseDpi(edit1);
  const auto y = ParseDpi(edit2);
  if (!x || !y) return std::nullopt;
  return PrintDpi{*x, *y};
}

// The same dialog object is shown again after an error, so the texts stay as typed; the loop ends
// when RunDialog returns false or both values are stored.
void ShowchangeWindowsprintdotsin1Click() {
  TPdpifrm dialog;
  dialog.FormActivate();
  while (CurrentUi().RunDialog(dialog)) {
    if (const auto dpi = ParsePrintDpi(dialog.Edit1, dialog.Edit2)) {
      PrintDpiX = dpi->X;
      PrintDpiY = dpi->Y;
      return;
    }
    ShowPlainMessage("Numerical format error");
  }
}

bool DwPrintCommand() {
  ErrorFlag = false;
  // Its return value is ignored; ErrorFlag, cleared above and set by PrintFailed, gives the
  // result.
  PrintPagePCL();
  return !ErrorFlag;
}

void ResetPrintingForTests() {
  LastPrintDestination.reset();
  LastPrintedFile.reset();
  Printing = false;
  PrintMenuChecks = {};
  ThePrinter = nullptr;
  // An empty function, so OpenRawTarget goes back to the file and CUPS targets.
  Factory() = nullptr;
}

}  // namespace zk
