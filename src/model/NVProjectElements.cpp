// The element factories: media, colour slides, styles, titles, overlays
// and menu objects made from the companion modules.
#include "core/ComMgr.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "model/NVProjectInternal.h"

namespace {

// Builds timeline and menu elements from classes in the companion modules and gives many of them
// their starting times. Each factory resets the caller's pointer and creates the object through
// Make; those that take a file then load it and drop the element if loading fails, so a false
// return leaves the pointer empty. Photos and colour slides go on to ApplyDefaultTransition, while
// videos take their source length. Photo creation can also write a smaller working picture and a
// thumbnail into temp files. Times are in units of 100 nanoseconds, so 10,000,000 is one second.
constexpr TMediaTime OneSecond = 10'000'000;
constexpr TMediaTime OverlayLength = 40'000'000;
constexpr TMediaTime MenuPageLength = 600'000'000;
constexpr Integer WorkingWidth = 1920;
constexpr Integer WorkingHeight = 1080;

template <class I>
bool Make(const GUID& classId, const char16_t* module, TComPtr<I>& object) {
  // Cleared first, so a failed creation can't leave the caller holding an earlier object.
  object.Reset();
  return CreateComObjectFromDll(classId, module, object) && object;
}

template <class I>
void SetRange(const TComPtr<I>& object, TMediaTime start, TMediaTime stop) {
  // An object without ITimelineObj is left as it is, and the caller isn't told.
  if (TComPtr<ITimelineObj> element = object.template As<ITimelineObj>()) element->SetTimes(start, stop);
}

// Loads the file into the new element; on failure the element is dropped.
template <class I>
bool LoadInto(TComPtr<I>& element, const UnicodeString& file) {
  // An element that has no IAVMedia counts as a failed load and is dropped too.
  TComPtr<IAVMedia> media = element.template As<IAVMedia>();
  if (media && SUCCEEDED(media->LoadFile(file))) return true;
  element.Reset();
  return false;
}

TMediaTime SourceLengthOf(IUnknown* element) {
  // Stays 0 when the element is no media, which gives an empty range.
  TMediaTime length = 0;
  if (TComPtr<IAVMedia> media = TComPtr<IUnknown>(element).As<IAVMedia>()) media->GetSourceLength(&length);
  return length;
}

}  // namespace

// A setting of zero or less counts as not set and gives way to the built-in length; the transition
// length follows the same rule.
TMediaTime PhotoDefaultLength() { return DefaultPhotoDuration > 0 ? DefaultPhotoDuration : DefaultPhotoLength; }
TMediaTime TransitionDefaultLength() {
  return DefaultTransitionDuration > 0 ? DefaultTransitionDuration : DefaultTransitionLength;
}

void ApplyDefaultTransition(ITimelineObj* element) {
  if (!element) return;
  // The element lasts for the photo and its transition together: with 5 s and 2 s it runs from 0
  // to 7 s. Earlier times are replaced.
  element->SetTimes(0, PhotoDefaultLength() + TransitionDefaultLength());
  if (TComPtr<ITransition> transition = TComPtr<ITimelineObj>(element).As<ITransition>())
    transition->SetLength(TransitionDefaultLength());
}

bool UseWorkingPicture(IUnknown* photo) {
  TComPtr<IFlashPhotoChange> picture = TComPtr<IUnknown>(photo).As<IFlashPhotoChange>();
  if (!picture) return false;
  // The picture written shows the photo as it is; with its edits replayed
  // again when shown, it would show them twice.
  TShownPicture shown;
  // A photo that shows a finished edited picture (Replayed false) is refused as well, since it
  // must keep that picture. If the shown picture can't be asked for, the work goes on.
  if (const TComPtr<IPhoto> edits = picture.As<IPhoto>())
    if (SUCCEEDED(edits->GetShownPicture(&shown)) && (!shown.Replayed || HasEditsToReplay(shown))) return false;
  const UnicodeString path = NewTempJpegName();
  // The photo is switched over only once the file is written; on a failure it keeps the picture it
  // has.
  if (FAILED(picture->SavePicture(WorkingWidth, WorkingHeight, path))) return false;
  return SUCCEEDED(picture->UsePicture(path));
}

