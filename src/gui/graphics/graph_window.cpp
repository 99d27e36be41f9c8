/*
 * Builds the Qt side of the graph window and its five modal dialogs (range, curve number, curve
 * style, axis and graph attributes). GraphWindowView puts a menu bar and a CurveListArea in a
 * QMainWindow. Each menu item calls a TGrFrm handler, and the area paints the form's CurveList and
 * scrolls through the form's ScrollPosition and ScrollRange. The form reports list changes through
 * CurveListChanged, which resyncs the scroll bar and repaints. Each dialog runner casts the Dialog
 * to its model, fills widgets from the model's fields and sends radio clicks back into the model
 * before refreshing visibility from its flags. On OK it copies every widget back and closes only
 * if the model's Accept returns true.
 */
#include "gui/graphics/graph_window.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "graphics/graph_defs.h"
#include "graphics/graph_dialogs.h"
#include "graphics/graph_window.h"
#include "gui/form_view.h"
#include "gui/guarded.h"
#include "gui/qt_application.h"
#include "gui/qt_text.h"
#include "gui/qt_ui.h"

namespace zk::gui {

namespace {

// The Monospace style hint lets Qt's font matching pick another fixed-pitch family when the named
// one is not installed, so the columns of the list still line up.
QFont ListFont(int pointSize) {
  QFont f("Liberation Mono");
  f.setStyleHint(QFont::Monospace);
  f.setPointSize(pointSize);
  return f;
}

// The list area: paints the controller's entries on white, scrolls through it.
class CurveListArea : public QAbstractScrollArea {
 public:
  // The viewport fills itself white before each paint. Scroll bar moves go to the form's ScrollTo,
  // and a value equal to the form's current ScrollPosition is not passed on.
  explicit CurveListArea(TGrFrm& form) : form_(form) {
    setObjectName("CurveList");
    viewport()->setAutoFillBackground(true);
    QPalette p = viewport()->palette();
    p.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(p);
    verticalScrollBar()->setTracking(true);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
      if (v != form_.ScrollPosition) RunGuarded([this, v] { form_.ScrollTo(v); });
    });
  }
  // Signals are blocked while range and value are set, so taking the form's position never calls
  // ScrollTo back into the form. The maximum is the total range less one entry, clamped at zero,
  // so a list shorter than one entry gives the range 0..0. One page step moves exactly one entry.
  void Sync() {
    QScrollBar* bar = verticalScrollBar();
    bar->blockSignals(true);
    bar->setRange(0, std::max(0, form_.ScrollRange - TGrFrm::kEntryHeight));
    bar->setPageStep(TGrFrm::kEntryHeight);
    bar->setValue(form_.ScrollPosition);
    bar->blockSignals(false);
    viewport()->update();
  }

 protected:
  // Each entry is drawn at its own Top, which is compared directly with viewport coordinates, so
  // Tops are taken as already scrolled. Each entry gets a rule at Top and three text baselines 12,
  // 28 and 44 pixels below it: Line1 alone, then the Y head and path, then the X head and path.
  void paintEvent(QPaintEvent*) override {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), Qt::white);
    p.setPen(Qt::black);
    const QFont big = ListFont(10), small = ListFont(8);
    const QFontMetrics bigMetrics(big);
    for (const CurveListEntry& e : form_.CurveList) {
      // An entry is skipped only when it lies wholly below the viewport or wholly above it; one
      // that is partly visible is still drawn and clipped.
      if (e.Top > viewport()->height() || e.Top + TGrFrm::kEntryHeight < 0) continue;
      p.drawLine(0, e.Top, 580, e.Top);
      auto line = [&](int y, const std::string& head, const std::string& tail) {
        p.setFont(big);
        p.drawText(0, e.Top + y, FromCp1252(head));
        if (tail.empty()) return;
        p.setFont(small);
        // The tail starts where the head ends, measured in the big font the head was drawn in, so
        // the small-font path continues the head on the same baseline.
        p.drawText(bigMetrics.horizontalAdvance(FromCp1252(head)), e.Top + y, FromCp1252(tail));
      };
      line(12, e.Line1, {});
      line(28, e.YHead, e.YPath);
      line(44, e.XHead, e.XPath);
    }
  }

 private:
  // Kept by reference, so the form must outlive this widget.
  TGrFrm& form_;
};

