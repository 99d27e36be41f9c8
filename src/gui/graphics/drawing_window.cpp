/*
 * Qt side of the Drawing window and of its cursor prompt, where the controller decides and the
 * widgets follow. DrawingWindow builds a menu bar from the flat TDrFrm::Menu() table, a row of
 * three status panels, three bold labels and a scroll area holding PaintBox, which paints the
 * controller's current page. Mouse events in PaintBox and keys caught by KeyFilter are handed to
 * TDrFrm, and the controller calls back through DrawingView by way of form_.Screen, which the
 * constructor sets and the destructor clears. Refresh pulls the labels, panels, menu states and
 * paint-box size from the controller after each menu command and before each menu opens.
 * CursorPromptWindow is a small stay-on-top tool window whose OK and Cancel go to TOKFrm.
 */
#include "gui/graphics/drawing_window.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <map>
#include <string>

#include "graphics/blocks.h"
#include "graphics/drawing_dialogs.h"
#include "graphics/drawing_window.h"
#include "graphics/page.h"
#include "gui/form_view.h"
#include "gui/guarded.h"
#include "gui/qt_text.h"
#include "platform/runtime_error.h"

namespace zk::gui {

// The QImage wraps the MonoImage's bytes without copying them, so the source must outlive it. In
// paintEvent the stretched image is a local that lives until drawing ends. Bit 0 paints black and
// bit 1 white. An empty image gives a null QImage.
QImage WrapMonoImage(const MonoImage& image) {
  if (image.Empty()) return {};
  QImage q(image.Data(), image.Width(), image.Height(), image.BytesPerRow(), QImage::Format_Mono);
  q.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  return q;
}

namespace {

// Turns the controller's overlay lines into QPainter lines drawn with whatever pen and composition
// mode the painter has at the time.
class PainterOverlay : public OverlayCanvas {
 public:
  explicit PainterOverlay(QPainter& p) : p_(p) {}
  void Line(int x1, int y1, int x2, int y2) override { p_.drawLine(x1, y1, x2, y2); }

 private:
  QPainter& p_;
};

// PB1: shows the image in use, or its reduced form while zoomed out.
class PaintBox : public QWidget {
 public:
  // Opaque painting is safe because paintEvent fills the exposed area itself. NoFocus keeps the
  // keyboard on the scroll area, where KeyFilter listens.
  explicit PaintBox(TDrFrm& form) : form_(form) {
    setObjectName("PB1");
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    const QRect exposed = e->rect();
    p.fillRect(exposed, palette().window());
    if (DrawingWindowClosed) return;
    const MonoImage& current = DrawDoc.CurrentScreen();
    if (current.Empty()) return;
    // Zoomed out, the page is stretched to ZoomRect's right and bottom edges, and no cursor marks
    // are drawn.
    if (ZoomedOut) {
      const PixelRect r = form_.ZoomRect();
      const MonoImage stretched = StretchKeepingBlack(current, r.Right, r.Bottom);
      const QImage q = WrapMonoImage(stretched);
      if (!q.isNull()) p.drawImage(exposed.topLeft(), q, exposed);
      return;
    }
    const QImage q = WrapMonoImage(current);
    // Unzoomed, the page is drawn only when it matches the widget's size exactly, which
    // FitPaintBox sets. On a mismatch only the background shows until the next fit.
    if (q.isNull() || q.width() != width() || q.height() != height()) return;
    p.drawImage(exposed.topLeft(), q, exposed);
    // Marks that stay visible over black: drawn inverting.
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    p.setPen(QPen(Qt::black, 1));
    PainterOverlay overlay(p);
    DrawCursorMarks(overlay);
  }
  void mousePressEvent(QMouseEvent* e) override {
    const MouseButton b = ButtonOf(e->button());
    // B only for Shift alone with the left button alone: Ctrl+Shift moves A.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    // For example, Ctrl+Shift with left gives mods == Ctrl|Shift, so shiftOnly is false. Shift
    // with left and right held together is false too. Keypad and group-switch bits are ignored.
    const bool shiftOnly = mods == Qt::ShiftModifier && e->buttons() == Qt::LeftButton;
    const QPoint at = e->position().toPoint();
    RunGuarded([&] { form_.PB1MouseDown(b, shiftOnly, at.x(), at.y()); });
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    const bool left = e->buttons() & Qt::LeftButton;
    const QPoint at = e->position().toPoint();
    RunGuarded([&] { form_.PB1MouseMove(left, at.x(), at.y()); });
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    const MouseButton b = ButtonOf(e->button());
    RunGuarded([&] { form_.PB1MouseUp(b); });
  }

