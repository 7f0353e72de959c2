#pragma once
// The media element interfaces of AVElement.so: media files (photos, videos,
// audio), blank slides, styles, captions and menu texts, clip art, effects,
// and the transition, motion and thumbnail sides of an element.
//
// An element answers ITimelineObj (NvBase_TLB.h) and the interfaces of its
// kind. Conventions as in NvBase_TLB.h: status codes, out parameters cleared
// first, 16-bit flags, times in 100-ns units. Colours are 32-bit ARGB.
//
// Picture resize modes (WriteThumbnail, SavePicture, RenderThumbnail):
//   0 stretch to the size asked,
//   1 fit inside keeping the proportions, the rest filled black (the
//     picture has exactly the size asked),
//   2 fit inside keeping the proportions without filling (the picture is
//     at most the size asked),
//   3 fill keeping the proportions, the overflow cut off.
#include "companions/include/NvBase_TLB.h"

class ISubtitle;

enum : Integer {
  rmStretch = 0,
  rmFit = 1,
  rmFitInside = 2,
  rmFill = 3,
};

// Where media elements and their text come from: a media file, probed once.
struct TMediaInfo {
  Integer Width = 0;   // pixels as shown (photo orientation applied)
  Integer Height = 0;
  double FrameRate = 0;         // video frames per second
  Integer AudioStreams = 0;     // number of sound streams
  Integer SampleRate = 0;       // of the first sound stream
  Integer Channels = 0;
  WordBool HasVideo = WordFalse;
  TMediaTime Duration = 0;      // 0 for still pictures
  // Where a video's pictures end in its file as it was added (its sound
  // may run on after them); 0 when not known.
  TMediaTime PicturesEnd = 0;
};

class IAVMedia : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{005712F1-E62E-4543-ABA7-150FBF9EBEE1}");
  virtual HRESULT GetFileName(WideString* path) noexcept = 0;
  // Opens the file as this element's source: the whole source is used and
  // the element's length becomes the source's (photos keep theirs). A file
  // that cannot be read is a failure and leaves the element unchanged.
  virtual HRESULT LoadFile(const WideString& path) noexcept = 0;
  virtual HRESULT IsOpen(WordBool* open) noexcept = 0;
  virtual HRESULT GetMediaInfo(TMediaInfo* info) noexcept = 0;
  // The used part of the source (in- and out-point). Out-points beyond the
  // source and in-points after the out-point are refused.
  virtual HRESULT GetTrimIn(TMediaTime* value) noexcept = 0;
  virtual HRESULT SetTrimIn(TMediaTime value) noexcept = 0;
  virtual HRESULT GetTrimOut(TMediaTime* value) noexcept = 0;
  virtual HRESULT SetTrimOut(TMediaTime value) noexcept = 0;
  virtual HRESULT GetSourceLength(TMediaTime* length) noexcept = 0;

  HRESULT GetStartOffset(TMediaTime* value) noexcept { return GetTrimIn(value); }
  HRESULT SetStartOffset(TMediaTime value) noexcept { return SetTrimIn(value); }
  HRESULT GetEndOffset(TMediaTime* value) noexcept { return GetTrimOut(value); }
  HRESULT SetEndOffset(TMediaTime value) noexcept { return SetTrimOut(value); }

protected:
  ~IAVMedia() = default;
};

// A picture that can be written at a size and replaced by another file:
// photos and the cover of a slideshow.
class IFlashPhotoChange : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{A7D7B06F-DFA8-4858-95E5-1C373C6B910E}");
  // Writes the picture (edits and orientation applied) at width x height in
  // resize mode 2 unless the document chose another; JPEG or PNG by the
  // path's extension.
  virtual HRESULT SavePicture(Integer width, Integer height, const WideString& path) noexcept = 0;
  // The element shows that picture file from now on (its media file stays).
  virtual HRESULT UsePicture(const WideString& path) noexcept = 0;

protected:
  ~IFlashPhotoChange() = default;
};

// Photo orientation values: the turn and flip applied to the picture as
// shown (on top of the orientation the file itself records).
enum : Integer {
  poNone = 0,
  poRotate90 = 1,
  poRotate180 = 2,
  poRotate270 = 3,
  poFlipX = 4,
  poRotate90FlipX = 5,
  poFlipY = 6,
  poRotate270FlipX = 7,
};

