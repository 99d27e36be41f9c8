/*
 * Drives the setup start window with Qt test clicks against a temporary delivery folder, then
 * checks the read-me step, launcher creation, the final messages and the exit status. Before each
 * test, the fixture writes every non-optional manifest file into the delivery folder and points
 * HOME and the XDG folders into the temporary root, so any launcher lands there. It then builds
 * and shows the start window. The read-me window runs modally inside the start button's click, so
 * WhenReadMeShows must be armed before that click. Messages are captured by a ScriptedUi installed
 * for the fixture's lifetime.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/file_services.h"
#include "platform/scripted_ui.h"
#include "setup/installer.h"
#include "setup/setup_windows.h"

namespace fs = std::filesystem;

namespace zk::setup {
namespace {

class SetupWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel test processes apart, and any leftover root from an earlier
    // run is wiped first.
    root_ = fs::temp_directory_path() / ("zk-setup-gui-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    delivery_ = root_ / "delivery";
    fs::create_directories(delivery_);
    for (const ManifestEntry& e : Manifest())
      if (!e.Optional) {
        // Each file holds its own name plus a newline, which is why the read-me memo reads
        // "README.TXT\n" in the first test.
        ASSERT_TRUE(WriteFileAtomically(delivery_ / e.Name, std::string(e.Name) + "\n"));
      }
    ::setenv("HOME", (root_ / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root_ / "home" / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ / "home" / "config").c_str(), 1);
    fs::create_directories(root_ / "home");
    // status_ starts at -1 and receives the setup's exit status: 0 after a finished install, 2
    // after the start window's Button2.
    start_.reset(MakeStartWindow(delivery_, &status_));
    start_->show();
  }
  void TearDown() override {
    // The window goes before its files, so nothing it owns outlives the folder it points at.
    start_.reset();
    fs::remove_all(root_);
  }

  QPushButton* Button(QWidget* w, const char* name) { return w->findChild<QPushButton*>(name); }

  // Presses a button of the read-me window once it is up (it runs modally).
  void WhenReadMeShows(const char* button, QString* memoText = nullptr) {
    // The install itself lets events run (its progress), so wait for the
    // read-me window to be the modal one.
    auto* timer = new QTimer(start_.get());
    // This polls every 10 ms and ignores any other modal widget, such as the install's progress.
    // The timer is a child of the start window, so it is deleted with it.
    QObject::connect(timer, &QTimer::timeout, timer, [this, timer, button, memoText] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog || dialog->objectName() != "Form1") return;
      timer->stop();
      EXPECT_EQ(dialog->findChild<QLabel*>("Label1")->text(), "ReadMe.txt :");
      if (memoText) *memoText = dialog->findChild<QPlainTextEdit*>("Memo1")->toPlainText();
      QTest::mouseClick(Button(dialog, button), Qt::LeftButton);
    });
    timer->start(10);
  }

  fs::path root_, delivery_;
  int status_ = -1;
  std::unique_ptr<QWidget> start_;
  ScriptedUi ui_;
  // Declared after ui_, so it is built after it and torn down before it.
  ScopedUi scope_{ui_};
};

TEST_F(SetupWindows, ContinueShowsTheReadMeThenCreateIconAndFinished) {
  EXPECT_EQ(start_->windowTitle(), "Setup");
  EXPECT_EQ(start_->findChild<QLabel*>("Label1")->text(),
            "You have already chosen a directory for ZELKOP when it was uncompressed");
  QString readme;
  WhenReadMeShows("Button1", &readme);
  QTest::mouseClick(Button(start_.get(), "Button1"), Qt::LeftButton);
  EXPECT_EQ(readme, "README.TXT\n");
  ASSERT_EQ(ui_.Messages().size(), 2u);
  EXPECT_EQ(ui_.Messages()[0].rfind("Icon created", 0), 0u);
  EXPECT_EQ(ui_.Messages()[1], "Finished");
  EXPECT_EQ(status_, 0);
  EXPECT_TRUE(fs::exists(delivery_ / "PGM" / "zkvor"));
  EXPECT_TRUE(fs::exists(root_ / "home" / "data" / "applications" / "zkvor.desktop"));
  EXPECT_FALSE(start_->isVisible());
}

TEST_F(SetupWindows, SkipStepWritesNoLauncherAndCancelInstallsNothing) {
  WhenReadMeShows("Button2");
  QTest::mouseClick(Button(start_.get(), "Button1"), Qt::LeftButton);
  EXPECT_EQ(ui_.Messages(), std::vector<std::string>{"Finished"});
  EXPECT_FALSE(fs::exists(root_ / "home" / "data" / "applications" / "zkvor.desktop"));
  EXPECT_TRUE(fs::exists(delivery_ / "PGM" / "zkvor"));

  // Removing the installed program lets the second window prove that cancelling installs nothing.
  fs::remove_all(delivery_ / "PGM");
  std::unique_ptr<QWidget> again(MakeStartWindow(delivery_, &status_));
  again->show();
  QTest::mouseClick(Button(again.get(), "Button2"), Qt::LeftButton);
  EXPECT_EQ(status_, 2);
  EXPECT_FALSE(fs::exists(delivery_ / "PGM"));
}

}  // namespace
}  // namespace zk::setup
