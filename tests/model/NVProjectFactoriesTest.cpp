// Every element factory with a good file, an unreadable file and without
// its module: the interfaces it answers and the set-up it gives.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "skin/GDIPOBJ.h"
#include "core/ComMgr.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "model/FlashTextEffect.h"
#include "model/KVRFont.h"
#include "projectmodel/ModelTestSupport.h"
#include "model/ProjectFrontTestSupport.h"

using namespace projecttest;
namespace fs = std::filesystem;

namespace {

// Keys for the fixture's map of sample files. A factory that takes no file uses None, for which
// the map yields an empty path.
enum class TInput { None, Photo, Clip, Sound, Scene };

// One row of the factory table. The tests run the same rows under different conditions, so a new
// factory needs only a row here to be covered by all of them.
struct TFactory {
  const char* name;
  TInput input;
  // Runs the factory and hands its object back as IUnknown, which lets factories for different
  // interfaces share one table. The result is the factory's own success flag.
  std::function<bool(const UnicodeString& file, TComPtr<IUnknown>& made)> make;
  // What a made object must show.
  std::function<void(const TComPtr<IUnknown>& made)> check;
};

// Adapts a factory that takes only the object to the table's signature, ignoring the file. The
// factory is captured by value because the returned function outlives this call.
template <class I, class F>
auto Through(F factory) {
  return [factory](const UnicodeString&, TComPtr<IUnknown>& made) {
    TComPtr<I> object;
    const bool ok = factory(object);
    // The flag and the pointer must agree both ways: success with an empty pointer fails here, and
    // so does failure that still leaves an object. The tests of bad files and absent modules rely
    // on this check too.
    EXPECT_EQ(ok, static_cast<bool>(object));
    made = object.template As<IUnknown>();
    return ok;
  };
}

// The same adapter for factories that read a file, passing the object first and the path second.
template <class I, class F>
auto WithFile(F factory) {
  return [factory](const UnicodeString& file, TComPtr<IUnknown>& made) {
    TComPtr<I> object;
    const bool ok = factory(object, file);
    EXPECT_EQ(ok, static_cast<bool>(object));
    made = object.template As<IUnknown>();
    return ok;
  };
}

// Start and stop of the made object in 100-ns units. Both stay at -1 if it does not answer
// ITimelineObj, so a comparison with a range from 0 fails instead of dereferencing an empty
// pointer.
std::pair<TMediaTime, TMediaTime> Range(const TComPtr<IUnknown>& made) {
  TMediaTime start = -1, stop = -1;
  if (TComPtr<ITimelineObj> e = made.As<ITimelineObj>()) e->GetTimes(&start, &stop);
  return {start, stop};
}

// Uses -1 in the same way when there is no ITransition, which keeps it apart from a real length of
// 0.
TMediaTime TransitionOf(const TComPtr<IUnknown>& made) {
  TMediaTime length = -1;
  if (TComPtr<ITransition> t = made.As<ITransition>()) t->GetLength(&length);
  return length;
}

// Loads the file to measure it, so the check also proves that the picture can be read. An
// unreadable one gives 0 by 0, which matches no expected size.
std::pair<Cardinal, Cardinal> PictureSize(const UnicodeString& path) {
  std::unique_ptr<TGPBitmap> picture = TGPBitmap::CreateFromFile(path);
  if (!picture) return {0, 0};
  return {picture->GetWidth(), picture->GetHeight()};
}

// Queries for the interface and, on failure, prints its GUID, since the row's name alone would not
// tell which one is absent. The test goes on afterwards.
template <class I>
void Answers(const TComPtr<IUnknown>& made) {
  EXPECT_TRUE(made.As<I>()) << UTF8Encode(GUIDToString(I::InterfaceId));
}

// Times are in 100-ns units, 10'000'000 to the second, so these are 4 s and 2 s.
constexpr TMediaTime Photo4 = 40'000'000, Transition2 = 20'000'000;

// Builds the table afresh on each call and returns it by value, so no test can alter the rows of
// another.
std::vector<TFactory> Factories() {
  return {
      {"colour", TInput::None, Through<ITimelineObj>(&CreateColorMedia),
       [](const TComPtr<IUnknown>& made) {
         Answers<IColorMedia>(made);
         // The transition is added to the showing time: 4 s + 2 s ends the element at 60'000'000.
         EXPECT_EQ(Range(made), std::make_pair(TMediaTime(0), Photo4 + Transition2));
         EXPECT_EQ(TransitionOf(made), Transition2);
         Cardinal c1 = 0, c2 = 0, c3 = 0;
         Integer direction = -1;
         made.As<IColorMedia>()->GetColors(&c1, &c2, &c3, &direction);
         // Colours carry the alpha in the top byte, so these are opaque black, mid grey and white.
         EXPECT_EQ(c1, 0xFF000000u);
         EXPECT_EQ(c2, 0xFF808080u);
         EXPECT_EQ(c3, 0xFFFFFFFFu);
         EXPECT_EQ(direction, 0);
       }},
      {"video", TInput::Clip, WithFile<IVideo>(&CreateVideoMedia),
       [](const TComPtr<IUnknown>& made) {
         Answers<ITimelineObj>(made);
         TMediaTime source = 0;
         made.As<IAVMedia>()->GetSourceLength(&source);
         // Only a lower bound of 2 s is set for the clip's length; the value read here then serves
         // as the exact end of the range below.
         EXPECT_GT(source, 20'000'000);
         // Unlike a photo or a colour, a video gets no extra time for its 2-s transition: the
         // range is just the source.
         EXPECT_EQ(Range(made), std::make_pair(TMediaTime(0), source));
         EXPECT_EQ(TransitionOf(made), Transition2);
       }},
      {"photo", TInput::Photo, WithFile<IPhoto>(&CreatePhotoMedia),
       [](const TComPtr<IUnknown>& made) {
         EXPECT_EQ(Range(made), std::make_pair(TMediaTime(0), Photo4 + Transition2));
         EXPECT_EQ(TransitionOf(made), Transition2);
         // A standard project's photo shows its working picture.
         WideString working;
         made.As<IPhoto>()->GetSourcePicture(&working);
         // The working picture must be a file of its own in the temporary folder, not the source
         // photo's path.
         EXPECT_EQ(WideExtractFilePath(working), TempFolder);
         EXPECT_EQ(WideExtractFileExt(working), u".jpg");
         EXPECT_TRUE(WideFileExists(working));
       }},
      {"photo with a large thumbnail", TInput::Photo,
       [](const UnicodeString& file, TComPtr<IUnknown>& made) {
         TComPtr<IPhoto> photo;
         // Called directly because the factory takes more arguments than WithFile passes. The last
         // one is the sole difference between the two thumbnail rows: true gives 256 by 144, false
         // 160 by 120.
         const bool ok = CreatePhotoWithThumbnail(photo, file, rmFit, true, true);
         made = photo.As<IUnknown>();
         return ok;
       },
       [](const TComPtr<IUnknown>& made) {
         WideString thumbnail;
         made.As<IThumbnailImage>()->GetThumbnailPath(&thumbnail);
         // The sample photo is 320 by 240, so a large thumbnail has a different shape from its
         // source.
         EXPECT_EQ(PictureSize(thumbnail), std::make_pair(Cardinal(256), Cardinal(144)));
         EXPECT_EQ(TransitionOf(made), Transition2);
       }},
      {"photo with a small thumbnail", TInput::Photo,
       [](const UnicodeString& file, TComPtr<IUnknown>& made) {
         TComPtr<IPhoto> photo;
         const bool ok = CreatePhotoWithThumbnail(photo, file, rmFit, true, false);
         made = photo.As<IUnknown>();
         return ok;
       },
       [](const TComPtr<IUnknown>& made) {
         WideString thumbnail;
         made.As<IThumbnailImage>()->GetThumbnailPath(&thumbnail);
         EXPECT_EQ(PictureSize(thumbnail), std::make_pair(Cardinal(160), Cardinal(120)));
       }},
      {"one-second photo", TInput::Photo, WithFile<ITimelineObj>(&CreateOneSecondPhoto),
       [](const TComPtr<IUnknown>& made) {
         Answers<IPhoto>(made);
         // Exactly 1 s, with no transition time added on top.
         EXPECT_EQ(Range(made), std::make_pair(TMediaTime(0), TMediaTime(10'000'000)));
       }},
      {"effect", TInput::None, Through<IFlashEffect>(&CreateEffectObject),
       [](const TComPtr<IUnknown>& made) { EXPECT_EQ(Range(made), std::make_pair(TMediaTime(0), Photo4)); }},
      {"clip art", TInput::None, Through<IFlashClipArt>(&CreateClipArtObject),
       [](const TComPtr<IUnknown>& made) { EXPECT_EQ(Range(made), std::make_pair(TMediaTime(0), Photo4)); }},
      {"audio", TInput::Sound, WithFile<IAudio>(&CreateAudioMedia),
       [](const TComPtr<IUnknown>& made) { EXPECT_GT(Range(made).second, 0); }},
      {"style", TInput::None, Through<IFlashSprite>(&CreateFlashSprite),
       [](const TComPtr<IUnknown>& made) { Answers<ITimelineObj>(made); }},
      {"intro or credit", TInput::None, Through<IIntroCredit>(&CreateIntroCredit),
       [](const TComPtr<IUnknown>& made) { Answers<ITimelineObj>(made); }},
      {"menu page", TInput::None, Through<IMenuPage>(&CreateMenuPageObject),
       [](const TComPtr<IUnknown>& made) {
         // A menu page starts out 60 s long.
         EXPECT_EQ(Range(made), std::make_pair(TMediaTime(0), TMediaTime(600'000'000)));
       }},
      {"menu frame", TInput::None, Through<IMenuFrameObject>(&CreateMenuFrameObject),
       [](const TComPtr<IUnknown>&) {}},
      {"menu button", TInput::None, Through<IMenuButtonObject>(&CreateMenuButtonObject),
       [](const TComPtr<IUnknown>&) {}},
      {"subtitle", TInput::None,
       Through<ISubtitle>([](TComPtr<ISubtitle>& caption) { return CreateSubtitle(caption, true); }),
       [](const TComPtr<IUnknown>& made) { EXPECT_EQ(Range(made), std::make_pair(TMediaTime(0), Photo4)); }},
      {"menu text", TInput::None, Through<IMenuText>(&CreateMenuText),
       [](const TComPtr<IUnknown>& made) { Answers<ISubtitle>(made); }},
      {"other media", TInput::Scene, WithFile<IOtherMedia>(&CreateOtherMedia),
       [](const TComPtr<IUnknown>& made) {
         TMediaTime own = 0;
         made.As<IOtherMedia>()->GetNaturalDuration(&own);
         // 6 s, the duration written into the scene file by SetUp. Change both together.
         EXPECT_EQ(own, 60'000'000);
         EXPECT_EQ(Range(made).second - Range(made).first, own);
       }},
      {"jump list", TInput::None, Through<IJumpList>(&CreateJumpList), [](const TComPtr<IUnknown>&) {}},
      {"transition element", TInput::None, Through<ITimelineObj>(&CreateTransitionElement),
       [](const TComPtr<IUnknown>& made) { Answers<ITransition>(made); }},
      {"empty audio", TInput::None, Through<ITimelineObj>(&CreateEmptyAudioElement),
       [](const TComPtr<IUnknown>& made) { Answers<IAudio>(made); }},
      {"empty effect", TInput::None, Through<ITimelineObj>(&CreateEmptyEffectObject),
       [](const TComPtr<IUnknown>& made) { Answers<IFlashEffect>(made); }},
      {"empty clip art", TInput::None, Through<ITimelineObj>(&CreateEmptyClipArtObject),
       [](const TComPtr<IUnknown>& made) { Answers<IFlashClipArt>(made); }},
  };
}

// Gives the tests one readable file for each kind of input, made anew for each test.
class FactoriesTest : public ProjectFrontTest {
protected:
  void SetUp() override {
    ProjectFrontTest::SetUp();
    // The folder has to exist before the tests run: the iterator that later counts its files
    // throws on a folder that is not there.
    ASSERT_TRUE(WideForceDirectories(TempFolder));
    files[TInput::Photo] = Photo("good.jpg", 320, 240);
    files[TInput::Clip] = Clip("good.mp4", 3);
    const UnicodeString sound = folder.WSub("media/good.wav");
    ASSERT_TRUE(pmtest::MakeMediaFile(sound, 2, false, true).Ok);
    files[TInput::Sound] = sound;
    files[TInput::Scene] = folder.WSub("media/Glow.swf");
    // The scene is written as markup text under a .swf name, with the duration of 6 that the
    // "other media" row expects.
    testsupport::WriteBytes(N(files[TInput::Scene]),
                            "<clipart version=\"1\" name=\"Glow\" duration=\"6\">"
                            "<layer type=\"solid\" color=\"#00FF00\"/></clipart>");
  }
  // Read with operator[], which adds an empty path for None instead of failing.
  std::map<TInput, UnicodeString> files;
};

TEST_F(FactoriesTest, GoodFilesGiveSetUpElements) {
  for (const TFactory& f : Factories()) {
    SCOPED_TRACE(f.name);
    TComPtr<IUnknown> made;
    // An assertion, unlike the checks in the other loops, because the row's check uses the object
    // without testing it. The first factory that fails therefore ends the test.
    ASSERT_TRUE(f.make(files[f.input], made));
    ASSERT_TRUE(made);
    f.check(made);
  }
  // No factory may have raised a message box on the way.
  EXPECT_TRUE(boxes.empty());
}

// Only a standard project shows a photo through its working picture; an
// advanced one spends no decode on one and leaves no file behind.
TEST_F(FactoriesTest, AnAdvancedProjectsPhotoMakesNoWorkingPicture) {
  // The mode is global, so it is put back before the first assertion; a failure then cannot leave
  // later tests in advanced mode.
  const Integer mode = UserMode;
  UserMode = pmAdvanced;
  TComPtr<IPhoto> photo;
  const bool made = CreatePhotoMedia(photo, files[TInput::Photo]);
  UserMode = mode;
  ASSERT_TRUE(made);
  WideString working;
  photo->GetSourcePicture(&working);
  EXPECT_TRUE(working.empty());
  // Counts the folder's entries; the empty braces are the end iterator.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(N(TempFolder)), {}), 0);
}

TEST_F(FactoriesTest, UnreadableFilesGiveNothing) {
  const std::map<TInput, std::string> names = {
      {TInput::Photo, "bad.jpg"}, {TInput::Clip, "bad.mp4"}, {TInput::Sound, "bad.wav"}, {TInput::Scene, "bad.swf"}};
  for (const TFactory& f : Factories()) {
    // Rows without a file cannot fail this way, and names.at would throw for None.
    if (f.input == TInput::None) continue;
    SCOPED_TRACE(f.name);
    testsupport::WriteBytes(folder.Sub(names.at(f.input)), "this is no media file at all");
    TComPtr<IUnknown> made;
    EXPECT_FALSE(f.make(folder.WSub(names.at(f.input)), made));
    EXPECT_FALSE(made);
  }
}

// Swaps the program folder while the manager is down, then swaps it back. The checks here do not
// return on failure, so a failed one still reaches the restoring lines at the end.
TEST_F(FactoriesTest, WithoutTheModulesNothingIsMade) {
  // A program folder with the loader and nothing else.
  FreeComMgr();
  TTempFolder bare{"lumivo-bare"};
  fs::copy_file(N(controlstest::BinFolder() + u"ComMng.so"), bare.Sub("ComMng.so"));
  SetProgramFolderForTests(bare.WPath());
  InitComMgr();
  for (const TFactory& f : Factories()) {
    SCOPED_TRACE(f.name);
    TComPtr<IUnknown> made;
    // The files are the good ones, so a refusal can only come from the absent modules.
    EXPECT_FALSE(f.make(files[f.input], made));
    EXPECT_FALSE(made);
  }
  // Without its document the program cannot work at all.
  try {
    TNVProjDoc doc;
    ADD_FAILURE() << "a document without its module";
  } catch (const ENVProjectAssertion& e) {
    EXPECT_EQ(e.Unit(), u"NVProject");
    // The line is part of the expected text: the exception reports it both as a number and inside
    // its message.
    EXPECT_EQ(e.Line(), 281);
    EXPECT_EQ(e.Message(), u"Assertion failure (NVProject, line 281)");
  }
  FreeComMgr();
  SetProgramFolderForTests(UnicodeString());
  InitComMgr();
}

class CaptionTest : public ProjectFrontTest {
protected:
  // The remembered font with the effect index, in the user's settings.
  void RememberFont(Integer effectIndex) {
    TKVRFont font;
    font.FontName = u"DejaVu Serif";
    font.Size = 30;
    font.Color = 0x0000FF;  // red, as a Windows colour
    font.EffectIndex = effectIndex;
    // The font reaches the caption only through this saved setting, so it must be called before
    // the caption is created.
    SaveDefaultTextFont(font);
  }
  static UnicodeString EffectOf(ISubtitle* caption) {
    WideString xml;
    caption->GetEffect(&xml);
    return xml;
  }
};

TEST_F(CaptionTest, CaptionsStartFromTheRememberedFontAndEffect) {
  const TFlashTextEffect effects;
  // The cases below name effects up to index 4, which must exist.
  ASSERT_GT(effects.GetCount(), 4);
  // The first index past the list, GetCount(), and a negative one both fall back to effect 1. With
  // the flag off, the remembered 2 is ignored and effect 4 is used.
  const struct {
    const char* what;
    Integer remembered;
    bool rememberedEffect;
    Integer effect;
  } cases[] = {{"the remembered effect", 3, true, 3},
               {"an effect past the list", effects.GetCount(), true, 1},
               {"a negative effect", -2, true, 1},
               {"without the remembered effect", 2, false, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RememberFont(c.remembered);
    TComPtr<ISubtitle> caption;
    ASSERT_TRUE(CreateSubtitle(caption, c.rememberedEffect));
    // The caption holds its effect as XML, not as an index, so the names are compared.
    EXPECT_EQ(TFlashTextEffect::GetEffectNameOfXml(EffectOf(caption.Get())), effects.GetEffectName(c.effect));
    WideString name;
    caption->GetFontName(&name);
    EXPECT_EQ(name, u"DejaVu Serif");
    Integer size = 0, aspect = 0;
    caption->GetFontSize(&size);
    EXPECT_EQ(size, 30);
    Cardinal colour = 0;
    caption->GetFontColor(&colour);
    // The Windows colour keeps red in its lowest byte; the caption's has alpha on top and red
    // next, so 0x0000FF comes back as 0xFFFF0000.
    EXPECT_EQ(colour, 0xFFFF0000u);
    float x = 0, y = 0;
    caption->GetPosition(&aspect, &x, &y);
    EXPECT_EQ(aspect, 2);
    EXPECT_FLOAT_EQ(x, 320);
    EXPECT_FLOAT_EQ(y, 10);
    TMediaTime own = 0;
    caption->GetNaturalDuration(&own);
    // The remembered effect is fitted to 4 s, while the fixed one keeps the caption's natural
    // duration.
    EXPECT_EQ(Range(caption.As<IUnknown>()).second, c.rememberedEffect ? Photo4 : own);
  }
}

TEST_F(CaptionTest, MenuTextsGetEffectFourWithoutShadowOrGlow) {
  // Effect 2 is remembered on purpose: the expected effect 4 shows that menu texts do not follow
  // it.
  RememberFont(2);
  TComPtr<IMenuText> text;
  ASSERT_TRUE(CreateMenuText(text));
  TComPtr<ISubtitle> caption = text.As<ISubtitle>();
  ASSERT_TRUE(caption);
  EXPECT_EQ(TFlashTextEffect::GetEffectNameOfXml(EffectOf(caption.Get())), TFlashTextEffect().GetEffectName(4));
  // Both start as true, so a getter that wrote nothing would fail the checks.
  WordBool shadow = WordTrue, glow = WordTrue;
  caption->GetShadow(&shadow);
  caption->GetDisplayFlag(&glow);
  EXPECT_FALSE(shadow);
  EXPECT_FALSE(glow);
  Integer kind = 0;
  text->GetTextKind(&kind);
  EXPECT_EQ(kind, 1);
  TMediaTime own = 0;
  caption->GetNaturalDuration(&own);
  EXPECT_EQ(Range(caption.As<IUnknown>()), std::make_pair(TMediaTime(0), own));
}

}  // namespace
