// WW scripts run by zkvor as the driving program starts it: no display, a
// temporary folder, the files the script writes and the exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/dsf_file.h"
#include "data/dsf_format.h"
#include "data/dsf_transfer.h"
#include "data/series_store.h"
#include "data/wks_file.h"
#include "platform/clock.h"
#include "platform/file_services.h"
#include "platform/scripted_ui.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh folder from mkdtemp; the series store and DSF state are reset before and
// after, so the in-process reads that follow a run start from nothing.
class WorksheetScriptRun : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zkwwXXXXXX";
    dir = fs::path(mkdtemp(pattern));
    ResetSeriesStore();
    ResetDsfState();
  }
  void TearDown() override {
    ResetDsfState();
    ResetSeriesStore();
    fs::remove_all(dir);
  }

  // Runs zkvor in the folder; returns the exit status, stderr in err.
  int Run(const std::string& args, const std::string& before = "") {
    // Unsetting both display variables runs zkvor with no display. `before` runs shell set-up in
    // the same bash before exec replaces it with zkvor. stdin comes from /dev/null, stdout is
    // dropped, and stderr goes to a file read back into err.
    const std::string command = "cd '" + dir.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY bash -c \"" + before +
                                "exec '" + ZK_ZKVOR + "' " + args + "\" </dev/null >/dev/null 2>'" +
                                (dir / "stderr").string() + "'";
    const int raw = std::system(command.c_str());
    err = ReadFileBytes(dir / "stderr").value_or("");
    // A run ended by a signal instead of an exit gives -1, which matches no expected status.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  void Script(const std::string& name, const std::string& text) { std::ofstream(dir / name, std::ios::binary) << text; }
  // "<missing>" makes a comparison fail visibly when the file was never written.
  std::string Bytes(const std::string& name) const { return ReadFileBytes(dir / name).value_or("<missing>"); }

  fs::path dir;
  std::string err;
};

// Writes v as two bytes, low byte first.
void Put16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

// A NUMBER cell as the worksheet format lays it out.
void PutNumber(std::string& out, unsigned column, unsigned row, double value) {
  // Length 13 counts the body that follows: the 0xFF byte, two bytes each for column and row, and
  // the eight bytes of the double.
  Put16(out, 14);
  Put16(out, 13);
  out += '\xFF';
  Put16(out, column);
  Put16(out, row);
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  // The double's bits go out low byte first.
  for (int k = 0; k < 8; ++k) out += static_cast<char>((bits >> (8 * k)) & 0xFF);
}