// The window's own view interface over the common top-level behaviour.
class GraphWindowView : public TGrFrmView {
 public:
  // The shared QtFormView handles caption, visibility and window state. The activation filter is
  // parented to the window, so it is destroyed with it. The final Sync makes the scroll bar match
  // the form before the window is first shown.
  GraphWindowView(TGrFrm& form, QMainWindow* window)
      : frame_(std::make_unique<QtFormView>(form, window)), form_(form) {
    window->setWindowTitle(FromCp1252(form.Caption()));
    window->installEventFilter(new ActivationFilter(form, window));
    area_ = new CurveListArea(form);
    window->setCentralWidget(area_);
    window->resize(640, 480);
    QMenuBar* bar = window->menuBar();
    QMenu* file = Menu(bar, "File1", "&File", 201);
    Item(file, "Load1", "&Load", 202, 0, &TGrFrm::Load1Click);
    Item(file, "Save1", "&Save", 203, 0, &TGrFrm::Save1Click);
    QMenu* curves = Menu(bar, "CurveAttr1", "&CurveAttr", 204);
    Item(curves, "NewCurve1", "&NewCurve", 205, 0, &TGrFrm::NewCurve1Click);
    Item(curves, "OldCurve1", "&OldCurve", 206, 0, &TGrFrm::OldCurve1Click);
    Item(curves, "Editattr1", "&Edit attributes", 207, 0, &TGrFrm::Editattr1Click);
    Item(curves, "Removecurve1", "&Remove curve", 208, 0, &TGrFrm::Removecurve1Click);
    Item(curves, "SetXstocols1", "&Set X's to cols", 209, 0, &TGrFrm::SetXstocols1Click);
    QMenu* axes = Menu(bar, "AxisGraphAttr1", "&Axis && Graph Attr", 210);
    Item(axes, "Xaxis1", "&X axis", 106, 0, &TGrFrm::Xaxis1Click);
    Item(axes, "Yaxis1", "&Y axis", 106, 0, &TGrFrm::Yaxis1Click);
    Item(axes, "Graph1", "&Graph Attributes", 104, 0, &TGrFrm::Graph1Click);
    QMenu* drawing = Menu(bar, "Drawingprepetc1", "&Drawing prep etc", 211);
    Item(drawing, "Setupcursorsandgotodrawing1", "&Setup cursors && go to drawing window", 212, 0,
         &TGrFrm::Setupcursorsandgotodrawing1Click);
    Item(drawing, "Blankentiredrawing1", "&Blank drawing and draw new graph", 213, 0,
         [](TGrFrm& f) { f.Blankentiredrawing1Click(); });
    QMenu* windows = Menu(bar, "WindowF61", "&Window (F6)", 126);
    Item(windows, "DataWorksheet1", "Data &Worksheet", 0, 0, &TGrFrm::DataWorksheet1Click);
    Item(windows, "Drawing2", "&Drawing", 0, Qt::Key_F6, &TGrFrm::Drawing2Click);
    Item(windows, "ShowRunZKS1", "&Show RunZKS", 0, Qt::Key_F7, &TGrFrm::ShowRunZKS1Click);
    Item(windows, "RunImmediateFile1", "&Run Immediate File", 0, Qt::Key_F8, &TGrFrm::RunImmediateFile1Click);
    QMenu* help = Menu(bar, "Help1", "&Help", 0);
    Item(help, "Contents1", "&Contents", 0, 0, &TGrFrm::Contents1Click);
    Item(help, "TopicSearch1", "&Topic Search", 0, 0, &TGrFrm::TopicSearch1Click);
    Item(help, "TutorialHints1", "Tutorial Hints", 0, 0, &TGrFrm::TutorialHints1Click);
    area_->Sync();
  }

  void SetCaption(std::string_view caption) override { frame_->SetCaption(caption); }
  // On showing, the form repaints its list; PaintCurveList runs under RunGuarded like every other
  // call into the form from this view.
  void SetVisible(bool visible) override {
    frame_->SetVisible(visible);
    if (visible) RunGuarded([this] { form_.PaintCurveList(); });
  }
  void SetWindowState(WindowState state) override { frame_->SetWindowState(state); }
  // The form's hook after its CurveList or scroll values change; Sync applies both range and
  // position and schedules a repaint.
  void CurveListChanged() override { area_->Sync(); }

 private:
  // The list is validated again whenever the window comes to the front.
  class ActivationFilter : public QObject {
   public:
    ActivationFilter(TGrFrm& form, QObject* parent) : QObject(parent), form_(form) {}

   protected:
    // Returning false lets the activation event go on to the window's normal handling; the filter
    // only observes it.
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::WindowActivate) RunGuarded([this] { form_.PaintCurveList(); });
      return false;
    }

   private:
    TGrFrm& form_;
  };

  // The name goes on both the menu and its menu action, and the help context is stored as the
  // action's "helpContext" property for lookup by name.
  static QMenu* Menu(QMenuBar* bar, const char* name, const char* caption, int help) {
    QMenu* m = bar->addMenu(caption);
    m->setObjectName(name);
    m->menuAction()->setObjectName(name);
    m->menuAction()->setProperty("helpContext", help);
    return m;
  }
  // The handler is a std::function, so both member-function pointers and lambdas fit. It captures
  // a plain pointer to the form because form_ is a reference member. A key of 0 means no shortcut.
  QAction* Item(QMenu* menu, const char* name, const char* caption, int help, int key,
                std::function<void(TGrFrm&)> handler) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    a->setProperty("helpContext", help);
    if (key) a->setShortcut(QKeySequence(key));
    TGrFrm* form = &form_;
    QObject::connect(a, &QAction::triggered, a, Guarded([form, handler] { handler(*form); }));
    return a;
  }

  std::unique_ptr<QtFormView> frame_;
  TGrFrm& form_;
  // Owned by the window once set as its central widget, not by this view.
  CurveListArea* area_;
};

