// The designer's template list over a category box, a photo view and its
// popup, on a scratch library and catalogue: display names and captions,
// categories shown, "All" grouped, the popup's entries by download state,
// clicks and double clicks, deleting custom templates, the default
// template, and saving the page as a custom template.
#include "menudesign/DVDMenuTemplateList.h"

#include <gtest/gtest.h>

#include "controls/ControlsTestSupport.h"
#include "controls/KXComboBox.h"
#include "controls/lists/KXPhotoView.h"
#include "menudesign/MenuTemplateTestSupport.h"
#include "resources/downloads/KVRResMgr.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "platform/vcl/Menus.h"

using namespace menutest;

namespace {

// ---- Texts -------------------------------------------------------------------------------------
class MenuTemplateTexts : public ::testing::Test {
protected:
  // Loaded once for the tests of this suite, which only look captions up. English is selected
  // because the expected texts are the English captions.
  static void SetUpTestSuite() {
    ASSERT_GE(LoadLanguages(controlstest::BinFolder() + u"Resource/KVRLanguages/*.dat"), 1);
    ASSERT_TRUE(SelectLanguage(u"ENU"));
  }
};

TEST_F(MenuTemplateTexts, DisplayNamesTakeTheFirstBuiltInName) {
  // The extension goes, everything before the built-in name goes, and spaces in the rest become
  // underscores: My Wedding 2.ini gives Wedding_2. Case does not matter in the search, and the
  // built-in spelling replaces the one found, so happy mother's day gives Mother's Day with its
  // space. Ballet contains all after its first letter, which gives All plus et. Without a built-in
  // name only the extension and the spaces change.
  struct Case {
    const char16_t* name;
    const char16_t* shown;
  } cases[] = {
      {u"My Wedding 2.ini", u"Wedding_2"},  // what comes before the built-in name is dropped
      {u"Simple_Blue", u"Simple_Blue"},
      {u"Ballet", u"Allet"},  // "All" is tried first
      {u"happy mother's day", u"Mother's Day"},
      {u"Sunset.ini", u"Sunset"},
      {u"Our Trip", u"Our_Trip"},
  };
  for (const Case& c : cases) EXPECT_EQ(MenuTemplateDisplayName(c.name), c.shown) << N(c.name);
}

TEST_F(MenuTemplateTexts, CaptionsAndTheirReverseNames) {
  // A name without an entry gives an empty caption, not the name itself, so callers can tell the
  // two apart.
  struct Case {
    const char16_t* name;
    const char16_t* caption;
  } cases[] = {{u"Valentine's Day", u"Valentine's Day"},
               {u"Baby and Kids", u"Baby and Kids"},
               {u"New Year", u"New Year"},
               {u"Custom", u"Custom"},
               {u"Unknown", u""}};
  for (const Case& c : cases) EXPECT_EQ(MenuCategoryCaption(MenuCaptionPrefix, c.name), c.caption) << N(c.name);
  for (const char16_t* name : MenuBuiltInCategories) {
    const UnicodeString caption = MenuCategoryCaption(MenuCaptionPrefix, name);
    // Checked first, since looking up the reverse name of an empty caption would say nothing about
    // this category.
    ASSERT_FALSE(caption.empty()) << N(name);
    // The reverse prefix has to lead from the caption back to exactly the name it came from, for
    // each built-in category.
    EXPECT_EQ(MenuCategoryCaption(MenuReversePrefix, caption), name) << N(name);
  }
}

// ---- The list ----------------------------------------------------------------------------------
// Records what the list asks of the page side.
struct RecordingHost : IMenuTemplateListHost {
  // Borrowed pointers: the host only notes which templates it was handed and does not keep them
  // alive.
  std::vector<TDVDMenuRes*> applied;
  UnicodeString background;
  UnicodeString previewWritten;
  UnicodeString logo;  // a picture element from outside the library, when set
  void ApplyTemplate(TDVDMenuRes* tpl) override { applied.push_back(tpl); }
  // Fills the template as a page would: a frame and the previous, next and play buttons with
  // pictures from the library. The saved file then passes as usable and is listed under Custom,
  // unlike one with a version alone. Returning true reports that the page was saved.
  bool SavePageToTemplate(TDVDMenuRes* tpl, UnicodeString& pageBackground) override {
    tpl->Version = 3;
    tpl->BackgroundName = WideExtractFileName(background);
    // The preview lies beside the template under its name: Custom0.ini gives Custom0.jpg.
    tpl->PreviewPath = WideChangeFileExt(tpl->FileName, u".jpg");
    auto frame = std::make_unique<TDVDMenuResFrame>(tpl);
    frame->PicturePath = tpl->Manager()->GetResourceFolder(TMenuResourceKind::Frames) + u"frame.png";
    tpl->Items().Add(std::move(frame));
    // Pairs each button kind with the library folder its picture comes from, so that the saved
    // file names resolve again on reading.
    for (auto [kind, folder] : {std::pair{TMenuButtonKind::Prev, TMenuResourceKind::PrevButton},
                                {TMenuButtonKind::Next, TMenuResourceKind::NextButton},
                                {TMenuButtonKind::Play, TMenuResourceKind::PlayButton}}) {
      auto button = std::make_unique<TDVDMenuResButton>(tpl);
      button->ButtonKind = kind;
      button->PicturePath = tpl->Manager()->GetResourceFolder(folder) +
                            (kind == TMenuButtonKind::Prev ? u"prev.png" : kind == TMenuButtonKind::Next ? u"next.png" : u"play.png");
      tpl->Items().Add(std::move(button));
    }
    // Set by a test that needs a picture from outside the library; left empty, the template holds
    // library pictures only.
    if (!logo.empty()) {
      auto picture = std::make_unique<TDVDMenuResImage>(tpl);
      picture->PicturePath = logo;
      tpl->Items().Add(std::move(picture));
    }
    // The template got only the bare name above, so the full path travels back through this
    // parameter for the list to find the picture.
    pageBackground = background;
    return true;
  }
  void SavePagePreview(const UnicodeString& path) override {
    // The path is noted and a real file written, so a later test can see that deleting the
    // template removes its preview as well.
    previewWritten = path;
    testsupport::WriteBytes(path, "preview");
  }
};

class TemplateList : public controlstest::ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    ASSERT_GE(LoadLanguages(controlstest::BinFolder() + u"Resource/KVRLanguages/*.dat"), 1);
    ASSERT_TRUE(SelectLanguage(u"ENU"));
    // The catalogue: a dynamic category, two static ones; installed items
    // (attach_extracted) and one still to download.
    lib.Write("OLRes/QZOfflineRes.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<resource>
  <type id="1" name="KVRMenuDynamicTemplate" description="d" category_count="1">
    <category id="101" name="Dynamic" res_count="1">
      <item id="1" name="Dynamic Waves" group_name="\" update_time="2026-12-01 12:00:00" attach_extracted="True">
        <preview>http://127.0.0.1:9/Dynamic_Waves.jpg</preview><src>http://127.0.0.1:9/a.dat</src><attachment>http://127.0.0.1:9/a.zip</attachment>
      </item>
    </category>
  </type>
  <type id="2" name="KVRMenuStaticTemplate" description="s" category_count="2">
    <category id="201" name="Simple" res_count="2">
      <item id="2" name="Simple Blue" group_name="\" update_time="2026-12-01 12:00:00" attach_extracted="True">
        <preview>http://127.0.0.1:9/Simple_Blue.jpg</preview><src>http://127.0.0.1:9/b.dat</src><attachment>http://127.0.0.1:9/b.zip</attachment>
      </item>
      <item id="3" name="Simple Green" group_name="\" update_time="2026-12-01 12:00:00" attach_extracted="False">
        <preview>http://127.0.0.1:9/Simple_Green.jpg</preview><src>http://127.0.0.1:9/c.dat</src><attachment>http://127.0.0.1:9/c.zip</attachment>
      </item>
    </category>
    <category id="205" name="Christmas" res_count="2">
      <item id="4" name="Birthday Candles" group_name="Birthday" update_time="2026-12-01 12:00:00" attach_extracted="True">
        <preview>http://127.0.0.1:9/Birthday_Candles.jpg</preview><src>http://127.0.0.1:9/d.dat</src><attachment>http://127.0.0.1:9/d.zip</attachment>
      </item>
      <item id="5" name="Christmas Snow" group_name="Christmas" update_time="2026-12-01 12:00:00" attach_extracted="True">
        <preview>http://127.0.0.1:9/Christmas_Snow.jpg</preview><src>http://127.0.0.1:9/e.dat</src><attachment>http://127.0.0.1:9/e.zip</attachment>
      </item>
    </category>
  </type>
</resource>
)");
    for (const char* t : {"Dynamic/Dynamic Waves", "Simple/Simple Blue", "Simple/Simple Green", "Occasions/Birthday Candles",
                          "Occasions/Christmas Snow"}) {
      // Simple Green gets its files too although the catalogue marks it as not extracted, so its
      // state in the tests comes from the catalogue and not from what lies on disk. The Christmas
      // items lie in the Occasions folder, whose name differs from the online category.
      lib.Write(std::string("MenuRes/Template/") + t + ".ini", TMenuLibraryFixture::UsableIni());
      lib.Write(std::string("MenuRes/Template/") + t + ".jpg", "preview");
    }
    lib.Write("MenuRes/BackGround/Aspect43/page.jpg", "picture");
    host.background = lib.W("MenuRes/BackGround/Aspect43/page.jpg");