// How a photo is drawn now (IPhoto::GetShownPicture). Its edited picture,
// while that file is there, carries every edit and is drawn as it is.
// Otherwise (never edited, or the edited copy gone) its working picture or
// its own file is drawn with the photo's edits replayed: the crop first,
// then the turn. Every path that draws a photo (its thumbnail, the players,
// the movie, the menus) asks this one answer, so that they agree.
struct TShownPicture {
  WideString File;          // the picture file drawn; empty when the photo has none
  Integer RotateFlip = 0;   // turned and flipped by this (0..7) after the file's own orientation
  // The kept part, as fractions of the picture before the turn; 0, 0, 1, 1: all of it.
  float CropLeft = 0, CropTop = 0, CropRight = 1, CropBottom = 1;
  // True when the edits are replayed on File (its colour adjustment and
  // filters too); false when File is the edited picture or there is nothing
  // to replay.
  WordBool Replayed = WordFalse;
  // Replayed, and a colour adjustment or a filter is among the edits: they
  // are drawn on the picture cropped and turned (IVideoFilters and
  // IPhoto::GetColorAdjust say which).
  WordBool Recolored = WordFalse;
  // Replayed: the red eyes marked on the photo (IPhoto::GetRedEyeRegion
  // 0 .. RedEyes - 1) are corrected on File first, before the crop.
  Integer RedEyes = 0;
};

class IPhoto : public IFlashPhotoChange {
public:
  static constexpr GUID InterfaceId = MakeGuid("{CCF66426-619D-47C9-A14F-6F0E4A905959}");
  // Size in pixels as shown (the file's own orientation applied).
  virtual HRESULT GetWidth(Integer* width) noexcept = 0;
  virtual HRESULT GetHeight(Integer* height) noexcept = 0;
  // An edited (for instance turned) copy the photo shows instead of its
  // file; empty: never edited.
  virtual HRESULT SetImagePath(const WideString& path) noexcept = 0;
  virtual HRESULT GetImagePath(WideString* path) noexcept = 0;
  virtual HRESULT SetFixedImage(WordBool fixed) noexcept = 0;
  // True for pictures that are not to be turned (animated pictures).
  virtual HRESULT IsFixedImage(WordBool* fixed) noexcept = 0;
  // When the photo was taken (local calendar value) as the file records it;
  // S_FALSE and 0 when it does not.
  virtual HRESULT GetDateTaken(TDateTime* value) noexcept = 0;
  // False for pictures that cannot be edited (GIF).
  virtual HRESULT CanEdit(WordBool* editable) noexcept = 0;
  // The photo's caption (a subtitle element, kept with the photo); nil removes it.
  virtual HRESULT SetCaption(ISubtitle* caption) noexcept = 0;
  virtual HRESULT GetCaption(ISubtitle** caption) noexcept = 0;
  virtual HRESULT SetOrientation(Integer value) noexcept = 0;
  virtual HRESULT GetOrientation(Integer* value) noexcept = 0;
  // 0 none, 1 16:9, 2 4:3, 3 free.
  virtual HRESULT SetCropType(Integer type) noexcept = 0;
  virtual HRESULT GetCropType(Integer* type) noexcept = 0;
  // The kept part of a picture of pictureWidth x pictureHeight.
  virtual HRESULT SetCropRect(float left, float top, float right, float bottom, Integer pictureWidth,
                              Integer pictureHeight) noexcept = 0;
  virtual HRESULT GetCropRect(float* left, float* top, float* right, float* bottom, Integer* pictureWidth,
                              Integer* pictureHeight) noexcept = 0;
  // Red-eye regions; index = count appends.
  virtual HRESULT SetRedEyeRegion(Integer index, Integer left, Integer top, Integer right, Integer bottom,
                                  Integer pictureWidth, Integer pictureHeight) noexcept = 0;
  virtual HRESULT GetRedEyeCount(Integer* count) noexcept = 0;
  virtual HRESULT GetRedEyeRegion(Integer index, Integer* left, Integer* top, Integer* right, Integer* bottom,
                                  Integer* pictureWidth, Integer* pictureHeight) noexcept = 0;
  virtual HRESULT ClearRedEyeRegion() noexcept = 0;
  // Hue, saturation, brightness, contrast: 1 to 100, 50 unchanged.
  virtual HRESULT SetColorAdjust(Integer hue, Integer saturation, Integer brightness, Integer contrast) noexcept = 0;
  virtual HRESULT GetColorAdjust(Integer* hue, Integer* saturation, Integer* brightness,
                                 Integer* contrast) noexcept = 0;
  // The picture the photo is shown from (UsePicture); empty: the media file.
  virtual HRESULT GetSourcePicture(WideString* path) noexcept = 0;
  // How the photo is drawn now (TShownPicture).
  virtual HRESULT GetShownPicture(TShownPicture* shown) noexcept = 0;

