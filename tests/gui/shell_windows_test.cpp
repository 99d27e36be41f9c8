/*
 * Checks the shell windows the ProgramWindows fixture builds: the main bar's caption, place, label
 * and single Window(F6) menu, and the navigation bar's flags and buttons. The Switching fixture
 * replaces the Drawing and Graph definitions windows with plain forms reached through ShellHooks
 * callbacks. With those, menu items, buttons and function keys are checked as they maximise,
 * minimise, hide or re-create windows. Close boxes are checked to ask the worksheet, drawing and
 * graph definitions queries in that order. The worksheet's commit runs only when no query refuses.
 * The last two tests check that RunMessageLoop returns whether the program ends before or during
 * the loop.
 */
#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "graphics/drawing_window.h"
#include "graphics/graph_window.h"
#include "gui/form_view.h"
#include "gui_fixture.h"
#include "shell/main_bar.h"
#include "shell/navigation_bar.h"
#include "shell/window_hooks.h"
#include "data/worksheet.h"

namespace zk::gui {
namespace {

TEST_F(ProgramWindows, MainBarCaptionLabelAndMenu) {
  auto* bar = qobject_cast<QMainWindow*>(Window("Form1"));
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->windowTitle(), "Zelkop");
  // The place and the central widget's size are pinned to exact pixels.
  EXPECT_EQ(bar->pos(), QPoint(4, 210));
  EXPECT_EQ(bar->centralWidget()->size(), QSize(585, 60));
  auto* label = bar->findChild<QLabel*>("Label1");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "F6 = select windows, F7 = RunZKS, F8 = Run Imm");

  // The bar holds the one menu, and every item is in it.
  auto* windowMenu = bar->findChild<QMenu*>("Window1");
  ASSERT_NE(windowMenu, nullptr);
  EXPECT_EQ(windowMenu->title(), "&Window(F6)");
  // The menu bar holds exactly one action: the Window(F6) menu.
  EXPECT_EQ(bar->menuBar()->actions(), QList<QAction*>{windowMenu->menuAction()});
  struct Item { const char* name; const char* caption; const char* key; };
  const Item items[] = {
      {"Worksheetfordata1", "&Worksheet for data", "F6"},
      {"Graphdefinitions1", "&Graph definitions", ""},
      {"Drawing1", "&Drawing", ""},
      {"ShowRunZKS1", "&Show RunZKS", "F7"},
      {"RunImmediateFile1", "&Run Immediate File", "F8"},
      {"ShowNavigationBar1", "Show Navigation Bar", ""},
      {"Tutorial1", "Tutorial Hints", ""},
  };
  const QList<QAction*> order = windowMenu->actions();
  ASSERT_EQ(order.size(), 7);
  for (int i = 0; i < 7; ++i) {
    const Item& it = items[i];
    EXPECT_EQ(order[i]->objectName(), it.name);
    EXPECT_EQ(order[i]->text(), it.caption) << it.name;
    // An empty key string gives an empty QKeySequence, so the items listed with "" must have no
    // shortcut at all.
    EXPECT_EQ(order[i]->shortcut(), QKeySequence(it.key)) << it.name;
  }
  auto* check = bar->findChild<QAction*>("ShowNavigationBar1");
  EXPECT_TRUE(check->isCheckable());
  EXPECT_TRUE(check->isChecked());
}

TEST_F(ProgramWindows, NavigationBarButtonsAtTheirPlaces) {
  QWidget* nav = Window("NavFrm");
  ASSERT_NE(nav, nullptr);
  EXPECT_TRUE(nav->isVisible());
  EXPECT_EQ(nav->windowTitle(), "Zlk");
  EXPECT_EQ(nav->pos(), QPoint(629, 2));
  EXPECT_EQ(nav->width(), 98);
  EXPECT_EQ(nav->minimumSize(), nav->maximumSize());  // a dialog border: not resizable
  const Qt::WindowFlags flags = nav->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  struct Button { const char* name; const char* caption; QRect place; };
  // Each rectangle is x, y, width and height inside the bar. F7 and F8 are 19 pixels high; the
  // other buttons are 25.
  const Button buttons[] = {
      {"apMin", "_", {0, 6, 25, 25}},   {"apWk", "Wk", {0, 36, 25, 25}}, {"apGr", "Gr", {32, 36, 25, 25}},
      {"apDr", "Dr", {64, 36, 25, 25}}, {"apF7", "F7", {32, 12, 25, 19}}, {"apF8", "F8", {64, 12, 25, 19}},
  };
  for (const auto& b : buttons) {
    auto* button = nav->findChild<QPushButton*>(b.name);
    ASSERT_NE(button, nullptr) << b.name;
    EXPECT_EQ(button->text(), b.caption);
    EXPECT_EQ(button->geometry(), b.place) << b.name;
    EXPECT_TRUE(button->font().bold()) << b.name;
  }
  // The bar holds exactly six buttons, none beyond those listed.
  EXPECT_EQ(nav->findChildren<QPushButton*>().size(), 6);
}

