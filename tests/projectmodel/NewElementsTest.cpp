// Scene files shown as media on the main track, and the transition element
// with its two pictures: made by class id, saved with the project (or on
// their own) and read back.
#include <gtest/gtest.h>

#include "ModelTestSupport.h"
#include "projectmodel/Elements.h"
#include "core/WideFileUtils.h"

using namespace pmtest;
using pm::TModelModule;

namespace {

// Both tests that load a scene use this text, and its six seconds are the Sec(6) they expect as
// natural duration and as the element's span, so a change here must be carried to those checks. It
// is also written once under another extension, to show that the name counts as well as the
// content.
constexpr char kScene[] =
    "<clipart version=\"1\" name=\"Glow\" duration=\"6\">"
    "<layer type=\"solid\" color=\"#00FF00\"/>"
    "<layer type=\"solid\" color=\"#0000FF\" x=\"400\" y=\"300\" width=\"200\" height=\"150\"/>"
    "</clipart>";

// Gives track 0 of the main group of the document's first timeline. A new document has no timeline
// yet: then a slideshow is made and appended, and the function calls itself once more, counting on
// the appended show being item 0 on that second pass. In a document opened from a file the first
// lookup finds the saved show, so nothing is added to it.
TComPtr<ITimelineTrack> MainTrack(IProjectDocument* doc) {
  TComPtr<ITimelineMgr> manager;
  doc->GetTimelineMgr(manager.Put());
  TComPtr<ITimeline> show;
  if (SUCCEEDED(manager->GetItem(0, show.Put())) && show) {
    TComPtr<ITrackGroup> main;
    show->GetMainGroup(main.Put());
    TComPtr<ITimelineTrack> track;
    main->GetTrack(0, track.Put());
    return track;
  }
  manager->CreateSlideshow(show.Put());
  manager->Append(show.Get());
  return MainTrack(doc);
}

}  // namespace

// One element is tried against all the files in turn, so a refused file must not spoil the loads
// after it. The checks below the loop then read what the last load left.
TEST(OtherMediaTest, ASceneFileLoadsAtItsOwnLengthAndOthersAreRefused) {
  TTempFolder dir("lumivo-scene");
  WriteBytes(dir.Sub("Glow.swf"), kScene);
  WriteBytes(dir.Sub("Empty.swf"), "<clipart version=\"1\" duration=\"3\"/>");
  WriteBytes(dir.Sub("Still.swf"), "<clipart version=\"1\" duration=\"0\"/>");
  // This scene has a length and a layer; what is left to refuse it is the layer's type, "star".
  WriteBytes(dir.Sub("Broken.swf"), "<clipart version=\"1\" duration=\"3\"><layer type=\"star\"/></clipart>");
  ASSERT_TRUE(MakePicture(dir.WSub("photo.png"), 32, 24));
  // The same bytes as Glow.swf, so only the name can be the reason this one is refused.
  WriteBytes(dir.Sub("Glow.scene"), kScene);

  auto media = Make<IOtherMedia>(TModelModule::AVElement, CLSID_OtherMedia);
  ASSERT_TRUE(media);
  // Glow.swf has to stay last: the path, length and type checked after the loop are those of the
  // last file loaded. Missing.swf is not written anywhere above, which makes it the case of a file
  // that does not exist.
  const struct {
    const char* File;
    bool Loads;
  } cases[] = {{"Empty.swf", false}, {"Still.swf", false}, {"Broken.swf", false},
               {"photo.png", false}, {"Missing.swf", false}, {"Glow.scene", false}, {"Glow.swf", true}};
  for (const auto& c : cases) EXPECT_EQ(SUCCEEDED(media->LoadFile(dir.WSub(c.File))), c.Loads) << c.File;

  WideString file;
  media->GetFile(&file);
  EXPECT_EQ(file, dir.WSub("Glow.swf"));
  // The start is expected to be 0, so both times begin at -1: a GetTimes that wrote nothing would
  // otherwise pass for a right start.
  TMediaTime natural = 0, start = -1, stop = -1;
  media->GetNaturalDuration(&natural);
  EXPECT_EQ(natural, Sec(6));
  auto obj = media.As<ITimelineObj>();
  obj->GetTimes(&start, &stop);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(stop, Sec(6));
  Integer type = 0, kind = 0;
  obj->GetType(&type);
  obj->GetObjectKind(&kind);
  EXPECT_EQ(type, mtOtherMedia);
  EXPECT_EQ(kind, okVisual);
  // The element holds Glow.swf at this point. A load has to check the new file before it gives up
  // the old one, or the path read next would be lost.
  EXPECT_EQ(media->LoadFile(dir.WSub("Empty.swf")), E_FAIL) << "a refused file";
  media->GetFile(&file);
  EXPECT_EQ(file, dir.WSub("Glow.swf")) << "leaves the element as it was";
  // A scene takes transitions, motion and thumbnails like other visual elements but does not
  // answer to IAVMedia, so code that reaches media through that interface gets a null pointer
  // here.
  EXPECT_TRUE(media.As<ITransition>() && media.As<IMotion>() && media.As<IThumbnailImage>());
  EXPECT_FALSE(media.As<IAVMedia>());

  // Its thumbnail is the scene's picture.
  ASSERT_EQ(media.As<IThumbnailImage>()->WriteThumbnail(dir.WSub("thumb.png"), 80, 60, 0, rmStretch), S_OK);
  pm::TPicture picture;
  UnicodeString error;
  ASSERT_TRUE(pm::LoadPicture(dir.WSub("thumb.png"), 0, 0, 0, picture, error)) << UTF8Encode(error);
  EXPECT_EQ(picture.Width(), 80);
}

