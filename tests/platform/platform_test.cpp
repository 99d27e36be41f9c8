#include <gtest/gtest.h>

#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "platform/console_ui.h"
#include "platform/file_services.h"
#include "platform/form.h"
#include "platform/numbers.h"
#include "platform/runtime_error.h"
#include "platform/scripted_ui.h"
#include "platform/shared_library.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "support/child_process.h"
#include "support/number_reference.h"

namespace zk {
namespace {

namespace fs = std::filesystem;
using testing_support::RunInChild;

TEST(ParseNumber, AcceptsTheDecimalForms) {
  struct Case { const char* text; double value; };
  const Case cases[] = {{"0", 0}, {"  12", 12}, {"-3.5", -3.5}, {"+2", 2}, {"1e3", 1000},
                        {"2.5E-2", 0.025}, {".5", 0.5}, {"5.", 5}, {"-1.25e+1", -12.5}};
  for (const auto& c : cases) {
    auto v = ParseNumber(c.text);
    ASSERT_TRUE(v.has_value()) << c.text;
    EXPECT_DOUBLE_EQ(*v, c.value) << c.text;
  }
}

TEST(ParseNumber, OutOfRangeGoesByTheMagnitudeNotTheExponentSign) {
  const std::string zeros(400, '0');
  struct Case { std::string text; double value; };
  const Case cases[] = {{"1e400", HUGE_VAL},
                        {"-1e400", -HUGE_VAL},
                        {"1e-400", 0},
                        {"1" + zeros + "e-5", HUGE_VAL},   // 1e395
                        {"0." + zeros + "1e-5", 0},        // 1e-406
                        {"0." + zeros + "1e300", 1e-101},  // in range
                        {"1" + zeros, HUGE_VAL}};
  for (const auto& c : cases) {
    auto v = ParseNumber(c.text);
    ASSERT_TRUE(v.has_value()) << c.text;
    EXPECT_DOUBLE_EQ(*v, c.value) << c.text;
  }
}

// Bit for bit what from_chars reads, refusals included.
void ExpectSameReading(const std::string& text) {
  const std::optional<double> got = ParseNumber(text), want = reference::ParseNumber(text);
  ASSERT_EQ(got.has_value(), want.has_value()) << '"' << text << '"';
  if (got) {
    ASSERT_EQ(std::bit_cast<std::uint64_t>(*got), std::bit_cast<std::uint64_t>(*want)) << '"' << text << '"';
  }
}

TEST(ParseNumber, ReadsBitForBitAsFromChars) {
  for (const char* text :
       {"0", "-0", "+0.0", "-.0e5", "0e999999", "1.000000E+00", " 3.400000E+38", "-3.402823E+38", "1.175494E-38",
        "9007199254740993", "9007199254740992.5", "123456789012345", "1234567890123456", "0.1", "0.30000000000000004",
        "1e22", "1e23", "123456789012345e22", "12345678901234e23", "1e-22", "1e-23", "4.9e-324", "2.4e-324",
        "1.7976931348623157e308", "1.7976931348623159e308", "00000000000000000000001.5", "1.50000000000000000000000",
        "1.234567E+03", "-9.999999e-09", "1.234567E+031", "1.234567E+0", "1.234567E+03x", "1.234567E+03.",
        "1.23456E+030", "1.2345678E+03", "1,234567E+03", "1.234567E+23", "1.234567E-17", "1.234567E-16",
        "+0.000000E+00", "1.23a567E+03", "1.234567F+03", "1.234567E*03",
        "0.000000000000000000000000000000000000001", "1e0000000000000000000000000001", "1e-", "+", "1.e5", "1.5e+-3"})
    ExpectSameReading(text);

  std::mt19937_64 random(99);
  auto digits = [&](int n) {
    std::string s;
    for (int k = 0; k < n; ++k) s += static_cast<char>('0' + random() % 10);
    return s;
  };
  for (int k = 0; k < 200000; ++k) {
    std::string t(random() % 3, ' ');
    if (random() % 3 == 0) t += random() % 2 ? '-' : '+';
    t += digits(static_cast<int>(random() % 12));
    if (random() % 2) t += '.' + digits(static_cast<int>(random() % 12));
    if (random() % 2) {
      t += random() % 2 ? 'E' : 'e';
      if (random() % 2) t += random() % 2 ? '-' : '+';
      t += std::to_string(random() % (random() % 4 == 0 ? 400 : 40));
    }
    if (random() % 50 == 0) t.insert(random() % (t.size() + 1), 1, "x.e+- "[random() % 6]);
    ExpectSameReading(t);
  }
  // The scientific form as simulations print it: every count of digits after
  // the point, both letters, exponents of one to four digits with and without
  // their sign, ends where the number stops.
  char printed[64];
  for (int k = 0; k < 60000; ++k) {
    const double x = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 200) - 153);
    const int precision = static_cast<int>(random() % 18);
    std::snprintf(printed, sizeof printed, random() % 2 ? "%.*e" : "%.*E", precision, random() % 4 ? x : 0.0);
    std::string t = printed;
    const std::size_t e = t.find_first_of("eE");
    if (random() % 5 == 0 && t[e + 1] == '+') t.erase(e + 1, 1);
    if (random() % 7 == 0) t.insert(e + 2, "0");
    if (random() % 9 == 0) t.resize(t.size() - 1);
    ExpectSameReading(t);
  }
  // The texts the TXT writer and the grid give back.
  for (int k = 0; k < 100000; ++k) {
    float f;
    do f = std::bit_cast<float>(static_cast<std::uint32_t>(random())); while (!std::isfinite(f));
    for (int spec : {-1, -2, 3})
      ExpectSameReading(reference::FormatNumber(13, spec, f));
  }
}

