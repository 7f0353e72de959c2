// The shipped resource library (the build's Resource folder), checked as the
// program reads it: every catalogued item's files are there under their
// exact names and load, every caption the data implies is in the English
// texts, the clip-art groups and style photo counts are complete, and every
// transition and motion preset has its picture; there is enough of each kind
// to choose from, and every menu-template category of the catalogue holds
// three templates or more, found under its own name. Every picture tells
// its item from the others of its kind, every thumbnail shows its item,
// every item has what its category names, and no menu template's name holds
// a category word inside a word of its own. Then a new user's first
// project: 30 photos in random shipped styles, with shipped transitions,
// motions and music, rendered by the movie maker.
#include <algorithm>
#include <map>
#include <set>

#include "ResourceTestSupport.h"
#include "resources/MotionLibrary.h"
#include "resources/RQResource.h"
#include "resources/ResEditUtils.h"
#include "resources/ResourceHooks.h"
#include "resources/ResourceXml.h"
#include "resources/StyleRes.h"
#include "resources/downloads/KVRResMgr.h"
#include "resources/TransMotionLists.h"
#include "render/RenderTestSupport.h"
#include "render/SlideshowRender.h"
#include "companions/include/MovieMaker_TLB.h"
#include "core/ComMgr.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/TransPlugins.h"
#include "core/WideFileUtils.h"
#include "gdiplus/GdiPlus.h"
#include "menudesign/DVDMenuTemplateList.h"
#include "model/ProjectFrontHooks.h"
#include "projectmodel/MediaRender.h"
#include "scene/Scene.h"

