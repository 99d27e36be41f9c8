// Every single-byte change of a small DSF of each generation, run through what
// this layer offers: a damage report or a clean refusal, never a crash or a hang.
#include <gtest/gtest.h>

#include "data/dsf_file.h"
#include "data/dsf_format.h"
#include "data/dsf_test_env.h"
#include "platform/runtime_error.h"

namespace zk {
namespace {

using test::DsfFixture;
using test::DsfTest;
using test::FxSeries;

DsfFixture Tree(bool older) {
  DsfFixture f(older);
  f.Header(older ? "T" : "\\T.DSF", {2020, 1, 2, 3, 4});
  f.Dir(0, {{2, "S1", 0}, {4, "A", 1}});
  f.Series(FxSeries{0, 40, 0, "one", {}, 0}, {{1, 2, 3}, {4}});
  f.Dir(0, {{6, "S2", 0}, {8, "B", 1}});
  f.Series(FxSeries{0, 0, 0, "two", {}, 2}, {{9}});
  f.Dir(0);
  return f;
}

// Exercises the layer on the attached file; returns how many I/O errors ended it.
int Exercise() {
  int ioErrors = 0;
  auto guarded = [&](auto&& step) {
    try {
      step();
    } catch (const RunTimeError&) {
      ++ioErrors;
    }
  };
  guarded([] { LookUpDsfPath(".A.S2"); });
  guarded([] { LookUpDsfPath("A.B"); });
  guarded([] { IsDSDirEmpty(RootDirEntry); });
  guarded([] {
    const DsfPathLookup a = LookUpDsfPath(".A");
    if (a.Entry.IsDirectory()) IsDSDirEmpty(a.Entry);
  });
  guarded([] { MakeDSDir(".A.B.NEW"); });
  guarded([] { MakeDSDir(".C"); });
  guarded([] { MakeDSDir(".D"); });
  guarded([] { RemoveDirEntry(RootDirEntry, "S1", 0); });
  guarded([] { MakeDSDir(".E"); });
  return ioErrors;
}

class DsfRobustnessTest : public DsfTest {};

TEST_F(DsfRobustnessTest, EverySingleByteChangeIsReportedOrRefused) {
  for (bool older : {false, true}) {
    const std::string original = Tree(older).Bytes();
    int ioErrors = 0;
    for (std::size_t at = 0; at < original.size(); ++at) {
      for (unsigned char value : {0x00, 0xFF, 0x7F, 0x01, 0x05}) {
        std::string bytes = original;
        if (static_cast<unsigned char>(bytes[at]) == value) continue;
        bytes[at] = static_cast<char>(value);
        const auto p = PutBytes("r.dsf", bytes);
        AttachDSF(p);
        if (!ErrorFlag) ioErrors += Exercise();
        DetachDSF();
        Ui.Clear();
        ErrorFlag = false;
      }
    }
    // A link past the end is damage, not a read beyond the file.
    EXPECT_EQ(ioErrors, 0) << (older ? "older" : "current");
  }
}

TEST_F(DsfRobustnessTest, TruncatedFilesAreRefusedOrMended) {
  for (bool older : {false, true}) {
    const std::string original = Tree(older).Bytes();
    for (std::size_t size = 0; size < original.size(); size += 37) {
      const auto p = PutBytes("t.dsf", original.substr(0, size));
      AttachDSF(p);
      if (size < 256) {
        EXPECT_TRUE(ErrorFlag) << size;
      } else {
        EXPECT_FALSE(ErrorFlag) << size;
        EXPECT_EQ(Exercise(), 0) << size;
      }
      DetachDSF();
      Ui.Clear();
      ErrorFlag = false;
    }
  }
}

}  // namespace
}  // namespace zk
