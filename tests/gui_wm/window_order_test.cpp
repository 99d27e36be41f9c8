// The window a command shows ends in front under a real window manager, after
// the dialogs that led to it have gone: what the manager reports as the active
// window (_NET_ACTIVE_WINDOW, through xdotool) and its stacking order
// (_NET_CLIENT_LIST_STACKING, through xprop).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBasicTimer>
#include <QDialog>
#include <QPointer>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QSize>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "data/worksheet_columns.h"
#include "data/series_store.h"
#include "data/worksheet.h"
#include "graphics/drawing_window.h"
#include "graphics/graph_defs.h"
#include "graphics/graph_window.h"
#include "graphics/page.h"
#include "gui/gui_fixture.h"
#include "gui/modal_driver.h"
#include "gui/qt_ui.h"
#include "data/log.h"
#include "shell/batch_window.h"
#include "shell/main_bar.h"

namespace zk::gui {
namespace {

std::string Output(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(5000)) return {};
  return p.readAllStandardOutput().trimmed().toStdString();
}

WId ActiveWindow() { return static_cast<WId>(std::stoull("0" + Output("xdotool", {"getactivewindow"}))); }

std::string NameOf(WId id) { return Output("xdotool", {"getwindowname", QString::number(id)}); }

// Bottom first.
std::vector<WId> Stacking() {
  const std::string line = Output("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
  std::vector<WId> ids;
  const auto hash = line.find('#');
  if (hash == std::string::npos) return ids;
  std::istringstream in(line.substr(hash + 1));
  std::string word;
  while (in >> word) {
    if (!word.empty() && word.back() == ',') word.pop_back();
    ids.push_back(static_cast<WId>(std::stoull(word, nullptr, 16)));
  }
  return ids;
}

std::string Describe() {
  std::string s = "active: " + NameOf(ActiveWindow()) + "; stacking from the bottom:";
  for (WId id : Stacking()) s += " [" + NameOf(id) + "]";
  return s;
}

// Input through the X server, as a person's: the window manager sees it.
void PointerClick(QWidget* widget, QPoint at) {
  const QPoint global = widget->mapToGlobal(at);
  Output("xdotool", {"mousemove", QString::number(global.x()), QString::number(global.y()), "click", "1"});
}
void PointerClick(QWidget* widget) { PointerClick(widget, widget->rect().center()); }
void PressKeys(const char* keys) { Output("xdotool", {"key", keys}); }
// The window manager activates a window, as a click on its frame would.
void ActivateThroughManager(QWidget* window) {
  Output("xdotool", {"windowactivate", "--sync", QString::number(window->winId())});
}

bool WaitFor(const std::function<bool()>& done, int ms = 4000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    QTest::qWait(25);
  }
  return done();
}

// A modal dialog that no step of a test answers would wait for ever: it is
// reported and closed.
class StrayDialogs : public QObject {
 public:
  StrayDialogs() { timer_.start(500, this); }

 protected:
  void timerEvent(QTimerEvent*) override {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != seen_) {
      seen_ = modal;
      ticks_ = 0;
      return;
    }
    if (modal && ++ticks_ > 20) {
      ADD_FAILURE() << "a dialog nobody answered: " << modal->windowTitle().toStdString();
      if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
      ticks_ = 0;
    }
  }

 private:
  QBasicTimer timer_;
  QPointer<QWidget> seen_;
  int ticks_ = 0;
};

// True once done() has held for `stableMs` on end.
bool WaitForSteady(const std::function<bool()>& done, int stableMs, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  auto since = std::chrono::steady_clock::time_point::max();
  while (std::chrono::steady_clock::now() < end) {
    const auto now = std::chrono::steady_clock::now();
    if (!done())
      since = std::chrono::steady_clock::time_point::max();
    else if (since == std::chrono::steady_clock::time_point::max())
      since = now;
    else if (now - since >= std::chrono::milliseconds(stableMs))
      return true;
    QTest::qWait(50);
  }
  return false;
}

