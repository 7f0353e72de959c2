// The element routines of the project front: thumbnails, temp names, photo
// files, orientation, transitions, the cached shipped pictures and the
// number-box handlers.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "skin/GDIPOBJ.h"
#include "gdiplus/GdiPlus.h"
#include "model/MediaFileProblems.h"
#include "model/ProgramMainMessages.h"
#include "core/ComMgr.h"
#include "core/FileContent.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "controls/GlobalHelpers.h"
#include "core/MultiLang.h"
#include "core/PictureKinds.h"
#include "core/SettingsFile.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "core/XmlConfig.h"
#include "platform/rtl/FileIdentity.h"
#include "platform/vcl/StdCtrls.h"
#include "model/NVProjectInternal.h"
#include "model/VideoFiles.h"

namespace {

constexpr TMediaTime ThumbnailOffset = 30'000'000;
constexpr Integer ThumbnailWidth = ElementThumbnailWidth;
constexpr Integer ThumbnailHeight = ElementThumbnailHeight;

template <class I>
TComPtr<I> Side(IUnknown* element) {
  return TComPtr<IUnknown>(element).As<I>();
}

UnicodeString LosePicturePath() { return ComMgrProgramFolder() + LoseBitmapName; }
// The sample photo of the program a title preview shows without photos of its own.
constexpr const char16_t* SampleTitlePhotoName = u"Resource/StyleRes/Preview/1.jpg";

TProjectAsSavedProc projectAsSaved;

// A media file as it was when its picture could not be made: its size and
// modification time. While the file is unchanged its thumbnail is not tried
// again (a broken photo is not read at every paint); once it is changed
// (repaired) the thumbnail is made again.
std::map<UnicodeString, TFileIdentity> failedPictures;

// Whether the element's thumbnail failed already for its media file as it is now.
bool FailedBefore(const UnicodeString& media) {
  const auto it = failedPictures.find(media);
  if (it == failedPictures.end()) return false;
  if (it->second == FileIdentityOf(media)) return true;
  failedPictures.erase(it);
  return false;
}

// A path for a new thumbnail: the element's own when it is work not saved
// yet; a saved project's that is gone only while the project is just as
// its file holds (the thumbnail shows what the file holds); a new one in
// the scratch folder when it has none, has the lose picture, or is a saved
// project's file that is there or would show unsaved work.
UnicodeString ThumbnailTarget(const UnicodeString& current) {
  if (current.empty() || IsLosePicture(current)) return NewTempJpegName();
  if (IsScratchFile(current)) return current;
  if (!WideFileExists(current) && projectAsSaved && projectAsSaved()) return current;
  return NewTempJpegName();
}

// A written thumbnail becomes the element's, unless it shows just what the
// element's own file shows (a saved project stays unchanged); one that
// could not be made is reported, and the element keeps what it had: the
// lose picture is shown for it (GetObjectThumbnailPath), never stored as
// its thumbnail, so that the project stays as it was and the thumbnail is
// made again once its file reads. A photo or video clip (media: its file) that could not be read
// is named with why, rather than as a picture that could not be saved; a
// picture that could not be written says why its folder refused it.
// unreadable: where the caller takes a media file that cannot be read
// (set, and nothing told); else it is told, or gathered by the action that
// is running (TMediaProblemsOnce). A picture that could not be written is
// told once an action.
template <class Keep>
bool KeepThumbnail(HRESULT written, const UnicodeString& current, const UnicodeString& path, Keep keep,
                   const UnicodeString& media = UnicodeString(), bool* unreadable = nullptr) {
  if (SUCCEEDED(written)) {
    if (!SameText(path, current) && !current.empty() && WideSameFileContent(current, path)) {
      WideDeleteFile(path);
      keep(current);
      return true;
    }
    keep(path);
    return true;
  }
  if (written == ELEMENT_E_UNREADABLE && !media.empty()) {
    failedPictures[media] = FileIdentityOf(media);
    if (unreadable) *unreadable = true;
    else if (!TMediaProblemsOnce::Gather(media))
      ShowSkinMsgBox(MediaFileProblemSentence(media), static_cast<int>(TMsgBoxKind::Error));
  } else if (!TMediaProblemsOnce::WriteFailureToldBefore()) {
    ShowWriteFailure(GetLangString(u"INF_SaveImageLose"), written, path);
  }
  return false;
}

}  // namespace