bool CreateColorMedia(TComPtr<ITimelineObj>& element) {
  if (!Make(CLSID_ColorMedia, AVElementModuleName, element)) return false;
  element->SetTimes(0, PhotoDefaultLength());
  // Opaque black, mid grey and white, with the alpha in the top byte.
  if (TComPtr<IColorMedia> colours = element.As<IColorMedia>())
    colours->SetColors(0xFF000000u, 0xFF808080u, 0xFFFFFFFFu, 0);
  ApplyDefaultTransition(element.Get());
  return true;
}

bool CreateVideoMedia(TComPtr<IVideo>& element, const UnicodeString& file) {
  if (!Make(CLSID_VideoMedia, AVElementModuleName, element) || !LoadInto(element, file)) return false;
  // The length can be read only after the file is loaded. Unlike a photo's, the range isn't
  // lengthened by the transition.
  SetRange(element, 0, SourceLengthOf(element.Get()));
  if (TComPtr<ITransition> transition = element.As<ITransition>()) transition->SetLength(TransitionDefaultLength());
  return true;
}

namespace {

// A photo element of the file with the default transition; in the standard
// mode with its working picture, which spares the renderer of a standard
// project the full-size original (an advanced project shows the original
// itself). written: the working picture's write (S_OK when none is made).
bool MakePhotoMedia(TComPtr<IPhoto>& element, const UnicodeString& file, HRESULT& written) {
  // Also S_OK when creation or loading fails, so callers must look at the return value before this
  // one.
  written = S_OK;
  if (!Make(CLSID_PhotoMedia, AVElementModuleName, element) || !LoadInto(element, file)) return false;
  ApplyDefaultTransition(element.As<ITimelineObj>().Get());
  if (UserMode != pmStandard) return true;
  const UnicodeString working = NewTempJpegName();
  // A failed write doesn't fail the photo: it stays on its original, and the caller judges the
  // result in written.
  written = element->SavePicture(WorkingWidth, WorkingHeight, working);
  if (SUCCEEDED(written)) element->UsePicture(working);
  return true;
}

}  // namespace

bool CreatePhotoMedia(TComPtr<IPhoto>& element, const UnicodeString& file) {
  HRESULT written = S_OK;
  // The write result is dropped on purpose here: a photo without its working picture still counts
  // as created.
  return MakePhotoMedia(element, file, written);
}

bool CreateAddedPhotoMedia(TComPtr<IPhoto>& element, const UnicodeString& file, bool& unreadable) {
  unreadable = false;
  HRESULT written = S_OK;
  if (!MakePhotoMedia(element, file, written)) {
    // A picture that is there and whose header the reader refuses (too
    // costly, or damaged from its first bytes) cannot be read: it is told
    // with why, not listed as a kind the program does not take.
    unreadable = IsPhotoFile(file) && WideFileExists(file);
    return false;
  }
  // Only an unreadable picture rejects the photo. Another write error, such as a full disk, leaves
  // it added and showing its original.
  unreadable = written == ELEMENT_E_UNREADABLE;
  // The thumbnail is made from the working picture where there is one.
  if (!unreadable) SaveObjectThumbnail(element.Get(), &unreadable);
  // SaveObjectThumbnail may have set the flag as well; passing it the pointer keeps it from
  // telling the user about an unreadable file, which is left to the caller.
  if (unreadable) element = nullptr;
  return !unreadable;
}

void MenuThumbnailBox(bool large, Integer& width, Integer& height) {
  // The large box is 16:9, the small one 4:3.
  width = large ? 256 : 160;
  height = large ? 144 : 120;
}

bool CreatePhotoWithThumbnail(TComPtr<IPhoto>& element, const UnicodeString& file, Integer thumbnailResize,
                              bool makeThumbnail, bool large) {
  // No working picture is made here, whatever the user mode.
  if (!Make(CLSID_PhotoMedia, AVElementModuleName, element) || !LoadInto(element, file)) return false;
  if (makeThumbnail) {
    if (TComPtr<IThumbnailImage> thumbnail = element.As<IThumbnailImage>()) {
      const UnicodeString path = NewTempJpegName();
      Integer width = 0, height = 0;
      MenuThumbnailBox(large, width, height);
      // The path is stored only after a successful write; without a thumbnail the photo is still
      // returned.
      if (SUCCEEDED(thumbnail->WriteThumbnail(path, width, height, 0, thumbnailResize)))
        thumbnail->SetThumbnailPath(path);
    }
  }
  ApplyDefaultTransition(element.As<ITimelineObj>().Get());
  return true;
}

