#pragma once
// What the organize stage's tests share: a real project document over the
// companion modules (standard or advanced), styles of k one-second slots
// from the random style source, photos and clips made on the spot, and the
// page itself on a borderless form of the main window's client size, in the
// default skin with the English texts.
#include <memory>
#include <string>
#include <vector>

#include "organize/Organize.h"
#include "model/NVProject.h"
#include "model/ProjectFrontTestSupport.h"

class TForm;

namespace organizetest {

using projecttest::N;

class OrganizeTest : public projecttest::ProjectFrontTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // A new project in the mode (0 standard, 1 advanced) with count slideshows.
  void NewProject(Integer mode, int slideshows = 1);
  // Adds the files to the current slideshow's main track through the
  // organize service, laid out afterwards.
  void AddMedia(const std::vector<UnicodeString>& files);
  // The page on its form (made on first use), entered like the main window does.
  TOrganizeFrame* Page();
  // The captions of the media strip's items, in order.
  std::vector<std::string> StripCaptions();
  // The file names of the current slideshow's media, in order.
  std::vector<std::string> DocumentMedia();

  std::unique_ptr<TNVProjDoc> doc;
  TForm* form = nullptr;
  TOrganizeFrame* page = nullptr;
  TComPtr<IFlashSprite> Style(Integer k);
};

}  // namespace organizetest