    form = MakeForm(20, 20, 600, 420);
    box = new TKXComboBox(form);
    box->SetParent(form);
    box->SetBounds(8, 8, 200, 24);
    view = new TKXPhotoView(form);
    view->SetParent(form);
    view->SetBounds(8, 40, 584, 372);
    // With multiple selection on, choosing another item does not by itself drop the earlier one;
    // Select therefore clears first.
    view->SetMultiSelect(true);
    view->SetThumbnailSize(ts160x120);
    popup = new TPopupMenu(form);
    // Walks over the addresses of the fields in controls, so the loop both creates the entries and
    // stores them where the list will look for them.
    for (TMenuItem** item : {&controls.Download, &controls.CancelDownload, &controls.Apply, &controls.SetAsDefault,
                             &controls.Delete}) {
      *item = new TMenuItem(popup);
      popup->Items()->Add(*item);
    }
    controls.Categories = box;
    controls.Templates = view;
    controls.Popup = popup;
    form->Show();
    Pump();
    // Created after the library's files and catalogue are written, and before the list, which only
    // borrows it.
    library = std::make_unique<TDVDMenuResMgr>(lib.Places());
    list = std::make_unique<TDVDMenuTemplateList>(library.get(), controls, &host);
    // Messages are collected as text instead of being shown, so no dialog can stop a test and the
    // order of calls can be compared.
    list->ShowMessage = [this](const UnicodeString& text) { told.push_back(N(text)); };
    list->ShowWait = [this](const UnicodeString& text) { waits.push_back(N(text)); };
    list->HideWait = [this] { waits.push_back("hidden"); };
  }
  void TearDown() override {
    // The list goes first: it holds a plain pointer to the library and clears the controls when
    // destroyed, so both must still exist at that moment. The base teardown comes last for the
    // same reason.
    list.reset();
    library.reset();
    ControlsTest::TearDown();
  }

  std::vector<std::string> Captions() {
    std::vector<std::string> captions;
    for (int i = 0; i < view->Items()->Count(); ++i) captions.push_back(N(view->Items()->Item(i)->Caption()));
    return captions;
  }
  std::vector<std::string> BoxItems() {
    std::vector<std::string> items;
    for (int i = 0; i < box->Items()->Count(); ++i) items.push_back(N(box->Items()->Strings(i)));
    return items;
  }
  // Setting the index in code does not count as a user's choice, so the change is passed on by
  // hand. A caption that is not in the box gives index -1.
  void Choose(const UnicodeString& caption) {
    box->SetItemIndex(box->Items()->IndexOf(caption));
    list->CategoryChange();
  }
  // Selects and focuses the one item with this caption, dropping the earlier selection. A missing
  // caption is recorded as a failure and gives null.
  TKXPhotoItem* Select(const std::string& caption) {
    view->ClearSelection();
    for (int i = 0; i < view->Items()->Count(); ++i)
      if (N(view->Items()->Item(i)->Caption()) == caption) {
        auto* item = view->Items()->GetItem(i);
        item->SetSelected(true);
        item->SetFocused(true);
        return item;
      }
    ADD_FAILURE() << "no item " << caption;
    return nullptr;
  }
  // Also selects the item, which several tests rely on before a click. Only for online categories,
  // where an item's data is its catalogue entry; the caption must be in the view.
  TResItem* Online(const std::string& caption) { return static_cast<TResItem*>(Select(caption)->Data()); }

  // Declared first and so destroyed last: the scratch folder outlasts the objects that read from
  // it.
  TMenuLibraryFixture lib;
  RecordingHost host;
  // The form owns the controls below, so these are plain pointers that are never deleted here.
  TForm* form = nullptr;
  TKXComboBox* box = nullptr;
  TKXPhotoView* view = nullptr;
  TPopupMenu* popup = nullptr;
  TMenuTemplateListControls controls;
  std::unique_ptr<TDVDMenuResMgr> library;
  std::unique_ptr<TDVDMenuTemplateList> list;
  std::vector<std::string> told, waits;
};

