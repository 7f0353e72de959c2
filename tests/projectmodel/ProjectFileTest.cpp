// The project document and its file: deterministic saving, moving a
// project, missing media, refused files, imports and backups.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "ModelTestSupport.h"
#include "core/ComMgr.h"
#include "core/WideFileUtils.h"
#include "projectmodel/ModelBase.h"

using namespace pmtest;
using pm::TModelModule;

namespace {

// Each test builds one or more of these: a project with one slideshow, four photos and a caption.
// Members are initialised in the order they are declared: Folder is built from Dir, and File from
// Folder, so Dir must stay first. Photos keeps the paths in track order, so Photos[0] to Photos[2]
// lie below Folder and Photos[3] lies beside it.
struct TProject {
  TTempFolder Dir{"lumivo-model"};
  UnicodeString Folder = Dir.WSub(u"Trip/");
  UnicodeString File = Folder + u"Trip.kvr";
  TComPtr<IProjectDocument> Doc = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
  std::vector<UnicodeString> Photos;

  // Checks here are EXPECT and not ASSERT, because a failed ASSERT returns from the function,
  // which GoogleTest does not allow in a constructor. The constructor saves nothing; a test that
  // needs the project file calls Save itself.
  TProject() {
    WideForceDirectories(Folder + u"Photos");
    EXPECT_EQ(Doc->New(Folder), S_OK);
    TComPtr<ITimelineMgr> manager;
    Doc->GetTimelineMgr(manager.Put());
    TComPtr<ITimeline> show;
    manager->CreateSlideshow(show.Put());
    show->SetName(u"Summer");
    manager->Append(show.Get());
    // With Summer as the only slideshow, index 0 makes it the current one. Slideshow() and several
    // later checks rely on it having this index.
    manager->SetCurrentIndex(0);
    TComPtr<ITrackGroup> main;
    show->GetMainGroup(main.Put());
    TComPtr<ITimelineTrack> track;
    main->GetTrack(0, track.Put());
    for (int i = 0; i < 3; ++i) {
      const UnicodeString path = Folder + u"Photos/p" + IntToStr(i) + u".png";
      // The width grows with the index, giving 64, 65 and 66 pixels, so a photo can be told from
      // its neighbours by size alone. The test for a missing photo relies on p1.png being 65 wide.
      EXPECT_TRUE(MakePicture(path, 64 + i, 48));
      Photos.push_back(path);
      auto photo = Make<IAVMedia>(TModelModule::AVElement, CLSID_PhotoMedia);
      EXPECT_EQ(photo->LoadFile(path), S_OK);
      track->Add(photo.As<ITimelineObj>().Get());
    }
    // One picture outside the project folder, kept by absolute path.
    const UnicodeString outside = Dir.WSub(u"outside.jpg");
    // The picture lies in the temporary folder above Trip/, so moving or deleting the project
    // folder leaves it where it is.
    EXPECT_TRUE(MakePicture(outside, 40, 30));
    Photos.push_back(outside);
    auto photo = Make<IAVMedia>(TModelModule::AVElement, CLSID_PhotoMedia);
    photo->LoadFile(outside);
    track->Add(photo.As<ITimelineObj>().Get());
    track->Relayout(0);
    auto caption = Make<ITimelineObj>(TModelModule::AVElement, CLSID_Subtitle);
    // The text holds a letter outside ASCII, the characters that XML must escape, and a fish that
    // takes two UTF-16 units. Tests that save and reopen this project and compare bytes therefore
    // cover escaping and encoding too.
    caption.As<ISubtitle>()->SetText(u"Über <the> \"sea\" & 🐟");
    TComPtr<ITrackGroup> subtitles;
    show->GetSubtitleGroup(subtitles.Put());
    TComPtr<ITimelineTrack> captions;
    subtitles->GetTrack(0, captions.Put());
    captions->Add(caption.Get());
  }

  // Without an argument it reads the fixture's own document, otherwise the one given. Callers use
  // the result straight away without a null check, so the document must hold at least one
  // slideshow.
  TComPtr<ITimeline> Slideshow(IProjectDocument* doc = nullptr) {
    TComPtr<ITimelineMgr> manager;
    (doc ? doc : Doc.Get())->GetTimelineMgr(manager.Put());
    TComPtr<ITimeline> show;
    manager->GetItem(0, show.Put());
    return show;
  }
  // The count starts at -1, so a call that fails without writing it cannot pass for "nothing is
  // missing".
  Integer Missing(IProjectDocument* doc) {
    Integer count = -1;
    doc->GetMissingFileCount(&count);
    return count;
  }
};

// Whether two files hold the same bytes; on a difference, the first line
// that differs in each.
testing::AssertionResult SameBytes(const UnicodeString& a, const UnicodeString& b) {
  // Both files are read whole before comparing, so a difference in length counts as a difference
  // too.
  const std::string x = ReadBytes(a), y = ReadBytes(b);
  if (x == y) return testing::AssertionSuccess();
  // Counts up to the first differing byte, or to the end of the shorter file if that one is simply
  // the beginning of the other.
  size_t at = 0;
  while (at < x.size() && at < y.size() && x[at] == y[at]) ++at;
  // Cuts out the line around the first difference. For "a\nbc" against "a\nbd" the difference is
  // at 3, the line break before it at 1, so the line begins at 2 and the message shows "bc" and
  // "bd".
  auto line = [at](const std::string& s) {
    // The search back starts one before the difference, so that a line break which is itself the
    // differing byte counts as the end of the line and not as its start.
    const size_t from = s.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t begin = from == std::string::npos ? 0 : from + 1;
    // If no further line break follows, find returns npos and the length stays huge; substr then
    // stops at the end of the text.
    return s.substr(begin, s.find('\n', at) - begin);
  };
  return testing::AssertionFailure() << "\n  " << line(x) << "\n  " << line(y);
}

// Counts the slideshows of any document. As in Missing, -1 stands for a count that was not
// written.
Integer SlideshowCount(IProjectDocument* doc) {
  TComPtr<ITimelineMgr> manager;
  doc->GetTimelineMgr(manager.Put());
  Integer count = -1;
  manager->GetCount(&count);
  return count;
}

}  // namespace

TEST(ProjectFile, TempCopyHasTheBytesOfSaveUntilAnEdit) {
  TProject p;
  ASSERT_EQ(p.Doc->Save(p.File, nullptr), S_OK);
  // The copy goes to the folder above the project. Its bytes can only match the saved file if
  // relative paths are formed from the project's folder and not from the place the copy is written
  // to.
  const UnicodeString copy = p.Dir.WSub(u"TempPrj.tempxdss");
  ASSERT_EQ(p.Doc->SaveTempCopy(copy), S_OK);
  const std::string saved = ReadBytes(p.File);
  EXPECT_EQ(ReadBytes(copy), saved);
  EXPECT_NE(saved.find("Photos/p0.png"), std::string::npos);     // below the folder: relative
  // Photos[3] is outside.jpg. Its path is converted to UTF-8 because the search runs over the raw
  // bytes of the file.
  EXPECT_NE(saved.find(UTF8Encode(p.Photos[3])), std::string::npos);  // elsewhere: absolute

  // A change of name is enough to make the copy differ from the saved file, which is how an
  // unsaved edit can be noticed by comparing bytes.
  p.Slideshow()->SetName(u"Winter");
  ASSERT_EQ(p.Doc->SaveTempCopy(copy), S_OK);
  EXPECT_NE(ReadBytes(copy), saved);
  // Saving again after the edit gives the copy's bytes once more.
  ASSERT_EQ(p.Doc->Save(p.File, nullptr), S_OK);
  // The copy was written before this save and the file after it, so equal bytes show that the
  // output depends on the content and not on the moment or the kind of saving.
  EXPECT_EQ(ReadBytes(p.File), ReadBytes(copy));
}

