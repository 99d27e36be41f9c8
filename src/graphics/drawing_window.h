// The Drawing window's controller: the page view's state (caption, mode labels,
// status panels, zoom, check marks and enabled items), its life (one form for
// the run: a close frees the page and hides the view, a creation builds a
// blank page again), the cursor keys, the mouse and the modes, and the menu
// commands. The Qt view only shows this state and forwards input.
//
// How it is used:
// - DrFrm exists for the whole run once the main block created it; closing it
//   runs FormClose (page freed, DrawingWindowClosed 1, GRLFileName empty) and
//   EnsureDrawingWindow() runs FormCreate on it again.
// - Label1 and Label2 are derived from the mode flags each time they change, so
//   no call can leave them stale.
// - Input arrives Qt-free: HandleDrawingKey with a DrawingKey, FormKeyPress with
//   one Windows-1252 byte, the mouse in integer pixels of the paint box.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/drawing_state.h"
#include "graphics/page.h"
#include "platform/close_vote.h"
#include "platform/form.h"

namespace zk {

// What the Qt view does on the controller's behalf; null when headless.
class DrawingView {
 public:
  virtual ~DrawingView() = default;
  // Schedules a repaint of the paint box (coalesced).
  virtual void RepaintPage() = 0;
  // Scrolls so that pixel (x, y) of the image in use is visible.
  virtual void KeepVisible(int /*x*/, int /*y*/) {}
  // The cross-hair (freehand) or the default mouse cursor.
  virtual void SetCrossCursor(bool /*cross*/) {}
  // The keyboard back to the window after a guide window was shown.
  virtual void TakeKeyboard() {}
};

// The keys the window acts on; every other key is Other.
enum class DrawingKey {
  Other,
  Left, Right, Up, Down, Home, PageUp, End, PageDown,
  Backspace, Enter, Delete, Escape,
  C, D, E, F, V,
};

enum class MouseButton { Left, Right, Middle };

// The window's switching to its neighbours, filled by the shell.
struct DrawingWindowLinks {
  std::function<void()> ShowGraphDefinitions;
  std::function<void()> ShowWorksheet;
  std::function<void()> ShowBatchWindow;
  std::function<void()> RunImmediate;
  std::function<void()> ShowTutorial;
};

// One item of the window's menu.
struct DrawingMenuItem;

class TDrFrm : public Form, public DrawingWindowEvents {
 public:
  TDrFrm();
  ~TDrFrm() override;

  // --- Life ------------------------------------------------------------------------
  void FormCreate();
  // The window became active: the print mode's check marks follow PrintMode.
  void FormActivate();
  // The close question as a vote: its Commit gives up the unsaved drawing.
  CloseVote DrawingCloseQuery();
  // Also where a close from the main bar ends.
  void RunCloseEffects();
  // Before a script run that a person started: the typing ends, a waiting
  // cursor prompt (arc, arrowhead) and a block command are cancelled, and with
  // resetAll every mode is reset as Esc does.
  void LeaveInteractiveStates(bool resetAll);

  // --- What the view shows ------------------------------------------------------------
  std::string Label1, Label2, Label3;
  std::string StatusPanel0 = "F= 3(11)   L= 2   AT=   0.0   P= 3";
  std::string StatusPanel1 = "A:  X=         Y=      ";
  std::string StatusPanel2 = "B:  X=         Y=      ";
  std::string SetLandscape1Caption = "Set Landscape";
  // Size of the paint box: the image in use, or the zoomed-out rectangle.
  int PaintBoxWidth() const;
  int PaintBoxHeight() const;
  // The scroll box's height in pixels (the view keeps it current).
  int ScrollBoxHeight = 0;
  // The zoomed-out rectangle for the scroll box's height and the orientation.
  PixelRect ZoomRect() const;
  bool ItemEnabled(std::string_view name) const;
  bool ItemChecked(std::string_view name) const;
  static const std::vector<DrawingMenuItem>& Menu();
  void RunMenuItem(std::string_view name);

  DrawingView* Screen = nullptr;
  DrawingWindowLinks Links;
  int RepaintCount = 0;  // RefreshDrawing calls (tests)

  // --- DrawingWindowEvents ------------------------------------------------------------
  void ShowACursorPanel() override;
  void ShowBCursorPanel() override;
  void ShowDrawParamsPanel() override;
  void RefreshDrawing() override;
  void UpdateDrawingCaption(bool showName) override;
  void ResizePaintBox(int width, int height) override;
  void SetGridLabel(const std::string& text) override;

  // --- Zoom ------------------------------------------------------------------------------
  void Zoom1Click();

  // --- Keys, mouse and modes -----------------------------------------------------------------
  void FormKeyDown(DrawingKey key, bool shiftOnly, bool alt);
  void HandleDrawingKey(DrawingKey key, bool shiftOnly);
  void FormKeyPress(std::uint8_t c);
  // shiftOnly: Shift held with the left button and nothing else.
  void PB1MouseDown(MouseButton button, bool shiftOnly, int x, int y);
  void PB1MouseMove(bool leftHeld, int x, int y);
  void PB1MouseUp(MouseButton button);
  // The window lost the keyboard and the mouse.
  void FocusLost();