// The real Worksheet; the other main windows as their units will register them,
// each with a plain Qt view.
class Switching : public ProgramWindows {
 protected:
  void SetUp() override {
    ProgramWindows::SetUp();
    gr.SetView(std::make_unique<QtFormView>(gr, new QWidget));
    // These tests switch stand-in Drawing and Graph definitions windows of their own.
    if (DrFrm) DrFrm->SetView(nullptr);
    if (GrFrm) GrFrm->SetView(nullptr);
    // Flushing deletes the real windows' widgets, so Window("DrFrm") and Window("GrFrm") find only
    // this fixture's forms.
    FlushDeletedWidgets();
    MakeDrawing();
    ShellHooks& h = Hooks();
    h.GraphDefinitions = &gr;
    // LiveDrawingWindow returns null once dr is reset, while DrawingWindow makes a new drawing
    // form on demand.
    h.LiveDrawingWindow = [this]() -> Form* { return dr.get(); };
    h.DrawingWindow = [this]() -> Form* {
      if (!dr) MakeDrawing();
      return dr.get();
    };
    // Each commit of the current cell is recorded in events.
    h.CommitCurrentCell = [this] { events.push_back("commit"); };
  }
  void TearDown() override {
    // Drop every view before the flush, so no widget of this test outlives it.
    dr.reset();
    gr.SetView(nullptr);
    ProgramWindows::TearDown();
  }
  void MakeDrawing() {
    dr = std::make_unique<Form>("DrFrm", "Drawing");
    dr->SetView(std::make_unique<QtFormView>(*dr, new QWidget));
  }
  // This is true only when the window exists, is visible and is in the maximised state.
  static bool Maximised(const char* name) {
    QWidget* w = Window(name);
    return w && w->isVisible() && (w->windowState() & Qt::WindowMaximized);
  }

  Form gr{"GrFrm", "Graph definitions"};
  std::unique_ptr<Form> dr;
  std::vector<std::string> events;
};

TEST_F(Switching, MenuItemsAndButtonsMaximiseTheirWindow) {
  auto* bar = Window("Form1");
  QWidget* nav = Window("NavFrm");
  bar->findChild<QAction*>("Graphdefinitions1")->trigger();
  EXPECT_TRUE(Maximised("GrFrm"));
  EXPECT_FALSE(Maximised("WkFrm"));

  nav->findChild<QPushButton*>("apDr")->click();
  EXPECT_TRUE(Maximised("DrFrm"));
  EXPECT_FALSE(Window("GrFrm")->windowState() & Qt::WindowMaximized);
  // One commit is seen over the first two switches, and the switch to the worksheet adds none.
  EXPECT_EQ(events, std::vector<std::string>{"commit"});

  nav->findChild<QPushButton*>("apWk")->click();
  EXPECT_TRUE(Maximised("WkFrm"));
  EXPECT_FALSE(Window("DrFrm")->windowState() & Qt::WindowMaximized);
  EXPECT_EQ(events.size(), 1u);
}

// The keys reach the items inside the Window(F6) menu while the menu is shut.
TEST_F(Switching, F6F7AndF8InTheMainBar) {
  Form bat{"BatFrm", "Run ZKS"};
  Hooks().BatchWindow = &bat;
  Hooks().RunImmediate = [this] { events.push_back("run immediate"); };
  auto* bar = Window("Form1");
  // The bar must be the active window for the key clicks to reach the menu's shortcuts.
  BringToFront(bar);
  ASSERT_TRUE(QTest::qWaitForWindowActive(bar));

  QTest::keyClick(bar, Qt::Key_F6);
  EXPECT_TRUE(Maximised("WkFrm"));
  QTest::keyClick(bar, Qt::Key_F7);
  EXPECT_TRUE(bat.Visible());
  QTest::keyClick(bar, Qt::Key_F8);
  EXPECT_EQ(events, std::vector<std::string>{"run immediate"});
}

