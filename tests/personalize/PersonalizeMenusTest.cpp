// The personalize page's popup menus, header buttons, shortcuts and delete
// commands in the real main window over the real project model and
// timeline view: menus opened with real right clicks and picked with the
// keyboard inside their loops, questions answered in the skinned message
// box, the other command families watched through their replacements.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "controls/KXSkinButton.h"
#include "model/players/NVTimelineCtrl.h"
#include "model/players/PlayView.h"
#include "resources/ResourceEditors.h"
#include "app/MainForm.h"
#include "projectmodel/ModelTestSupport.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "platform/vcl/Menus.h"
#include "model/NVTimelineService.h"
#include "model/NVTimelineServiceInternal.h"

#include "PersonalizeTestSupport.h"

namespace {

using namespace perstest;
using nvtls::CountOf;
using nvtls::ElementAt;
using nvtls::KindOf;

// Puts entries on the page's clipboard the way a copy leaves them (the
// entries, then the header), without the clipboard family's commands.
struct ClipboardAccess : TPersonalizeFrame {
  static void Fill(TPersonalizeFrame& page, size_t entries) {
    (page.*(&ClipboardAccess::FClipboard)).resize(entries);
    (page.*(&ClipboardAccess::FClipboardHeader)) = TClipboardHeader{};
  }
};

class MenusTest : public PersonalizeTest {
public:
  void SetUp() override {
    PersonalizeTest::SetUp();
    savedMoveLater_ = MoveLaterMusic;
    // Every box is answered with `answer` once its loop runs; `look` sees it first.
    answerer_ = AllocateHWnd([this](TMessage& m) {
      if (m.Msg != kAnswerBox) return;
      for (int i = 0; i < Screen->CustomFormCount(); ++i)
        if (auto* box = dynamic_cast<TGenerateMsgboxForm*>(Screen->CustomForms(i)); box && box->Visible()) {
          asked.push_back(N(box->edt1->Caption()));
          if (look) look(box);
          // The box answers with the button pressed.
          (answer == mrYes ? box->btnYes1 : box->btnBtnNo1)->Click();
          return;
        }
    });
    Application->OnModalBegin = [this](TObject*) { PostMessage(answerer_, kAnswerBox, 0, 0); };
    WatchCommands();
    SetShowTrackVolumePopupProc([this](TComponent* owner, int x, int y, IAudioTrack* track) {
      volume.push_back({owner, x, y, track});
    });
  }
  void TearDown() override {
    SetShowTrackVolumePopupProc(nullptr);
    SetPersonalizeCommands({});
    MoveLaterMusic = savedMoveLater_;
    PersonalizeTest::TearDown();
    DeallocateHWnd(answerer_);
  }
  // Edits and the clipboard commands recorded (the other families' work).
  void WatchCommands() {
    TPersonalizeCommands commands;
    commands.EditItem = [this](TPersonalizeFrame& p, INVControlItem* item) {
      calls.push_back("edit " + std::to_string(KindOf(item)) + (p.Player->IsPlaying() ? " playing" : ""));
    };
    commands.CopySelection = [this](TPersonalizeFrame&) { calls.push_back("copy"); };
    commands.CutSelection = [this](TPersonalizeFrame&) { calls.push_back("cut"); };
    commands.PasteClipboard = [this](TPersonalizeFrame&) { calls.push_back("paste"); };
    SetPersonalizeCommands(commands);
  }

  // ---- Scenes
  // An advanced project in the timeline view: five 4 s clips (0 to 3
  // photos, 4 a video), clip 1 with a transition, clip 2 with a motion;
  // music "Song" (0 to 8 s) and "Tune" (10 to 16 s), a voice-over clip
  // (2 to 4 s), subtitles at 1 to 2 s and 5 to 6 s, an effect at 0 to 2 s.
  void AdvancedTimeline(bool timelineView = true) {
    Close();
    Open(1);
    ASSERT_TRUE(Enter());
    Clips(4);
    const TComPtr<ITimelineTrack> main = Main();
    TComPtr<IVideo> video;
    ASSERT_TRUE(CreateVideoMedia(video, Clip("clip.mp4", 4)));
    video.As<ITimelineObj>()->SetTimes(0, 4 * kSec);
    ASSERT_EQ(main->Add(video.As<ITimelineObj>().Get()), S_OK);
    nvtls::As<ITransition>(ElementAt(main.Get(), 1).Get())->SetTransition(WordTrue);
    nvtls::As<IMotion>(ElementAt(main.Get(), 2).Get())->SetMotion(WordTrue);
    main->Update();
    const Integer show = Doc()->GetCurrentSlideshowIndex();
    Place(Doc()->GetAudioTrack(show, 0).Get(), Audio("Song.mp3", 8).Get(), 0, 8);
    Place(Doc()->GetAudioTrack(show, 0).Get(), Audio("Tune.mp3", 6).Get(), 10, 6);
    Place(Doc()->GetAudioTrack(show, 1).Get(), Audio("Voice.mp3", 2).Get(), 2, 2);
    for (double at : {1.0, 5.0}) {
      TComPtr<ISubtitle> subtitle;
      ASSERT_TRUE(CreateSubtitle(subtitle, false));
      Place(Doc()->GetSubtitleTrack(show, 0).Get(), subtitle.As<ITimelineObj>().Get(), at, 1);
    }
    TComPtr<IFlashEffect> effect;
    ASSERT_TRUE(CreateEffectObject(effect));
    Place(Doc()->GetEffectTrack(show).Get(), effect.As<ITimelineObj>().Get(), 0, 2);
    page->RebuildRowsFromDocument();
    if (timelineView) page->ShowTimelineView();
    else page->ShowStoryboardView();
    Pump();
    ASSERT_EQ(page->ViewMode(), timelineView ? 3 : 2);
    usage.clear();
  }
  // A standard project of styles of 3 and 2 slots, full, in the storyboard.
  void StandardStoryboard() {
    Close();
    Open(0);
    ASSERT_TRUE(Enter());
    Styles({3, 2});
    Pump();
    ASSERT_EQ(page->ViewMode(), 0);
    usage.clear();
  }
  void Close() {
    delete form;
    form = nullptr;
    page = nullptr;
    Pump();
  }
  TComPtr<ITimelineObj> Audio(const std::string& name, double seconds) {
    const UnicodeString path = folder.WSub("media/" + name);
    if (!WideFileExists(path)) {
      std::filesystem::create_directories(folder.Sub("media"));
      EXPECT_TRUE(pmtest::MakeMediaFile(path, seconds, false, true).Ok) << name;
    }
    TComPtr<IAudio> audio;
    EXPECT_TRUE(CreateAudioMedia(audio, path));
    return audio.As<ITimelineObj>();
  }
  static void Place(ITimelineTrack* track, ITimelineObj* element, double start, double length) {
    ASSERT_TRUE(track && element);
    ASSERT_EQ(element->SetTimes(pmtest::Sec(start), pmtest::Sec(start + length)), S_OK);
    ASSERT_EQ(track->Add(element), S_OK);
  }

