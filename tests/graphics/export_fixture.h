// A page with known dots, a scratch folder, and the outside readers that check
// our image and print files (each test that needs one skips without it).
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/image_export.h"
#include "platform/file_services.h"
#include "platform/scripted_ui.h"
#include "raster_fixture.h"

namespace zk::test {

inline std::string Hex(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

inline std::string FromHex(std::string_view hex) {
  std::string out;
  std::istringstream in{std::string(hex)};
  std::string byte;
  while (in >> byte) out.push_back(static_cast<char>(std::stoi(byte, nullptr, 16)));
  return out;
}

// Every dot random, half of them black.
inline void FillRandomPage(unsigned seed) {
  std::mt19937 rng(seed);
  for (int r = 0; r < kPageDotsY; ++r)
    for (int b = 0; b < kPageBytesPerRow; ++b) PageRows[r][b] = static_cast<std::uint8_t>(rng());
}

// A black-dot grid of the area as the page holds it.
inline std::vector<bool> AreaDots(const ExportArea& a) {
  std::vector<bool> dots;
  for (int r = 0; r < a.Height; ++r)
    for (int k = 0; k < a.Width; ++k) dots.push_back(PageRows.IsBlack(a.FirstColumn + k, a.TopRow + r));
  return dots;
}

struct Pnm {
  int Width = 0, Height = 0;
  std::vector<bool> Black;  // a sample below half its maximum
  std::vector<int> Grey;    // the first sample of each pixel (P5/P6)
};

// Binary PBM, PGM or PPM.
inline std::optional<Pnm> ReadPnm(const std::string& bytes) {
  std::istringstream in(bytes);
  std::string magic;
  in >> magic;
  Pnm pnm;
  int maxval = 1;
  const auto skip = [&in] {
    while (in >> std::ws && in.peek() == '#') {
      std::string line;
      std::getline(in, line);
    }
  };
  skip();
  in >> pnm.Width;
  skip();
  in >> pnm.Height;
  if (magic != "P4") {
    skip();
    in >> maxval;
  }
  in.get();
  if (!in || pnm.Width <= 0 || pnm.Height <= 0) return std::nullopt;
  const std::size_t n = static_cast<std::size_t>(pnm.Width) * pnm.Height;
  if (magic == "P4") {
    const int rowBytes = (pnm.Width + 7) / 8;
    std::string row(rowBytes, '\0');
    for (int y = 0; y < pnm.Height; ++y) {
      if (!in.read(row.data(), rowBytes)) return std::nullopt;
      for (int x = 0; x < pnm.Width; ++x) pnm.Black.push_back((row[x / 8] >> (7 - x % 8)) & 1);
    }
    return pnm;
  }
  const int channels = magic == "P6" ? 3 : magic == "P5" ? 1 : 0;
  if (!channels || maxval > 255) return std::nullopt;
  std::string data(n * channels, '\0');
  if (!in.read(data.data(), static_cast<std::streamsize>(data.size()))) return std::nullopt;
  for (std::size_t i = 0; i < n; ++i) {
    const int v = static_cast<unsigned char>(data[i * channels]);
    pnm.Grey.push_back(v);
    pnm.Black.push_back(v * 2 < maxval);
  }
  return pnm;
}

inline bool HaveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command; its standard output, or nullopt when it failed.
inline std::optional<std::string> RunTool(const std::string& command, const std::filesystem::path& scratch) {
  const auto out = scratch / "tool.out";
  if (std::system((command + " >'" + out.string() + "' 2>/dev/null").c_str()) != 0) return std::nullopt;
  return ReadFileBytes(out);
}

#define ZK_NEED_TOOL(name) \
  if (!::zk::test::HaveTool(name)) GTEST_SKIP() << name << " is not installed (tools/install-deps.sh --tests)"

class ExportTest : public RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    Dir = std::filesystem::temp_directory_path() / ("zk_export_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
  }
  void TearDown() override {
    std::filesystem::remove_all(Dir);
    RasterTest::TearDown();
  }
  // Names of the files in the scratch folder.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path Dir;
  ScriptedUi ui;
  ScopedUi scope{ui};
};

}  // namespace zk::test
