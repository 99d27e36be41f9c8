#include "data/series_dialogs.h"

#include <cmath>
#include <cstddef>

#include "data/dsf_format.h"
#include "data/number_format.h"
#include "data/report.h"
#include "data/series_store.h"
#include "data/worksheet_columns.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace zk {

double EnteredValue = 0;

bool IsValidSeriesName(std::string_view name) {
  name = name.substr(0, 87);
  // Longer parts would be stored cut and not be found again by their full form.
  const std::size_t limit = OldFormatFlag ? 27 : 25;
  std::size_t part = 0;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    // A blank ends the name when it is saved: "MY DATA" would be saved as "MY".
    if (u <= ' ' || u == 127) return false;
    if (c == '.') {
      part = 0;
    } else if (++part > limit) {
      return false;
    }
  }
  return name.find_first_of("&*?") == std::string_view::npos;
}

bool CheckedDialog::OKClick() {
  accepted_ = CheckInput();
  return accepted_;
}

bool CheckedDialog::ShowModal() {
  for (;;) {
    accepted_ = false;
    if (!CurrentUi().RunDialog(*this)) return false;
    // A form checks OK itself and closes only when accepted; an answer that
    // merely filled the fields is checked here, and a refusal shows it again.
    if (accepted_ || OKClick()) return true;
  }
}

// ---- TNameFrm ----

void TNameFrm::FormActivate(int column) {
  Column = column;
  Caption = "&Edit Series Name and description for: " + ColumnLetters(column);
  const ColumnRecord& r = ColumnTable[static_cast<std::size_t>(column)];
  if (!r.StoreLink) {
    Edit1.clear();
    Edit2.clear();
    Edit3.clear();
    return;
  }
  Edit1 = r.StoreLink->SeriesPath;
  const std::string& d = r.Header ? r.Header->Description : std::string();
  const std::size_t bs = d.find('\\');
  if (bs == std::string::npos) {
    Edit2 = d;
    Edit3.clear();
  } else {
    Edit2 = d.substr(0, bs);
    Edit3 = d.substr(bs + 1);
  }
}

bool TNameFrm::CheckInput() {
  const std::string name = CutTo(Edit1, kSeriesPathCapacity);
  if (!IsValidSeriesName(name)) {
    ShowPlainMessage("Name has illegal form");
    return false;
  }
  const std::string line1 = CutTo(Edit2, kLineCapacity), line2 = CutTo(Edit3, kLineCapacity);
  Name = name;
  Description = CutTo(line2.empty() ? line1 : line1 + "\\" + line2, kDescriptionCapacity);
  return true;
}

bool EditSeriesName(int column) {
  if (column < 0 || column >= kColumnCount) return false;
  TNameFrm dialog;
  dialog.FormActivate(column);
  if (!dialog.ShowModal()) return false;
  ColumnRecord& r = ColumnTable[static_cast<std::size_t>(column)];
  if (r.StoreLink)
    r.Header->Description = dialog.Description;
  else
    NewSeries(r, dialog.Description);
  r.StoreLink->SeriesPath = dialog.Name;
  // A new name or description not yet saved is unsaved data like any value.
  r.Modified = true;
  return true;
}

// ---- TUseDlg ----

namespace {
std::string RightAligned(long long v, std::size_t width) {
  std::string s = std::to_string(v);
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

// An integer as the dialog reads it: blanks around it, an optional sign, digits.
std::optional<long long> ReadInteger(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.size() > 12) return std::nullopt;
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return negative ? -v : v;
}
}  // namespace

void TUseDlg::FormActivate() {
  Edit1 = RightAligned(RowUseLow, 6);
  Edit2 = RightAligned(RowUseHigh, 6);
}

bool TUseDlg::CheckInput() {
  const auto low = ReadInteger(Edit1), high = ReadInteger(Edit2);
  if (!low || !high) {
    CurrentUi().Beep();
    return false;
  }
  if (!(-400 <= *low && *low <= *high && *high <= 12000)) {
    ShowPlainMessage("Row use limits are out of range or low is bigger than high!");
    return false;
  }
  Low = static_cast<std::int16_t>(*low);
  High = static_cast<std::int16_t>(*high);
  return true;
}

bool EditRowUseLimits() {
  TUseDlg dialog;
  dialog.FormActivate();
  if (!dialog.ShowModal()) return false;
  RowUseLow = dialog.Low;
  RowUseHigh = dialog.High;
  return true;
}

// ---- TDecFrm ----

bool TDecFrm::EditDecimalSpec(std::int16_t& spec) {
  TDecFrm dialog;
  dialog.ItemIndex = spec >= -2 && spec <= 9 ? spec + 2 : -1;
  if (!CurrentUi().RunDialog(dialog)) return false;
  // With nothing selected there is no spec to give: keep the old one.
  if (dialog.ItemIndex < 0 || dialog.ItemIndex > 11) return false;
  spec = static_cast<std::int16_t>(dialog.ItemIndex - 2);
  return true;
}

// ---- TRealEntry ----

bool TRealEntry::CheckInput() {
  // A longer text is refused, not cut: the cut could read as another number.
  const std::optional<double> v = Edit1.size() <= kTextCapacity ? ParseNumber(Edit1) : std::nullopt;
  if (!v || !std::isfinite(*v)) {
    CurrentUi().Beep();
    return false;
  }
  EnteredValue = *v;
  return true;
}

bool TRealEntry::EditReal(double& value, std::string_view prompt) {
  TRealEntry dialog;
  dialog.Label1 = CutTo(prompt, kPromptCapacity);
  dialog.Edit1 = FormatAutoNumber(15, value);
  if (!dialog.ShowModal()) return false;
  value = EnteredValue;
  return true;
}

}  // namespace zk
