// The Edit DVD Menu dialog: tabs made on first show and committed in a
// fixed order, closing refused by a tab, Esc, the Thumbnail tab's frame
// from the page's selection, and the entry point's answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "controls/KXEdit.h"
#include "menudesign/DVDMenuDesignFrame.h"
#include "menudesign/DVDMenuProperty.h"
#include "menudesign/EditDVDMenuForm.h"
#include "menudesign/MenuPagesTestSupport.h"
#include "platform/display/Display.h"
#include "platform/user/Windows.h"
#include "platform/vcl/VclTestSupport.h"

namespace menupagestest {
namespace {

const char* const kTabNames[] = {"Background", "Music", "Thumbnail", "FrameStyle", "Text", "ButtonStyle"};

// A tab that writes down what the dialog asks of it.
class TRecordingTab : public IEditMenuTab {
public:
  TRecordingTab(std::vector<std::string>& log, std::string name, bool canClose)
      : log_(log), name_(std::move(name)), canClose_(canClose) {}
  void TabShown() override { log_.push_back("show " + name_); }
  void Commit() override { log_.push_back("commit " + name_); }
  bool CanClose() override {
    log_.push_back("close? " + name_);
    return canClose_;
  }

private:
  std::vector<std::string>& log_;
  std::string name_;
  bool canClose_;
};

class EditDVDMenuFormTest : public MenuPagesTest {
protected:
  void SetUp() override {
    MenuPagesTest::SetUp();
    // Every tab records; the test's tabs replace whatever is registered.
    for (int i = 0; i < kEditMenuTabCount; ++i)
      previous[i] = SetEditMenuTabFactory(TEditMenuTab(i), [this, i](const TEditMenuTabSite& site) {
        log.push_back(std::string("make ") + kTabNames[i]);
        sites.push_back(site);
        return std::make_unique<TRecordingTab>(log, kTabNames[i], !(i == 1 && musicRefuses));
      });
  }
  void TearDown() override {
    for (int i = 0; i < kEditMenuTabCount; ++i) SetEditMenuTabFactory(TEditMenuTab(i), std::move(previous[i]));
    MenuPagesTest::TearDown();
  }