// ReadNumber inside a line, as the TXT reader calls it, against the general
// reading alone: the same answer, the same value bit for bit and the same
// place where the number stops. Fixed forms of every digit count on each
// side of the point, signed or not, then what may follow a number in a line
// or stop it short (an exponent, a second point, a letter), and texts that
// end too soon for the inline forms.
TEST(ReadNumber, InALineReadsAsTheGeneralReading) {
  std::mt19937_64 random(7);
  const auto digits = [&](int n) {
    std::string s;
    for (int k = 0; k < n; ++k) s += static_cast<char>('0' + random() % 10);
    return s;
  };
  const char* const follows[] = {"\t", " ", "\r", "\n", "", "e5", "E-3", "e", ".5", "x", ",", "\t-1.5", "\t 2.00000000e+01"};
  for (int k = 0; k < 400000; ++k) {
    std::string t;
    if (random() % 4 == 0) t += random() % 2 ? '-' : '+';
    t += digits(static_cast<int>(random() % 10));
    if (random() % 8 != 0) t += '.' + digits(static_cast<int>(random() % 10));
    if (random() % 3 == 0) t += '.' + digits(static_cast<int>(random() % 10));
    t += follows[random() % std::size(follows)];
    t += std::string(random() % 20, random() % 2 ? ' ' : '7');
    const char* const end = t.data() + t.size();
    const char *p = t.data(), *q = t.data();
    double got = -42, want = -42;
    const bool read = ReadNumber(p, end, got), wanted = ReadNumberGeneral(q, end, want);
    ASSERT_EQ(read, wanted) << '"' << t << '"';
    if (!read) continue;
    ASSERT_EQ(p - t.data(), q - t.data()) << '"' << t << '"';
    ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want)) << '"' << t << '"';
  }
}

TEST(ParseNumber, RefusesEverythingElse) {
  for (const char* text : {"", " ", "abc", "1 ", "1,5", "1e", "--1", "1.2.3", "0x10", "e5", ".", "1e+", "nan", "inf"})
    EXPECT_FALSE(ParseNumber(text).has_value()) << '"' << text << '"';
}

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
  EXPECT_EQ(RoundHalfEven(2.5), 2);
  EXPECT_EQ(RoundHalfEven(3.5), 4);
  EXPECT_EQ(RoundHalfEven(-2.5), -2);
  EXPECT_EQ(RoundHalfEven(-0.4), 0);
  EXPECT_EQ(Trunc(-2.7), -2);
  EXPECT_FALSE(RoundToInt(3e9).has_value());
  EXPECT_EQ(*RoundToInt(-3.5), -4);
}

// RoundHalfEven is worked out inline; it must be nearbyint's result bit for
// bit, sign of zero included, over the whole range of doubles.
TEST(Rounding, RoundHalfEvenIsNearbyintsResult) {
  const double two52 = 4503599627370496.0;
  std::vector<double> cases{0.0, -0.0, 0.5, -0.5, 0.3, -0.3, 1.5, -2.5, 0.49999999999999994, -0.49999999999999994,
                            two52 - 0.5, -two52 + 0.5, two52 - 1.5, two52, -two52, two52 + 1, 2 * two52 + 2, 1e300,
                            -1e300, 5e-324, -5e-324, std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()};
  std::uint64_t bits = 0x9E3779B97F4A7C15u;
  for (int i = 0; i < 200000; ++i) {
    bits ^= bits << 13, bits ^= bits >> 7, bits ^= bits << 17;
    const double x = std::bit_cast<double>(bits);
    if (!std::isnan(x)) cases.push_back(x);
    cases.push_back(static_cast<double>(static_cast<std::int64_t>(bits >> 20) - (std::int64_t{1} << 43)) / 4);
  }
  for (double x : cases) {
    volatile double in = x;  // the library's own rounding, not one the compiler works out
    ASSERT_EQ(std::bit_cast<std::uint64_t>(RoundHalfEven(x)), std::bit_cast<std::uint64_t>(std::nearbyint(in))) << x;
  }
  EXPECT_TRUE(std::isnan(RoundHalfEven(std::numeric_limits<double>::quiet_NaN())));
}