  HRESULT SetEditedFile(const WideString& path) noexcept { return SetImagePath(path); }
  HRESULT GetEditedFile(WideString* path) noexcept { return GetImagePath(path); }
  HRESULT IsEditable(WordBool* editable) noexcept { return CanEdit(editable); }
  HRESULT SetSubtitle(ISubtitle* caption) noexcept { return SetCaption(caption); }
  HRESULT GetSubtitle(ISubtitle** caption) noexcept { return GetCaption(caption); }
  HRESULT SetRotateFlip(Integer value) noexcept { return SetOrientation(value); }
  HRESULT GetRotateFlip(Integer* value) noexcept { return GetOrientation(value); }

protected:
  ~IPhoto() = default;
};

class IAudio : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{3BB50291-0DA4-46B3-9ED1-BFFD02F564CA}");
  // 0 to 200, 100 unchanged.
  virtual HRESULT GetVolume(Integer* volume) noexcept = 0;
  virtual HRESULT SetVolume(Integer volume) noexcept = 0;
  virtual HRESULT GetFadeIn(WordBool* on) noexcept = 0;
  virtual HRESULT SetFadeIn(WordBool on) noexcept = 0;
  virtual HRESULT GetFadeOut(WordBool* on) noexcept = 0;
  virtual HRESULT SetFadeOut(WordBool on) noexcept = 0;
  virtual HRESULT GetFadeInLength(TMediaTime* length) noexcept = 0;
  virtual HRESULT SetFadeInLength(TMediaTime length) noexcept = 0;
  virtual HRESULT GetFadeOutLength(TMediaTime* length) noexcept = 0;
  virtual HRESULT SetFadeOutLength(TMediaTime length) noexcept = 0;
  virtual HRESULT GetMute(WordBool* mute) noexcept = 0;
  virtual HRESULT SetMute(WordBool mute) noexcept = 0;

protected:
  ~IAudio() = default;
};

class IVideo : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{668CD81B-FCC5-4F4A-8A24-262F230A60F7}");
  virtual HRESULT GetWidth(Integer* width) noexcept = 0;
  virtual HRESULT GetHeight(Integer* height) noexcept = 0;
  // The clip's sound as an audio object (volume, fades, mute; kept with the
  // clip); nil when the clip has no sound.
  virtual HRESULT GetAudio(IAudio** audio) noexcept = 0;
  // As IPhoto's crop type; the rectangle in source pixels, all 0 for none.
  virtual HRESULT GetCropMode(Integer* mode) noexcept = 0;
  virtual HRESULT GetCropRect(Integer* left, Integer* top, Integer* right, Integer* bottom) noexcept = 0;
  virtual HRESULT SetCropMode(Integer mode) noexcept = 0;
  virtual HRESULT SetCropRect(Integer left, Integer top, Integer right, Integer bottom) noexcept = 0;
  virtual HRESULT GetFrameRate(double* rate) noexcept = 0;
  virtual HRESULT GetAudioStreamCount(Integer* count) noexcept = 0;
  // Turn and flip, as IPhoto's orientation.
  virtual HRESULT SetRotateFlip(Integer value) noexcept = 0;
  virtual HRESULT GetRotateFlip(Integer* value) noexcept = 0;
  virtual HRESULT HasAudio(WordBool* has) noexcept = 0;
  // What shows around a clip that does not fill the frame.
  virtual HRESULT GetBackgroundPicture(WideString* path) noexcept = 0;
  virtual HRESULT SetBackgroundPicture(const WideString& path) noexcept = 0;
  virtual HRESULT GetBackgroundColor(Cardinal* color) noexcept = 0;
  virtual HRESULT SetBackgroundColor(Cardinal color) noexcept = 0;

protected:
  ~IVideo() = default;
};

// The filters a clip can be played through; each has up to three parameters.
class IVideoFilters : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{355550B4-927C-4DE6-A6F9-78A63199DA54}");
  virtual HRESULT GetCount(Integer* count) noexcept = 0;
  virtual HRESULT GetName(Integer index, WideString* name) noexcept = 0;
  virtual HRESULT IsEnabled(Integer index, WordBool* enabled) noexcept = 0;
  virtual HRESULT GetParamCount(Integer index, Integer* count) noexcept = 0;
  // paramCount receives the filter's parameter count.
  virtual HRESULT GetParams(Integer index, Integer* paramCount, double* p0, double* p1, double* p2) noexcept = 0;
  virtual HRESULT GetParamName(Integer index, Integer param, WideString* name) noexcept = 0;
  virtual HRESULT Enable(Integer index, WordBool enabled) noexcept = 0;
  // Values outside a parameter's range are brought into it.
  virtual HRESULT SetParams(Integer index, double p0, double p1, double p2) noexcept = 0;

