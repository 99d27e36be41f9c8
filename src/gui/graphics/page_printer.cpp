#include "gui/graphics/page_printer.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QShowEvent>
#include <vector>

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

// Qt's print dialog with the file entry named for what it receives and the
// page's own file proposed; a relative name typed there is taken from the
// current folder (Qt's own would put it in the home folder).
class PrintDialog : public QPrintDialog {
 public:
  PrintDialog(QPrinter* printer, QWidget* parent, const PrintDialogOffer& offer)
      : QPrintDialog(printer, parent), proposed_(QtPath(offer.ProposedFile)), pcl_(offer.Pcl) {
    setOption(QAbstractPrintDialog::PrintToFile, true);
    printers_ = findChild<QComboBox*>("printers");
    name_ = findChild<QLineEdit*>("filename");
    // After Qt's own handler, which puts its default name and type in.
    if (printers_)
      connect(printers_, &QComboBox::currentIndexChanged, this, [this] {
        Relabel();
        Propose();
      });
    if (name_) connect(name_, &QLineEdit::textEdited, this, [this] { typed_ = true; });
  }

  void accept() override {
    if (name_ && name_->isEnabled()) {
      const QString typed = name_->text();
      if (!typed.isEmpty() && QDir::isRelativePath(typed)) name_->setText(QDir::current().absoluteFilePath(typed));
    }
    QPrintDialog::accept();
  }

 protected:
  // Qt adds its file entry and its default name as the dialog is shown.
  void showEvent(QShowEvent* event) override {
    QPrintDialog::showEvent(event);
    if (printers_) fileEntry_ = printers_->findText(QCoreApplication::translate("QPrintDialog", "Print to File (PDF)"));
    Relabel();
    Propose();
  }

 private:
  // In PCL mode the file receives PCL data: its entry and its type say so.
  void Relabel() {
    if (!pcl_ || !printers_ || fileEntry_ < 0) return;
    printers_->setItemText(fileEntry_, kPclFileEntry);
    if (auto* type = findChild<QLabel*>("type"); type && printers_->currentIndex() == fileEntry_)
      type->setText(kPclFileType);
  }

  // In the file entry, until the person types a name of their own.
  void Propose() {
    if (name_ && !typed_ && printers_ && printers_->currentIndex() == fileEntry_) name_->setText(proposed_);
  }

  QString proposed_;
  bool pcl_;
  int fileEntry_ = -1;
  QComboBox* printers_ = nullptr;
  QLineEdit* name_ = nullptr;
  bool typed_ = false;
};

}  // namespace

std::optional<PrintDestination> QtPagePrinter::ShowPrintDialog(const PrintDialogOffer& offer) {
  QPrinter printer(QPrinter::HighResolution);
  if (LastPrintDestination && !LastPrintDestination->ToFile() && !LastPrintDestination->Printer.empty())
    printer.setPrinterName(QString::fromStdString(LastPrintDestination->Printer));
  PrintDialog dialog(&printer, QApplication::activeWindow(), offer);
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