TProjectAsSavedProc SetProjectAsSavedProc(TProjectAsSavedProc proc) {
  std::swap(projectAsSaved, proc);
  return proc;
}

UnicodeString ScratchFolder() { return WideExtractFilePath(WideExcludeTrailingBackslash(TempFolder)); }

bool IsScratchFile(const UnicodeString& path) {
  if (path.empty() || TempFolder.empty()) return false;
  const UnicodeString below = WidePathBelow(path, ScratchFolder());
  return StartsText(u"Temp/", below) || StartsText(u"Rotated/", below);
}

UnicodeString NewTempJpegName() { return TempFolder + NewGuidName(u".jpg"); }

UnicodeString ScratchTargetFor(const UnicodeString& current) {
  if (Trim(current).empty() || !IsScratchFile(current)) return NewTempJpegName();
  return current;
}

// ---- Element values -------------------------------------------------------------------------------
TMediaTime GetObjectDuration(IUnknown* element) {
  TMediaTime duration = 0;
  if (TComPtr<ITimelineObj> e = Side<ITimelineObj>(element)) e->GetDuration(&duration);
  return duration;
}

TMediaTime GetObjectClipLength(IUnknown* element) {
  TMediaTime start = 0, stop = 0;
  if (TComPtr<ITimelineObj> e = Side<ITimelineObj>(element)) {
    e->GetClipStart(&start);
    e->GetClipStop(&stop);
  }
  return stop - start;
}

TMediaTime GetObjectSourceLength(IUnknown* element) {
  TMediaTime length = 0;
  if (TComPtr<ITimelineObj> e = Side<ITimelineObj>(element)) e->GetSourceLength(&length);
  return length;
}

UnicodeString GetMediaFileName(IUnknown* element) {
  WideString path;
  if (TComPtr<IAVMedia> media = Side<IAVMedia>(element)) media->GetFileName(&path);
  return path;
}

TMediaTime GetTransitionLength(IUnknown* element) {
  TComPtr<ITransition> transition = Side<ITransition>(element);
  WordBool on = WordFalse;
  TMediaTime length = 0;
  if (transition && SUCCEEDED(transition->HasTransition(&on)) && on) transition->GetLength(&length);
  return on ? length : 0;
}

UnicodeString GetPhotoSourcePath(IUnknown* element) {
  WideString path;
  if (TComPtr<IPhoto> photo = Side<IPhoto>(element)) photo->GetSourcePicture(&path);
  return path.empty() ? GetMediaFileName(element) : path;
}

bool HasEditsToReplay(const TShownPicture& shown) {
  return shown.Replayed && (shown.RotateFlip != 0 || shown.CropLeft > 0 || shown.CropTop > 0 ||
                            shown.CropRight < 1 || shown.CropBottom < 1 || shown.Recolored || shown.RedEyes > 0);
}

namespace {

// The colour edits a photo replays (its adjustment and the filters on,
// with their values), as text.
UnicodeString ColorEditsKey(IPhoto* photo) {
  Integer adjust[4] = {50, 50, 50, 50};
  photo->GetColorAdjust(&adjust[0], &adjust[1], &adjust[2], &adjust[3]);
  UnicodeString key;
  for (Integer value : adjust) key += u"|" + IntToStr(value);
  if (const TComPtr<IVideoFilters> list = Side<IVideoFilters>(photo)) {
    Integer count = 0;
    list->GetCount(&count);
    for (Integer i = 0; i < count; ++i) {
      WordBool on = WordFalse;
      Integer n = 0;
      double p[3] = {0, 0, 0};
      if (FAILED(list->IsEnabled(i, &on)) || !on || FAILED(list->GetParams(i, &n, &p[0], &p[1], &p[2]))) continue;
      key += u"|f" + IntToStr(i);
      for (double value : p) key += u":" + IntToStr(static_cast<Integer>(std::lround(value)));
    }
  }
  return key;
}

// The photo as it is shown now, written once into the working folder under
// a name that follows the file and the edits replayed on it; empty when it
// cannot be written.
UnicodeString WriteShownPicture(IPhoto* photo, const TShownPicture& shown) {
  UnicodeString key = shown.File + u"|" + IntToStr(shown.RotateFlip);
  for (float part : {shown.CropLeft, shown.CropTop, shown.CropRight, shown.CropBottom})
    key += u"|" + IntToStr(static_cast<Integer>(std::lround(part * 10000)));
  if (shown.Recolored) key += ColorEditsKey(photo);
  for (Integer i = 0; i < shown.RedEyes; ++i) {
    Integer eye[6] = {0, 0, 0, 0, 0, 0};
    photo->GetRedEyeRegion(i, &eye[0], &eye[1], &eye[2], &eye[3], &eye[4], &eye[5]);
    key += u"|r";
    for (Integer value : eye) key += u":" + IntToStr(value);
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(std::hash<std::u16string>()(key)));
  const UnicodeString path = TempFolder + u"shown-" + UTF8ToString(hex) + u".jpg";
  if (WideFileExists(path)) return path;
  // The kept part at its own size, in the shape it is shown.
  Integer width = 0, height = 0;
  photo->GetWidth(&width);
  photo->GetHeight(&height);
  if (SwapsSides(shown.RotateFlip)) std::swap(width, height);
  width = std::max<Integer>(1, static_cast<Integer>(std::lround(width * double(shown.CropRight - shown.CropLeft))));
  height = std::max<Integer>(1, static_cast<Integer>(std::lround(height * double(shown.CropBottom - shown.CropTop))));
  if (SwapsSides(shown.RotateFlip)) std::swap(width, height);
  WideForceDirectories(TempFolder);
  return SUCCEEDED(photo->SavePicture(width, height, path)) ? path : UnicodeString();
}

}  // namespace