protected:
  ~IVideoFilters() = default;
};

// A blank slide: one colour or a gradient of up to three.
class IColorMedia : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{EA068EFD-EF8A-4BED-8060-A14A8A697BF1}");
  // Direction 0 to 11: the gradient's pattern (filters::TFillDirection: left
  // to right, right to left, top to bottom, bottom to top, the four
  // diagonals, edges in and centre out as a square and as a circle).
  virtual HRESULT GetColors(Cardinal* color1, Cardinal* color2, Cardinal* color3, Integer* direction) noexcept = 0;
  virtual HRESULT SetColors(Cardinal color1, Cardinal color2, Cardinal color3, Integer direction) noexcept = 0;
  // 1 solid (color1), 3 gradient of all three (2, from older projects, a
  // gradient of color1 and color2).
  virtual HRESULT GetFillType(Integer* type) noexcept = 0;
  virtual HRESULT SetFillType(Integer type) noexcept = 0;
  virtual HRESULT SetDirection(Integer direction) noexcept = 0;
  // Writes the slide at width x height (JPEG or PNG by extension).
  virtual HRESULT CreatePicture(const WideString& path, Integer width, Integer height) noexcept = 0;

  HRESULT WriteColorPicture(const WideString& path, Integer width, Integer height) noexcept {
    return CreatePicture(path, width, height);
  }

protected:
  ~IColorMedia() = default;
};

// A custom pan-and-zoom motion: up to eight keys, spread evenly from the
// element's start to its stop, and how many are used. A key is a rectangle
// of the movie's aspect: its centre's offset from the picture's centre (in
// widths and heights of the frame around the picture), a reserved 0, and
// its size as a part of that frame, so (0, 0, 0, 1) is the whole picture
// (core/MotionKeys.h).
struct TCustomMotionConfig {
  float Keys[8][4] = {};
  Integer Count = 0;
};
static_assert(sizeof(TCustomMotionConfig) == 132, "the motion record is exchanged as one block");

class IMotion : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{B3B891F4-CCE8-4E6B-8F09-20A6BD12ABB6}");
  virtual HRESULT HasMotion(WordBool* on) noexcept = 0;
  // 0 removes the motion, -1 applies it.
  virtual HRESULT SetMotion(WordBool on) noexcept = 0;
  virtual HRESULT GetPresetIndex(Integer* index) noexcept = 0;
  // Chooses the preset by its identifier.
  virtual HRESULT SetMotionID(const WideString& id) noexcept = 0;
  virtual HRESULT GetMotionID(WideString* id) noexcept = 0;
  virtual HRESULT SetPresetIndex(Integer index) noexcept = 0;
  // No motion, no preset, no custom keys.
  virtual HRESULT ResetMotion() noexcept = 0;
  virtual HRESULT GetCustomMotion(TCustomMotionConfig* config) noexcept = 0;
  // More than eight keys are refused.
  virtual HRESULT SetCustomMotion(const TCustomMotionConfig& config) noexcept = 0;
  virtual HRESULT IsCustom(WordBool* custom) noexcept = 0;
  // -1 custom, 0 preset.
  virtual HRESULT SetCustom(WordBool custom) noexcept = 0;

  HRESULT GetEnabled(WordBool* on) noexcept { return HasMotion(on); }
  HRESULT SetEnabled(WordBool on) noexcept { return SetMotion(on); }
  HRESULT GetCustomConfig(TCustomMotionConfig* config) noexcept { return GetCustomMotion(config); }
  HRESULT SetCustomConfig(const TCustomMotionConfig& config) noexcept { return SetCustomMotion(config); }
  HRESULT GetCustom(WordBool* custom) noexcept { return IsCustom(custom); }

protected:
  ~IMotion() = default;
};