class WindowOrder : public ProgramWindows {
 protected:
  void SetUp() override {
    ProgramWindows::SetUp();
    // Every window the start shows is on the screen before a test begins.
    ASSERT_TRUE(WaitFor([] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (!w->windowHandle() || !w->windowHandle()->isExposed())) return false;
      return true;
    }));
    // Then the start brings the window it showed last (the navigation bar)
    // to the front, a moment later: a test's first step must not race it.
    QWidget* last = Window("NavFrm");
    if (last) WaitForSteady([last] { return ActiveWindow() == last->winId(); }, 300, 3000);
  }

  // Active, and above every other main window of ours (the windows that stay
  // on top are above all by their kind).
  static bool InFront(QWidget* window) {
    if (!window || ActiveWindow() != window->winId()) return false;
    const std::vector<WId> order = Stacking();
    const auto at = [&order](WId id) { return std::find(order.begin(), order.end(), id) - order.begin(); };
    const auto mine = at(window->winId());
    if (mine == static_cast<std::ptrdiff_t>(order.size())) return false;
    for (QWidget* other : QApplication::topLevelWidgets()) {
      if (other == window || !other->isVisible() || (other->windowFlags() & Qt::WindowStaysOnTopHint)) continue;
      if (other->windowType() != Qt::Window) continue;
      if (at(other->winId()) > mine) return false;
    }
    return true;
  }

  // In front, and still so a moment later: what the window manager settles on.
  static void ExpectInFront(const char* name) {
    QWidget* window = Window(name);
    ASSERT_NE(window, nullptr) << name;
    EXPECT_TRUE(WaitForSteady([window] { return InFront(window); }, 400, 5000))
        << name << " is not in front; " << Describe();
  }

  // Answers the next modal dialog of that name with keys once the window
  // manager has given it the focus.
  // A menu item by its keys: Alt and the menu's letter, then the item's.
  static void ChooseFromMenu(const char* menuKeys, const char* itemKey) {
    PressKeys(menuKeys);
    ASSERT_TRUE(WaitFor([] { return QApplication::activePopupWidget() != nullptr; })) << menuKeys;
    PressKeys(itemKey);
  }

  static void AnswerWithKeys(const char* name, const char* keys) {
    WhenModal(name, [keys](QWidget* dialog) {
      EXPECT_TRUE(WaitFor([dialog] { return ActiveWindow() == dialog->winId(); })) << Describe();
      PressKeys(keys);
    });
  }

  QtUi qt;
  ScopedUi qtScope{qt};
  StrayDialogs strays;
};

// The switches of the main bar (its keys) and of the navigation bar (its
// buttons).
TEST_F(WindowOrder, EachSwitchPutsTheChosenWindowInFront) {
  QWidget* bar = Window("Form1");
  QWidget* nav = Window("NavFrm");
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(nav, nullptr);
  const struct {
    const char* item;    // the main bar's menu item's letter, or its key
    const char* button;  // or the navigation bar's button
    const char* shown;
  } steps[] = {
      {"F6", nullptr, "WkFrm"},   {"d", nullptr, "DrFrm"},  {"g", nullptr, "GrFrm"},
      {nullptr, "apWk", "WkFrm"}, {nullptr, "apDr", "DrFrm"}, {nullptr, "apGr", "GrFrm"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.shown);
    if (step.item) {
      ActivateThroughManager(bar);  // the main bar takes the keys
      ASSERT_TRUE(WaitFor([bar] { return ActiveWindow() == bar->winId(); })) << Describe();
      if (std::string_view(step.item) == "F6")
        PressKeys(step.item);
      else
        ChooseFromMenu("alt+w", step.item);
    } else {
      PointerClick(nav->findChild<QPushButton*>(step.button));
    }
    ExpectInFront(step.shown);
    EXPECT_TRUE(Window(step.shown)->windowState() & Qt::WindowMaximized);
  }
}

// What the window manager says of a window: its WM_STATE ("Normal", "Iconic",
// empty when withdrawn), whether it is viewable, and where its client area is.
struct ManagedState {
  std::string State;
  bool Viewable = false;
  QPoint At;
  QSize Size;
  // _NET_WM_STATE_MAXIMIZED_VERT and _HORZ, as the manager sets them.
  bool Maximised = false;
  std::string Describe() const {
    return (State.empty() ? "withdrawn" : State) + (Viewable ? " viewable" : " not viewable") +
           (Maximised ? " maximised" : "") + " at " + std::to_string(At.x()) + "," + std::to_string(At.y()) + " " +
           std::to_string(Size.width()) + "x" + std::to_string(Size.height());
  }
};
ManagedState StateOf(QWidget* window) {
  const QString id = QString::number(window->winId());
  ManagedState m;
  const std::string wmState = Output("xprop", {"-id", id, "WM_STATE"});
  for (const char* s : {"Normal", "Iconic"})
    if (wmState.find(std::string("window state: ") + s) != std::string::npos) m.State = s;
  const std::string info = Output("xwininfo", {"-id", id});
  m.Viewable = info.find("Map State: IsViewable") != std::string::npos;
  const auto number = [&info](const char* label) {
    const auto at = info.find(label);
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + std::strlen(label));
  };
  m.At = QPoint(number("Absolute upper-left X:"), number("Absolute upper-left Y:"));
  m.Size = QSize(number("Width:"), number("Height:"));
  const std::string netState = Output("xprop", {"-id", id, "_NET_WM_STATE"});
  m.Maximised = netState.find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos &&
                netState.find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
  return m;
}
// On the screen of run_under_wm.sh (1280 x 1024), viewable and not iconic.
bool OnScreen(const ManagedState& m) {
  return m.State == "Normal" && m.Viewable && m.At.x() >= 0 && m.At.y() >= 0 && m.At.x() < 1280 &&
         m.At.y() < 1024;
}

