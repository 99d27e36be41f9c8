// Raw print output: bytes that go to a printer as they are (PCL), either into a
// file the user named or as a raw job on a CUPS queue.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/file_services.h"

namespace zk {

class RawPrintTarget {
 public:
  virtual ~RawPrintTarget() = default;
  // Each returns false on failure; LastError() then says why. After a failure
  // the caller calls Cancel, which leaves nothing behind (no job, no file).
  virtual bool Begin(std::string_view jobName) = 0;
  virtual bool Write(const void* data, std::size_t size) = 0;
  virtual bool End() = 0;
  virtual void Cancel() = 0;
  virtual std::string LastError() const = 0;
  // What lies behind the last failure, for a line of its own under the message
  // (the library that cannot be loaded); empty when LastError says it all.
  virtual std::string LastCause() const { return {}; }
};

// The job is written beside the target and renamed over it at End, so a failed
// or cancelled job leaves any old file as it was.
class FileRawPrintTarget : public RawPrintTarget {
 public:
  explicit FileRawPrintTarget(std::filesystem::path path) : path_(std::move(path)) {}
  bool Begin(std::string_view jobName) override;
  bool Write(const void* data, std::size_t size) override;
  bool End() override;
  void Cancel() override;
  std::string LastError() const override { return error_; }

 private:
  std::filesystem::path path_;
  AtomicFileWriter file_;
  std::string error_;
};

// A raw job (application/vnd.cups-raw) on the queue; an empty name is the
// default destination. libcups is loaded at the first job, so a run that
// prints nothing never maps it; without it a job fails with "the printing
// system is not available", and LastCause names what could not be loaded.
class CupsRawPrintTarget : public RawPrintTarget {
 public:
  explicit CupsRawPrintTarget(std::string queue) : queue_(std::move(queue)) {}
  ~CupsRawPrintTarget() override;
  bool Begin(std::string_view jobName) override;
  bool Write(const void* data, std::size_t size) override;
  bool End() override;
  void Cancel() override;
  std::string LastError() const override { return error_; }
  std::string LastCause() const override { return cause_; }
  const std::string& Queue() const { return queue_; }

 private:
  bool Fail(std::string what, std::string cause = {});
  std::string queue_;
  int job_ = 0;
  bool open_ = false;
  std::string error_, cause_;
};

// The CUPS default destination's name; empty when there is none or libcups
// cannot be loaded.
std::string DefaultCupsQueue();

}  // namespace zk
