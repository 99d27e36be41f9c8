// The block guide windows, the dots-per-inch dialog and the Qt printer's
// Windows mode, on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPrintDialog>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "graphics/blocks.h"
#include "graphics/graph_defs.h"
#include "graphics/grl_file.h"
#include "graphics/printing.h"
#include "graphics/export_fixture.h"
#include "gui/graphics/page_printer.h"
#include "gui/graphics/print_forms.h"
#include "gui/qt_application.h"
#include "gui/qt_ui.h"
#include "platform/file_services.h"
#include "platform/scripted_ui.h"
#include "shell/startup.h"

namespace zk::gui {
namespace {

class PrintFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    ResetBlocksForTests();
    ResetPrintingForTests();
    InstallQtApplication();
    InstallPrintAndBlockForms();
    CreateDrawingDocument();
    Dir = std::filesystem::temp_directory_path() /
          ("zk_print_forms_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
  }
  void TearDown() override {
    ResetBlocksForTests();
    ResetPrintingForTests();
    ResetProgramState();
    FlushDeletedWidgets();
    std::filesystem::remove_all(Dir);
  }
  static QWidget* Window(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == name) return w;
    return nullptr;
  }
  static void Click(QWidget* window, const char* button) {
    auto* b = window->findChild<QPushButton*>(button);
    ASSERT_NE(b, nullptr) << button;
    b->click();
  }

  std::filesystem::path Dir;
  ScriptedUi ui;
  ScopedUi scope{ui};
};