UnicodeString GetPhotoImagePath(IUnknown* element) {
  TComPtr<IPhoto> photo = Side<IPhoto>(element);
  TShownPicture shown;
  if (!photo || FAILED(photo->GetShownPicture(&shown)) || shown.File.empty()) return GetMediaFileName(element);
  if (!shown.Replayed) return shown.File;  // the edited picture
  // Without its edited copy, the photo's own file shows it unedited: a
  // picture with its turn, crop and colour edits replayed stands in.
  if (HasEditsToReplay(shown) && WideFileExists(shown.File)) {
    const UnicodeString made = WriteShownPicture(photo.Get(), shown);
    if (!made.empty()) return made;
  }
  // Nothing to replay: the photo's own file at its full size (rather than
  // a reduced working picture).
  return GetMediaFileName(element);
}

UnicodeString TitlePreviewPhoto(ITimelineTrack* mainTrack) {
  TComPtr<IMediaList> list;
  if (TComPtr<IMainTrack> main = Side<IMainTrack>(mainTrack); main && SUCCEEDED(main->GetMediaList(list.Put())) && list) {
    Integer n = 0;
    list->GetCount(&n);
    for (Integer i = 0; i < n; ++i) {
      TComPtr<ITimelineObj> element;
      if (SUCCEEDED(list->GetItem(i, element.Put())) && Side<IPhoto>(element.Get()))
        return GetPhotoImagePath(element.Get());
    }
  }
  return ComMgrProgramFolder() + SampleTitlePhotoName;
}

bool IsStyleFull(IFlashSprite* style) {
  if (!style) return true;
  Integer photos = 0, slots = 0;
  style->GetPhotoCount(&photos);
  style->GetSlotCount(&slots);
  return photos == slots;
}

bool IsElementKind3(IUnknown* element) {
  Integer kind = 0;
  TComPtr<ITimelineObj> e = Side<ITimelineObj>(element);
  return e && SUCCEEDED(e->GetObjectKind(&kind)) && kind == 3;
}

bool IsVideoFileName(const UnicodeString& file) {
  static const char16_t* const kVideo[] = {u".avi", u".mp4", u".mpg", u".mpeg", u".vob", u".3gp", u".wmv",
                                           u".asf", u".rm", u".rmvb", u".dat", u".mov", u".flv", u".m2ts",
                                           u".tp", u".trp", u".ts", u".tod", u".mod", u".mkv", u".m4v", u".webm"};
  const UnicodeString ext = LowerCase(WideExtractFileExt(file));
  for (const char16_t* known : kVideo)
    if (ext == known) return true;
  return false;
}

Integer NextOrientation(Integer value, Integer op) {
  switch (op) {
    case 1: return value == 3 ? 0 : value + 1;
    case 3: return value == 0 ? 3 : value - 1;
    case 4: return value ^ 4;
    case 6: return value ^ 6;
    default: return value;
  }
}

