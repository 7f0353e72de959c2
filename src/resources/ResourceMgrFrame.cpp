/*
 * Runs the resource panel: a column of type buttons, one category tree shared by the types that
 * have categories, and up to one view per type. Choosing a type rebuilds the tree, lays out the
 * column, hands the view its current dependencies and then hides the other views. Layout works on
 * a TResPanelGeometry copy that is read from the controls, changed and written back. A click in
 * the tree passes the node's category code and text to the current view. The creation mode travels
 * through a file-level variable, which has to be set before the frame is constructed.
 */
#include "resources/ResourceMgrFrame.h"

#include <cstdint>

#include "controls/lists/KXComCtrlsTree.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXSkinButton.h"
#include "resources/RQResource.h"
#include "resources/TransMotionLists.h"
#include "controls/GlobalHelpers.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/TextCipher.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

namespace {

using T = TResourceType;

// Carries the mode into the constructor, because the creation callback receives only an owner. It
// keeps the last value after the frame is made.
Integer creationMode = 0;

// The order the views are made in, and the order they are freed in.
constexpr T kCreationOrder[] = {T::Transition, T::Motion, T::Style, T::ClipArt, T::Effect, T::PreAudio, T::IntroCredit};
// Names the same seven types as kCreationOrder. A new type belongs in both lists, or its view is
// never made or is not freed by the destructor.
constexpr T kFreeOrder[] = {T::Transition, T::Motion, T::Effect, T::PreAudio, T::ClipArt, T::Style, T::IntroCredit};
// The views with a "Download Free Resource" label.
constexpr T kDownloadLabelViews[] = {T::PreAudio, T::ClipArt, T::Style, T::IntroCredit};

// The code is stored as the pointer's own value, so nothing is allocated or freed and a node's
// data must not be dereferenced. Code 0 becomes a null pointer and reads back as 0.
Pointer CodeData(Byte code) { return reinterpret_cast<Pointer>(static_cast<std::uintptr_t>(code)); }
Byte CodeOf(const TTreeNode* node) { return static_cast<Byte>(reinterpret_cast<std::uintptr_t>(node->Data())); }

// A node of the tree with its category code.
TTreeNode* AddNode(TTreeNodes* nodes, TTreeNode* parent, const UnicodeString& caption, Byte code) {
  return parent ? nodes->AddChildObject(parent, caption, CodeData(code))
                : nodes->AddObject(nullptr, caption, CodeData(code));
}

}  // namespace

LUMIVO_PUBLISHED(TResourceMgrFrame) {
  p.Field(u"btnTranslation", &TResourceMgrFrame::btnTranslation)
   .Field(u"btnMotion", &TResourceMgrFrame::btnMotion)
   .Field(u"btnStyle", &TResourceMgrFrame::btnStyle)
   .Field(u"btnClipArt", &TResourceMgrFrame::btnClipArt)
   .Field(u"btnEffect", &TResourceMgrFrame::btnEffect)
   .Field(u"btnPreAudio", &TResourceMgrFrame::btnPreAudio)
   .Field(u"btnCredit", &TResourceMgrFrame::btnCredit)
   .Field(u"imgSplit", &TResourceMgrFrame::imgSplit)
   .Field(u"tvCate", &TResourceMgrFrame::tvCate)
   .Method(u"btnTranslationClick", &TResourceMgrFrame::btnTranslationClick)
   .Method(u"btnMotionClick", &TResourceMgrFrame::btnMotionClick)
   .Method(u"btnStyleClick", &TResourceMgrFrame::btnStyleClick)
   .Method(u"btnClipArtClick", &TResourceMgrFrame::btnClipArtClick)
   .Method(u"btnEffectClick", &TResourceMgrFrame::btnEffectClick)
   .Method(u"btnPreAudioClick", &TResourceMgrFrame::btnPreAudioClick)
   .Method(u"btnCreditClick", &TResourceMgrFrame::btnCreditClick)
   .Method(u"tvCateClick", &TResourceMgrFrame::tvCateClick)
   .Method(u"SkinFrameResize", &TResourceMgrFrame::SkinFrameResize);
}

// Mode is a copy taken now; creating another frame later does not change it.
TResourceMgrFrame::TResourceMgrFrame(TComponent* owner) : TSkinFrame(owner), Mode(creationMode) {}