// "_" minimises every window of the program; restoring one of them (the main
// bar, through the window manager) brings the others back as an application's
// restore does, the navigation bar in its place; and "Show Navigation Bar"
// cleared and set again shows it there.
TEST_F(WindowOrder, RestoringAfterMinimiseBringsTheNavigationBarBack) {
  QWidget* bar = Window("Form1");
  QWidget* nav = Window("NavFrm");
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(nav, nullptr);
  const char* mains[] = {"Form1", "NavFrm", "WkFrm", "GrFrm", "DrFrm"};
  const ManagedState before = StateOf(nav);
  ASSERT_TRUE(OnScreen(before)) << before.Describe();
  // Where it was, and on the screen: the window manager maps it first and
  // then puts it back in its place.
  const auto inItsPlace = [&] {
    const ManagedState now = StateOf(nav);
    return OnScreen(now) && now.At == before.At;
  };

  PointerClick(nav->findChild<QPushButton*>("apMin"));
  for (const char* name : mains)
    EXPECT_TRUE(WaitFor([&] { return StateOf(Window(name)).State == "Iconic"; }))
        << name << ": " << StateOf(Window(name)).Describe();

  ActivateThroughManager(bar);
  for (const char* name : mains)
    EXPECT_TRUE(WaitFor([&] { return OnScreen(StateOf(Window(name))); }))
        << name << ": " << StateOf(Window(name)).Describe();
  EXPECT_TRUE(WaitFor(inItsPlace)) << StateOf(nav).Describe();
  ExpectInFront("Form1");

  auto* item = bar->findChild<QAction*>("ShowNavigationBar1");
  ASSERT_NE(item, nullptr);
  item->trigger();
  EXPECT_TRUE(WaitFor([&] { return StateOf(nav).State.empty(); })) << StateOf(nav).Describe();
  item->trigger();
  EXPECT_TRUE(WaitFor(inItsPlace)) << StateOf(nav).Describe();
  EXPECT_TRUE(item->isChecked());
}

// The navigation bar minimised by itself and hidden, then shown again by its
// menu item: shown means on the screen, not iconic.
TEST_F(WindowOrder, ShowingTheNavigationBarAgainShowsItNotMinimised) {
  QWidget* bar = Window("Form1");
  QWidget* nav = Window("NavFrm");
  const ManagedState before = StateOf(nav);
  Output("xdotool", {"windowminimize", "--sync", QString::number(nav->winId())});
  ASSERT_TRUE(WaitFor([&] { return StateOf(nav).State == "Iconic"; })) << StateOf(nav).Describe();
  auto* item = bar->findChild<QAction*>("ShowNavigationBar1");
  item->trigger();
  ASSERT_TRUE(WaitFor([&] { return StateOf(nav).State.empty(); })) << StateOf(nav).Describe();
  item->trigger();
  EXPECT_TRUE(WaitFor([&] { return OnScreen(StateOf(nav)); })) << StateOf(nav).Describe();
  EXPECT_EQ(StateOf(nav).At, before.At);
  EXPECT_TRUE(OnScreen(StateOf(bar))) << "the main bar is no part of it";
}