TEST(Rounding, TheInlineRoundingAgreesWithTheLibraryOne) {
  const double big = 2251799813685248.0;  // 2^51, the end of its range
  for (double x : {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, 0.49999999999999994, -0.49999999999999994,
                   2399.5, 2400.5, -3.5000000001, 1e9 + 0.5, -1e9 - 0.5, 123456789.25, big - 0.5,
                   -big + 0.5, big, -big, 1e-300})
    EXPECT_EQ(RoundHalfEvenSmall(x), static_cast<long long>(RoundHalfEven(x))) << x;
  // A sweep over the half-dot grid the rasterisers meet, and just beside it.
  for (int i = -20000; i <= 20000; ++i)
    for (double d : {-1e-9, 0.0, 1e-9}) {
      const double x = i * 0.5 + d;
      ASSERT_EQ(RoundHalfEvenSmall(x), static_cast<long long>(RoundHalfEven(x))) << x;
    }
}

TEST(Text, CutAndCase) {
  EXPECT_EQ(CutTo("abcdef", 3), "abc");
  EXPECT_EQ(CutTo("ab", 3), "ab");
  EXPECT_EQ(UpperAscii("aZ\xe9"), "AZ\xe9");
  EXPECT_TRUE(EqualsIgnoreAsciiCase("Abc", "aBC"));
  EXPECT_FALSE(EqualsIgnoreAsciiCase("Abc", "aBC "));
}