TResourceMgrFrame::~TResourceMgrFrame() {
  for (T type : kFreeOrder) {
    IResourceView*& view = views_[static_cast<int>(type)];
    // The frame is what gets deleted, not the view pointer; the entry is cleared right after so
    // that it does not dangle.
    if (view) delete view->Frame();
    view = nullptr;
  }
}

void TResourceMgrFrame::AfterConstruction() {
  TSkinFrame::AfterConstruction();
  TranslateFrame(this);
  for (T type : kCreationOrder) {
    IResourceView*& view = views_[static_cast<int>(type)];
    if (view) continue;
    view = MakeResourceView(type, this);
    if (view) PlaceSplitImage();
  }
  // Taken before the first tree is built; ReadGeometry passes it to the layout functions as
  // SavedTreeHeight.
  savedTreeHeight_ = tvCate->Height();
  // Only the tree is built here. A view is shown once a button is clicked or PressButton runs.
  BuildCategoryTree(creationMode == 1 ? T::Transition : T::Style);
  PrepareDownloadLink();
}

// Returns an empty string for a pattern it refuses. With product id "X1", "p=%s&c=%s" gives
// "p=X1&c=C1", while "p=%d", a third "%s" or a lone "%" at the end gives an empty result.
UnicodeString FormatDownloadLink(const UnicodeString& Pattern, const UnicodeString& ProductId) {
  // Only "%s" (at most two) and "%%" may stand in the pattern: any other
  // placeholder would make the formatting fail.
  int texts = 0;
  for (size_t i = 0; i < Pattern.size(); ++i) {
    if (Pattern[i] != u'%') continue;
    if (i + 1 < Pattern.size() && Pattern[i + 1] == u'%') {
      // Steps over the second percent sign; otherwise the "%s" inside "%%s" would be counted as a
      // placeholder.
      ++i;
    } else if (i + 1 < Pattern.size() && Pattern[i + 1] == u's' && texts < 2) {
      ++texts;
      ++i;
    } else {
      return UnicodeString();
    }
  }
  if (Pattern.empty()) return UnicodeString();
  // Two arguments stand ready for the two placeholders allowed above; a pattern with a single "%s"
  // uses just the product id.
  return Format(Pattern, {TVarRec(ProductId), TVarRec(UnicodeString(u"C1"))});
}

void TResourceMgrFrame::PrepareDownloadLink() {
  const UnicodeString pattern = ReadEncipheredSetting(u"System", u"ZLMURL");
  downloadLink_ = FormatDownloadLink(pattern, GetProductID());
  // A missing setting is passed over silently; only a pattern that is present but refused is
  // logged.
  if (!pattern.empty() && downloadLink_.empty())
    LogInfo(u"The free resource download address is not a valid pattern; no link is shown.");
  const UnicodeString caption =
      GetCurrentLanguageCode() != u"ENU" ? GetLangString(u"INF_DownloadFreeResource") : UnicodeString();
  for (T type : kDownloadLabelViews)
    if (IResourceView* view = views_[static_cast<int>(type)]) view->SetDownloadLink(downloadLink_, caption);
}

// A type outside the array and a type whose view was not made both give nullptr, so callers test
// the result.
IResourceView* TResourceMgrFrame::View(TResourceType Type) const {
  const int index = static_cast<int>(Type);
  return index >= 0 && index < kResourceTypeCount ? views_[index] : nullptr;
}

// ReadGeometry and WriteGeometry use the result unchecked for each index below kResourceTypeCount,
// so a new type needs a case here.
TKXSkinButton* TResourceMgrFrame::Button(TResourceType Type) const {
  switch (Type) {
    case T::Transition: return btnTranslation;
    case T::Motion: return btnMotion;
    case T::ClipArt: return btnClipArt;
    case T::Effect: return btnEffect;
    case T::PreAudio: return btnPreAudio;
    case T::IntroCredit: return btnCredit;
    case T::Style: return btnStyle;
    default: return nullptr;
  }
}

void TResourceMgrFrame::SetTimelineService(TNVTimelineService* Service) {
  service_ = Service;
  // The transition view gets the new service at once, even while hidden; another view receives it
  // in ShowCurrentView when its type is next selected.
  if (IResourceView* view = View(T::Transition)) view->SetDependencies(DepsFor(T::Transition));
}