  // ---- The view
  TNVTimeLineMgr* Mgr() const { return page->TimeLineMgr(); }
  TNVTimelineCtrl* Ctrl() const { return page->FTimelineCtrl; }
  TComPtr<ITimelineTrack> Main() const { return Doc()->GetCurrentMainTrack(); }
  TComPtr<ITimelineTrack> Track(TTimelineItemKind row, Integer index = 0) const {
    const Integer show = Doc()->GetCurrentSlideshowIndex();
    switch (row) {
      case tikAudioRow: return Doc()->GetAudioTrack(show, index);
      case tikSubtitleRow: return Doc()->GetSubtitleTrack(show, index);
      case tikEffectRow: return Doc()->GetEffectTrack(show);
      default: return Main();
    }
  }
  TComPtr<INVControlItem> Item(INVItemList* list, Integer index) const { return nvtls::ItemAt(list, index); }
  TComPtr<INVControlItem> RowItem(TTimelineItemKind rowKind, Integer index = 0) const {
    return TNVTimeLineMgr::GetControlItem(Mgr()->GetRowItem(rowKind, index).Get());
  }
  // The transition mark of main item i (a small target: searched finely
  // along the main row, and its place kept for On).
  TComPtr<INVControlItem> TransitionOf(Integer i) {
    const TComPtr<INVControlItem> main = Item(Mgr()->GetMainRow(0).Get(), i);
    for (int y = 2; y < Ctrl()->Height(); y += 3)
      for (int x = 4; x < Ctrl()->Width(); x += 3) {
        const TPoint p = Ctrl()->ClientToScreen(TPoint(x, y));
        MoveTo(p);
        const TComPtr<INVControlItem> hot = Mgr()->GetHotItem();
        if (hot && KindOf(hot.Get()) == tikTransition && nvtls::ParentOf(hot.Get()).Get() == main.Get()) {
          mark_ = {hot, p};
          return hot;
        }
      }
    ADD_FAILURE() << "no transition mark of item " << i;
    return nullptr;
  }

  // The screen point of the first place on the timeline whose hot item is
  // the item (else of the kind).
  TPoint On(TTimelineItemKind kind, INVControlItem* item = nullptr) {
    if (item && item == mark_.first.Get()) return mark_.second;
    for (int y = 2; y < Ctrl()->Height(); y += 5)
      for (int x = 4; x < Ctrl()->Width(); x += 8) {
        const TPoint p = Ctrl()->ClientToScreen(TPoint(x, y));
        MoveTo(p);
        const TComPtr<INVControlItem> hot = Mgr()->GetHotItem();
        if (hot && (item ? hot.Get() == item : KindOf(hot.Get()) == kind)) return p;
      }
    ADD_FAILURE() << "no item of kind " << kind << " on the timeline";
    return TPoint(0, 0);
  }
  TPoint On(INVControlItem* item) { return On(KindOf(item), item); }
  void MoveTo(TPoint p) {
    vcltest::MouseMove(p.X, p.Y);
    Pump();
  }
  void ClickAt(TPoint p, bool ctrl = false) {
    clock.Advance(1000);  // never a double click with the last press
    MoveTo(p);
    if (ctrl) vcltest::KeyDown(VK_CONTROL);
    vcltest::LeftDown();
    vcltest::LeftUp();
    if (ctrl) vcltest::KeyUp(VK_CONTROL);
    Pump();
  }
  // Clicks the items, the later ones with Ctrl held (a selection of all).
  void Select(std::initializer_list<INVControlItem*> items) {
    bool first = true;
    for (INVControlItem* item : items) {
      ClickAt(On(item), !first);
      first = false;
    }
  }

