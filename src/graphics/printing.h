// Printing the page: Windows mode hands the page to the printer as a 1-bit
// bitmap at the printer dots per inch the user set; PCL mode sends its rows as
// PCL raster data to a raw queue or a file. PrintMode, PrintDpiX and PrintDpiY
// live with the graph definition (they travel in the GRD header).
//
// Every failure gives a message and ErrorFlag 1, and cancels the job.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "graphics/image_export.h"
#include "platform/raw_print.h"
#include "platform/ui.h"

namespace zk {

// Printer dots the page covers: Round(2400 x dpiX / 300) by Round(3000 x dpiY / 300).
struct PrintRectangle {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  bool operator==(const PrintRectangle&) const = default;
};
PrintRectangle PrintRect(int dpiX, int dpiY);

// Where a printed page goes: a printer by name (empty: the default) or a file.
struct PrintDestination {
  std::string Printer;
  std::filesystem::path File;  // set: print to this file
  bool ToFile() const { return !File.empty(); }
};

// The page's PCL stream exactly: raster resolution and start, one transfer a
// row (top first, up to its last non-zero byte, at least one byte), end.
bool EncodePcl(const PageRaster& page, ByteSink& sink);
// What a raw output sends: a printer reset, the stream, a reset that ejects the page.
bool EncodePclJob(const PageRaster& page, ByteSink& sink);

// What the print dialog offers for printing to a file: the name it proposes
// and whether the file receives PCL data (PCL mode) rather than a PDF.
struct PrintDialogOffer {
  std::filesystem::path ProposedFile;  // absolute
  bool Pcl = false;
};
// A file printed to from the print dialog and whether it received PCL data.
struct PrintedFile {
  std::filesystem::path File;
  bool Pcl = false;
};
// The name to propose for a print to a file in PCL mode (pcl) or Windows mode:
// the last file printed to, as it was named while the mode is the one it was
// written in, else with the mode's extension (".pcl", ".pdf") in place of its
// own; without one, the page's name ("print" while it has none) with the
// mode's extension.
std::filesystem::path ProposedPrintFile(const std::optional<PrintedFile>& last, bool pcl,
                                        const std::filesystem::path& pageName);
// ProposedPrintFile for this run's last file, PrintMode and GRLFileName; a
// relative one is in the current folder.
PrintDialogOffer CurrentPrintDialogOffer();

// The printer, its dialog and its canvas (Qt's, registered by the windows).
class PagePrinter {
 public:
  virtual ~PagePrinter() = default;
  // The print dialog with printing to a file; nullopt on Cancel. A file named
  // there is absolute, a relative name taken from the current folder.
  virtual std::optional<PrintDestination> ShowPrintDialog(const PrintDialogOffer& offer) = 0;
  // The page, each byte inverted, stretched over PrintRect's number of the
  // printer's own dots from the printable origin: 8 x 10 inches only when
  // dpiX and dpiY are the printer's resolution. False with a reason on failure.
  virtual bool PrintBitmap(const PageRaster& page, const PrintDestination& destination, int dpiX, int dpiY,
                           std::string& error) = 0;
};
void SetPagePrinter(PagePrinter* printer);  // nullptr: none (headless)
PagePrinter* CurrentPagePrinter();

// Opens the raw output of a destination: a file target for a file, else a CUPS
// queue. Tests install their own.
using RawPrintTargetFactory = std::function<std::unique_ptr<RawPrintTarget>(const PrintDestination&)>;
void SetRawPrintTargetFactory(RawPrintTargetFactory factory);  // empty: the default

// The destination last chosen in this run's print dialog.
extern std::optional<PrintDestination> LastPrintDestination;
// The file last chosen there, kept while printers are chosen after it.
extern std::optional<PrintedFile> LastPrintedFile;
// Set while a print job runs: the Drawing window refuses to close then.
extern bool Printing;

bool PrintPageWindows(const PrintDestination& destination);
// PCL on the printer last chosen in the print dialog, else the default queue
// (the script command DWPRINT; no dialog, whatever PrintMode says). A file
// chosen there that exists by now is overwritten only after a Yes to
// OverwriteQuestion; No keeps it and fails the print.
bool PrintPagePCL();
// "<name> already exists.\nDo you want to overwrite it?", as the print dialog asks.
std::string OverwriteQuestion(const std::filesystem::path& file);
bool PrintPagePCLTo(const PrintDestination& destination);

// --- The Drawing window's File menu items ---------------------------------------
// "&Print": the print dialog, then the page in the current mode.
void Print1Click();
// The two mode items and their check marks.
struct PrintModeChecks {
  bool PCLPrintingMode1 = false;
  bool WindowsPrintMode1 = true;
};
extern PrintModeChecks PrintMenuChecks;
void PCLPrintingMode1Click();
void WindowsPrintMode1Click();
// The print part of TDrFrm.FormActivate: the check marks from PrintMode.
void SetPrintModeChecks();

// "Change Windows Printer Dots per Inch".
class TPdpifrm : public Dialog {
 public:
  const char* FormName() const override { return "TPdpifrm"; }
  std::string Caption = "Change Windows Printer Dots per Inch";
  std::string Label1 = "Horizontal (across the paper going thru printer)";
  std::string Label2 = "Vertical (lengthwise for the paper going thru printer)";
  std::string Edit1;
  std::string Edit2;
  // Edit1 := PrintDpiX, Edit2 := PrintDpiY.
  void FormActivate();
};
struct PrintDpi {
  std::int16_t X = 0;
  std::int16_t Y = 0;
};
// Both texts as whole numbers 1..32767, else nullopt.
std::optional<PrintDpi> ParsePrintDpi(const std::string& edit1, const std::string& edit2);
// "Show/change Windows print dots/inch": the dialog until OK with two good
// values ("Numerical format error" keeps it open) or Cancel; both are stored
// or neither.
void ShowchangeWindowsprintdotsin1Click();

// The script command: PrintPagePCL with ErrorFlag cleared first; true when it printed.
bool DwPrintCommand();

// Everything above back to its start-up value, for tests.
void ResetPrintingForTests();

}  // namespace zk
