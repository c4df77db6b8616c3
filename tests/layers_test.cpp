// The layers call only downwards: every #include under glintrail/ names its own layer or one
// below it, and Qt's headers appear only in the Qt backend and the widgets above the components.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Folders under glintrail/, most specific first.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kLayers{{
    {"platform/gdi/", "gdi"},
    {"platform/vcl/", "vcl"},
    {"platform/qt/", "qt"},
    {"geometry/", "geometry"},
    {"segmentation/", "segmentation"},
    {"components/", "components"},
    {"widgets/", "widgets"},
}};

// Which layer may include which (each may include itself). The picture-driven tools sit beside
// the geometry, on the same platform, and use it; the geometry does not use them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kAllowed{{
    {"vcl", "gdi"},
    {"qt", "vcl"},
    {"qt", "gdi"},
    {"geometry", "vcl"},
    {"geometry", "gdi"},
    {"segmentation", "geometry"},
    {"segmentation", "vcl"},
    {"segmentation", "gdi"},
    {"components", "segmentation"},
    {"widgets", "segmentation"},
    {"components", "geometry"},
    {"components", "vcl"},
    {"components", "gdi"},
    {"widgets", "components"},
    {"widgets", "geometry"},
    {"widgets", "qt"},
    {"widgets", "vcl"},
    {"widgets", "gdi"},
    {"qt", "qt-headers"},
    {"widgets", "qt-headers"},
}};

// The layer of a path relative to glintrail/ (or of an include naming one), if any.
std::optional<std::string_view> LayerOf(std::string_view path) {
  for (const auto& [folder, layer] : kLayers)
    if (path.starts_with(folder)) return layer;
  return std::nullopt;
}

// What an #include line reaches: a layer, "qt-headers" for Qt's own, or nothing we rule on.
std::optional<std::string_view> IncludedLayer(const std::string& line) {
  static const std::regex kOurs(R"(^\s*#\s*include\s*["<]glintrail/([^">]+)[">])");
  static const std::regex kQt(R"(^\s*#\s*include\s*<(Q[A-Za-z]+|Qt[A-Za-z]+/[^>]+)>)");
  std::smatch match;
  if (std::regex_search(line, match, kOurs)) return LayerOf(match[1].str());
  if (std::regex_search(line, match, kQt)) return "qt-headers";
  return std::nullopt;
}

bool Allowed(std::string_view from, std::string_view to) {
  return from == to ||
         std::find(kAllowed.begin(), kAllowed.end(),
                   std::pair<std::string_view, std::string_view>{from, to}) != kAllowed.end();
}

// "file: include" for each include of a file (relative to glintrail/) that reaches upwards.
std::vector<std::string> Violations(const std::string& file,
                                    const std::vector<std::string>& lines) {
  std::vector<std::string> found;
  const auto from = LayerOf(file);
  for (const auto& line : lines) {
    const auto to = IncludedLayer(line);
    if (to && (!from || !Allowed(*from, *to))) found.push_back("glintrail/" + file + ": " + line);
  }
  return found;
}

TEST(Layers, TheRuleReadsIncludeLines) {
  struct Case {
    const char* file;
    const char* line;
    bool allowed;
  };
  const Case cases[] = {
      {"platform/gdi/region.cpp", "#include \"glintrail/platform/gdi/region.h\"", true},
      {"platform/gdi/region.cpp", "#include \"glintrail/platform/vcl/graphics.h\"", false},
      {"platform/vcl/bitmap.cpp", "#include \"glintrail/platform/gdi/gdi.h\"", true},
      {"platform/vcl/bitmap.cpp", "#include <QImage>", false},
      {"platform/qt/qt_backend.cpp", "#include <QImage>", true},
      {"platform/qt/qt_backend.cpp", "#include <QtWidgets/QWidget>", true},
      {"platform/qt/qt.h", "#include \"glintrail/widgets/selection_view.h\"", false},
      {"platform/qt/qt.h", "#include \"glintrail/components/uGLClasses.h\"", false},
      {"platform/vcl/x.h", "#include \"glintrail/platform/qt/qt.h\"", false},
      {"geometry/masks.cpp", "#include <glintrail/platform/vcl/graphics.h>", true},
      {"geometry/masks.cpp", "#include \"glintrail/components/uGLClasses.h\"", false},
      {"geometry/masks.cpp", "#  include <QRegion>", false},
      {"components/uGLClasses.cpp", "#include \"glintrail/geometry/uGLRoutines.h\"", true},
      {"components/uGLClasses.cpp", "#include \"glintrail/platform/qt/qt.h\"", false},
      {"components/uGLClasses.cpp", "#include \"glintrail/widgets/selection_view.h\"", false},
      {"widgets/selection_view.cpp", "#include \"glintrail/components/Glintrail.h\"", true},
      {"widgets/selection_view.cpp", "#include \"glintrail/platform/qt/qt_backend.h\"", true},
      {"widgets/selection_view.cpp", "#include <QPainter>", true},
      {"geometry/masks.cpp", "#include <queue>", true},
      {"segmentation/live_wire.cpp", "#include \"glintrail/geometry/coverage.h\"", true},
      {"segmentation/live_wire.cpp", "#include \"glintrail/components/uGLClasses.h\"", false},
      {"segmentation/live_wire.cpp", "#include <QImage>", false},
      {"geometry/masks.cpp", "#include \"glintrail/segmentation/live_wire.h\"", false},
      {"components/uGLClasses.cpp", "#include \"glintrail/segmentation/refine_edge.h\"", true},
      {"widgets/selection_view.cpp", "#include \"glintrail/segmentation/live_wire.h\"", true},
      {"geometry/masks.cpp", "// #include \"glintrail/components/uGLClasses.h\"", true},
      {"stray/file.cpp", "#include \"glintrail/platform/gdi/gdi.h\"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Violations(c.file, {c.line}).empty(), c.allowed) << c.file << ": " << c.line;
  }
}

TEST(Layers, EveryIncludeUnderTheLibraryReachesDownwards) {
  const fs::path root = fs::path(GLINTRAIL_SOURCE_ROOT) / "glintrail";
  ASSERT_TRUE(fs::is_directory(root)) << root;
  int files = 0;
  std::vector<std::string> violations;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    std::ifstream in(entry.path());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    auto found = Violations(fs::relative(entry.path(), root).generic_string(), lines);
    violations.insert(violations.end(), found.begin(), found.end());
    ++files;
  }
  EXPECT_GT(files, 50);
  for (const auto& v : violations)
    ADD_FAILURE() << "includes a higher layer: " << v;
}

// Every "glintrail/..." include in the tree names a file at that path from the root: no
// configure step or link farm stands between a reader and the header.
TEST(Layers, EveryLibraryIncludeNamesAFileInTheTree) {
  const fs::path root = GLINTRAIL_SOURCE_ROOT;
  static const std::regex kOurs(R"(^\s*#\s*include\s*["<](glintrail/[^">]+)[">])");
  int includes = 0;
  for (const char* folder : {"glintrail", "demo", "tools", "examples", "tests", "bench", "fuzz"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const auto ext = entry.path().extension();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      std::ifstream in(entry.path());
      std::smatch match;
      for (std::string line; std::getline(in, line);) {
        if (!std::regex_search(line, match, kOurs)) continue;
        ++includes;
        EXPECT_TRUE(fs::is_regular_file(root / match[1].str()) &&
                    !fs::is_symlink(root / match[1].str()))
            << fs::relative(entry.path(), root).generic_string() << ": " << line;
      }
    }
  }
  EXPECT_GT(includes, 100);
}

}  // namespace