 private:
  // Any button other than left or right, for instance a side button, is reported as Middle.
  static MouseButton ButtonOf(Qt::MouseButton b) {
    return b == Qt::LeftButton ? MouseButton::Left : b == Qt::RightButton ? MouseButton::Right : MouseButton::Middle;
  }
  TDrFrm& form_;
};

// Letter keys map whatever modifiers are held, so Ctrl+C outside text entry still arrives as C.
// Return and keypad Enter both become Enter.
DrawingKey KeyOf(int key) {
  switch (key) {
    case Qt::Key_Left: return DrawingKey::Left;
    case Qt::Key_Right: return DrawingKey::Right;
    case Qt::Key_Up: return DrawingKey::Up;
    case Qt::Key_Down: return DrawingKey::Down;
    case Qt::Key_Home: return DrawingKey::Home;
    case Qt::Key_PageUp: return DrawingKey::PageUp;
    case Qt::Key_End: return DrawingKey::End;
    case Qt::Key_PageDown: return DrawingKey::PageDown;
    case Qt::Key_Backspace: return DrawingKey::Backspace;
    case Qt::Key_Return:
    case Qt::Key_Enter: return DrawingKey::Enter;
    case Qt::Key_Delete: return DrawingKey::Delete;
    case Qt::Key_Escape: return DrawingKey::Escape;
    case Qt::Key_C: return DrawingKey::C;
    case Qt::Key_D: return DrawingKey::D;
    case Qt::Key_E: return DrawingKey::E;
    case Qt::Key_F: return DrawingKey::F;
    case Qt::Key_V: return DrawingKey::V;
    default: return DrawingKey::Other;
  }
}

class DrawingWindow;

// Takes the window's keys before the scroll area would scroll with them.
class KeyFilter : public QObject {
 public:
  KeyFilter(TDrFrm& form, QObject* parent) : QObject(parent), form_(form) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TDrFrm& form_;
};

class DrawingWindow : public QtFormView, public DrawingView {
 public:
  // The widgets are all built before form_.Screen points here and Refresh runs, because the
  // controller's callbacks and Refresh use panels_, labels_, sb_ and pb_.
  DrawingWindow(TDrFrm& form, QMainWindow* window) : QtFormView(form, window), form_(form), window_(window) {
    window->setWindowTitle(FromCp1252(form.Caption()));
    BuildMenu();
    auto* central = new QWidget(window);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* status = new QWidget(central);
    status->setObjectName("StatusBar");
    auto* statusRow = new QHBoxLayout(status);
    statusRow->setContentsMargins(2, 1, 2, 1);
    for (int i = 0; i < 3; ++i) {
      panels_[i] = new QLabel(status);
      panels_[i]->setObjectName(QString("Panel%1").arg(i));
      panels_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      QFont mono("Liberation Mono");
      mono.setPixelSize(13);
      panels_[i]->setFont(mono);
      if (i < 2) panels_[i]->setMinimumWidth(200);  // wider where the font needs it
      statusRow->addWidget(panels_[i], i < 2 ? 0 : 1);
    }
    column->addWidget(status);

    auto* labels = new QWidget(central);
    auto* labelRow = new QHBoxLayout(labels);
    labelRow->setContentsMargins(4, 0, 4, 0);
    const char* names[3] = {"Label1", "Label2", "Label3"};
    for (int i = 0; i < 3; ++i) {
      labels_[i] = new QLabel(labels);
      labels_[i]->setObjectName(names[i]);
      QFont f(i == 2 ? "Liberation Mono" : "Liberation Sans");
      f.setPixelSize(16);
      f.setBold(true);
      labels_[i]->setFont(f);
      labels_[i]->setMinimumWidth(i == 2 ? 130 : 160);
      labelRow->addWidget(labels_[i]);
    }
    labelRow->addStretch(1);
    column->addWidget(labels);

    // The scroll area takes the keyboard focus. Because it does not resize its widget, PaintBox
    // keeps the fixed size FitPaintBox gives it and the scroll bars follow that size.
    sb_ = new QScrollArea(central);
    sb_->setObjectName("SB");
    sb_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    sb_->setFocusPolicy(Qt::StrongFocus);
    pb_ = new PaintBox(form);
    sb_->setWidget(pb_);
    sb_->setWidgetResizable(false);
    column->addWidget(sb_, 1);
    window->setCentralWidget(central);

    // Owned by the window. It is installed on the window for activation events, which it accepts
    // only from its parent. It is installed on the scroll area and its viewport for keys.
    auto* filter = new KeyFilter(form, window);
    window->installEventFilter(filter);
    sb_->installEventFilter(filter);
    sb_->viewport()->installEventFilter(filter);
    window->resize(860, 900);
    form_.Screen = this;
    SetReturnKeyboardToDrawing([this] { TakeKeyboard(); });
    Refresh();
  }
  ~DrawingWindow() override {
    // The pointer and the keyboard callback are cleared only while they still belong to this view,
    // so a newer DrawingWindow's registration survives this one's deletion.
    if (form_.Screen == this) {
      form_.Screen = nullptr;
      SetReturnKeyboardToDrawing(nullptr);
    }
  }