TEST(Text, Cp1252RoundTripKeepsControlCharacters) {
  std::string all;
  for (int b = 1; b < 256; ++b)
    if (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
  EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");
  EXPECT_EQ(Utf8ToCp1252("\xE4\xB8\xAD"), "?");
}

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("zk_platform_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "Data");
    std::ofstream(dir_ / "Data" / "Flow.DSF") << "x";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

// A name is the file system's bytes; only showing one makes program text of it.
TEST(Text, NamesAreShownInTheProgramsTextAndUsedAsTheyStand) {
  EXPECT_EQ(PathFromName("D\xc3\xa4t\xc3\xa4\\\xd0\x94\xe6\x95\xb0 x"), fs::path("D\xc3\xa4t\xc3\xa4/\xd0\x94\xe6\x95\xb0 x"));
  EXPECT_EQ(PathBytes(fs::path("\xd0\x94/a b")), "\xd0\x94/a b");
  const std::pair<std::string, std::string> shown[] = {
      {"D\xc3\xa4t\xc3\xa4/x.GRD", "D\xe4t\xe4/x.GRD"},  // Latin letters have a Windows-1252 form
      {"\xe2\x82\xac", "\x80"},
      {"\xd0\x94\xe6\x95\xb0", "??"},                  // Cyrillic and CJK have none
      {"D\xe4t\xe4", "D\xe4t\xe4"},                        // bytes that are no UTF-8 stand for themselves
      {"a\xc3", "a\xc3"},
  };
  for (const auto& [name, text] : shown) EXPECT_EQ(ShownName(name), text) << name;
  EXPECT_EQ(ShownPath(fs::path("\xc3\xa4")), "\xe4");
}

TEST_F(TempDir, NamesResolveCaseInsensitivelyWithBackslashes) {
  std::string name = PathBytes(dir_) + "\\DATA\\flow.dsf";
  EXPECT_EQ(PathFromName(name), dir_ / "Data" / "Flow.DSF");
  // A name that matches nothing keeps its own spelling.
  EXPECT_EQ(PathFromName(PathBytes(dir_) + "/DATA/New.GRD"), dir_ / "Data" / "New.GRD");
  EXPECT_EQ(PathFromName(PathBytes(dir_) + "/Nope/x"), dir_ / "Nope" / "x");
}

// What a resolved name names: a regular file, exact or found in another case,
// and nothing for a folder or a name that matches nothing.
TEST_F(TempDir, AResolvedNameSaysWhetherItIsARegularFile) {
  const std::string base = PathBytes(dir_);
  struct Case {
    std::string name;
    fs::path path;
    bool regular;
  };
  const Case cases[] = {
      {base + "/Data/Flow.DSF", dir_ / "Data" / "Flow.DSF", true},
      {base + "\\data\\FLOW.dsf", dir_ / "Data" / "Flow.DSF", true},
      {base + "/Data", dir_ / "Data", false},
      {base + "/DATA", dir_ / "Data", false},
      {base + "/Data/New.GRD", dir_ / "Data" / "New.GRD", false},
      {base + "/Nope/x", dir_ / "Nope" / "x", false},
  };
  for (const auto& c : cases) {
    bool regular = !c.regular;
    EXPECT_EQ(PathFromName(c.name, &regular), c.path) << c.name;
    EXPECT_EQ(regular, c.regular) << c.name;
  }
}

// A file dialog opens in the proposed name's own folder with the bare name; a
// relative folder is the current folder's.
TEST_F(TempDir, AFileDialogStartsInTheProposedNamesFolder) {
  const fs::path current = dir_;
  struct Case {
    std::string name;
    fs::path initialDir;
    fs::path folder;
    std::string bare;
  };
  const Case cases[] = {
      {"Data/t1.GRL", {}, dir_ / "Data", "t1.GRL"},
      {"t1.GRL", {}, dir_, "t1.GRL"},
      {(dir_ / "Data" / "x.GRD").string(), {}, dir_ / "Data", "x.GRD"},
      {"x.GRD", "Data", dir_ / "Data", "x.GRD"},
      {"x.GRD", dir_ / "Data", dir_ / "Data", "x.GRD"},
      {"Data/", {}, dir_ / "Data", ""},
      {"", "Data", dir_ / "Data", ""},
      {"", {}, {}, ""},                        // the dialog's own choice
      {"Gone/t1.GRL", {}, dir_, "t1.GRL"},     // a folder not there: the current one
  };
  for (const Case& c : cases) {
    FileChoice choice;
    choice.FileName = c.name;
    choice.InitialDir = c.initialDir;
    const FileDialogStart start = StartOfFileChoice(choice, current);
    EXPECT_EQ(start.Folder, c.folder) << c.name;
    EXPECT_EQ(start.Name, c.bare) << c.name;
  }
}

TEST_F(TempDir, BinaryFileReadsWritesAndRefusesShortReads) {
  BinaryFile f;
  ASSERT_TRUE(f.Open(dir_ / "r.bin", BinaryFile::Mode::Create));
  const char data[4] = {1, 2, 3, 4};
  f.WriteAt(128, data, 4);
  EXPECT_EQ(f.Size(), 132u);
  char back[4] = {};
  f.ReadAt(128, back, 4);
  EXPECT_EQ(back[3], 4);
  EXPECT_THROW(f.ReadAt(130, back, 4), RunTimeError);
  f.Close();
  BinaryFile g;
  EXPECT_FALSE(g.Open(dir_ / "r.bin", BinaryFile::Mode::CreateNew));
  EXPECT_FALSE(g.Open(dir_ / "missing.bin", BinaryFile::Mode::Read));
}

// More pieces than one system call takes, empty ones among them.
TEST_F(TempDir, GatheredWriteLaysPiecesEndToEnd) {
  std::vector<std::string> texts;
  for (int i = 0; i < 2500; ++i) texts.push_back(i % 7 == 0 ? "" : std::to_string(i) + ",");
  std::vector<BinaryFile::Piece> pieces;
  std::string expected;
  for (const auto& t : texts) {
    pieces.push_back({t.data(), t.size()});
    expected += t;
  }
  BinaryFile f;
  ASSERT_TRUE(f.Open(dir_ / "g.bin", BinaryFile::Mode::Create));
  f.WriteAt(0, "head", 4);
  f.WriteGatheredAt(4, pieces);
  f.Close();
  EXPECT_EQ(*ReadFileBytes(dir_ / "g.bin"), "head" + expected);
}

TEST_F(TempDir, AtomicWriteReplacesWholeFile) {
  auto p = dir_ / "a.txt";
  ASSERT_TRUE(WriteFileAtomically(p, "first"));
  ASSERT_TRUE(WriteFileAtomically(p, "2nd"));
  EXPECT_EQ(*ReadFileBytes(p), "2nd");
  EXPECT_FALSE(WriteFileAtomically(dir_ / "no" / "such" / "dir.txt", "x"));
}

TEST_F(TempDir, AtomicWriterLeavesTheTargetAloneUntilCommitAndNoTemporaryBehind) {
  auto p = dir_ / "page.bin";
  ASSERT_TRUE(WriteFileAtomically(p, "old"));
  ::chmod(p.c_str(), 0640);
  auto leftovers = [&] {
    int n = 0;
    for (auto& e : std::filesystem::directory_iterator(dir_))
      if (e.path().filename().string().find(".tmp~") != std::string::npos) ++n;
    return n;
  };
  {
    AtomicFileWriter a, b;  // two writers of one target do not share a temporary
    ASSERT_TRUE(a.Open(p));
    ASSERT_TRUE(b.Open(p));
    EXPECT_EQ(leftovers(), 2);
    a.Write("abandoned");
    b.Write("new ");
    b.Write(std::string_view("bytes"));
    EXPECT_EQ(*ReadFileBytes(p), "old");
    ASSERT_TRUE(b.Commit());
  }  // a is dropped without a commit
  EXPECT_EQ(*ReadFileBytes(p), "new bytes");
  EXPECT_EQ(leftovers(), 0);
  struct stat st {};
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // a replaced file keeps its permissions

  AtomicFileWriter missing;
  EXPECT_FALSE(missing.Open(dir_ / "no" / "such" / "x.bin"));
  EXPECT_FALSE(missing.Write("x"));
  EXPECT_FALSE(missing.Commit());
}

TEST_F(TempDir, OnlyRegularFilesAreReadOrOpened) {
  EXPECT_FALSE(ReadFileBytes(dir_ / "Data").has_value());
  EXPECT_FALSE(ReadFileBytes(dir_ / "missing").has_value());
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  EXPECT_FALSE(ReadFileBytes(dir_ / "pipe").has_value());  // no hang waiting for a writer
  BinaryFile f;
  EXPECT_FALSE(f.Open(dir_ / "pipe", BinaryFile::Mode::Read));
  EXPECT_FALSE(f.Open(dir_ / "Data", BinaryFile::Mode::Read));
  std::string big(200000, 'z');
  big[123456] = '\0';
  ASSERT_TRUE(WriteFileAtomically(dir_ / "big.bin", big));
  EXPECT_EQ(*ReadFileBytes(dir_ / "big.bin"), big);
  ASSERT_TRUE(f.Open(dir_ / "big.bin", BinaryFile::Mode::Read));
  char c = 0;
  f.ReadAt(123457, &c, 1);
  EXPECT_EQ(c, 'z');
}

TEST_F(TempDir, ReadsSayWhyAndRefuseOversizedFilesBeforeReading) {
  const fs::path p = dir_ / "ten";
  ASSERT_TRUE(WriteFileAtomically(p, "0123456789"));
  FileProblem problem;
  EXPECT_EQ(ReadFileBytes(p, 10, &problem), "0123456789");
  EXPECT_FALSE(ReadFileBytes(p, 9, &problem).has_value());
  EXPECT_EQ(problem.Line(), "File too large (over 9 bytes): " + PathBytes(p));
  EXPECT_EQ(ReadFileStart(p, 4, &problem), "0123");
  EXPECT_EQ(ReadFileStart(p, 40, &problem), "0123456789");

  // A file holding more than its size says when it was opened (as one that
  // grows while it is read, or one of /proc's) is read to its end, and held to
  // the limit all the same.
  const std::optional<std::string> line = ReadFileBytes("/proc/self/cmdline", 1 << 20, &problem);
  ASSERT_TRUE(line.has_value()) << problem.Line();
  EXPECT_NE(line->find("platform_tests"), std::string::npos) << *line;
  EXPECT_FALSE(ReadFileBytes("/proc/self/cmdline", 5, &problem).has_value());
  EXPECT_EQ(problem.Reason, "File too large (over 5 bytes)");
  EXPECT_EQ(ReadFileStart("/proc/self/cmdline", 5, &problem), line->substr(0, 5));
  EXPECT_EQ(ReadFileStart("/proc/self/cmdline", 1 << 20, &problem), line);

  // A sparse file far beyond the limit costs nothing to refuse.
  const fs::path huge = dir_ / "huge";
  std::ofstream(huge).close();
  ASSERT_EQ(::truncate(huge.c_str(), 3LL << 30), 0);
  EXPECT_FALSE(ReadFileBytes(huge, 1 << 20, &problem).has_value());
  EXPECT_EQ(problem.Reason, "File too large (over 1048576 bytes)");
  EXPECT_EQ(ReadFileStart(huge, 3, &problem), std::string(3, '\0'));

  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/null", (dir_ / "device").c_str()), 0);
  const std::pair<fs::path, std::string> reasons[] = {
      {dir_ / "missing", "No such file or directory"},
      {dir_ / "ten" / "below", "Not a directory"},
      {dir_ / "Data", "Is a folder"},
      {dir_ / "pipe", "Is a FIFO"},
      {dir_ / "device", "Is a device"},
  };
  for (const auto& [path, reason] : reasons) {
    problem = {};
    EXPECT_FALSE(ReadFileBytes(path, kAnyFileSize, &problem).has_value()) << path;
    EXPECT_EQ(problem.Reason, reason) << path;
    EXPECT_EQ(problem.Path, path);
  }
}

// The link stays a link; the file it names, through a chain of them, relative
// or not, is replaced; a dangling one makes the file it names.
TEST_F(TempDir, AtomicWriterFollowsSymbolicLinks) {
  ASSERT_TRUE(WriteFileAtomically(dir_ / "Data" / "target.GRD", "old"));
  ASSERT_EQ(::symlink("Data/target.GRD", (dir_ / "near").c_str()), 0);
  ASSERT_EQ(::symlink((dir_ / "near").c_str(), (dir_ / "far").c_str()), 0);
  ASSERT_EQ(::symlink("made.GRD", (dir_ / "Data" / "dangling").c_str()), 0);
  ASSERT_EQ(::symlink("loop2", (dir_ / "loop1").c_str()), 0);
  ASSERT_EQ(::symlink("loop1", (dir_ / "loop2").c_str()), 0);

  ASSERT_TRUE(WriteFileAtomically(dir_ / "far", "new"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "far"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "near"));
  EXPECT_EQ(ReadFileBytes(dir_ / "Data" / "target.GRD"), "new");
  ASSERT_TRUE(WriteFileAtomically(dir_ / "Data" / "dangling", "made"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "Data" / "dangling"));
  EXPECT_EQ(ReadFileBytes(dir_ / "Data" / "made.GRD"), "made");
  FileProblem problem;
  EXPECT_FALSE(WriteFileAtomically(dir_ / "loop1", "x", &problem));
  EXPECT_EQ(problem.Reason, std::strerror(ELOOP));
  for (auto& e : fs::recursive_directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().find(".tmp~"), std::string::npos) << e.path();
}

TEST_F(TempDir, AtomicWriterReplacesOnlyRegularFiles) {
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  const std::pair<fs::path, std::string> refused[] = {
      {dir_ / "Data", "Is a folder"},
      {dir_ / "pipe", "Is a FIFO"},
      {dir_ / "no" / "x", "No such file or directory"},
  };
  for (const auto& [path, reason] : refused) {
    FileProblem problem;
    EXPECT_FALSE(WriteFileAtomically(path, "x", &problem)) << path;
    EXPECT_EQ(problem.Line(), reason + ": " + PathBytes(path));
  }
  EXPECT_TRUE(fs::is_directory(dir_ / "Data"));
  EXPECT_TRUE(fs::is_fifo(dir_ / "pipe"));
}

TEST_F(TempDir, AReplacedFileKeepsItsModeOwnerAndGroup) {
  const fs::path p = dir_ / "kept.TXT";
  ASSERT_TRUE(WriteFileAtomically(p, "old"));
  ASSERT_EQ(::chmod(p.c_str(), 0604), 0);
  struct stat before{};
  ASSERT_EQ(::stat(p.c_str(), &before), 0);
  // Root may keep another user's file his own; others keep their own anyway.
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
  }
  ASSERT_TRUE(WriteFileAtomically(p, "new"));
  struct stat after{};
  ASSERT_EQ(::stat(p.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0604u);
  EXPECT_EQ(after.st_uid, root ? 65534u : before.st_uid);
  EXPECT_EQ(after.st_gid, root ? 65534u : before.st_gid);
  EXPECT_EQ(ReadFileBytes(p), "new");
}

mode_t ModeOf(const fs::path& p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

// A new file gets 0666 less the umask, and its temporary already has that mode:
// the one mode the finished file has, never more while it is written.
TEST_F(TempDir, ANewFileGetsTheUmasksModeFromItsFirstByte) {
  const mode_t saved = ::umask(022);
  for (const auto& [mask, mode] : {std::pair<mode_t, mode_t>{022, 0644}, {077, 0600}, {002, 0664}, {027, 0640}}) {
    SCOPED_TRACE(std::to_string(mask));
    ::umask(mask);
    const fs::path p = dir_ / ("new" + std::to_string(mask));
    AtomicFileWriter out;
    ASSERT_TRUE(out.Open(p));
    EXPECT_EQ(ModeOf(out.TemporaryPath()), mode);
    ASSERT_TRUE(out.Write("x") && out.Commit());
    EXPECT_EQ(ModeOf(p), mode);
  }
  ::umask(saved);
}

// A replaced file's temporary is never more open than the file it replaces,
// whatever the umask.
TEST_F(TempDir, AReplacedFilesTemporaryIsNoMoreOpenThanTheFile) {
  const mode_t saved = ::umask(0);
  const fs::path p = dir_ / "private.TXT";
  ASSERT_TRUE(WriteFileAtomically(p, "old"));
  ASSERT_EQ(::chmod(p.c_str(), 0600), 0);
  AtomicFileWriter out;
  ASSERT_TRUE(out.Open(p));
  EXPECT_EQ(ModeOf(out.TemporaryPath()), 0600u);
  ASSERT_TRUE(out.Write("new") && out.Commit());
  EXPECT_EQ(ModeOf(p), 0600u);
  ::umask(saved);
}

// The umask belongs to every thread: saves in one thread never change the mode
// another thread's new files get.
TEST_F(TempDir, SavesLeaveTheUmaskOfOtherThreadsAlone) {
  const mode_t saved = ::umask(022);
  std::atomic<bool> done{false};
  std::thread saver([&] {
    for (int i = 0; i < 3000; ++i) {
      AtomicFileWriter out;  // a new file's temporary, made and dropped
      out.Open(dir_ / "saved.TXT");
    }
    done = true;
  });
  int created = 0, wrong = 0;
  const fs::path other = dir_ / "other";
  while (!done) {
    const int fd = ::open(other.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) continue;
    struct stat st{};
    if (::fstat(fd, &st) == 0 && (st.st_mode & 0777) != 0644) ++wrong;
    ::close(fd);
    ::unlink(other.c_str());
    ++created;
  }
  saver.join();
  ::umask(saved);
  EXPECT_GT(created, 0);
  EXPECT_EQ(wrong, 0) << "of " << created << " files";
}

// What a save that was killed left beside its target goes with the next save
// of that target; a temporary that a running save holds, and those of other
// targets, stay.
TEST_F(TempDir, AStaleTemporaryOfTheSameTargetIsRemovedByTheNextSave) {
  const fs::path target = dir_ / "demo.WKS";
  ASSERT_TRUE(WriteFileAtomically(target, "old"));
  const auto temporaries = [&] {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir_))
      if (e.path().filename().string().find(".tmp~") != std::string::npos) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  };
  AtomicFileWriter running;
  ASSERT_TRUE(running.Open(target));
  ASSERT_TRUE(running.Write("running"));
  const auto killed = RunInChild([&] {
    AtomicFileWriter w;
    if (w.Open(target)) w.Write(std::string(100000, 'k'));
    std::raise(SIGKILL);
    return std::string();
  });
  EXPECT_EQ(killed.Status, -1);
  for (const char* other : {"demo.WKS.tmp~short", "demo.WKS.tmp~8H4AEGX", "demo.TXT.tmp~8H4AEG"})
    std::ofstream(dir_ / other) << "not ours";
  ASSERT_EQ(temporaries().size(), 5u);

  ASSERT_TRUE(WriteFileAtomically(target, "next"));
  const auto after = temporaries();
  EXPECT_EQ(after.size(), 4u);  // the killed save's temporary only is gone
  EXPECT_EQ(ReadFileBytes(target), "next");
  ASSERT_TRUE(running.Commit());
  EXPECT_EQ(ReadFileBytes(target), "running");
  EXPECT_EQ(temporaries(), (std::vector<std::string>{"demo.TXT.tmp~8H4AEG", "demo.WKS.tmp~8H4AEGX",
                                                     "demo.WKS.tmp~short"}));
}

// A rename replaces a file whatever its permissions: the writer asks first.
TEST_F(TempDir, AsAnotherUserAFileThatMayNotBeWrittenIsNeverReplaced) {
  if (const auto why = testing_support::CannotBecomeNobody()) GTEST_SKIP() << *why;
  const fs::path shared = dir_ / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  const fs::path own = shared / "own.GRD", roots = shared / "roots.GRD", link = shared / "link.GRD";
  ASSERT_TRUE(WriteFileAtomically(own, "own"));
  ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(own.c_str(), 0444), 0);
  ASSERT_TRUE(WriteFileAtomically(roots, "root's"));
  ASSERT_EQ(::chmod(roots.c_str(), 0644), 0);
  ASSERT_EQ(::symlink("roots.GRD", link.c_str()), 0);
  const auto run = RunInChild(
      [&] {
        std::string out;
        for (const fs::path& p : {own, roots, link}) {
          FileProblem problem;
          out += WriteFileAtomically(p, "replaced", &problem) ? "saved\n" : problem.Line() + "\n";
        }
        return out;
      },
      {.AsNobody = true});
  ASSERT_EQ(run.Status, 0) << run.Output;
  EXPECT_EQ(run.Output, "Permission denied: " + PathBytes(own) + "\nPermission denied: " + PathBytes(roots) +
                            "\nPermission denied: " + PathBytes(link) + "\n");
  EXPECT_EQ(ReadFileBytes(own), "own");
  EXPECT_EQ(ReadFileBytes(roots), "root's");
  EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 3);
}