  // ---- Menus
  TMenuItem* Mi(const char* name) const {
    auto* item = dynamic_cast<TMenuItem*>(page->FindComponent(UTF8ToString(name)));
    EXPECT_TRUE(item) << name;
    return item;
  }
  // A real right click at p opens the menu of the item there; `keys` go
  // into the menu's loop (queued behind the click), else Escape closes it.
  void RightClickAt(TPoint p, const std::vector<UINT>& keys = {}) {
    clock.Advance(1000);
    MoveTo(p);
    vcltest::RightClick();
    for (UINT key : keys) vcltest::Key(key);
    if (keys.empty()) vcltest::Key(VK_ESCAPE);
    Pump();
  }
  // Picks the item along the path of names (sub-menus first) in the menu a
  // right click at p opens: the menu is opened once to learn which of its
  // items show, then again with the keys that reach the item.
  void PickAt(TPoint p, const std::vector<const char*>& path) {
    ASSERT_FALSE(path.empty());
    auto* menu = dynamic_cast<TPopupMenu*>(Mi(path.front())->GetParentMenu());
    ASSERT_TRUE(menu);
    // The items that show while the menu is open.
    std::set<TMenuItem*> shown;
    const TNotifyEvent original = menu->OnPopup;
    menu->OnPopup = [&](TObject* sender) {
      if (original) original(sender);
      const std::function<void(TMenuItem*)> walk = [&](TMenuItem* parent) {
        for (int i = 0; i < parent->Count(); ++i)
          if (parent->Items(i)->Visible()) {
            shown.insert(parent->Items(i));
            walk(parent->Items(i));
          }
      };
      walk(menu->Items());
    };
    RightClickAt(p);
    menu->OnPopup = original;
    std::vector<UINT> keys;
    bool top = true;
    for (const char* name : path) {
      TMenuItem* item = Mi(name);
      ASSERT_TRUE(item && item->Parent());
      ASSERT_TRUE(shown.count(item)) << name;
      int before = 0;
      for (int i = 0; i < item->Parent()->Count() && item->Parent()->Items(i) != item; ++i)
        before += shown.count(item->Parent()->Items(i)) ? 1 : 0;
      // The first Down reaches the top menu's first item; a sub-menu opens
      // with its first item highlighted.
      keys.insert(keys.end(), static_cast<size_t>(before + (top ? 1 : 0)), VK_DOWN);
      keys.push_back(item->Count() > 0 ? VK_RIGHT : VK_RETURN);
      top = false;
    }
    RightClickAt(p, keys);
  }
  int Count(const std::string& event) const { return static_cast<int>(std::count(usage.begin(), usage.end(), event)); }
  std::string Lang(const char16_t* id) const { return N(GetLangString(id)); }

