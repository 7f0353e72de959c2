#pragma once
// What the style tab and thumbnail editor tests share: the menu pages'
// set-up with the tabs installed, the real player playing its sound into
// memory, a designer over a project of n slideshows and the Edit DVD Menu
// dialog opened on one tab without a modal loop.
#include <gtest/gtest.h>

#include <string>

#include "menudesign/DVDMenuDesignFrame.h"
#include "menudesign/EditDVDMenuForm.h"
#include "menudesign/MenuPagesTestSupport.h"
#include "menudesign/MenuStyleTabs.h"
#include "app/SlideshowPropertyForm.h"
#include "projectmodel/ModelTestSupport.h"
#include "platform/media/SoundSink.h"

namespace menupagestest {

class MenuStylesTest : public DesignerFrameTest {
protected:
  void SetUp() override {
    DesignerFrameTest::SetUp();
    sinkBefore = SetSoundSinkOpener([](Integer rate, Integer channels, UnicodeString&) -> TSoundSinkPtr {
      return std::make_shared<TMemorySoundSink>(rate, channels);
    });
    InstallMenuStyleTabs();
  }
  void TearDown() override {
    for (TEditMenuTab tab : {TEditMenuTab::Thumbnail, TEditMenuTab::FrameStyle, TEditMenuTab::ButtonStyle})
      SetEditMenuTabFactory(tab, {});
    SetSlideshowThumbnailEditorFactory(nullptr);
    DesignerFrameTest::TearDown();
    SetSoundSinkOpener(sinkBefore);
  }

  // The designer over the project as it stands (made with NewProject),
  // entered at 16:9.
  TDVDMenuDesignFrame* Designer() {
    TDVDMenuDesignFrame* frame = Frame(3);
    Enter(frame);
    return frame;
  }
  TEditDVDMenuContext Context(TDVDMenuDesignFrame* frame, int page = 0) {
    TEditDVDMenuContext c;
    c.Designer = frame;
    c.Document = doc.get();
    c.Library = frame->Library();
    c.FrameContexts = frame->FrameContexts();
    c.PageProperties = frame->PageProperties();
    c.Pages = frame->Pages();
    c.PageIndex = page;
    return c;
  }
  TEditDVDMenuForm* Open(TDVDMenuDesignFrame* frame, TEditMenuTab start, int page = 0) {
    auto* form = CreateSkinned<TEditDVDMenuForm>(frame);
    form->SetContext(Context(frame, page), start, false);
    form->Show();
    Pump();
    return form;
  }
  // The only child of the sheet of type T (nil when there is none).
  template <class T>
  static T* Content(TWinControl* sheet) {
    for (int i = 0; i < sheet->ControlCount(); ++i)
      if (auto* found = dynamic_cast<T*>(sheet->Controls(i))) return found;
    return nullptr;
  }
  // A slideshow of one photo of `seconds`, appended to the project.
  TComPtr<ITimeline> AddTimedSlideshow(double seconds) {
    TComPtr<ITimeline> show;
    EXPECT_TRUE(doc->AddSlideshow(show));
    const Integer index = doc->IndexOfSlideshow(show.Get());
    TComPtr<ITimelineTrack> main = doc->GetMainTrack(index, 0);
    auto element = pmtest::Make<ITimelineObj>(pm::TModelModule::AVElement, CLSID_PhotoMedia);
    EXPECT_EQ(element.As<IAVMedia>()->LoadFile(Photo("timed.png")), S_OK);
    element->SetTimes(0, TMediaTime(seconds * MediaTimeUnitsPerSecond));
    EXPECT_EQ(main->Add(element.Get()), S_OK);
    doc->RelayoutMainTrack(index);
    return show;
  }
  TMediaTime Duration(int index) const { return doc->GetSlideshowDuration(index); }

  TSoundSinkOpener sinkBefore;
};

}  // namespace menupagestest
