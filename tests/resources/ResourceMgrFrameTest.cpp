// The resource panel over recording views: the column's layout, the trees
// per type and mode, what each view is handed, and the download link.
#include "resources/ResourceMgrFrame.h"

#include <map>
#include <sstream>

#include "controls/lists/KXComCtrlsTree.h"
#include "controls/KXSkinButton.h"
#include "resources/TransMotionLists.h"
#include "core/MultiLang.h"
#include "FakeResourcePageHost.h"
#include "ResourceTestSupport.h"
#include "core/TransPlugins.h"

namespace restest {
namespace {

using T = TResourceType;

// A type button pressed as the user does: its click handler runs.
void Press(TKXSkinButton* button) { button->OnClick(button); }

// ---- The column's arithmetic ------------------------------------------------------------------

// "name:top" per visible button in column order, then the tree and the filler.
std::string Shown(const TResPanelGeometry& g) {
  // This is the column's order from top to bottom, which differs from the numeric order of the
  // types: Style is 6 but stands third.
  static const std::pair<T, const char*> order[] = {{T::Transition, "Tr"}, {T::Motion, "Mo"}, {T::Style, "St"},
                                                     {T::ClipArt, "Cl"},    {T::Effect, "Ef"}, {T::PreAudio, "Pa"},
                                                     {T::IntroCredit, "Cr"}};
  std::ostringstream out;
  for (const auto& [type, name] : order)
    if (g.ButtonVisible[static_cast<int>(type)]) out << name << ":" << g.ButtonTop[static_cast<int>(type)] << " ";
  out << "tree:" << g.TreeTop << "+" << g.TreeHeight << " split:" << g.SplitTop << "+" << g.SplitHeight;
  return out.str();
}

// A column before any layout: seven buttons of 33 and a tree of the given height. The saved height
// starts out equal to the current one.
TResPanelGeometry Column(Integer treeHeight) {
  TResPanelGeometry g;
  g.ButtonHeight.fill(33);
  g.TreeHeight = treeHeight;
  g.SavedTreeHeight = treeHeight;
  return g;
}

TEST(ResourcePanelLayout, TreeFitsUnderTheCurrentButtonForEveryModeTypeAndHeight) {
  struct Case {
    Integer mode;
    T type;
    // Heights of the whole panel and of the tree before the layout.
    Integer panel, tree;
    const char* laidOut;  // the type laid out, "-" when the column stays
    const char* shown;
    Integer content = 0;  // the height that shows all the tree's rows
  };
  // The first row in numbers: the button is at 1 and 33 high, the tree starts one pixel over its
  // lower edge at 33, and 33 + 120 puts Motion at 153. Credit ends at 318, and the filler takes
  // 159 up to 477, three pixels above the panel's bottom. In the panel of 250, six buttons take
  // 198, which leaves 250 - 198 - 3 = 49 for the tree.
  const Case cases[] = {
      // Advanced: room for the tree, a tree at the limit keeps its height.
      {1, T::Transition, 480, 120, "0", "Tr:1 Mo:153 Cl:186 Ef:219 Pa:252 Cr:285 tree:33+120 split:318+159"},
      // A lower tree grows to the limit; a taller one keeps its height.
      {1, T::Transition, 480, 80, "0", "Tr:1 Mo:153 Cl:186 Ef:219 Pa:252 Cr:285 tree:33+120 split:318+159"},
      {1, T::ClipArt, 480, 150, "2", "Tr:1 Mo:34 Cl:67 Ef:249 Pa:282 Cr:315 tree:99+150 split:348+129"},
      // Too low a panel: the tree takes what the six buttons leave.
      {1, T::Transition, 250, 120, "0", "Tr:1 Mo:82 Cl:115 Ef:148 Pa:181 Cr:214 tree:33+49 split:247+0"},
      // Motions fit: the column stays as the button laid it out.
      {1, T::Motion, 480, 120, "-", "Tr:1 Mo:34 Cl:67 Ef:100 Pa:133 Cr:166 tree:0+120 split:199+278"},
      // Standard: the style tree grows to 200.
      {0, T::Style, 480, 120, "6", "St:1 Cl:233 Ef:266 Pa:299 Cr:332 tree:33+200 split:365+112"},
      {0, T::Style, 300, 120, "6", "St:1 Cl:165 Ef:198 Pa:231 Cr:264 tree:33+132 split:297+0"},
      // A transition type left over in the standard mode lays out the styles.
      {0, T::Transition, 480, 300, "6", "St:1 Cl:333 Ef:366 Pa:399 Cr:432 tree:33+300 split:465+12"},
      {0, T::Effect, 480, 120, "-", "St:1 Cl:34 Ef:67 Pa:100 Cr:133 tree:0+120 split:166+311"},
      // Any other mode: nothing moves.
      {2, T::Style, 480, 120, "-", "tree:0+120 split:0+0"},
      // Rows that need more than the limit: the tree grows to show them all,
      // as far as the room goes; rows needing less leave the limit.
      {1, T::Transition, 480, 120, "0", "Tr:1 Mo:183 Cl:216 Ef:249 Pa:282 Cr:315 tree:33+150 split:348+129", 150},
      {1, T::Transition, 300, 120, "0", "Tr:1 Mo:132 Cl:165 Ef:198 Pa:231 Cr:264 tree:33+99 split:297+0", 250},
      {1, T::Transition, 480, 80, "0", "Tr:1 Mo:153 Cl:186 Ef:219 Pa:252 Cr:285 tree:33+120 split:318+159", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(static_cast<int>(c.type)) + "/" +
                 std::to_string(c.panel) + "/" + std::to_string(c.tree));
    TResPanelGeometry g = Column(c.tree);
    g.TreeContentHeight = c.content;
    // The mode comes first: it decides which buttons show and stacks them. The fit then works on
    // that column and moves it only when a tree has to open.
    ApplyResourcePanelMode(g, c.mode, c.panel);
    // The answer is the type really laid out, which can differ from the one passed: Transition in
    // the standard mode gives 6, Style. No value means that the column was left alone.
    const std::optional<T> laidOut = FitResourcePanel(g, c.mode, c.type, c.panel);
    EXPECT_EQ(laidOut ? std::to_string(static_cast<int>(*laidOut)) : "-", c.laidOut);
    EXPECT_EQ(Shown(g), c.shown);
  }
}

TEST(ResourcePanelLayout, TypesWithoutATreeStackTheButtonsFromTheTop) {
  for (Integer mode : {0, 1}) {
    TResPanelGeometry g = Column(120);
    ApplyResourcePanelMode(g, mode, 480);
    ASSERT_TRUE(LayoutResourceButtons(g, mode, T::PreAudio, 480));
    // Without a tree the six advanced buttons end at 1 + 6 * 33 = 199 and the five standard ones
    // at 166; the filler runs from there to 477 in both.
    EXPECT_EQ(Shown(g), mode == 1 ? "Tr:1 Mo:34 Cl:67 Ef:100 Pa:133 Cr:166 tree:0+0 split:199+278"
                                  : "St:1 Cl:34 Ef:67 Pa:100 Cr:133 tree:0+0 split:166+311");
  }
  TResPanelGeometry g = Column(120);
  // An unknown mode is refused for types with and without a tree.
  EXPECT_FALSE(LayoutResourceButtons(g, 3, T::PreAudio, 480));
  EXPECT_FALSE(LayoutResourceButtons(g, 3, T::ClipArt, 480));
  EXPECT_EQ(ResourceTypeOf(6), T::Style);
  // Numbers outside 0 to 6 become None instead of being cast to a type that does not exist.
  EXPECT_EQ(ResourceTypeOf(7), T::None);
  EXPECT_EQ(ResourceTypeOf(-1), T::None);
}

// ---- The download link ------------------------------------------------------------------------

TEST(ResourcePanelLink, OnlyTextPlaceholdersMakeALink) {
  // The first %s takes the given id, the second the fixed text C1, and %% becomes a single percent
  // sign. A third %s, another kind of placeholder or a lone % at the end gives an empty link, so
  // no half-filled address gets out.
  const std::pair<const char16_t*, const char*> cases[] = {
      {u"", ""},
      {u"https://example.invalid/free?p=%s&c=%s", "https://example.invalid/free?p=PID&c=C1"},
      {u"https://example.invalid/%s", "https://example.invalid/PID"},
      {u"https://example.invalid/100%%/%s", "https://example.invalid/100%/PID"},
      {u"https://example.invalid/%d", ""},
      {u"https://example.invalid/%s/%s/%s", ""},
      {u"https://example.invalid/%", ""},
  };
  for (const auto& [pattern, link] : cases) EXPECT_EQ(N(FormatDownloadLink(pattern, u"PID")), link) << N(pattern);
}

// ---- The panel over recording views -----------------------------------------------------------

struct TViewLog {
  std::vector<std::string> Deps;        // one line per hand-over
  std::vector<std::string> Categories;  // "code caption"
  int Activations = 0;
  // Tells a view that never got a link from one that was handed an empty link, which is logged as
  // "|".
  std::string Link = "unset";
  // Set while the view lives and null after its destruction, so the fixture can ask for visibility
  // without touching a freed frame.
  TCustomFrame* Frame = nullptr;
};

// Stands in for a resource view and writes what the panel does to it into a log. It keeps only a
// reference, so the log has to outlive the view; the fixture holds one log per type for this
// reason.
class TRecordingView : public TCustomFrame, public IResourceView {
public:
  TRecordingView(TComponent* owner, TViewLog& log) : TCustomFrame(owner), log_(log) { log_.Frame = this; }
  ~TRecordingView() override { log_.Frame = nullptr; }
  TCustomFrame* Frame() override { return this; }
  // Notes which members are set, always in this order, so that one string comparison catches both
  // a missing and a surplus dependency.
  void SetDependencies(const TResourceViewDeps& d) override {
    std::string s;
    if (d.Service) s += "service ";
    if (d.Player) s += "player ";
    if (d.Host) s += "host ";
    if (d.OnPlay) s += "play ";
    if (d.OnStop) s += "stop ";
    if (d.OnTimeChanged) s += "time ";
    if (d.OnApplyTransitionToAll) s += "toAll ";
    if (d.OnApplyTransitionToSelection) s += "toSelection ";
    if (d.OnIntroCreditChanged) s += "introCredit ";
    log_.Deps.push_back(s);
  }
  void SelectCategory(Byte code, const UnicodeString& caption) override {
    log_.Categories.push_back(std::to_string(code) + " " + N(caption));
  }
  void Activate() override { ++log_.Activations; }
  void SetDownloadLink(const UnicodeString& link, const UnicodeString& caption) override {
    log_.Link = N(link) + "|" + N(caption);
  }

private:
  TViewLog& log_;
};

// Registers a recording view for each type and builds panels the way the page does. The logs
// belong to the fixture, so when a test makes several panels their entries add up in the same
// seven logs.
class ResourceMgrFrameTest : public ResourceTest {
protected:
  void SetUp() override {
    ResourceTest::SetUp();
    // The transition tree takes its categories from the transition plug-ins, so they have to be
    // loaded before a panel is made.
    ASSERT_TRUE(InitTransPlugins(0));
    for (int i = 0; i < kResourceTypeCount; ++i)
      SetResourceViewMaker(static_cast<T>(i), [this, i](TWinControl* panel) -> IResourceView* {
        // The panel owns the view, so deleting the panel destroys it and clears the log's Frame.
        auto* view = new TRecordingView(panel, logs[i]);
        view->SetParent(panel);
        view->SetAlign(alClient);
        return view;
      });
    form = MakeForm(0, 0, 700, 480);
  }
  void TearDown() override {
    // The makers are registered globally and capture this fixture, so they must be gone before it
    // is destroyed.
    for (int i = 0; i < kResourceTypeCount; ++i) SetResourceViewMaker(static_cast<T>(i), nullptr);
    ReleaseTransPlugins();
    ResourceTest::TearDown();
  }
  // The panel as the page makes it, in the mode.
  TResourceMgrFrame* Panel(Integer mode) {
    TResourceMgrFrame* panel = CreateResourceMgrFrame(form, mode);
    panel->Mode = mode;
    panel->SetHost(&host);
    // The recording views only test the player and the service for null, so the host's address can
    // stand in for both.
    panel->SetPlayer(reinterpret_cast<TVideoPlayer*>(&host), [] {}, [] {});
    panel->SetTimelineService(reinterpret_cast<TNVTimelineService*>(&host));
    panel->SetTimeChangedHandler([] {});
    panel->SetApplyTransitionToAllHandler([] {});
    panel->SetApplyTransitionToSelectionHandler([] {});
    panel->SetIntroCreditHandler([](IIntroCredit*, IIntroCredit*) {});
    // Comes after the setters so that the type shown first is laid out with the host, player and
    // handlers in place.
    panel->ApplyProjectMode(mode);
    return panel;
  }
  TViewLog& Log(T type) { return logs[static_cast<int>(type)]; }
  // Root and child captions with their codes, "code:caption", children indented.
  static std::vector<std::string> Tree(TKXTreeView* tree) {
    std::vector<std::string> out;
    for (int i = 0; i < tree->Items()->Count(); ++i) {
      TTreeNode* node = tree->Items()->Item(i);
      // A node's data pointer holds the category code itself, not an address; casting it back
      // gives the number that SelectCategory receives.
      out.push_back(std::string(node->Parent() ? "  " : "") +
                    std::to_string(reinterpret_cast<std::uintptr_t>(node->Data())) + ":" + N(node->Text()));
    }
    return out;
  }
  std::vector<int> VisibleViews() {
    std::vector<int> out;
    // A type whose view was not made, or is already destroyed, has a null Frame and is skipped.
    for (int i = 0; i < kResourceTypeCount; ++i)
      if (logs[i].Frame && logs[i].Frame->Visible()) out.push_back(i);
    return out;
  }

