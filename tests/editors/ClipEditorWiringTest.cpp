// The clip editor behind the pages' commands, with the editors registered
// as at start-up: the personalize page's double click and menus open it on
// the clip or its caption and the timeline then shows the edited picture;
// a new blank slide opens it on the slide; the organize page's Edit, Edit
// Clip and Add Captions open it on the selected clip.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "controls/lists/KXPhotoView.h"
#include "controls/KXSkinButton.h"
#include "organize/Organize.h"
#include "editors/ClipEditorDialog.h"
#include "editors/Editors.h"
#include "editors/PictureEditorFrame.h"
#include "app/ClipEditorLink.h"
#include "app/MainForm.h"
#include "companions/include/EditService_TLB.h"
#include "filters/PhotoFilters.h"
#include "gdiplus/GdiPlus.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/VclTestSupport.h"
#include "model/NVTimelineService.h"
#include "model/NVTimelineServiceInternal.h"

#include "../personalize/PersonalizeTestSupport.h"
#include "organize/OrganizeTestSupport.h"

namespace {

using projecttest::N;

// What the user did in the dialog, run once per dialog inside its modal
// loop (message boxes are still read by the fixture).
class TClipEditorActor {
public:
  static constexpr UINT kAct = WM_APP + 138;
  TClipEditorActor() {
    window_ = AllocateHWnd([this](TMessage& m) {
      if (m.Msg != kAct) return;
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* dialog = dynamic_cast<TVideoTrackClipEditorForm*>(Screen->CustomForms(i)))
          if (dialog->Tag() == 0) {
            dialog->SetTag(1);  // acted on
            Seen seen;
            seen.Index = dialog->Params()->ItemIndex;
            seen.Kind = dialog->CurrentKind();
            seen.Caption = dialog->CaptionFirst();
            shown.push_back(seen);
            if (Act) Act(dialog);
            dialog->btnClose->Click();
          }
    });
    before_ = Application->OnModalBegin;
    Application->OnModalBegin = [this](TObject* sender) {
      if (before_) before_(sender);
      PostMessage(window_, kAct, 0, 0);
    };
  }
  ~TClipEditorActor() {
    Application->OnModalBegin = before_;
    DeallocateHWnd(window_);
  }

  struct Seen {
    Integer Index = -1;
    Integer Kind = 0;
    bool Caption = false;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> shown;
  std::function<void(TVideoTrackClipEditorForm*)> Act;

private:
  HWND window_ = nullptr;
  TNotifyEvent before_;
};

std::ostream& operator<<(std::ostream& out, const TClipEditorActor::Seen& s) {
  return out << "{clip " << s.Index << " kind " << s.Kind << (s.Caption ? " caption" : " edit") << "}";
}

// A green picture: after Inverse it is magenta.
UnicodeString GreenPicture(const UnicodeString& path) {
  GpBitmap* bitmap = nullptr;
  EXPECT_EQ(GdipCreateBitmapFromScan0(160, 120, 0, PixelFormat32bppARGB, nullptr, &bitmap), Ok);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) GdipBitmapSetPixel(bitmap, x, y, 0xFF20C020u);
  EXPECT_EQ(GdipSaveImageToFile(bitmap, path.c_str(), &EncoderClsidPNG, nullptr), Ok);
  GdipDisposeImage(bitmap);
  return path;
}
bool Green(DWORD rgb) { return ((rgb >> 8) & 255) > 0x90 && ((rgb >> 16) & 255) < 0x60 && (rgb & 255) < 0x60; }
bool Magenta(DWORD rgb) { return ((rgb >> 8) & 255) < 0x60 && ((rgb >> 16) & 255) > 0x90 && (rgb & 255) > 0x90; }

void InvertPhoto(TVideoTrackClipEditorForm* dialog) {
  TPictureEditorFrame* frame = dialog->PhotoFrame();
  frame->btnFilterClick(frame);
  frame->pvFilter->SetItemIndex(static_cast<int>(filters::TFilterId::Inverse) + 1);
  frame->pvFilterClick(frame);
}

// ---- Personalize page --------------------------------------------------------------------------------

class ClipEditorPersonalizeTest : public perstest::PersonalizeTest {
protected:
  void SetUp() override {
    PersonalizeTest::SetUp();
    RegisterEditors();
    actor = std::make_unique<TClipEditorActor>();
  }
  void TearDown() override {
    actor.reset();
    SetShowClipEditorProc(nullptr);
    PersonalizeTest::TearDown();
  }
  TComPtr<INVControlItem> MainItem(Integer index) const {
    return nvtls::ItemAt(page->TimeLineMgr()->GetMainRow(0).Get(), index);
  }
  // Where the timeline shows pixels that match, in the main window's pixels.
  TRect TimelinePixels(const std::function<bool(DWORD)>& match) {
    TControl* timeline = page->FTimelineCtrl;
    timeline->Repaint();
    Pump();
    const TPoint origin = timeline->ClientToScreen(TPoint(0, 0));
    RECT window{};
    GetWindowRect(form->Handle(), &window);
    const TRect area(origin.X - window.left, origin.Y - window.top, origin.X - window.left + timeline->Width(),
                     origin.Y - window.top + timeline->Height());
    return vcltest::PixelBox(form->Handle(), area, match);
  }

  std::unique_ptr<TClipEditorActor> actor;
};

