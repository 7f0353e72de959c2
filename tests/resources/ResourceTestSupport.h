#pragma once
// What the resource library tests share: the project front's test set-up
// (headless display, English texts, a home folder with its own per-user
// settings, the build's companion modules), an in-memory resource list, and
// small library trees written on the spot.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "resources/ResourceList.h"
#include "core/ComMgr.h"
#include "model/ProjectFrontTestSupport.h"

namespace restest {

using projecttest::N;

// Records what a fill did. Groups and items in order; the update depth must
// come back to 0.
class TMemoryResourceList : public IResourceList {
public:
  struct TGroup {
    Integer Id;
    UnicodeString Heading;
  };
  void BeginUpdate() override { ++Depth; ++Brackets; }
  void EndUpdate() override { --Depth; }
  void ClearItems() override { Items.clear(); }
  void SetGroupView(bool on) override { GroupView = on; }
  void ClearGroups() override { Groups.clear(); }
  bool HasGroup(Integer id) const override {
    for (const TGroup& g : Groups)
      if (g.Id == id) return true;
    return false;
  }
  void AddGroup(Integer id, const UnicodeString& heading) override { Groups.push_back({id, heading}); }
  void AddItem(const TResourceListItem& item) override { Items.push_back(item); }

  std::vector<std::string> Captions() const {
    std::vector<std::string> c;
    for (const TResourceListItem& i : Items) c.push_back(N(i.Caption));
    return c;
  }
  std::vector<std::string> Headings() const {
    std::vector<std::string> c;
    for (const TGroup& g : Groups) c.push_back(std::to_string(g.Id) + ":" + N(g.Heading));
    return c;
  }

  std::vector<TGroup> Groups;
  std::vector<TResourceListItem> Items;
  bool GroupView = false;
  int Depth = 0;
  int Brackets = 0;
};

// Writes a file below root, making its folders.
inline void WriteFile(const std::string& root, const std::string& rel, const std::string& bytes) {
  const std::filesystem::path path = std::filesystem::path(root) / rel;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

class ResourceTest : public projecttest::ProjectFrontTest {
protected:
  void TearDown() override {
    SetProgramFolderForTests(UnicodeString());
    projecttest::ProjectFrontTest::TearDown();
  }
  // A library tree of the test's own, standing for the program folder for
  // path look-ups (companion modules still come from the build).
  std::string Tree() {
    const std::string root = folder.Sub("program");
    std::filesystem::create_directories(root);
    return root;
  }
  void UseTreeAsProgramFolder() { SetProgramFolderForTests(UTF8ToString(Tree())); }
};

}  // namespace restest
