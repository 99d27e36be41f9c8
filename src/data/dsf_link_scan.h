// The scan of every link reachable from the root of the attached DSF: which
// records are reached, which chains meet (a damaged file), each series' data chain,
// and the links that name records past the file's end.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "data/dsf_format.h"

namespace zk {

// What a scan learns of the records below `readable`: which a link reaches (record
// 1 included), which more than one link reaches (a cross-linked, damaged file: a
// record where chains meet and all after it, a header or DSDir that two slots
// name; none of them is ever freed), each series' data chain by its header
// record, and the records that the series' X links name.
struct DsfRecordUse {
  std::vector<bool> Reached;
  std::vector<bool> Shared;
  std::unordered_map<std::int32_t, std::vector<DsfRun>> Chains;
  std::unordered_set<std::int32_t> XLinks;
};
// The highest link >= `readable` and < `limit` that is reachable from the root
// (0 when none; the current DSDir is always reachable: erasing it makes the root
// current), reading only records below `readable`;
// `beyond` := some reachable link is >= limit. Every record is read at most once
// (a damaged file's shared records twice), so cycles end the scan.
std::int64_t ScanDsfLinksPast(std::int64_t readable, std::int64_t limit, bool& beyond, DsfRecordUse* use = nullptr);

}  // namespace zk