bool CreateOneSecondPhoto(TComPtr<ITimelineObj>& element, const UnicodeString& file) {
  if (!Make(CLSID_PhotoMedia, AVElementModuleName, element) || !LoadInto(element, file)) return false;
  // Exactly one second, with no default transition added.
  element->SetTimes(0, OneSecond);
  return true;
}

bool CreateEffectObject(TComPtr<IFlashEffect>& element) {
  if (!Make(CLSID_EffectObject, AVElementModuleName, element)) return false;
  SetRange(element, 0, OverlayLength);
  return true;
}

bool CreateClipArtObject(TComPtr<IFlashClipArt>& element) {
  if (!Make(CLSID_ClipArtObject, AVElementModuleName, element)) return false;
  SetRange(element, 0, OverlayLength);
  return true;
}

bool CreateAudioMedia(TComPtr<IAudio>& element, const UnicodeString& file) {
  // Sets no times, unlike the video factory.
  return Make(CLSID_AudioMedia, AVElementModuleName, element) && LoadInto(element, file);
}

bool CreateFlashSprite(TComPtr<IFlashSprite>& style) { return Make(CLSID_FlashSprite, AVElementModuleName, style); }
bool CreateIntroCredit(TComPtr<IIntroCredit>& title) { return Make(CLSID_IntroCredit, EditServiceModuleName, title); }

bool CreateMenuVideo(TComPtr<IMenuPage>& page) {
  if (!Make(CLSID_MenuPage, MenuVideoModuleName, page)) return false;
  SetRange(page, 0, MenuPageLength);
  return true;
}

bool CreateMenuPageObject(TComPtr<IMenuPage>& page) { return CreateMenuVideo(page); }
bool CreateMenuButtonObject(TComPtr<IMenuButtonObject>& button) {
  return Make(CLSID_MenuButton, MenuVideoModuleName, button);
}
bool CreateMenuFrameObject(TComPtr<IMenuFrameObject>& frame) { return Make(CLSID_MenuFrame, MenuVideoModuleName, frame); }

// Neither file nor times are set; the caller has to supply both.
bool CreateEmptyAudioElement(TComPtr<ITimelineObj>& element) {
  return Make(CLSID_AudioMedia, AVElementModuleName, element);
}
// Without the four-second range that CreateEffectObject sets.
bool CreateEmptyEffectObject(TComPtr<ITimelineObj>& element) {
  return Make(CLSID_EffectObject, AVElementModuleName, element);
}
bool CreateEmptyClipArtObject(TComPtr<ITimelineObj>& element) {
  return Make(CLSID_ClipArtObject, AVElementModuleName, element);
}

void UseSlideshowBackground(IVideo* video, ITimeline* slideshow) {
  if (!video || !slideshow) return;
  // Starts as false, so a slideshow that gives no answer is treated as having a plain colour.
  WordBool isPicture = WordFalse;
  slideshow->GetBackgroundIsPicture(&isPicture);
  if (isPicture) {
    WideString picture;
    slideshow->GetBackgroundPicture(&picture);
    video->SetBackgroundPicture(picture);
  } else {
    Cardinal color = 0;
    slideshow->GetBackgroundColor(&color);
    video->SetBackgroundColor(color);
  }
}

bool WrapInEmptyStyle(TComPtr<IFlashSprite>& style, ITimelineObj* photo) {
  if (!CreateFlashSprite(style)) return false;
  // The style needs its definition loaded before it can take the photo; without it the half-made
  // style is dropped.
  if (FAILED(style->Load(ComMgrProgramFolder() + u"Resource/StyleRes/None.swf"))) {
    style.Reset();
    return false;
  }
  // The style takes over the photo's own range, so a photo at 0 to 7 s gives a style at 0 to 7 s.
  TMediaTime start = 0, stop = 0;
  if (photo) photo->GetTimes(&start, &stop);
  style->AddPhoto(photo);
  SetRange(style, start, stop);
  // Comes last, when both the photo and the range are in place.
  style->UpdateStyle();
  return true;
}

bool CreateOtherMedia(TComPtr<IOtherMedia>& element, const UnicodeString& file) {
  if (!Make(CLSID_OtherMedia, AVElementModuleName, element)) return false;
  // Loads through the element's own interface instead of LoadInto, but drops it on failure in the
  // same way.
  if (SUCCEEDED(element->LoadFile(file))) return true;
  element.Reset();
  return false;
}

bool CreateTransitionElement(TComPtr<ITimelineObj>& element) {
  return Make(CLSID_TransitionObject, AVElementModuleName, element);
}