bool IsPhotoFile(const UnicodeString& file) {
  // The photo kinds' table answers for the extension (the add dialogs'
  // filters offer no other): a part of an extension in the filter text
  // (".jp") is none.
  if (!IsPhotoExtension(file)) return false;
  std::ifstream in(UTF8Encode(file), std::ios::binary);
  if (!in) return false;
  unsigned char head[3] = {};
  in.read(reinterpret_cast<char*>(head), 3);
  // Files of two bytes or less count as 00 00.
  const unsigned magic = in.gcount() > 2 ? (head[0] << 8 | head[1]) : 0;
  static constexpr unsigned Known[] = {0x424D, 0xFFD8, 0x4749, 0x0A05, 0x8950, 0x3842, 0x59A6,
                                       0x01DA, 0x4949, 0x464F, 0x0101, 0x0000, 0x0100, 0xD7CD};
  for (unsigned known : Known)
    if (magic == known) return true;
  return false;
}

// ---- Thumbnails -----------------------------------------------------------------------------------
bool SaveObjectThumbnail(IUnknown* element) { return SaveObjectThumbnail(element, nullptr); }

bool SaveObjectThumbnail(IUnknown* element, bool* unreadable) {
  TComPtr<IThumbnailImage> thumbnail = Side<IThumbnailImage>(element);
  TComPtr<ITimelineObj> timed = Side<ITimelineObj>(element);
  if (!thumbnail) return false;
  WideString current;
  thumbnail->GetThumbnailPath(&current);
  const UnicodeString path = ThumbnailTarget(current);
  TMediaTime start = 0, stop = 0;
  if (timed) timed->GetTimes(&start, &stop);
  // The picture is asked for relative to the element's start.
  const TMediaTime at = start + ThumbnailOffset < stop ? ThumbnailOffset : 0;
  const HRESULT hr = thumbnail->WriteThumbnail(path, ThumbnailWidth, ThumbnailHeight, at, rmFit);
  const UnicodeString media = Side<IPhoto>(element) || Side<IVideo>(element) ? GetMediaFileName(element)
                                                                             : UnicodeString();
  return KeepThumbnail(
      hr, current, path, [&](const UnicodeString& kept) { thumbnail->SetThumbnailPath(kept); }, media, unreadable);
}

UnicodeString GetObjectThumbnailPath(IUnknown* element) {
  TComPtr<IThumbnailImage> thumbnail = Side<IThumbnailImage>(element);
  if (!thumbnail) return UnicodeString();
  WideString path;
  thumbnail->GetThumbnailPath(&path);
  // The lose picture an earlier program stored stands for no thumbnail.
  if (!path.empty() && !IsLosePicture(path) && WideFileExists(path)) return path;
  const UnicodeString media = GetMediaFileName(element);
  if (media.empty() || !FailedBefore(media)) {
    SaveObjectThumbnail(element);
    thumbnail->GetThumbnailPath(&path);
  }
  if (path.empty() || IsLosePicture(path) || !WideFileExists(path)) return LosePicturePath();
  return path;
}

std::vector<UnicodeString> UnreadableSlideshowPhotos(ITimeline* slideshow) {
  std::vector<UnicodeString> photos;
  TComPtr<ITrackGroup> group;
  TComPtr<ITimelineTrack> track;
  if (!slideshow || FAILED(slideshow->GetMainGroup(group.Put())) || !group || FAILED(group->GetTrack(0, track.Put())) ||
      !track)
    return photos;
  // A photo is judged by the picture it shows, and named by its file.
  const auto note = [&](ITimelineObj* element) {
    if (!Side<IPhoto>(element)) return;
    const UnicodeString file = GetMediaFileName(element);
    if (!file.empty() && !PictureDecodes(GetPhotoImagePath(element))) photos.push_back(file);
  };
  Integer count = 0;
  track->GetCount(&count);
  for (Integer i = 0; i < count; ++i) {
    TComPtr<ITimelineObj> element;
    if (FAILED(track->GetItem(i, element.Put())) || !element) continue;
    note(element.Get());
    const TComPtr<IFlashSprite> style = element.As<IFlashSprite>();
    Integer inStyle = 0;
    if (style) style->GetPhotoCount(&inStyle);
    for (Integer p = 0; p < inStyle; ++p) {
      TComPtr<ITimelineObj> photo;
      if (SUCCEEDED(style->GetPhoto(p, photo.Put())) && photo) note(photo.Get());
    }
  }
  return photos;
}

