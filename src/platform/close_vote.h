// A window's say in a close. The question (and any save it leads to) happens when
// the vote is taken; what the window gives up on closing (modified flags, fresh
// definitions) happens only in Commit, once every window asked has agreed, so a
// later refusal leaves every unsaved-data warning armed.
#pragma once

#include <functional>
#include <utility>

namespace zk {

struct CloseVote {
  bool Allow = true;
  std::function<void()> Commit;

  static CloseVote Refuse() { return CloseVote{false, nullptr}; }
  static CloseVote Agree(std::function<void()> commit = nullptr) { return CloseVote{true, std::move(commit)}; }
};

using CloseQuery = std::function<CloseVote()>;

// A window's own close, where it alone is asked: commit at once when it agrees.
inline bool DecideClose(const CloseQuery& query) {
  if (!query) return true;
  CloseVote vote = query();
  if (!vote.Allow) return false;
  if (vote.Commit) vote.Commit();
  return true;
}

}  // namespace zk