TEST(ProjectFile, ReopensWhatWasSaved) {
  TProject p;
  // The mode and the tag are set before saving, since the reopened document can only learn them
  // from the file.
  ASSERT_EQ(p.Doc->SetMode(pmAdvanced), S_OK);
  ASSERT_EQ(p.Slideshow().As<ITimelineObj>()->SetTag(u"kept"), S_OK);
  ASSERT_EQ(p.Doc->Save(p.File, nullptr), S_OK);
  // A second document object does the reading, so nothing held in memory by the first can make the
  // checks pass.
  auto reopened = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
  ASSERT_EQ(reopened->Open(p.File, nullptr), S_OK);
  Integer mode = -1;
  reopened->GetMode(&mode);
  EXPECT_EQ(mode, pmAdvanced);
  WideString name;
  p.Slideshow(reopened.Get())->GetName(&name);
  EXPECT_EQ(name, u"Summer");
  WideString tag;
  p.Slideshow(reopened.Get()).As<ITimelineObj>()->GetTag(&tag);
  EXPECT_EQ(tag, u"kept");
  // Reading and writing again changes nothing.
  const UnicodeString again = p.Dir.WSub(u"again.kvr");
  // The byte comparison covers what is not asked for one by one above, such as the photos, their
  // times and the caption with its special characters.
  ASSERT_EQ(reopened->SaveTempCopy(again), S_OK);
  EXPECT_EQ(ReadBytes(again), ReadBytes(p.File));
}

TEST(ProjectFile, MovedProjectFolderFindsItsMedia) {
  TProject p;
  ASSERT_EQ(p.Doc->Save(p.File, nullptr), S_OK);
  const UnicodeString moved = p.Dir.WSub(u"Elsewhere/");
  // The folder itself is renamed, so both paths lose their trailing separator. Everything below it
  // moves along, while outside.jpg stays.
  ASSERT_TRUE(WideMoveFileEx(WideExcludeTrailingBackslash(p.Folder), WideExcludeTrailingBackslash(moved), 0));
  auto doc = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
  ASSERT_EQ(doc->Open(moved + u"Trip.kvr", nullptr), S_OK);
  // Zero covers both ways of storing a path: three photos are found relative to the new folder and
  // the fourth by its unchanged absolute path.
  EXPECT_EQ(p.Missing(doc.Get()), 0);
  TComPtr<ITrackGroup> main;
  p.Slideshow(doc.Get())->GetMainGroup(main.Put());
  TComPtr<ITimelineTrack> track;
  main->GetTrack(0, track.Put());
  TComPtr<ITimelineObj> first;
  track->GetItem(0, first.Put());
  WideString file;
  first.As<IAVMedia>()->GetFileName(&file);
  // The path handed out is absolute and lies below the new folder, although the file was written
  // when the project was still in Trip/.
  EXPECT_EQ(file, moved + u"Photos/p0.png");
  TComPtr<IUnknown> settings;
  doc->GetSettings(settings.Put());
  WideString folder;
  settings.As<IPathSetting>()->GetProjectFolder(&folder);
  // The project folder follows the place the file was opened from and ends with a separator, as
  // moved does.
  EXPECT_EQ(folder, moved);
}

TEST(ProjectFile, MissingPhotoIsReportedAndTheProjectStillOpens) {
  TProject p;
  ASSERT_EQ(p.Doc->Save(p.File, nullptr), S_OK);
  // The photo leaves the project folder and changes its name as well, so neither its recorded path
  // nor a search by name below the project folder can find it.
  ASSERT_TRUE(WideMoveFileEx(p.Photos[1], p.Dir.WSub(u"away.png"), 0));
  auto doc = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
  ASSERT_EQ(doc->Open(p.File, nullptr), S_OK);
  ASSERT_EQ(p.Missing(doc.Get()), 1);
  WideString missing;
  doc->GetMissingFile(0, &missing);
  // The missing file is reported by the full path it had, not by the relative form stored in the
  // project.
  EXPECT_EQ(missing, p.Photos[1]);
  // The photo keeps its place and its recorded size.
  TComPtr<ITrackGroup> main;
  p.Slideshow(doc.Get())->GetMainGroup(main.Put());
  TComPtr<ITimelineTrack> track;
  main->GetTrack(0, track.Put());
  Integer count = 0;
  track->GetCount(&count);
  // Three photos from the project folder and the one outside it: the missing one is still counted.
  EXPECT_EQ(count, 4);
  TComPtr<ITimelineObj> second;
  track->GetItem(1, second.Put());
  Integer width = 0;
  second.As<IPhoto>()->GetWidth(&width);
  // p1.png was made 64 + 1 = 65 pixels wide. The picture is gone, so this number can only come
  // from the project file.
  EXPECT_EQ(width, 65);
}

TEST(ProjectFile, MovedIntoASubfolderIsFoundBySearch) {
  TProject p;
  ASSERT_EQ(p.Doc->Save(p.File, nullptr), S_OK);
  WideForceDirectories(p.Folder + u"Sorted/Deeper");
  // The photo goes two folders down and keeps its file name. This covers a search that goes deeper
  // than the first level of subfolders.
  ASSERT_TRUE(WideMoveFileEx(p.Photos[2], p.Folder + u"Sorted/Deeper/p2.png", 0));
  auto doc = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
  ASSERT_EQ(doc->Open(p.File, nullptr), S_OK);
  EXPECT_EQ(p.Missing(doc.Get()), 0);
}