void TResourceMgrFrame::SetPlayer(TVideoPlayer* Player, std::function<void()> OnPlay, std::function<void()> OnStop) {
  // The three fields must be set before SetTimelineService, because DepsFor copies them.
  player_ = Player;
  onPlay_ = std::move(OnPlay);
  onStop_ = std::move(OnStop);
  SetTimelineService(service_);  // hands the transition view the new player at once
}

TResPanelGeometry TResourceMgrFrame::ReadGeometry() const {
  TResPanelGeometry g;
  for (int i = 0; i < kResourceTypeCount; ++i) {
    TKXSkinButton* button = Button(static_cast<T>(i));
    g.ButtonTop[i] = button->Top();
    g.ButtonHeight[i] = button->Height();
    g.ButtonVisible[i] = button->Visible();
  }
  g.TreeTop = tvCate->Top();
  g.TreeHeight = tvCate->Height();
  g.SplitTop = imgSplit->Top();
  g.SplitHeight = imgSplit->Height();
  g.SavedTreeHeight = savedTreeHeight_;
  // In the VCL, reading Handle creates the window if there is none, so HandleAllocated is asked
  // first. Without a window TreeContentHeight keeps its default.
  if (tvCate->Visible() && tvCate->HandleAllocated()) {
    const Integer row = Integer(SendMessage(tvCate->Handle(), TVM_GETITEMHEIGHT, 0, 0));
    // Rows times row height plus the border. 11 nodes of 18 pixels in a tree of Height 200 and
    // ClientHeight 196 give 198 + 4 = 202. Count includes child nodes, which fits the fully
    // expanded tree that BuildCategoryTree leaves.
    g.TreeContentHeight = tvCate->Items()->Count() * row + tvCate->Height() - tvCate->ClientHeight();
  }
  return g;
}

// ButtonHeight and TreeContentHeight are input for the layout and are not written back; the tree's
// visibility is left to BuildCategoryTree.
void TResourceMgrFrame::WriteGeometry(const TResPanelGeometry& G) {
  for (int i = 0; i < kResourceTypeCount; ++i) {
    TKXSkinButton* button = Button(static_cast<T>(i));
    button->SetTop(G.ButtonTop[i]);
    button->SetVisible(G.ButtonVisible[i]);
  }
  tvCate->SetBounds(tvCate->Left(), G.TreeTop, tvCate->Width(), G.TreeHeight);
  imgSplit->SetBounds(imgSplit->Left(), G.SplitTop, imgSplit->Width(), G.SplitHeight);
  savedTreeHeight_ = G.SavedTreeHeight;
}

void TResourceMgrFrame::PlaceSplitImage() {
  if (Mode != 0 && Mode != 1) return;
  TResPanelGeometry g = ReadGeometry();
  g.SplitTop = g.Bottom(T::IntroCredit);
  // Leaves 3 pixels free at the bottom: Height 600 and SplitTop 400 give 197, so the image ends at
  // 597.
  g.SplitHeight = Height() - g.SplitTop - 3;
  WriteGeometry(g);
}

void TResourceMgrFrame::ApplyProjectMode(Integer NewMode) {
  TResPanelGeometry g = ReadGeometry();
  // A false result means there is nothing to apply: positions and the chosen type stay as they
  // are.
  if (!ApplyResourcePanelMode(g, NewMode, Height())) return;
  WriteGeometry(g);
  const T first = NewMode == 1 ? T::Transition : T::Style;
  // The buttons now stand stacked without the tree's gap. Pressing another
  // type lays the column out for it; the type already shown (the mode
  // applied again after an import or a project opened on the page) is laid
  // out here, else its tree would cover the buttons under it.
  if (first == resourceType_) {
    LayoutButtons(first);
    FitCategoryTree();
  }
  PressButton(first);
}

// Type must have a button, as the result of Button is not checked; ShowResourceType filters out
// None for that reason.
void TResourceMgrFrame::PressButton(TResourceType Type) {
  SelectResourceType(Type);
  Button(Type)->SetDown(true);
}

void TResourceMgrFrame::ShowResourceType(Integer Type) {
  FitCategoryTree();
  const T type = ResourceTypeOf(Type);
  if (type == T::None) return;
  PressButton(type);
}

void TResourceMgrFrame::SelectResourceType(TResourceType Type) {
  // Pressing the current type again does nothing, so its view is not activated anew and keeps its
  // category.
  if (Type == resourceType_) return;
  // Set before the calls below, because FitCategoryTree, ShowCurrentView and UpdateViewVisibility
  // read it.
  resourceType_ = Type;
  LayoutButtons(Type);
  FitCategoryTree();
  ShowCurrentView();
  UpdateViewVisibility();
}