// The transition at an element's start, into it from the element before.
class ITransition : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{FC5BCC44-1E37-4C4F-B3FE-D8FB9D5BB7E0}");
  virtual HRESULT HasTransition(WordBool* on) noexcept = 0;
  // 0 removes the transition (its lead-in becomes 0), -1 gives the element one.
  virtual HRESULT SetTransition(WordBool on) noexcept = 0;
  virtual HRESULT GetTransitionID(WideString* id) noexcept = 0;
  virtual HRESULT SetTransitionID(const WideString& id) noexcept = 0;
  // Pieces the pattern is divided into, from 1.
  virtual HRESULT GetDivision(Integer* value) noexcept = 0;
  virtual HRESULT SetDivision(Integer value) noexcept = 0;
  // Quarter turns, 0 to 3.
  virtual HRESULT GetRotation(Integer* value) noexcept = 0;
  virtual HRESULT SetRotation(Integer value) noexcept = 0;
  // The name shown for the transition.
  virtual HRESULT GetName(WideString* name) noexcept = 0;
  virtual HRESULT SetName(const WideString& name) noexcept = 0;
  // Takes every setting of another element's transition (its length without
  // moving this element's end).
  virtual HRESULT CopyFrom(ITransition* other) noexcept = 0;
  // Back to no transition with the default settings.
  virtual HRESULT ResetTransition() noexcept = 0;
  virtual HRESULT GetLength(TMediaTime* length) noexcept = 0;
  // Negative lengths are refused. With the trim flag set the element's end
  // moves by the change, so the part outside the transition keeps its length.
  virtual HRESULT SetLength(TMediaTime length) noexcept = 0;
  // The longest the transition can be: the element's length.
  virtual HRESULT GetMaxLength(TMediaTime* length) noexcept = 0;
  virtual HRESULT SetTrimFlag(WordBool on) noexcept = 0;
  virtual HRESULT GetTrimFlag(WordBool* on) noexcept = 0;
  // How far the element reaches back over the element before it.
  virtual HRESULT GetLeadIn(TMediaTime* length) noexcept = 0;
  virtual HRESULT SetLeadIn(TMediaTime length) noexcept = 0;

  HRESULT GetEnabled(WordBool* on) noexcept { return HasTransition(on); }
  HRESULT SetEnabled(WordBool on) noexcept { return SetTransition(on); }
  HRESULT GetPluginId(WideString* id) noexcept { return GetTransitionID(id); }
  HRESULT SetPluginId(const WideString& id) noexcept { return SetTransitionID(id); }
  HRESULT GetFileName(WideString* name) noexcept { return GetName(name); }
  HRESULT GetDuration(TMediaTime* length) noexcept { return GetLength(length); }

protected:
  ~ITransition() = default;
};

// A picture of an element could not be made because its media file could
// not be read (missing, damaged, or beyond what the decoders take).
// Codes of the program's own carry the interface facility (0x8004xxxx,
// each used once across the program): they are no system error number, so
// no system sentence is ever read from them.
inline constexpr HRESULT ELEMENT_E_UNREADABLE = MakeHResult(0x80040210u);

class IThumbnailImage : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{CEA9D38F-13C9-4DD8-B9E2-E23D39505793}");
  virtual HRESULT SetThumbnailPath(const WideString& path) noexcept = 0;
  // Empty when none was set.
  virtual HRESULT GetThumbnailPath(WideString* path) noexcept = 0;
  // Writes a picture of the element at the time (relative to its start) at
  // width x height in the resize mode; JPEG or PNG by the path's extension.
  // ELEMENT_E_UNREADABLE when the element's own media could not be read
  // (nothing was written), E_FAIL when the picture could not be written.
  virtual HRESULT WriteThumbnail(const WideString& path, Integer width, Integer height, TMediaTime time,
                                 Integer resizeMode) noexcept = 0;

  HRESULT SetThumbnailFile(const WideString& path) noexcept { return SetThumbnailPath(path); }
  HRESULT GetThumbnailFile(WideString* path) noexcept { return GetThumbnailPath(path); }
  HRESULT SaveImage(const WideString& path, Integer width, Integer height, TMediaTime time,
                    Integer resizeMode) noexcept {
    return WriteThumbnail(path, width, height, time, resizeMode);
  }

protected:
  ~IThumbnailImage() = default;
};