// ---- dialog helpers ----

QDialog* NewDialog(const char* name, const char* caption) {
  // The parent is whatever window is active when the dialog is created; Exec deletes the dialog at
  // once so that it never becomes the parent of a later one. The flags keep a title bar but turn
  // off the default title-bar buttons.
  auto* d = new QDialog(QApplication::activeWindow());
  d->setObjectName(name);
  d->setWindowTitle(CaptionText(caption));
  d->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  return d;
}

QLineEdit* Edit(QWidget* parent, const char* name, const std::string& text) {
  auto* e = new QLineEdit(FromCp1252(text), parent);
  e->setObjectName(name);
  return e;
}

QLabel* Text(QWidget* parent, const char* name, const std::string& text) {
  auto* l = new QLabel(FromCp1252(text), parent);
  l->setObjectName(name);
  // Plain text so that model captions containing '<' or '&' are shown as written and not parsed as
  // rich text.
  l->setTextFormat(Qt::PlainText);
  return l;
}

// A radio group: a box of buttons whose index the model holds.
struct Radio {
  // The box owns the group as its QObject child; Radio is just a pair of pointers and is copied
  // freely into lambdas.
  QGroupBox* Box = nullptr;
  QButtonGroup* Group = nullptr;
  // Returns -1 when no button in the group is checked.
  int Index() const { return Group->checkedId(); }
  // An id with no button, such as -1 or a model index past the last item, leaves the group's check
  // state as it is.
  void Set(int i) const {
    if (QAbstractButton* b = Group->button(i)) b->setChecked(true);
  }
};

// Button ids are the item positions, and items fill the grid column by column. For example, N=5
// with columns=2 gives rows=(5+1)/2=3: items 0 to 2 go down column 0, item 3 goes to row 0 and
// item 4 to row 1 of column 1.
template <std::size_t N>
Radio MakeRadio(QWidget* parent, const char* name, const char* caption, const std::array<const char*, N>& items,
                int columns = 1) {
  Radio r;
  r.Box = new QGroupBox(caption, parent);
  r.Box->setObjectName(name);
  r.Group = new QButtonGroup(r.Box);
  auto* grid = new QGridLayout(r.Box);
  const int rows = static_cast<int>((N + static_cast<std::size_t>(columns) - 1) / static_cast<std::size_t>(columns));
  for (std::size_t i = 0; i < N; ++i) {
    auto* b = new QRadioButton(QString::fromUtf8(items[i]), r.Box);
    r.Group->addButton(b, static_cast<int>(i));
    grid->addWidget(b, static_cast<int>(i) % rows, static_cast<int>(i) / rows);
  }
  return r;
}

// A font-code list as the model filled it.
QComboBox* FontCombo(QWidget* parent, const char* name, const FontCodeList& list) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  for (const std::string& item : list.Items) c->addItem(FromCp1252(item));
  c->setCurrentIndex(list.ItemIndex);
  return c;
}

// Help stays null when no help context was given.
struct Buttons {
  QPushButton* Ok;
  QPushButton* Cancel;
  QPushButton* Help;
};
// A help context of 0 adds no Help button. Cancel rejects without touching the model. OK runs the
// callback, which writes the widgets into the model and returns the model's verdict. The dialog is
// accepted only if that verdict is true, so a refused entry leaves the dialog open for correction.
Buttons AddButtons(QDialog* d, QBoxLayout* layout, int helpContext, std::function<bool()> ok) {
  auto* row = new QHBoxLayout;
  Buttons b{new QPushButton("OK", d), new QPushButton("Cancel", d), nullptr};
  b.Ok->setObjectName("Button1");
  b.Ok->setDefault(true);
  b.Cancel->setObjectName("Button2");
  row->addWidget(b.Ok);
  row->addWidget(b.Cancel);
  if (helpContext) {
    b.Help = new QPushButton("Help", d);
    b.Help->setObjectName("Button3");
    row->addWidget(b.Help);
    QObject::connect(b.Help, &QPushButton::clicked, d, Guarded([helpContext] {
      CurrentUi().ShowHelp({HelpRequest::Kind::Context, helpContext});
    }));
  }
  layout->addLayout(row);
  QObject::connect(b.Ok, &QPushButton::clicked, d, [d, ok] {
    bool close = false;
    RunGuarded([&] { close = ok(); });
    if (close) d->accept();
  });
  QObject::connect(b.Cancel, &QPushButton::clicked, d, &QDialog::reject);
  return b;
}

