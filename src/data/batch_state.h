// Set while a script statement executes: the windows' close questions (and the
// curve-removal question) are then not asked.
#pragma once

namespace zk {

extern bool BatchStatementRunning;

// Sets the flag for the guard's lifetime, also when the statement throws.
class BatchStatementScope {
 public:
  BatchStatementScope() : previous_(BatchStatementRunning) { BatchStatementRunning = true; }
  ~BatchStatementScope() { BatchStatementRunning = previous_; }
  BatchStatementScope(const BatchStatementScope&) = delete;
  BatchStatementScope& operator=(const BatchStatementScope&) = delete;

 private:
  bool previous_;
};

}  // namespace zk