TEST_F(TemplateList, FirstLoadFillsTheBoxAndShowsAllGrouped) {
  // The argument selects the aspect: 3 gives aspect 1 here, and 2 gives aspect 0 further down.
  list->LoadTemplates(3);
  EXPECT_EQ(library->Aspect, 1);
  EXPECT_EQ(waits, (std::vector<std::string>{"Loading the menu templates, please wait.", "hidden"}));
  // The catalogue's categories stand between the two fixed entries. Occasions is absent because it
  // is a folder of the library and not a category of the catalogue.
  EXPECT_EQ(BoxItems(), (std::vector<std::string>{"All", "Dynamic", "Simple", "Christmas", "Custom"}));
  EXPECT_EQ(box->ItemIndex(), 0);
  EXPECT_TRUE(view->GroupView());
  // Items of all categories are mixed and sorted by caption, so the order differs from the
  // catalogue, which begins with Dynamic Waves.
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Birthday_Candles", "Christmas_Snow", "Dynamic_Waves",
                                                  "Simple_Blue", "Simple_Green"}));
  std::vector<std::string> headers;
  for (int i = 0; i < view->Groups()->Count(); ++i) headers.push_back(N(view->Groups()->Items(i)->Header()));
  // Groups follow the order of the catalogue. There is no entry for items without a group name of
  // their own: they fall under Dynamic and Simple, while the Christmas category splits into
  // Birthday and Christmas.
  EXPECT_EQ(headers, (std::vector<std::string>{"Dynamic", "Simple", "Birthday", "Christmas"}));
  // Each item stands in the group of its header.
  std::vector<std::string> itemGroups;
  for (int i = 0; i < view->Items()->Count(); ++i) {
    // Looked up by id and not by position, since the items are sorted and the groups are not. An
    // id without a group shows as none in the comparison.
    TListGroup* group = view->Groups()->FindItemByID(view->Items()->Item(i)->GroupID());
    itemGroups.push_back(group ? N(group->Header()) : "none");
  }
  EXPECT_EQ(itemGroups, (std::vector<std::string>{"Birthday", "Christmas", "Dynamic", "Simple", "Simple"}));
  // The library's categories were read on the way.
  EXPECT_TRUE(library->Categories().FindByName(u"Occasions")->Read);
  EXPECT_TRUE(told.empty());

  // Later loads only follow the aspect.
  list->LoadTemplates(2);
  EXPECT_EQ(library->Aspect, 0);
  // Still the two entries of the first load: no second waiting message, and the box below is not
  // filled again.
  EXPECT_EQ(waits.size(), 2u);
  EXPECT_EQ(box->Items()->Count(), 5);
}