  TDVDMenuDesignFrame* Designer(int slideshows) {
    NewProject(slideshows);
    TForm* form = Host(820, 500);
    auto* frame = CreateSkinned<TDVDMenuDesignFrame>(form);
    frame->SetParent(form);
    frame->SetAlign(alClient);
    frame->SetLibraryPlaces(Places());
    frame->SetDocument(doc.get());
    frame->SetAspect(3);
    Pump();
    frame->ReloadMenu();
    frame->ShowPage(0);
    Pump();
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
  // The dialog shown without a modal loop, as ShowModal shows it.
  TEditDVDMenuForm* Open(TDVDMenuDesignFrame* frame, TEditMenuTab start, int page = 0) {
    auto* form = CreateSkinned<TEditDVDMenuForm>(frame);
    form->SetContext(Context(frame, page), start, false);
    form->Show();
    Pump();
    return form;
  }
  std::vector<std::string> Take() { return std::exchange(log, {}); }
  // The user clicks the tab.
  void Switch(TEditDVDMenuForm* form, TEditMenuTab tab) {
    const TRect r = form->pcEditMenu->TabRect(int(tab));
    const TPoint p = form->pcEditMenu->ClientToScreen(TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    vcltest::Click(p.X, p.Y);
    Pump();
    EXPECT_EQ(form->pcEditMenu->ActivePageIndex(), int(tab));
  }

  std::vector<std::string> log;
  std::vector<TEditMenuTabSite> sites;
  bool musicRefuses = false;
  TEditMenuTabFactory previous[kEditMenuTabCount];
};

TEST_F(EditDVDMenuFormTest, TabsAreMadeOnceAndCommittedBackgroundThumbnailMusic) {
  TDVDMenuDesignFrame* frame = Designer(3);
  TEditDVDMenuForm* form = Open(frame, TEditMenuTab::BackMusic);
  EXPECT_EQ(form->pcEditMenu->ActivePage(), form->tsBackMusic);
  EXPECT_EQ(Take(), (std::vector<std::string>{"make Music", "show Music"}));

  // Only tabs that exist commit, and always in the same order.
  Switch(form, TEditMenuTab::Thumbnail);
  EXPECT_EQ(Take(), (std::vector<std::string>{"commit Music", "make Thumbnail", "show Thumbnail"}));
  Switch(form, TEditMenuTab::Background);
  EXPECT_EQ(Take(), (std::vector<std::string>{"commit Thumbnail", "commit Music", "make Background",
                                              "show Background"}));
  Switch(form, TEditMenuTab::Text);
  EXPECT_EQ(Take(), (std::vector<std::string>{"commit Background", "commit Thumbnail", "commit Music", "make Text",
                                              "show Text"}));
  // Back to a tab made before: shown again, not made again; the Text tab
  // commits nothing.
  Switch(form, TEditMenuTab::Thumbnail);
  EXPECT_EQ(Take(), (std::vector<std::string>{"commit Background", "commit Thumbnail", "commit Music",
                                              "show Thumbnail"}));
  EXPECT_EQ(form->CurrentTab(), TEditMenuTab::Thumbnail);
  EXPECT_FALSE(form->TabMade(TEditMenuTab::FrameStyle));
  EXPECT_FALSE(form->TabMade(TEditMenuTab::ButtonStyle));

  EXPECT_TRUE(form->CloseQuery());
  const std::vector<std::string> closing = Take();
  ASSERT_GE(closing.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(closing.begin(), closing.begin() + 3),
            (std::vector<std::string>{"commit Background", "commit Thumbnail", "commit Music"}));
  delete form;
}

TEST_F(EditDVDMenuFormTest, ATabThatRefusesKeepsTheDialogOpenAndEscClosesOtherwise) {
  TDVDMenuDesignFrame* frame = Designer(2);
  musicRefuses = true;
  TEditDVDMenuForm* form = Open(frame, TEditMenuTab::BackMusic);
  Take();
  WideChar esc = 27;
  form->SkinFormKeyPress(form, esc);
  Pump();
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(Take(), (std::vector<std::string>{"commit Music", "close? Music"}));

  musicRefuses = false;  // a new dialog whose music tab agrees
  delete form;
  form = Open(frame, TEditMenuTab::BackMusic);
  Take();
  form->SkinFormKeyPress(form, esc);
  Pump();
  EXPECT_FALSE(form->Visible());
  delete form;

  // A tab never shown is not asked.
  form = Open(frame, TEditMenuTab::FrameStyle);
  musicRefuses = true;
  EXPECT_TRUE(form->CloseQuery());
  delete form;
}

// The Thumbnail tab edits the selected frame's slideshow; without a
// selection, or with a frame beyond the slideshows, the first frame is
// selected first. The style tabs get the selected element's picture.
TEST_F(EditDVDMenuFormTest, TheThumbnailTabFollowsTheSelectionOrSelectsTheFirstFrame) {
  TDVDMenuDesignFrame* frame = Designer(8);  // page 1 shows frames 7 and 8 of its six
  struct {
    int page;
    int select;  // frame index on the page, -1 nothing
    int frameNumber;
    int selectedAfter;  // frame index selected afterwards
  } const cases[] = {{0, -1, 1, 0}, {0, 3, 4, 3}, {1, 1, 8, 1}, {1, 4, 7, 0}};
  for (const auto& c : cases) {
    frame->ShowPage(c.page);
    TDVDMenuPageEx* page = frame->Pages()->Page(c.page);
    page->SelectAllItems(false);
    if (c.select >= 0) page->SelectItem(page->GetFrame(c.select));
    sites.clear();
    TEditDVDMenuForm* form = Open(frame, TEditMenuTab::Thumbnail, c.page);
    ASSERT_EQ(sites.size(), 1u);
    EXPECT_EQ(sites[0].FrameNumber, c.frameNumber) << c.page << "/" << c.select;
    EXPECT_EQ(page->GetSelectedItem(), page->GetFrame(c.selectedAfter)) << c.page << "/" << c.select;
    EXPECT_EQ(sites[0].Sheet, form->tsThumbnail);
    EXPECT_EQ(sites[0].Context->PageIndex, c.page);
    delete form;
  }

  TDVDMenuPageEx* page = frame->Pages()->Page(0);
  page->SelectAllItems(false);
  sites.clear();
  TEditDVDMenuForm* form = Open(frame, TEditMenuTab::ButtonStyle);
  ASSERT_EQ(sites.size(), 1u);
  EXPECT_EQ(page->GetSelectedItem(), page->GetFrame(0));
  EXPECT_FALSE(sites[0].PictureFile.empty());
  EXPECT_EQ(N(sites[0].PictureFile), N(page->GetFrame(0)->PictureFile()));
  delete form;
}

// The real modal run: it starts on the caller's tab, ends with the mrOk or
// mrCancel, and says whether the Text tab was shown.
TEST_F(EditDVDMenuFormTest, ShowEditDVDMenuRunsTheDialogAndReportsTheTextTab) {
  TDVDMenuDesignFrame* frame = Designer(2);
  std::function<void()> script;
  const HWND runner = AllocateHWnd([&](TMessage& m) {
    if (m.Msg == WM_USER + 77 && script) std::exchange(script, nullptr)();
  });
  Application->OnModalBegin = [&](TObject*) { PostMessage(runner, WM_USER + 77, 0, 0); };
  auto dialog = [] {
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* f = dynamic_cast<TEditDVDMenuForm*>(Screen->CustomForms(i))) return f;
    return static_cast<TEditDVDMenuForm*>(nullptr);
  };

  struct {
    TEditMenuTab start;
    bool switchToText;
    bool ok;
    TModalResult result;
    bool textShown;
  } const cases[] = {{TEditMenuTab::Text, false, true, mrOk, true},
                     {TEditMenuTab::Background, false, false, mrCancel, false},
                     {TEditMenuTab::Background, true, false, mrCancel, true}};
  for (const auto& c : cases) {
    sites.clear();
    // Set by the Text tab's first showing and kept: menu texts keep the
    // effects given there from then on.
    TextTabOpened = false;
    script = [&] {
      TEditDVDMenuForm* form = dialog();
      ASSERT_NE(form, nullptr);
      EXPECT_EQ(form->CurrentTab(), c.start);
      if (c.switchToText) {  // as a click on the tab does (clicks are covered above)
        form->pcEditMenu->SetActivePage(form->tsText);
        form->pcEditMenuChange(form->pcEditMenu);
      }
      if (c.ok) form->btnOK->Click();
      else form->Close();
    };
    bool textShown = !c.textShown;
    EXPECT_EQ(ShowEditDVDMenu(Context(frame), c.start, true, textShown), c.result);
    EXPECT_EQ(textShown, c.textShown);
    EXPECT_EQ(TextTabOpened, c.textShown);
    EXPECT_EQ(dialog(), nullptr);
    ASSERT_FALSE(sites.empty());
    EXPECT_TRUE(sites[0].SelectLast);
  }
  Application->OnModalBegin = nullptr;
  DeallocateHWnd(runner);
  TextTabOpened = false;

  // An installed procedure replaces the dialog until it is taken out.
  static int calls;
  calls = 0;
  const TShowEditDVDMenuProc before = SetShowEditDVDMenuProc(
      [](const TEditDVDMenuContext&, TEditMenuTab start, bool, bool& textShown) -> TModalResult {
        ++calls;
        textShown = start == TEditMenuTab::Text;
        return mrOk;
      });
  bool textShown = false;
  EXPECT_EQ(ShowEditDVDMenu(Context(frame), TEditMenuTab::Text, false, textShown), mrOk);
  EXPECT_TRUE(textShown);
  EXPECT_EQ(calls, 1);
  SetShowEditDVDMenuProc(before);
}

// The dialog in the default skin, with its six tabs.
TEST_F(EditDVDMenuFormTest, TheDialogIsLaidOutWithItsSixTabs) {
  TDVDMenuDesignFrame* frame = Designer(1);
  TEditDVDMenuForm* form = Open(frame, TEditMenuTab::Background);
  EXPECT_EQ(form->ClientWidth(), 559);
  EXPECT_EQ(form->ClientHeight(), 409);
  EXPECT_EQ(N(form->Caption()), "Edit DVD Menu");
  ASSERT_EQ(form->pcEditMenu->PageCount(), kEditMenuTabCount);
  const char* const captions[] = {"Background", "Background Music", "Thumbnail", "Frame Style", "Text",
                                  "Button Style"};
  for (int i = 0; i < kEditMenuTabCount; ++i) EXPECT_EQ(N(form->pcEditMenu->Pages(i)->Caption()), captions[i]);
  EXPECT_TRUE(form->KeyPreview());
  if (const char* shots = std::getenv("LUMIVO_SHELL_SHOTS")) {
    form->Repaint();
    SaveWindowToPng(form->Handle(), UTF8ToString(std::string(shots) + "/edit_dvd_menu.png"));
  }
  delete form;
}

}  // namespace
}  // namespace menupagestest

namespace menupagestest {
namespace {

// The real tabs, switched by a click on the strip: a tab's first showing
// builds it while the click is still being handled, and the user's next
// click must land where it aims (the music file's "..." button, OK).
TEST_F(EditDVDMenuFormTest, TheFirstClickAfterATabChangeLands) {
  for (int i = 0; i < kEditMenuTabCount; ++i) SetEditMenuTabFactory(TEditMenuTab(i), previous[i]);
  TDVDMenuDesignFrame* frame = Designer(1);
  TEditDVDMenuForm* form = Open(frame, TEditMenuTab::Background);
  TKXButtonEdit* music = nullptr;
  std::function<void(TComponent*)> find = [&](TComponent* c) {
    for (int i = 0; i < c->ComponentCount(); ++i) {
      if (auto* e = dynamic_cast<TKXButtonEdit*>(c->Components(i)); e && e->Name() == u"beMusic") music = e;
      find(c->Components(i));
    }
  };
  int clicks = 0;
  form->btnOK->OnClick = [&](TObject*) { ++clicks; };
  auto clickAt = [&](const TRect& screen) {
    vcltest::MouseMove((screen.Left + screen.Right) / 2, (screen.Top + screen.Bottom) / 2);
    Pump();
    vcltest::LeftDown();
    Pump();
    vcltest::LeftUp();
    Pump();
  };
  auto okRect = [&] { return form->btnOK->ClientToScreen(form->btnOK->ClientRect()); };
  const TEditMenuTab kTabs[] = {TEditMenuTab::BackMusic, TEditMenuTab::Thumbnail, TEditMenuTab::FrameStyle,
                                TEditMenuTab::Text, TEditMenuTab::ButtonStyle, TEditMenuTab::Background};
  for (TEditMenuTab tab : kTabs) {
    SCOPED_TRACE(kTabNames[int(tab)]);
    Switch(form, tab);
    EXPECT_EQ(GetCapture(), nullptr) << "the strip keeps no hold of the mouse";
    clicks = 0;
    if (tab == TEditMenuTab::BackMusic) {
      find(form);
      ASSERT_NE(music, nullptr);
      music->OnButtonClick = [&](TObject*) { ++clicks; };
      clickAt(music->ButtonRect(true));
    } else {
      clickAt(okRect());
    }
    EXPECT_EQ(clicks, 1);
  }
  if (music) music->OnButtonClick = nullptr;
}

}  // namespace
}  // namespace menupagestest