  void Refresh() override {
    if (!window_) return;
    for (int i = 0; i < 3; ++i) labels_[i]->setText(FromCp1252(i == 0 ? form_.Label1 : i == 1 ? form_.Label2 : form_.Label3));
    panels_[0]->setText(FromCp1252(form_.StatusPanel0));
    panels_[1]->setText(FromCp1252(form_.StatusPanel1));
    panels_[2]->setText(FromCp1252(form_.StatusPanel2));
    for (auto& [name, action] : actions_) {
      action->setEnabled(form_.ItemEnabled(name));
      if (action->isCheckable()) action->setChecked(form_.ItemChecked(name));
    }
    // SetLandscape1 is the only item whose caption comes from the controller on every refresh.
    if (auto it = actions_.find("SetLandscape1"); it != actions_.end())
      it->second->setText(FromCp1252(form_.SetLandscape1Caption));
    FitPaintBox();
  }

  // DrawingView
  void RepaintPage() override {
    if (!pb_) return;
    // Only the page: a freehand stroke repaints a thousand times a second.
    FitPaintBox();
    pb_->update();
  }
  void KeepVisible(int x, int y) override {
    if (sb_) sb_->ensureVisible(x, y, 20, 20);
  }
  void SetCrossCursor(bool cross) override {
    if (!pb_) return;
    if (cross)
      pb_->setCursor(Qt::CrossCursor);
    else
      pb_->unsetCursor();
  }
  // Raising and activating alone is not enough: focus has to land on the scroll area, since that
  // is where KeyFilter receives the keys.
  void TakeKeyboard() override {
    if (!window_) return;
    BringToFront(window_);
    sb_->setFocus();
  }

  QScrollArea* ScrollBox() const { return sb_; }

 protected:
  void FitPaintBox() {
    form_.ScrollBoxHeight = sb_->height();
    // Each side is at least one pixel, and setFixedSize is called only on a change. The scroll box
    // height is handed to the controller before the sizes are read.
    const QSize size(std::max(1, form_.PaintBoxWidth()), std::max(1, form_.PaintBoxHeight()));
    if (pb_->size() != size) pb_->setFixedSize(size);
  }

 private:
  // The table is flat, and Level gives the depth. An entry with no handler whose next entry is
  // deeper becomes a menu, and menus[] remembers the latest menu at each of the three levels. For
  // example, a level-0 entry followed by a level-1 entry becomes a menu-bar menu, and the level-1
  // entry is added to menus[0]. Every other entry becomes an action that runs the named item,
  // guarded, and then refreshes.
  void BuildMenu() {
    QMenuBar* bar = window_->menuBar();
    bar->setObjectName("MainMenu1");
    QMenu* menus[3] = {nullptr, nullptr, nullptr};
    for (const DrawingMenuItem& item : TDrFrm::Menu()) {
      const QString caption = FromCp1252(item.Caption);
      const bool isMenu = item.Handler == nullptr && HasChildren(&item);
      QAction* action = nullptr;
      if (isMenu) {
        QMenu* m = item.Level == 0 ? bar->addMenu(caption) : menus[item.Level - 1]->addMenu(caption);
        m->setObjectName(item.Name);
        menus[item.Level] = m;
        action = m->menuAction();
        QObject::connect(m, &QMenu::aboutToShow, m, [this] { Refresh(); });
      } else {
        action = item.Level == 0 ? bar->addAction(caption) : menus[item.Level - 1]->addAction(caption);
        if (item.Shortcut[0]) {
          action->setShortcut(QKeySequence(item.Shortcut));
          action->setShortcutContext(Qt::WindowShortcut);
        }
        const std::string name = item.Name;
        if (name == "Zoom1" || name == "WindowsPrintMode1" || name == "PCLPrintingMode1") action->setCheckable(true);
        QObject::connect(action, &QAction::triggered, action, Guarded([this, name] {
                           form_.RunMenuItem(name);
                           Refresh();
                         }));
      }
      action->setObjectName(item.Name);
      actions_[item.Name] = action;
    }
  }
  // item must point into Menu()'s own storage for this pointer comparison to hold. The last entry
  // never has children.
  static bool HasChildren(const DrawingMenuItem* item) {
    const auto& menu = TDrFrm::Menu();
    const DrawingMenuItem* next = item + 1;
    return next < menu.data() + menu.size() && next->Level > item->Level;
  }