// The dialog goes at once, as the dialogs on the stack elsewhere do: left for
// later, it may still be the active window when the next dialog opens, become
// that dialog's parent and take it along when it is finally deleted.
bool Exec(QDialog* d) {
  const bool ok = d->exec() == QDialog::Accepted;
  delete d;
  return ok;
}

// ---- the five forms ----

bool RunRangeDialog(Dialog& dialog) {
  // The OK lambda captures the model and the edits by reference. That works because it runs only
  // inside Exec, while this frame is still alive and before the dialog and its children are
  // deleted. Both texts are written to the model before Accept so that Accept checks what was
  // typed. Selecting the From text first lets typing replace it.
  auto& m = dynamic_cast<TRngDlg&>(dialog);
  QDialog* d = NewDialog("RngDlg", TRngDlg::kCaption);
  auto* layout = new QVBoxLayout(d);
  layout->addWidget(Text(d, "Label1", m.Label1Caption));
  layout->addWidget(Text(d, "Label2", m.Label2Caption));
  auto* row = new QHBoxLayout;
  QLineEdit* from = Edit(d, "Edit1", m.Edit1Text);
  QLineEdit* to = Edit(d, "Edit2", m.Edit2Text);
  from->setAlignment(Qt::AlignRight);
  to->setAlignment(Qt::AlignRight);
  row->addWidget(Text(d, "Label3", "From:"));
  row->addWidget(from);
  row->addWidget(Text(d, "Label4", "To:"));
  row->addWidget(to);
  layout->addLayout(row);
  AddButtons(d, layout, 0, [&] {
    m.Edit1Text = ToCp1252(from->text());
    m.Edit2Text = ToCp1252(to->text());
    return m.Accept();
  });
  from->setFocus();
  from->selectAll();
  return Exec(d);
}

bool RunCurveNumberDialog(Dialog& dialog) {
  // Setting the index and then the edit text shows the model's Text even when it differs from the
  // selected item. OK takes currentText, which may be typed text that is not in the list.
  auto& m = dynamic_cast<TCurNums&>(dialog);
  QDialog* d = NewDialog("CurNums", TCurNums::kCaption);
  auto* layout = new QVBoxLayout(d);
  layout->addWidget(Text(d, "Label1", TCurNums::kLabel));
  auto* combo = new QComboBox(d);
  combo->setObjectName("ComboBox1");
  combo->setEditable(true);
  combo->setFont(ListFont(10));
  for (const std::string& item : m.Items) combo->addItem(FromCp1252(item));
  combo->setCurrentIndex(m.ItemIndex);
  combo->setEditText(FromCp1252(m.Text));
  layout->addWidget(combo);
  AddButtons(d, layout, 0, [&] {
    m.Text = ToCp1252(combo->currentText());
    return m.Accept();
  });
  return Exec(d);
}