TEST_F(ClipEditorPersonalizeTest, TheMenusAndDoubleClicksOpenTheDialogAndTheTimelineShowsTheEdit) {
  Open(1);
  ASSERT_TRUE(Enter());
  Clips(2);
  TComPtr<IPhoto> green;
  std::filesystem::create_directories(folder.Sub("media"));
  ASSERT_TRUE(CreatePhotoMedia(green, GreenPicture(folder.WSub("media/green.png"))));
  ASSERT_EQ(Doc()->GetCurrentMainTrack()->Add(green.As<ITimelineObj>().Get()), S_OK);
  Doc()->GetCurrentMainTrack()->Update();
  SaveObjectThumbnail(green.Get());
  page->RebuildRowsFromDocument();
  Pump();
  ASSERT_FALSE(TimelinePixels(Green).IsEmpty());
  ASSERT_TRUE(TimelinePixels(Magenta).IsEmpty());

  // A double click on the green photo: the dialog on it, on the Edit sheet
  // (a caption asked for by the menu before does not stick).
  page->SetPopupItem(nullptr);
  page->miMediaSegCaptionClick(nullptr);
  actor->Act = InvertPhoto;
  const TRect photo = TimelinePixels(Green);
  RECT window{};
  GetWindowRect(form->Handle(), &window);
  // The green photo is the last clip: the box's right end is on it.
  vcltest::MouseMove(window.left + photo.Right - 6, window.top + (photo.Top + photo.Bottom) / 2);
  Pump();
  const TComPtr<INVControlItem> hot = page->TimeLineMgr()->GetHotItem();
  ASSERT_TRUE(hot);
  ASSERT_EQ(nvtls::KindOf(hot.Get()), tikMainItem);
  ASSERT_EQ(TNVTimeLineMgr::GetItemIndex(hot.Get()), 2);
  page->FTimelineCtrlDblClick(nullptr);
  ASSERT_EQ(actor->shown.size(), 1u);
  EXPECT_EQ(actor->shown[0], (TClipEditorActor::Seen{2, mtPhoto, false}));
  EXPECT_FALSE(TimelinePixels(Magenta).IsEmpty()) << "the timeline shows the inverted photo";
  const DWORD there = vcltest::Pixel(form->Handle(), photo.Right - 6, (photo.Top + photo.Bottom) / 2);
  EXPECT_TRUE(Magenta(there)) << std::hex << there;

  // The clip's menu: Edit Caption opens on the caption, Edit Clip on the picture.
  actor->Act = nullptr;
  actor->shown.clear();
  page->SetPopupItem(MainItem(1).Get());
  page->miMediaSegCaptionClick(nullptr);
  page->SetPopupItem(MainItem(0).Get());
  page->miEditClipClick(nullptr);
  EXPECT_EQ(actor->shown, (std::vector<TClipEditorActor::Seen>{{1, mtPhoto, true}, {0, mtPhoto, false}}));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ClipEditorPersonalizeTest, ANewBlankSlideOpensTheDialogOnIt) {
  Open(1);
  ASSERT_TRUE(Enter());
  Clips(2);
  page->SetPopupItem(MainItem(0).Get());
  page->miFormBalckClipClick(nullptr);
  ASSERT_EQ(actor->shown.size(), 1u);
  const TClipEditorActor::Seen seen = actor->shown[0];
  EXPECT_EQ(seen.Kind, mtColor);
  EXPECT_FALSE(seen.Caption);
  EXPECT_EQ(nvtls::ElementAt(Doc()->GetCurrentMainTrack().Get(), seen.Index).As<IColorMedia>() != nullptr, true);
}

// ---- Organize page ------------------------------------------------------------------------------------

class ClipEditorOrganizeTest : public organizetest::OrganizeTest {
protected:
  void SetUp() override {
    OrganizeTest::SetUp();
    RegisterEditors();
    actor = std::make_unique<TClipEditorActor>();
  }
  void TearDown() override {
    actor.reset();
    SetShowClipEditorProc(nullptr);
    OrganizeTest::TearDown();
  }
  std::unique_ptr<TClipEditorActor> actor;
};

TEST_F(ClipEditorOrganizeTest, EditEditClipAndAddCaptionsOpenTheDialog) {
  NewProject(1);
  std::filesystem::create_directories(folder.Sub("media"));
  AddMedia({Photo("a.png", 160, 120), GreenPicture(folder.WSub("media/green.png"))});
  TOrganizeFrame* organize = Page();
  organize->ReloadMediaStrip(false);
  organize->pvMediaFilesShow->SetItemIndex(1);
  Pump();
  bool handled = false;
  organize->actListOrganizeUpdate(nullptr, handled);
  EXPECT_TRUE(organize->btnEditMedia->Enabled());

  // Edit: the strip then shows the element's new thumbnail.
  const UnicodeString before = organize->pvMediaFilesShow->Items()->GetItem(1)->FileName;
  actor->Act = InvertPhoto;
  organize->btnEditMediaClick(nullptr);
  actor->Act = nullptr;
  const UnicodeString after = organize->pvMediaFilesShow->Items()->GetItem(1)->FileName;
  EXPECT_NE(N(after), N(before));
  EXPECT_EQ(N(after), N(MediaItemPicture(static_cast<ITimelineObj*>(
                          organize->pvMediaFilesShow->Items()->GetItem(1)->Data()))));

  organize->pvMediaFilesShow->SetItemIndex(1);
  organize->miEditClipClick(nullptr);
  organize->pvMediaFilesShow->SetItemIndex(0);
  organize->miAddCaptionsClick(nullptr);
  EXPECT_EQ(actor->shown, (std::vector<TClipEditorActor::Seen>{
                              {1, mtPhoto, false}, {1, mtPhoto, false}, {0, mtPhoto, true}}));
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