// A style: a design with photo slots, loaded from a style file
// (docs/formats/style.md). Photos fill the slots from slot 0 without gaps.
class IFlashSprite : public IFlashMerge {
public:
  static constexpr GUID InterfaceId = MakeGuid("{C0A1F5C0-999C-403F-9630-1ED22A2D41BA}");
  virtual HRESULT GetPreviewPicture(WideString* path) noexcept = 0;
  virtual HRESULT GetStyleName(WideString* name) noexcept = 0;
  // A file that is not a style is a failure and leaves the style unchanged;
  // photos beyond the new slot count are dropped.
  virtual HRESULT Load(const WideString& path) noexcept = 0;
  virtual HRESULT GetFile(WideString* path) noexcept = 0;
  virtual HRESULT GetPhotoCount(Integer* count) noexcept = 0;
  virtual HRESULT GetSlotCount(Integer* count) noexcept = 0;
  // After the last photo; a failure when every slot is taken.
  virtual HRESULT AddPhoto(ITimelineObj* photo) noexcept = 0;
  // The photos from that slot on move one slot further; needs a free slot.
  virtual HRESULT InsertPhoto(Integer slot, ITimelineObj* photo) noexcept = 0;
  // The photo at oldSlot ends up at newSlot, the ones between move up or
  // down by one; flags is -1 (reserved).
  virtual HRESULT MovePhoto(Integer newSlot, Integer oldSlot, Integer flags) noexcept = 0;
  // Drops the photo; the later photos move one slot back.
  virtual HRESULT RemovePhoto(Integer slot) noexcept = 0;
  virtual HRESULT ClearPhotos() noexcept = 0;
  // Takes the photo out; the later photos move one slot back.
  virtual HRESULT TakePhoto(Integer slot, ITimelineObj** photo) noexcept = 0;
  // Nil for a free slot.
  virtual HRESULT GetPhoto(Integer slot, ITimelineObj** photo) noexcept = 0;
  // The slot's time inside the style (from the style's start).
  virtual HRESULT GetSlotTime(Integer slot, TMediaTime* start, TMediaTime* stop) noexcept = 0;
  // Gives the photos their times on the timeline after photos were put in.
  virtual HRESULT UpdateStyle() noexcept = 0;
  // True for the style without a design ("None.swf").
  virtual HRESULT IsEmptyStyle(WordBool* empty) noexcept = 0;
  virtual HRESULT GetNaturalDuration(TMediaTime* length) noexcept = 0;

protected:
  ~IFlashSprite() = default;
};

// Text elements: subtitles, photo captions, title captions and menu texts.
// Positions are in an 800 x 600 (aspect code 2) or 800 x 450 space.
class ISubtitle : public IFlashMerge {
public:
  static constexpr GUID InterfaceId = MakeGuid("{7248A60E-00D0-4AA0-964C-7DE452A96C9C}");
  // The picture shown behind the text while it is edited.
  virtual HRESULT SetEditorPicture(const WideString& path) noexcept = 0;
  virtual HRESULT SetPosition(Integer aspect, float x, float y) noexcept = 0;
  virtual HRESULT GetPosition(Integer* aspect, float* x, float* y) noexcept = 0;
  virtual HRESULT GetEditorPicture(WideString* path) noexcept = 0;
  virtual HRESULT GetText(WideString* text) noexcept = 0;
  virtual HRESULT SetText(const WideString& text) noexcept = 0;
  virtual HRESULT SetFontName(const WideString& name) noexcept = 0;
  virtual HRESULT GetFontName(WideString* name) noexcept = 0;
  virtual HRESULT SetFontSize(Integer size) noexcept = 0;
  virtual HRESULT GetFontSize(Integer* size) noexcept = 0;
  // Bold 1, italic 2, underline 4, strike-out 8.
  virtual HRESULT SetFontStyle(Integer style) noexcept = 0;
  virtual HRESULT GetFontStyle(Integer* style) noexcept = 0;
  // The text box grows with the text.
  virtual HRESULT SetAutoSize(WordBool on) noexcept = 0;
  virtual HRESULT GetAutoSize(WordBool* on) noexcept = 0;
  virtual HRESULT SetFontColor(Cardinal color) noexcept = 0;
  virtual HRESULT GetFontColor(Cardinal* color) noexcept = 0;
  // Long lines wrap inside the frame.
  virtual HRESULT SetWordWrap(WordBool on) noexcept = 0;
  virtual HRESULT GetWordWrap(WordBool* on) noexcept = 0;
  // 0 left, 1 centre, 2 right.
  virtual HRESULT SetAlignment(Integer value) noexcept = 0;
  virtual HRESULT GetAlignment(Integer* value) noexcept = 0;
  virtual HRESULT SetShadow(WordBool on) noexcept = 0;
  virtual HRESULT GetShadow(WordBool* on) noexcept = 0;
  virtual HRESULT SetShadowColor(Cardinal color) noexcept = 0;
  virtual HRESULT GetShadowColor(Cardinal* color) noexcept = 0;
  virtual HRESULT SetShadowOpacity(Integer value) noexcept = 0;
  virtual HRESULT GetShadowOpacity(Integer* value) noexcept = 0;
  virtual HRESULT SetShadowBlur(Integer value) noexcept = 0;
  virtual HRESULT GetShadowBlur(Integer* value) noexcept = 0;
  // Degrees.
  virtual HRESULT SetShadowAngle(Integer value) noexcept = 0;
  virtual HRESULT GetShadowAngle(Integer* value) noexcept = 0;
  virtual HRESULT SetShadowDistance(Integer value) noexcept = 0;
  virtual HRESULT GetShadowDistance(Integer* value) noexcept = 0;
  // The glow around the letters: on/off, its colour and its strength.
  virtual HRESULT SetDisplayFlag(WordBool on) noexcept = 0;
  virtual HRESULT GetDisplayFlag(WordBool* on) noexcept = 0;
  virtual HRESULT SetHalationColor(Cardinal color) noexcept = 0;
  virtual HRESULT GetHalationColor(Cardinal* color) noexcept = 0;
  virtual HRESULT SetDisplayValue(Integer value) noexcept = 0;
  virtual HRESULT GetDisplayValue(Integer* value) noexcept = 0;
  // The text effect as XML: <effect name="..." length="100-ns units" .../>;
  // an empty text removes it.
  virtual HRESULT SetEffect(const WideString& xml) noexcept = 0;
  virtual HRESULT GetEffect(WideString* xml) noexcept = 0;
  // Everything about the text as one XML element, for the editors' movies
  // (docs/formats/editor-movies.md): its place in the caption space of the
  // aspect code, for a stage of width x height pixels.
  virtual HRESULT GetEditXml(Integer aspect, Integer width, Integer height, WideString* xml) noexcept = 0;
  // The text as the caption editor's movie takes it: the edit XML with its
  // times, its index among the captions sent and whether it is selected.
  virtual HRESULT GetPlayItemXml(Integer aspect, Integer width, Integer height, Integer index, WordBool selected,
                                 WideString* xml) noexcept = 0;
  virtual HRESULT GetEffectLength(TMediaTime* length) noexcept = 0;
  // The length the text needs for itself: its effect plus a reading time
  // (2 s and 50 ms per character); 0 for an empty text without effect.
  virtual HRESULT GetNaturalDuration(TMediaTime* length) noexcept = 0;