  TDrFrm& form_;
  QPointer<QMainWindow> window_;
  QLabel* panels_[3] = {};
  QLabel* labels_[3] = {};
  QScrollArea* sb_ = nullptr;
  QPointer<PaintBox> pb_;
  std::map<std::string, QAction*> actions_;
};

bool KeyFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::WindowDeactivate && watched == parent()) form_.FocusLost();
  if (event->type() == QEvent::WindowActivate && watched == parent()) RunGuarded([this] { form_.FormActivate(); });
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  auto* k = static_cast<QKeyEvent*>(event);
  const Qt::KeyboardModifiers mods = k->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
  const bool alt = mods & Qt::AltModifier;
  const bool shiftOnly = mods == Qt::ShiftModifier;
  const DrawingKey key = KeyOf(k->key());
  // Returning false with Alt held lets Qt's menu mnemonics have the key.
  if (alt) return false;  // the menu's mnemonics
  bool handled = false;
  RunGuarded([&] {
    if (TextEntryMode && !ZoomedOut) {
      if (key == DrawingKey::Backspace || key == DrawingKey::Enter || key == DrawingKey::Delete) {
        form_.FormKeyDown(key, shiftOnly, false);
        handled = true;
        return;
      }
      int byte = -1;
      // Ctrl+letter becomes a control byte, for example Ctrl+C gives 'C' - 'A' + 1 = 3. Other text
      // is passed on only if it converts to a single Cp1252 byte. Escape is kept out so that it
      // goes to FormKeyDown.
      if ((mods & Qt::ControlModifier) && k->key() >= Qt::Key_A && k->key() <= Qt::Key_Z)
        byte = k->key() - Qt::Key_A + 1;
      else if (!k->text().isEmpty() && key != DrawingKey::Escape) {
        const std::string b = ToCp1252(k->text());
        if (b.size() == 1) byte = static_cast<unsigned char>(b[0]);
      }
      if (byte >= 0) {
        form_.FormKeyPress(static_cast<std::uint8_t>(byte));
        handled = true;
      } else if (key != DrawingKey::Other) {
        form_.FormKeyDown(key, shiftOnly, false);  // the arrow keys only repaint
        handled = true;
      }
      return;
    }
    // Outside text entry, keys KeyOf does not know are left to Qt, so the scroll area may still
    // act on them.
    if (key == DrawingKey::Other) return;
    form_.FormKeyDown(key, shiftOnly, false);
    handled = true;
  });
  return handled;
}

// The cursor prompt: on top, shown without taking the keyboard.
class CursorPromptWindow : public QtFormView {
 public:
  CursorPromptWindow(TOKFrm& form, QWidget* w) : QtFormView(form, w), form_(form) {
    // A tool window that stays on top, with only a title and a close box. WA_ShowWithoutActivating
    // makes QtFormView::SetVisible only raise it, and the buttons take no focus, so the keyboard
    // stays with the Drawing window.
    w->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                      Qt::WindowCloseButtonHint);
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setWindowTitle(FromCp1252(form.Caption()));
    auto* col = new QVBoxLayout(w);
    label_ = new QLabel(w);
    label_->setObjectName("Label1");
    col->addWidget(label_);
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton("OK", w);
    ok->setObjectName("Button1");
    auto* cancel = new QPushButton("Cancel", w);
    cancel->setObjectName("Button2");
    for (QPushButton* b : {ok, cancel}) {
      b->setFocusPolicy(Qt::NoFocus);
      row->addWidget(b);
    }
    col->addLayout(row);
    QObject::connect(ok, &QPushButton::clicked, ok, Guarded([this] { form_.Button1Click(); }));
    QObject::connect(cancel, &QPushButton::clicked, cancel, Guarded([this] { form_.Button2Click(); }));
    w->move(20, 120);
  }
  // Only the label follows the controller; the caption is set once in the constructor.
  void Refresh() override { label_->setText(FromCp1252(form_.Label1)); }

 private:
  TOKFrm& form_;
  QLabel* label_;
};

}  // namespace

std::unique_ptr<FormView> MakeDrawingWindow(Form& form) {
  // Each factory returns nullptr when the form is of another type. The top-level widget is created
  // without a parent, and QtFormView hides it and deletes it later.
  auto* dr = dynamic_cast<TDrFrm*>(&form);
  if (!dr) return nullptr;
  return std::make_unique<DrawingWindow>(*dr, new QMainWindow);
}

std::unique_ptr<FormView> MakeCursorPromptWindow(Form& form) {
  auto* ok = dynamic_cast<TOKFrm*>(&form);
  if (!ok) return nullptr;
  return std::make_unique<CursorPromptWindow>(*ok, new QWidget);
}

}  // namespace zk::gui