TEST(ProjectFile, RefusesDamagedForeignAndNewerFilesAndChangesNothing) {
  TProject p;
  ASSERT_EQ(p.Doc->Save(p.File, nullptr), S_OK);
  const std::string good = ReadBytes(p.File);
  auto doc = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
  // The document first holds a good project, so that each refused file has something it could
  // spoil.
  ASSERT_EQ(doc->Open(p.File, nullptr), S_OK);
  const UnicodeString snapshot = p.Dir.WSub(u"snapshot.kvr");
  // Taken before the first refusal; each later state of the document is compared with this copy.
  doc->SaveTempCopy(snapshot);

  std::string newer = good;
  // Both texts are 11 characters long, so the replacement shifts nothing else. The XML
  // declaration's version="1.0" does not match, because a full stop and not a quote follows its 1.
  newer.replace(newer.find("version=\"1\""), 11, "version=\"7\"");
  std::string wrongTime = good;
  // Puts an x in front of the first stop value, which leaves well-formed XML with an attribute
  // that is no longer a number. The refusal must therefore come from reading the value, not from
  // the XML parser.
  wrongTime.replace(wrongTime.find("stop=\""), 6, "stop=\"x");
  const struct {
    const char* Name;
    // A std::string keeps zero bytes. The "not XML" case passes a length of 17 for 16 visible and
    // control characters, so its content ends with the literal's closing zero.
    std::string Bytes;
    // A version the program does not know gets a code of its own, apart from the one for damaged
    // or foreign files.
    HRESULT Result;
  } cases[] = {
      {"truncated", good.substr(0, good.size() / 2), E_PROJECT_FORMAT},
      {"cut before the closing tag", good.substr(0, good.rfind("</LumivoProject>")), E_PROJECT_FORMAT},
      {"foreign XML", "<?xml version=\"1.0\"?><settings><a/></settings>", E_PROJECT_FORMAT},
      {"not XML", std::string("\x89PNG\r\n\x1a\n rubbish", 17), E_PROJECT_FORMAT},
      {"empty", "", E_PROJECT_FORMAT},
      {"unknown version", newer, E_PROJECT_VERSION},
      {"bad number", wrongTime, E_PROJECT_FORMAT},
  };
  // The same document goes through all the cases, so the damage from one refusal would also show
  // in the cases after it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const UnicodeString bad = p.Dir.WSub(u"bad.kvr");
    WriteBytes(bad, c.Bytes);
    EXPECT_EQ(doc->Open(bad, nullptr), c.Result);
    const UnicodeString after = p.Dir.WSub(u"after.kvr");
    ASSERT_EQ(doc->SaveTempCopy(after), S_OK);
    // Comparing the whole saved form catches a half-loaded project: a new slideshow, changed
    // settings or another project folder would alter the bytes.
    EXPECT_EQ(ReadBytes(after), ReadBytes(snapshot));
  }
  // A file that does not exist gives the system's own error, so a caller can tell it from a file
  // that is there but cannot be read as a project.
  EXPECT_EQ(doc->Open(p.Dir.WSub(u"absent.kvr"), nullptr), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

namespace {

// A sink that asks to stop after a number of steps.
class TStopSink : public TComObject<TStopSink, IProgressSink> {
public:
  // The limit is compared with the progress reported to StepProgress; with 1, the first step that
  // reports at least one unit done asks to stop.
  explicit TStopSink(Integer stopAt) : stopAt_(stopAt) {}
  HRESULT BeginProgress(Integer) noexcept override { return S_OK; }
  // S_FALSE is a success code in COM, so SUCCEEDED alone would not notice the request to stop.
  // Using >= keeps the answer the same for every later step.
  HRESULT StepProgress(Integer done) noexcept override { return done >= stopAt_ ? S_FALSE : S_OK; }
  // Keeps the final result so that the test can compare it with what Open returned.
  HRESULT EndProgress(HRESULT result) noexcept override {
    ended = result;
    return S_OK;
  }
  // Starts as S_OK, so E_ABORT can only be found here if EndProgress was called with it.
  HRESULT ended = S_OK;

private:
  Integer stopAt_;
};

}  // namespace

TEST(ProjectFile, CancelledOpenChangesNothing) {
  TProject p;
  ASSERT_EQ(p.Doc->Save(p.File, nullptr), S_OK);
  auto doc = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
  // The document starts as an empty project in another folder. A slideshow taken over from the
  // cancelled file would raise its count from 0 to 1.
  doc->New(p.Dir.WPath() + u"/");
  TComPtr<TStopSink> sink(new TStopSink(1));
  EXPECT_EQ(doc->Open(p.File, sink.Get()), E_ABORT);
  // A cancelled operation must still close its progress, and with the same code that the caller
  // gets.
  EXPECT_EQ(sink->ended, E_ABORT);
  EXPECT_EQ(SlideshowCount(doc.Get()), 0);
}

TEST(ProjectFile, OpenForImportLeavesThisProjectAlone) {
  TProject p;
  ASSERT_EQ(p.Doc->Save(p.File, nullptr), S_OK);
  auto other = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
  // The project to import has a folder of its own, so its file and the importing project's file
  // cannot get in each other's way.
  TTempFolder otherDir{"lumivo-model"};
  other->New(otherDir.WPath() + u"/");
  other->SetMode(pmAdvanced);
  TComPtr<ITimelineMgr> otherShows;
  other->GetTimelineMgr(otherShows.Put());
  for (int i = 0; i < 2; ++i) {
    TComPtr<ITimeline> show;
    otherShows->CreateSlideshow(show.Put());
    otherShows->Append(show.Get());
  }
  const UnicodeString otherFile = otherDir.WSub(u"Other.kvr");
  ASSERT_EQ(other->Save(otherFile, nullptr), S_OK);

  // The saved file serves as the reference: as long as the open project is unchanged, its
  // temporary copy has these bytes.
  const std::string before = ReadBytes(p.File);
  TComPtr<ITimelineMgr> imported;
  Integer mode = -1;
  ASSERT_EQ(p.Doc->OpenForImport(otherFile, nullptr, imported.Put(), &mode), S_OK);
  // The mode of the imported project comes back through the last argument only; the byte
  // comparison below would show it if it leaked into the importing document.
  EXPECT_EQ(mode, pmAdvanced);
  Integer count = 0;
  imported->GetCount(&count);
  EXPECT_EQ(count, 2);
  const UnicodeString check = p.Dir.WSub(u"check.kvr");
  p.Doc->SaveTempCopy(check);
  EXPECT_EQ(ReadBytes(check), before);
  // Only appending an imported slideshow changes this project.
  TComPtr<ITimeline> show;
  // show holds its own reference, so the slideshow outlives its removal from the imported list. It
  // is removed there first and appended afterwards, so that it does not sit in two lists at once.
  imported->GetItem(1, show.Put());
  imported->Delete(1);
  TComPtr<ITimelineMgr> mine;
  p.Doc->GetTimelineMgr(mine.Put());
  EXPECT_EQ(mine->Append(show.Get()), S_OK);
  Integer index = -1;
  show->GetIndex(&index);
  // Summer already has index 0 in this project, so the appended slideshow gets 1.
  EXPECT_EQ(index, 1);
}

TEST(ProjectFile, BackupIsSelfContainedAndItsSizeIsKnown) {
  TProject p;
  ASSERT_EQ(p.Doc->Save(p.File, nullptr), S_OK);
  TProjectBackupInfo info;
  ASSERT_EQ(p.Doc->GetBackupInfo(&info), S_OK);
  // The four photos. The caption is on a track as well but names no file.
  EXPECT_EQ(info.FileCount, 4);
  Int64 media = 0;
  // Adds up the real sizes on disk, so the announced figure is checked against the files and not
  // against the document's own records.
  for (const UnicodeString& photo : p.Photos) media += static_cast<Int64>(ReadBytes(photo).size());
  EXPECT_EQ(info.MediaBytes, media);
  EXPECT_EQ(info.TotalBytes, info.MediaBytes + info.ProjectBytes);
  // Reads the total at byte 32 of the record instead of by name. This pins the layout: adding,
  // removing or resizing a field before TotalBytes fails here even if the check by name still
  // passes.
  EXPECT_EQ(*reinterpret_cast<const Int64*>(reinterpret_cast<const Byte*>(&info) + 32), info.TotalBytes);

  TTempFolder target{"lumivo-model"};
  // The base name of this file also names the media folder beside it, "Trip backup Media".
  const UnicodeString backup = target.WSub(u"Trip backup.kvr");
  ASSERT_EQ(p.Doc->Backup(backup, nullptr), S_OK);
  // Without the originals the backup still has everything.
  WideDeleteFolder(WideExcludeTrailingBackslash(p.Folder), 0, true);
  // outside.jpg lies above the project folder, so deleting that folder did not remove it.
  WideDeleteFile(p.Photos[3]);
  auto doc = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
  ASSERT_EQ(doc->Open(backup, nullptr), S_OK);
  EXPECT_EQ(p.Missing(doc.Get()), 0);
  // The sum starts with the size of the project file and then gains each file of the media folder.
  // As the same project file size is added to the expected value, the check comes down to the
  // copied media matching MediaBytes.
  Int64 written = static_cast<Int64>(ReadBytes(backup).size());
  TWideSearchRec rec;
  // The search returns 0 while it finds something, and it is closed only if it was opened. If the
  // folder is missing, the sum stays short and the check below fails.
  if (WideFindFirst(target.WSub(u"Trip backup Media/*"), 0, rec) == 0) {
    do written += rec.Size;
    while (WideFindNext(rec) == 0);
    WideFindClose(rec);
  }
  EXPECT_EQ(written, info.MediaBytes + static_cast<Int64>(ReadBytes(backup).size()));
  // The original project's own path did not change.
  TComPtr<IUnknown> settings;
  p.Doc->GetSettings(settings.Put());
  WideString name;
  settings.As<IPathSetting>()->GetProjectName(&name);
  // Unlike saving under a new name, a backup leaves the open document attached to its original;
  // otherwise the name would now be "Trip backup".
  EXPECT_EQ(name, u"Trip");
}

TEST(ProjectFile, KeepsMenuPagesAndSettings) {
  TProject p;
  TComPtr<IDVDMenuMgr> menus;
  p.Doc->GetDVDMenuMgr(menus.Put());
  menus->SetTemplatePath(u"/opt/menus/Blue");
  menus->SetMenuSize(720, 576);
  // The page gets one frame, one button and one text, a different kind of object each, and is
  // committed before the menu manager receives it.
  auto page = Make<IMenuPage>(TModelModule::MenuVideo, CLSID_MenuPage);
  auto frame = Make<IMenuFrameObject>(TModelModule::MenuVideo, CLSID_MenuFrame);
  frame->SetRect(10, 20, 110, 100);
  frame->SetSlideshowIndex(0);
  auto button = Make<IMenuButtonObject>(TModelModule::MenuVideo, CLSID_MenuButton);
  button->SetKind(3);
  button->SetRect(600, 500, 640, 530);
  auto text = Make<ITimelineObj>(TModelModule::AVElement, CLSID_MenuText);
  text.As<ISubtitle>()->SetText(u"Summer");
  // The text kind is set through a second interface of the same object, so it needs its own check
  // after reopening.
  text.As<IMenuText>()->SetTextKind(1);
  auto pageObject = page.As<IMenuPageObject>();
  pageObject->AddFrame(frame.Get());
  pageObject->AddButton(button.Get());
  pageObject->AddText(text.Get());
  pageObject->Commit();
  ASSERT_EQ(menus->AddPage(page.Get()), S_OK);
  TComPtr<IUnknown> settings;
  p.Doc->GetSettings(settings.Put());
  settings.As<IDVDSetting>()->SetVolumeLabel(u"TRIP");
  // Two bytes at separate places in an otherwise zero record are enough to show a shift, a swap or
  // a cut when the record comes back.
  Byte record[EncodeFormatRecordSize] = {};
  record[20] = 0x40;
  record[32] = 2;
  settings.As<IEncodeFormatSetting>()->SetEncodeFormat(record);
  ASSERT_EQ(p.Doc->Save(p.File, nullptr), S_OK);

  auto doc = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
  ASSERT_EQ(doc->Open(p.File, nullptr), S_OK);
  TComPtr<IDVDMenuMgr> reopened;
  doc->GetDVDMenuMgr(reopened.Put());
  WideString templ;
  reopened->GetTemplatePath(&templ);
  EXPECT_EQ(templ, u"/opt/menus/Blue");
  TComPtr<IMenuPage> first;
  // ASSERT is used because first is dereferenced next; without a page the test has to stop here.
  ASSERT_EQ(reopened->GetItem(0, first.Put()), S_OK);
  Integer areas = 0;
  first->GetHotAreaCount(&areas);
  // The frame and the button give one hot area each, the text none.
  ASSERT_EQ(areas, 2);
  THotFocus area;
  TComPtr<IUnknown> reference;
  // Index 1 is the button: areas come in the order frame, then button. Kind 3 and the right edge
  // 640 are the button's values, where the frame's right edge would be 110.
  first->GetHotArea(1, &area, reference.Put());
  EXPECT_EQ(area.Kind, 3);
  EXPECT_EQ(area.Right, 640);
  TComPtr<ITimelineObj> title;
  first.As<IMenuPageObject>()->GetText(0, title.Put());
  Integer kind = -1;
  title.As<IMenuText>()->GetTextKind(&kind);
  EXPECT_EQ(kind, 1);
  TComPtr<IUnknown> loaded;
  doc->GetSettings(loaded.Put());
  WideString label;
  loaded.As<IDVDSetting>()->GetVolumeLabel(&label);
  EXPECT_EQ(label, u"TRIP");
  Byte back[EncodeFormatRecordSize] = {};
  loaded.As<IEncodeFormatSetting>()->GetEncodeFormat(back);
  // The buffer starts as zeros, so the two marked bytes can only match if they came from the file.
  EXPECT_EQ(0, std::memcmp(back, record, sizeof back));
}

// A menu page's background and a frame may show a range of a slideshow of
// the project; the file keeps which one, and the reopened page shows the
// reopened slideshow.
TEST(ProjectFile, MenuKeepsTheSlideshowsItShows) {
  TProject p;
  TComPtr<IDVDMenuMgr> menus;
  p.Doc->GetDVDMenuMgr(menus.Put());
  auto page = Make<IMenuPage>(TModelModule::MenuVideo, CLSID_MenuPage);
  auto show = p.Slideshow().As<ITimelineObj>();
  // The background shows seconds 1 to 3 and the frame below shows 2 to 4. The ranges differ so
  // that a mix-up between the two would be noticed.
  ASSERT_EQ(page->SetMenuBackground(show.Get(), Sec(1), Sec(3)), S_OK);
  auto frame = Make<IMenuFrameObject>(TModelModule::MenuVideo, CLSID_MenuFrame);
  frame->SetRect(10, 20, 110, 100);
  ASSERT_EQ(frame->SetContent(show.Get(), Sec(2), Sec(4)), S_OK);
  page.As<IMenuPageObject>()->AddFrame(frame.Get());
  page.As<IMenuPageObject>()->Commit();
  ASSERT_EQ(menus->AddPage(page.Get()), S_OK);
  // Anything else that is not an element is refused.
  TComPtr<ITrackGroup> group;
  p.Slideshow()->GetMainGroup(group.Put());
  TComPtr<ITimelineTrack> track;
  group->GetTrack(0, track.Put());
  // Makes sure that the track does offer the element interface. The refusal that follows is then
  // about the kind of object and not about a null pointer.
  ASSERT_TRUE(track.As<ITimelineObj>());
  // The refused call comes after the valid one and before the save, so the background found after
  // reopening also shows that a refusal leaves the earlier setting in place.
  EXPECT_EQ(page->SetMenuBackground(track.As<ITimelineObj>().Get(), 0, 0), E_INVALIDARG);
  ASSERT_EQ(p.Doc->Save(p.File, nullptr), S_OK);

  auto doc = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
  ASSERT_EQ(doc->Open(p.File, nullptr), S_OK);
  TComPtr<IDVDMenuMgr> reopened;
  doc->GetDVDMenuMgr(reopened.Put());
  TComPtr<IMenuPage> first;
  ASSERT_EQ(reopened->GetItem(0, first.Put()), S_OK);
  // Taken from the reopened document: the menu must point to that document's slideshow, not to the
  // one in the document that was saved.
  const TComPtr<ITimeline> expected = p.Slideshow(doc.Get());
  TComPtr<ITimelineObj> background;
  TMediaTime start = 0, stop = 0;
  ASSERT_EQ(first->GetMenuBackground(background.Put(), &start, &stop), S_OK);
  ASSERT_TRUE(background);
  // Both sides are pointers to the same interface, so equality means the very same object. A
  // second copy of the slideshow with equal content would fail.
  EXPECT_TRUE(background.As<ITimeline>().Get() == expected.Get());
  EXPECT_EQ(start, Sec(1));
  EXPECT_EQ(stop, Sec(3));
  TComPtr<IMenuFrameObject> loadedFrame;
  ASSERT_EQ(first.As<IMenuPageObject>()->GetFrame(0, loadedFrame.Put()), S_OK);
  TComPtr<ITimelineObj> content;
  // start and stop still hold 1 and 3 seconds from the background, so the expected 2 and 4 must
  // have been written by this call.
  ASSERT_EQ(loadedFrame->GetContent(content.Put(), &start, &stop), S_OK);
  ASSERT_TRUE(content);
  EXPECT_TRUE(content.As<ITimeline>().Get() == expected.Get());
  EXPECT_EQ(start, Sec(2));
  EXPECT_EQ(stop, Sec(4));
}

TEST(ProjectFile, MissingStyleIsReportedAndKeepsItsPhotos) {
  TProject p;
  TTempFolder resources{"lumivo-model"};
  const UnicodeString styleFile = resources.WSub(u"Waves.swf");
  // The style has three slots, the second of them running from 3 to 6. The test fills only two, so
  // the number of slots and the number of photos can be told apart later.
  WriteStyleFile(styleFile, 9, {{0, 3}, {3, 6}, {6, 9}});
  auto style = Make<IFlashSprite>(TModelModule::AVElement, CLSID_FlashSprite);
  ASSERT_EQ(style->Load(styleFile), S_OK);
  for (int i = 0; i < 2; ++i) {
    auto photo = Make<IAVMedia>(TModelModule::AVElement, CLSID_PhotoMedia);
    photo->LoadFile(p.Photos[static_cast<size_t>(i)]);
    style->AddPhoto(photo.As<ITimelineObj>().Get());
  }
  TComPtr<ITrackGroup> main;
  p.Slideshow()->GetMainGroup(main.Put());
  TComPtr<ITimelineTrack> track;
  main->GetTrack(0, track.Put());
  // Removes the fixture's four loose photos. The style is then the only object on the main track,
  // which is why no arranging is asked for below.
  track->Clear();
  track->Add(style.As<ITimelineObj>().Get());
  ASSERT_EQ(p.Doc->Save(p.File, nullptr), S_OK);

  auto doc = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
  ASSERT_EQ(doc->Open(p.File, nullptr), S_OK);
  Integer status = -1;
  doc->GetLoadStatus(&status);
  EXPECT_EQ(status, lsOK);
  // Starts as true, so the expected false has to be written by the call.
  WordBool arrange = WordTrue;
  doc->GetAutoArrangeStyles(&arrange);
  EXPECT_EQ(arrange, WordFalse);

  WideDeleteFile(styleFile);
  // The same document opens the same file again, so the status must be worked out anew on each
  // opening and not kept from the earlier success.
  ASSERT_EQ(doc->Open(p.File, nullptr), S_OK);
  doc->GetLoadStatus(&status);
  EXPECT_EQ(status, lsStyleMissing);
  TComPtr<ITrackGroup> reopenedMain;
  p.Slideshow(doc.Get())->GetMainGroup(reopenedMain.Put());
  TComPtr<ITimelineTrack> reopenedTrack;
  reopenedMain->GetTrack(0, reopenedTrack.Put());
  TComPtr<ITimelineObj> reopened;
  reopenedTrack->GetItem(0, reopened.Put());
  Integer slots = 0, photos = 0;
  reopened.As<IFlashSprite>()->GetSlotCount(&slots);
  reopened.As<IFlashSprite>()->GetPhotoCount(&photos);
  // The style file is gone, so the slots and their times must come from the project file.
  EXPECT_EQ(slots, 3);
  EXPECT_EQ(photos, 2);
  TMediaTime start = 0, stop = 0;
  reopened.As<IFlashSprite>()->GetSlotTime(1, &start, &stop);
  // Slot 1 is the second one, written as 3 to 6, so it ends at 6 seconds.
  EXPECT_EQ(stop, Sec(6));
}

namespace {

// Gives the first page of a document's menu. Callers use the result without a null check, so it
// suits only documents that have a page.
TComPtr<IMenuPage> MenuPage(IProjectDocument* doc) {
  TComPtr<IDVDMenuMgr> manager;
  doc->GetDVDMenuMgr(manager.Put());
  TComPtr<IMenuPage> first;
  manager->GetItem(0, first.Put());
  return first;
}

// Returns an empty path for a missing element instead of failing, which lets the calling test
// report the case by name. An element that is there must be a media element, as the interface is
// used unchecked.
WideString FileOf(const TComPtr<ITimelineObj>& element) {
  WideString path;
  if (element) element.As<IAVMedia>()->GetFileName(&path);
  return path;
}

}  // namespace

// Every place of a project that names a file of the user's: the backup holds
// a copy of each, and the reopened backup reads nothing but those copies.
TEST(ProjectFile, BackupCopiesEveryFileTheProjectShows) {
  TProject p;
  TTempFolder elsewhere{"lumivo-model"};
  // Each call in this test uses a different name, so every reference has a file of its own. The
  // count below can then be exact, and no copy needs a changed name.
  auto picture = [&](const char* name) {
    const UnicodeString path = elsewhere.WSub(name);
    // The lambda returns a value, so an ASSERT, which returns nothing on failure, would not
    // compile here.
    EXPECT_TRUE(MakePicture(path, 32, 24));
    return path;
  };
  auto photo = [&](const char* name) {
    auto element = Make<IAVMedia>(TModelModule::AVElement, CLSID_PhotoMedia);
    EXPECT_EQ(element->LoadFile(picture(name)), S_OK);
    return element.As<ITimelineObj>();
  };
  const UnicodeString tune = elsewhere.WSub(u"tune.wav");
  ASSERT_TRUE(MakeMediaFile(tune, 1, false, true).Ok);

  TComPtr<ITimeline> show = p.Slideshow();
  ASSERT_EQ(show->SetBackgroundPicture(picture("background.png")), S_OK);
  show.As<IMediaMode>()->SetMode(1);
  show.As<IMediaMode>()->SetPath(picture("cover.png"));
  auto intro = Make<IIntroCredit>(TModelModule::EditService, CLSID_IntroCredit);
  ASSERT_EQ(intro->LoadBackgroundImage(picture("intro.png")), S_OK);
  intro.As<IMediaMode>()->SetMode(1);
  intro.As<IMediaMode>()->SetPath(picture("intro cover.png"));
  ASSERT_EQ(show->SetIntro(intro.Get()), S_OK);

  auto page = Make<IMenuPage>(TModelModule::MenuVideo, CLSID_MenuPage);
  // The element comes from the photo lambda and is held by the page after this line; the test
  // keeps no pointer of its own and reads it back through the page.
  ASSERT_EQ(page->SetMenuBackground(photo("menu background.png").Get(), 0, 0), S_OK);
  auto music = Make<IAVMedia>(TModelModule::AVElement, CLSID_AudioMedia);
  ASSERT_EQ(music->LoadFile(tune), S_OK);
  ASSERT_EQ(page->SetMenuMusic(music.As<ITimelineObj>().Get()), S_OK);
  auto frame = Make<IMenuFrameObject>(TModelModule::MenuVideo, CLSID_MenuFrame);
  frame->SetPicturePath(picture("frame.png"));
  ASSERT_EQ(frame->SetContent(photo("frame photo.png").Get(), 0, 0), S_OK);
  auto button = Make<IMenuButtonObject>(TModelModule::MenuVideo, CLSID_MenuButton);
  button->SetPicturePath(picture("button.png"));
  page.As<IMenuPageObject>()->AddFrame(frame.Get());
  page.As<IMenuPageObject>()->AddButton(button.Get());
  page.As<IMenuPageObject>()->Commit();
  TComPtr<IDVDMenuMgr> menus;
  p.Doc->GetDVDMenuMgr(menus.Put());
  ASSERT_EQ(menus->AddPage(page.Get()), S_OK);

  // Where each file is named, read from a document.
  using TRead = WideString (*)(TProject&, IProjectDocument*);
  // Each entry pairs a name for the failure message with a reader that captures nothing and so
  // converts to a plain function pointer. The same reader runs on the original and on the reopened
  // backup. A new place that can name a file needs an entry here as well as a file set above, or
  // the count will not match.
  const struct {
    const char* Name;
    TRead Read;
  } references[] = {
      {"slideshow background",
       [](TProject& p, IProjectDocument* doc) {
         WideString path;
         p.Slideshow(doc)->GetBackgroundPicture(&path);
         return path;
       }},
      {"slideshow cover",
       [](TProject& p, IProjectDocument* doc) {
         WideString path;
         p.Slideshow(doc).As<IMediaMode>()->GetPath(&path);
         return path;
       }},
      {"intro background",
       [](TProject& p, IProjectDocument* doc) {
         TComPtr<IIntroCredit> title;
         p.Slideshow(doc)->GetIntro(title.Put());
         WideString path;
         // If the intro was lost, the path stays empty and the check of the path fails under this
         // entry's name, where a null pointer would end the whole run.
         if (title) title->GetFile(&path);
         return path;
       }},
      {"intro cover",
       [](TProject& p, IProjectDocument* doc) {
         TComPtr<IIntroCredit> title;
         p.Slideshow(doc)->GetIntro(title.Put());
         WideString path;
         if (title) title.As<IMediaMode>()->GetPath(&path);
         return path;
       }},
      {"menu background",
       [](TProject&, IProjectDocument* doc) {
         TComPtr<ITimelineObj> element;
         TMediaTime start = 0, stop = 0;
         MenuPage(doc)->GetMenuBackground(element.Put(), &start, &stop);
         return FileOf(element);
       }},
      {"menu music",
       [](TProject&, IProjectDocument* doc) {
         TComPtr<ITimelineObj> element;
         MenuPage(doc)->GetMenuMusic(element.Put());
         return FileOf(element);
       }},
      {"frame picture",
       [](TProject&, IProjectDocument* doc) {
         TComPtr<IMenuFrameObject> frame;
         MenuPage(doc).As<IMenuPageObject>()->GetFrame(0, frame.Put());
         WideString path;
         frame->GetPicturePath(&path);
         return path;
       }},
      {"frame photo",
       [](TProject&, IProjectDocument* doc) {
         TComPtr<IMenuFrameObject> frame;
         MenuPage(doc).As<IMenuPageObject>()->GetFrame(0, frame.Put());
         TComPtr<ITimelineObj> element;
         TMediaTime start = 0, stop = 0;
         frame->GetContent(element.Put(), &start, &stop);
         return FileOf(element);
       }},
      {"button picture",
       [](TProject&, IProjectDocument* doc) {
         TComPtr<IMenuButtonObject> button;
         MenuPage(doc).As<IMenuPageObject>()->GetButton(0, button.Put());
         WideString path;
         button->GetPicturePath(&path);
         return path;
       }},
  };

  TProjectBackupInfo info;
  ASSERT_EQ(p.Doc->GetBackupInfo(&info), S_OK);
  // Four photos of the fixture and one file for each of the nine entries make 13. A place the
  // backup overlooks lowers its count, and one it counts twice raises it.
  EXPECT_EQ(info.FileCount, static_cast<Integer>(p.Photos.size() + std::size(references)));
  EXPECT_EQ(info.MissingCount, 0);
  TTempFolder target{"lumivo-model"};
  const UnicodeString backup = target.WSub(u"Trip backup.kvr");
  ASSERT_EQ(p.Doc->Backup(backup, nullptr), S_OK);
  // The backup names no file of the originals' folders.
  const std::string bytes = ReadBytes(backup);
  EXPECT_EQ(bytes.find(elsewhere.Path()), std::string::npos);
  // The fixture's folder holds the project folder and outside.jpg, so this one search rules out
  // old photo paths as well as a record of the old project folder.
  EXPECT_EQ(bytes.find(p.Dir.Path()), std::string::npos);

  auto doc = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
  ASSERT_EQ(doc->Open(backup, nullptr), S_OK);
  EXPECT_EQ(p.Missing(doc.Get()), 0);
  const UnicodeString copies = target.WSub(u"Trip backup Media/");
  for (const auto& reference : references) {
    SCOPED_TRACE(reference.Name);
    const WideString original = reference.Read(p, p.Doc.Get());
    // Read after the backup was made, so it also shows that the open project still refers to the
    // originals and not to the copies.
    ASSERT_TRUE(original.starts_with(elsewhere.WPath())) << UTF8Encode(original);
    const WideString copy = reference.Read(p, doc.Get());
    // The copies lie side by side in one media folder under their own file names.
    EXPECT_EQ(copy, copies + WideExtractFileName(original));
    EXPECT_EQ(ReadBytes(copy), ReadBytes(original));
  }
}

// A project moved or renamed by the user reads as its file: the copy the
// program compares with the file has the file's bytes, so nobody is asked to
// save what did not change. Saving records the new place.
TEST(ProjectFile, MovedProjectOpensUnchanged) {
  const struct {
    const char* Name;
    // For a folder the whole project moves; for a file only the project file does, and the media
    // stay in Trip/.
    const char* From;  // below the fixture's folder
    const char* To;
  } moves[] = {
      {"folder moved", "Trip", "Elsewhere"},
      {"file moved without its media", "Trip/Trip.kvr", "Apart/Trip.kvr"},
      {"file renamed", "Trip/Trip.kvr", "Trip/Holiday.kvr"},
  };
  for (const auto& move : moves) {
    SCOPED_TRACE(move.Name);
    // A new fixture for each move, since the previous round has changed its folder and saved over
    // its file.
    TProject p;
    ASSERT_EQ(p.Doc->Save(p.File, nullptr), S_OK);
    const UnicodeString to = p.Dir.WSub(move.To);
    // Creates Apart/ for the second case. In the other cases the parent folder exists already.
    WideForceDirectories(WideExtractFileDir(to));
    ASSERT_TRUE(WideMoveFileEx(p.Dir.WSub(move.From), to, 0));
    // For "Elsewhere" the target is a folder and not a file, so the project file is looked for
    // inside it; in the other cases the target is the project file itself.
    const UnicodeString file = WideFileExists(to) ? to : to + u"/Trip.kvr";

    auto doc = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
    ASSERT_EQ(doc->Open(file, nullptr), S_OK);
    // In the second case there is no Photos folder beside the file, so the photos can only be
    // found through what the file records of its former place.
    EXPECT_EQ(p.Missing(doc.Get()), 0);
    TComPtr<IUnknown> settings;
    doc->GetSettings(settings.Put());
    WideString folder, name;
    settings.As<IPathSetting>()->GetProjectFolder(&folder);
    settings.As<IPathSetting>()->GetProjectName(&name);
    // The folder ends with a separator and the name has no extension, so the parts join to the
    // full path. For the renamed file the name is Holiday, although the file was saved as Trip.
    EXPECT_EQ(folder + name + u".kvr", file);
    const UnicodeString copy = p.Dir.WSub(u"TempPrj.tempxdss");
    ASSERT_EQ(doc->SaveTempCopy(copy), S_OK);
    // The document already reports its new place, yet the copy must still carry what the file on
    // disk says.
    EXPECT_TRUE(SameBytes(copy, file));
    // A backup copy saved beside it (auto save) does not make it look changed.
    ASSERT_EQ(doc->Save(folder + name + u".bak", nullptr), S_OK);
    // The copy is written again after the .bak file was saved; it must still match the project
    // file, whose recorded place is the old one.
    ASSERT_EQ(doc->SaveTempCopy(copy), S_OK);
    EXPECT_TRUE(SameBytes(copy, file));

    // Saved where it is now, it reads as the new file and opens from there.
    ASSERT_EQ(doc->Save(file, nullptr), S_OK);
    ASSERT_EQ(doc->SaveTempCopy(copy), S_OK);
    EXPECT_TRUE(SameBytes(copy, file));
    // The saved file now names the folder it lies in. For a moved project this is the difference
    // from the bytes compared before.
    EXPECT_NE(ReadBytes(file).find(UTF8Encode(folder)), std::string::npos);
    auto again = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
    ASSERT_EQ(again->Open(file, nullptr), S_OK);
    EXPECT_EQ(p.Missing(again.Get()), 0);
    ASSERT_EQ(again->SaveTempCopy(copy), S_OK);
    EXPECT_TRUE(SameBytes(copy, file));
  }
}

// What OpenForImport reports of missing media and of styles to arrange is
// about the project it opened, not the one opened before.
TEST(ProjectFile, ImportReportsOnTheImportedProject) {
  TProject loose;  // photos outside styles on its main track, one of them gone
  ASSERT_EQ(loose.Doc->Save(loose.File, nullptr), S_OK);
  // Deleted after saving, so the file still names the photo.
  ASSERT_TRUE(WideDeleteFile(loose.Photos[1]));
  TProject tidy;  // nothing on its main track, nothing missing
  TComPtr<ITrackGroup> main;
  tidy.Slideshow()->GetMainGroup(main.Put());
  TComPtr<ITimelineTrack> track;
  main->GetTrack(0, track.Put());
  // Takes away the four photos before the save, and with them everything that could be missing or
  // need arranging.
  track->Clear();
  ASSERT_EQ(tidy.Doc->Save(tidy.File, nullptr), S_OK);

  const struct {
    const char* Name;
    // References to the two fixtures above, which outlive the table; each fixture serves once as
    // the opened and once as the imported project.
    const TProject& Opened;
    const TProject& Imported;
    Integer Missing;
    WordBool Arrange;
  } cases[] = {
      {"a tidy project imports a loose one", tidy, loose, 1, WordTrue},
      {"a loose project imports a tidy one", loose, tidy, 0, WordFalse},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
    // The project opened first has the opposite state to the imported one. An answer left over
    // from it would be wrong in both cases: 0 in place of 1, or 1 in place of 0.
    ASSERT_EQ(doc->Open(c.Opened.File, nullptr), S_OK);
    TComPtr<ITimelineMgr> imported;
    Integer mode = -1;
    ASSERT_EQ(doc->OpenForImport(c.Imported.File, nullptr, imported.Put(), &mode), S_OK);
    Integer missing = -1;
    doc->GetMissingFileCount(&missing);
    ASSERT_EQ(missing, c.Missing);
    if (missing == 1) {
      WideString path;
      doc->GetMissingFile(0, &path);
      // The photo is reported with its place in the project it was imported from.
      EXPECT_EQ(path, loose.Photos[1]);
    }
    WordBool arrange = 1;
    doc->GetAutoArrangeStyles(&arrange);
    EXPECT_EQ(arrange, c.Arrange);
  }
}

// Photos outside styles are to be arranged into styles whenever the project
// is in the standard mode, also when it has just been switched to it.
TEST(ProjectFile, StandardModeAsksForStylesWhenPhotosAreLoose) {
  TProject p;
  TComPtr<ITrackGroup> main;
  p.Slideshow()->GetMainGroup(main.Put());
  TComPtr<ITimelineTrack> track;
  main->GetTrack(0, track.Put());
  // The steps run in this order on one document, each starting from the state the last one left.
  // The step that clears the track must stay last, because nothing puts the photos back.
  const struct {
    const char* Name;
    bool Clear;
    Integer Mode;
    WordBool Arrange;
  } steps[] = {
      {"advanced: never", false, pmAdvanced, WordFalse},
      {"back to standard with photos", false, pmStandard, WordTrue},
      {"advanced again", false, pmAdvanced, WordFalse},
      {"standard with an empty main track", true, pmStandard, WordFalse},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Name);
    // Cleared before the mode is set, so the switch to standard already meets an empty track.
    if (step.Clear) track->Clear();
    ASSERT_EQ(p.Doc->SetMode(step.Mode), S_OK);
    WordBool arrange = 1;
    // No file is opened or saved in this test, so the answer has to follow the mode and the track
    // of the open document.
    p.Doc->GetAutoArrangeStyles(&arrange);
    EXPECT_EQ(arrange, step.Arrange);
  }
}