void TResourceMgrFrame::LayoutButtons(TResourceType Type) {
  // The tree comes first: ReadGeometry takes its content height from the nodes and visibility it
  // has at that moment.
  BuildCategoryTree(Type);
  TResPanelGeometry g = ReadGeometry();
  if (LayoutResourceButtons(g, Mode, Type, Height())) WriteGeometry(g);
}

void TResourceMgrFrame::FitCategoryTree() {
  TResPanelGeometry g = ReadGeometry();
  // An empty optional means the present layout stands and no control is touched.
  if (std::optional<T> laidOut = FitResourcePanel(g, Mode, resourceType_, Height())) {
    // If that type's tree already stands, this only makes it visible; positions come from the
    // geometry read above.
    BuildCategoryTree(*laidOut);
    WriteGeometry(g);
  }
}

void TResourceMgrFrame::BuildCategoryTree(TResourceType Type) {
  if (!ResourceTypeHasTree(Type)) {
    // treeType_ and the nodes are kept, so returning to the same type finds its tree and selected
    // node unchanged.
    tvCate->SetVisible(false);
    return;
  }
  tvCate->SetVisible(true);
  // The same type's tree stands already (a relayout keeps the user's node).
  if (Type == treeType_) return;
  treeType_ = Type;
  TTreeNodes* nodes = tvCate->Items();
  nodes->BeginUpdate();
  nodes->Clear();
  switch (Type) {
    case T::Transition: {
      TTreeNode* all = AddNode(nodes, nullptr, GetLangString(u"INF_AllTrans"), 1);
      TStringList kinds;
      GetTransitionKindList(kinds);
      for (int i = 0; i < kinds.Count(); ++i) {
        const UnicodeString entry = kinds.Get(i);
        const auto bar = entry.find(u'_');
        // The part up to the first underscore is dropped: "1_Fade" is shown as "Fade", and an
        // entry without one is shown whole. Code 0 means favourites and 1 means everything, so
        // kinds start at 2; the mask keeps codes within 0 to 127, with i = 125 giving 127.
        AddNode(nodes, all, bar == UnicodeString::npos ? entry : entry.substr(bar + 1), static_cast<Byte>((i + 2) & 0x7F));
      }
      AddNode(nodes, nullptr, GetLangString(u"INF_TransFavorite"), 0);
      break;
    }
    case T::Motion:
      AddNode(nodes, nullptr, GetLangString(u"INF_ALLMotion"), 1);
      AddNode(nodes, nullptr, GetLangString(u"INF_Favorite"), 0);
      break;
    case T::ClipArt: {
      TRQResource resource(GetSetupIniPath());
      TTreeNode* all = AddNode(nodes, nullptr, GetLangString(u"INF_AllClipart"), 1);
      TStringList groups;
      resource.ListClipArtCategories(groups);
      // Same numbering as the transition kinds: the first group gets code 2.
      for (int i = 0; i < groups.Count(); ++i) AddNode(nodes, all, groups.Get(i), static_cast<Byte>((i + 2) & 0x7F));
      AddNode(nodes, nullptr, GetLangString(u"INF_Favorite"), 0);
      break;
    }
    default: {  // styles
      struct TStyleCategory {
        const char16_t* Id;
        Byte Code;
      };
      // The order is the display order, while the view is told the code. Rows may be moved freely
      // as long as each keeps its own code, from 2 to 10 without repeats.
      static constexpr TStyleCategory kCategories[] = {
          {u"INF_Theme", 3},       {u"INF_Collage", 7}, {u"INF_Movie", 4},   {u"INF_Love", 5},
          {u"INF_Photo_Wall", 8}, {u"INF_Colourful", 6}, {u"INF_Special", 9}, {u"INF_General", 2},
          {u"INF_Subtitle", 10}};
      TTreeNode* all = AddNode(nodes, nullptr, GetLangString(u"INF_AllStyle"), 1);
      for (const TStyleCategory& c : kCategories) AddNode(nodes, all, GetLangString(c.Id), c.Code);
      AddNode(nodes, nullptr, GetLangString(u"INF_Favorite"), 0);
      break;
    }
  }
  nodes->EndUpdate();
  // The first node is the one for everything, code 1, in each of the trees.
  tvCate->SetSelected(nodes->GetFirstNode());
  tvCate->FullExpand();
}

