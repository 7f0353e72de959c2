// Folders are the layers: every folder under src/ builds one library (or one
// companion module under src/companions/), and a file may include headers
// only of its own folder and of the layers below it. The linker already
// refuses a library that calls upward; this check also catches the includes
// that compile without linking (constants, inline functions, templates),
// which would tie a lower layer to a higher one all the same.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using LayerTable = std::map<std::string, std::vector<std::string>>;

// Each layer with the layers it may use directly; what those may use, it may
// use too. Kept in the order of src/CMakeLists.txt, from the bottom up.
const LayerTable& ProgramLayers() {
  static const LayerTable table = {
      {"platform", {}},
      {"core", {"platform"}},
      {"companions/include", {"core"}},  // the modules' interfaces
      {"mediatime", {"platform", "companions/include"}},
      {"mediaframe", {"mediatime"}},
      {"gdiplus", {"platform"}},
      {"skin", {"core", "gdiplus", "companions/include"}},
      {"scene", {"core"}},
      {"filters", {}},
      {"controls", {"skin", "scene", "mediaframe"}},
      {"projectmodel", {"core", "gdiplus", "mediatime", "mediaframe", "scene", "filters", "companions/include"}},
      {"render", {"core", "gdiplus", "mediatime", "scene", "filters", "companions/include"}},
      {"model", {"controls", "companions/include"}},
      {"resources", {"model"}},
      {"output", {"model", "resources"}},
      {"app", {"model", "resources", "output"}},
      {"organize", {"app"}},
      {"personalize", {"app"}},
      {"menudesign", {"resources", "app"}},
      {"editors", {"app", "filters", "menudesign"}},
      {"outputstage", {"app", "menudesign", "output"}},
      {"program", {"organize", "personalize", "editors", "outputstage"}},
      {"demo", {"organize", "personalize", "editors", "outputstage"}},
      // Companion modules: the libraries each one links.
      {"companions/ComMng", {"platform", "companions/include"}},
      {"companions/NvLog", {"platform", "companions/include"}},
      {"companions/ParseXml", {"core", "companions/include"}},
      {"companions/TransPluginsMgr", {"core", "companions/include"}},
      {"companions/Win7Utils", {"core", "companions/include"}},
      {"companions/YouTubeUpload", {"core", "companions/include"}},
      {"companions/TaviBurn", {"core", "companions/include"}},
      {"companions/EncMgr", {"core", "mediatime"}},
      {"companions/DeviceImport", {"core", "mediatime"}},
      {"companions/PictureEdit", {"core", "gdiplus", "filters", "companions/include"}},
      {"companions/NVTimeline", {"gdiplus", "companions/include"}},
      {"companions/ProjectDoc", {"projectmodel"}},
      {"companions/AVElement", {"projectmodel"}},
      {"companions/EditService", {"projectmodel"}},
      {"companions/MenuVideo", {"projectmodel"}},
      {"companions/MovieMaker", {"render"}},
      {"companions/NvPlayer", {"render"}},
      {"companions/MotionMgr", {"core", "companions/include"}},
      {"companions/MotionEdit", {"render"}},
      {"companions/COMSupport", {"core", "mediatime", "render"}},
  };
  return table;
}

// The layer of a path relative to src/: its first folder, or the module's
// folder under companions/. "" for a file directly in src/.
std::string LayerOf(const std::string& relative) {
  auto slash = relative.find('/');
  if (slash == std::string::npos) return "";
  std::string first = relative.substr(0, slash);
  if (first != "companions") return first;
  auto second = relative.find('/', slash + 1);
  return second == std::string::npos ? "" : relative.substr(0, second);
}

std::set<std::string> Reachable(const LayerTable& table, const std::string& layer) {
  std::set<std::string> seen;
  std::vector<std::string> open{layer};
  while (!open.empty()) {
    std::string current = open.back();
    open.pop_back();
    auto it = table.find(current);
    if (it == table.end()) continue;
    for (const auto& below : it->second)
      if (seen.insert(below).second) open.push_back(below);
  }
  return seen;
}

struct Finding {
  std::vector<std::string> upward;        // "file:line includes header (layer a may not use layer b)"
  std::vector<std::string> unplaced;      // folders the table does not name
  std::vector<std::string> cycles;        // layers that reach themselves
};

