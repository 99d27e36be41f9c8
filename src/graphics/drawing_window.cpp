/*
 * Controller state for the Drawing window: label and status-panel strings built from the global
 * drawing flags, a zoom rectangle, and the close vote. FormCreate makes the object the global
 * DrFrm and installs it as the event target, the reset-draw-state hook and the text-mode listener.
 * The destructor removes those only when this object is still DrFrm. A close runs FormCloseQuery,
 * which passes DrawingCloseQuery's vote to DecideClose, then FormClose, which frees the page and
 * only hides the form so DrFrm survives for EnsureDrawingWindow. Free helpers build and read the
 * font-code combo lists and measure text width.
 */
#include "graphics/drawing_window.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "data/batch_state.h"
#include "data/log_access.h"
#include "data/number_format.h"
#include "graphics/blocks.h"
#include "graphics/drawing_dialogs.h"
#include "graphics/graph_defs.h"
#include "graphics/grl_file.h"
#include "graphics/printing.h"
#include "graphics/shapes.h"
#include "graphics/system_fonts.h"
#include "graphics/text_engine.h"
#include "platform/file_services.h"
#include "platform/numbers.h"
#include "platform/ui.h"

namespace zk {

TDrFrm* DrFrm = nullptr;
std::uint8_t ZoomedOut = 0;
std::uint8_t CursorAMovable = 1;

namespace {

const char* const kCloseQuestion = "Closing window --- Image has been changed--SAVE?";

// Installed as the reset hook by FormCreate; with no window it resets the pen globals itself.
void ResetDrawStateThroughWindow() {
  if (DrFrm)
    DrFrm->ResetDrawState();
  else {
    PenDownOnMove = 0;
    PenDraw = 1;
    FreehandMode = 0;
    SetScreenPenColor(1);
  }
}

// Label3 follows the indicator only while a window exists; otherwise the label is dropped.
void FollowTextModeIndicator(const std::string& label) {
  if (!DrFrm) return;
  DrFrm->Label3 = label;
  DrFrm->RefreshView();
}

// Writes `text` (cut or padded to `width`) at 1-based `position` of `line`.
void PutField(std::string& line, int position, int width, std::string_view text) {
  // The line's length never changes: the text is cut or padded to exactly `width`. For example,
  // position 8 and width 6 overwrite 0-based characters 7..12. `position - 1` must not pass the
  // line's end.
  std::string field(text.substr(0, static_cast<std::size_t>(width)));
  field.resize(static_cast<std::size_t>(width), ' ');
  line.replace(static_cast<std::size_t>(position - 1), static_cast<std::size_t>(width), field);
}

// Cursor coordinates are held in inches. In mm mode they are scaled by 25.4 and shown with 2
// decimals, otherwise with 3, for example 1.5 in becomes 38.10. The fields at 8 and 18 sit after
// the "X=" and "Y=" of the panel templates.
void PutCursorFields(std::string& panel, const InchPoint& p) {
  const bool mm = MmUnits != 0;
  const double f = mm ? 25.4 : 1.0;
  const int decimals = mm ? 2 : 3;
  PutField(panel, 8, 6, FormatNumber(6, decimals, p.x * f));
  PutField(panel, 18, 6, FormatNumber(6, decimals, p.y * f));
}

}  // namespace

// For example, (3, 2) gives " 3". The result is capped at 15 characters.
std::string IntToStrWidth(int n, int width) {
  std::string s = std::to_string(n);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
  if (s.size() > 15) s.resize(15);
  return s;
}

// Stroke-font characters are each CharSize inches wide. A system-font width is divided by 300,
// taking it as dots at 300 per inch.
double TextWidthInches(std::string_view text) {
  if (StrokeFontMode) return static_cast<double>(text.size()) * CharSize;
  const TextBitmap& b = DrawDoc.PageTextBitmap;
  return SystemFontTextWidth({b.FontName, b.FontStyle, b.FontHeight}, text) / 300.0;
}

double TextWidthInChars(std::string_view text) {
  // `!(CharSize > 0)` also catches NaN, so zero, negative or NaN sizes give 0 instead of a
  // division.
  if (!(CharSize > 0)) return 0;
  return TextWidthInches(text) / CharSize;
}

std::string StrokeFontEntry(int code) {
  static constexpr std::array<const char*, 12> kEntries{
      "-2  (  7)", "-1  (  7)", "  0  (  9)", "  1  (  9)", "  2  (11)", "  3  (11)",
      "  4  (14)", "  5  (14)", "  6  (20)", "  7  (20)", "  8  (29)", "  9  (29)"};
  // Codes outside the stroke range give an empty string. Code -2 maps to index 0.
  if (!IsStrokeFontCode(code)) return {};
  return kEntries[static_cast<std::size_t>(code + 2)];
}

// The first 12 rows are always the stroke codes -2..9. Then each defined slot k adds one row
// lettered 64 + k ('A' for k = 1), and empty slots are skipped. Row positions therefore don't
// follow k, which is why the selection is found by letter. A code above 100 selects the row whose
// letter is code - 36 (101 gives 'A'). A stroke code selects row code + 2. Any other code leaves
// nothing selected.
void FillFontCodeCombo(FontCodeList& combo, std::int16_t code) {
  combo.Items.clear();
  for (int c = -2; c <= 9; ++c) combo.Items.push_back(StrokeFontEntry(c));
  for (int k = 1; k <= kFontSlots; ++k) {
    const WinFontSlot& slot = GraphDefs.Slot(k);
    if (slot.FontName.Str().empty()) continue;
    combo.Items.push_back(std::string(1, static_cast<char>(64 + k)) + "  (" +
                          std::to_string(slot.PointSize) + ")");
  }
  combo.ItemIndex = -1;
  if (code > 100) {
    const char letter = static_cast<char>(code - 36);
    for (std::size_t i = 12; i < combo.Items.size(); ++i)
      if (combo.Items[i][0] == letter) combo.ItemIndex = static_cast<int>(i);
  } else if (IsStrokeFontCode(code)) {
    combo.ItemIndex = code + 2;
  }
}

// Reverses FillFontCodeCombo: a letter row gives its letter + 36 ('A' gives 101), and a stroke row
// i gives i - 2.
bool ReadFontCodeCombo(const FontCodeList& combo, std::int16_t& code) {
  const int i = combo.ItemIndex;
  if (i < 0 || i >= static_cast<int>(combo.Items.size())) return false;
  if (i >= 12)
    code = static_cast<std::int16_t>(static_cast<unsigned char>(combo.Items[static_cast<std::size_t>(i)][0]) + 36);
  else
    code = static_cast<std::int16_t>(i - 2);
  return true;
}

// --- The window ---------------------------------------------------------------------

TDrFrm::TDrFrm() : Form("DrFrm", "Drawing") {}

// Another window that took over DrFrm keeps its hooks.
TDrFrm::~TDrFrm() {
  // The view lets go of this window's fields when it goes: it must go while
  // they still exist, not later in the base class.
  SetView(nullptr);
  if (DrFrm == this) {
    SetDrawingWindowEvents(nullptr);
    SetResetDrawStateHook(nullptr);
    SetTextModeIndicatorListener(nullptr);
    DrFrm = nullptr;
  }
}

// Shared by FormCreate and RunCloseEffects, so every new or closed page starts from the same mode
// flags.
void TDrFrm::ResetWindowModes() {
  if (BlockCommandActive()) CancelBlockCommand();
  CancelCursorPrompt();
  ZoomedOut = 0;
  TextEntryMode = 0;
  CursorAMovable = 1;
  BlockPlacing = 0;
  FreehandPenDown = 0;
  FreehandMode = 0;
  VernierMode = 0;
  CharGridMode = 0;
  if (Screen) Screen->SetCrossCursor(false);
}

void TDrFrm::FormCreate() {
  // Registration comes first, so this window is DrFrm and the event target before the page is
  // built and the panels are filled.
  DrFrm = this;
  SetDrawingWindowEvents(this);
  SetResetDrawStateHook(&ResetDrawStateThroughWindow);
  SetTextModeIndicatorListener(&FollowTextModeIndicator);
  ResetWindowModes();
  CreateDrawingDocument();
  BlankTextModeIndicator();
  Label3 = TextModeLabel;
  SetCaption("Drawing");
  SetLandscape1Caption = Landscape ? "Set Portrait" : "Set Landscape";
  UpdateLabels();
  ShowDrawParamsPanel();
  ShowACursorPanel();
  ShowBCursorPanel();
  RefreshDrawing();
}

void TDrFrm::FormActivate() {
  SetPrintModeChecks();
  RefreshView();
}

TDrFrm* EnsureDrawingWindow() {
  // Only a closed window is rebuilt. Before the main block creates it, this stays null.
  if (DrFrm && DrawingWindowClosed) {
    DrFrm->FormCreate();
    DrFrm->Show();
  }
  return DrFrm;
}

// The order of checks matters. A running print always refuses. An unchanged drawing agrees without
// asking. A batch statement agrees and logs the loss only on commit. Only then is the person
// asked.
CloseVote TDrFrm::DrawingCloseQuery() {
  if (Printing) return CloseVote::Refuse();
  if (!DrawingModified) return CloseVote::Agree();
  // A statement asks nothing; the drawing it gives up is named once the close goes ahead.
  if (BatchStatementRunning) return CloseVote::Agree([] { LogDiscardedData("the drawing"); });
  switch (AskYesNoCancel(kCloseQuestion)) {
    case Answer::Cancel:
      return CloseVote::Refuse();
    case Answer::No:
      // Given up only once every window asked agrees.
      return CloseVote::Agree([] { DrawingModified = 0; });
    case Answer::Yes:
      break;
  }
  SetWindowState(WindowState::Maximized);
  Show();
  // Only a drawing that reached its file may be freed.
  if (SaveGRLAs() != GrlSaveOutcome::Saved) {
    DrawingModified = 1;
    return CloseVote::Refuse();
  }
  return CloseVote::Agree();
}

bool TDrFrm::FormCloseQuery() {
  return DecideClose([this] { return DrawingCloseQuery(); });
}

void TDrFrm::RunCloseEffects() {
  // A second close, or one after the window is already closed, changes nothing.
  if (DrawingWindowClosed) return;
  ResetWindowModes();
  CloseDrawingDocument();
  GRLFileName.clear();
  BlankTextModeIndicator();
  UpdateLabels();
}

void TDrFrm::LeaveInteractiveStates(bool resetAll) {
  // Nothing is left to cancel in a closed window.
  if (DrawingWindowClosed) return;
  LeavePageDependentModes();
  if (BlockCommandActive()) CancelBlockCommand();
  if (resetAll) ResetAll();
}

CloseAction TDrFrm::FormClose() {
  RunCloseEffects();
  // Hidden, not destroyed, so DrFrm stays valid for EnsureDrawingWindow.
  return CloseAction::Hide;
}

// --- What the view shows -------------------------------------------------------------

void TDrFrm::UpdateLabels() {
  // One label by priority: zoom, then text entry, then freehand, then pen-down draw or erase.
  // Vernier outranks the char grid in Label2.
  if (ZoomedOut)
    Label1 = "Zoomed out";
  else if (TextEntryMode)
    Label1 = "Text entry:";
  else if (FreehandMode)
    Label1 = "FREE Draw mode";
  else if (PenDownOnMove)
    Label1 = PenDraw ? "Draw mode" : "Erase mode";
  else
    Label1.clear();
  Label2 = VernierMode ? "Vernier grid" : CharGridMode ? "Char. grid" : "";
  RefreshView();
}

// The text is ignored: the grid label is always rebuilt from the flags.
void TDrFrm::SetGridLabel(const std::string& /*text*/) { UpdateLabels(); }

void TDrFrm::ShowACursorPanel() {
  PutCursorFields(StatusPanel1, CursorA);
  RefreshView();
}

void TDrFrm::ShowBCursorPanel() {
  PutCursorFields(StatusPanel2, CursorB);
  RefreshView();
}

void TDrFrm::ShowDrawParamsPanel() {
  // Codes of 100 or more are shown as a blank plus the letter code - 36, and smaller codes as a
  // 2-wide number.
  std::string font = FontCode >= 100 ? std::string(" ") + static_cast<char>(FontCode - 36)
                                     : IntToStrWidth(FontCode, 2);
  PutField(StatusPanel0, 3, 2, font);
  // Character size in inches times 111.11, rounded half-even. For example, 0.1 gives 11.11, shown
  // as 11. A non-finite size is shown as "**".
  const double size = RoundHalfEven(CharSize * 111.11111111111111);
  PutField(StatusPanel0, 6, 2, std::isfinite(size) ? IntToStrWidth(static_cast<int>(size), 2) : "**");
  PutField(StatusPanel0, 14, 2, IntToStrWidth(LineCode, 2));
  PutField(StatusPanel0, 22, 6, FormatNumber(6, 1, TextAngle));
  PutField(StatusPanel0, 33, 2, IntToStrWidth(PointSizeCode, 2));
  RefreshView();
}

void TDrFrm::RefreshDrawing() {
  // Counted even when headless, where there is no view to repaint.
  ++RepaintCount;
  if (Screen) Screen->RepaintPage();
}

void TDrFrm::UpdateDrawingCaption(bool showName) {
  // Hiding the name also forgets it, so later captions stay nameless.
  if (!showName) GRLFileName.clear();
  std::string caption = Landscape ? "Drawing--Landscape    " : "Drawing    ";
  if (showName) caption += ShownPath(GRLFileName);
  SetCaption(caption);
  SetLandscape1Caption = Landscape ? "Set Portrait" : "Set Landscape";
  RefreshView();
}

void TDrFrm::ResizePaintBox(int /*width*/, int /*height*/) {
  // The size is derived from the image in use at every paint.
  RefreshView();
  RefreshDrawing();
}

int TDrFrm::PaintBoxWidth() const {
  // The zoom rectangle replaces the image size, and a closed window has no size.
  if (ZoomedOut) return ZoomRect().Right;
  return DrawingWindowClosed ? 0 : CurrentScreenWidth();
}

int TDrFrm::PaintBoxHeight() const {
  if (ZoomedOut) return ZoomRect().Bottom;
  return DrawingWindowClosed ? 0 : CurrentScreenHeight();
}

PixelRect TDrFrm::ZoomRect() const {
  // As high as the scroll box within 650..999 pixels, and as wide as the
  // orientation's factor (a single-precision value) makes that height.
  static constexpr float kPortraitFactor = 0.82474f;
  static constexpr float kLandscapeFactor = 1.2125033f;
  PixelRect r;
  r.Bottom = std::clamp(ScrollBoxHeight - 1, 650, 999);
  const double factor = Landscape ? kLandscapeFactor : kPortraitFactor;
  // For example, a scroll box 801 high gives Bottom 800. Portrait width is then trunc(800 ×
  // 0.82474) = 659, and landscape width is trunc(800 × 1.2125033) = 970.
  r.Right = static_cast<int>(std::trunc(r.Bottom * factor));
  return r;
}

void TDrFrm::Zoom1Click() {
  // Ignored during text entry. Draw, char and vernier modes are left only when zooming out;
  // zooming back in just flips the flag.
  if (TextEntryMode) return;
  if (!ZoomedOut) {
    ResetDrawState();
    LeaveCharMode();
    LeaveVernierMode();
  }
  ZoomedOut = ZoomedOut ? 0 : 1;
  UpdateLabels();
  RefreshDrawing();
}

void ResetDrawingWindowForTests() {
  // Resets only the two window globals and the dialogs' state.
  ZoomedOut = 0;
  CursorAMovable = 1;
  ResetDrawingDialogsForTests();
}

}  // namespace zk