// NewCurve: the worksheet picks Y and X, the range and style dialogs (opened
// over the worksheet) are answered, and the Graph definitions window shows the
// new curve in front of the worksheet.
TEST_F(WindowOrder, ACurveDefinitionEndsWithTheGraphDefinitionsInFront) {
  for (int c = 0; c < 2; ++c) {
    ColumnRecord& r = ColumnTable[static_cast<std::size_t>(c)];
    NewSeries(r, "");
    for (int i = 0; i <= 20; ++i) PUTVAL(r, static_cast<std::int16_t>(i), c == 0 ? i : i * i);
  }
  SwitchToGraphDefinitions();
  ExpectInFront("GrFrm");
  ChooseFromMenu("alt+c", "n");  // CurveAttr, NewCurve
  ExpectInFront("WkFrm");

  QWidget* wk = Window("WkFrm");
  auto* grid = wk->findChild<QTableView*>("SG1");
  auto* edit1 = wk->findChild<QLineEdit*>("Edit1");
  const auto pick = [&](int column) {
    const QModelIndex cell = grid->model()->index(WkFrm->GridRowOf(0) - 1, column + 2);
    PointerClick(grid->viewport(), grid->visualRect(cell).center());
    ASSERT_TRUE(WaitFor([&] { return edit1->text().trimmed() == ColumnLetters(column).substr(0, 1).c_str(); }));
    PointerClick(wk->findChild<QPushButton*>("CSelOK"));
  };
  pick(1);
  ASSERT_TRUE(WaitFor([] { return WkFrm->CSelGroupCaption == "Y is B , specify X :"; }));
  AnswerWithKeys("RngDlg", "Return");
  AnswerWithKeys("CurvS", "Return");
  pick(0);
  ASSERT_TRUE(WaitFor([] { return GraphDefs.CurveCount == 1; }));
  ExpectInFront("GrFrm");
}

// A failed step shows its message over the worksheet; the Graph definitions
// window comes back in front once it is answered.
TEST_F(WindowOrder, AFailedCurveDefinitionReturnsToTheGraphDefinitions) {
  SwitchToGraphDefinitions();
  ExpectInFront("GrFrm");
  ChooseFromMenu("alt+c", "n");
  ExpectInFront("WkFrm");
  QString message;
  WhenModal("", [&message](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    message = box->text();
    EXPECT_TRUE(WaitFor([box] { return ActiveWindow() == box->winId(); })) << Describe();
    PressKeys("Return");
  });
  PointerClick(Window("WkFrm")->findChild<QPushButton*>("CSelOK"));  // column A holds no series
  ASSERT_TRUE(WaitFor([] { return GrFrm->CurveDefMode == 0; }));
  EXPECT_EQ(message, "Y variable not defined");
  ExpectInFront("GrFrm");
}

// Columns A and B hold y = x * x over rows 0..20, and curve 1 draws them.
void DefineACurve() {
  for (int c = 0; c < 2; ++c) {
    ColumnRecord& r = ColumnTable[static_cast<std::size_t>(c)];
    NewSeries(r, "");
    for (int i = 0; i <= 20; ++i) PUTVAL(r, static_cast<std::int16_t>(i), c == 0 ? i : i * i);
  }
  ColumnTable[1].XSeries = &ColumnTable[0];
  GraphDefs.CurveCount = 1;
  CurveDef& curve = GraphDefs.Curve(1);
  curve.XColumn = 0;
  curve.YColumn = 1;
  curve.FirstIndex = 0;
  curve.LastIndex = 20;
}

// "Blank drawing and draw new graph" shows the Drawing window with the graph.
TEST_F(WindowOrder, DrawingTheGraphPutsTheDrawingWindowInFront) {
  DefineACurve();
  SwitchToGraphDefinitions();
  ExpectInFront("GrFrm");
  ChooseFromMenu("alt+d", "b");  // Drawing prep etc, Blank drawing and draw new graph
  ASSERT_TRUE(WaitFor([] { return PageRows.Allocated() && PageRows.CountBlack() > 1000u; }));
  ExpectInFront("DrFrm");
}

// The batch window's script, run as its Run button runs it.
void RunScript(const std::string& script) {
  BatFrm->Memo1Text = script;
  BatFrm->ResetScript();
  BatFrm->RunButtonClick();
}

