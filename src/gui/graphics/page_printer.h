// The printer with a display: Qt's print dialog (printing to a file offered)
// and its printer, which takes the page in Windows mode as a 1-bit image.
#pragma once

#include "graphics/printing.h"

namespace zk::gui {

// The print dialog's file entry and its type in PCL mode, where the file
// receives PCL data.
inline constexpr const char* kPclFileEntry = "Print to File (PCL)";
inline constexpr const char* kPclFileType = "Write PCL file";

class QtPagePrinter : public PagePrinter {
 public:
  std::optional<PrintDestination> ShowPrintDialog(const PrintDialogOffer& offer) override;
  // The page over 8 x dpiX by 10 x dpiY of the printer's own dots (its
  // resolution; a PDF's is 600 dots per inch) from the printable origin,
  // portrait. A PDF is written beside its name and renamed over it once complete.
  bool PrintBitmap(const PageRaster& page, const PrintDestination& destination, int dpiX, int dpiY,
                   std::string& error) override;
};

// The program's one printer, installed as the cores' PagePrinter.
QtPagePrinter& ThePagePrinter();

}  // namespace zk::gui
