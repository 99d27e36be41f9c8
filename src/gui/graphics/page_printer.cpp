#include "gui/graphics/page_printer.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include "gui/qt_text.h"
#include "platform/file_services.h"

namespace zk::gui {

namespace {

QString QtPath(const std::filesystem::path& path) { return QFile::decodeName(QByteArray::fromStdString(path.string())); }
std::filesystem::path StdPath(const QString& path) { return std::filesystem::path(QFile::encodeName(path).toStdString()); }

// The page as a 1-bit image: colour 0 black, 1 white, every page byte inverted.
QImage PageImage(const PageRaster& page) {
  QImage image(kPageDotsX, kPageDotsY, QImage::Format_Mono);
  image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  image.setDotsPerMeterX(11811);
  image.setDotsPerMeterY(11811);
  for (int r = 0; r < kPageDotsY; ++r) {
    const std::uint8_t* src = page[r];
    uchar* dst = image.scanLine(r);
    for (int b = 0; b < kPageBytesPerRow; ++b) dst[b] = static_cast<uchar>(~src[b]);
  }
  return image;
}

}  // namespace

std::optional<PrintDestination> QtPagePrinter::ShowPrintDialog() {
  QPrinter printer(QPrinter::HighResolution);
  if (LastPrintDestination && !LastPrintDestination->ToFile() && !LastPrintDestination->Printer.empty())
    printer.setPrinterName(QString::fromStdString(LastPrintDestination->Printer));
  QPrintDialog dialog(&printer, QApplication::activeWindow());
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  PrintDestination destination;
  destination.Printer = printer.printerName().toStdString();
  if (!printer.outputFileName().isEmpty()) destination.File = StdPath(printer.outputFileName());
  return destination;
}

bool QtPagePrinter::PrintBitmap(const PageRaster& page, const PrintDestination& destination, int dpiX, int dpiY,
                                std::string& error) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageOrientation(QPageLayout::Portrait);
  // A PDF goes to a temporary beside its name, made as every output file is
  // (its mode, a replaced file's owner), and is renamed over it once complete.
  AtomicFileWriter pdf;
  if (destination.ToFile()) {
    if (!pdf.Open(destination.File)) {
      error = "cannot create " + ShownPath(destination.File);
      return false;
    }
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QtPath(pdf.TemporaryPath()));
    // A PDF has no dots of its own: it takes those of the laser printer that the
    // dots setting starts at, so the usual 600 x 600 prints 8 x 10 inches.
    printer.setResolution(600);
  } else if (!destination.Printer.empty()) {
    printer.setPrinterName(QString::fromStdString(destination.Printer));
  }

  if (dpiX <= 0 || dpiY <= 0) {
    error = "the printer dots per inch must be 1 or more";
    return false;
  }
  // In the printer's own dots: a setting that is not its resolution prints the
  // page larger or smaller than 8 x 10 inches.
  const PrintRectangle rect = PrintRect(dpiX, dpiY);
  const QImage image = PageImage(page);
  QPainter painter;
  if (!painter.begin(&printer)) {
    error = "the printer cannot start the job";
    return false;
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QRect(0, 0, rect.Width, rect.Height), image);
  const bool ended = painter.end();
  if (!ended || printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted) {
    error = "the printer did not take the page";
    return false;
  }
  if (destination.ToFile() && !pdf.Commit()) {
    error = "cannot write " + ShownPath(destination.File);
    return false;
  }
  return true;
}

QtPagePrinter& ThePagePrinter() {
  static QtPagePrinter printer;
  return printer;
}

}  // namespace zk::gui