// One table of functions a library; what is missing is named, and then no
// pointer of the table is set.
TEST(SharedLibraries, ALibraryLoadsWithItsTableOrSaysWhatIsMissing) {
  using Pid = decltype(&::getpid);
  using Len = decltype(&std::strlen);
  Pid pid = nullptr;
  Len len = nullptr;
  const SharedLibrary libc = LoadSharedLibrary("libc.so.6", {{"getpid", pid}, {"strlen", len}});
  EXPECT_TRUE(libc.Loaded()) << libc.Problem();
  ASSERT_TRUE(pid && len);
  EXPECT_EQ(pid(), ::getpid());
  EXPECT_EQ(len("four"), 4u);

  const SharedLibrary lacking = LoadSharedLibrary("libc.so.6", {{"getpid", pid}, {"zk_no_such_function", len}});
  EXPECT_EQ(lacking.Problem(), "libc.so.6 has no function zk_no_such_function");
  EXPECT_FALSE(pid || len);

  const SharedLibrary none = LoadSharedLibrary("libzk-none.so.9", {{"getpid", pid}});
  EXPECT_FALSE(none.Loaded());
  EXPECT_EQ(none.Problem(), "libzk-none.so.9 cannot be loaded: cannot open shared object file: No such file or directory");
  EXPECT_EQ(LibraryProblems({&libc, &none, &lacking}), none.Problem() + "; " + lacking.Problem());
  EXPECT_EQ(LibraryProblems({&libc}), "");
}