  TViewLog logs[kResourceTypeCount];
  TFakeResourcePageHost host;
  TForm* form = nullptr;
};

TEST_F(ResourceMgrFrameTest, EachViewIsHandedExactlyWhatItUses) {
  TResourceMgrFrame* panel = Panel(1);
  EXPECT_EQ(panel->ResourceType(), T::Transition);
  EXPECT_TRUE(panel->btnTranslation->Down());
  // The handlers differ by type: only transitions get the two apply handlers, only IntroCredit the
  // title handler, and PreAudio gets neither player nor play and stop.
  const struct {
    TKXSkinButton* TResourceMgrFrame::*button;
    T type;
    const char* deps;
  } steps[] = {
      {&TResourceMgrFrame::btnMotion, T::Motion, "service player host play stop "},
      {&TResourceMgrFrame::btnClipArt, T::ClipArt, "service player host play stop time "},
      {&TResourceMgrFrame::btnEffect, T::Effect, "service player host play stop time "},
      {&TResourceMgrFrame::btnPreAudio, T::PreAudio, "service host "},
      {&TResourceMgrFrame::btnCredit, T::IntroCredit, "service player host play stop time introCredit "},
      {&TResourceMgrFrame::btnTranslation, T::Transition, "service player host play stop toAll toSelection "},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(static_cast<int>(step.type));
    Press(panel->*step.button);
    EXPECT_EQ(panel->ResourceType(), step.type);
    ASSERT_FALSE(Log(step.type).Deps.empty());
    EXPECT_EQ(Log(step.type).Deps.back(), step.deps);
    // Exactly one view shows after each press, so the previous one must have been hidden.
    EXPECT_EQ(VisibleViews(), std::vector<int>{static_cast<int>(step.type)});
  }
  // What each type does when shown: a category choice or an activation.
  EXPECT_EQ(Log(T::ClipArt).Categories, std::vector<std::string>{"1 " + N(GetLangString(u"INF_AllClipart"))});
  EXPECT_EQ(Log(T::Motion).Activations, 1);
  EXPECT_EQ(Log(T::Effect).Activations, 1);
  EXPECT_EQ(Log(T::PreAudio).Activations, 1);
  EXPECT_EQ(Log(T::IntroCredit).Activations, 1);
}

TEST_F(ResourceMgrFrameTest, TheCurrentTypesButtonAgainChangesNothing) {
  TResourceMgrFrame* panel = Panel(0);
  Press(panel->btnClipArt);
  const int treeTop = panel->tvCate->Top(), effectTop = panel->btnEffect->Top();
  const size_t deps = Log(T::ClipArt).Deps.size(), categories = Log(T::ClipArt).Categories.size();
  // Moves the selection off the first node, so that a rebuilt tree, which would select afresh,
  // could be told from an untouched one.
  panel->tvCate->SetSelected(panel->tvCate->Items()->Item(1));
  Press(panel->btnClipArt);
  EXPECT_EQ(Log(T::ClipArt).Deps.size(), deps);
  EXPECT_EQ(Log(T::ClipArt).Categories.size(), categories);
  EXPECT_EQ(panel->tvCate->Top(), treeTop);
  EXPECT_EQ(panel->btnEffect->Top(), effectTop);
  EXPECT_EQ(panel->tvCate->Selected(), panel->tvCate->Items()->Item(1));  // the tree was not built again
}

TEST_F(ResourceMgrFrameTest, TreeClicksBecomeTheViewsCategoryButNotForTypesWithoutATree) {
  TResourceMgrFrame* panel = Panel(0);
  EXPECT_EQ(Log(T::Style).Categories, std::vector<std::string>{"1 All"});
  // Items are counted through the whole tree: 0 is the root, 1 Theme, 2 Collage, 3 Movie and 4
  // Love. Love's code is 5, so position and code are different numbers.
  TTreeNode* love = panel->tvCate->Items()->Item(4);
  panel->tvCate->SetSelected(love);
  // Setting the selection is not a click; the view hears of the category through this handler.
  panel->tvCateClick(panel->tvCate);
  EXPECT_EQ(Log(T::Style).Categories.back(), "5 " + N(GetLangString(u"INF_Love")));

  for (auto button : {&TResourceMgrFrame::btnEffect, &TResourceMgrFrame::btnPreAudio, &TResourceMgrFrame::btnCredit}) {
    Press(panel->*button);
    EXPECT_FALSE(panel->tvCate->Visible());
    // The hidden tree still exists, and a click that reaches it must not send a category to a view
    // that has none.
    panel->tvCateClick(panel->tvCate);
  }
  for (T type : {T::Effect, T::PreAudio, T::IntroCredit}) EXPECT_TRUE(Log(type).Categories.empty());
}

// The transition tree of the advanced mode shows every category at once
// (no vertical scroll bar) when the panel has the room, whatever the font
// makes of the design's height.
TEST_F(ResourceMgrFrameTest, TheTransitionTreeShowsAllItsRowsWhenThereIsRoom) {
  TResourceMgrFrame* advanced = Panel(1);
  advanced->SetParent(form);
  advanced->SetBounds(0, 0, 380, 480);
  form->Show();
  Pump();
  // Lays the column out once more now that the form is on screen and the tree can report its real
  // row height.
  advanced->ShowResourceType(0);
  Pump();
  TKXTreeView* tree = advanced->tvCate;
  ASSERT_TRUE(tree->Visible());
  // Asks the native control for the row height, because it depends on the font and cannot be taken
  // from the design.
  const int row = int(SendMessage(tree->Handle(), TVM_GETITEMHEIGHT, 0, 0));
  // Items also counts the child nodes, so this demands room for the fully expanded tree.
  EXPECT_GE(tree->ClientHeight(), tree->Items()->Count() * row);
  EXPECT_FALSE(GetWindowLong(tree->Handle(), GWL_STYLE) & WS_VSCROLL);
  EXPECT_EQ(advanced->btnMotion->Top(), tree->Top() + tree->Height()) << "the buttons under it move down";
  delete advanced;
}

TEST_F(ResourceMgrFrameTest, TreesPerTypeAndMode) {
  TResourceMgrFrame* standard = Panel(0);
  const auto lang = [](const char16_t* id) { return N(GetLangString(id)); };
  // The codes are fixed per category and do not follow the order on screen: Theme is 3 and comes
  // first, General is 2 and comes near the end. Code 1 is the root for everything and 0 the
  // favourites.
  EXPECT_EQ(Tree(standard->tvCate),
            (std::vector<std::string>{"1:" + lang(u"INF_AllStyle"), "  3:" + lang(u"INF_Theme"),
                                      "  7:" + lang(u"INF_Collage"), "  4:" + lang(u"INF_Movie"),
                                      "  5:" + lang(u"INF_Love"), "  8:" + lang(u"INF_Photo_Wall"),
                                      "  6:" + lang(u"INF_Colourful"), "  9:" + lang(u"INF_Special"),
                                      "  2:" + lang(u"INF_General"), "  10:" + lang(u"INF_Subtitle"),
                                      "0:" + lang(u"INF_Favorite")}));
  EXPECT_FALSE(standard->btnTranslation->Visible());
  EXPECT_FALSE(standard->btnMotion->Visible());
  // Removed before the next panel is made, since both would sit on the same form and write to the
  // same logs.
  delete standard;

  TResourceMgrFrame* advanced = Panel(1);
  EXPECT_FALSE(advanced->btnStyle->Visible());
  TStringList kinds;
  GetTransitionKindList(kinds);
  std::vector<std::string> transitions{"1:" + lang(u"INF_AllTrans")};
  // Codes 0 and 1 are taken by the favourites and the root, so the first kind from the plug-ins
  // gets 2, the second 3 and so on.
  for (int i = 0; i < kinds.Count(); ++i) transitions.push_back("  " + std::to_string(i + 2) + ":" + N(kinds.Get(i)));
  transitions.push_back("0:" + lang(u"INF_TransFavorite"));
  // Without this, an empty list of kinds would let the comparison below pass with no categories at
  // all.
  EXPECT_GT(kinds.Count(), 1);
  EXPECT_EQ(Tree(advanced->tvCate), transitions);

  Press(advanced->btnMotion);
  EXPECT_EQ(Tree(advanced->tvCate), (std::vector<std::string>{"1:" + lang(u"INF_ALLMotion"), "0:" + lang(u"INF_Favorite")}));

  Press(advanced->btnClipArt);
  const std::vector<std::string> clipArt = Tree(advanced->tvCate);
  // The root, at least one category and the favourites; the checks below read the first, second
  // and last entries.
  ASSERT_GE(clipArt.size(), 3u);
  EXPECT_EQ(clipArt.front(), "1:" + lang(u"INF_AllClipart"));
  EXPECT_EQ(clipArt[1].substr(0, 4), "  2:");
  EXPECT_EQ(clipArt.back(), "0:" + lang(u"INF_Favorite"));
}

// The mode applied again while the page shows (File > Import, a project
// opened on the page) lays the column out for the mode's first type: its
// tree right under its button, the mode's other buttons stacked under the
// tree, none of them covered by it.
TEST_F(ResourceMgrFrameTest, TheModeAppliedAgainLeavesNoButtonUnderTheTree) {
  const struct {
    Integer Mode;
    TKXSkinButton* TResourceMgrFrame::*Shown;  // the type shown when the mode is applied again
    const char* Name;
  } cases[] = {
      {0, &TResourceMgrFrame::btnStyle, "standard, styles shown"},
      {1, &TResourceMgrFrame::btnTranslation, "advanced, transitions shown"},
      {0, &TResourceMgrFrame::btnEffect, "standard, effects shown"},
      {1, &TResourceMgrFrame::btnClipArt, "advanced, clip art shown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TResourceMgrFrame* panel = Panel(c.Mode);
    Press(panel->*c.Shown);
    // Applied while another type may be showing. In the cases with effects or clip art on screen,
    // the panel has to return to the mode's first type.
    panel->ApplyProjectMode(c.Mode);

    // Each mode has its own first type, and the other mode's button is hidden, so it is left out
    // of the list below.
    TKXSkinButton* first = c.Mode == 1 ? panel->btnTranslation : panel->btnStyle;
    const std::vector<TKXSkinButton*> below =
        c.Mode == 1 ? std::vector<TKXSkinButton*>{panel->btnMotion, panel->btnClipArt, panel->btnEffect,
                                                  panel->btnPreAudio, panel->btnCredit}
                    : std::vector<TKXSkinButton*>{panel->btnClipArt, panel->btnEffect, panel->btnPreAudio,
                                                  panel->btnCredit};
    EXPECT_TRUE(first->Down());
    ASSERT_TRUE(panel->tvCate->Visible());
    // The tree overlaps the button's lower edge by one pixel, so the two borders fall together.
    EXPECT_EQ(panel->tvCate->Top(), first->Top() + first->Height() - 1);
    // Walks down the column: each button must start exactly where the one before it ends, which
    // rules out both gaps and overlaps.
    int top = panel->tvCate->Top() + panel->tvCate->Height();
    for (TKXSkinButton* button : below) {
      EXPECT_TRUE(button->Visible()) << N(button->Name());
      EXPECT_EQ(button->Top(), top) << N(button->Name()) << ": under the one above, not under the tree";
      top = button->Top() + button->Height();
    }
    EXPECT_LE(top, panel->Height()) << "the last button within the panel";
    delete panel;
  }
}

TEST_F(ResourceMgrFrameTest, ShippedEmptyAddressGivesNoLinkToTheFourLabelledViews) {
  TResourceMgrFrame* panel = Panel(1);
  EXPECT_EQ(N(panel->DownloadLink()), "");
  // No button has been pressed, so these views get their link while the panel is being set up, not
  // when they are first shown. The address is empty, and so the caption is empty too.
  for (T type : {T::PreAudio, T::ClipArt, T::Style, T::IntroCredit}) EXPECT_EQ(Log(type).Link, "|");
  for (T type : {T::Transition, T::Motion, T::Effect}) EXPECT_EQ(Log(type).Link, "unset");
}

TEST_F(ResourceMgrFrameTest, TypesWithoutAViewShowAnEmptyArea) {
  // The maker has to be removed before the panel is created, as the panel makes its views from the
  // registered makers.
  SetResourceViewMaker(T::Effect, nullptr);
  TResourceMgrFrame* panel = Panel(1);
  Press(panel->btnEffect);
  // The choice of type still takes effect without a view: the previous view is hidden and nothing
  // replaces it.
  EXPECT_EQ(panel->ResourceType(), T::Effect);
  EXPECT_EQ(panel->View(T::Effect), nullptr);
  EXPECT_TRUE(VisibleViews().empty());
  // 9 is outside the known types, so the current choice stays.
  panel->ShowResourceType(9);  // no such type: nothing more
  EXPECT_EQ(panel->ResourceType(), T::Effect);
  panel->ShowResourceType(2);
  EXPECT_EQ(panel->ResourceType(), T::ClipArt);
  EXPECT_TRUE(panel->btnClipArt->Down());
}


TEST_F(ResourceMgrFrameTest, DefaultSkinShowsTheCurrentButtonDownAndTheTreeUnderIt) {
  for (Integer mode : {0, 1}) {
    SCOPED_TRACE(mode);
    TResourceMgrFrame* panel = Panel(mode);
    // Leaves the first type and comes back, because pressing a button that is already current
    // would change nothing and prove nothing.
    Press(panel->btnEffect);
    Press(mode == 1 ? panel->btnTranslation : panel->btnStyle);
    // The pixels are read from the screen, so the painting must be finished first.
    panel->Repaint();
    Application->ProcessMessages();
    // Turns a point inside a control into form coordinates by way of the screen, which works
    // however deeply the control is nested.
    const auto at = [&](TControl* c, int x, int y) {
      const TPoint p = c->ClientToScreen(TPoint(x, y));
      const TPoint origin = form->ClientToScreen(TPoint(0, 0));
      return vcltest::Pixel(form->Handle(), p.X - origin.X, p.Y - origin.Y);
    };
    TKXSkinButton* current = mode == 1 ? panel->btnTranslation : panel->btnStyle;
    EXPECT_TRUE(current->Down());
    EXPECT_FALSE(panel->btnEffect->Down());
    // The current type's face in the accent colour, the others light.
    EXPECT_TRUE(controlstest::Near(at(current, 6, 16), 0x3D7BD0, 12)) << std::hex << at(current, 6, 16);
    EXPECT_TRUE(controlstest::Near(at(panel->btnEffect, 6, 16), 0xF7F9FB, 12)) << std::hex << at(panel->btnEffect, 6, 16);
    // The tree opens right under the current button, the next button under the tree.
    ASSERT_TRUE(panel->tvCate->Visible());
    EXPECT_EQ(panel->tvCate->Top(), current->Top() + current->Height() - 1);
    TKXSkinButton* next = mode == 1 ? panel->btnMotion : panel->btnClipArt;
    EXPECT_EQ(next->Top(), panel->tvCate->Top() + panel->tvCate->Height());
    // The tree shows its first node's caption in ink.
    EXPECT_FALSE(vcltest::PixelBox(form->Handle(),
                                   TRect(panel->tvCate->Left(), panel->tvCate->Top(),
                                         panel->tvCate->Left() + panel->tvCate->Width(), panel->tvCate->Top() + 20),
                                   [](DWORD rgb) { return vcltest::IsDark(rgb); })
                     .IsEmpty());
    // The second mode's panel goes onto the same form and must not share it with this one.
    delete panel;
  }
}

}  // namespace
}  // namespace restest