bool RunCurveStyleDialog(Dialog& dialog) {
  // Line width, point size and bar widgets are read only at OK. Only the type group talks to the
  // model while the dialog is open, because its choice decides which other controls apply.
  auto& m = dynamic_cast<TCurvS&>(dialog);
  QDialog* d = NewDialog("CurvS", TCurvS::kCaption);
  auto* layout = new QVBoxLayout(d);
  layout->addWidget(Text(d, "Label1", m.Label1Caption));
  layout->addWidget(Text(d, "Ylabel", m.YlabelCaption));
  layout->addWidget(Text(d, "Xlabel", m.XlabelCaption));
  Radio type = MakeRadio(d, "TypeGroup", "Curve Type", TCurvS::kTypeItems);
  type.Set(m.TypeItem);
  auto* sizes = new QGroupBox("Curve thickness/point size", d);
  sizes->setObjectName("SizeGroup");
  auto* sizeGrid = new QGridLayout(sizes);
  QLabel* lineLabel = Text(sizes, "LineWLabel", "Line width code");
  auto* lineW = new QComboBox(sizes);
  lineW->setObjectName("LineWBox");
  lineW->setEditable(true);
  for (const char* item : TCurvS::kLineWItems) lineW->addItem(item);
  lineW->setEditText(FromCp1252(m.LineWText));
  QLabel* pointLabel = Text(sizes, "PointSLabel", "Point size code");
  auto* pointS = new QComboBox(sizes);
  pointS->setObjectName("PointSBox");
  pointS->setEditable(true);
  for (const char* item : TCurvS::kPointSItems) pointS->addItem(item);
  pointS->setEditText(FromCp1252(m.PointSText));
  sizeGrid->addWidget(lineLabel, 0, 0);
  sizeGrid->addWidget(lineW, 0, 1);
  sizeGrid->addWidget(pointLabel, 1, 0);
  sizeGrid->addWidget(pointS, 1, 1);
  Radio shape = MakeRadio(d, "ShapeGroup", "Point shape/style", TCurvS::kShapeItems, 3);
  shape.Set(m.ShapeItem);
  auto* bar = new QGroupBox("Bar connect to other curve", d);
  bar->setObjectName("BarGroup");
  auto* barRow = new QHBoxLayout(bar);
  barRow->addWidget(Text(bar, "BarLabel", "Other curve number ="));
  auto* barNum = new QComboBox(bar);
  barNum->setObjectName("BarNum");
  for (const std::string& item : m.BarItems) barNum->addItem(FromCp1252(item));
  barNum->setCurrentIndex(m.BarItemIndex);
  barRow->addWidget(barNum);
  auto* top = new QHBoxLayout;
  top->addWidget(type.Box);
  top->addWidget(sizes);
  layout->addLayout(top);
  layout->addWidget(shape.Box);
  layout->addWidget(bar);
  // Widgets are captured by value and the model by reference, so each call reads the model's
  // current flags.
  auto follow = [=, &m] {
    shape.Box->setEnabled(m.ShapeGroupEnabled);
    lineLabel->setVisible(m.LineWidthVisible);
    lineW->setVisible(m.LineWidthVisible);
    pointLabel->setVisible(m.PointSizeVisible);
    pointS->setVisible(m.PointSizeVisible);
  };
  follow();
  // The type click goes to the model first, so follow sees the flags that TypeGroupClick left.
  QObject::connect(type.Group, &QButtonGroup::idClicked, d, [&m, follow](int id) {
    RunGuarded([&] { m.TypeGroupClick(id); });
    follow();
  });
  // Every field is written before Accept; the Radio copies hold the same widget pointers as the
  // originals.
  AddButtons(d, layout, 103, [&, type, shape] {
    m.TypeItem = type.Index();
    m.ShapeItem = shape.Index();
    m.LineWText = ToCp1252(lineW->currentText());
    m.PointSText = ToCp1252(pointS->currentText());
    m.BarItemIndex = barNum->currentIndex();
    return m.Accept();
  });
  return Exec(d);
}

