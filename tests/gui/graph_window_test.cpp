// The Graph definitions window and its dialogs on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "data/worksheet.h"
#include "graphics/graph_defs.h"
#include "graphics/graph_dialogs.h"
#include "graphics/graph_window.h"
#include "gui/gui_fixture.h"
#include "gui/modal_driver.h"
#include "gui/qt_ui.h"

namespace zk::gui {
namespace {

// Reuses the ProgramWindows setup, so every test starts with the program's windows created and a
// ScriptedUi recording messages; it only adds a way to look up menu actions.
class GraphWindowGui : public ProgramWindows {
 protected:
  // Searches every descendant of the window by object name and gives null when no action has that
  // name.
  static QAction* Action(QWidget* window, const char* name) { return window->findChild<QAction*>(name); }
};

TEST_F(GraphWindowGui, WindowHasTheCaptionAndMenus) {
  QWidget* window = Window("GrFrm");
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "Current Graph Definitions");
  auto* main = qobject_cast<QMainWindow*>(window);
  ASSERT_NE(main, nullptr);
  QStringList menus;
  for (QAction* a : main->menuBar()->actions()) menus << a->text();
  // The captions keep Qt's accelerator marks, and "&&" in "Axis && Graph Attr" stands for one
  // literal ampersand.
  EXPECT_EQ(menus, (QStringList{"&File", "&CurveAttr", "&Axis && Graph Attr", "&Drawing prep etc", "&Window (F6)",
                                "&Help"}));
  // Each action is looked up by object name, so a missing one fails with its name in the message.
  const std::pair<const char*, const char*> items[] = {
      {"Load1", "&Load"},
      {"SetXstocols1", "&Set X's to cols"},
      {"Setupcursorsandgotodrawing1", "&Setup cursors && go to drawing window"},
      {"Blankentiredrawing1", "&Blank drawing and draw new graph"},
      {"DataWorksheet1", "Data &Worksheet"},
      {"TutorialHints1", "Tutorial Hints"},
  };
  for (const auto& [name, caption] : items) {
    QAction* a = Action(window, name);
    ASSERT_NE(a, nullptr) << name;
    EXPECT_EQ(a->text(), caption);
  }
  EXPECT_EQ(Action(window, "Drawing2")->shortcut(), QKeySequence(Qt::Key_F6));
  EXPECT_EQ(Action(window, "RunImmediateFile1")->shortcut(), QKeySequence(Qt::Key_F8));
  // The help context is read as a dynamic Qt property on the action.
  EXPECT_EQ(Action(window, "NewCurve1")->property("helpContext").toInt(), 205);
}

// A worksheet form is created here so NewCurve1 has a prompt to fill: the curve-definition mode is
// 1 while the prompt waits and drops back to 0 once the column-select click is handled.
TEST_F(GraphWindowGui, NewCurveShowsTheWorksheetPrompt) {
  TWkFrm worksheet;
  worksheet.FormCreate();
  Action(Window("GrFrm"), "NewCurve1")->trigger();
  EXPECT_EQ(worksheet.CSelGroupCaption, "Y variable column--");
  EXPECT_EQ(GrFrm->CurveDefMode, 1);
  worksheet.CSelCanClick();
  EXPECT_EQ(GrFrm->CurveDefMode, 0);
}

TEST_F(GraphWindowGui, RangeDialogOKRunsTheCheck) {
  TRngDlg form;
  // These values are set before the dialog runs, so the final checks show that OK replaced them
  // with what was typed.
  CurveRangeFrom = 1;
  CurveRangeTo = 0;
  form.FormActivate(0, 10, 200, 1, 0, 100);
  QString title, shown;
  // A zero-delay timer fires only once RunDialog's modal loop is running, so the lambda finds the
  // dialog as the active modal widget.
  QTimer::singleShot(0, [&] {
    QWidget* d = QApplication::activeModalWidget();
    ASSERT_NE(d, nullptr);
    title = d->windowTitle();
    auto* from = d->findChild<QLineEdit*>("Edit1");
    auto* to = d->findChild<QLineEdit*>("Edit2");
    shown = from->text();
    from->setText("5");
    to->setText("50");
    d->findChild<QPushButton*>("Button1")->click();  // refused: the dialog stays
    from->setText("20");
    to->setText("20");
    d->findChild<QPushButton*>("Button1")->click();
  });
  QtUi qt;
  EXPECT_TRUE(qt.RunDialog(form));
  EXPECT_EQ(title, "Curve range of points");
  // The starting value is shown right-aligned in seven characters.
  EXPECT_EQ(shown, "     10");
  // Exactly one message: the first OK, with 5 to 50, was refused with it, and the second, with 20
  // to 20, was accepted.
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Curve range beyond series reange(s)!"});
  EXPECT_EQ(CurveRangeFrom, 20);
  EXPECT_EQ(CurveRangeTo, 20);
}

TEST_F(GraphWindowGui, AxisDialogControlsFollowTheModel) {
  TAxisS form;
  form.FormActivate(GraphDefs.XAxis, true);
  // Each flag starts at the opposite of its expected value, so a lambda that never ran fails the
  // checks.
  bool maxShownBefore = false, maxShownAfter = true, manualShown = false;
  QString title;
  QTimer::singleShot(0, [&] {
    QWidget* d = QApplication::activeModalWidget();
    ASSERT_NE(d, nullptr);
    title = d->windowTitle();
    auto* maxGrp = d->findChild<QGroupBox*>("MaxGrp");
    // Visibility is judged relative to the dialog, so it reflects the group's own shown or hidden
    // state.
    maxShownBefore = maxGrp->isVisibleTo(d);
    auto* minGrp = d->findChild<QGroupBox*>("MinGrp");
    minGrp->findChildren<QRadioButton*>().at(2)->click();  // "Manually scaled"
    maxShownAfter = maxGrp->isVisibleTo(d);
    manualShown = d->findChild<QGroupBox*>("ManGrp")->isVisibleTo(d);
    // Button2 closes the dialog so that RunDialog returns false; the visibility readings were
    // taken before it.
    d->findChild<QPushButton*>("Button2")->click();
  });
  QtUi qt;
  EXPECT_FALSE(qt.RunDialog(form));
  EXPECT_EQ(title, "Axis Attributes");
  EXPECT_TRUE(maxShownBefore);
  EXPECT_FALSE(maxShownAfter);
  EXPECT_TRUE(manualShown);
}

// A choice in any radio group stays shown through the clicks after it,
// including those on the controls that refresh the dialog, and OK writes what
// the dialog shows.
TEST_F(GraphWindowGui, AxisDialogKeepsEveryChoiceAndOKWritesIt) {
  // A radio button named by its group's object name and its index among that group's radio
  // buttons, in findChildren order.
  struct Click {
    const char* group;
    int item;
  };
  struct Case {
    const char* what;
    std::vector<Click> clicks;
    const char* min;  // typed into "Min=" when set
    std::function<void(const AxisAttr&)> check;
  };
  // A shared prefix of three style clicks: the `styled` check reads them back as grid lines with
  // no closed box, ticks outside and vertical numbers.
  const std::vector<Click> styles{{"AxStyBox", 2}, {"TickPosBox", 1}, {"NumAngBox", 1}};
  // Builds a copy of the style clicks followed by the case's own clicks.
  const auto after = [&styles](std::vector<Click> more) {
    std::vector<Click> all = styles;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  const auto styled = [](const AxisAttr& a) {
    EXPECT_EQ(a.GridLines, 1);
    EXPECT_EQ(a.ClosedBox, 0);
    EXPECT_EQ(a.TicksInside, 0);
    EXPECT_EQ(a.NumbersVertical, 1);
  };
  // The last case turns AxTypBox to 1 and back to 0, which refreshes the dialog twice, and expects
  // the earlier open, inside and normal choices to survive.
  const Case cases[] = {
      {"Outside, 90 degrees, then a user minimum",
       {{"TickPosBox", 1}, {"NumAngBox", 1}, {"MinGrp", 1}},
       "0",
       [](const AxisAttr& a) {
         EXPECT_EQ(a.TicksInside, 0);
         EXPECT_EQ(a.NumbersVertical, 1);
         EXPECT_EQ(a.MinUser, 1);
         EXPECT_EQ(a.AxisMin, 0);
         EXPECT_EQ(a.ClosedBox, 1);
       }},
      {"grid lines, then logarithmic",
       {{"AxStyBox", 2}, {"AxTypBox", 1}},
       nullptr,
       [](const AxisAttr& a) {
         EXPECT_EQ(a.GridLines, 1);
         EXPECT_EQ(a.ClosedBox, 0);
         EXPECT_EQ(a.Logarithmic, 1);
       }},
      {"styles, then the minimum", after({{"MinGrp", 1}}), "-2",
       [&](const AxisAttr& a) {
         styled(a);
         EXPECT_EQ(a.AxisMin, -2);
       }},
      {"styles, then the maximum", after({{"MaxGrp", 1}}), nullptr,
       [&](const AxisAttr& a) {
         styled(a);
         EXPECT_EQ(a.MaxUser, 1);
       }},
      {"styles, then the axis type", after({{"AxTypBox", 1}}), nullptr,
       [&](const AxisAttr& a) {
         styled(a);
         EXPECT_EQ(a.Logarithmic, 1);
       }},
      {"styles, then a linear numbering style", after({{"NumStylBox", 1}}), nullptr,
       [&](const AxisAttr& a) {
         styled(a);
         EXPECT_EQ(a.NumbersSuppressed, 1);
       }},
      {"styles, then a logarithmic numbering style", after({{"AxTypBox", 1}, {"LNumStylBox", 3}}), nullptr,
       [&](const AxisAttr& a) {
         styled(a);
         EXPECT_EQ(a.TenToPower, 1);
         EXPECT_EQ(a.DecadesOnly, 1);
       }},
      {"styles, then the axis label", after({{"AxLblGrp", 2}}), nullptr,
       [&](const AxisAttr& a) {
         styled(a);
         EXPECT_EQ(a.LabelMode, 2);
       }},
      {"open, inside and normal after the refreshes",
       {{"AxStyBox", 0}, {"TickPosBox", 0}, {"NumAngBox", 0}, {"MaxGrp", 1}, {"AxTypBox", 1}, {"AxTypBox", 0}},
       nullptr,
       [](const AxisAttr& a) {
         EXPECT_EQ(a.GridLines, 0);
         EXPECT_EQ(a.ClosedBox, 0);
         EXPECT_EQ(a.TicksInside, 1);
         EXPECT_EQ(a.NumbersVertical, 0);
         EXPECT_EQ(a.Logarithmic, 0);
       }},
  };
  // The real dialog; its messages are recorded.
  struct FormsUi : ScriptedUi {
    // Only RunDialog goes to the real Qt dialogs; messages still land in ScriptedUi's record,
    // which must be empty at the end.
    QtUi Qt;
    bool RunDialog(Dialog& dialog) override { return Qt.RunDialog(dialog); }
  } forms;
  // Makes forms the UI that EditAxisAttributes goes through in the loop below.
  ScopedUi real(forms);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from default axis attributes, so no case inherits another's choices.
    GraphDefs.XAxis = AxisAttr{};
    std::vector<std::string> notShown;
    // WhenModal polls every 5 ms, up to 200 times, for a modal widget named "AxisS", so the clicks
    // run inside the loop that EditAxisAttributes opens.
    WhenModal("AxisS", [&c, &notShown](QWidget* d) {
      // Gives null when no group has that name or the group has no button at that index, because
      // QList::value returns a default instead of failing.
      const auto button = [d](const Click& k) {
        auto* group = d->findChild<QGroupBox*>(k.group);
        return group ? group->findChildren<QRadioButton*>().value(k.item) : nullptr;
      };
      // Keeps only each group's latest click, so a group clicked twice, such as AxTypBox 1 then 0,
      // is checked for its second choice.
      std::map<std::string, Click> last;
      for (const Click& k : c.clicks) {
        QRadioButton* b = button(k);
        if (!b) {
          notShown.push_back(k.group);
          continue;
        }
        b->click();
        last.insert_or_assign(k.group, k);
      }
      // After all the clicks, each group's final choice must still be checked; any group a refresh
      // has reset is recorded.
      for (const auto& [group, k] : last)
        if (!button(k)->isChecked()) notShown.push_back(group);
      if (c.min) d->findChild<QLineEdit*>("MinEdit")->setText(c.min);
      // A refused OK leaves the dialog up: it is cancelled then.
      QTimer::singleShot(0, d, [d] {
        if (auto* dialog = qobject_cast<QDialog*>(d); dialog && dialog->isVisible()) dialog->reject();
      });
      d->findChild<QPushButton*>("Button1")->click();
    });
    // EditAxisAttributes edits GraphDefs.XAxis in place, and the case's check then reads the
    // result.
    ASSERT_TRUE(EditAxisAttributes(GraphDefs.XAxis));
    EXPECT_EQ(notShown, std::vector<std::string>{});
    c.check(GraphDefs.XAxis);
  }
  EXPECT_EQ(forms.Messages(), std::vector<std::string>{});
}

// OK with nothing touched writes what the dialogs show. The file holds an X
// axis that is manually scaled yet marked logarithmic with a user maximum (the
// dialog shows "Manually scaled" and "Linear"), a decimal comma and mm units.
TEST_F(GraphWindowGui, AxisAndGraphDialogsOKWriteWhatTheyShow) {
  namespace fs = std::filesystem;
  // The process id in the folder name keeps concurrent test runs apart.
  const fs::path dir = fs::temp_directory_path() / ("zk_gui_attr_ok_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto read = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // Offsets in the file: a 6-byte head, then the record; the X axis at 2.
  constexpr std::size_t kOptionFlags = 6 + 1, kLog = 6 + 2 + 36, kMinUser = kLog + 1, kMaxUser = kLog + 2,
                        kManual = 6 + 2 + 46;
  // The saved current definitions serve as the base file that the bytes below are patched into.
  SaveGRD(dir / "plain.GRD");
  ASSERT_FALSE(ErrorFlag);
  std::string given = read(dir / "plain.GRD");
  ASSERT_EQ(given.size(), 6u + 1570u);
  // Sets logarithmic, user minimum, user maximum and manual scaling all at once: the contradictory
  // X axis that the header comment describes.
  for (std::size_t at : {kLog, kMinUser, kMaxUser, kManual}) given[at] = 1;
  // Option flags 3 carry the decimal comma and the mm units; loading sets MmUnits, which is
  // checked next.
  given[kOptionFlags] = 3;
  // The temporary stream is flushed and closed at the end of the statement, before LoadGRD reads
  // the file.
  std::ofstream(dir / "given.GRD", std::ios::binary) << given;
  LoadGRD(dir / "given.GRD");
  ASSERT_FALSE(ErrorFlag);
  ASSERT_EQ(MmUnits, 1);

  QtUi qt;
  ScopedUi real(qt);
  auto pressOK = [](QWidget* d) { d->findChild<QPushButton*>("Button1")->click(); };
  // The driver is queued before the trigger, because the trigger blocks in the dialog's modal
  // loop.
  WhenModal("AxisS", pressOK);
  Action(Window("GrFrm"), "Xaxis1")->trigger();
  SaveGRD(dir / "axis.GRD");
  // The expected file is the loaded one with only the two bytes changed that the dialog shows
  // differently.
  std::string want = given;
  want[kLog] = 0;      // "Linear"
  want[kMaxUser] = 0;  // no maximum of its own when manually scaled
  EXPECT_TRUE(read(dir / "axis.GRD") == want);

  // A reset of the definitions leaves the decimal comma and the mm units in
  // use, and the graph dialog shows them: its OK stores them again.
  InitGraphDefs();
  // After the reset the file stores option flags 0 while the comma and mm units stay in use; the
  // graph dialog's OK must write 3 back.
  SaveGRD(dir / "reset.GRD");
  want = read(dir / "reset.GRD");
  ASSERT_EQ(want[kOptionFlags], 0);
  want[kOptionFlags] = 3;
  WhenModal("GraphS", pressOK);
  Action(Window("GrFrm"), "Graph1")->trigger();
  SaveGRD(dir / "graph.GRD");
  EXPECT_TRUE(read(dir / "graph.GRD") == want);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{});
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zk::gui