TEST(OtherMediaTest, SavedWithItsTransitionAndMotionAndReadBack) {
  TTempFolder dir("lumivo-scene");
  const UnicodeString folder = dir.WSub(u"Trip/");
  WideForceDirectories(folder);
  WriteBytes(UTF8Encode(folder) + "Glow.swf", kScene);
  {
    // The first document and its elements live only in this block. Their pointers are gone before
    // the project is opened again, so the values checked later come from Trip.kvr.
    auto doc = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
    ASSERT_EQ(doc->New(folder), S_OK);
    auto track = MainTrack(doc.Get());
    auto media = Make<IOtherMedia>(TModelModule::AVElement, CLSID_OtherMedia);
    ASSERT_EQ(media->LoadFile(folder + u"Glow.swf"), S_OK);
    auto transition = media.As<ITransition>();
    transition->SetTransition(WordTrue);
    transition->SetTransitionID(u"{Wipe}");
    transition->SetLength(Sec(1));
    media.As<IMotion>()->SetMotion(WordTrue);
    media.As<IMotion>()->SetPresetIndex(2);
    // Custom keys are kept as given (a reserved value that is not 0 too).
    TCustomMotionConfig keys;
    // Key 0 sets only its last value and leaves the other three at their defaults, which are
    // expected back as 0. The fractions 0.125, -0.25 and 0.5 are exact in binary, so the floats
    // can be compared below without a tolerance.
    keys.Count = 2;
    keys.Keys[0][3] = 1;
    keys.Keys[1][0] = 0.125f;
    keys.Keys[1][1] = -0.25f;
    keys.Keys[1][2] = 3;
    keys.Keys[1][3] = 0.5f;
    ASSERT_EQ(media.As<IMotion>()->SetCustomMotion(keys), S_OK);
    ASSERT_EQ(track->Add(media.As<ITimelineObj>().Get()), S_OK) << "a main-track element";
    ASSERT_EQ(doc->Save(folder + u"Trip.kvr", nullptr), S_OK);
  }
  // The project is searched as text. The space after the tag name keeps a longer name that merely
  // begins with "scene" from matching.
  EXPECT_NE(ReadBytes(UTF8Encode(folder) + "Trip.kvr").find("<scene "), std::string::npos);

  auto doc = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
  ASSERT_EQ(doc->Open(folder + u"Trip.kvr", nullptr), S_OK);
  auto track = MainTrack(doc.Get());
  TComPtr<ITimelineObj> element;
  track->GetItem(0, element.Put());
  auto media = element.As<IOtherMedia>();
  ASSERT_TRUE(media);
  WideString file, id;
  media->GetFile(&file);
  EXPECT_EQ(file, folder + u"Glow.swf");
  TMediaTime natural = 0, start = -1, stop = -1, length = 0;
  media->GetNaturalDuration(&natural);
  element->GetTimes(&start, &stop);
  EXPECT_EQ(natural, Sec(6));
  // The length is taken as stop minus start, so the check holds wherever the track places the
  // element.
  EXPECT_EQ(stop - start, Sec(6));
  WordBool on = WordFalse;
  auto transition = element.As<ITransition>();
  transition->HasTransition(&on);
  transition->GetTransitionID(&id);
  transition->GetLength(&length);
  EXPECT_TRUE(on);
  EXPECT_EQ(id, u"{Wipe}");
  EXPECT_EQ(length, Sec(1));
  Integer preset = -1;
  element.As<IMotion>()->GetPresetIndex(&preset);
  EXPECT_EQ(preset, 2);
  TCustomMotionConfig keys;
  element.As<IMotion>()->GetCustomMotion(&keys);
  ASSERT_EQ(keys.Count, 2);
  const float expected[2][4] = {{0, 0, 0, 1}, {0.125f, -0.25f, 3, 0.5f}};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(keys.Keys[i][j], expected[i][j]) << i << " " << j;

  // Gone from its place: missing media, listed, the element keeps its length.
  ASSERT_TRUE(WideDeleteFile(folder + u"Glow.swf"));
  // A second document opens the same project with the scene file deleted. Opening still succeeds
  // and the loss shows only in the missing count; the six seconds checked at the end can then come
  // only from the project file, since there is no scene left to ask.
  auto again = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
  ASSERT_EQ(again->Open(folder + u"Trip.kvr", nullptr), S_OK);
  Integer missing = 0;
  again->GetMissingFileCount(&missing);
  EXPECT_EQ(missing, 1);
  TComPtr<ITimelineObj> kept;
  MainTrack(again.Get())->GetItem(0, kept.Put());
  ASSERT_TRUE(kept);
  kept->GetTimes(&start, &stop);
  EXPECT_EQ(stop - start, Sec(6));
}