bool RunAxisDialog(Dialog& dialog) {
  // The radio groups are not set here one by one; follow sets them all from the model once the
  // widgets exist.
  auto& m = dynamic_cast<TAxisS&>(dialog);
  QDialog* d = NewDialog("AxisS", TAxisS::kCaption);
  auto* layout = new QVBoxLayout(d);
  QLabel* heading = Text(d, "Label1", m.HeadingCaption);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  layout->addWidget(heading);

  auto* grid = new QGridLayout;
  Radio minGrp = MakeRadio(d, "MinGrp", "Minimum point", TAxisS::kMinItems);
  Radio maxGrp = MakeRadio(d, "MaxGrp", "Maximum point", TAxisS::kMaxItems);
  QLineEdit* minEdit = Edit(d, "MinEdit", m.MinEdit);
  QLineEdit* maxEdit = Edit(d, "MaxEdit", m.MaxEdit);
  QLabel* maxLabel = Text(d, "MaxLabel", "Max=");
  grid->addWidget(minGrp.Box, 0, 0);
  grid->addWidget(Text(d, "MinLabel", "Min="), 1, 0);
  grid->addWidget(minEdit, 1, 1);
  grid->addWidget(maxGrp.Box, 0, 2);
  grid->addWidget(maxLabel, 1, 2);
  grid->addWidget(maxEdit, 1, 3);
  layout->addLayout(grid);

  auto* manGrp = new QGroupBox("Manual scaling values", d);
  manGrp->setObjectName("ManGrp");
  auto* manGrid = new QGridLayout(manGrp);
  QLineEdit* upt = Edit(manGrp, "UnitsPerTickEdit", m.UnitsPerTickEdit);
  QLineEdit* ti = Edit(manGrp, "TickIntervalsEdit", m.TickIntervalsEdit);
  QLineEdit* ni = Edit(manGrp, "NumberingIntervalEdit", m.NumberingIntervalEdit);
  QLineEdit* dp = Edit(manGrp, "DecimalPlacesEdit", m.DecimalPlacesEdit);
  QLineEdit* sd = Edit(manGrp, "StartDelayEdit", m.StartDelayEdit);
  const char* manCaptions[5] = {"GraphUnits / tick =", "TickIntervals / axis=", "Tick numbering interval=",
                                "Decimal places            =", "Numbering start delay  ="};
  QLineEdit* manEdits[5] = {upt, ti, ni, dp, sd};
  for (int i = 0; i < 5; ++i) {
    manGrid->addWidget(new QLabel(manCaptions[i], manGrp), i, 0);
    manGrid->addWidget(manEdits[i], i, 1);
  }
  auto* nomBox = new QGroupBox("Nominal number of ticks", d);
  nomBox->setObjectName("NomTicksBox");
  auto* nomRow = new QHBoxLayout(nomBox);
  QLineEdit* nom = Edit(nomBox, "NomTicksEdit", m.NomTicksEdit);
  nomRow->addWidget(nom);
  layout->addWidget(manGrp);
  layout->addWidget(nomBox);

  auto* styles = new QGridLayout;
  Radio axTyp = MakeRadio(d, "AxTypBox", "Axis type", TAxisS::kAxTypItems);
  Radio axSty = MakeRadio(d, "AxStyBox", "Axis style", TAxisS::kAxStyItems);
  // Two columns, so that the dialog keeps its height when the axis turns logarithmic.
  Radio lNum = MakeRadio(d, "LNumStylBox", "Numbering style", TAxisS::kLNumStylItems, 2);
  Radio num = MakeRadio(d, "NumStylBox", "Numbering style", TAxisS::kNumStylItems);
  Radio tickPos = MakeRadio(d, "TickPosBox", "Tick position", TAxisS::kTickPosItems);
  Radio numAng = MakeRadio(d, "NumAngBox", "Number angle", TAxisS::kNumAngItems);
  styles->addWidget(axTyp.Box, 0, 0);
  styles->addWidget(axSty.Box, 0, 1);
  styles->addWidget(lNum.Box, 0, 2);
  styles->addWidget(num.Box, 0, 3);
  styles->addWidget(tickPos.Box, 1, 0);
  styles->addWidget(numAng.Box, 1, 1);
  auto* fontBox = new QGroupBox("Number Font Code", d);
  fontBox->setObjectName("FontBox");
  auto* fontRow = new QHBoxLayout(fontBox);
  QComboBox* numberFont = FontCombo(fontBox, "NumberFontCombo", m.NumberFont);
  fontRow->addWidget(numberFont);
  styles->addWidget(fontBox, 1, 2);
  auto* lineBox = new QGroupBox("Line width code", d);
  lineBox->setObjectName("LineBox");
  auto* lineRow = new QHBoxLayout(lineBox);
  auto* lineCombo = new QComboBox(lineBox);
  lineCombo->setObjectName("LineCombo");
  // Items are the codes 0 to 4 in order, so the model's LineBox is both the code and the combo
  // index.
  for (int k = 0; k <= 4; ++k) lineCombo->addItem(QString::number(k));
  lineCombo->setCurrentIndex(m.LineBox);
  lineRow->addWidget(lineCombo);
  styles->addWidget(lineBox, 1, 3);
  layout->addLayout(styles);

  auto* tickBox = new QGroupBox("Tick length", d);
  tickBox->setObjectName("TlengthBox");
  auto* tickRow = new QHBoxLayout(tickBox);
  QLineEdit* tl = Edit(tickBox, "TlengthEdit", m.TlengthEdit);
  tickRow->addWidget(tl);
  tickRow->addWidget(Text(tickBox, "TlengthUnit", m.TlengthUnitCaption));
  layout->addWidget(tickBox);

  auto* labelBox = new QGroupBox("Axis Label", d);
  labelBox->setObjectName("AxisLabelBox");
  auto* labelLayout = new QVBoxLayout(labelBox);
  Radio axLbl = MakeRadio(labelBox, "AxLblGrp", "", TAxisS::kAxLblItems);
  QLineEdit* lbl = Edit(labelBox, "LblEdit", m.LblEdit);
  lbl->setMaxLength(134);
  QLabel* lblFontLabel = Text(labelBox, "LblFontLabel", "Label font code");
  QComboBox* labelFont = FontCombo(labelBox, "LabelFontCombo", m.LabelFont);
  labelLayout->addWidget(axLbl.Box);
  labelLayout->addWidget(lbl);
  labelLayout->addWidget(lblFontLabel);
  labelLayout->addWidget(labelFont);
  layout->addWidget(labelBox);

  // Each group paired with its model field through a pointer to member. One table serves three
  // paths: model to widgets in follow, widget to model on click, and all of them again at OK.
  const std::vector<std::pair<Radio, int TAxisS::*>> radios{
      {minGrp, &TAxisS::MinGrp}, {maxGrp, &TAxisS::MaxGrp},     {axTyp, &TAxisS::AxTypBox},
      {axSty, &TAxisS::AxStyBox}, {lNum, &TAxisS::LNumStylBox}, {num, &TAxisS::NumStylBox},
      {tickPos, &TAxisS::TickPosBox}, {numAng, &TAxisS::NumAngBox}, {axLbl, &TAxisS::AxLblGrp}};
  // Every group is reset from the model, so any selection UpdateAxisControls changes is shown, not
  // just the visibility flags.
  auto follow = [=, &m] {
    for (const auto& [r, field] : radios) r.Set(m.*field);
    minEdit->setEnabled(m.MinEditEnabled);
    maxEdit->setEnabled(m.MaxEditEnabled);
    manGrp->setVisible(m.ManGrpVisible);
    nomBox->setVisible(m.NomTicksVisible);
    maxGrp.Box->setVisible(m.MaxGrpVisible);
    maxLabel->setVisible(m.MaxGrpVisible);
    maxEdit->setVisible(m.MaxGrpVisible);
    lNum.Box->setVisible(m.LNumStylVisible);
    num.Box->setVisible(m.NumStylVisible);
    fontBox->setVisible(m.FontBoxVisible);
    lbl->setVisible(m.LabelControlsVisible);
    lblFontLabel->setVisible(m.LabelControlsVisible);
    labelFont->setVisible(m.LabelControlsVisible);
  };
  follow();
  // Every click is the model's at once, so that the refresh after a click of
  // another group shows it still; only the groups that change what is shown
  // refresh.
  for (const auto& [r, field] : radios) {
    // Axis style, tick position and number angle only store the clicked id; they change nothing
    // else that is shown.
    const bool refreshes =
        field != &TAxisS::AxStyBox && field != &TAxisS::TickPosBox && field != &TAxisS::NumAngBox;
    // The binding is copied into a named capture because structured bindings cannot be captured
    // directly before C++20. Storing the id before UpdateAxisControls lets the model decide from
    // the new choice, and a later follow keeps it checked.
    QObject::connect(r.Group, &QButtonGroup::idClicked, d, [&m, follow, field = field, refreshes](int id) {
      m.*field = id;
      if (!refreshes) return;
      RunGuarded([&] { m.UpdateAxisControls(); });
      follow();
    });
  }
  // The groups are written back once more, then every edit and combo, so Accept sees the whole
  // form.
  AddButtons(d, layout, 106, [&, radios] {
    for (const auto& [r, field] : radios) m.*field = r.Index();
    m.MinEdit = ToCp1252(minEdit->text());
    m.MaxEdit = ToCp1252(maxEdit->text());
    m.UnitsPerTickEdit = ToCp1252(upt->text());
    m.TickIntervalsEdit = ToCp1252(ti->text());
    m.NumberingIntervalEdit = ToCp1252(ni->text());
    m.DecimalPlacesEdit = ToCp1252(dp->text());
    m.StartDelayEdit = ToCp1252(sd->text());
    m.NomTicksEdit = ToCp1252(nom->text());
    m.TlengthEdit = ToCp1252(tl->text());
    m.LblEdit = ToCp1252(lbl->text());
    m.LineBox = lineCombo->currentIndex();
    m.NumberFont.ItemIndex = numberFont->currentIndex();
    m.LabelFont.ItemIndex = labelFont->currentIndex();
    return m.Accept();
  });
  return Exec(d);
}