TEST(Extensions, AppendAndDetect) {
  EXPECT_EQ(AppendExtension("RUN", ".ZKS"), "RUN.ZKS");
  EXPECT_TRUE(HasExtension("a\\b.GRD"));
  EXPECT_FALSE(HasExtension("a.b\\c"));
  EXPECT_FALSE(HasExtension("name."));
}

TEST(ScriptedUi, RecordsInOrderAndAnswersFromQueue) {
  ScriptedUi ui;
  ScopedUi scope(ui);
  ui.Answers.push_back(Answer::Yes);
  CurrentUi().ShowMessage("hello");
  EXPECT_TRUE(AskYesNo("Sure?"));
  EXPECT_FALSE(AskYesNo("Again?"));  // empty queue: the headless answer
  {
    HourglassCursor busy;
  }
  EXPECT_EQ(ui.Record, (std::vector<std::string>{"message: hello", "ask: Sure? -> Yes", "ask: Again? -> No",
                                                 "cursor: hourglass", "cursor: default"}));
}

TEST(ConsoleUi, EachMessageIsOneUtf8LineAndQuestionsTakeTheHeadlessAnswer) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* out = ::open_memstream(&buffer, &size);
  ASSERT_NE(out, nullptr);
  {
    ConsoleUi console(out);
    console.ShowMessage("Warning, GETVAL beyond range for A\nB\r\xB5");
    EXPECT_EQ(console.Ask("Save?", true, Answer::Cancel), Answer::Cancel);
    console.ShowError("Write error");
    FileChoice choice;
    EXPECT_FALSE(console.ChooseSaveFile(choice).has_value());
  }
  std::fclose(out);
  EXPECT_EQ(std::string(buffer, size),
            "Warning, GETVAL beyond range for A B \xC2\xB5\nSave? [Cancel]\nError: Write error\n");
  std::free(buffer);
}

class CountingForm : public Form {
 public:
  CountingForm() : Form("TestFrm", "Test") {}
  bool allow = true;
  int queries = 0;

 protected:
  bool FormCloseQuery() override {
    ++queries;
    return allow;
  }
};

TEST(FormLayer, CloseAsksAndMainFormEndsTheProgram) {
  App().ResetForTests();
  CountingForm main, other;
  App().MainForm = &main;
  other.Show();
  other.allow = false;
  EXPECT_FALSE(other.Close());
  EXPECT_TRUE(other.Visible());
  other.allow = true;
  EXPECT_TRUE(other.Close());
  EXPECT_FALSE(other.Visible());
  EXPECT_FALSE(App().Terminated());
  main.Close();
  EXPECT_TRUE(App().Terminated());
  App().ResetForTests();
}

}  // namespace
}  // namespace zk