TEST(TransitionElementTest, ThePicturePairAndTheSpanReadBackAndSurviveSaving) {
  auto element = Make<ITimelineObj>(TModelModule::AVElement, CLSID_TransitionObject);
  ASSERT_TRUE(element);
  auto pictures = element.As<ITransitionPictures>();
  auto transition = element.As<ITransition>();
  ASSERT_TRUE(pictures && transition);
  WordBool on = WordFalse;
  // Nothing has switched the transition on before this call: unlike a scene or a photo, this
  // element reports one from the moment it is made.
  transition->HasTransition(&on);
  EXPECT_TRUE(on) << "the element is its transition";
  Integer type = 0;
  element->GetType(&type);
  EXPECT_EQ(type, mtTransition);

  // The test makes no files at these paths, so setting, copying, saving and reading the pair must
  // all work on the names alone.
  ASSERT_EQ(pictures->SetPictures(u"/pics/A.jpg", u"/pics/B.jpg"), S_OK);
  ASSERT_EQ(transition->SetTransitionID(u"{Iris}"), S_OK);
  WideString first, second;
  ASSERT_EQ(pictures->GetPictures(&first, &second), S_OK);
  EXPECT_EQ(first, u"/pics/A.jpg");
  EXPECT_EQ(second, u"/pics/B.jpg");

  // The transition centred in the element, never longer than it.
  const struct {
    // The span starts at (element - transition) / 2, with the transition first cut to the
    // element's length. For 6 and 1 that is 2.5 to 3.5; for 2 and 3 the transition counts as 2,
    // giving 0 to 2; a length of 0 gives an empty span in the middle, 2 to 2.
    double Element, Transition, From, To;
  } spans[] = {{4, 2, 1, 3}, {6, 1, 2.5, 3.5}, {2, 3, 0, 2}, {4, 0, 2, 2}};
  for (const auto& s : spans) {
    element->SetTimes(0, Sec(s.Element));
    transition->SetLength(Sec(s.Transition));
    TMediaTime a = -1, b = -1;
    pictures->GetTransitionSpan(&a, &b);
    EXPECT_EQ(a, Sec(s.From)) << s.Element << " " << s.Transition;
    EXPECT_EQ(b, Sec(s.To)) << s.Element << " " << s.Transition;
  }

  // A copy and a saved and read-back element keep pictures and transition.
  transition->SetLength(Sec(1.5));
  TComPtr<ITimelineObj> copy;
  ASSERT_EQ(element->Clone(copy.Put()), S_OK);
  TTempFolder dir("lumivo-pair");
  pm::TSaveContext save(dir.WPath(), true);
  IXMLDocumentPtr document = NewXmlDocument();
  document->SetDocumentElement(document->CreateElement(u"track"));
  // The copy is saved rather than the original, so one read-back at the end proves both Clone and
  // the saving. SaveElement adds its node under the root made above, and LoadElement is handed
  // that first child.
  pm::SaveElement(*pm::ElementOf(copy.Get()), *document->GetDocumentElement(), save);
  pm::TLoadContext load(dir.WPath(), dir.WPath(), false, 0);
  pm::TElementRef read = pm::LoadElement(*document->GetDocumentElement()->GetFirstChild(), load);
  // A plain pointer that holds no reference of its own: `read` must stay in scope for as long as
  // `back` is used.
  ITimelineObj* back = read->Obj();
  TComPtr<ITransitionPictures> backPictures;
  back->QueryInterface(ITransitionPictures::InterfaceId, backPictures.PutVoid());
  ASSERT_TRUE(backPictures);
  backPictures->GetPictures(&first, &second);
  EXPECT_EQ(first, u"/pics/A.jpg");
  EXPECT_EQ(second, u"/pics/B.jpg");
  TComPtr<ITransition> backTransition;
  back->QueryInterface(ITransition::InterfaceId, backTransition.PutVoid());
  WideString id;
  TMediaTime length = 0;
  backTransition->GetTransitionID(&id);
  backTransition->GetLength(&length);
  EXPECT_EQ(id, u"{Iris}");
  EXPECT_EQ(length, Sec(1.5));
  EXPECT_TRUE(load.Missing().empty()) << "preview pictures are no media of the project";

  // It stands on no track.
  TComPtr<ITimeline> show = Make<ITimeline>(TModelModule::EditService, CLSID_Timeline);
  TComPtr<ITrackGroup> main;
  show->GetMainGroup(main.Put());
  TComPtr<ITimelineTrack> track;
  main->GetTrack(0, track.Put());
  // The track comes from a timeline made by class id, without a project. The test asks only for a
  // failure, not for a particular code.
  EXPECT_TRUE(FAILED(track->Add(element.Get())));
}