bool RunGraphDialog(Dialog& dialog) {
  // Unlike the axis dialog, the radios are set once here and read back only at OK. The exceptions
  // are the title group, which toggles the title controls, and the units group, which rewrites the
  // position fields.
  auto& m = dynamic_cast<TGraphS&>(dialog);
  QDialog* d = NewDialog("GraphS", TGraphS::kCaption);
  auto* layout = new QVBoxLayout(d);
  auto* pos = new QGroupBox("Current graph position", d);
  pos->setObjectName("PosGroup");
  auto* posGrid = new QGridLayout(pos);
  QLabel* labelA = Text(pos, "LabelA", m.LabelACaption);
  QLabel* labelB = Text(pos, "LabelB", m.LabelBCaption);
  // Order matters: A x, A y, B x, B y match PosEdit[0] to PosEdit[3], and both the units click and
  // OK index them that way.
  std::array<QLineEdit*, 4> edits{Edit(pos, "AxEdit", m.PosEdit[0]), Edit(pos, "AyEdit", m.PosEdit[1]),
                                  Edit(pos, "BxEdit", m.PosEdit[2]), Edit(pos, "ByEdit", m.PosEdit[3])};
  posGrid->addWidget(labelA, 0, 0);
  posGrid->addWidget(edits[0], 0, 1);
  posGrid->addWidget(new QLabel(TGraphS::kLabelYCaption, pos), 0, 2);
  posGrid->addWidget(edits[1], 0, 3);
  posGrid->addWidget(labelB, 1, 0);
  posGrid->addWidget(edits[2], 1, 1);
  posGrid->addWidget(new QLabel(TGraphS::kLabelYCaption, pos), 1, 2);
  posGrid->addWidget(edits[3], 1, 3);
  posGrid->addWidget(new QLabel("(Automatically changes if you draw a graph with the  A and B cursors", pos), 2, 0, 1, 4);
  posGrid->addWidget(new QLabel("in different positions.)", pos), 3, 0, 1, 4);
  layout->addWidget(pos);
  Radio orient = MakeRadio(d, "OrientGrp", "Orientation of Coordinates", TGraphS::kOrientItems);
  Radio autoEq = MakeRadio(d, "AutoEqGrp", "X and Y auto-scaling option", TGraphS::kAutoEqItems);
  Radio dec = MakeRadio(d, "DecGrp", "Decimal style", TGraphS::kDecItems);
  Radio units = MakeRadio(d, "DrawUU", "Drawing Frame Units", TGraphS::kDrawUUItems);
  orient.Set(m.OrientGrp);
  autoEq.Set(m.AutoEqGrp);
  dec.Set(m.DecGrp);
  units.Set(m.DrawUU);
  auto* row = new QHBoxLayout;
  row->addWidget(orient.Box);
  row->addWidget(autoEq.Box);
  row->addWidget(dec.Box);
  row->addWidget(units.Box);
  layout->addLayout(row);
  auto* title = new QGroupBox("Graph title", d);
  title->setObjectName("TitleGroup");
  auto* titleLayout = new QHBoxLayout(title);
  Radio lblGrp = MakeRadio(title, "LblGrp", "", TGraphS::kLblItems);
  lblGrp.Set(m.LblGrp);
  QLineEdit* lbl = Edit(title, "LblEdit", m.LblEdit);
  lbl->setMaxLength(134);
  QLabel* fontLabel = Text(title, "FontLabel", "Font code =");
  QComboBox* font = FontCombo(title, "TitleFontCombo", m.TitleFont);
  titleLayout->addWidget(lblGrp.Box);
  titleLayout->addWidget(lbl);
  titleLayout->addWidget(fontLabel);
  titleLayout->addWidget(font);
  layout->addWidget(title);
  auto followTitle = [=, &m] {
    lbl->setVisible(m.TitleControlsVisible);
    fontLabel->setVisible(m.TitleControlsVisible);
    font->setVisible(m.TitleControlsVisible);
  };
  followTitle();
  // The id is stored before UpdateTitleControls so that the model computes TitleControlsVisible
  // from the new choice.
  QObject::connect(lblGrp.Group, &QButtonGroup::idClicked, d, [&m, followTitle](int id) {
    m.LblGrp = id;
    m.UpdateTitleControls();
    followTitle();
  });
  // A units change makes the model convert the positions. All four edits are then reloaded from
  // the model, which replaces any position typed but not yet accepted, and the A and B labels are
  // refreshed.
  QObject::connect(units.Group, &QButtonGroup::idClicked, d, [&m, edits, labelA, labelB](int id) {
    RunGuarded([&] { m.DrawUUClick(id); });
    for (std::size_t i = 0; i < 4; ++i) edits[i]->setText(FromCp1252(m.PosEdit[i]));
    labelA->setText(FromCp1252(m.LabelACaption));
    labelB->setText(FromCp1252(m.LabelBCaption));
  });
  // The Radios and the edits array are copied into the lambda; the model, title edit and font
  // combo are captured by reference.
  AddButtons(d, layout, 104, [&, orient, autoEq, dec, units, lblGrp, edits] {
    for (std::size_t i = 0; i < 4; ++i) m.PosEdit[i] = ToCp1252(edits[i]->text());
    m.OrientGrp = orient.Index();
    m.AutoEqGrp = autoEq.Index();
    m.DecGrp = dec.Index();
    m.DrawUU = units.Index();
    m.LblGrp = lblGrp.Index();
    m.LblEdit = ToCp1252(lbl->text());
    m.TitleFont.ItemIndex = font->currentIndex();
    return m.Accept();
  });
  return Exec(d);
}

}  // namespace

// The window is created without a parent and handed to the view. The reference cast throws
// std::bad_cast if the form is not a TGrFrm.
std::unique_ptr<FormView> MakeGraphWindow(Form& form) {
  return std::make_unique<GraphWindowView>(dynamic_cast<TGrFrm&>(form), new QMainWindow);
}

// The window factory is registered under "GrFrm" and each dialog runner under its model's class
// name, so a dialog of that class is shown with the matching form.
void InstallGraphWindowForms() {
  RegisterView("GrFrm", &MakeGraphWindow);
  RegisterDialog("TRngDlg", &RunRangeDialog);
  RegisterDialog("TCurNums", &RunCurveNumberDialog);
  RegisterDialog("TCurvS", &RunCurveStyleDialog);
  RegisterDialog("TAxisS", &RunAxisDialog);
  RegisterDialog("TGraphS", &RunGraphDialog);
}

}  // namespace zk::gui