TEST_F(PrintFormsTest, BlockWindowsStayOnTopAndFollowTheirControllers) {
  Copyblock1Click();
  QWidget* box1 = Window("BlkBox1");
  ASSERT_NE(box1, nullptr);
  EXPECT_TRUE(box1->isVisible());
  EXPECT_EQ(box1->windowTitle(), "Select block");
  EXPECT_TRUE(box1->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(box1->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_FALSE(box1->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(box1->findChild<QLabel*>("Label1")->text(), "Use cursors to select block,");

  CursorA = {1.0, 1.0};
  CursorB = {2.0, 2.0};
  Click(box1, "Button1");
  EXPECT_FALSE(box1->isVisible());
  QWidget* box2 = Window("BlkBox2");
  ASSERT_NE(box2, nullptr);
  EXPECT_TRUE(box2->isVisible());
  EXPECT_EQ(box2->windowTitle(), "Block Copy");
  box2->findChild<QCheckBox*>("ORBox1")->setChecked(true);
  EXPECT_TRUE(BlkBox2->ORBox1Checked);

  // The window manager's close is a Cancel.
  box2->close();
  EXPECT_FALSE(box2->isVisible());
  EXPECT_FALSE(BlockCommandActive());
  EXPECT_EQ(BlockPlacing, 0);
}

TEST_F(PrintFormsTest, DotsPerInchDialogShowsAndReturnsItsTexts) {
  TPdpifrm form;
  PrintDpiX = 600;
  PrintDpiY = 300;
  form.FormActivate();
  QString shown1, shown2, title;
  QTimer::singleShot(0, [&] {
    QWidget* d = QApplication::activeModalWidget();
    ASSERT_NE(d, nullptr);
    title = d->windowTitle();
    auto* e1 = d->findChild<QLineEdit*>("Edit1");
    auto* e2 = d->findChild<QLineEdit*>("Edit2");
    shown1 = e1->text();
    shown2 = e2->text();
    e1->setText("360");
    e2->setText("18x");
    d->findChild<QPushButton*>("Button1")->click();
  });
  QtUi qt;
  EXPECT_TRUE(qt.RunDialog(form));
  EXPECT_EQ(title, "Change Windows Printer Dots per Inch");
  EXPECT_EQ(shown1, "600");
  EXPECT_EQ(shown2, "300");
  EXPECT_EQ(form.Edit1, "360");
  EXPECT_EQ(form.Edit2, "18x");
}

// A frame four dots wide on the page's edges and noise inside, so a rendering
// is measured and checked dot for dot.
void MarkPage() {
  for (int k = 0; k < 4; ++k) {
    PageRows.FillRowSpan(k, 0, 2399, true);
    PageRows.FillRowSpan(2999 - k, 0, 2399, true);
    for (int r = 0; r < 3000; ++r) {
      PageRows.SetDot(k, r, true);
      PageRows.SetDot(2399 - k, r, true);
    }
  }
  std::mt19937 rng(17);
  for (int r = 1000; r < 1200; ++r)
    for (int b = 100; b < 200; ++b) PageRows[r][b] = static_cast<std::uint8_t>(rng());
}

// The PDF's first page as Ghostscript renders it at 300 dots per inch.
std::optional<test::Pnm> Rasterise(const std::filesystem::path& pdf) {
  const auto pbm = pdf.parent_path() / "page.pbm";
  const std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pbmraw -r300 -sOutputFile='" + pbm.string() +
                              "' '" + pdf.string() + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  const auto raw = ReadFileBytes(pbm);
  return raw ? test::ReadPnm(*raw) : std::nullopt;
}

// Windows mode covers 8 x PrintDpiX by 10 x PrintDpiY of the printer's own
// dots, a PDF's being 600 to the inch: rendered at 300 dpi the frame is 4 x dpiX
// by 5 x dpiY pixels, and with 600 x 600 (8 x 10 inches) the page shows dot for
// dot.
TEST_F(PrintFormsTest, WindowsModeCoversThePrinterDotsTheSettingGives) {
  if (std::system("command -v gs >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "gs is not installed (tools/install-deps.sh --tests)";
  MarkPage();
  for (const auto& [dpiX, dpiY] : {std::pair{300, 300}, std::pair{600, 600}, std::pair{360, 180}}) {
    SCOPED_TRACE(std::to_string(dpiX) + " x " + std::to_string(dpiY));
    const auto pdf = Dir / "page.pdf";
    std::string error;
    ASSERT_TRUE(ThePagePrinter().PrintBitmap(PageRows, {"", pdf}, dpiX, dpiY, error)) << error;
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(Dir)) files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"page.pdf"});
    const auto bytes = ReadFileBytes(pdf);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->substr(0, 5), "%PDF-");
    // One 1-bit image of the whole page, whatever the scale.
    EXPECT_NE(bytes->find("/Width 2400"), std::string::npos);
    EXPECT_NE(bytes->find("/Height 3000"), std::string::npos);
    EXPECT_NE(bytes->find("/BitsPerComponent 1"), std::string::npos);

    const auto image = Rasterise(pdf);
    ASSERT_TRUE(image);
    std::filesystem::remove(Dir / "page.pbm");
    const int width = image->Width, height = image->Height;
    const auto black = [&](int x, int y) {
      return x >= 0 && y >= 0 && x < width && y < height && image->Black[static_cast<std::size_t>(y) * width + x];
    };
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (black(x, y)) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    ASSERT_GE(right, 0);
    EXPECT_NEAR(right - left + 1, 4 * dpiX, 1);
    EXPECT_NEAR(bottom - top + 1, 5 * dpiY, 1);
    if (dpiX == 600 && dpiY == 600) {
      int mismatches = 0;
      for (int r = 0; r < 3000; ++r)
        for (int c = 0; c < 2400; ++c) mismatches += black(left + c, top + r) != PageRows.IsBlack(c, r);
      EXPECT_EQ(mismatches, 0);
    }
    std::filesystem::remove(pdf);
  }
}

// Runs `action` on the next modal widget of class T once it is up.
template <class T>
void WhenModalOf(std::function<void(T*)> action, int triesLeft = 200) {
  QTimer::singleShot(5, [action = std::move(action), triesLeft]() mutable {
    if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget()))
      action(w);
    else if (triesLeft > 0)
      WhenModalOf<T>(std::move(action), triesLeft - 1);
  });
}

// In the print dialog, prints to `file`: the dialog's own question about an
// existing file is answered `overwrite`; a No leaves the dialog, cancelled then.
void PrintToFileAnswering(const std::filesystem::path& file, bool overwrite, QString& question) {
  WhenModalOf<QPrintDialog>([file, overwrite, &question](QPrintDialog* dialog) {
    // The file entry, never a real printer of the machine.
    auto* printers = dialog->findChild<QComboBox*>("printers");
    const int toFile = printers ? printers->findText("Print to File", Qt::MatchStartsWith) : -1;
    auto* name = dialog->findChild<QLineEdit*>("filename");
    if (toFile < 0 || !name) {
      ADD_FAILURE() << "the print dialog offers no print to a file";
      dialog->reject();
      return;
    }
    printers->setCurrentIndex(toFile);
    name->setText(QString::fromStdString(file.string()));
    WhenModalOf<QMessageBox>([overwrite, &question, dialog](QMessageBox* box) {
      question = box->text();
      box->button(overwrite ? QMessageBox::Yes : QMessageBox::No)->click();
      if (!overwrite) QTimer::singleShot(0, dialog, &QDialog::reject);
    });
    for (auto* buttons : dialog->findChildren<QDialogButtonBox*>())
      if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) ok->click();
  });
}