TEST_F(Switching, DrAfterTheDrawingWindowWasClosedMakesANewOne) {
  // Resetting dr destroys the drawing form. The flush deletes its widget, so no window named DrFrm
  // is left.
  dr.reset();
  FlushDeletedWidgets();
  EXPECT_EQ(Window("DrFrm"), nullptr);
  // Switching to the worksheet does not re-create the drawing; only apDr does, through the
  // DrawingWindow hook.
  Window("NavFrm")->findChild<QPushButton*>("apWk")->click();
  EXPECT_EQ(Window("DrFrm"), nullptr);
  Window("NavFrm")->findChild<QPushButton*>("apDr")->click();
  EXPECT_TRUE(Maximised("DrFrm"));
}

TEST_F(Switching, ShowNavigationBarHidesAndShowsTheBar) {
  QAction* item = Window("Form1")->findChild<QAction*>("ShowNavigationBar1");
  item->trigger();
  // Each trigger flips both the check mark and the bar's visibility.
  EXPECT_FALSE(item->isChecked());
  EXPECT_FALSE(Window("NavFrm")->isVisible());
  item->trigger();
  EXPECT_TRUE(item->isChecked());
  EXPECT_TRUE(Window("NavFrm")->isVisible());
}

TEST_F(Switching, MinimiseMinimisesEveryVisibleWindow) {
  // Three forms are shown, then apMin is expected to minimise them along with both bars.
  for (Form* f : {static_cast<Form*>(WkFrm), &gr, dr.get()}) f->Show();
  Window("NavFrm")->findChild<QPushButton*>("apMin")->click();
  for (const char* name : {"Form1", "NavFrm", "WkFrm", "GrFrm", "DrFrm"})
    EXPECT_TRUE(Window(name)->windowState() & Qt::WindowMinimized) << name;
}

TEST_F(Switching, CloseBoxesGoThroughTheCloseQuestions) {
  std::vector<std::string> asked;
  bool worksheetAgrees = false;
  Hooks().WorksheetCloseQuery = [&] {
    asked.push_back("worksheet");
    // When the worksheet agrees, it passes a commit step that is run later. The graph refusal
    // below shows the commit does not run when a query refuses.
    return worksheetAgrees ? CloseVote::Agree([&] { asked.push_back("commit worksheet"); }) : CloseVote::Refuse();
  };
  Hooks().DrawingCloseQuery = [&] { asked.push_back("drawing"); return CloseVote::Agree(); };
  Hooks().GraphDefinitionsCloseQuery = [&] {
    asked.push_back("graph");
    return CloseVote::Refuse();
  };

  // The navigation bar's close box: refused, the program goes on, the bar is
  // hidden and the check mark stays.
  EXPECT_FALSE(Window("NavFrm")->close());
  EXPECT_EQ(asked, std::vector<std::string>{"worksheet"});
  EXPECT_FALSE(App().Terminated());
  EXPECT_FALSE(Window("NavFrm")->isVisible());
  EXPECT_TRUE(Window("Form1")->findChild<QAction*>("ShowNavigationBar1")->isChecked());
  EXPECT_TRUE(Window("Form1")->isVisible());

  // The main bar's close box: the graph definitions refuse last, nothing commits.
  asked.clear();
  worksheetAgrees = true;
  EXPECT_FALSE(Window("Form1")->close());
  // The graph definitions refuse last in the order, and "commit worksheet" is absent.
  EXPECT_EQ(asked, (std::vector<std::string>{"worksheet", "drawing", "graph"}));
  EXPECT_FALSE(App().Terminated());
  EXPECT_TRUE(Window("Form1")->isVisible());

  asked.clear();
  // With the graph query removed, the test expects no graph entry in the record and the close to
  // go through.
  Hooks().GraphDefinitionsCloseQuery = nullptr;
  Window("Form1")->close();
  // The worksheet's commit runs only after every query has agreed.
  EXPECT_EQ(asked, (std::vector<std::string>{"worksheet", "drawing", "commit worksheet"}));
  EXPECT_TRUE(App().Terminated());
}

TEST_F(ProgramWindows, AnEndBeforeTheLoopReturnsAtOnce) {
  // Closing the main bar before the loop has started already marks the program terminated.
  Form1->Close();
  ASSERT_TRUE(App().Terminated());
  RunMessageLoop();  // would hang if it waited for a quit that came too early
  SUCCEED();
}

TEST_F(ProgramWindows, AnEndInsideTheLoopEndsIt) {
  // The zero-delay timer fires only once the loop runs, so the close happens inside it.
  QTimer::singleShot(0, [] { Window("Form1")->close(); });
  RunMessageLoop();
  EXPECT_TRUE(App().Terminated());
}

}  // namespace
}  // namespace zk::gui
