/*
 * Gives the organize tests a project document, media in it and the organize page, all built on
 * demand. NewProject comes first, because AddMedia and Page both work on the document it makes.
 * Page builds the form once and hands out the same page afterwards. StripCaptions and
 * DocumentMedia read that page directly, so a test calls Page before either of them; comparing
 * their lists shows whether view and document agree.
 */
#include "organize/OrganizeTestSupport.h"

#include "controls/lists/KXPhotoView.h"
#include "projectmodel/ModelTestSupport.h"
#include "core/WideFileUtils.h"
#include "platform/vcl/Forms.h"
#include "model/OrganizeSlideshowServer.h"
#include "model/ProjectFrontHooks.h"

namespace organizetest {

void OrganizeTest::SetUp() {
  ProjectFrontTest::SetUp();
  // The style key is the number of slots of the style made.
  SetCreateRandomStyleProc([this](Integer, Integer count, TComPtr<IFlashSprite>& style) {
    if (count < 1 || count > 8) return false;
    style = Style(count);
    return static_cast<bool>(style);
  });
}

void OrganizeTest::TearDown() {
  // The page was made over *doc, so form and page go before the document they refer to.
  delete form;  // the page goes with its form
  form = nullptr;
  page = nullptr;
  doc.reset();
  ProjectFrontTest::TearDown();
}

TComPtr<IFlashSprite> OrganizeTest::Style(Integer k) { return OneSecondSlotsStyle(k); }

void OrganizeTest::NewProject(Integer mode, int slideshows) {
  doc = std::make_unique<TNVProjDoc>();
  ASSERT_TRUE(doc->NewProject(mode));
  // Adds only what is lacking: a project that already starts with enough slideshows gets no more.
  while (doc->GetSlideshowCount() < slideshows) {
    TComPtr<ITimeline> show;
    ASSERT_TRUE(doc->AddSlideshow(show));
  }
  doc->SetCurrentSlideshowIndex(0);
}

void OrganizeTest::AddMedia(const std::vector<UnicodeString>& files) {
  TOrganizeMgr organize(*doc);
  organize.BeginInsertBatch(true);
  Integer key = 4;
  for (const UnicodeString& file : files) ASSERT_TRUE(organize.AddMediaFile(file, false, key, 0)) << N(file);
  organize.RelayoutMainTrack();
}

TOrganizeFrame* OrganizeTest::Page() {
  if (page) return page;
  form = new TForm(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetBounds(0, 0, 1016, 632);
  page = CreateOrganizeFrame(form, *doc);
  form->Show();
  Pump();
  return page;
}

std::vector<std::string> OrganizeTest::StripCaptions() {
  std::vector<std::string> captions;
  TKXPhotoList* items = page->pvMediaFilesShow->Items();
  for (int i = 0; i < items->Count(); ++i) captions.push_back(N(items->GetItem(i)->Caption()));
  return captions;
}

std::vector<std::string> OrganizeTest::DocumentMedia() {
  std::vector<std::string> names;
  for (const auto& element : page->CurrentMediaList())
    names.push_back(N(WideExtractFileName(GetMediaFileName(element.Get()))));
  return names;
}

}  // namespace organizetest