// A PCL print to a file writes the very name typed in the dialog, which asks
// before it replaces a file that is there.
TEST_F(PrintFormsTest, PclPrintToAFileWritesTheNameChosenAfterTheDialogsQuestion) {
  PageRows.SetDot(10, 10, true);
  const auto file = Dir / "chosen.pdf";
  { std::ofstream(file) << "old"; }
  PCLPrintingMode1Click();
  QString question;
  PrintToFileAnswering(file, false, question);
  zk::Print1Click();
  EXPECT_TRUE(question.contains("already exists")) << question.toStdString();
  EXPECT_EQ(ReadFileBytes(file), "old");

  question.clear();
  PrintToFileAnswering(file, true, question);
  zk::Print1Click();
  EXPECT_TRUE(question.contains("already exists"));
  StringSink pcl;
  ASSERT_TRUE(EncodePclJob(PageRows, pcl));
  EXPECT_EQ(ReadFileBytes(file), pcl.Bytes);
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(Dir)) files.push_back(e.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"chosen.pdf"});
  EXPECT_TRUE(ui.Messages().empty());
}

// A printed PDF is made as every other output file: a new one 0666 less the
// umask, a replaced one keeps its mode.
TEST_F(PrintFormsTest, APdfGetsTheModeOfEveryOutputFile) {
  const mode_t saved = ::umask(027);
  const auto pdf = Dir / "page.pdf";
  const auto mode = [&] {
    struct stat st{};
    return ::stat(pdf.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
  };
  std::string error;
  ASSERT_TRUE(ThePagePrinter().PrintBitmap(PageRows, {"", pdf}, 300, 300, error)) << error;
  EXPECT_EQ(mode(), 0640u);
  ASSERT_EQ(::chmod(pdf.c_str(), 0604), 0);
  ASSERT_TRUE(ThePagePrinter().PrintBitmap(PageRows, {"", pdf}, 300, 300, error)) << error;
  EXPECT_EQ(mode(), 0604u);
  EXPECT_EQ(ReadFileBytes(pdf).value_or("").substr(0, 5), "%PDF-");
  ::umask(saved);
}

// What the print dialog shows for printing to a file: its entry and the name
// it proposes (then prints to, after a name of one's own is typed).
struct FileEntry {
  QString Entry;
  QString Type;
  QString Proposed;
  QString Question;  // the dialog's own, answered No (which cancels)
};
// `typed` empty: Cancel, or OK on the name proposed when `acceptProposed`.
void AnswerPrintToFile(FileEntry& seen, const QString& typed, bool acceptProposed = false) {
  WhenModalOf<QPrintDialog>([&seen, typed, acceptProposed](QPrintDialog* dialog) {
    auto* printers = dialog->findChild<QComboBox*>("printers");
    auto* name = dialog->findChild<QLineEdit*>("filename");
    const int toFile = printers ? printers->findText("Print to File", Qt::MatchStartsWith) : -1;
    if (toFile < 0 || !name) {
      ADD_FAILURE() << "the print dialog offers no print to a file";
      dialog->reject();
      return;
    }
    for (int i = 0; i < printers->count(); ++i)
      if (printers->itemText(i).contains("(PDF)") && i != toFile) ADD_FAILURE() << "a second file entry";
    printers->setCurrentIndex(toFile);
    seen.Entry = printers->itemText(toFile);
    auto* type = dialog->findChild<QLabel*>("type");
    seen.Type = type ? type->text() : QString();
    seen.Proposed = name->text();
    if (typed.isEmpty() && !acceptProposed) {
      dialog->reject();
      return;
    }
    if (!typed.isEmpty()) {
      name->selectAll();
      QTest::keyClicks(name, typed);
    }
    // The dialog asks before it replaces a file.
    seen.Question.clear();
    if (std::filesystem::exists(name->text().toStdString()))
      WhenModalOf<QMessageBox>([&seen, dialog](QMessageBox* box) {
        seen.Question = box->text();
        box->button(QMessageBox::No)->click();
        QTimer::singleShot(0, dialog, &QDialog::reject);
      });
    for (auto* buttons : dialog->findChildren<QDialogButtonBox*>())
      if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) ok->click();
  });
}

