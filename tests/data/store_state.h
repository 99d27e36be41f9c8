// Everything of the store that an operation may change, chains slot by slot,
// as one text: two runs that leave the same text left the same store.
#pragma once

#include <bit>
#include <cstdint>
#include <sstream>
#include <string>

#include "data/series_store.h"

namespace zk {

inline std::string StoreState() {
  std::ostringstream s;
  s << RowUseLow << ".." << RowUseHigh << " E" << ErrorFlag << " list";
  for (ColumnRecord* r = UsedListHead; r; r = r->Next) s << ' ' << ColumnIndexOf(*r);
  for (int c = 0; c < kColumnCount; ++c) {
    const ColumnRecord& r = ColumnTable[static_cast<std::size_t>(c)];
    if (!r.StoreLink) continue;
    const SeriesHeader& h = *r.Header;
    s << "\n" << c << " '" << r.StoreLink->SeriesPath << "' '" << h.Description << "' m" << r.Modified << " b"
      << h.BaseIndex << " h" << h.HighestIndex << " f" << int{h.FirstSlot} << " n" << r.Chunks.Count() << ':';
    for (std::size_t k = 0; k < r.Chunks.Count(); ++k) {
      for (std::uint8_t b : r.Chunks[k].RecordHead) s << ' ' << int{b};
      for (float v : r.Chunks.Values(k)) s << ' ' << std::bit_cast<std::uint32_t>(v);
    }
  }
  return s.str();
}

// Where two such texts first differ, with a little on either side: a failed
// comparison of whole stores would print thousands of values.
inline std::string FirstDifference(const std::string& got, const std::string& want) {
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  const std::size_t from = at > 80 ? at - 80 : 0;
  return "at " + std::to_string(at) + ":\n  got  ..." + got.substr(from, 160) + "\n  want ..." + want.substr(from, 160);
}

}  // namespace zk