  struct TVolumeCall {
    TComponent* owner;
    int x, y;
    IAudioTrack* track;
  };
  std::vector<TVolumeCall> volume;
  std::vector<std::string> calls, asked;
  TModalResult answer = mrNo;
  std::function<void(TGenerateMsgboxForm*)> look;

private:
  std::pair<TComPtr<INVControlItem>, TPoint> mark_;
  static constexpr UINT kAnswerBox = WM_USER + 91;
  HWND answerer_ = nullptr;
  bool savedMoveLater_ = true;
};

// ---- What a menu shows -----------------------------------------------------------------------------

// The menu of each kind shows, enables and captions its items for the
// kind, row, view, selection, clipboard, transition, motion and medium of
// the item under the mouse.
TEST_F(MenusTest, EachKindPreparesItsMenu) {
  struct TState {
    const char* item;
    bool visible, enabled;
    const char16_t* caption;  // nil: not checked
  };
  struct TCase {
    const char* name;
    bool timelineView;
    std::function<TComPtr<INVControlItem>(MenusTest&)> target;
    size_t clipboard;  // entries before the header
    bool selectTarget;
    std::vector<TState> states;
  };
  auto main = [](Integer i) {
    return [i](MenusTest& t) { return t.Item(t.Mgr()->GetMainRow(0).Get(), i); };
  };
  auto clip = [](TTimelineItemKind row, Integer rowIndex, Integer i) {
    return [=](MenusTest& t) { return t.Item(t.Mgr()->GetRowItem(row, rowIndex).Get(), i); };
  };
  auto row = [](TTimelineItemKind kind, Integer index) {
    return [=](MenusTest& t) { return t.RowItem(kind, index); };
  };
  const TCase cases[] = {
      {"photo with a transition, selected, clipboard full", true, main(1), 2, true,
       {{"miDelTran", true, true, nullptr}, {"miMediaSegEditTrans", true, true, nullptr},
        {"miSetDuration", true, true, nullptr}, {"miDelMotion", true, false, nullptr},
        {"miMediasegMotion", true, true, nullptr}, {"miEditCustomMotion", true, true, nullptr},
        {"miDelAllMotion", true, true, nullptr}, {"miDelAllTran", true, true, nullptr},
        {"miSetStyleDurationItem", false, true, nullptr}, {"miMediaSegCopy", true, true, nullptr},
        {"miMediaSegCut", true, true, nullptr}, {"miMediaSegPaste", true, true, nullptr},
        {"miMediaSegCaption", true, true, nullptr}}},
      {"photo with a motion, empty clipboard", true, main(2), 0, true,
       {{"miDelTran", true, false, nullptr}, {"miMediaSegEditTrans", true, false, nullptr},
        {"miSetDuration", true, true, nullptr}, {"miDelMotion", true, true, nullptr},
        {"miMediaSegPaste", true, false, nullptr}}},
      {"video without a transition", true, main(4), 0, true,
       {{"miSetDuration", true, false, nullptr}, {"miMediasegMotion", true, false, nullptr},
        {"miEditCustomMotion", true, false, nullptr}, {"miMediaSegCaption", true, false, nullptr}}},
      {"transition mark without a transition", true, [](MenusTest& t) { return t.TransitionOf(2); }, 2, false,
       {{"miEdit", true, false, u"PM_EditTransition"}, {"miDelete", true, false, u"PM_DeleteTransition"},
        {"miDeleteAll", true, true, u"PM_DeleteAllTransition"}, {"miSelectedCopy", false, false, nullptr},
        {"miSelectedPaste", false, true, nullptr}, {"miInsert", false, true, nullptr},
        {"miSelectVolumn", false, true, nullptr}, {"miInsertRecordAudio", false, true, nullptr}}},
      {"transition mark with a transition", true, [](MenusTest& t) { return t.TransitionOf(1); }, 0, false,
       {{"miEdit", true, true, nullptr}, {"miDelete", true, true, nullptr}}},
      {"music clip in the timeline", true, clip(tikAudioRow, 0, 1), 2, true,
       {{"miInsertRecordAudio", false, true, nullptr}, {"miEdit", true, true, u"PM_EditAudio"},
        {"miDelete", true, true, u"PM_DeleteAudio"}, {"miDeleteAll", true, true, u"PM_DeleteAllAudio"},
        {"miInsert", true, true, u"PM_InsertMusic"}, {"miSelectVolumn", true, true, nullptr},
        {"miSelectedCopy", true, true, nullptr}, {"miSelectedCut", true, true, nullptr},
        {"miSelectedPaste", true, true, nullptr}}},
      {"music clip in the storyboard", false, clip(tikAudioRow, 0, 0), 2, true,
       {{"miSelectedCopy", false, false, nullptr}, {"miSelectedPaste", false, true, nullptr},
        {"miEdit", true, true, nullptr}}},
      {"voice-over clip", true, clip(tikAudioRow, 1, 0), 0, true,
       {{"miEdit", false, true, nullptr}, {"miInsert", false, true, nullptr},
        {"miSelectVolumn", false, true, nullptr}, {"miSelectedCut", false, false, nullptr},
        {"miInsertRecordAudio", true, false, u"PM_EditRecord"}, {"miDelete", true, true, u"PM_DeleteRecord"},
        {"miDeleteAll", true, true, u"PM_DeleteAllRecord"}}},
      {"subtitle", true, clip(tikSubtitleRow, 0, 0), 0, true,
       {{"miInsert", true, true, u"PM_InsertSubtitle"}, {"miInsertRecordAudio", false, true, nullptr},
        {"miEdit", true, true, u"PM_EditSubtitle"}, {"miDelete", true, true, u"PM_DeleteSubtitle"},
        {"miDeleteAll", true, true, u"PM_DeleteAllSubtitle"}, {"miSelectVolumn", false, true, nullptr},
        {"miSelectedCopy", true, true, nullptr}, {"miSelectedPaste", true, false, nullptr}}},
      {"effect", true, clip(tikEffectRow, 0, 0), 2, true,
       {{"miEdit", false, true, nullptr}, {"miDelete", true, true, u"PM_DeleteEffect"},
        {"miDeleteAll", true, true, u"PM_DeleteAllEffect"}, {"miSelectedCopy", true, true, nullptr},
        {"miSelectedPaste", true, true, nullptr}, {"miInsert", false, true, nullptr}}},
      {"effect row: its selection goes", true, row(tikEffectRow, 0), 0, false,
       {{"miSelectedCopy", true, false, nullptr}, {"miSelectedCut", true, false, nullptr},
        {"miDelete", true, false, u"PM_DeleteEffect"}, {"miDeleteAll", true, true, u"PM_DeleteAllEffect"},
        {"miEdit", false, true, nullptr}, {"miSelectVolumn", false, true, nullptr}}},
      {"clip-art row, empty", true, row(tikClipArtRow, 0), 0, false,
       {{"miDelete", true, false, u"PM_DeleteClipart"}, {"miDeleteAll", true, false, u"PM_DeleteAllClipart"}}},
      {"music row in the timeline", true, row(tikAudioRow, 0), 2, false,
       {{"miTrackVolumn", true, true, nullptr}, {"miInsertMusic", true, true, nullptr},
        {"miDelAllMusic", true, true, u"PM_DeleteAllAudio"}, {"miInsertRecord", false, true, nullptr},
        {"miInsertText", false, true, nullptr}, {"miDeleteAllSubtitle", false, true, nullptr},
        {"miTrackPaste", true, true, nullptr}}},
      {"music row in the storyboard", false, row(tikAudioRow, 0), 2, false,
       {{"miTrackCopy", false, true, nullptr}, {"miTrackPaste", false, true, nullptr}}},
      {"voice-over row", true, row(tikAudioRow, 1), 0, false,
       {{"miInsertRecord", true, false, u"PM_AddRecord"}, {"miTrackVolumn", false, true, nullptr},
        {"miInsertMusic", false, true, nullptr}, {"miDelAllMusic", true, true, u"PM_DeleteAllRecord"},
        {"miTrackCopy", false, true, nullptr}}},
      {"subtitle row", true, row(tikSubtitleRow, 0), 0, false,
       {{"miInsertText", true, true, nullptr}, {"miDeleteAllSubtitle", true, true, nullptr},
        {"miTrackCopy", true, false, nullptr}, {"miTrackCut", true, false, nullptr},
        {"miTrackPaste", true, false, nullptr}, {"miDelAllMusic", false, true, nullptr}}},
      {"main row", true, row(tikMainRow, 0), 2, false,
       {{"miDelAllClip", true, true, nullptr}, {"miBlankSecPaste", true, true, nullptr}}},
  };
  for (bool timelineView : {true, false}) {
    AdvancedTimeline(timelineView);
    for (const TCase& c : cases) {
      if (c.timelineView != timelineView) continue;
      SCOPED_TRACE(c.name);
      page->ClearClipboard();
      if (c.clipboard) ClipboardAccess::Fill(*page, c.clipboard);
      const TComPtr<INVControlItem> target = c.target(*this);
      ASSERT_TRUE(target);
      if (c.selectTarget && timelineView) Select({target.Get()});
      if (c.selectTarget && !timelineView) {
        target->Select();
        Mgr()->SetFocusedItem(target.Get());
      }
      if (timelineView) {
        RightClickAt(On(target.Get()));
      } else {
        // The storyboard shows the main row alone: the other rows' menus
        // are prepared as a right click there would.
        page->SetPopupItem(target.Get());
        page->PreparePopupMenu(KindOf(target.Get()) == tikAudioRow ? page->ppmTrack : page->ppmSelected,
                               target.Get());
      }
      ASSERT_EQ(page->PopupItem(), target.Get());
      for (const TState& s : c.states) {
        SCOPED_TRACE(s.item);
        TMenuItem* item = Mi(s.item);
        ASSERT_TRUE(item);
        // Edit of a transition's menu shows only while that menu is open.
        if (std::string(s.item) != "miEdit" || KindOf(target.Get()) != tikTransition) {
          EXPECT_EQ(item->Visible(), s.visible);
        }
        // What a hidden item would be is nobody's concern.
        if (s.visible) { EXPECT_EQ(item->Enabled(), s.enabled); }
        if (s.caption) { EXPECT_EQ(N(item->Caption()), Lang(s.caption)); }
      }
    }
  }
}

// A kind shows the items it uses enabled, whatever the menu showed for the
// kind before: no Delete left disabled by a row, no Edit left hidden by a
// transition mark. Edit shows on a transition mark's menu while it is open.
TEST_F(MenusTest, AKindsItemsDoNotKeepAnotherKindsStates) {
  AdvancedTimeline();
  const TComPtr<INVControlItem> tune = Item(Mgr()->GetAudioRow(0).Get(), 1);
  const TComPtr<INVControlItem> subtitle = Item(Mgr()->GetSubtitleRow(0).Get(), 0);
  const TComPtr<INVControlItem> mark = TransitionOf(3);
  ASSERT_TRUE(mark);

  RightClickAt(On(RowItem(tikEffectRow).Get()));
  ASSERT_FALSE(Mi("miDelete")->Enabled());
  Select({tune.Get()});
  RightClickAt(On(tune.Get()));
  EXPECT_TRUE(Mi("miDelete")->Enabled()) << "Delete of a music clip after the effect row's menu";

  // Edit shows, disabled, while the mark's menu is open; then it goes.
  bool editShown = false, editEnabled = true;
  page->ppmSelected->OnPopup = [&](TObject*) {
    editShown = Mi("miEdit")->Visible();
    editEnabled = Mi("miEdit")->Enabled();
  };
  RightClickAt(On(mark.Get()));
  page->ppmSelected->OnPopup = nullptr;
  EXPECT_TRUE(editShown);
  EXPECT_FALSE(editEnabled);
  EXPECT_FALSE(Mi("miEdit")->Visible());
  EXPECT_FALSE(Mi("miDelete")->Enabled());
  Select({subtitle.Get()});
  RightClickAt(On(subtitle.Get()));
  for (const char* name : {"miEdit", "miDelete", "miDeleteAll"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Mi(name)->Visible());
    EXPECT_TRUE(Mi(name)->Enabled());
  }
}

// ---- What the items do -----------------------------------------------------------------------------

// Items picked in their menus run their commands on the item the menu was
// opened for, and count their usage events.
TEST_F(MenusTest, PickedItemsRunTheirCommandsOnThePopupItem) {
  struct TCase {
    const char* name;
    std::function<TComPtr<INVControlItem>(MenusTest&)> target;
    std::vector<const char*> path;
    std::vector<std::string> calls;
    const char* usage;  // "" none
  };
  auto main = [](Integer i) {
    return [i](MenusTest& t) { return t.Item(t.Mgr()->GetMainRow(0).Get(), i); };
  };
  auto music = [](MenusTest& t) { return t.Item(t.Mgr()->GetAudioRow(0).Get(), 1); };
  const TCase cases[] = {
      {"edit a music clip", music, {"miEdit"}, {"edit 47"}, ""},
      {"copy a music clip", music, {"miSelectedCopy"}, {"copy"}, ""},
      {"cut a music clip", music, {"miSelectedCut"}, {"cut"}, ""},
      {"paste over a music clip", music, {"miSelectedPaste"}, {"paste"}, ""},
      {"edit a clip", main(0), {"miEditClip"}, {"edit 43"}, ""},
      {"edit a caption", main(0), {"miMediaSegCaption"}, {"edit 43"}, ""},
      {"copy a clip", main(0), {"miMediaSegCopy"}, {"copy"}, ""},
      {"insert photos", main(0), {"miMediasegInsert", "miInertMedia"}, {}, "add_media_menu"},
      // The new slide is edited at once, so the user can caption it.
      {"add blank slide", [](MenusTest& t) { return t.RowItem(tikMainRow); }, {"miAddFormBalckClip"}, {"edit 43"},
       "add_blank_menu"},
      {"insert music", [](MenusTest& t) { return t.RowItem(tikAudioRow); }, {"miInsertMusic"}, {}, "add_music_menu"},
      {"edit a transition", [](MenusTest& t) { return t.TransitionOf(1); }, {"miEdit"}, {"edit 45"}, ""},
  };
  AdvancedTimeline();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    ClipboardAccess::Fill(*page, 1);
    const TComPtr<INVControlItem> target = c.target(*this);
    ASSERT_TRUE(target);
    if (KindOf(target.Get()) >= tikMainItem) Select({target.Get()});
    calls.clear();
    usage.clear();
    PickAt(On(target.Get()), c.path);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(usage, c.usage[0] ? std::vector<std::string>{c.usage} : std::vector<std::string>{});
  }
}

