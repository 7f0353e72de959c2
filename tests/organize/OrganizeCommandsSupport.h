#pragma once
// What the tests of the organize commands share beyond the page's fixture:
// the message boxes and the missing-files window answered as the user would
// (the boxes with a chosen button), the usage events counted, the open
// dialogs scripted, and the strip's items clicked where they are shown.
#include <memory>
#include <string>
#include <vector>

#include "organize/OrganizeTestSupport.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

namespace organizetest {

class OrganizeCommandsTest : public OrganizeTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // The answer of the next question boxes (mrYes, mrNo).
  int answer = mrYes;
  // The missing-files windows shown: their description and their files.
  struct TLoseList {
    std::string Description;
    std::vector<std::string> Files;
  };
  std::vector<TLoseList> loseLists;
  std::vector<std::string> events;
  int Count(const std::string& event) const;

  // Files the next open dialog answers with.
  std::unique_ptr<TFileDialogScript> dialogs = std::make_unique<TFileDialogScript>();
  // Selects the strip's items at the indexes alone (the first one focused).
  void SelectItems(const std::vector<int>& indexes);
  std::vector<int> SelectedItems();
  // The screen point at the centre of the strip's item.
  TPoint ItemCentre(int index);

private:
  HWND modalWorker = nullptr;
};

}  // namespace organizetest