TEST_F(TemplateList, CategoriesShownOnceAllAlwaysRefilled) {
  list->LoadTemplates(2);
  Choose(u"Simple");
  EXPECT_FALSE(list->ShowingCustom());
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Simple_Blue", "Simple_Green"}));
  // The caption is only the display form; the catalogue entry behind it keeps its name with the
  // space.
  EXPECT_EQ(Online("Simple_Blue")->Name, u"Simple Blue");

  // Reselecting the category shown does nothing.
  view->Items()->AddFileItem(u"marker", u"");
  Choose(u"Simple");
  EXPECT_EQ(view->Items()->Count(), 3);
  // "All" refills, also twice in a row.
  Choose(u"All");
  // One dynamic, two simple and two Christmas items; the marker is gone.
  EXPECT_EQ(view->Items()->Count(), 5);
  view->Items()->AddFileItem(u"marker", u"");
  Choose(u"All");
  EXPECT_EQ(view->Items()->Count(), 5);
  // The category "All" ended on is shown when chosen.
  Choose(u"Christmas");
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Birthday_Candles", "Christmas_Snow"}));

  // A caption the catalogue does not know: told, and the box goes back.
  box->Items()->Add(u"Travel");
  Choose(u"Travel");
  EXPECT_EQ(told, (std::vector<std::string>{"This template category cannot be found."}));
  // The box returns to the category still shown, so box and view agree after the failure.
  EXPECT_EQ(N(box->Items()->Strings(box->ItemIndex())), "Christmas");
}