// A project begun untitled keeps its working files (thumbnails, the cover,
// working pictures, edited and turned copies) in the Temp and Rotated
// folders of the untitled folder, which the next start empties. Saved as a
// project file elsewhere, it takes them along: copies below its own folder,
// the references in the file and in the open project pointing to them, a
// file of that name already there left alone; saving again copies nothing.
TEST(ProjectFile, ASavedProjectTakesItsWorkingFilesAlong) {
  TTempFolder dir{"lumivo-scratch"};
  // The project begins in this folder and is later saved into the one below, which is not related
  // to it.
  const UnicodeString untitled = dir.WSub(u"Projects/Project/");
  const UnicodeString trip = dir.WSub(u"Trips/Trip/");
  auto doc = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
  ASSERT_EQ(doc->New(untitled), S_OK);
  TComPtr<ITimelineMgr> manager;
  doc->GetTimelineMgr(manager.Put());
  TComPtr<ITimeline> show;
  manager->CreateSlideshow(show.Put());
  manager->Append(show.Get());
  TComPtr<ITrackGroup> main;
  show->GetMainGroup(main.Put());
  TComPtr<ITimelineTrack> track;
  main->GetTrack(0, track.Put());
  std::vector<TComPtr<IPhoto>> photos;
  for (int i = 0; i < 3; ++i) {
    // The photos themselves lie outside both project folders. They are the user's own files and
    // not working files.
    const UnicodeString path = dir.WSub(u"Pictures/p" + IntToStr(i) + u".png");
    WideForceDirectories(dir.WSub(u"Pictures"));
    ASSERT_TRUE(MakePicture(path, 64, 48));
    auto photo = Make<IAVMedia>(TModelModule::AVElement, CLSID_PhotoMedia);
    ASSERT_EQ(photo->LoadFile(path), S_OK);
    track->Add(photo.As<ITimelineObj>().Get());
    photos.push_back(photo.As<IPhoto>());
  }
  // Makes a small picture below the untitled folder and creates its Temp or Rotated folder if
  // needed.
  auto scratch = [&](const char16_t* name) {
    const UnicodeString path = untitled + name;
    WideForceDirectories(WideExtractFilePath(path));
    EXPECT_TRUE(MakePicture(path, 32, 24));
    return path;
  };
  const UnicodeString turned = scratch(u"Rotated/turned.jpg");
  const UnicodeString working = scratch(u"Temp/working.jpg");
  const UnicodeString thumb = scratch(u"Temp/thumb.jpg");
  const UnicodeString cover = scratch(u"Temp/cover.jpg");
  // The four working files reach the project in four different ways: as an edited copy, a working
  // picture, a photo's thumbnail and the slideshow's cover. Each is a separate reference that the
  // save has to redirect.
  ASSERT_EQ(photos[0]->SetImagePath(turned), S_OK);
  ASSERT_EQ(photos[1]->UsePicture(working), S_OK);
  ASSERT_EQ(photos[2].As<IThumbnailImage>()->SetThumbnailPath(thumb), S_OK);
  ASSERT_EQ(show->SetThumbnailPath(cover), S_OK);
  // A file of the new folder's own with the name of one of them.
  WideForceDirectories(trip + u"Temp");
  // At 8 by 8 pixels it differs from the 32 by 24 thumbnail of the same name, so overwriting it
  // would change its bytes.
  ASSERT_TRUE(MakePicture(trip + u"Temp/thumb.jpg", 8, 8));
  const std::string own = ReadBytes(trip + u"Temp/thumb.jpg");

  ASSERT_EQ(doc->Save(trip + u"Trip.kvr", nullptr), S_OK);
  EXPECT_EQ(ReadBytes(trip + u"Temp/thumb.jpg"), own);
  const std::string saved = ReadBytes(trip + u"Trip.kvr");
  // The file must not contain the untitled folder anywhere, neither in a reference nor as the
  // project's folder. On failure the whole file is printed.
  EXPECT_EQ(saved.find(UTF8Encode(untitled)), std::string::npos) << saved;
  // The open project uses the copies from now on.
  WideString path;
  photos[0]->GetImagePath(&path);
  EXPECT_EQ(path, trip + u"Rotated/turned.jpg");
  photos[1]->GetSourcePicture(&path);
  EXPECT_EQ(path, trip + u"Temp/working.jpg");
  photos[2].As<IThumbnailImage>()->GetThumbnailPath(&path);
  // thumb.jpg was taken in the new folder, so the copy got a number before its extension, and the
  // reference follows the new name.
  EXPECT_EQ(path, trip + u"Temp/thumb (2).jpg");
  show->GetThumbnailPath(&path);
  // No other cover.jpg was there, so this copy keeps its name.
  EXPECT_EQ(path, trip + u"Temp/cover.jpg");
  // Saving again into its folder copies nothing more.
  ASSERT_EQ(doc->Save(trip + u"Trip.kvr", nullptr), S_OK);
  EXPECT_EQ(ReadBytes(trip + u"Trip.kvr"), saved);
  // A second copy of the cover would have to get this name, because cover.jpg exists since the
  // first save.
  EXPECT_FALSE(WideFileExists(trip + u"Temp/cover (2).jpg"));

  // The next start empties the untitled folder; the project opens whole.
  std::filesystem::remove_all(UTF8Encode(untitled));
  auto reopened = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
  ASSERT_EQ(reopened->Open(trip + u"Trip.kvr", nullptr), S_OK);
  Integer missing = -1;
  reopened->GetMissingFileCount(&missing);
  // The untitled folder is gone by now, so nothing in the file may still depend on it.
  EXPECT_EQ(missing, 0);
  TComPtr<ITimelineMgr> again;
  reopened->GetTimelineMgr(again.Put());
  TComPtr<ITimeline> againShow;
  again->GetItem(0, againShow.Put());
  againShow->GetThumbnailPath(&path);
  EXPECT_EQ(path, trip + u"Temp/cover.jpg");
  // The path alone could be right without a file behind it, so its existence is checked as well.
  EXPECT_TRUE(WideFileExists(path));
  TComPtr<ITrackGroup> againMain;
  againShow->GetMainGroup(againMain.Put());
  TComPtr<ITimelineTrack> againTrack;
  againMain->GetTrack(0, againTrack.Put());
  TComPtr<ITimelineObj> first;
  againTrack->GetItem(0, first.Put());
  first.As<IPhoto>()->GetImagePath(&path);
  EXPECT_EQ(path, trip + u"Rotated/turned.jpg");
  EXPECT_TRUE(WideFileExists(path));
}

