// The program's windows with their Qt views, started as the main block does.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "gui/form_view.h"
#include "gui/qt_application.h"
#include "platform/scripted_ui.h"
#include "shell/startup.h"

namespace zk::gui {

class ProgramWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    InstallQtApplication();
    CreateProgramWindows();
  }
  void TearDown() override {
    ForgetQtQuit();
    ResetProgramState();
    FlushDeletedWidgets();
  }

  // An end of the program outside the message loop leaves Qt's quit request
  // standing, and every later modal loop of the binary would return at once: a
  // loop that runs and ends clears it.
  static void ForgetQtQuit() {
    if (!App().Terminated()) return;
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
  }

  // The top-level widget of the form with that name.
  static QWidget* Window(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == name) return w;
    return nullptr;
  }

  ScriptedUi ui;
  ScopedUi scope{ui};
};

}  // namespace zk::gui