// The volume items open the pop-up for the audio track of the row, owned by
// the page, at the mouse.
TEST_F(MenusTest, TheVolumeItemsOpenThePopupForTheRowsTrack) {
  AdvancedTimeline();
  const TComPtr<IAudioTrack> music = nvtls::As<IAudioTrack>(Track(tikAudioRow, 0).Get());
  ASSERT_TRUE(music);
  const TComPtr<INVControlItem> song = Item(Mgr()->GetAudioRow(0).Get(), 0);
  Select({song.Get()});
  const TPoint points[] = {On(song.Get()), On(RowItem(tikAudioRow, 0).Get())};
  PickAt(points[0], {"miSelectVolumn"});
  PickAt(points[1], {"miTrackVolumn"});
  ASSERT_EQ(volume.size(), 2u);
  for (size_t i = 0; i < volume.size(); ++i) {
    EXPECT_EQ(volume[i].owner, page);
    EXPECT_EQ(volume[i].track, music.Get());
    EXPECT_EQ(volume[i].x, points[i].X);
    EXPECT_EQ(volume[i].y, points[i].Y);
  }
}

// Deleting a transition or a motion from a clip's menu takes it off that
// clip; deleting all of them asks first and No keeps them.
TEST_F(MenusTest, TransitionsAndMotionsGoFromTheClipsMenu) {
  AdvancedTimeline();
  const auto has = [this](Integer i, bool motion) {
    WordBool on = WordFalse;
    const TComPtr<ITimelineObj> element = ElementAt(Main().Get(), i);
    if (motion) nvtls::As<IMotion>(element.Get())->HasMotion(&on);
    else nvtls::As<ITransition>(element.Get())->HasTransition(&on);
    return static_cast<bool>(on);
  };
  const auto clip = [this](Integer i) { return Item(Mgr()->GetMainRow(0).Get(), i); };
  PickAt(On(clip(1).Get()), {"miMediasegTransition", "miDelTran"});
  EXPECT_FALSE(has(1, false));
  PickAt(On(clip(2).Get()), {"miMediasegMotion", "miDelMotion"});
  EXPECT_FALSE(has(2, true));
  EXPECT_EQ(page->PopupItem(), nullptr);
  EXPECT_TRUE(asked.empty());

  for (TModalResult reply : {mrNo, mrYes}) {
    SCOPED_TRACE(reply == mrYes ? "Yes" : "No");
    nvtls::As<ITransition>(ElementAt(Main().Get(), 3).Get())->SetTransition(WordTrue);
    nvtls::As<IMotion>(ElementAt(Main().Get(), 0).Get())->SetMotion(WordTrue);
    asked.clear();
    answer = reply;
    PickAt(On(clip(0).Get()), {"miMediasegTransition", "miDelAllTran"});
    PickAt(On(clip(0).Get()), {"miMediasegMotion", "miDelAllMotion"});
    EXPECT_EQ(asked, (std::vector<std::string>{Lang(u"INF_DelAllTransation"), Lang(u"INF_DeleteAllMotion")}));
    EXPECT_EQ(has(3, false), reply == mrNo);
    EXPECT_EQ(has(0, true), reply == mrNo);
  }
}