  HRESULT SetBackgroundImage(const WideString& path) noexcept { return SetEditorPicture(path); }
  HRESULT SetHalation(WordBool on) noexcept { return SetDisplayFlag(on); }
  HRESULT GetHalation(WordBool* on) noexcept { return GetDisplayFlag(on); }
  HRESULT SetHalationValue(Integer value) noexcept { return SetDisplayValue(value); }
  HRESULT GetHalationValue(Integer* value) noexcept { return GetDisplayValue(value); }

protected:
  ~ISubtitle() = default;
};

// The menu side of a menu text (the same object answers ISubtitle).
class IMenuText : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{73E41FBD-F5F5-421F-889D-8D183304A0F3}");
  // 1 a page's first text, 2 a further page text, 0 a text the user added.
  virtual HRESULT SetTextKind(Integer kind) noexcept = 0;
  virtual HRESULT GetTextKind(Integer* kind) noexcept = 0;

protected:
  ~IMenuText() = default;
};

// Clip art: a picture (or a clip-art file, docs/formats/style.md) placed
// over the frame, its centre in an 800 x 600 space.
class IFlashClipArt : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{776397C7-6CEE-464C-B02A-B9B0F16A85F4}");
  virtual HRESULT GetNaturalSize(Integer* width, Integer* height) noexcept = 0;
  virtual HRESULT GetPreviewPicture(WideString* path) noexcept = 0;
  virtual HRESULT GetNaturalDuration(TMediaTime* length) noexcept = 0;
  virtual HRESULT GetX(double* value) noexcept = 0;
  virtual HRESULT SetX(double value) noexcept = 0;
  virtual HRESULT GetY(double* value) noexcept = 0;
  virtual HRESULT SetY(double value) noexcept = 0;
  virtual HRESULT GetScaleX(double* value) noexcept = 0;
  virtual HRESULT SetScaleX(double value) noexcept = 0;
  virtual HRESULT GetScaleY(double* value) noexcept = 0;
  virtual HRESULT SetScaleY(double value) noexcept = 0;
  // Degrees.
  virtual HRESULT GetRotation(double* value) noexcept = 0;
  virtual HRESULT SetRotation(double value) noexcept = 0;
  // 0 transparent to 1 opaque.
  virtual HRESULT GetAlpha(double* value) noexcept = 0;
  virtual HRESULT SetAlpha(double value) noexcept = 0;
  // A failure (nothing changed) when the file is neither a picture nor a clip-art file.
  virtual HRESULT LoadFile(const WideString& path) noexcept = 0;
  virtual HRESULT GetFile(WideString* path) noexcept = 0;

  HRESULT SetFileName(const WideString& path) noexcept { return LoadFile(path); }
  HRESULT GetFileName(WideString* path) noexcept { return GetFile(path); }

