// The block guide windows, the dots-per-inch dialog and the Qt printer's
// Windows mode, on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <unistd.h>

#include "graphics/blocks.h"
#include "graphics/graph_defs.h"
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

// A frame on the page's edges and noise inside, so a rendering is checked
// dot for dot and its offset found.
void MarkPage() {
  PageRows.FillRowSpan(0, 0, 2399, true);
  PageRows.FillRowSpan(2999, 0, 2399, true);
  for (int r = 0; r < 3000; ++r) {
    PageRows.SetDot(0, r, true);
    PageRows.SetDot(2399, r, true);
  }
  std::mt19937 rng(17);
  for (int r = 1000; r < 1200; ++r)
    for (int b = 100; b < 200; ++b) PageRows[r][b] = static_cast<std::uint8_t>(rng());
}

TEST_F(PrintFormsTest, WindowsModeToPdfIsOneOneBitImageAtTrueSize) {
  MarkPage();
  const auto pdf = Dir / "page.pdf";
  std::string error;
  ASSERT_TRUE(ThePagePrinter().PrintBitmap(PageRows, {"", pdf}, 600, 600, error)) << error;
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(Dir)) files.push_back(e.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"page.pdf"});
  const auto bytes = ReadFileBytes(pdf);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->substr(0, 5), "%PDF-");
  EXPECT_NE(bytes->find("/Width 2400"), std::string::npos);
  EXPECT_NE(bytes->find("/Height 3000"), std::string::npos);
  EXPECT_NE(bytes->find("/BitsPerComponent 1"), std::string::npos);

  if (std::system("command -v gs >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "gs is not installed (tools/install-deps.sh --tests)";
  const auto pbm = Dir / "page.pbm";
  ASSERT_EQ(std::system(("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pbmraw -r300 -sOutputFile='" + pbm.string() +
                         "' '" + pdf.string() + "' >/dev/null 2>&1")
                            .c_str()),
            0);
  const auto raw = ReadFileBytes(pbm);
  ASSERT_TRUE(raw);
  const auto image = test::ReadPnm(*raw);
  ASSERT_TRUE(image);
  const int width = image->Width, height = image->Height;
  const auto black = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < width && y < height && image->Black[static_cast<std::size_t>(y) * width + x];
  };
  // The printable origin: the first black dot.
  int ox = -1, oy = -1;
  for (int y = 0; y < height && oy < 0; ++y)
    for (int x = 0; x < width; ++x)
      if (black(x, y)) {
        ox = x;
        oy = y;
        break;
      }
  ASSERT_GE(ox, 0);
  int mismatches = 0;
  for (int r = 0; r < 3000; ++r)
    for (int c = 0; c < 2400; ++c) mismatches += black(ox + c, oy + r) != PageRows.IsBlack(c, r);
  EXPECT_EQ(mismatches, 0);
  // Nothing beyond the page's 8 x 10 in.
  EXPECT_FALSE(black(ox + 2400, oy + 10));
  EXPECT_FALSE(black(ox + 10, oy + 3000));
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
