/*
 * Turns a DSF path pattern into upper-cased components, with flags for a leading "&", a trailing
 * "&", a lone "&" and the root, and matches stored names and whole paths against it.
 * ParseSeriesPattern fills a SeriesPattern first. MatchWalkPath then picks one of three path
 * matchers by those flags, and each matcher compares level by level through MatchNameComponent.
 */
#include "data/dsf_pattern.h"

#include "data/report.h"
#include "platform/text.h"

namespace zk {

namespace {

// "Name syntax err", and for a script's reason line which rule the pattern broke.
bool SyntaxError(std::string cause) {
  ReportWarning("Name syntax err");
  NoteFailureCause(std::move(cause));
  return false;
}

bool IsAmp(const PatternComponent& c) { return c.Text == "&"; }

// The pattern up to its end mark: leading blanks dropped, cut at the next blank.
std::string_view UpToEndMark(std::string_view text) {
  std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  text.remove_prefix(start);
  return text.substr(0, text.find(' '));
}

}  // namespace

bool ParseSeriesPattern(std::string_view pattern, std::string_view currentDSDirPath, SeriesPattern& out) {
  // Reset first, so that a failure or an early return leaves no components from an earlier parse.
  out = SeriesPattern{};
  std::string text(UpToEndMark(pattern.substr(0, kPathCapacity)));
  if (text.empty()) {
    out.RootOnly = true;
    return true;
  }

  // Parsing starts after the first character. For a completed relative pattern, that is the first
  // character of the current DSDir path, or the "." added when that path is empty.
  std::size_t pos = 1;
  if (text[0] == '&') {
    out.LeadingAmp = true;
    out.Components.push_back({"&", false});
    if (pos < text.size() && text[pos] == '.') ++pos;
  } else if (text[0] != '.') {
    std::string completed = std::string(currentDSDirPath) + "." + text;
    // A blank in the current path (a foreign file's name) ends the pattern there.
    completed = std::string(UpToEndMark(completed));
    // Length is checked after completion, since only the caller's text was cut to kPathCapacity
    // before the current path was put in front.
    if (completed.size() > kPathCapacity)
      return SyntaxError(completed + " is longer than " + std::to_string(kPathCapacity) +
                         " characters with the current DSDir before it");
    text = std::move(completed);
  }
  out.Pattern = text;

  const std::size_t n = text.size();
  // Nothing follows the first character: "&" or "&." matches everything, and "." alone is the
  // root.
  if (pos >= n) {
    if (out.LeadingAmp)
      out.AmpOnly = true;
    else
      out.RootOnly = true;
    return true;
  }

  for (;;) {
    // Checked at the top of each component, so "A..B" and a trailing "." both fail here.
    if (pos >= n || text[pos] == '.') return SyntaxError(text + " holds an empty name");
    PatternComponent comp;
    comp.Text = std::string(1, UpCaseAscii(text[pos]));
    comp.StarFirst = text[pos] == '*';
    ++pos;
    while (pos < n && text[pos] != '.' && text[pos] != '&') {
      char ch = UpCaseAscii(text[pos]);
      if (ch == '*' && comp.StarFirst)
        return SyntaxError(text + ": a name that begins with \"*\" may hold no second \"*\"");
      // Characters past kComponentCapacity are dropped without an error, but the rest is still
      // scanned for a second "*".
      if (comp.Text.size() < kComponentCapacity) comp.Text += ch;
      ++pos;
    }
    out.Components.push_back(std::move(comp));
    if (pos >= n) break;
    // Anything after this "&" is ignored: ".A&.B" parses as A, then "&".
    if (text[pos] == '&') {
      // "&" after a name ends the pattern: anything below it.
      out.Components.push_back({"&", false});
      break;
    }
    ++pos;  // the "."
  }
  out.TrailingAmp = IsAmp(out.Components.back());
  return true;
}

bool MatchNameComponent(const PatternComponent& component, std::string_view name) {
  const std::string& t = component.Text;
  if (component.StarFirst) {
    // Suffix match: the text after "*" is compared from the back against the end of the name. For
    // example, "*AB" matches "XAB" and "AB", but not "B", which runs out first.
    std::size_t i = t.size(), j = name.size();
    while (i > 1) {
      if (j == 0) return false;
      char tc = t[i - 1];
      if (tc != '?' && tc != UpCaseAscii(name[j - 1])) return false;
      --i;
      --j;
    }
    return true;
  }
  for (std::size_t k = 0; k < t.size(); ++k) {
    char tc = t[k];
    if (tc == '?' || tc == '*') continue;  // any character, or none beyond the end
    if (k >= name.size() || UpCaseAscii(name[k]) != tc) return false;
  }
  // A name longer than the component matches only when the component ends in "*": "A*" takes
  // "ABC", while "A?" takes "A" or "AB" but not "ABC".
  if (name.size() > t.size()) return !t.empty() && t.back() == '*';
  return true;
}

bool MatchPathFromEnd(const SeriesPattern& pattern, std::span<const std::string_view> names) {
  if (pattern.AmpOnly) return true;
  std::size_t level = names.size();
  for (std::size_t i = pattern.Components.size(); i-- > 0;) {
    const PatternComponent& c = pattern.Components[i];
    // Reaching the leading "&" accepts whatever levels are left above.
    if (IsAmp(c)) return true;
    if (level == 0) return false;
    if (!MatchNameComponent(c, names[level - 1])) return false;
    --level;
  }
  return true;
}

bool MatchPathFromStart(const SeriesPattern& pattern, std::span<const std::string_view> names) {
  const std::size_t count = pattern.Components.size();
  for (std::size_t i = 0; i < count; ++i) {
    const PatternComponent& c = pattern.Components[i];
    if (IsAmp(c)) return true;
    if (i >= names.size()) return false;
    if (!MatchNameComponent(c, names[i])) return false;
  }
  // Without a trailing "&", the path must be exactly as deep as the pattern.
  return names.size() == count;
}

bool MatchPathAnywhere(const SeriesPattern& pattern, std::span<const std::string_view> names) {
  // Components: "&", the middle run, "&".
  const auto& comps = pattern.Components;
  if (comps.size() < 3) return true;
  const std::size_t m = comps.size() - 2;
  if (names.size() < m) return false;
  // Slides the middle run over every start level. For example, "&.A.B&" against X.A.B.C matches at
  // start 1.
  for (std::size_t start = 0; start + m <= names.size(); ++start) {
    bool all = true;
    for (std::size_t k = 0; k < m && all; ++k) all = MatchNameComponent(comps[k + 1], names[start + k]);
    if (all) return true;
  }
  return false;
}

bool MatchWalkPath(const SeriesPattern& pattern, std::span<const std::string_view> names) {
  if (pattern.AmpOnly) return true;
  if (pattern.LeadingAmp && pattern.TrailingAmp) return MatchPathAnywhere(pattern, names);
  if (pattern.TrailingAmp) return MatchPathFromStart(pattern, names);
  return MatchPathFromEnd(pattern, names);
}

}  // namespace zk