  void SetDrawMode();
  void SetEraseMode();
  void SetFreehandMode();
  void ResetDrawState();
  void LeaveFreehandMode();
  void EnterVernierMode();
  void EnterCharMode();
  void ResetAll();
  void BeginTextEntry();
  // Enter's effect: the text ends, the typing position is given up.
  void EndTextEntry();

  void MoveACursorBy(double dx, double dy);
  void MoveBCursorBy(double dx, double dy);
  void MoveCursorsBy(bool shiftOnly, double dx, double dy);

  // --- Menu commands --------------------------------------------------------------------------
  void Open1Click();
  void Save1Click();
  void Print1Click();
  void PCLPrintingMode1Click();
  void WindowsPrintMode1Click();
  void w1Click();
  void Block1Click();
  void ShowchangeWindowsprintdotsin1Click();
  void Copyblock1Click();
  void Moveblock1Click();
  void FontCode1Click();
  void LineCode1Click();
  void Angleoftext1Click();
  void PointSizeCode1Click();
  void SetLandscape1Click();
  void Line1Click();
  void Dashedline1Click();
  void Intermittentline1Click();
  void Graph1Click();
  void Arrowhead1Click();
  void Rectangle1Click();
  void CircleArc1Click();
  void Node1Click();
  void Text1Click();
  void Acursor1Click();
  void Bcursor1Click();
  void Graphdefinitions1Click();
  void Dataworksheet1Click();
  void ShowRunZKS1Click();
  void RunImmediateFile1Click();
  void Drawmode1Click() { SetDrawMode(); }
  void Erasemode1Click() { SetEraseMode(); }
  void Verniermode1Click() { EnterVernierMode(); }
  void Charmode1Click() { EnterCharMode(); }
  void FreehanddrawingF1Click() { SetFreehandMode(); }
  void ResetallEsc1Click() { ResetAll(); }
  void Contents1Click();
  void TopicSearch1Click();
  void TutorialHints1Click();
  void PlaceSymbol(std::uint8_t shape);
  void Plus1Click() { PlaceSymbol(0); }
  void X1Click() { PlaceSymbol(1); }
  void Horizontalbar1Click() { PlaceSymbol(2); }
  void Verticalbar1Click() { PlaceSymbol(3); }
  void Circle1Click() { PlaceSymbol(4); }
  void Diamond1Click() { PlaceSymbol(5); }
  void Square1Click() { PlaceSymbol(6); }
  void Triangle1Click() { PlaceSymbol(7); }
  void Circle2Click() { PlaceSymbol(8); }
  void Diamond2Click() { PlaceSymbol(9); }
  void Square2Click() { PlaceSymbol(10); }
  void Triangle2Click() { PlaceSymbol(11); }

 protected:
  bool FormCloseQuery() override;
  CloseAction FormClose() override;

 private:
  void ApplyPenMode(std::uint8_t penDownOnMove, std::uint8_t penDraw, bool freehand);
  // True, with a beep, while a block command waits for its boxes.
  bool RefusedDuringBlockCommand();
  void UpdateLabels();
  void ResetWindowModes();
  // A command that changes what the typing position refers to ends the typing
  // and gives up a pending circle or arrowhead first.
  void LeavePageDependentModes();
  InchPoint SnappedClick(int x, int y) const;
};

extern TDrFrm* DrFrm;

// 0 at start; 1 while the zoomed-out view is shown.
extern std::uint8_t ZoomedOut;
// 0 while a circle or arc waits for its prompt; then A cannot be moved.
extern std::uint8_t CursorAMovable;

struct DrawingMenuItem {
  int Level;            // 0 a menu of the bar, 1 its item, 2 an item of a submenu
  const char* Name;     // component name, "File1"
  const char* Caption;  // "&Open GRL"
  int HelpContext;      // 0 none
  const char* Shortcut; // "F5" or empty
  void (TDrFrm::*Handler)();  // null for a menu or submenu
};

// DrFrm, created again first when it was closed; null before the main block
// made it.
TDrFrm* EnsureDrawingWindow();

// The stroke-font rows of the font-code lists and the Windows slots that are
// defined, as the combo boxes of the dialogs show them.
struct FontCodeList {
  std::vector<std::string> Items;
  int ItemIndex = -1;  // -1: nothing selected
};
void FillFontCodeCombo(FontCodeList& combo, std::int16_t code);
// The code of the selection; false (code unchanged) when nothing is selected.
bool ReadFontCodeCombo(const FontCodeList& combo, std::int16_t& code);
// "  3  (11)": the stroke-font entry of a code -2..9.
std::string StrokeFontEntry(int code);

// n right-aligned with blanks in at least width characters.
std::string IntToStrWidth(int n, int width);

// The drawn width of a text in inches, and in character sizes.
double TextWidthInches(std::string_view text);
double TextWidthInChars(std::string_view text);

// The modes and the window's own flags back to their start-up values (tests).
void ResetDrawingWindowForTests();

}  // namespace zk