// A photo whose working picture or edited copy is gone is drawn from its
// own file: its thumbnail is written, not refused.
TEST(ProjectFile, APhotoWithoutItsWorkingPictureIsDrawnFromItsFile) {
  TTempFolder dir{"lumivo-working"};
  const UnicodeString file = dir.WSub(u"p.png");
  ASSERT_TRUE(MakePicture(file, 64, 48));
  // Runs once with a working picture and once with an edited copy; each round has a new photo
  // object, so no setting carries over.
  for (bool edited : {false, true}) {
    SCOPED_TRACE(edited);
    auto photo = Make<IAVMedia>(TModelModule::AVElement, CLSID_PhotoMedia);
    ASSERT_EQ(photo->LoadFile(file), S_OK);
    const UnicodeString copy = dir.WSub(u"Temp/copy.jpg");
    WideForceDirectories(dir.WSub(u"Temp"));
    ASSERT_TRUE(MakePicture(copy, 64, 48));
    if (edited) ASSERT_EQ(photo.As<IPhoto>()->SetImagePath(copy), S_OK);
    else ASSERT_EQ(photo.As<IPhoto>()->UsePicture(copy), S_OK);
    // The file must exist while the photo takes it over and is deleted only afterwards. The photo
    // is left with a reference that leads nowhere.
    ASSERT_TRUE(WideDeleteFile(copy));
    const UnicodeString thumb = dir.WSub(u"thumb.jpg");
    EXPECT_EQ(photo.As<IThumbnailImage>()->WriteThumbnail(thumb, 120, 90, 0, 1), S_OK);
    EXPECT_TRUE(WideFileExists(thumb));
    // Without this the second round could find the thumbnail of the first and pass without writing
    // one.
    WideDeleteFile(thumb);
  }
}