// The header buttons and the shortcuts: Delete and Edit on the focused
// item, Music with its usage event, Ctrl+C, Ctrl+X and Ctrl+V on the
// timeline to the clipboard commands.
TEST_F(MenusTest, HeaderButtonsAndShortcutsRunTheirCommands) {
  AdvancedTimeline();
  const auto press = [this](TKXSkinButton* button) {
    ASSERT_TRUE(button->Enabled()) << N(button->Name());
    const TPoint at = button->ClientToScreen(TPoint(button->Width() / 2, button->Height() / 2));
    ClickAt(at);
  };
  Select({Item(Mgr()->GetMainRow(0).Get(), 0).Get()});
  calls.clear();
  press(page->btnTimeline_Edit);
  EXPECT_EQ(calls, std::vector<std::string>{"edit 43"});
  press(page->btnTimeline_Delete);
  EXPECT_EQ(CountOf(Main().Get()), 4);
  EXPECT_TRUE(asked.empty()) << "one item: no question";
  press(page->btnTimeline_AddMusic);
  EXPECT_EQ(Count("add_music_btn"), 1);

  Select({Item(Mgr()->GetMainRow(0).Get(), 0).Get()});
  calls.clear();
  for (UINT key : {'C', 'X', 'V'}) {
    vcltest::KeyDown(VK_CONTROL);
    vcltest::Key(key);
    vcltest::KeyUp(VK_CONTROL);
    Pump();
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"copy", "cut", "paste"}));
}

// ---- Deleting ----------------------------------------------------------------------------------------

// Delete with one item selected asks nothing; with two it asks the kind's
// question, No keeping the document as it was.
TEST_F(MenusTest, DeletingTwoAsksTheKindsQuestionAndNoKeepsThem) {
  struct TCase {
    const char* name;
    Integer mode;
    TTimelineItemKind row;  // the row the items are on
    Integer rowIndex;
    std::vector<Integer> items;
    const char16_t* question;  // nil: none
  };
  const TCase cases[] = {
      {"one clip", 1, tikMainRow, 0, {1}, nullptr},
      {"two clips", 1, tikMainRow, 0, {1, 3}, u"INF_DeleteSelectClip"},
      {"two styles", 0, tikMainRow, 0, {0, 1}, u"INF_DeleteSelectStyle"},
      {"one music clip", 1, tikAudioRow, 0, {0}, nullptr},
      {"two music clips", 1, tikAudioRow, 0, {0, 1}, u"INF_DelSelectMusic"},
      {"two subtitles", 1, tikSubtitleRow, 0, {0, 1}, u"INF_DelSelectSubtitle"},
  };
  for (const TCase& c : cases) {
    for (TModalResult reply : {mrNo, mrYes}) {
      SCOPED_TRACE(std::string(c.name) + (reply == mrYes ? ", Yes" : ", No"));
      if (!c.question && reply == mrNo) continue;
      if (c.mode == 1) AdvancedTimeline();
      else StandardStoryboard();
      const TComPtr<INVItemList> row = Mgr()->GetRowItem(c.row, c.rowIndex);
      std::vector<ITimelineObj*> before;
      const TComPtr<ITimelineTrack> track = Track(c.row, c.rowIndex);
      for (Integer i = 0; i < CountOf(track.Get()); ++i) before.push_back(ElementAt(track.Get(), i).Get());
      bool first = true;
      for (Integer i : c.items) {
        ClickAt(On(Item(row.Get(), i).Get()), !first);
        first = false;
      }
      answer = reply;
      asked.clear();
      vcltest::Key(VK_DELETE);
      Pump();
      EXPECT_EQ(asked, c.question ? std::vector<std::string>{Lang(c.question)} : std::vector<std::string>{});
      std::vector<ITimelineObj*> after;
      for (Integer i = 0; i < CountOf(track.Get()); ++i) after.push_back(ElementAt(track.Get(), i).Get());
      if (reply == mrNo) {
        EXPECT_EQ(after, before);
      } else if (c.mode == 1) {
        // The selected elements are gone, the others kept in order.
        std::vector<ITimelineObj*> kept;
        for (size_t i = 0; i < before.size(); ++i)
          if (std::find(c.items.begin(), c.items.end(), static_cast<Integer>(i)) == c.items.end())
            kept.push_back(before[i]);
        EXPECT_EQ(after, kept);
      } else {
        // The styles went; their photos stay.
        EXPECT_EQ(Doc()->GetCurrentMainTrack().Get(), track.Get());
        Integer photos = 0;
        for (ITimelineObj* element : after)
          photos += nvtls::PhotoCountOf(TComPtr<ITimelineObj>(element).As<IFlashSprite>().Get());
        EXPECT_EQ(photos, 5);
      }
    }
  }
}