TEST_F(WorksheetScriptRun, AJobWritesItsFilesAndTheDsfReadsBack) {
  Script("job.zks",
         "WWCREATE(%1);\r\n"
         "WWMKDSDIR(.RUN);\r\n"
         "WWUSELIMS(0,2);\r\n"
         "WWNEWDIFFSPECDIFF(A,1,0.5);\r\n"
         "WWNEWDIFFSPECEND(B,10,0);\r\n"
         "WWCOLNAME(A,.RUN.X,Inlet,m3/s);\r\n"
         "WWCOLNAME(B,'.RUN.Y','Outlet','');\r\n"
         "WWCOLSAVE(A..B);\r\n"
         "WWFILEWRITEHTXT(%1H,A..B);\r\n"
         "WWFILEWRITENOHTXT(%1N,A);\r\n"
         "WWFILEWRITEWKS(%1);\r\n"
         "WWDETACH;\r\n"
         "END\r\n");
  // Clock readings on both sides of the run bound the stamp the save writes.
  const LocalDateTime before = NowLocal();
  ASSERT_EQ(Run("job"), 0) << err;
  const LocalDateTime after = NowLocal();
  EXPECT_EQ(err, "");

  // Unquoted names come out in capitals; each header line starts with "*" and each value takes 14
  // characters.
  EXPECT_EQ(Bytes("jobH.TXT"),
            "*    .RUN.X\r\n"
            "*    .RUN.Y\r\n"
            "  1.000000E+00  1.000000E+01\r\n"
            "  1.500000E+00  5.000000E+00\r\n"
            "  2.000000E+00  0.000000E+00\r\n");
  EXPECT_EQ(Bytes("jobN.TXT"), "  1.000000E+00\r\n  1.500000E+00\r\n  2.000000E+00\r\n");

  // Each column gets a label at row 0, whose length label.size() + 6 counts the 0xFF byte, two
  // 16-bit positions, the label and its zero. NUMBER cells follow in rows 1 to 3, so row 1 holds A
  // = 0.5 + 0.5 = 1 and B = 15 - 5 = 10.
  std::string wks = WksHeader();
  for (unsigned c = 0; c < 2; ++c) {
    const std::string label = c == 0 ? "'.RUN.X" : "'.RUN.Y";
    Put16(wks, 15);
    Put16(wks, static_cast<unsigned>(label.size() + 6));
    wks += '\xFF';
    Put16(wks, c);
    Put16(wks, 0);
    wks += label;
    wks += '\0';
    for (unsigned row = 1; row <= 3; ++row) PutNumber(wks, c, row, c == 0 ? 0.5 + 0.5 * row : 15.0 - 5.0 * row);
  }
  // A last record of type 1 with an empty body ends the expected bytes.
  Put16(wks, 1);
  Put16(wks, 0);
  EXPECT_EQ(Bytes("job.WKS"), wks);

  ScriptedUi ui;
  ScopedUi scope{ui};
  AttachDSF(dir / "job.DSF");
  ASSERT_FALSE(ErrorFlag);
  LoadSeriesToColumns(0, ".RUN.&");
  ASSERT_FALSE(ErrorFlag);
  const ColumnRecord& x = ColumnTable[0];
  ASSERT_TRUE(x.StoreLink);
  EXPECT_EQ(x.StoreLink->SeriesPath, ".RUN.X");
  // Unquoted in the script, the text and unit were stored in capitals and joined by a backslash.
  EXPECT_EQ(x.Header->Description, "INLET\\M3/S");
  EXPECT_EQ(GETVAL(x, 2), 2.0);
  EXPECT_EQ(ColumnTable[1].Header->Description, "Outlet\\");
  EXPECT_EQ(GETVAL(ColumnTable[1], 0), 10.0);
  // Saved now, by the real clock, to the minute.
  const SaveStamp s = x.Header->LastSave;
  // Each multiplier exceeds the largest value of the field below it (13 > 12 months, 32 > 31
  // days), so a later minute always gives a larger number.
  auto minutes = [](int y, int mo, int d, int h, int mi) {
    return (((static_cast<long>(y) * 13 + mo) * 32 + d) * 24 + h) * 60 + mi;
  };
  const long saved = minutes(s.Year, s.Month, s.Day, s.Hour, s.Minute);
  EXPECT_GE(saved, minutes(before.Year, before.Month, before.Day, before.Hour, before.Minute));
  EXPECT_LE(saved, minutes(after.Year, after.Month, after.Day, after.Hour, after.Minute));
}

TEST_F(WorksheetScriptRun, FailuresSayWhereAndSetTheExitStatus) {
  // %1 takes the script's name, so %1X names badX.DSF; stderr gives the failure, then the script
  // file, line, column and statement, and the status is 1.
  Script("bad.zks", "WWUSELIMS(0,2);\r\nWWATTACH(%1X);\r\nWWDETACH;\r\nEND\r\n");
  EXPECT_EQ(Run("bad"), 1);
  EXPECT_EQ(err,
            "badX.DSF not found\nError...cannot continue:\nbad.ZKS: line 2, column 1: WWATTACH(%1X)\n"
            "there is no file badX.DSF\n");

  // An unnamed column fails the save without waiting for a name.
  Script("anon.zks", "WWCREATE(%1);\r\nWWNEWDIFFSPECDIFF(C,1,1);\r\nWWCOLSAVE(A..C);\r\nEND\r\n");
  EXPECT_EQ(Run("anon"), 1);
  // With stdin at /dev/null a prompt for a name would get no input; only the first stderr line is
  // compared.
  EXPECT_EQ(err.substr(0, err.find('\n')), "Column C has no valid series name") << err;

  // A write error inside a statement is shown and fails that statement.
  Script("big.zks", "WWCREATE(%1);\r\nWWNEWDIFFSPECDIFF(A,1,0.5);\r\nWWCOLNAME(A,X,'','');\r\nWWCOLSAVE(A);\r\nEND\r\n");
  // ulimit -f 1 caps the size of files written, and ignoring SIGXFSZ turns an oversize write into
  // an error that zkvor reports instead of a kill.
  EXPECT_EQ(Run("big", "trap '' XFSZ; ulimit -f 1; "), 1);
  // rfind at position 0 checks that stderr begins with the write error.
  EXPECT_EQ(err.rfind("Error: Write error", 0), 0u) << err;
  EXPECT_NE(err.find("\nError...cannot continue:\nbig.ZKS: line 4, column 1: WWCOLSAVE(A)\n"), std::string::npos) << err;
}

}  // namespace
}  // namespace zk