TEST_F(TemplateList, PopupEntriesFollowTheDownloadState) {
  list->LoadTemplates(2);
  Choose(u"Simple");
  // The item stays selected for the whole loop, and the list works out the state from it.
  TResItem* item = Online("Simple_Green");
  // Each row sets the request flags and the installed mark, and gives the state that must follow.
  // Download is offered in state 0 alone, cancelling in 2 and 3, applying and setting as default
  // in 4. In state 1, with only the preview requested, none of the four is enabled.
  struct Case {
    Byte requests;
    bool installed;
    int state;
    bool download, cancel, setDefault, apply;
  } cases[] = {
      {0, false, 0, true, false, false, false},    {rrPreview, false, 1, false, false, false, false},
      {6, false, 2, false, true, false, false},    {rrAttachment, false, 3, false, true, false, false},
      {0, true, 4, false, false, true, true},
  };
  for (const Case& c : cases) {
    item->Requests = c.requests;
    item->AttachExtracted = c.installed;
    // Stops here if the state is not as expected, since the entries checked below are derived from
    // it.
    ASSERT_EQ(list->GetSelectedState(), c.state);
    list->PopupOpened(popup);
    EXPECT_EQ(controls.Download->Enabled(), c.download) << c.state;
    EXPECT_EQ(controls.CancelDownload->Enabled(), c.cancel) << c.state;
    EXPECT_EQ(controls.SetAsDefault->Enabled(), c.setDefault) << c.state;
    EXPECT_EQ(controls.Apply->Enabled(), c.apply) << c.state;
    EXPECT_FALSE(controls.Delete->Visible()) << c.state;
  }
  // Put back so that the remaining steps do not meet an item that claims to be downloading or
  // installed.
  item->Requests = 0;
  item->AttachExtracted = false;

  // The popup opens only over a selection.
  view->ClearSelection();
  bool handled = false;
  list->ListContextPopup(view, TPoint(5, 5), handled);
  // Handled means the popup is suppressed; false below lets it open in the normal way.
  EXPECT_TRUE(handled);
  Select("Simple_Blue");
  handled = false;
  list->ListContextPopup(view, TPoint(5, 5), handled);
  EXPECT_FALSE(handled);

  // In "Custom": Delete shown, the default entry off, nothing selected counts as installed.
  Choose(u"Custom");
  // No custom template was saved, so the view is empty; what is in Custom is on disk already and
  // has nothing to download. State 4 alone would enable the default entry, which is why it is
  // checked as off separately.
  EXPECT_EQ(list->GetSelectedState(), 4);
  list->PopupOpened(popup);
  EXPECT_TRUE(controls.Delete->Visible());
  EXPECT_FALSE(controls.SetAsDefault->Enabled());
  EXPECT_FALSE(controls.Download->Enabled());
}