// Delete all of a kind asks the kind's question for the popup item's row;
// Yes empties that track, No leaves everything.
TEST_F(MenusTest, DeleteAllAsksForTheKindAndRow) {
  struct TCase {
    const char* name;
    std::function<TComPtr<INVControlItem>(MenusTest&)> target;
    std::vector<const char*> path;
    const char16_t* question;
    TTimelineItemKind row;  // the track emptied on Yes
    Integer rowIndex;
  };
  const TCase cases[] = {
      {"main row", [](MenusTest& t) { return t.RowItem(tikMainRow); }, {"miDelAllClip"}, u"INF_DeleteAllClip",
       tikMainRow, 0},
      {"music row", [](MenusTest& t) { return t.RowItem(tikAudioRow, 0); }, {"miDelAllMusic"}, u"INF_DelAllMusic",
       tikAudioRow, 0},
      {"voice-over clip", [](MenusTest& t) { return t.Item(t.Mgr()->GetAudioRow(1).Get(), 0); }, {"miDeleteAll"},
       u"INF_DelAllRecord", tikAudioRow, 1},
      {"subtitle row", [](MenusTest& t) { return t.RowItem(tikSubtitleRow); }, {"miDeleteAllSubtitle"},
       u"INF_DelAllSubtitle", tikSubtitleRow, 0},
      {"effect", [](MenusTest& t) { return t.Item(t.Mgr()->GetEffectRow(0).Get(), 0); }, {"miDeleteAll"},
       u"INF_DelAllEffect", tikEffectRow, 0},
      {"clip", [](MenusTest& t) { return t.Item(t.Mgr()->GetMainRow(0).Get(), 2); },
       {"miMediasegDelete", "miDeleteAllClip"}, u"INF_DeleteAllClip", tikMainRow, 0},
  };
  for (const TCase& c : cases) {
    for (TModalResult reply : {mrNo, mrYes}) {
      SCOPED_TRACE(std::string(c.name) + (reply == mrYes ? ", Yes" : ", No"));
      AdvancedTimeline();
      const TComPtr<INVControlItem> target = c.target(*this);
      ASSERT_TRUE(target);
      if (KindOf(target.Get()) >= tikMainItem) Select({target.Get()});
      const TComPtr<ITimelineTrack> track = Track(c.row, c.rowIndex);
      const Integer count = CountOf(track.Get());
      ASSERT_GT(count, 0);
      const Integer music = CountOf(Track(tikAudioRow, 0).Get());
      answer = reply;
      asked.clear();
      PickAt(On(target.Get()), c.path);
      EXPECT_EQ(asked, std::vector<std::string>{Lang(c.question)});
      EXPECT_EQ(CountOf(track.Get()), reply == mrYes ? 0 : count);
      EXPECT_EQ(CountOf(Mgr()->GetRowItem(c.row, c.rowIndex).Get()), reply == mrYes ? 0 : count) << "the row follows";
      if (c.row != tikAudioRow) { EXPECT_EQ(CountOf(Track(tikAudioRow, 0).Get()), music) << "the music stays"; }
      EXPECT_EQ(page->PopupItem(), nullptr);
    }
  }
}