// Built anew at each call from the current fields. What a type does not use keeps its default, so
// callbacks meant for one view do not reach another.
TResourceViewDeps TResourceMgrFrame::DepsFor(TResourceType Type) const {
  TResourceViewDeps deps;
  deps.Service = service_;
  deps.Host = host_;
  if (Type != T::PreAudio) {  // the music view plays its own player
    deps.Player = player_;
    deps.OnPlay = onPlay_;
    deps.OnStop = onStop_;
  }
  if (Type == T::ClipArt || Type == T::Effect || Type == T::IntroCredit || Type == T::Style)
    deps.OnTimeChanged = onTimeChanged_;
  if (Type == T::Transition) {
    deps.OnApplyTransitionToAll = onApplyToAll_;
    deps.OnApplyTransitionToSelection = onApplyToSelection_;
  }
  if (Type == T::IntroCredit) deps.OnIntroCreditChanged = onIntroCredit_;
  return deps;
}

void TResourceMgrFrame::ShowCurrentView() {
  IResourceView* view = View(resourceType_);
  if (!view) return;
  // Must come before Activate or SelectCategory, so that the view fills itself with the current
  // service and player.
  view->SetDependencies(DepsFor(resourceType_));
  TCustomFrame* frame = view->Frame();
  frame->SetVisible(true);
  frame->BringToFront();
  switch (resourceType_) {
    case T::Motion:
    case T::Effect:
    case T::PreAudio:
    case T::IntroCredit: view->Activate(); break;
    // 1 is the code of the tree's first node, so the view starts on the category the freshly built
    // tree has selected.
    case T::ClipArt: view->SelectCategory(1, GetLangString(u"INF_AllClipart")); break;
    case T::Style: view->SelectCategory(1, u"All"); break;
    default: break;
  }
}

void TResourceMgrFrame::UpdateViewVisibility() {
  // Runs after the new view is already visible, so the old one is hidden from behind it. If the
  // current type has no view, all are hidden.
  for (int i = 0; i < kResourceTypeCount; ++i)
    if (views_[i]) views_[i]->Frame()->SetVisible(static_cast<T>(i) == resourceType_);
}

void TResourceMgrFrame::CategoryChosen(TResourceType Type, TTreeNode* Node) {
  // Node is null when the tree is clicked with nothing selected.
  if (!Node) return;
  IResourceView* view = View(Type);
  if (!view || !ResourceTypeHasTree(Type)) return;
  view->SelectCategory(CodeOf(Node), Node->Text());
}

void TResourceMgrFrame::btnTranslationClick(TObject*) { SelectResourceType(T::Transition); }
void TResourceMgrFrame::btnMotionClick(TObject*) { SelectResourceType(T::Motion); }
void TResourceMgrFrame::btnStyleClick(TObject*) { SelectResourceType(T::Style); }
void TResourceMgrFrame::btnClipArtClick(TObject*) { SelectResourceType(T::ClipArt); }
void TResourceMgrFrame::btnEffectClick(TObject*) { SelectResourceType(T::Effect); }
void TResourceMgrFrame::btnPreAudioClick(TObject*) { SelectResourceType(T::PreAudio); }
void TResourceMgrFrame::btnCreditClick(TObject*) { SelectResourceType(T::IntroCredit); }
void TResourceMgrFrame::tvCateClick(TObject*) { CategoryChosen(resourceType_, tvCate->Selected()); }

void TResourceMgrFrame::SkinFrameResize(TObject*) {
  if (!tvCate) return;  // the design is still being read
  // Done before the fit, because FitCategoryTree reads the geometry anew and may move the image
  // again.
  if (View(resourceType_)) PlaceSplitImage();
  FitCategoryTree();
  Invalidate();
}

TResourceMgrFrame* CreateResourceMgrFrame(TWinControl* Parent, Integer Mode) {
  // Must precede EmbedFrame, since the constructor copies the value into Mode. The cast below
  // holds because the callback creates exactly this class.
  creationMode = Mode;
  return static_cast<TResourceMgrFrame*>(EmbedFrame(
      Parent, [](TComponent* owner) -> TCustomFrame* { return CreateSkinned<TResourceMgrFrame>(owner); }));
}

// The mode of the latest creation, 0 before the first one; it does not follow later changes to a
// frame's Mode.
Integer ResourcePanelCreationMode() { return creationMode; }