// The statements that close the Drawing window and create it again leave it
// maximised, run after run, as the window manager has it; and its normal place
// stays where it was.
TEST_F(WindowOrder, ClosingAndCreatingTheDrawingAgainLeavesItMaximised) {
  DefineACurve();
  QWidget* drawing = Window("DrFrm");
  ASSERT_NE(drawing, nullptr);
  const ManagedState normal = StateOf(drawing);
  ASSERT_TRUE(OnScreen(normal) && !normal.Maximised) << normal.Describe();
  for (const char* script : {"@CLEARDRAWING;", "GWGODODRAWGRAPH;"}) {
    for (int run = 1; run <= 4; ++run) {
      SCOPED_TRACE(std::string(script) + " run " + std::to_string(run));
      RunScript(script);
      EXPECT_TRUE(WaitForSteady([&] { return OnScreen(StateOf(drawing)) && StateOf(drawing).Maximised; }, 300, 4000))
          << StateOf(drawing).Describe();
    }
  }
  // Asked to be normal again, the manager puts it back in its first place.
  drawing->showNormal();
  EXPECT_TRUE(WaitFor([&] {
    const ManagedState now = StateOf(drawing);
    return OnScreen(now) && !now.Maximised && now.At == normal.At && now.Size == normal.Size;
  })) << StateOf(drawing).Describe() << "; first " << normal.Describe();
}

// A run that gives up unsaved data names it in the log, which ends in front of
// the Drawing window that the script maximised later; a run that gives up
// nothing leaves the log where it is.
TEST_F(WindowOrder, TheLogNamingDiscardedDataEndsInFrontOfTheScriptsWindows) {
  for (int c : {0, 2}) {
    ColumnRecord& r = ColumnTable[static_cast<std::size_t>(c)];
    NewSeries(r, "");
    PUTVAL(r, 0, 1);
    r.Modified = true;
  }
  std::ifstream in(std::filesystem::path(ZK_EXAMPLES) / "SinASQ.ZKS", std::ios::binary);
  const std::string sinasq((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(sinasq.empty());
  RunScript(sinasq);
  ASSERT_FALSE(LogFrm->Lines().empty());
  EXPECT_EQ(LogFrm->Lines().back().rfind("Script discarded unsaved data: ", 0), 0u) << LogFrm->Lines().back();
  ExpectInFront("LogFrm");
  EXPECT_TRUE(StateOf(Window("DrFrm")).Maximised) << StateOf(Window("DrFrm")).Describe();

  RunScript("@SHOWDRAWING;");
  ExpectInFront("DrFrm");
}

// The program started with a script (no windows of this test are up): the
// Drawing window it shows last is in front of the windows the start showed
// after it.
TEST(WindowOrderOfAProgram, AStartWithAScriptEndsWithItsDrawingInFront) {
  const auto dir = std::filesystem::temp_directory_path() / ("zk_wm_start_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(std::filesystem::path(ZK_EXAMPLES) / "SinASQ.ZKS", dir / "SinASQ.ZKS");
  QProcess program;
  program.setWorkingDirectory(QString::fromStdString(dir.string()));
  program.start(ZK_ZKVOR, {"SinASQ"});
  ASSERT_TRUE(program.waitForStarted(5000));
  const auto drawingInFront = [] {
    const std::string active = NameOf(ActiveWindow());
    if (active.rfind("Drawing", 0) != 0) return false;
    // Above the Graph definitions and the Worksheet of that program.
    const std::vector<WId> order = Stacking();
    std::ptrdiff_t drawing = -1, graphDefinitions = -1, worksheet = -1;
    for (std::size_t i = 0; i < order.size(); ++i) {
      const std::string name = NameOf(order[i]);
      const auto at = static_cast<std::ptrdiff_t>(i);
      if (name.rfind("Drawing", 0) == 0) drawing = at;
      if (name.rfind("Current Graph Definitions", 0) == 0) graphDefinitions = at;
      if (name == "Worksheet") worksheet = at;
    }
    return graphDefinitions >= 0 && worksheet >= 0 && drawing > graphDefinitions && drawing > worksheet;
  };
  const bool front = WaitForSteady(drawingInFront, 1000, 10000);
  std::string seen = Describe();
  if (!front) {  // what became of each window of the program
    std::istringstream ids(Output("xdotool", {"search", "--pid", QString::number(program.processId())}));
    for (std::string id; ids >> id;) {
      const QString x = QString::fromStdString(id);
      seen += "\n" + NameOf(std::stoull(id)) + ": " + Output("xprop", {"-id", x, "WM_STATE"}) + "; " +
              Output("sh", {"-c", "xwininfo -id " + x + " | grep 'Map State'"});
    }
  }
  program.kill();
  program.waitForFinished(5000);
  std::filesystem::remove_all(dir);
  EXPECT_TRUE(front) << seen;
}

}  // namespace
}  // namespace zk::gui