// A photo that is not there keeps the size and time its project recorded:
// opening does not change the project, and a save keeps them for the
// relink.
TEST(ProjectFile, AMissingPhotoKeepsItsRecord) {
  TProject p;
  ASSERT_EQ(p.Doc->Save(p.File, nullptr), S_OK);
  const std::string saved = ReadBytes(p.File);
  // Moved out of the project folder under another name, so a search below the folder cannot bring
  // it back.
  ASSERT_TRUE(WideMoveFileEx(p.Photos[1], p.Dir.WSub(u"away.png"), 0));
  auto doc = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
  ASSERT_EQ(doc->Open(p.File, nullptr), S_OK);
  ASSERT_EQ(p.Missing(doc.Get()), 1);
  const UnicodeString copy = p.Dir.WSub(u"copy.tempxdss");
  ASSERT_EQ(doc->SaveTempCopy(copy), S_OK);
  // If opening had replaced the recorded size or time, for instance with zeros, the first line
  // that differs would be shown here.
  EXPECT_TRUE(SameBytes(copy, p.File));
  ASSERT_EQ(doc->Save(p.File, nullptr), S_OK);
  // The real save must keep the record too, since it replaces the only file that still has it.
  EXPECT_EQ(ReadBytes(p.File), saved);
}

// Backing up an opened backup in place copies only what is missing, and a
// photo named like one of the backup's media gets a name of its own: no
// file another element uses is written over.
TEST(ProjectFile, BackupInPlaceNeverWritesOverItsMedia) {
  TProject p;
  ASSERT_EQ(p.Doc->Save(p.File, nullptr), S_OK);
  TTempFolder target{"lumivo-model"};
  const UnicodeString backup = target.WSub(u"Trip backup.kvr");
  const UnicodeString media = target.WSub(u"Trip backup Media/");
  ASSERT_EQ(p.Doc->Backup(backup, nullptr), S_OK);
  // Read once after the first backup; the two later backups are both compared with these bytes.
  const std::string p0 = ReadBytes(media + u"p0.png");
  ASSERT_FALSE(p0.empty());

  auto doc = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
  ASSERT_EQ(doc->Open(backup, nullptr), S_OK);
  // The target is the very file the document was opened from, so the source and the target of each
  // photo are the same path. Copying a file onto itself could empty it.
  ASSERT_EQ(doc->Backup(backup, nullptr), S_OK) << "in place";
  EXPECT_EQ(ReadBytes(media + u"p0.png"), p0);

  // Another picture of the same name, from elsewhere.
  const UnicodeString other = target.WSub(u"New/p0.png");
  WideForceDirectories(target.WSub(u"New"));
  // At 90 by 70 pixels it cannot have the bytes of the fixture's p0.png, which is 64 by 48.
  ASSERT_TRUE(MakePicture(other, 90, 70));
  auto photo = Make<IAVMedia>(TModelModule::AVElement, CLSID_PhotoMedia);
  ASSERT_EQ(photo->LoadFile(other), S_OK);
  TComPtr<ITrackGroup> main;
  p.Slideshow(doc.Get())->GetMainGroup(main.Put());
  TComPtr<ITimelineTrack> track;
  main->GetTrack(0, track.Put());
  track->Add(photo.As<ITimelineObj>().Get());
  ASSERT_EQ(doc->Backup(backup, nullptr), S_OK);
  EXPECT_EQ(ReadBytes(media + u"p0.png"), p0);
  // The name p0.png belongs to another photo, so the new one is stored with a number added before
  // the extension.
  EXPECT_EQ(ReadBytes(media + u"p0 (2).png"), ReadBytes(other));

  // The backup opens with every picture, each its own.
  auto again = Make<IProjectDocument>(TModelModule::ProjectDoc, CLSID_ProjectDocument);
  ASSERT_EQ(again->Open(backup, nullptr), S_OK);
  EXPECT_EQ(p.Missing(again.Get()), 0);
  TComPtr<ITrackGroup> againMain;
  p.Slideshow(again.Get())->GetMainGroup(againMain.Put());
  TComPtr<ITimelineTrack> againTrack;
  againMain->GetTrack(0, againTrack.Put());
  TComPtr<ITimelineObj> first, last;
  againTrack->GetItem(0, first.Put());
  // The fixture's photos have the indexes 0 to 3, so the added one is at 4.
  againTrack->GetItem(4, last.Put());
  WideString a, b;
  first.As<IAVMedia>()->GetFileName(&a);
  last.As<IAVMedia>()->GetFileName(&b);
  EXPECT_EQ(a, media + u"p0.png");
  // Two photos that began with the same file name must end up with two different files, or one
  // would show the other's picture.
  EXPECT_EQ(b, media + u"p0 (2).png");
}