// The file entry says what the file receives; the dialog proposes the page's
// own name in its folder, then the file last printed to; a relative name typed
// there lands in the current folder, never the home folder.
TEST_F(PrintFormsTest, PrintToFileProposesThePagesNameAndWritesRelativeNamesHere) {
  std::filesystem::create_directories(Dir / "home");
  std::filesystem::create_directories(Dir / "work" / "asc");
  struct Elsewhere {
    std::filesystem::path here = std::filesystem::current_path();
    QByteArray home = qgetenv("HOME");
    ~Elsewhere() {
      std::filesystem::current_path(here);
      qputenv("HOME", home);
      GRLFileName.clear();
    }
  } restore;
  // The font configuration is read from the home folder once, before it moves.
  QFontDatabase::families();
  qputenv("HOME", QByteArray::fromStdString((Dir / "home").string()));
  std::filesystem::current_path(Dir / "work");
  const auto in = [](const std::filesystem::path& p) { return QString::fromStdString(p.string()); };
  GRLFileName = "asc/t1.GRL";
  PageRows.SetDot(10, 10, true);

  FileEntry seen;
  AnswerPrintToFile(seen, {});
  zk::Print1Click();
  EXPECT_EQ(seen.Entry, "Print to File (PDF)");
  EXPECT_EQ(seen.Type, "Write PDF file");
  EXPECT_EQ(seen.Proposed, in(Dir / "work" / "asc" / "t1.pdf"));

  PCLPrintingMode1Click();
  AnswerPrintToFile(seen, "x.pcl");
  zk::Print1Click();
  EXPECT_EQ(seen.Entry, "Print to File (PCL)");
  EXPECT_EQ(seen.Type, "Write PCL file");
  EXPECT_EQ(seen.Proposed, in(Dir / "work" / "asc" / "t1.pcl"));
  StringSink pcl;
  ASSERT_TRUE(EncodePclJob(PageRows, pcl));
  EXPECT_EQ(ReadFileBytes(Dir / "work" / "x.pcl"), pcl.Bytes);
  EXPECT_TRUE(std::filesystem::is_empty(Dir / "home"));

  AnswerPrintToFile(seen, {});
  zk::Print1Click();
  EXPECT_EQ(seen.Proposed, in(Dir / "work" / "x.pcl"));
  EXPECT_TRUE(ui.Messages().empty());
}

// A PDF printed under a name typed in Windows mode, then a print in PCL mode:
// the dialog proposes that name with the PCL extension, and the PDF is kept.
TEST_F(PrintFormsTest, AModeChangeProposesTheLastNameWithTheNewModesExtension) {
  PageRows.SetDot(10, 10, true);
  const auto isPdf = [](const std::filesystem::path& p) { return ReadFileBytes(p).value_or("").starts_with("%PDF-"); };
  FileEntry seen;
  WindowsPrintMode1Click();
  AnswerPrintToFile(seen, QString::fromStdString((Dir / "sine.pdf").string()));
  zk::Print1Click();
  ASSERT_TRUE(isPdf(Dir / "sine.pdf"));

  PCLPrintingMode1Click();
  AnswerPrintToFile(seen, {}, true);
  zk::Print1Click();
  EXPECT_EQ(seen.Entry.toStdString(), "Print to File (PCL)");
  EXPECT_EQ(seen.Proposed.toStdString(), (Dir / "sine.pcl").string());
  EXPECT_EQ(seen.Question.toStdString(), "");
  StringSink pcl;
  ASSERT_TRUE(EncodePclJob(PageRows, pcl));
  EXPECT_TRUE(ReadFileBytes(Dir / "sine.pcl") == pcl.Bytes);
  EXPECT_TRUE(isPdf(Dir / "sine.pdf"));

  // Unchanged, the mode keeps the name as it was last given.
  AnswerPrintToFile(seen, {});
  zk::Print1Click();
  EXPECT_EQ(seen.Proposed.toStdString(), (Dir / "sine.pcl").string());
  EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(PrintFormsTest, APdfThatCannotBeWrittenFailsAndLeavesNothing) {
  std::string error;
  EXPECT_FALSE(ThePagePrinter().PrintBitmap(PageRows, {"", Dir / "missing" / "p.pdf"}, 300, 300, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(ThePagePrinter().PrintBitmap(PageRows, {"", Dir / "p.pdf"}, 0, 300, error));
  EXPECT_TRUE(std::filesystem::is_empty(Dir));
}

}  // namespace
}  // namespace zk::gui