// Reads every source file under `src` and reports includes of a layer the
// including file's layer may not use.
Finding CheckLayers(const fs::path& src, const LayerTable& table) {
  Finding found;
  for (const auto& [layer, below] : table)
    if (Reachable(table, layer).count(layer)) found.cycles.push_back(layer);

  static const std::regex include(R"(^\s*#\s*include\s*\"([^\"]+)\")");
  std::set<std::string> unplaced;
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    auto ext = entry.path().extension();
    if (ext == ".h" || ext == ".cpp") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    std::string relative = fs::relative(file, src).generic_string();
    std::string layer = LayerOf(relative);
    if (layer.empty()) continue;
    if (!table.count(layer)) {
      unplaced.insert(layer);
      continue;
    }
    std::set<std::string> allowed = Reachable(table, layer);
    allowed.insert(layer);
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch match;
      if (!std::regex_search(line, match, include)) continue;
      std::string header = match[1];
      if (!fs::exists(src / header)) continue;  // generated or outside src/
      std::string target = LayerOf(fs::path(header).lexically_normal().generic_string());
      if (target.empty() || allowed.count(target)) continue;
      found.upward.push_back(relative + ":" + std::to_string(number) + " includes " + header + " (" + layer +
                             " may not use " + target + ")");
    }
  }
  found.unplaced.assign(unplaced.begin(), unplaced.end());
  return found;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += "  " + line + "\n";
  return text;
}

TEST(LayerIncludes, NoFileIncludesAHeaderOfAHigherLayer) {
  Finding found = CheckLayers(fs::path(LUMIVO_SOURCE_DIR) / "src", ProgramLayers());
  EXPECT_TRUE(found.cycles.empty()) << "layers that reach themselves:\n" << Joined(found.cycles);
  EXPECT_TRUE(found.unplaced.empty()) << "folders missing from the layer table:\n" << Joined(found.unplaced);
  EXPECT_TRUE(found.upward.empty()) << "includes of a higher layer:\n" << Joined(found.upward);
}

// The check itself, on a small tree: an upward include, one through a layer
// in between (allowed), a module folder, a folder the table does not know,
// and a table with a cycle.
class LayerCheckOnFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder of this run's own: another build's suite may run the same
    // case at the same time.
    std::string pattern = (fs::temp_directory_path() / "lumivo-layers-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }
  void Write(const std::string& relative, const std::string& text) {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative) << text;
  }
  fs::path root_;
};

TEST_F(LayerCheckOnFixture, ReportsUpwardIncludesWithTheirLineAndAllowsWhatLiesBelow) {
  const LayerTable table = {{"low", {}}, {"mid", {"low"}}, {"top", {"mid"}}, {"companions/Mod", {"low"}}};
  Write("low/Base.h", "#pragma once\n");
  Write("mid/Middle.h", "#pragma once\n#include \"low/Base.h\"\n");
  Write("top/Top.cpp", "#include \"low/Base.h\"\n#include \"mid/Middle.h\"\n");
  Write("low/Base.cpp", "#include \"low/Base.h\"\n#include <vector>\n#include \"top/Top.h\"\n#include \"mid/Middle.h\"\n");
  Write("top/Top.h", "#pragma once\n");
  Write("companions/Mod/Mod.cpp", "#include \"low/Base.h\"\n#include \"top/Top.h\"\n#include \"Generated.h\"\n");

  Finding found = CheckLayers(root_, table);
  EXPECT_EQ(found.upward, (std::vector<std::string>{
                              "companions/Mod/Mod.cpp:2 includes top/Top.h (companions/Mod may not use top)",
                              "low/Base.cpp:3 includes top/Top.h (low may not use top)",
                              "low/Base.cpp:4 includes mid/Middle.h (low may not use mid)",
                          }));
  EXPECT_TRUE(found.unplaced.empty());
  EXPECT_TRUE(found.cycles.empty());
}

TEST_F(LayerCheckOnFixture, NamesFoldersTheTableDoesNotPlaceAndLayersInACycle) {
  const LayerTable table = {{"a", {"b"}}, {"b", {"a"}}, {"c", {}}};
  Write("c/C.h", "#pragma once\n");
  Write("newlayer/N.cpp", "#include \"c/C.h\"\n");
  Finding found = CheckLayers(root_, table);
  EXPECT_EQ(found.unplaced, (std::vector<std::string>{"newlayer"}));
  EXPECT_EQ(found.cycles, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