protected:
  ~IFlashClipArt() = default;
};

// An effect played over the frame (snow, sparkles, ...), from an effect file.
class IFlashEffect : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{E127C606-CDCD-4BDA-B7FC-97973AE0DB27}");
  virtual HRESULT GetNaturalDuration(TMediaTime* length) noexcept = 0;
  virtual HRESULT GetPreviewPicture(WideString* path) noexcept = 0;
  virtual HRESULT GetName(WideString* name) noexcept = 0;
  // 0 transparent to 1 opaque.
  virtual HRESULT GetAlpha(double* value) noexcept = 0;
  virtual HRESULT SetAlpha(double value) noexcept = 0;
  // A failure (nothing changed) when the file is not an effect file or a picture.
  virtual HRESULT LoadFile(const WideString& path) noexcept = 0;
  virtual HRESULT GetFile(WideString* path) noexcept = 0;

protected:
  ~IFlashEffect() = default;
};

// Other media: a scene file (docs/formats/scene.md) shown as an element of
// the main track, the scene stretched over the element's span. It has the
// transition, motion and thumbnail sides of every main-track element.
class IOtherMedia : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{DC9E1C93-A241-4702-A9AA-3DDF858200F3}");
  // A file that is not a scene with layers and a length is a failure and
  // leaves the element unchanged; otherwise the element's length becomes
  // the scene's own.
  virtual HRESULT LoadFile(const WideString& path) noexcept = 0;
  virtual HRESULT GetFile(WideString* path) noexcept = 0;
  // The scene's own length.
  virtual HRESULT GetNaturalDuration(TMediaTime* length) noexcept = 0;

  HRESULT GetFileName(WideString* path) noexcept { return GetFile(path); }

protected:
  ~IOtherMedia() = default;
};

// The two pictures a transition element plays its transition between: the
// first picture, then the transition (its ITransition), then the second
// picture (docs/formats/movie-maker.md, "Transition elements").
class ITransitionPictures : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{E24E794A-3876-4781-988A-ADA9AEC1A6BD}");
  // Either may be empty (nothing shown for it).
  virtual HRESULT SetPictures(const WideString& first, const WideString& second) noexcept = 0;
  virtual HRESULT GetPictures(WideString* first, WideString* second) noexcept = 0;
  // Where the transition runs inside the element (from its start): it is
  // centred in the element and at most as long as the element.
  virtual HRESULT GetTransitionSpan(TMediaTime* start, TMediaTime* stop) noexcept = 0;

protected:
  ~ITransitionPictures() = default;
};

// ---- Classes of AVElement.so ---------------------------------------------------------------
inline constexpr char16_t AVElementModuleName[] = u"AVElement.so";
inline constexpr GUID CLSID_ColorMedia = MakeGuid("{0DA7B07C-9FDD-443A-AA70-AF9F29A3EF01}");
inline constexpr GUID CLSID_VideoMedia = MakeGuid("{700FBB5D-BDBD-47E0-8D6F-0E12585255E7}");
inline constexpr GUID CLSID_PhotoMedia = MakeGuid("{C35352F1-A0AB-4BBB-91D4-C36707CE1FA1}");
inline constexpr GUID CLSID_EffectObject = MakeGuid("{9D539069-F038-4B6E-90C0-E3ADDF4C98EE}");
inline constexpr GUID CLSID_ClipArtObject = MakeGuid("{16333378-A7D5-4EBE-A669-52D8AFF88844}");
inline constexpr GUID CLSID_AudioMedia = MakeGuid("{B751D35D-5EAE-4FB2-8116-A64461D430F5}");
inline constexpr GUID CLSID_Subtitle = MakeGuid("{3F4280EB-17A8-4DE8-AABB-B62F8FD19585}");
inline constexpr GUID CLSID_MenuText = MakeGuid("{5E7696ED-0B2E-410D-BBF3-C758ED04880A}");
inline constexpr GUID CLSID_FlashSprite = MakeGuid("{1D00656B-95A1-4A4B-880A-F9BBCA3D961F}");
inline constexpr GUID CLSID_OtherMedia = MakeGuid("{1B39392C-65EA-40DB-94CA-51122C83C055}");
// The transition element of the plain creators (ITimelineObj, ITransition, ITransitionPictures).
inline constexpr GUID CLSID_TransitionObject = MakeGuid("{786E08CC-1153-4F89-BCFF-04AD40755DF3}");