// Shipped resources are stored by their place in the program's library, so
// a project still finds them after the program moved; the absolute form of
// an older file is read from the same place below the new installation.
TEST(ProjectFile, ShippedResourcesFollowTheProgram) {
  TTempFolder dir{"lumivo-library"};
  // Two places for the program, both with the same style file, so that the later lookup finds it
  // below the second.
  const UnicodeString first = dir.WSub(u"first/"), second = dir.WSub(u"second/");
  const UnicodeString style = u"Resource/StyleRes/Party.xml";
  for (const UnicodeString& install : {first, second}) {
    WideForceDirectories(install + u"Resource/StyleRes");
    testsupport::WriteBytes(install + style, "style");
  }
  const UnicodeString project = dir.WSub(u"Trip/");
  // Resets the program folder on leaving the test, also when a check fails early. The setting
  // belongs to the whole process and would otherwise carry over to later tests.
  struct TProgramFolderBack {
    ~TProgramFolderBack() { SetProgramFolderForTests(u""); }
  } back;
  SetProgramFolderForTests(first);
  pm::TSaveContext save(project, true);
  // A path below the program's Resource folder becomes "library:" and the part after the program
  // folder, so the installation's own place is not stored.
  EXPECT_EQ(save.StorePath(first + style), u"library:" + style);
  // The file lies directly in the program folder and not below Resource, so its path stays
  // absolute.
  EXPECT_EQ(save.StorePath(first + u"lumivo.xml"), first + u"lumivo.xml") << "not a resource";
  // Below the project folder the path becomes relative. The photo is not created here, so the
  // result does not depend on its existence.
  EXPECT_EQ(save.StorePath(project + u"Photos/p.jpg"), u"Photos/p.jpg");
  // The program now lives in the second folder; the first is gone.
  SetProgramFolderForTests(second);
  std::filesystem::remove_all(UTF8Encode(first));
  pm::TLoadContext load(project, project, true, 0);
  EXPECT_EQ(load.ResolveOther(u"library:" + style), second + style);
  // The stored path still names the first installation. The part from Resource on is looked up
  // below the second, where the same file exists.
  EXPECT_EQ(load.ResolveOther(first + style), second + style);
  // This file exists in neither installation, so the path comes back as it was stored and is not
  // turned into a new one that leads nowhere.
  EXPECT_EQ(load.ResolveOther(first + u"Resource/StyleRes/Gone.xml"), first + u"Resource/StyleRes/Gone.xml");
}
