/*
 * Sends raw print bytes either to a file through an AtomicFileWriter or to a CUPS queue through
 * libcups functions resolved at run time. Both targets follow the order Begin, Write, End and
 * record a message on each failure, and the CUPS target also keeps a cause line. The libcups table
 * is loaded once, on the first call of Cups(). A CUPS job that fails after it was created stays
 * open, so Cancel or the destructor can still cancel it on the queue.
 */
#include "platform/raw_print.h"

#include <cups/cups.h>

#include "platform/shared_library.h"


namespace zk {

// The job name has no use for a file. error_ is cleared so that a message from an earlier job does
// not outlive a successful Begin.
bool FileRawPrintTarget::Begin(std::string_view) {
  error_.clear();
  if (file_.Open(path_)) return true;
  error_ = "cannot create " + ShownPath(path_);
  return false;
}

bool FileRawPrintTarget::Write(const void* data, std::size_t size) {
  if (file_.Write(data, size)) return true;
  error_ = "cannot write " + ShownPath(path_);
  return false;
}

bool FileRawPrintTarget::End() {
  if (file_.Commit()) return true;
  error_ = "cannot write " + ShownPath(path_);
  return false;
}

void FileRawPrintTarget::Cancel() { file_.Abandon(); }

namespace {

// The few calls of libcups that a raw job needs, resolved once.
struct CupsCalls {
  SharedLibrary Library;
  decltype(&cupsGetDefault) GetDefault = nullptr;
  decltype(&cupsCreateJob) CreateJob = nullptr;
  decltype(&cupsStartDocument) StartDocument = nullptr;
  decltype(&cupsWriteRequestData) WriteRequestData = nullptr;
  decltype(&cupsFinishDocument) FinishDocument = nullptr;
  decltype(&cupsCancelJob) CancelJob = nullptr;
  decltype(&cupsLastErrorString) LastErrorString = nullptr;
  bool Loaded() const { return Library.Loaded(); }
};

const CupsCalls& Cups() {
  // This is built once, on the first call, as a function-local static. When loading fails,
  // LoadSharedLibrary leaves every pointer null and Loaded() false, and the load is not tried
  // again.
  static const CupsCalls calls = [] {
    CupsCalls c;
    c.Library = LoadSharedLibrary("libcups.so.2", {{"cupsGetDefault", c.GetDefault},
                                                   {"cupsCreateJob", c.CreateJob},
                                                   {"cupsStartDocument", c.StartDocument},
                                                   {"cupsWriteRequestData", c.WriteRequestData},
                                                   {"cupsFinishDocument", c.FinishDocument},
                                                   {"cupsCancelJob", c.CancelJob},
                                                   {"cupsLastErrorString", c.LastErrorString}});
    return c;
  }();
  return calls;
}

std::string CupsError() {
  // LastErrorString is null when libcups could not be loaded, so it is tested before the call.
  const char* text = Cups().LastErrorString ? Cups().LastErrorString() : nullptr;
  return text ? text : "unknown error";
}

}  // namespace

std::string DefaultCupsQueue() {
  if (!Cups().Loaded()) return {};
  const char* name = Cups().GetDefault();
  return name ? name : "";
}

CupsRawPrintTarget::~CupsRawPrintTarget() {
  if (open_) Cancel();
}

bool CupsRawPrintTarget::Fail(std::string what, std::string cause) {
  error_ = std::move(what);
  cause_ = std::move(cause);
  return false;
}

bool CupsRawPrintTarget::Begin(std::string_view jobName) {
  cause_.clear();
  const CupsCalls& cups = Cups();
  if (!cups.Loaded()) return Fail("the printing system is not available", cups.Library.Problem());
  // An empty queue is resolved to the default on the first Begin and kept, so Queue() then names
  // the queue actually used.
  if (queue_.empty()) queue_ = DefaultCupsQueue();
  if (queue_.empty()) return Fail("no printer is set up");
  const std::string title(jobName);
  job_ = cups.CreateJob(CUPS_HTTP_DEFAULT, queue_.c_str(), title.c_str(), 0, nullptr);
  // A job id of zero or less means no job exists. job_ is reset to 0 so that Cancel never acts on
  // an id it never got.
  if (job_ <= 0) {
    job_ = 0;
    return Fail(queue_ + ": " + CupsError());
  }
  // This is set before StartDocument: if that call fails, the job already exists and open_ lets
  // Cancel or the destructor remove it.
  open_ = true;
  if (cups.StartDocument(CUPS_HTTP_DEFAULT, queue_.c_str(), job_, title.c_str(), CUPS_FORMAT_RAW, 1) !=
      HTTP_STATUS_CONTINUE)
    return Fail(queue_ + ": " + CupsError());
  return true;
}

bool CupsRawPrintTarget::Write(const void* data, std::size_t size) {
  if (!open_) return Fail("no job");
  if (Cups().WriteRequestData(CUPS_HTTP_DEFAULT, static_cast<const char*>(data), size) != HTTP_STATUS_CONTINUE)
    return Fail(queue_ + ": " + CupsError());
  return true;
}

bool CupsRawPrintTarget::End() {
  if (!open_) return Fail("no job");
  const ipp_status_t status = Cups().FinishDocument(CUPS_HTTP_DEFAULT, queue_.c_str());
  // Any status above the last successful IPP status is a failure. open_ stays set so that Cancel
  // can still remove the job.
  if (status > IPP_STATUS_OK_EVENTS_COMPLETE) return Fail(queue_ + ": " + CupsError());
  open_ = false;
  job_ = 0;
  return true;
}

void CupsRawPrintTarget::Cancel() {
  // Only a created job with a loaded library is cancelled. The fields are reset in every case, so
  // a second Cancel does nothing.
  if (open_ && job_ > 0 && Cups().Loaded()) Cups().CancelJob(queue_.c_str(), job_);
  open_ = false;
  job_ = 0;
}

}  // namespace zk