// A cell cuts a long name, so names that start alike read the same there:
// resting the pointer on any item, installed, to download, downloading, or
// a custom one, tips its whole name first, then what a double click does.
TEST_F(TemplateList, RestingOnAnItemTipsItsWholeName) {
  list->LoadTemplates(2);
  Choose(u"Simple");
  Pump();
  // Rests the pointer on the middle of the item's picture and returns the hint shown, or none. The
  // selection is cleared first, so the tip must come from the item under the pointer.
  auto tipAt = [&](const std::string& caption) {
    view->ClearSelection();
    TKXPhotoItem* item = nullptr;
    for (int i = 0; i < view->Items()->Count(); ++i)
      if (N(view->Items()->Item(i)->Caption()) == caption) item = view->Items()->GetItem(i);
    if (!item) return "no item " + caption;
    const TRect r = item->DisplayRect(drIcon);
    // DisplayRect is relative to the view while the mouse is moved in screen coordinates.
    const TPoint at = view->ClientToScreen(TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
    vcltest::MouseMove(at.X, at.Y);
    Pump();
    // Moves the test clock past the hint delay instead of waiting. The pump before it lets the
    // move arrive and start the delay, the one after it lets the hint appear.
    clock.Advance(1000);
    Pump();
    THintWindow* shown = Application->HintWindow();
    const std::string tip = shown && shown->HandleAllocated() && IsWindowVisible(shown->WindowHandle())
                                ? N(shown->Caption())
                                : std::string("none");
    // Hides the hint and moves away, so that the next call starts a new rest even if it is on the
    // same item, as three of the cases are.
    Application->CancelHint();
    vcltest::MouseMove(0, 0);
    Pump();
    return tip;
  };
  TResItem* green = Online("Simple_Green");
  // The second line of a tip appears only where a double click does something: an installed item
  // and one whose preview alone is requested show just the name.
  struct Case {
    const char* caption;
    Byte requests;
    const char* tip;
  } cases[] = {
      {"Simple_Blue", 0, "Simple_Blue"},
      {"Simple_Green", 0, "Simple_Green\nDouble-click to download this template"},
      {"Simple_Green", rrPreview, "Simple_Green"},
      {"Simple_Green", rrAttachment, "Simple_Green\nDouble-click to cancel the download"},
  };
  for (const Case& c : cases) {
    green->Requests = c.requests;
    EXPECT_EQ(tipAt(c.caption), c.tip) << c.caption << " " << int(c.requests);
  }
  green->Requests = 0;

  // A custom template is named whole too.
  list->SaveAsTemplate();
  Choose(u"Custom");
  ASSERT_EQ(view->Items()->Count(), 1);
  const std::string custom = N(view->Items()->Item(0)->Caption());
  EXPECT_EQ(tipAt(custom), custom);
}

TEST_F(TemplateList, ClicksApplyDoubleClicksDownloadOrCancel) {
  list->LoadTemplates(2);
  Choose(u"Simple");
  // A click on an installed template applies it; on another, nothing.
  Select("Simple_Blue");
  list->ListClick(view);
  ASSERT_EQ(host.applied.size(), 1u);
  EXPECT_EQ(host.applied[0]->Name, u"Simple Blue");
  // Looking the item up also selects it, so the next click acts on Simple_Green, and the count of
  // applied templates must stay at 1.
  TResItem* green = Online("Simple_Green");
  list->ListClick(view);
  EXPECT_EQ(host.applied.size(), 1u);

  // Double click: download, then (pending) cancel.
  list->ListDblClick(view);
  // Nothing is pumped between the two double clicks, so the request is still waiting when the
  // second one takes it back to state 0.
  EXPECT_EQ(green->GetState(), 2);
  list->ListDblClick(view);
  EXPECT_EQ(green->GetState(), 0);

  // An installed item whose template is gone: told, downloaded again.
  std::filesystem::remove(lib.Sys("MenuRes/Template/Simple/Simple Blue.ini"));
  // The library keeps what it has read; without the reload it would still offer the template whose
  // file was just removed.
  library->Categories().FindByName(u"Simple")->Reload();
  TResItem* blue = Online("Simple_Blue");
  list->ApplySelectedTemplate(false);
  EXPECT_EQ(told, (std::vector<std::string>{"The files of this template are missing. It will be downloaded again."}));
  // The installed mark must be cleared, or the state would stay at 4 and no download could start.
  EXPECT_FALSE(blue->AttachExtracted);
  EXPECT_EQ(blue->GetState(), 2);
  // Takes back the download started above, so the item ends with no request pending.
  list->DownloadSelected(false);
  EXPECT_EQ(blue->GetState(), 0);
  EXPECT_EQ(host.applied.size(), 1u);
}

TEST_F(TemplateList, DefaultTemplateFromTheListUnlessItsFilesAreGone) {
  list->LoadTemplates(2);
  Choose(u"Christmas");
  Select("Christmas_Snow");
  list->SetSelectedAsDefault();
  const UnicodeString chosen = lib.W("MenuRes/Template/Occasions/Christmas Snow.ini");
  // The stored setting and the default in memory must name the same file, so both are compared
  // with one path.
  EXPECT_EQ(library->GetStoredDefaultTemplatePath(), chosen);
  EXPECT_EQ(library->GetDefaults()->CurrentTemplate, chosen);

  // An installed item without its template: nothing changes.
  std::filesystem::remove(lib.Sys("MenuRes/Template/Occasions/Birthday Candles.ini"));
  // The online Christmas category has its templates in the library folder Occasions, so that is
  // the one to read again after the removal.
  library->Categories().FindByName(u"Occasions")->Reload();
  Select("Birthday_Candles");
  list->SetSelectedAsDefault();
  // The earlier choice stays: a missing template neither replaces nor clears it.
  EXPECT_EQ(library->GetStoredDefaultTemplatePath(), chosen);
}

TEST_F(TemplateList, SaveAsTemplateThenDeleteItsOwnFiles) {
  list->LoadTemplates(2);
  Choose(u"Simple");
  // Saved while an online category is shown: written, not listed. A picture
  // from outside the library is kept beside the template.
  lib.Write("elsewhere/logo.png", "logo");
  host.logo = lib.W("elsewhere/logo.png");
  list->SaveAsTemplate();
  // Cleared so that the template saved next has no outside picture of its own.
  host.logo.clear();
  const UnicodeString saved = lib.W("Documents/Custom Template/Custom0.ini");
  const UnicodeString keptLogo = lib.W("Documents/Custom Template/Custom0 logo.png");
  ASSERT_TRUE(WideFileExists(saved));
  EXPECT_TRUE(WideFileExists(keptLogo));
  // The background is copied under its own name, without the template's name in front as for the
  // logo, because the template refers to it by that name.
  EXPECT_TRUE(WideFileExists(lib.W("Documents/Custom Template/page.jpg")));
  EXPECT_EQ(host.previewWritten, lib.W("Documents/Custom Template/Custom0.jpg"));
  // Still the two items of Simple.
  EXPECT_EQ(view->Items()->Count(), 2);

  // A custom template named otherwise, and one that is not usable.
  std::filesystem::copy_file(lib.Sys("Documents/Custom Template/Custom0.ini"),
                             lib.Sys("Documents/Custom Template/Our Trip.ini"));
  // Has a version but no elements, so it is read but not usable and must be missing from the
  // captions below.
  lib.Write("Documents/Custom Template/Broken.ini", "[Version]\nVer=1\n");
  Choose(u"Custom");
  EXPECT_TRUE(list->ShowingCustom());
  EXPECT_FALSE(view->GroupView());
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Custom0", "Our_Trip"}));

  // Saved while "Custom" is shown: listed at once.
  list->SaveAsTemplate();
  // The number 0 is taken, so the new one is Custom1. It is added at the end and not sorted in,
  // which keeps the items already shown in place.
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Custom0", "Our_Trip", "Custom1"}));

  // Deleting "Our Trip" removes its own file, whatever its caption gives.
  Select("Our_Trip");
  // The file is Our Trip.ini while the caption is Our_Trip, so a path built from the caption would
  // miss it. The copy refers to the same logo as Custom0, but the picture carries the name of
  // Custom0 and goes only with that template.
  list->DeleteSelectedTemplate();
  EXPECT_FALSE(WideFileExists(lib.W("Documents/Custom Template/Our Trip.ini")));
  EXPECT_TRUE(WideFileExists(saved));
  EXPECT_TRUE(WideFileExists(keptLogo)) << "Custom0's own picture stays with Custom0";
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Custom0", "Custom1"}));

  // The Delete key in "Custom" deletes too (preview and all).
  view->SetFocus();
  Select("Custom0");
  vcltest::Key(VK_DELETE);
  Pump();
  EXPECT_FALSE(WideFileExists(saved));
  EXPECT_FALSE(WideFileExists(lib.W("Documents/Custom Template/Custom0.jpg")));
  // This time the logo goes as well, since its name marks it as belonging to the deleted template.
  EXPECT_FALSE(WideFileExists(keptLogo));
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Custom1"}));

  // Applying a custom template hands the template itself to the page.
  Select("Custom1");
  list->ListClick(view);
  ASSERT_EQ(host.applied.size(), 1u);
  // Compared by file and not by caption, to show that the click found the template behind the
  // item.
  EXPECT_EQ(host.applied[0]->FileName, lib.W("Documents/Custom Template/Custom1.ini"));
}

TEST_F(TemplateList, ControlsAreWiredAndLeftCleanWhenTheListGoes) {
  list->LoadTemplates(2);
  Choose(u"Simple");
  // A real click on an item applies it.
  TKXPhotoItem* item = Select("Simple_Blue");
  // The item was selected only to get hold of it; with the selection cleared, the click itself has
  // to select before anything can be applied.
  view->ClearSelection();
  const TRect r = item->DisplayRect(drIcon);
  const TPoint at = view->ClientToScreen(TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
  vcltest::Click(at.X, at.Y);
  Pump();
  ASSERT_EQ(host.applied.size(), 1u);
  // Ctrl+A selects every item.
  view->SetFocus();
  // Control is held down around the A key, so the view sees the combination and not a plain
  // letter.
  vcltest::KeyDown(VK_CONTROL);
  vcltest::Key('A');
  vcltest::KeyUp(VK_CONTROL);
  Pump();
  EXPECT_EQ(view->SelCount(), 2);

  // Destroyed while the view, the box and the menu entries live on, so that what it leaves behind
  // can be looked at.
  list.reset();
  EXPECT_EQ(view->Items()->Count(), 0);
  // The handlers must be empty: one left in place would call into a list that no longer exists at
  // the next click or change.
  EXPECT_FALSE(view->OnClick);
  EXPECT_FALSE(box->OnChange);
  EXPECT_FALSE(controls.Apply->OnClick);
}

}  // namespace
