// The program's windows with their Qt views, started as the main block does.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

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
    ResetProgramState();
    FlushDeletedWidgets();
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
