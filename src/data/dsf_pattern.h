// DSF path patterns: the parse of a series or DSDir pattern into components and
// the rules by which names and paths match them. Pure text code; the walks that
// use it are in dsf_walk.h.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

constexpr std::size_t kPathCapacity = 87;       // a path or pattern
constexpr std::size_t kComponentCapacity = 27;  // the text of one component

struct PatternComponent {
  std::string Text;        // upper-cased
  bool StarFirst = false;  // Text begins with "*": a suffix match
};

struct SeriesPattern {
  std::string Pattern;  // as completed by the parse
  std::vector<PatternComponent> Components;
  bool LeadingAmp = false;   // begins with "&": any number of levels above the rest
  bool TrailingAmp = false;  // last component is "&": anything below
  bool AmpOnly = false;      // "&" or "&." alone
  bool RootOnly = false;     // empty or "." alone
};

// Parses a pattern; a relative one is completed with the current DSDir path. A
// blank, or the end of the text, ends the pattern. Returns false after showing
// "Name syntax err" for an empty component, a second "*" in a component that
// begins with "*", and a completed pattern longer than 87 characters (cut, it
// would name other entries).
bool ParseSeriesPattern(std::string_view pattern, std::string_view currentDSDirPath, SeriesPattern& out);

// Does the text hold a pattern character: "?", "*" or "&"?
inline bool IsDsfPattern(std::string_view text) { return text.find_first_of("?*&") != std::string_view::npos; }

// One stored name against one component; the name is upper-cased as compared.
bool MatchNameComponent(const PatternComponent& component, std::string_view name);

// The whole-tree walk's matchers: names[k] is the name at level k + 1 of the
// entry offered (names.size() is its level).
bool MatchPathFromEnd(const SeriesPattern& pattern, std::span<const std::string_view> names);
bool MatchPathFromStart(const SeriesPattern& pattern, std::span<const std::string_view> names);
// "&.A.B&": A.B at any depth, then the entry there or anything below it.
bool MatchPathAnywhere(const SeriesPattern& pattern, std::span<const std::string_view> names);
// The matcher the whole-tree walk uses for this pattern.
bool MatchWalkPath(const SeriesPattern& pattern, std::span<const std::string_view> names);

}  // namespace zk