bool RefreshSlideThumbnail(ITimeline* slideshow, TMediaTime time, std::vector<UnicodeString>* unreadable) {
  if (!slideshow) return false;
  WideString current;
  slideshow->GetThumbnailPath(&current);
  const UnicodeString path = ThumbnailTarget(current);
  const HRESULT hr = slideshow->RenderThumbnail(time + 1, ThumbnailWidth, ThumbnailHeight, rmFit, path);
  if (hr == ELEMENT_E_UNREADABLE) {
    // Nothing was written: the photos that stop the cover are the news. The
    // slideshow keeps its cover's path, made again once the photos read.
    std::vector<UnicodeString> photos = UnreadableSlideshowPhotos(slideshow);
    if (unreadable) *unreadable = std::move(photos);
    else TellUnreadableMedia(photos);
    return false;
  }
  return KeepThumbnail(hr, current, path, [&](const UnicodeString& kept) { slideshow->SetThumbnailPath(kept); });
}

// ---- Shipped pictures -----------------------------------------------------------------------------
namespace {

std::unique_ptr<TGPBitmap> itemBackground, slideBackground, losePicture;

UnicodeString SkinFolder() {
  UnicodeString path = u"Skin", name = u"KVRDefault";
  if (ProgramConfig) {
    path = ProgramConfig->GetString(u"System", u"SkinPath", path);
    name = ProgramConfig->GetString(u"System", u"DefSkin", name);
  }
  return ComMgrProgramFolder() + path + u"/" + name + u"/";
}

TGPBitmap* Cached(std::unique_ptr<TGPBitmap>& slot, const UnicodeString& file) {
  if (!slot && WideFileExists(file)) slot = TGPBitmap::CreateFromFile(file);
  return slot.get();
}

}  // namespace

TGPBitmap* LoadPVItemBackground() { return Cached(itemBackground, SkinFolder() + u"PVItemBackground.png"); }
TGPBitmap* LoadPVSlideBackground() { return Cached(slideBackground, SkinFolder() + u"PVSlideBackground.png"); }
TGPBitmap* LoadLoseBitmap() { return Cached(losePicture, LosePicturePath()); }

bool IsLosePicture(const UnicodeString& path) {
  const UnicodeString name = LoseBitmapName;
  return path.size() > name.size() && EndsText(u"/" + name, path);
}

void FreeMediaPictures() {
  itemBackground.reset();
  slideBackground.reset();
  losePicture.reset();
}

// ---- Number boxes ---------------------------------------------------------------------------------
void SuppressContextPopup(TObject*, TPoint, bool& handled) { handled = true; }

void FilterFloatKey(const UnicodeString& text, const UnicodeString& selected, WideChar& key) {
  constexpr WideChar CtrlC = 3, Backspace = 8, Enter = 13;
  if ((key >= u'0' && key <= u'9') || key == CtrlC || key == Backspace || key == Enter) return;
  if (key == u'.') {
    // A second point only replaces a selection holding the first.
    if (text.find(u'.') != UnicodeString::npos && selected.find(u'.') == UnicodeString::npos) key = 0;
    return;
  }
  key = 0;
}

void FilterFloatEditKey(TObject* edit, WideChar& key) {
  auto* box = dynamic_cast<TCustomEdit*>(edit);
  FilterFloatKey(box ? box->Text() : UnicodeString(), box ? box->SelText() : UnicodeString(), key);
}

bool NormalizeFloatText(UnicodeString& text) {
  if (text.empty()) text = u"0.0";
  if (text.front() == u'.') text.insert(text.begin(), u'0');
  if (text.back() == u'.') text.push_back(u'0');
  double value = 0;
  return TryTextToSettingFloat(text, value);
}

void NormalizeFloatEditText(TObject* edit) {
  auto* box = dynamic_cast<TCustomEdit*>(edit);
  if (!box) return;
  UnicodeString text = box->Text();
  const bool number = NormalizeFloatText(text);
  if (text != box->Text()) box->SetText(text);
  if (number) return;
  ShowSkinMsgBox(GetLangString(u"INF_InvalidFloat"), static_cast<int>(TMsgBoxKind::Information));
  if (box->CanFocus()) box->SetFocus();
}