namespace restest {
namespace {

// The picture decodes (JPEG or PNG) and is not empty.
bool Decodes(const UnicodeString& path) {
  GpImage* image = nullptr;
  if (GdipLoadImageFromFile(path.c_str(), &image) != Ok || !image) return false;
  std::uint32_t width = 0;
  GdipGetImageWidth(image, &width);
  GdipDisposeImage(image);
  return width > 0;
}

// The scene file loads and has that root element.
bool SceneOf(const UnicodeString& path, const char16_t* root, Integer* slots = nullptr) {
  render::TScene scene;
  UnicodeString error;
  if (!render::LoadScene(path, scene, error)) {
    ADD_FAILURE() << N(path) << ": " << N(error);
    return false;
  }
  if (slots) *slots = scene.SlotCount;
  return scene.Root == root;
}

bool HasLangString(const UnicodeString& id) { return GetLangStringDef(id, u"\x01") != u"\x01"; }

class LibraryCheckTest : public ResourceTest {
protected:
  UnicodeString Bin() { return ComMgrProgramFolder(); }
  // The items of a catalogue, as the program finds it.
  std::vector<IXMLNodePtr> CatalogItems(const UnicodeString& path) {
    IXMLDocumentPtr document = LoadResourceDocument(path);
    return ElementChildren(FirstElementChild(FindElementChild(document->GetDocumentElement(), u"Folder")));
  }
};

TEST_F(LibraryCheckTest, CataloguedItemsExistAndLoad) {
  TRQResource res(GetSetupIniPath());
  ASSERT_EQ(N(res.LanguageID), "1033");
  ASSERT_EQ(N(res.AgentID), "0");
  for (const UnicodeString& folder : {res.Decorations, res.ClipArt, res.Effect, res.Sound, res.IntroEnd, res.Language,
                                      res.Musics, res.Other, res.Photos, res.Profile, res.Skin, res.Templates,
                                      res.Themes, res.ArtWord})
    EXPECT_TRUE(WideDirectoryExists(res.ProgramFolder + folder)) << N(folder);

  // Clip art: the five groups in order, each listed with every item.
  IXMLDocumentPtr clipArts = LoadResourceDocument(res.GetCatalogPath(u"Cliparts.xml"));
  std::vector<std::string> groups;
  size_t items = 0;
  for (const IXMLNodePtr& group :
       ElementChildren(FirstElementChild(FindElementChild(clipArts->GetDocumentElement(), u"Folder")))) {
    groups.push_back(N(group->GetAttribute(u"Name")));
    EXPECT_FALSE(ElementChildren(group).empty()) << groups.back();
    items += ElementChildren(group).size();
  }
  EXPECT_EQ(groups, (std::vector<std::string>{"Animals", "Environment", "Festival", "Funny", "Others"}));
  TMemoryResourceList clipView;
  res.FillClipArtView(1, UnicodeString(), clipView);
  EXPECT_EQ(clipView.Items.size(), items);
  EXPECT_EQ(clipView.Groups.size(), 5u);
  for (const TResourceListItem& item : clipView.Items) {
    EXPECT_TRUE(Decodes(item.FileName)) << N(item.FileName);
    EXPECT_TRUE(SceneOf(WideChangeFileExt(item.FileName, u".swf"), u"clipart")) << N(item.FileName);
  }
  TStringList categories;
  res.ListClipArtCategories(categories);
  EXPECT_EQ(categories.Count(), 5);

  const struct {
    const char16_t* catalogue;
    void (TRQResource::*fill)(IResourceList&) const;
    const char16_t* scene;  // root of the scene beside the thumbnail; nil: a sound
  } kinds[] = {{u"Effects.xml", &TRQResource::FillEffectView, u"effect"},
               {u"IntroEnd.xml", &TRQResource::FillIntroCreditView, u"template"},
               {u"Sounds.xml", &TRQResource::FillSoundView, nullptr}};
  for (const auto& kind : kinds) {
    const UnicodeString path = UnicodeString(kind.catalogue) == u"IntroEnd.xml" ? res.GetIntroEndCatalogPath()
                                                                                  : res.GetCatalogPath(kind.catalogue);
    TMemoryResourceList view;
    (res.*kind.fill)(view);
    EXPECT_EQ(view.Items.size(), CatalogItems(path).size()) << N(kind.catalogue);
    EXPECT_GE(view.Items.size(), 3u) << N(kind.catalogue);
    for (const TResourceListItem& item : view.Items) {
      if (kind.scene) {
        EXPECT_TRUE(Decodes(item.FileName)) << N(item.FileName);
        EXPECT_TRUE(SceneOf(WideChangeFileExt(item.FileName, u".swf"), kind.scene)) << N(item.FileName);
      } else {
        EXPECT_TRUE(Decodes(item.Thumbnail));
        const rtest::TProbe probe = rtest::ProbeMovie(item.FileName);
        EXPECT_TRUE(probe.Ok) << N(item.FileName);
        EXPECT_EQ(probe.AudioCodec, "mp3");
        // Pieces long enough to carry a slideshow.
        EXPECT_GE(probe.Duration, 60.0) << N(item.FileName);
        EXPECT_LE(probe.Duration, 180.5) << N(item.FileName);
      }
    }
  }
}

TEST_F(LibraryCheckTest, EveryCaptionIsInTheTexts) {
  TRQResource res(GetSetupIniPath());
  // Every catalogued name has its caption in the tables.
  std::set<std::string> keys;
  for (int i = 0; i < res.Captions().Count(); ++i) keys.insert(N(UpperCase(res.Captions().Names(i))));
  const auto named = [&](const UnicodeString& name) {
    UnicodeString key = StringReplace(StringReplace(StringReplace(name, u" ", u"_", rfReplaceAll), u"&", u".",
                                                    rfReplaceAll),
                                      u"'", u"-", rfReplaceAll);
    return keys.count(N(UpperCase(key))) == 1;
  };
  for (const char16_t* catalogue : {u"Effects.xml", u"Sounds.xml"})
    for (const IXMLNodePtr& item : CatalogItems(res.GetCatalogPath(catalogue)))
      EXPECT_TRUE(named(item->GetAttribute(u"Name"))) << N(item->GetAttribute(u"Name"));
  for (const IXMLNodePtr& item : CatalogItems(res.GetIntroEndCatalogPath()))
    EXPECT_TRUE(named(item->GetAttribute(u"Name"))) << N(item->GetAttribute(u"Name"));
  for (const char16_t* group : ClipArtGroupNames) EXPECT_TRUE(named(group)) << N(group);
  // The caption effects of the effect list.
  IXMLDocumentPtr effects = LoadResourceDocument(Bin() + u"Resource/FlashInterface/EffectList.xml");
  for (const IXMLNodePtr& effect : ElementChildren(effects->GetDocumentElement()))
    EXPECT_TRUE(named(effect->GetAttribute(u"name"))) << N(effect->GetAttribute(u"name"));

  // The language file: transitions, their kinds, the motion presets, the style groups.
  ASSERT_TRUE(InitTransPlugins(0));
  for (Integer i = 0; i < GetTransPluginCount(); ++i)
    EXPECT_TRUE(HasLangString(u"INF_Tran_" + NormalizeResourceName(GetTransPluginNameByIndex(i))))
        << N(GetTransPluginNameByIndex(i));
  for (Integer g = 0; g < GetTransPluginGroupCount(); ++g)
    EXPECT_NE(N(GetTransitionKindCaption(GetTransPluginGroupName(g))), N(GetTransPluginGroupName(g)));
  ReleaseTransPlugins();
  ASSERT_TRUE(InitMotionMgr());
  for (Integer i = 0; i < GetDefaultMotionCount(); ++i) {
    const UnicodeString name = GetDefaultMotionName(i);
    EXPECT_EQ(name.find_first_of(u" &"), UnicodeString::npos) << N(name);  // list and favourite IDs agree
    EXPECT_TRUE(HasLangString(u"INF_" + name)) << N(name);
  }
  DeInitMotionMgr();
  EXPECT_TRUE(HasLangString(u"INF_StylePhotoDesc"));
  EXPECT_TRUE(HasLangString(u"INF_StylePhotosDesc"));
}

TEST_F(LibraryCheckTest, StylesEveryCategoryAndEveryCount) {
  // Every category of the random-style codes has a style; every count 1 .. 9 has one.
  for (Integer code = 2; code <= 10; ++code) {
    bool any = false;
    for (Integer count = 1; count <= 9 && !any; ++count) any = !RandomStylePath(code, count).empty();
    EXPECT_TRUE(any) << code;
  }
  TMemoryResourceList view;
  FillStyleView(view, UnicodeString(), true);
  std::vector<Integer> counts;
  for (const auto& group : view.Groups) counts.push_back(group.Id);
  std::sort(counts.begin(), counts.end());
  EXPECT_EQ(counts, (std::vector<Integer>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // Every style is described, previewed, and takes as many photos as its entry says.
  for (const TResourceListItem& item : view.Items) {
    EXPECT_TRUE(Decodes(item.FileName)) << N(item.FileName);
    EXPECT_TRUE(WideFileExists(WideChangeFileExt(item.FileName, u".xml")));
    Integer slots = 0;
    EXPECT_TRUE(SceneOf(WideChangeFileExt(item.FileName, u".swf"), u"style", &slots)) << N(item.FileName);
    EXPECT_EQ(slots, item.GroupId) << N(item.FileName);
    EXPECT_NE(N(item.Caption), "");
  }
  EXPECT_GE(view.Items.size(), 14u);
  for (const char* photo : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "A", "B"})
    EXPECT_TRUE(Decodes(Bin() + u"Resource/StyleRes/Preview/" + UTF8ToString(photo) + u".jpg")) << photo;
}

// A style's item on the timeline shows each photo slot over the slot's time
// in the style, the later slot over the earlier where they overlap. Every
// shipped style gives each photo a fair part of its row that way (at least
// half of an equal share), its slots follow in play order without a gap
// from the style's start to its end, and neighbours overlap no longer than
// a fade: the edits that carry a photo's time along with it (moving photos
// between styles, replacing a style) add those times up as parts of the
// style.
TEST_F(LibraryCheckTest, EveryShippedStyleGivesEachPhotoItsShareOfTheTimeline) {
  constexpr TMediaTime kFade = 10'000'000;
  TMemoryResourceList styles;
  FillStyleView(styles, UnicodeString(), true);
  ASSERT_FALSE(styles.Items.empty());
  for (const TResourceListItem& item : styles.Items) {
    const UnicodeString file = WideChangeFileExt(item.FileName, u".swf");
    SCOPED_TRACE(N(WideExtractFileName(file)));
    TComPtr<IFlashSprite> style;
    ASSERT_TRUE(CreateFlashSprite(style));
    ASSERT_EQ(style->Load(file), S_OK);
    TMediaTime start = 0, stop = 0;
    style.As<ITimelineObj>()->GetTimes(&start, &stop);
    const TMediaTime length = stop - start;
    Integer slots = 0;
    style->GetSlotCount(&slots);
    ASSERT_GT(slots, 0);
    std::vector<std::pair<TMediaTime, TMediaTime>> times(static_cast<size_t>(slots));
    for (Integer i = 0; i < slots; ++i) style->GetSlotTime(i, &times[size_t(i)].first, &times[size_t(i)].second);
    EXPECT_EQ(times.front().first, 0);
    EXPECT_EQ(times.back().second, length);
    for (size_t i = 0; i < times.size(); ++i) {
      const auto [a, b] = times[i];
      // Shown from its start until the next slot starts over it.
      const TMediaTime shown = (i + 1 < times.size() ? std::min(b, times[i + 1].first) : b) - a;
      EXPECT_GE(shown, length / slots / 2) << "slot " << i;
      if (i == 0) continue;
      const auto [before, beforeEnd] = times[i - 1];
      EXPECT_GT(a, before) << "slot " << i << " in play order";
      EXPECT_LE(a, beforeEnd) << "slot " << i << " leaves a gap";
      EXPECT_LE(beforeEnd - a, kFade) << "slot " << i << " overlaps slot " << i - 1;
    }
  }
}

TEST_F(LibraryCheckTest, EveryTransitionAndPresetHasItsPicture) {
  ASSERT_TRUE(InitTransPlugins(0));
  for (Integer i = 0; i < GetTransPluginCount(); ++i)
    EXPECT_TRUE(Decodes(TransitionPicturePath(GetTransPluginNameByIndex(i)))) << N(GetTransPluginNameByIndex(i));
  ReleaseTransPlugins();
  ASSERT_TRUE(InitMotionMgr());
  ASSERT_GT(GetDefaultMotionCount(), 0);
  for (Integer i = 0; i < GetDefaultMotionCount(); ++i)
    EXPECT_TRUE(Decodes(MotionPicturePath(GetDefaultMotionName(i)))) << N(GetDefaultMotionName(i));
  EXPECT_TRUE(Decodes(MotionPicturePath(u"default")));
  DeInitMotionMgr();
}

// Every catalogued transition is one the renderer draws: through the
// transition element of the transition views, from the sample picture A to
// B, it starts on A, ends on B and shows neither a quarter and half of the
// way; and no two entries draw the same frames there.
TEST_F(LibraryCheckTest, EveryTransitionIsDrawnByTheRendererInALookOfItsOwn) {
  ASSERT_TRUE(InitTransPlugins(0));
  const UnicodeString a = Bin() + u"Resource/StyleRes/Preview/A.jpg", b = Bin() + u"Resource/StyleRes/Preview/B.jpg";
  constexpr int kW = 80, kH = 60;
  // The mean difference of two frames' channels (0..255).
  const auto apart = [](const render::TFrame& x, const render::TFrame& y) {
    double sum = 0;
    for (std::size_t i = 0; i < x.Pixels.size() && i < y.Pixels.size(); ++i)
      for (int shift : {16, 8, 0})
        sum += std::abs(int(x.Pixels[i] >> shift & 0xFF) - int(y.Pixels[i] >> shift & 0xFF));
    return sum / (3.0 * double(kW * kH));
  };
  struct TDrawn {
    std::string Name;
    render::TFrame Quarter, Middle;
  };
  std::vector<TDrawn> drawn;
  for (Integer i = 0; i < GetTransPluginCount(); ++i) {
    const TTransitionId id = GetTransPluginIdByIndex(i);
    const std::string name = N(GetTransPluginNameByIndex(i));
    SCOPED_TRACE(name);
    render::TTransitionLook look;
    EXPECT_TRUE(render::FindTransitionLook(id, look));
    TComPtr<ITimelineObj> element;
    ASSERT_TRUE(CreateTransitionElement(element));
    ASSERT_EQ(element.As<ITransitionPictures>()->SetPictures(a, b), S_OK);
    ASSERT_EQ(element.As<ITransition>()->SetTransitionID(id), S_OK);
    ASSERT_EQ(element->SetTimes(0, 40'000'000), S_OK);
    ASSERT_EQ(element.As<ITransition>()->SetLength(20'000'000), S_OK);  // from 1 s to 3 s
    auto plan = std::make_shared<render::TSlideshowPlan>();
    UnicodeString error;
    ASSERT_TRUE(render::BuildElementPlan(element.Get(), *plan, error)) << N(error);
    const render::TFrame before = rtest::DrawFrame(plan, 5'000'000, kW, kH);
    const render::TFrame after = rtest::DrawFrame(plan, 35'000'000, kW, kH);
    EXPECT_LT(apart(rtest::DrawFrame(plan, 10'000'000, kW, kH), before), 1.0);
    TDrawn d{name, rtest::DrawFrame(plan, 15'000'000, kW, kH), rtest::DrawFrame(plan, 20'000'000, kW, kH)};
    EXPECT_GT(apart(d.Middle, before), 4.0);
    EXPECT_GT(apart(d.Middle, after), 4.0);
    for (const TDrawn& other : drawn)
      EXPECT_GT(apart(d.Quarter, other.Quarter) + apart(d.Middle, other.Middle), 2.0) << "looks like " << other.Name;
    drawn.push_back(std::move(d));
  }
  ReleaseTransPlugins();
}

// The mean difference of two pictures' channels (0..255); pictures of
// different sizes are as far apart as can be.
double Apart(const render::TFrame& a, const render::TFrame& b) {
  if (a.Width != b.Width || a.Height != b.Height || a.Pixels.empty()) return 255;
  double sum = 0;
  for (std::size_t i = 0; i < a.Pixels.size(); ++i)
    for (int shift : {16, 8, 0}) sum += std::abs(int(a.Pixels[i] >> shift & 0xFF) - int(b.Pixels[i] >> shift & 0xFF));
  return sum / (3.0 * double(a.Pixels.size()));
}

// The share of a picture's pixels that stand out from their row: the
// thumbnails' backdrops run from top to bottom, so an item missing or lost
// in its backdrop leaves next to none.
double InkShare(const render::TFrame& f) {
  if (f.Width <= 0 || f.Height <= 0) return 0;
  std::size_t ink = 0;
  for (int y = 0; y < f.Height; ++y) {
    int median[3];
    for (int c = 0; c < 3; ++c) {
      std::vector<int> row;
      for (int x = 0; x < f.Width; ++x) row.push_back(int(f.Pixel(x, y) >> (16 - 8 * c) & 0xFF));
      std::nth_element(row.begin(), row.begin() + f.Width / 2, row.end());
      median[c] = row[std::size_t(f.Width / 2)];
    }
    for (int x = 0; x < f.Width; ++x) {
      int most = 0;
      for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(int(f.Pixel(x, y) >> (16 - 8 * c) & 0xFF) - median[c]));
      if (most > 40) ++ink;
    }
  }
  return double(ink) / double(f.Width * f.Height);
}

// Every picture tells its item from the others of its kind: no two
// transition or motion pictures, thumbnails or style previews are alike, and
// every thumbnail shows its item plainly on its backdrop.
TEST_F(LibraryCheckTest, EveryPictureShowsItsOwnItem) {
  TRQResource res(GetSetupIniPath());
  // Thresholds: the mean difference (0..255) every two pictures of the kind
  // keep at least, and the share of a thumbnail's pixels its item takes.
  struct TKind {
    std::string Name;
    double MinApart, MinInk;
    std::vector<UnicodeString> Files;
  };
  const auto files = [](const TMemoryResourceList& view) {
    std::vector<UnicodeString> f;
    for (const TResourceListItem& item : view.Items) f.push_back(item.FileName);
    return f;
  };
  std::vector<TKind> kinds;
  {
    TKind transitions{"transition", 3, 0, {}};
    EXPECT_TRUE(InitTransPlugins(0));
    for (Integer i = 0; i < GetTransPluginCount(); ++i)
      transitions.Files.push_back(TransitionPicturePath(GetTransPluginNameByIndex(i)));
    ReleaseTransPlugins();
    TKind motions{"motion", 1.5, 0, {}};
    EXPECT_TRUE(InitMotionMgr());
    for (Integer i = 0; i < GetDefaultMotionCount(); ++i) motions.Files.push_back(MotionPicturePath(GetDefaultMotionName(i)));
    DeInitMotionMgr();
    kinds.push_back(std::move(transitions));
    kinds.push_back(std::move(motions));
  }
  TMemoryResourceList effects, clipArts, titles, styles;
  res.FillEffectView(effects);
  res.FillClipArtView(1, UnicodeString(), clipArts);
  res.FillIntroCreditView(titles);
  FillStyleView(styles, UnicodeString(), true);
  kinds.push_back({"effect", 8, 0.01, files(effects)});
  kinds.push_back({"clip art", 5, 0.03, files(clipArts)});
  kinds.push_back({"title", 3, 0.01, files(titles)});
  kinds.push_back({"style", 6, 0, files(styles)});
  for (const TKind& kind : kinds) {
    SCOPED_TRACE(kind.Name);
    ASSERT_GE(kind.Files.size(), 3u);
    std::vector<render::TFrame> pictures;
    for (const UnicodeString& file : kind.Files) {
      pictures.push_back(rtest::LoadFrame(file));
      EXPECT_FALSE(pictures.back().Pixels.empty()) << N(file);
      EXPECT_GE(InkShare(pictures.back()), kind.MinInk) << N(file) << " hardly shows its item";
    }
    for (std::size_t i = 0; i < pictures.size(); ++i)
      for (std::size_t j = 0; j < i; ++j)
        EXPECT_GE(Apart(pictures[i], pictures[j]), kind.MinApart)
            << N(WideExtractFileName(kind.Files[i])) << " looks like " << N(WideExtractFileName(kind.Files[j]));
  }
}

// Every item has what its category names: the subtitle styles a line of
// text, the dynamic menu templates a background that moves.
TEST_F(LibraryCheckTest, ItemsHaveWhatTheirCategoryNames) {
  TMemoryResourceList subtitles;
  FillStyleView(subtitles, u"Subtitle", false);
  ASSERT_GE(subtitles.Items.size(), 3u);
  for (const TResourceListItem& item : subtitles.Items) {
    render::TScene scene;
    UnicodeString error;
    ASSERT_TRUE(render::LoadScene(WideChangeFileExt(item.FileName, u".swf"), scene, error)) << N(error);
    EXPECT_TRUE(std::any_of(scene.Layers.begin(), scene.Layers.end(),
                            [](const render::TSceneLayer& l) {
                              return l.Kind == render::TSceneLayerKind::Text && !l.Text.empty();
                            }))
        << N(item.FileName) << " has no text";
  }

  IXMLDocumentPtr catalogue = LoadResourceDocument(Bin() + u"OLRes/QZOfflineRes.xml");
  ASSERT_TRUE(catalogue);
  int dynamic = 0;
  for (const IXMLNodePtr& type : ElementChildren(catalogue->GetDocumentElement()))
    for (const IXMLNodePtr& category : ElementChildren(type)) {
      if (category->GetAttribute(u"name") != u"Dynamic") continue;
      for (const IXMLNodePtr& item : ElementChildren(category)) {
        ++dynamic;
        const UnicodeString title = item->GetAttribute(u"name");
        for (const char16_t* aspect : {u"Aspect43", u"Aspect169"}) {
          // The designer plays the movie beside the background picture.
          const UnicodeString movie = Bin() + u"MenuRes/BackGround/" + aspect + u"/" + title + u".avi";
          SCOPED_TRACE(N(movie));
          ASSERT_TRUE(WideFileExists(movie));
          const rtest::TProbe probe = rtest::ProbeMovie(movie);
          ASSERT_TRUE(probe.Ok);
          // Its first frame and a frame a third in differ.
          pm::TPicture first, later;
          UnicodeString error;
          ASSERT_TRUE(pm::DecodeVideoFrame(movie, 0, 96, 72, first, error)) << N(error);
          ASSERT_TRUE(pm::DecodeVideoFrame(movie, TMediaTime(probe.Duration * 1e7 / 3), 96, 72, later, error));
          int changed = 0;
          for (Integer y = 0; y < first.Height(); y += 4)
            for (Integer x = 0; x < first.Width(); x += 4) {
              ARGB a = 0, b = 0;
              GdipBitmapGetPixel(first.Bitmap(), x, y, &a);
              GdipBitmapGetPixel(later.Bitmap(), x, y, &b);
              if (!rtest::Near(a & 0xFFFFFF, b & 0xFFFFFF, 6)) ++changed;
            }
          EXPECT_GT(changed, 10) << "the background stands still";
        }
      }
    }
  EXPECT_GE(dynamic, 3);
}

// Enough of each kind to choose from; every title template has its credit.
TEST_F(LibraryCheckTest, EnoughOfEachKindToChooseFrom) {
  TRQResource res(GetSetupIniPath());
  TMemoryResourceList clipArts, effects, titles;
  res.FillClipArtView(1, UnicodeString(), clipArts);
  res.FillEffectView(effects);
  res.FillIntroCreditView(titles);
  EXPECT_GE(clipArts.Items.size(), 40u);
  EXPECT_GE(effects.Items.size(), 12u);
  EXPECT_GE(titles.Items.size(), 12u);
  for (const TResourceListItem& item : titles.Items) {
    const UnicodeString credit = WideChangeFileExt(item.FileName, u"") + u"_Credit.swf";
    EXPECT_TRUE(SceneOf(credit, u"template")) << N(credit);
  }
  ASSERT_TRUE(InitMotionMgr());
  EXPECT_GE(GetDefaultMotionCount(), 24);
  DeInitMotionMgr();
  // Transitions: 60 or more, at least five in every group.
  ASSERT_TRUE(InitTransPlugins(0));
  EXPECT_GE(GetTransPluginCount(), 60);
  std::map<Integer, int> perGroup;
  for (Integer i = 0; i < GetTransPluginCount(); ++i) ++perGroup[FindTransPluginGroup(GetTransPluginIdByIndex(i))];
  EXPECT_EQ(perGroup.size(), std::size_t(GetTransPluginGroupCount()));
  for (const auto& [group, count] : perGroup) EXPECT_GE(count, 5) << N(GetTransPluginGroupName(group));
  ReleaseTransPlugins();
  TMemoryResourceList sounds, styles;
  res.FillSoundView(sounds);
  EXPECT_GE(sounds.Items.size(), 10u);
  FillStyleView(styles, UnicodeString(), true);
  EXPECT_GE(styles.Items.size(), 40u);
  std::map<Integer, int> perCount;
  for (const TResourceListItem& item : styles.Items) ++perCount[item.GroupId];
  for (Integer count = 1; count <= 9; ++count) EXPECT_GE(perCount[count], 3) << count << " photos";
}

// The shipped menu templates: at least three in every category of the
// catalogue, each found in its folder with its preview, and an item's group
// never naming another category than the one it is listed in.
TEST_F(LibraryCheckTest, MenuTemplatesThreeInEveryCategoryUnderTheirOwnNames) {
  IXMLDocumentPtr catalogue = LoadResourceDocument(Bin() + u"OLRes/QZOfflineRes.xml");
  ASSERT_TRUE(catalogue);
  std::set<std::string> names;
  for (const IXMLNodePtr& type : ElementChildren(catalogue->GetDocumentElement()))
    for (const IXMLNodePtr& category : ElementChildren(type)) {
      const UnicodeString name = category->GetAttribute(u"name");
      names.insert(N(name));
      const std::vector<IXMLNodePtr> items = ElementChildren(category);
      EXPECT_GE(items.size(), 3u) << N(name);
      EXPECT_EQ(N(category->GetAttribute(u"res_count")), std::to_string(items.size())) << N(name);
      const UnicodeString folder = Bin() + u"MenuRes/Template/" + TemplateCategoryFolder(name) + u"/";
      for (const IXMLNodePtr& item : items) {
        const UnicodeString title = item->GetAttribute(u"name"), group = item->GetAttribute(u"group_name");
        EXPECT_TRUE(group == u"\\" || group == name) << N(title) << " in " << N(name) << " grouped " << N(group);
        EXPECT_TRUE(WideFileExists(folder + title + u".ini")) << N(folder + title);
        EXPECT_TRUE(Decodes(folder + title + u".jpg")) << N(folder + title);
      }
    }
  for (const char* own : {"Birthday", "Wedding", "Christmas"}) EXPECT_EQ(names.count(own), 1u) << own;
}

// The template list shows a name from the first built-in category word
// found anywhere in it: in a shipped template's name such a word stands only
// as a word of its own ("Balloons" would list as "All" + "oons").
TEST_F(LibraryCheckTest, MenuTemplateNamesHoldCategoryWordsOnlyAsWords) {
  IXMLDocumentPtr catalogue = LoadResourceDocument(Bin() + u"OLRes/QZOfflineRes.xml");
  ASSERT_TRUE(catalogue);
  int templates = 0;
  for (const IXMLNodePtr& type : ElementChildren(catalogue->GetDocumentElement()))
    for (const IXMLNodePtr& category : ElementChildren(type))
      for (const IXMLNodePtr& item : ElementChildren(category)) {
        ++templates;
        // As the list reads a name: blanks as "_", letter case aside.
        const auto normal = [](UnicodeString text) {
          for (char16_t& c : text) c = c == u' ' ? u'_' : c == u'\'' ? u'-' : c;
          return UpperCase(text);
        };
        const UnicodeString name = normal(item->GetAttribute(u"name"));
        const auto boundary = [&](std::size_t at) { return at == 0 || at >= name.size() || name[at - 1] == u'_'; };
        for (const char16_t* builtIn : MenuBuiltInCategories) {
          const UnicodeString word = normal(builtIn);
          for (std::size_t at = name.find(word); at != UnicodeString::npos; at = name.find(word, at + 1))
            EXPECT_TRUE(boundary(at) && (at + word.size() == name.size() || name[at + word.size()] == u'_'))
                << N(item->GetAttribute(u"name")) << " holds " << N(builtIn) << " inside a word";
        }
      }
  EXPECT_GE(templates, 20);
}

TEST_F(LibraryCheckTest, NewUsersProjectOfRandomShippedStylesRenders) {
  InstallResourceHooks();
  SetResourceRandomSeed(30);
  ASSERT_TRUE(InitTransPlugins(0));
  ASSERT_TRUE(InitMotionMgr());
  TNVProjDoc doc;
  ASSERT_TRUE(doc.NewProject(0));
  TComPtr<ITimeline> show;
  ASSERT_TRUE(doc.AddSlideshow(show));
  TComPtr<ITimelineTrack> track = doc.GetCurrentMainTrack();
  for (int i = 0; i < 30; ++i) {
    TComPtr<IPhoto> photo;
    ASSERT_TRUE(CreatePhotoMedia(photo, Photo("photo" + std::to_string(i) + ".jpg", 96 + i, 72)));
    ASSERT_EQ(track->Add(photo.As<ITimelineObj>().Get()), S_OK);
  }
  ASSERT_TRUE(doc.AutoArrangeStyles(track.Get()));
  // Every photo went into a shipped style.
  Integer count = 0, photos = 0;
  track->GetCount(&count);
  ASSERT_GT(count, 3);
  TMemoryResourceList transitions, motions, sounds;
  FillTransitionView(transitions, 1, UnicodeString());
  FillMotionView(motions, 1);
  TRQResource(GetSetupIniPath()).FillSoundView(sounds);
  ASSERT_FALSE(transitions.Items.empty());
  ASSERT_FALSE(motions.Items.empty());
  ASSERT_FALSE(sounds.Items.empty());
  for (Integer i = 0; i < count; ++i) {
    TComPtr<ITimelineObj> element;
    track->GetItem(i, element.Put());
    TComPtr<IFlashSprite> style = element.As<IFlashSprite>();
    ASSERT_TRUE(style) << i;
    WideString file;
    style->GetFile(&file);
    EXPECT_EQ(N(WideExtractFilePath(file)), N(Bin() + u"Resource/StyleRes/"));
    Integer held = 0;
    style->GetPhotoCount(&held);
    photos += held;
    for (Integer p = 0; p < held; ++p) {
      TComPtr<ITimelineObj> photo;
      if (SUCCEEDED(style->GetPhoto(p, photo.Put())) && photo) {
        TComPtr<IMotion> motion = photo.As<IMotion>();
        if (!motion) continue;
        motion->SetMotionID(IntToStr(motions.Items[static_cast<size_t>(p) % motions.Items.size()].Data));
        motion->SetMotion(WordTrue);
      }
    }
    if (i > 0) {
      TComPtr<ITransition> transition = element.As<ITransition>();
      ASSERT_TRUE(transition);
      const auto id = reinterpret_cast<TTransitionId>(static_cast<std::intptr_t>(
          transitions.Items[static_cast<size_t>(i) % transitions.Items.size()].Data));
      transition->SetTransition(WordTrue);
      transition->SetTransitionID(id);
      transition->SetLength(10'000'000);
      transition->SetLeadIn(10'000'000);
    }
  }
  EXPECT_EQ(photos, 30);
  track->Relayout(0);
  TMediaTime length = 0;
  show->GetDuration(&length);
  ASSERT_GT(length, 20'000'000);
  TComPtr<IAudio> music;
  ASSERT_TRUE(CreateAudioMedia(music, sounds.Items[0].FileName));
  music.As<ITimelineObj>()->SetTimes(0, std::min<TMediaTime>(length, 200'000'000));
  TComPtr<ITrackGroup> audio;
  show->GetAudioGroup(audio.Put());
  TComPtr<ITimelineTrack> musicTrack;
  audio->GetTrack(0, musicTrack.Put());
  ASSERT_EQ(musicTrack->Add(music.As<ITimelineObj>().Get()), S_OK);

  TComPtr<IMovieMaker> maker;
  ASSERT_TRUE(CreateComObjectFromDll(CLSID_MovieMaker, MovieMakerModuleName, maker));
  const std::vector<Byte> record = rtest::Record(u"MMP4", u"MP4V", u"MAAC", 160, 120, 10, 0, 5);
  ASSERT_EQ(maker->SetParams(record.data()), S_OK);
  ASSERT_EQ(maker->SetSource(show.As<ITimelineObj>().Get()), S_OK);  // the slideshow itself
  const UnicodeString out = folder.WSub("first.mp4");
  ASSERT_EQ(maker->SetOutputFile(out), S_OK);
  maker->SetStartOption(WordTrue);
  ASSERT_EQ(maker->Start(), S_OK);
  ASSERT_EQ(maker->WaitDone(), S_OK);
  const rtest::TProbe probe = rtest::ProbeMovie(out);
  ASSERT_TRUE(probe.Ok);
  EXPECT_EQ(probe.Width, 160);
  EXPECT_EQ(probe.AudioCodec, "aac");
  EXPECT_NEAR(probe.VideoDuration, double(length) / 10'000'000, 0.2);
  DeInitMotionMgr();
  ReleaseTransPlugins();
}

}  // namespace
}  // namespace restest