// The style menu: Delete Style removes the style without a question (its
// photos stay); Delete All Styles asks, and the player starts over whatever
// the answer.
TEST_F(MenusTest, TheStyleMenuDeletesStylesAndRewindsOnEveryAnswer) {
  const auto styled = [this] {
    Integer count = 0;
    for (Integer i = 0; i < CountOf(Main().Get()); ++i) {
      WordBool empty = WordTrue;
      const TComPtr<IFlashSprite> style = nvtls::As<IFlashSprite>(ElementAt(Main().Get(), i).Get());
      if (style && SUCCEEDED(style->IsEmptyStyle(&empty)) && !empty) ++count;
    }
    return count;
  };
  const auto photos = [this] {
    Integer count = 0;
    for (Integer i = 0; i < CountOf(Main().Get()); ++i)
      count += nvtls::PhotoCountOf(nvtls::As<IFlashSprite>(ElementAt(Main().Get(), i).Get()).Get());
    return count;
  };
  StandardStoryboard();
  const TComPtr<INVControlItem> first = Item(Mgr()->GetMainRow(0).Get(), 0);
  Select({first.Get()});
  PickAt(On(first.Get()), {"miStyleDelete"});
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(styled(), 1);
  EXPECT_EQ(photos(), 5);

  for (TModalResult reply : {mrNo, mrYes}) {
    SCOPED_TRACE(reply == mrYes ? "Yes" : "No");
    Mgr()->SetCursorTime(2 * kSec);
    page->SyncPlayerToCursor();
    Player().Take();
    answer = reply;
    asked.clear();
    const TComPtr<INVControlItem> last = Item(Mgr()->GetMainRow(0).Get(), CountOf(Mgr()->GetMainRow(0).Get()) - 1);
    PickAt(On(last.Get()), {"miStyleDelAll"});
    EXPECT_EQ(asked, std::vector<std::string>{Lang(u"INF_DeleteAllStyle")});
    EXPECT_EQ(styled(), reply == mrYes ? 0 : 1);
    EXPECT_EQ(photos(), 5);
    // The player stopped and went back to the start.
    const std::vector<std::string> player = Player().Take();
    const auto stop = std::find(player.begin(), player.end(), "Stop");
    EXPECT_NE(stop, player.end());
    EXPECT_NE(std::find(stop, player.end(), "Seek 0 exact"), player.end());
    EXPECT_EQ(Mgr()->GetCursorTime(), 0);
  }
}

// ---- In the default skin ----------------------------------------------------------------------------

// An open menu draws its disabled items in grey and the others in dark ink:
// the menu of a transition mark without a transition, whose Edit and
// Delete are disabled and whose Delete All is not.
TEST_F(MenusTest, AnOpenMenuGreysItsDisabledItems) {
  AdvancedTimeline();
  const TComPtr<INVControlItem> mark = TransitionOf(2);
  ASSERT_TRUE(mark);
  const TPoint at = On(mark.Get());
  // The rows' ink, read from inside the menu's loop once it is open.
  struct TInk {
    int dark = 0, grey = 0;
  };
  std::vector<TInk> rows;
  std::vector<std::string> captions;
  const HWND reader = AllocateHWnd([&](TMessage& m) {
    if (m.Msg != WM_USER + 92) return;
    const HWND window = page->ppmSelected->PopupWindow();
    ASSERT_TRUE(window);
    UpdateWindow(window);
    RECT r;
    GetWindowRect(window, &r);
    const DWORD back = vcltest::Pixel(window, 3, 3);
    for (int row = 0; row < 3; ++row) {
      TInk ink;
      for (int y = 2 + row * 22; y < 2 + (row + 1) * 22; ++y)
        for (int x = 2; x < r.right - r.left - 2; ++x) {
          const DWORD rgb = vcltest::Pixel(window, x, y);
          if (rgb == back) continue;
          // Menu text is black; grey text never comes near it.
          ++(vcltest::IsDark(rgb, 0x50) ? ink.dark : ink.grey);
        }
      rows.push_back(ink);
    }
  });
  page->ppmSelected->OnPopup = [&](TObject*) {
    for (int i = 0; i < page->ppmSelected->Items()->Count(); ++i)
      if (TMenuItem* item = page->ppmSelected->Items()->Items(i); item->Visible()) captions.push_back(N(item->Name()));
    PostMessage(reader, WM_USER + 92, 0, 0);
  };
  RightClickAt(at);
  page->ppmSelected->OnPopup = nullptr;
  DeallocateHWnd(reader);
  ASSERT_EQ(captions, (std::vector<std::string>{"miEdit", "miDelete", "miDeleteAll"}));
  ASSERT_EQ(rows.size(), 3u);
  for (int row : {0, 1}) {
    SCOPED_TRACE(captions[static_cast<size_t>(row)]);
    EXPECT_EQ(rows[static_cast<size_t>(row)].dark, 0);
    EXPECT_GT(rows[static_cast<size_t>(row)].grey, 20);
  }
  EXPECT_GT(rows[2].dark, 20) << "Delete All is enabled";
}

// The question of a delete of two clips shows over the page in the skinned
// box: its text in dark ink, Yes and No, the page around it.
TEST_F(MenusTest, TheDeleteQuestionShowsOverThePage) {
  AdvancedTimeline();
  const TComPtr<INVItemList> row = Mgr()->GetMainRow(0);
  Select({Item(row.Get(), 0).Get(), Item(row.Get(), 1).Get()});
  bool seen = false;
  look = [&](TGenerateMsgboxForm* box) {
    seen = true;
    UpdateWindow(box->Handle());
    RECT boxRect, formRect;
    GetWindowRect(box->Handle(), &boxRect);
    GetWindowRect(form->Handle(), &formRect);
    EXPECT_GE(boxRect.left, formRect.left);
    EXPECT_GE(boxRect.top, formRect.top);
    EXPECT_LE(boxRect.right, formRect.right);
    EXPECT_LE(boxRect.bottom, formRect.bottom);
    EXPECT_TRUE(box->btnYes1->Visible());
    EXPECT_TRUE(box->btnBtnNo1->Visible());
    EXPECT_FALSE(box->btnOk2->Visible());
    const TPoint label = box->edt1->ClientToScreen(TPoint(0, 0));
    const TRect area(label.X - boxRect.left, label.Y - boxRect.top, label.X - boxRect.left + box->edt1->Width(),
                     label.Y - boxRect.top + box->edt1->Height());
    const TRect ink = vcltest::PixelBox(box->Handle(), area, [](DWORD rgb) { return vcltest::IsDark(rgb); });
    EXPECT_GT(ink.Width(), 100) << "the question's text";
  };
  vcltest::Key(VK_DELETE);
  Pump();
  EXPECT_TRUE(seen);
  EXPECT_EQ(asked, std::vector<std::string>{Lang(u"INF_DeleteSelectClip")});
  EXPECT_EQ(CountOf(Main().Get()), 5) << "No";
}

}  // namespace
