/*
 * Implements the elements of a project: photos, videos, audio clips, colour slides, styles, texts
 * and overlays, with cloning, XML storage and, for the visible ones, frame rendering. Loading goes
 * through LoadElement, which makes an object from the node's name and then calls its Load; a
 * photo's caption and a style's photos take the same route. Media elements hold a TMediaSource,
 * whose recorded facts can spare a new probe of the file. Length changes keep start_, trims and
 * stop_ in step. Range-checked setters refuse bad values, whereas loaders clamp many of them and
 * throw EProjectFormat for those they cannot mend.
 */
#include "companions/ProjectModel/Elements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "companions/ProjectModel/MenuObjects.h"
#include "companions/ProjectModel/Timeline.h"
#include "core/WideFileUtils.h"
#include "platform/gdiplus/GdiPlus.h"

namespace pm {

// ---- Transition, motion, thumbnail -------------------------------------------------------

void SaveVisualSide(IXMLNode& node, const TTransitionData& transition, const TMotionData& motion,
                    const UnicodeString& thumbnail, TSaveContext& context) {
  // File paths pass through StorePath here and through the context's Resolve calls on loading, so
  // the two sides have to stay paired.
  if (!thumbnail.empty()) WriteText(node, u"thumbnail", context.StorePath(thumbnail));
  IXMLNodePtr t = node.AddChild(u"transition");
  WriteBool(*t, u"on", transition.On);
  WriteText(*t, u"id", transition.Id);
  WriteText(*t, u"name", transition.Name);
  WriteInt(*t, u"division", transition.Division);
  WriteInt(*t, u"rotation", transition.Rotation);
  WriteInt(*t, u"length", transition.Length);
  WriteBool(*t, u"trim", transition.TrimFlag);
  WriteInt(*t, u"leadIn", transition.LeadIn);
  IXMLNodePtr m = node.AddChild(u"motion");
  WriteBool(*m, u"on", motion.On);
  WriteInt(*m, u"preset", motion.PresetIndex);
  WriteText(*m, u"id", motion.Id);
  WriteBool(*m, u"custom", motion.Custom);
  // LoadVisualSide does not read this number; it counts the key nodes themselves.
  WriteInt(*m, u"keys", motion.Config.Count);
  for (Integer i = 0; i < motion.Config.Count; ++i) {
    IXMLNodePtr key = m->AddChild(u"key");
    WriteFloat(*key, u"left", motion.Config.Keys[i][0]);
    WriteFloat(*key, u"top", motion.Config.Keys[i][1]);
    WriteFloat(*key, u"right", motion.Config.Keys[i][2]);
    WriteFloat(*key, u"bottom", motion.Config.Keys[i][3]);
  }
}

void LoadVisualSide(IXMLNode& node, TTransitionData& transition, TMotionData& motion, UnicodeString& thumbnail,
                    TLoadContext& context) {
  thumbnail = context.ResolveOther(ReadText(node, u"thumbnail"));
  // Without a transition node the caller's values stay as they are; the same holds for motion
  // below.
  if (IXMLNodePtr t = FindChild(node, u"transition")) {
    transition.On = ReadBool(*t, u"on", false);
    transition.Id = ReadText(*t, u"id");
    transition.Name = ReadText(*t, u"name");
    // A division is at least 1 and a rotation 0..3, so a file with division 0 loads as 1.
    transition.Division = std::max(1, ReadInt32(*t, u"division", 1));
    transition.Rotation = std::clamp(ReadInt32(*t, u"rotation", 0), 0, 3);
    transition.Length = std::max<TMediaTime>(0, ReadInt(*t, u"length", DefaultTransitionLength));
    transition.TrimFlag = ReadBool(*t, u"trim", false);
    transition.LeadIn = std::max<TMediaTime>(0, ReadInt(*t, u"leadIn", 0));
  }
  if (IXMLNodePtr m = FindChild(node, u"motion")) {
    motion.On = ReadBool(*m, u"on", false);
    motion.PresetIndex = ReadInt32(*m, u"preset", -1);
    motion.Id = ReadText(*m, u"id");
    motion.Custom = ReadBool(*m, u"custom", false);
    // Clears the old keys first, since the file may hold fewer than the element had.
    motion.Config = TCustomMotionConfig();
    Integer count = 0;
    for (const IXMLNodePtr& key : ChildElements(*m)) {
      // Keys past the eighth are skipped, which keeps the writes within the eight entries this
      // loop may use. Nodes of another name do not use up an entry.
      if (key->GetNodeName() != u"key" || count >= 8) continue;
      motion.Config.Keys[count][0] = static_cast<float>(ReadFloat(*key, u"left", 0));
      motion.Config.Keys[count][1] = static_cast<float>(ReadFloat(*key, u"top", 0));
      motion.Config.Keys[count][2] = static_cast<float>(ReadFloat(*key, u"right", 0));
      motion.Config.Keys[count][3] = static_cast<float>(ReadFloat(*key, u"bottom", 0));
      ++count;
    }
    motion.Config.Count = count;
  }
}

HRESULT WriteElementPicture(TElement& element, const UnicodeString& path, Integer width, Integer height,
                            TMediaTime time, Integer resizeMode) {
  // Refuses the request before anything is rendered; 16384 is the largest side accepted.
  if (path.empty() || width <= 0 || height <= 0 || width > 16384 || height > 16384) return E_INVALIDARG;
  return Guard([&] {
    TPicture picture;
    UnicodeString error;
    // A negative time counts as 0. WriteFitted runs only after a successful render, so error tells
    // of the step that failed, and both failures share one log line.
    if (!element.RenderFrame(std::max<TMediaTime>(0, time), width, height, picture, error) ||
        !WriteFitted(picture, width, height, resizeMode, 0xFF000000, path, error)) {
      ModelLog(u"cannot write the picture \"" + path + u"\": " + error);
      return E_FAIL;
    }
    return S_OK;
  });
}

// ---- Media files -------------------------------------------------------------------------

namespace {

// These words go into the project file and KindFromName reads them back, so the two functions must
// change together.
const char16_t* KindName(TMediaKind kind) {
  switch (kind) {
    case TMediaKind::Picture: return u"picture";
    case TMediaKind::Video: return u"video";
    case TMediaKind::Audio: return u"audio";
    default: return u"unknown";
  }
}

// An unfamiliar word gives Unknown, which makes TMediaSource::Load distrust the recorded
// information.
TMediaKind KindFromName(const UnicodeString& name) {
  if (name == u"picture") return TMediaKind::Picture;
  if (name == u"video") return TMediaKind::Video;
  if (name == u"audio") return TMediaKind::Audio;
  return TMediaKind::Unknown;
}

// "yyyy-mm-dd hh:nn:ss", as the project file writes the date a photo was taken.
bool ParseTakenText(const UnicodeString& text, TDateTime& value) {
  int y, mo, d, h, mi, s;
  // Six numbers must be found, or value stays untouched. Text after the seconds is not looked at.
  if (std::sscanf(UTF8Encode(text).c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s) != 6) return false;
  TDateTime date, time;
  // The scan lets through a month of 13; the encoders refuse it. The year is tested before the
  // cast to Word, where a negative number would wrap to a large one.
  if (y < 1 || !TryEncodeDate(static_cast<Word>(y), static_cast<Word>(mo), static_cast<Word>(d), date) ||
      !TryEncodeTime(static_cast<Word>(h), static_cast<Word>(mi), static_cast<Word>(s), 0, time))
    return false;
  // A TDateTime counts days, with the time of day as the fraction, so the two parts simply add up.
  value = date + time;
  return true;
}

// Hands out the shown sizes rather than the stored Width and Height, so callers see the measures
// of the picture as displayed.
TMediaInfo ToMediaInfo(const TProbeInfo& probe) {
  TMediaInfo info;
  info.Width = probe.ShownWidth();
  info.Height = probe.ShownHeight();
  info.FrameRate = probe.FrameRate;
  info.AudioStreams = probe.AudioStreams;
  info.SampleRate = probe.SampleRate;
  info.Channels = probe.Channels;
  info.HasVideo = ToWordBool(probe.HasVideo);
  info.Duration = probe.Duration;
  return info;
}

}  // namespace

// Fills the source from a new file. The probe goes into a local and the members change only after
// the kind has been accepted, so a failed load leaves the old file in use.
HRESULT TMediaSource::Load(const UnicodeString& path, TMediaKind want, bool orVideo) {
  if (path.empty()) return E_INVALIDARG;
  TProbeInfo info;
  UnicodeString error;
  // A probe can fail on a missing file or an unreadable one; the existence test tells the caller
  // which.
  if (!ProbeMedia(path, info, error))
    return WideFileExists(path) ? E_FAIL : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  // With orVideo a video passes for the wanted kind if it has at least one sound stream; a silent
  // one is refused.
  const bool fits = info.MediaKind == want ||
                    (orVideo && info.MediaKind == TMediaKind::Video && info.AudioStreams > 0);
  if (!fits) {
    ModelLog(u"\"" + path + u"\" is a " + KindName(info.MediaKind) + u" file, not a " + KindName(want) + u" file");
    return E_INVALIDARG;
  }
  File = path;
  Info = info;
  Open = true;
  return S_OK;
}

void TMediaSource::Save(IXMLNode& node, TSaveContext& context) const {
  WriteText(node, u"file", context.StorePath(File));
  TFileStamp stamp;
  TProbeInfo cached;
  // The stamp the information belongs to, so the next open can trust it.
  if (Open && CachedProbe(File, stamp, cached)) {
    // Load compares these two with the file on disk. If they are absent it gets a size of -1 and
    // probes the file again.
    WriteInt(node, u"size", stamp.Size);
    WriteInt(node, u"modified", stamp.ModifiedNs);
  }
  IXMLNodePtr m = node.AddChild(u"media");
  WriteText(*m, u"kind", KindName(Info.MediaKind));
  WriteText(*m, u"format", Info.Format);
  WriteInt(*m, u"width", Info.Width);
  WriteInt(*m, u"height", Info.Height);
  // Left out when 1, the value Load assumes.
  if (Info.Orientation != 1) WriteInt(*m, u"orientation", Info.Orientation);
  if (Info.HasDate) WriteText(*m, u"taken", FormatDateTime(u"yyyy-mm-dd hh:nn:ss", Info.DateTaken));
  // Pictures have no timing or sound to record; Load gives them zeros and false.
  if (Info.MediaKind != TMediaKind::Picture) {
    WriteInt(*m, u"duration", Info.Duration);
    WriteBool(*m, u"hasVideo", Info.HasVideo);
    WriteFloat(*m, u"frameRate", Info.FrameRate);
    WriteInt(*m, u"audioStreams", Info.AudioStreams);
    WriteInt(*m, u"sampleRate", Info.SampleRate);
    WriteInt(*m, u"channels", Info.Channels);
  }
}

// Restores the source from the project. The recorded information is taken first and is replaced
// only if the file on disk has changed and can be probed as the same kind.
void TMediaSource::Load(IXMLNode& node, TLoadContext& context) {
  const Int64 size = ReadInt(node, u"size", -1);
  const Int64 modified = ReadInt(node, u"modified", 0);
  // The recorded size goes to ResolveMedia along with the path, which is why it is read before the
  // file name.
  File = context.ResolveMedia(ReadText(node, u"file"), size);
  Info = TProbeInfo();
  if (IXMLNodePtr m = FindChild(node, u"media")) {
    Info.MediaKind = KindFromName(ReadText(*m, u"kind"));
    Info.Format = ReadText(*m, u"format");
    Info.Width = ReadInt32(*m, u"width", 0);
    Info.Height = ReadInt32(*m, u"height", 0);
    Info.Orientation = std::clamp(ReadInt32(*m, u"orientation", 1), 1, 8);
    const UnicodeString taken = ReadText(*m, u"taken");
    Info.HasDate = !taken.empty();
    // Unlike the numbers around it, a damaged date is not replaced by a default: it stops the
    // load.
    if (Info.HasDate && !ParseTakenText(taken, Info.DateTaken)) throw EProjectFormat(u"bad date taken: " + taken);
    Info.Duration = std::max<TMediaTime>(0, ReadInt(*m, u"duration", 0));
    Info.HasVideo = ReadBool(*m, u"hasVideo", false);
    Info.FrameRate = ReadFloat(*m, u"frameRate", 0);
    Info.AudioStreams = ReadInt32(*m, u"audioStreams", 0);
    Info.SampleRate = ReadInt32(*m, u"sampleRate", 0);
    Info.Channels = ReadInt32(*m, u"channels", 0);
  }
  // The source counts as closed until the file is found and its information confirmed below.
  Open = false;
  if (File.empty()) return;
  TFileStamp stamp;
  if (!GetFileStamp(File, stamp)) return;  // missing: the recorded information stands
  // With the same size and time and a known kind, the recorded facts are offered to the probe
  // cache and no probe is needed. A file recorded at 1000 bytes that now has 1200 goes on to the
  // probe, as does one the cache does not take.
  if (size >= 0 && stamp == TFileStamp{size, modified} && Info.MediaKind != TMediaKind::Unknown) {
    Open = RememberProbe(File, stamp, Info);
    if (Open) return;
  }
  TProbeInfo probed;
  UnicodeString error;
  // A file that has become another kind, say a video where a picture was, is not taken over: the
  // recorded information stays and Open remains false.
  if (ProbeMedia(File, probed, error) && probed.MediaKind == Info.MediaKind) {
    Info = probed;
    Open = true;
  }
}

void TAudioSettings::Save(IXMLNode& node) const {
  WriteInt(node, u"volume", Volume);
  WriteBool(node, u"fadeIn", FadeIn);
  WriteBool(node, u"fadeOut", FadeOut);
  WriteInt(node, u"fadeInLength", FadeInLength);
  WriteInt(node, u"fadeOutLength", FadeOutLength);
  WriteBool(node, u"mute", Mute);
}

void TAudioSettings::Load(IXMLNode& node) {
  // Volume runs from 0 to 200 with 100 as the default, so a stored 250 loads as 200.
  Volume = std::clamp(ReadInt32(node, u"volume", 100), 0, 200);
  FadeIn = ReadBool(node, u"fadeIn", false);
  FadeOut = ReadBool(node, u"fadeOut", false);
  // A negative fade length would be meaningless, so it becomes 0.
  FadeInLength = std::max<TMediaTime>(0, ReadInt(node, u"fadeInLength", 0));
  FadeOutLength = std::max<TMediaTime>(0, ReadInt(node, u"fadeOutLength", 0));
  Mute = ReadBool(node, u"mute", false);
}

void NoteResource(TLoadContext& context, Integer status, const UnicodeString& path) {
  context.NoteMissingResource(status, path);
}

// ---- Photo -------------------------------------------------------------------------------

TPhoto::TPhoto() { stop_ = DefaultPhotoLength; }

void* TPhoto::BaseInterface(const GUID& iid) noexcept {
  // The cast names IPhoto as the way to the base interface, so the pointer is the one that belongs
  // to that branch. Other identifiers give null.
  if (iid == IFlashPhotoChange::InterfaceId) return static_cast<IFlashPhotoChange*>(static_cast<IPhoto*>(this));
  return nullptr;
}

// Copies the shared visual settings and then the photo's own fields. The caption is the one member
// that needs more than an assignment, because it is an object of its own.
TElement* TPhoto::CloneElement() const {
  auto* copy = new TPhoto;
  CopyVisualTo(*copy);
  copy->source_ = source_;
  copy->imagePath_ = imagePath_;
  copy->usedPicture_ = usedPicture_;
  copy->fixed_ = fixed_;
  if (caption_)
    if (TElement* c = ElementOf(caption_.Get())) {
      // The caption is cloned rather than shared, so editing one photo's text does not change the
      // other's. The local reference holds the clone until the copy has its own.
      TElementRef cloned(c->CloneElement());
      cloned->Obj()->QueryInterface(ISubtitle::InterfaceId, copy->caption_.PutVoid());
    }
  copy->orientation_ = orientation_;
  copy->cropType_ = cropType_;
  std::copy(std::begin(crop_), std::end(crop_), copy->crop_);
  std::copy(std::begin(cropRef_), std::end(cropRef_), copy->cropRef_);
  copy->redEyes_ = redEyes_;
  std::copy(std::begin(adjust_), std::end(adjust_), copy->adjust_);
  return copy;
}

// Writes optional parts only where they differ from what Load assumes, which keeps the nodes of
// plain photos small. A new field needs the same default on both sides.
void TPhoto::Save(IXMLNode& node, TSaveContext& context) const {
  TElement::Save(node, context);
  source_.Save(node, context);
  if (!imagePath_.empty()) WriteText(node, u"edited", context.StorePath(imagePath_));
  if (!usedPicture_.empty()) WriteText(node, u"picture", context.StorePath(usedPicture_));
  if (fixed_) WriteBool(node, u"fixed", true);
  if (orientation_ != 0) WriteInt(node, u"orientation", orientation_);
  // RenderFrame ignores the rectangle while the type is 0, so it is not stored then. Width and
  // height are those of the picture the rectangle was measured in.
  if (cropType_ != 0) {
    IXMLNodePtr crop = node.AddChild(u"crop");
    WriteInt(*crop, u"type", cropType_);
    WriteFloat(*crop, u"left", crop_[0]);
    WriteFloat(*crop, u"top", crop_[1]);
    WriteFloat(*crop, u"right", crop_[2]);
    WriteFloat(*crop, u"bottom", crop_[3]);
    WriteInt(*crop, u"width", cropRef_[0]);
    WriteInt(*crop, u"height", cropRef_[1]);
  }
  for (const TRedEye& r : redEyes_) {
    IXMLNodePtr eye = node.AddChild(u"redEye");
    WriteInt(*eye, u"left", r.Left);
    WriteInt(*eye, u"top", r.Top);
    WriteInt(*eye, u"right", r.Right);
    WriteInt(*eye, u"bottom", r.Bottom);
    WriteInt(*eye, u"width", r.Width);
    WriteInt(*eye, u"height", r.Height);
  }
  // 50 is the default of the four settings. One that differs causes the whole group to be written.
  if (adjust_[0] != 50 || adjust_[1] != 50 || adjust_[2] != 50 || adjust_[3] != 50) {
    IXMLNodePtr a = node.AddChild(u"adjust");
    WriteInt(*a, u"hue", adjust_[0]);
    WriteInt(*a, u"saturation", adjust_[1]);
    WriteInt(*a, u"brightness", adjust_[2]);
    WriteInt(*a, u"contrast", adjust_[3]);
  }
  SaveVisual(node, context);
  if (caption_)
    if (TElement* c = ElementOf(caption_.Get())) {
      // The caption gets a holder node, so its element name cannot be mistaken for one of the
      // photo's own children.
      IXMLNodePtr holder = node.AddChild(u"caption");
      SaveElement(*c, *holder, context);
    }
}

void TPhoto::Load(IXMLNode& node, TLoadContext& context) {
  TElement::Load(node, context);
  source_.Load(node, context);
  imagePath_ = context.ResolveOther(ReadText(node, u"edited"));
  usedPicture_ = context.ResolveOther(ReadText(node, u"picture"));
  fixed_ = ReadBool(node, u"fixed", false);
  // Pulled into the range that SetOrientation accepts, since RenderFrame uses the value without
  // another check.
  orientation_ = std::clamp(ReadInt32(node, u"orientation", 0), 0, 7);
  if (IXMLNodePtr crop = FindChild(node, u"crop")) {
    cropType_ = std::clamp(ReadInt32(*crop, u"type", 0), 0, 3);
    crop_[0] = static_cast<float>(ReadFloat(*crop, u"left", 0));
    crop_[1] = static_cast<float>(ReadFloat(*crop, u"top", 0));
    crop_[2] = static_cast<float>(ReadFloat(*crop, u"right", 0));
    crop_[3] = static_cast<float>(ReadFloat(*crop, u"bottom", 0));
    cropRef_[0] = ReadInt32(*crop, u"width", 0);
    cropRef_[1] = ReadInt32(*crop, u"height", 0);
  }
  // Emptied first because the loop appends; loading into a used photo would otherwise add to its
  // old regions.
  redEyes_.clear();
  for (const IXMLNodePtr& child : ChildElements(node)) {
    if (child->GetNodeName() != u"redEye") continue;
    redEyes_.push_back(TRedEye{ReadInt32(*child, u"left", 0), ReadInt32(*child, u"top", 0),
                               ReadInt32(*child, u"right", 0), ReadInt32(*child, u"bottom", 0),
                               ReadInt32(*child, u"width", 0), ReadInt32(*child, u"height", 0)});
  }
  if (IXMLNodePtr a = FindChild(node, u"adjust")) {
    adjust_[0] = std::clamp(ReadInt32(*a, u"hue", 50), 1, 100);
    adjust_[1] = std::clamp(ReadInt32(*a, u"saturation", 50), 1, 100);
    adjust_[2] = std::clamp(ReadInt32(*a, u"brightness", 50), 1, 100);
    adjust_[3] = std::clamp(ReadInt32(*a, u"contrast", 50), 1, 100);
  }
  LoadVisual(node, context);
  // Drops the old caption even if the node has none. It also leaves the pointer empty before
  // QueryInterface writes into it.
  caption_.Reset();
  if (IXMLNodePtr holder = FindChild(node, u"caption")) {
    std::vector<IXMLNodePtr> children = ChildElements(*holder);
    if (!children.empty()) {
      // The first child of the holder is the caption, and further ones are ignored. LoadElement
      // throws on an unknown name; an element that offers no ISubtitle leaves the photo without a
      // caption.
      TElementRef caption = LoadElement(*children.front(), context);
      caption->Obj()->QueryInterface(ISubtitle::InterfaceId, caption_.PutVoid());
    }
  }
}

// Names the source and the two replacement pictures, where set. The thumbnail and the caption's
// pictures are not listed.
void TPhoto::CollectFiles(std::vector<UnicodeString>& files) const {
  if (!source_.File.empty()) files.push_back(source_.File);
  if (!imagePath_.empty()) files.push_back(imagePath_);
  if (!usedPicture_.empty()) files.push_back(usedPicture_);
}

// Loads the picture large enough for the wanted size, turns it, then crops it. The time is
// ignored, as a photo does not move. The result may differ from width x height;
// WriteElementPicture fits it afterwards.
bool TPhoto::RenderFrame(TMediaTime, Integer width, Integer height, TPicture& picture, UnicodeString& error) {
  const bool original = imagePath_.empty() && usedPicture_.empty();
  // The edited copy wins over the working picture, and that over the source file.
  const UnicodeString& file = !imagePath_.empty() ? imagePath_ : !usedPicture_.empty() ? usedPicture_ : source_.File;
  if (file.empty()) {
    error = u"the photo has no file";
    return false;
  }
  // Edited copies and working pictures are upright already.
  const Integer turn = original ? orientation_ : 0;
  // The camera's orientation is applied while loading and the user's turn afterwards, both for the
  // source file alone.
  const Integer exifTurn = original ? ExifOrientationToRotateFlip(source_.Info.Orientation) : 0;
  Integer wantW = width, wantH = height;
  // A crop needs a type, a rectangle with some area and a known reference size. This also keeps
  // the divisions below from dividing by zero.
  const bool crop = cropType_ != 0 && crop_[2] > crop_[0] && crop_[3] > crop_[1] && cropRef_[0] > 0 && cropRef_[1] > 0;
  if (crop) {
    // The whole picture must be larger than the target for the cut part to fill it. For a width of
    // 800 and a rectangle from 1000 to 3000 in a picture 4000 wide, 800 * 4000 / 2000 asks for
    // 1600.
    wantW = static_cast<Integer>(std::ceil(width * cropRef_[0] / double(crop_[2] - crop_[0])));
    wantH = static_cast<Integer>(std::ceil(height * cropRef_[1] / double(crop_[3] - crop_[1])));
  }
  // Loading happens before the turn, so for a quarter turn the wanted sides are exchanged here.
  if (SwapsSides(turn)) std::swap(wantW, wantH);
  if (!LoadPicture(file, exifTurn, wantW, wantH, picture, error)) return false;
  if (turn != 0 && !RotateFlip(picture, turn)) {
    error = u"the photo cannot be turned";
    return false;
  }
  // The crop comes last because its rectangle is measured in the turned picture. Cropping before
  // the turn would cut out another part.
  if (crop) CropPicture(picture, crop_[0], crop_[1], crop_[2], crop_[3], cropRef_[0], cropRef_[1]);
  return true;
}

HRESULT TPhoto::SavePicture(Integer width, Integer height, const WideString& path) noexcept {
  if (path.empty() || width <= 0 || height <= 0) return E_INVALIDARG;
  // A photo ignores the time, so 0 will do. The resize mode is the common default, whereas a
  // colour slide is stretched.
  return WriteElementPicture(*this, path, width, height, 0, DefaultPictureResizeMode());
}

HRESULT TPhoto::UsePicture(const WideString& path) noexcept {
  return Guard([&] {
    // An empty path is allowed and drops the working picture, after which RenderFrame falls back
    // to the edited copy or the source. Another path must exist at this moment.
    if (!path.empty() && !WideFileExists(path)) return E_INVALIDARG;
    usedPicture_ = path;
    return S_OK;
  });
}

HRESULT TPhoto::GetWidth(Integer* width) noexcept {
  // Reports the size after the user's turn: a photo shown as 4000x3000 with a quarter turn has a
  // width of 3000. The crop is not counted.
  return PutOut(width, SwapsSides(orientation_) ? source_.Info.ShownHeight() : source_.Info.ShownWidth());
}

HRESULT TPhoto::GetHeight(Integer* height) noexcept {
  return PutOut(height, SwapsSides(orientation_) ? source_.Info.ShownWidth() : source_.Info.ShownHeight());
}

HRESULT TPhoto::SetImagePath(const WideString& path) noexcept {
  return Guard([&] {
    // Stored without looking for the file; a wrong path shows up when the photo is rendered.
    imagePath_ = path;
    return S_OK;
  });
}

HRESULT TPhoto::GetImagePath(WideString* path) noexcept { return PutOut(path, imagePath_); }

HRESULT TPhoto::SetFixedImage(WordBool fixed) noexcept {
  fixed_ = fixed != 0;
  return S_OK;
}

HRESULT TPhoto::IsFixedImage(WordBool* fixed) noexcept { return PutOut(fixed, ToWordBool(fixed_)); }

HRESULT TPhoto::GetDateTaken(TDateTime* value) noexcept {
  if (!value) return E_POINTER;
  *value = source_.Info.HasDate ? source_.Info.DateTaken : 0;
  // S_FALSE is a success code in COM, so FAILED does not catch a missing date. The caller has to
  // compare the result to know that the 0 written is no date.
  return source_.Info.HasDate ? S_OK : S_FALSE;
}

HRESULT TPhoto::CanEdit(WordBool* editable) noexcept {
  // GIF pictures are the one format refused for editing; LoadFile marks them as fixed as well.
  return PutOut(editable, ToWordBool(source_.Info.Format != u"gif"));
}

HRESULT TPhoto::SetCaption(ISubtitle* caption) noexcept {
  // A caption has to be one of this library's elements, since Save and CloneElement reach it
  // through ElementOf. Null is accepted and removes the caption.
  if (caption && !ElementOf(caption)) return E_INVALIDARG;
  caption_ = caption;
  return S_OK;
}

HRESULT TPhoto::GetCaption(ISubtitle** caption) noexcept { return PutRef(caption, caption_.Get()); }

HRESULT TPhoto::SetOrientation(Integer value) noexcept {
  if (value < 0 || value > 7) return E_INVALIDARG;
  orientation_ = value;
  return S_OK;
}

HRESULT TPhoto::GetOrientation(Integer* value) noexcept { return PutOut(value, orientation_); }

HRESULT TPhoto::SetCropType(Integer type) noexcept {
  if (type < 0 || type > 3) return E_INVALIDARG;
  // Switches the crop without touching the rectangle, so setting 0 and later another type brings
  // the old crop back.
  cropType_ = type;
  return S_OK;
}

HRESULT TPhoto::GetCropType(Integer* type) noexcept { return PutOut(type, cropType_); }

HRESULT TPhoto::SetCropRect(float left, float top, float right, float bottom, Integer pictureWidth,
                            Integer pictureHeight) noexcept {
  // A reference size of 0 is accepted and switches the crop off. The order of the edges is not
  // tested here: RenderFrame skips a rectangle whose right or bottom does not lie beyond its left
  // or top.
  if (pictureWidth < 0 || pictureHeight < 0) return E_INVALIDARG;
  crop_[0] = left;
  crop_[1] = top;
  crop_[2] = right;
  crop_[3] = bottom;
  cropRef_[0] = pictureWidth;
  cropRef_[1] = pictureHeight;
  return S_OK;
}

HRESULT TPhoto::GetCropRect(float* left, float* top, float* right, float* bottom, Integer* pictureWidth,
                            Integer* pictureHeight) noexcept {
  // Tested together before the first write, so E_POINTER means that nothing was filled in.
  if (!left || !top || !right || !bottom || !pictureWidth || !pictureHeight) return E_POINTER;
  *left = crop_[0];
  *top = crop_[1];
  *right = crop_[2];
  *bottom = crop_[3];
  *pictureWidth = cropRef_[0];
  *pictureHeight = cropRef_[1];
  return S_OK;
}

HRESULT TPhoto::SetRedEyeRegion(Integer index, Integer left, Integer top, Integer right, Integer bottom,
                                Integer pictureWidth, Integer pictureHeight) noexcept {
  // An index equal to the count appends and a smaller one replaces, so the list has no gaps: with
  // two regions, index 2 adds a third and index 3 is refused.
  if (index < 0 || index > static_cast<Integer>(redEyes_.size())) return E_INVALIDARG;
  return Guard([&] {
    const TRedEye r{left, top, right, bottom, pictureWidth, pictureHeight};
    if (index == static_cast<Integer>(redEyes_.size()))
      redEyes_.push_back(r);
    else
      redEyes_[static_cast<size_t>(index)] = r;
    return S_OK;
  });
}

HRESULT TPhoto::GetRedEyeCount(Integer* count) noexcept {
  return PutOut(count, static_cast<Integer>(redEyes_.size()));
}

HRESULT TPhoto::GetRedEyeRegion(Integer index, Integer* left, Integer* top, Integer* right, Integer* bottom,
                                Integer* pictureWidth, Integer* pictureHeight) noexcept {
  if (!left || !top || !right || !bottom || !pictureWidth || !pictureHeight) return E_POINTER;
  // Stricter than the setter, as the index one past the end has nothing to read.
  if (index < 0 || index >= static_cast<Integer>(redEyes_.size())) return E_INVALIDARG;
  const TRedEye& r = redEyes_[static_cast<size_t>(index)];
  *left = r.Left;
  *top = r.Top;
  *right = r.Right;
  *bottom = r.Bottom;
  *pictureWidth = r.Width;
  *pictureHeight = r.Height;
  return S_OK;
}

HRESULT TPhoto::ClearRedEyeRegion() noexcept {
  redEyes_.clear();
  return S_OK;
}

HRESULT TPhoto::SetColorAdjust(Integer hue, Integer saturation, Integer brightness, Integer contrast) noexcept {
  // The four are checked before one is stored, so a refused call leaves the old adjustment whole.
  for (Integer v : {hue, saturation, brightness, contrast})
    if (v < 1 || v > 100) return E_INVALIDARG;
  adjust_[0] = hue;
  adjust_[1] = saturation;
  adjust_[2] = brightness;
  adjust_[3] = contrast;
  return S_OK;
}

HRESULT TPhoto::GetColorAdjust(Integer* hue, Integer* saturation, Integer* brightness, Integer* contrast) noexcept {
  if (!hue || !saturation || !brightness || !contrast) return E_POINTER;
  *hue = adjust_[0];
  *saturation = adjust_[1];
  *brightness = adjust_[2];
  *contrast = adjust_[3];
  return S_OK;
}

HRESULT TPhoto::GetSourcePicture(WideString* path) noexcept { return PutOut(path, usedPicture_); }

HRESULT TPhoto::GetFileName(WideString* path) noexcept { return PutOut(path, source_.File); }

HRESULT TPhoto::LoadFile(const WideString& path) noexcept {
  return Guard([&] {
    TMediaSource source;
    const HRESULT hr = source.Load(path, TMediaKind::Picture);
    if (FAILED(hr)) return hr;
    // Reached only after a successful probe, so a failed load keeps the earlier photo. The length
    // on the timeline is left alone, unlike with video and sound.
    source_ = std::move(source);
    // Overwrites what SetFixedImage had set; call that after LoadFile if the flag should differ.
    fixed_ = source_.Info.Format == u"gif";
    return S_OK;
  });
}

HRESULT TPhoto::IsOpen(WordBool* open) noexcept { return PutOut(open, ToWordBool(source_.Open)); }

HRESULT TPhoto::GetMediaInfo(TMediaInfo* info) noexcept { return PutOut(info, ToMediaInfo(source_.Info)); }

// A photo has no source time to trim: the in point is 0, the out point is its length on the
// timeline, and the setters report E_NOTIMPL.
HRESULT TPhoto::GetTrimIn(TMediaTime* value) noexcept { return PutOut(value, TMediaTime(0)); }
HRESULT TPhoto::SetTrimIn(TMediaTime) noexcept { return E_NOTIMPL; }
HRESULT TPhoto::GetTrimOut(TMediaTime* value) noexcept { return PutOut(value, Length()); }
HRESULT TPhoto::SetTrimOut(TMediaTime) noexcept { return E_NOTIMPL; }

// ---- Video -------------------------------------------------------------------------------

namespace {

// One video filter as the table below describes it. The entries of the arrays belong together by
// position, and those from ParamCount on are unused.
struct TFilterInfo {
  // Stored in project files and used to find the filter again, so renaming one makes projects that
  // use it lose its settings.
  const char16_t* Name;
  Integer ParamCount;
  const char16_t* ParamNames[3];
  // Load and SetParams clamp to this range, whatever the caller or the file supplies.
  double Min[3];
  double Max[3];
  double Default[3];
};

// The row number is the index that the filter methods take, and filters_ runs parallel to the
// table. A new row belongs at the end if callers are to keep their indexes; array entries left out
// are zero.
const TFilterInfo kFilters[] = {
    {u"Brightness", 1, {u"Level"}, {-1}, {1}, {0}},
    {u"Contrast", 1, {u"Level"}, {0}, {2}, {1}},
    {u"Saturation", 1, {u"Level"}, {0}, {2}, {1}},
    {u"Sharpen", 1, {u"Amount"}, {0}, {1}, {0.5}},
    {u"Blur", 1, {u"Radius"}, {0}, {10}, {2}},
    {u"Denoise", 1, {u"Strength"}, {0}, {1}, {0.5}},
    {u"Gray", 0, {}, {}, {}, {}},
    {u"Sepia", 0, {}, {}, {}, {}},
    {u"Color balance", 3, {u"Red", u"Green", u"Blue"}, {-1, -1, -1}, {1, 1, 1}, {0, 0, 0}},
};
constexpr Integer kFilterCount = static_cast<Integer>(sizeof kFilters / sizeof kFilters[0]);

}  // namespace

TVideo::TVideo() {
  // Gives the states the length of the table. The methods below check an index against
  // kFilterCount and then use it on filters_, which relies on this.
  filters_.resize(kFilterCount);
  for (Integer i = 0; i < kFilterCount; ++i)
    for (int j = 0; j < 3; ++j) filters_[static_cast<size_t>(i)].Values[j] = kFilters[i].Default[j];
}

// Brings the sound object in line with the source. An existing one is kept when the new file has
// sound too, so volume and fades survive a change of file; a silent file drops it.
void TVideo::ResetSound() {
  if (source_.Info.AudioStreams <= 0) {
    sound_.Reset();
  } else if (!sound_) {
    sound_ = TComPtr<TVideoSound>(new TVideoSound);
  }
}

HRESULT TVideo::SetClip(TMediaTime start, TMediaTime stop) {
  // The range must have some length and may not reach past a source of known length. Nothing
  // changes when it is refused.
  if (start < 0 || stop <= start || (SourceLength() > 0 && stop > SourceLength())) return E_INVALIDARG;
  trimIn_ = start;
  trimOut_ = stop;
  // The video keeps its start and takes the length of the range: started at 40 and cut to 10..35,
  // it stops at 65.
  stop_ = start_ + (stop - start);
  return S_OK;
}

// Moves the video and sets its length by shifting the out point. The in point stays, so the same
// first frame is shown.
void TVideo::Place(TMediaTime start, TMediaTime length) {
  if (length < 0) length = 0;
  // What is left after the in point limits the length: a source of 60 trimmed at 45 can fill no
  // more than 15. Without a known source length the request stands.
  if (SourceLength() > 0) length = std::min(length, SourceLength() - trimIn_);
  trimOut_ = trimIn_ + length;
  start_ = start;
  stop_ = start + length;
}

void TVideo::CutHead(TMediaTime amount) {
  // An amount beyond the remaining length empties the video, and a negative one does nothing.
  amount = std::clamp<TMediaTime>(amount, 0, trimOut_ - trimIn_);
  trimIn_ += amount;
  // The start stays where it is, so the loss shows at the end. A caller that wants the cut at the
  // head has to move the video as well.
  stop_ -= amount;
}

TElement* TVideo::CloneElement() const {
  auto* copy = new TVideo;
  CopyVisualTo(*copy);
  copy->source_ = source_;
  copy->trimIn_ = trimIn_;
  copy->trimOut_ = trimOut_;
  copy->cropMode_ = cropMode_;
  std::copy(std::begin(cropRect_), std::end(cropRect_), copy->cropRect_);
  copy->rotateFlip_ = rotateFlip_;
  copy->backgroundPicture_ = backgroundPicture_;
  copy->backgroundColor_ = backgroundColor_;
  copy->filters_ = filters_;
  if (sound_) {
    // The copy gets a sound object of its own. Sharing it would make a volume change in one video
    // heard in both.
    copy->sound_ = TComPtr<TVideoSound>(new TVideoSound);
    copy->sound_->audio_ = sound_->audio_;
  }
  return copy;
}

void TVideo::Save(IXMLNode& node, TSaveContext& context) const {
  TElement::Save(node, context);
  source_.Save(node, context);
  WriteInt(node, u"trimIn", trimIn_);
  WriteInt(node, u"trimOut", trimOut_);
  if (rotateFlip_ != 0) WriteInt(node, u"rotateFlip", rotateFlip_);
  // RenderFrame crops by the rectangle whatever the mode is, so a rectangle with mode 0 must be
  // stored too. Right and bottom suffice for the test, because SetCropRect demands that they
  // exceed left and top.
  if (cropMode_ != 0 || cropRect_[2] != 0 || cropRect_[3] != 0) {
    IXMLNodePtr crop = node.AddChild(u"crop");
    WriteInt(*crop, u"mode", cropMode_);
    WriteInt(*crop, u"left", cropRect_[0]);
    WriteInt(*crop, u"top", cropRect_[1]);
    WriteInt(*crop, u"right", cropRect_[2]);
    WriteInt(*crop, u"bottom", cropRect_[3]);
  }
  IXMLNodePtr bg = node.AddChild(u"background");
  WriteText(*bg, u"picture", context.StorePath(backgroundPicture_));
  WriteColor(*bg, u"color", backgroundColor_);
  for (Integer i = 0; i < kFilterCount; ++i) {
    const TFilterState& f = filters_[static_cast<size_t>(i)];
    bool changed = f.Enabled;
    for (int j = 0; j < kFilters[i].ParamCount; ++j) changed = changed || f.Values[j] != kFilters[i].Default[j];
    // Left out while off and at its defaults; on loading, the constructor's values stand in. A
    // filter that is off but adjusted is written.
    if (!changed) continue;
    IXMLNodePtr filter = node.AddChild(u"filter");
    WriteText(*filter, u"name", kFilters[i].Name);
    WriteBool(*filter, u"on", f.Enabled);
    static const char16_t* names[3] = {u"p0", u"p1", u"p2"};
    for (int j = 0; j < kFilters[i].ParamCount; ++j) WriteFloat(*filter, names[j], f.Values[j]);
  }
  // The presence of this node is what makes Load create the sound object.
  if (sound_) {
    IXMLNodePtr s = node.AddChild(u"sound");
    sound_->audio_.Save(*s);
  }
  SaveVisual(node, context);
}

void TVideo::Load(IXMLNode& node, TLoadContext& context) {
  TElement::Load(node, context);
  source_.Load(node, context);
  const TMediaTime in = ReadInt(node, u"trimIn", 0);
  // Older or hand-made nodes may lack the out point; the length from the base load then serves.
  const TMediaTime out = ReadInt(node, u"trimOut", in + Length());
  // An end before the start cannot be mended by clamping without inventing a clip, so the load
  // stops. Equal ends are allowed here, though SetClip refuses them.
  if (in < 0 || out < in) throw EProjectFormat(u"bad trim of a video");
  trimIn_ = in;
  trimOut_ = out;
  // The trim decides the length, even if the base load had read another stop.
  stop_ = start_ + (out - in);
  rotateFlip_ = std::clamp(ReadInt32(node, u"rotateFlip", 0), 0, 7);
  if (IXMLNodePtr crop = FindChild(node, u"crop")) {
    cropMode_ = std::clamp(ReadInt32(*crop, u"mode", 0), 0, 3);
    cropRect_[0] = ReadInt32(*crop, u"left", 0);
    cropRect_[1] = ReadInt32(*crop, u"top", 0);
    cropRect_[2] = ReadInt32(*crop, u"right", 0);
    cropRect_[3] = ReadInt32(*crop, u"bottom", 0);
  }
  if (IXMLNodePtr bg = FindChild(node, u"background")) {
    backgroundPicture_ = context.ResolveOther(ReadText(*bg, u"picture"));
    backgroundColor_ = ReadColor(*bg, u"color", 0xFF000000);
  }
  for (const IXMLNodePtr& child : ChildElements(node)) {
    if (child->GetNodeName() != u"filter") continue;
    const UnicodeString name = ReadText(*child, u"name");
    for (Integer i = 0; i < kFilterCount; ++i) {
      // A filter is matched by its name; an unknown one matches no row and drops out quietly.
      if (name != kFilters[i].Name) continue;
      TFilterState& f = filters_[static_cast<size_t>(i)];
      f.Enabled = ReadBool(*child, u"on", false);
      static const char16_t* names[3] = {u"p0", u"p1", u"p2"};
      // A missing parameter takes its default and a wild one is pulled into range, so a Blur
      // radius of 50 loads as 10.
      for (int j = 0; j < kFilters[i].ParamCount; ++j)
        f.Values[j] = std::clamp(ReadFloat(*child, names[j], kFilters[i].Default[j]), kFilters[i].Min[j],
                                 kFilters[i].Max[j]);
    }
  }
  // The sound follows the project file, not the media file, so its settings are kept even when the
  // video cannot be opened.
  sound_.Reset();
  if (IXMLNodePtr s = FindChild(node, u"sound")) {
    sound_ = TComPtr<TVideoSound>(new TVideoSound);
    sound_->audio_.Load(*s);
  }
  LoadVisual(node, context);
}

// Names the video and its background picture, where set. The thumbnail is not listed.
void TVideo::CollectFiles(std::vector<UnicodeString>& files) const {
  if (!source_.File.empty()) files.push_back(source_.File);
  if (!backgroundPicture_.empty()) files.push_back(backgroundPicture_);
}

bool TVideo::RenderFrame(TMediaTime time, Integer width, Integer height, TPicture& picture, UnicodeString& error) {
  if (source_.File.empty()) {
    error = u"the video has no file";
    return false;
  }
  // An empty rectangle, such as the four zeros that SetCropRect accepts, means the whole frame.
  const bool crop = cropRect_[2] > cropRect_[0] && cropRect_[3] > cropRect_[1];
  // Cropped frames are decoded at full size and cut afterwards.
  const Integer maxW = crop ? 0 : (SwapsSides(rotateFlip_) ? height : width);
  // For a quarter turn the limits are exchanged, because the frame is turned after it has been
  // decoded.
  const Integer maxH = crop ? 0 : (SwapsSides(rotateFlip_) ? width : height);
  // The time counts from the start of the element, so the in point is added to reach the source:
  // with trimIn_ 20, time 5 shows the frame at 25.
  if (!DecodeVideoFrame(source_.File, trimIn_ + time, maxW, maxH, picture, error)) return false;
  // The rectangle is measured in the unturned source frame, so the cut comes before the turn, the
  // opposite of what a photo does.
  if (crop) CropPicture(picture, cropRect_[0], cropRect_[1], cropRect_[2], cropRect_[3], source_.Info.Width,
                        source_.Info.Height);
  if (rotateFlip_ != 0) RotateFlip(picture, rotateFlip_);
  return true;
}

// The size of the source frame, without the turn or the crop. It is the frame in which the crop
// rectangle is given.
HRESULT TVideo::GetWidth(Integer* width) noexcept { return PutOut(width, source_.Info.Width); }
HRESULT TVideo::GetHeight(Integer* height) noexcept { return PutOut(height, source_.Info.Height); }

HRESULT TVideo::GetAudio(IAudio** audio) noexcept { return PutRef<IAudio>(audio, sound_.Get()); }

HRESULT TVideo::GetCropMode(Integer* mode) noexcept { return PutOut(mode, cropMode_); }

HRESULT TVideo::GetCropRect(Integer* left, Integer* top, Integer* right, Integer* bottom) noexcept {
  if (!left || !top || !right || !bottom) return E_POINTER;
  *left = cropRect_[0];
  *top = cropRect_[1];
  *right = cropRect_[2];
  *bottom = cropRect_[3];
  return S_OK;
}

HRESULT TVideo::SetCropMode(Integer mode) noexcept {
  if (mode < 0 || mode > 3) return E_INVALIDARG;
  // Stored and saved for the caller; the rendering here goes by the rectangle alone.
  cropMode_ = mode;
  return S_OK;
}

HRESULT TVideo::SetCropRect(Integer left, Integer top, Integer right, Integer bottom) noexcept {
  // Four zeros are the agreed way to remove the crop, so they pass although they would fail the
  // test for an area.
  const bool none = left == 0 && top == 0 && right == 0 && bottom == 0;
  // The far edges are not compared with the size of the source, which need not be known yet.
  if (!none && (left < 0 || top < 0 || right <= left || bottom <= top)) return E_INVALIDARG;
  cropRect_[0] = left;
  cropRect_[1] = top;
  cropRect_[2] = right;
  cropRect_[3] = bottom;
  return S_OK;
}

HRESULT TVideo::GetFrameRate(double* rate) noexcept { return PutOut(rate, source_.Info.FrameRate); }
HRESULT TVideo::GetAudioStreamCount(Integer* count) noexcept { return PutOut(count, source_.Info.AudioStreams); }

HRESULT TVideo::SetRotateFlip(Integer value) noexcept {
  if (value < 0 || value > 7) return E_INVALIDARG;
  rotateFlip_ = value;
  return S_OK;
}

HRESULT TVideo::GetRotateFlip(Integer* value) noexcept { return PutOut(value, rotateFlip_); }
HRESULT TVideo::HasAudio(WordBool* has) noexcept { return PutOut(has, ToWordBool(source_.Info.AudioStreams > 0)); }
HRESULT TVideo::GetBackgroundPicture(WideString* path) noexcept { return PutOut(path, backgroundPicture_); }

HRESULT TVideo::SetBackgroundPicture(const WideString& path) noexcept {
  return Guard([&] {
    backgroundPicture_ = path;
    return S_OK;
  });
}

HRESULT TVideo::GetBackgroundColor(Cardinal* color) noexcept { return PutOut(color, backgroundColor_); }

HRESULT TVideo::SetBackgroundColor(Cardinal color) noexcept {
  backgroundColor_ = color;
  return S_OK;
}

HRESULT TVideo::GetFileName(WideString* path) noexcept { return PutOut(path, source_.File); }

HRESULT TVideo::LoadFile(const WideString& path) noexcept {
  return Guard([&] {
    TMediaSource source;
    const HRESULT hr = source.Load(path, TMediaKind::Video);
    if (FAILED(hr)) return hr;
    // Replaces the source only after the probe has succeeded; the three steps that follow read the
    // new information from it.
    source_ = std::move(source);
    // The old trim belonged to another file, so the new one is used from end to end and the stop
    // is moved to match.
    trimIn_ = 0;
    trimOut_ = source_.Info.Duration;
    stop_ = start_ + trimOut_;
    // Has to follow the change of source_, because it looks at the number of sound streams there.
    ResetSound();
    return S_OK;
  });
}

HRESULT TVideo::IsOpen(WordBool* open) noexcept { return PutOut(open, ToWordBool(source_.Open)); }
HRESULT TVideo::GetMediaInfo(TMediaInfo* info) noexcept { return PutOut(info, ToMediaInfo(source_.Info)); }
HRESULT TVideo::GetTrimIn(TMediaTime* value) noexcept { return PutOut(value, trimIn_); }
// Goes through SetClip, so the stop on the timeline moves too and the in point must stay below the
// out point.
HRESULT TVideo::SetTrimIn(TMediaTime value) noexcept { return SetClip(value, trimOut_); }
HRESULT TVideo::GetTrimOut(TMediaTime* value) noexcept { return PutOut(value, trimOut_); }
HRESULT TVideo::SetTrimOut(TMediaTime value) noexcept { return SetClip(trimIn_, value); }

HRESULT TVideo::GetCount(Integer* count) noexcept { return PutOut(count, kFilterCount); }

HRESULT TVideo::GetName(Integer index, WideString* name) noexcept {
  // The table is read directly, so the bounds check stands in front of each access in these
  // methods.
  if (index < 0 || index >= kFilterCount) return E_INVALIDARG;
  return PutOut(name, UnicodeString(kFilters[index].Name));
}

HRESULT TVideo::IsEnabled(Integer index, WordBool* enabled) noexcept {
  if (index < 0 || index >= kFilterCount) return E_INVALIDARG;
  return PutOut(enabled, ToWordBool(filters_[static_cast<size_t>(index)].Enabled));
}

HRESULT TVideo::GetParamCount(Integer index, Integer* count) noexcept {
  if (index < 0 || index >= kFilterCount) return E_INVALIDARG;
  return PutOut(count, kFilters[index].ParamCount);
}

// Returns three values whatever the filter has; paramCount tells how many mean something, and the
// rest are 0 as set by the table.
HRESULT TVideo::GetParams(Integer index, Integer* paramCount, double* p0, double* p1, double* p2) noexcept {
  if (!paramCount || !p0 || !p1 || !p2) return E_POINTER;
  if (index < 0 || index >= kFilterCount) return E_INVALIDARG;
  const TFilterState& f = filters_[static_cast<size_t>(index)];
  *paramCount = kFilters[index].ParamCount;
  *p0 = f.Values[0];
  *p1 = f.Values[1];
  *p2 = f.Values[2];
  return S_OK;
}

HRESULT TVideo::GetParamName(Integer index, Integer param, WideString* name) noexcept {
  // A filter without parameters, such as Gray, refuses each param here, so its empty name entries
  // are not read.
  if (index < 0 || index >= kFilterCount || param < 0 || param >= kFilters[index].ParamCount) return E_INVALIDARG;
  return PutOut(name, UnicodeString(kFilters[index].ParamNames[param]));
}

HRESULT TVideo::Enable(Integer index, WordBool enabled) noexcept {
  if (index < 0 || index >= kFilterCount) return E_INVALIDARG;
  // Turning a filter off keeps its values, and turning it on again brings them back.
  filters_[static_cast<size_t>(index)].Enabled = enabled != 0;
  return S_OK;
}

HRESULT TVideo::SetParams(Integer index, double p0, double p1, double p2) noexcept {
  if (index < 0 || index >= kFilterCount) return E_INVALIDARG;
  const double values[3] = {p0, p1, p2};
  TFilterState& f = filters_[static_cast<size_t>(index)];
  // Arguments past the filter's ParamCount are ignored without an error.
  for (int j = 0; j < kFilters[index].ParamCount; ++j) {
    // Replaced before the clamp, which would let a NaN through because it compares false with both
    // limits. A finite value out of range goes to the nearest limit: Brightness 3 becomes 1.
    const double v = std::isfinite(values[j]) ? values[j] : kFilters[index].Default[j];
    f.Values[j] = std::clamp(v, kFilters[index].Min[j], kFilters[index].Max[j]);
  }
  return S_OK;
}

// ---- Audio clip --------------------------------------------------------------------------

HRESULT TAudioClip::SetClip(TMediaTime start, TMediaTime stop) {
  // A clip needs some length, and its end is compared with the source only when that length is
  // known.
  if (start < 0 || stop <= start || (SourceLength() > 0 && stop > SourceLength())) return E_INVALIDARG;
  trimIn_ = start;
  trimOut_ = stop;
  stop_ = start_ + (stop - start);
  return S_OK;
}

void TAudioClip::Place(TMediaTime start, TMediaTime length) {
  if (length < 0) length = 0;
  // The rest of the source after the in point is the longest the clip can be; a longer request is
  // shortened, not refused.
  if (SourceLength() > 0) length = std::min(length, SourceLength() - trimIn_);
  trimOut_ = trimIn_ + length;
  start_ = start;
  stop_ = start + length;
}

void TAudioClip::CutHead(TMediaTime amount) {
  // Limited to the current length, so the in point can reach the out point but not pass it.
  amount = std::clamp<TMediaTime>(amount, 0, trimOut_ - trimIn_);
  trimIn_ += amount;
  stop_ -= amount;
}

// Brings the trim back inside the source and recomputes the stop, as is needed when the source has
// become shorter than the trim. A source of unknown length leaves the trim alone.
void TAudioClip::Reset() {
  const TMediaTime source = SourceLength();
  if (source > 0) {
    // The order matters, as the in point is limited by the corrected out point: 40..90 in a source
    // of 60 becomes 40..60.
    trimOut_ = std::clamp<TMediaTime>(trimOut_, 0, source);
    trimIn_ = std::clamp<TMediaTime>(trimIn_, 0, trimOut_);
  }
  stop_ = start_ + (trimOut_ - trimIn_);
}

TElement* TAudioClip::CloneElement() const {
  auto* copy = new TAudioClip;
  // A sound has no transition or motion, so the base copy is enough where visible elements use
  // CopyVisualTo.
  CopyBaseTo(*copy);
  copy->audio_ = audio_;
  copy->source_ = source_;
  copy->trimIn_ = trimIn_;
  copy->trimOut_ = trimOut_;
  return copy;
}

void TAudioClip::Save(IXMLNode& node, TSaveContext& context) const {
  TElement::Save(node, context);
  source_.Save(node, context);
  WriteInt(node, u"trimIn", trimIn_);
  WriteInt(node, u"trimOut", trimOut_);
  IXMLNodePtr s = node.AddChild(u"sound");
  audio_.Save(*s);
}

void TAudioClip::Load(IXMLNode& node, TLoadContext& context) {
  TElement::Load(node, context);
  source_.Load(node, context);
  const TMediaTime in = ReadInt(node, u"trimIn", 0);
  const TMediaTime out = ReadInt(node, u"trimOut", in + Length());
  // Refused rather than clamped, as for a video. An empty clip with equal ends passes.
  if (in < 0 || out < in) throw EProjectFormat(u"bad trim of an audio clip");
  trimIn_ = in;
  trimOut_ = out;
  stop_ = start_ + (out - in);
  if (IXMLNodePtr s = FindChild(node, u"sound")) audio_.Load(*s);
}

void TAudioClip::CollectFiles(std::vector<UnicodeString>& files) const {
  if (!source_.File.empty()) files.push_back(source_.File);
}

HRESULT TAudioClip::GetFileName(WideString* path) noexcept { return PutOut(path, source_.File); }

HRESULT TAudioClip::LoadFile(const WideString& path) noexcept {
  return Guard([&] {
    TMediaSource source;
    // A video with sound may serve as an audio clip; a silent one gives E_INVALIDARG.
    const HRESULT hr = source.Load(path, TMediaKind::Audio, true);
    if (FAILED(hr)) return hr;
    source_ = std::move(source);
    trimIn_ = 0;
    // The clip takes the full length of the new file, and the earlier trim is dropped.
    trimOut_ = source_.Info.Duration;
    stop_ = start_ + trimOut_;
    return S_OK;
  });
}

HRESULT TAudioClip::IsOpen(WordBool* open) noexcept { return PutOut(open, ToWordBool(source_.Open)); }
HRESULT TAudioClip::GetMediaInfo(TMediaInfo* info) noexcept { return PutOut(info, ToMediaInfo(source_.Info)); }
HRESULT TAudioClip::GetTrimIn(TMediaTime* value) noexcept { return PutOut(value, trimIn_); }
HRESULT TAudioClip::SetTrimIn(TMediaTime value) noexcept { return SetClip(value, trimOut_); }
HRESULT TAudioClip::GetTrimOut(TMediaTime* value) noexcept { return PutOut(value, trimOut_); }
// Each end is checked against the other as it stands, so a range that moves past its old end needs
// the out point first.
HRESULT TAudioClip::SetTrimOut(TMediaTime value) noexcept { return SetClip(trimIn_, value); }

// ---- Colour slide ------------------------------------------------------------------------

TColorSlide::TColorSlide() { stop_ = DefaultPhotoLength; }

TElement* TColorSlide::CloneElement() const {
  auto* copy = new TColorSlide;
  CopyVisualTo(*copy);
  std::copy(std::begin(colors_), std::end(colors_), copy->colors_);
  copy->direction_ = direction_;
  copy->fillType_ = fillType_;
  return copy;
}

void TColorSlide::Save(IXMLNode& node, TSaveContext& context) const {
  TElement::Save(node, context);
  WriteColor(node, u"color1", colors_[0]);
  WriteColor(node, u"color2", colors_[1]);
  WriteColor(node, u"color3", colors_[2]);
  WriteInt(node, u"direction", direction_);
  WriteInt(node, u"fill", fillType_);
  SaveVisual(node, context);
}

void TColorSlide::Load(IXMLNode& node, TLoadContext& context) {
  TElement::Load(node, context);
  colors_[0] = ReadColor(node, u"color1", 0xFF000000);
  colors_[1] = ReadColor(node, u"color2", 0xFF808080);
  colors_[2] = ReadColor(node, u"color3", 0xFFFFFFFF);
  // Clamped to what SetColors and SetDirection accept, so a slide from a file holds nothing that
  // the setters would refuse.
  direction_ = std::clamp(ReadInt32(node, u"direction", 0), 0, 11);
  fillType_ = std::clamp(ReadInt32(node, u"fill", 1), 1, 3);
  LoadVisual(node, context);
}

bool TColorSlide::RenderFrame(TMediaTime, Integer width, Integer height, TPicture& picture, UnicodeString& error) {
  // The picture is computed at exactly the size asked for. A failure is reported as lack of
  // memory.
  if (!MakeColorPicture(width, height, colors_[0], colors_[1], colors_[2], fillType_, direction_, picture)) {
    error = u"out of memory";
    return false;
  }
  return true;
}

HRESULT TColorSlide::GetColors(Cardinal* color1, Cardinal* color2, Cardinal* color3, Integer* direction) noexcept {
  if (!color1 || !color2 || !color3 || !direction) return E_POINTER;
  *color1 = colors_[0];
  *color2 = colors_[1];
  *color3 = colors_[2];
  *direction = direction_;
  return S_OK;
}

HRESULT TColorSlide::SetColors(Cardinal color1, Cardinal color2, Cardinal color3, Integer direction) noexcept {
  // Checked ahead of the first assignment, so colours and direction change together or not at all.
  if (direction < 0 || direction > 11) return E_INVALIDARG;
  colors_[0] = color1;
  colors_[1] = color2;
  colors_[2] = color3;
  direction_ = direction;
  return S_OK;
}

HRESULT TColorSlide::GetFillType(Integer* type) noexcept { return PutOut(type, fillType_); }

HRESULT TColorSlide::SetFillType(Integer type) noexcept {
  if (type < 1 || type > 3) return E_INVALIDARG;
  fillType_ = type;
  return S_OK;
}

HRESULT TColorSlide::SetDirection(Integer direction) noexcept {
  if (direction < 0 || direction > 11) return E_INVALIDARG;
  direction_ = direction;
  return S_OK;
}

HRESULT TColorSlide::CreatePicture(const WideString& path, Integer width, Integer height) noexcept {
  // The picture already has the requested size, so stretching leaves it undistorted.
  return WriteElementPicture(*this, path, width, height, 0, rmStretch);
}

// ---- Style -------------------------------------------------------------------------------

TStyle::TStyle() : info_(EmptyStyleInfo()) { stop_ = info_.Duration; }

// A photo may outlive its style if someone else still holds a reference, so its pointer back to
// the owner is cleared here.
TStyle::~TStyle() {
  for (TElementRef& photo : photos_) photo->SetOwner(nullptr, nullptr);
}

void* TStyle::BaseInterface(const GUID& iid) noexcept {
  // The route by way of IFlashSprite picks the branch whose base is wanted.
  if (iid == IFlashMerge::InterfaceId) return static_cast<IFlashMerge*>(static_cast<IFlashSprite*>(this));
  return nullptr;
}

// Scales a slot from the style's natural duration to its present length and rounds to the nearest
// unit. With a duration of 10 and a length of 25, a slot starting at 3 gives (75 + 5) / 10 = 8
// after start_. The product is taken in 128 bits because two media times could overflow 64.
TMediaTime TStyle::SlotStart(size_t slot) const {
  const TStyleSlot& s = info_.Slots[slot];
  if (info_.Duration <= 0) return start_;
  return start_ + static_cast<TMediaTime>((static_cast<__int128>(s.Start) * Length() + info_.Duration / 2) /
                                          info_.Duration);
}

TMediaTime TStyle::SlotStop(size_t slot) const {
  const TStyleSlot& s = info_.Slots[slot];
  // Guards the division. Both ends then fall on start_, which gives photos no length.
  if (info_.Duration <= 0) return start_;
  // Rounded exactly as in SlotStart, so where one slot ends and the next begins at the same
  // natural time, the scaled times also meet without a gap.
  return start_ + static_cast<TMediaTime>((static_cast<__int128>(s.Stop) * Length() + info_.Duration / 2) /
                                          info_.Duration);
}

// Lays the photos over the slots in order. It has to run after a change to the start, the length,
// the slots or the list of photos, because the photos keep their own copies of the times.
void TStyle::UpdatePhotoTimes() {
  for (size_t i = 0; i < photos_.size() && i < info_.Slots.size(); ++i) {
    const TMediaTime a = SlotStart(i), b = SlotStop(i);
    photos_[i]->Place(a, b - a);
  }
}

void TStyle::Place(TMediaTime start, TMediaTime length) {
  // The base call sets the start and the length from which the slot times are computed, so it must
  // come first.
  TElement::Place(start, length);
  UpdatePhotoTimes();
}

void TStyle::CutHead(TMediaTime amount) {
  // A style has no source to trim, so it is shortened as a whole: cutting 4 from a length of 10
  // squeezes the slots into 6. A negative amount counts as 0.
  Place(start_, std::max<TMediaTime>(0, Length() - std::max<TMediaTime>(0, amount)));
}

void TStyle::SetPhotos(std::vector<TElementRef> photos) {
  // The old photos are released before the new ones are claimed, so one that is in both lists ends
  // with this style as its owner.
  for (TElementRef& photo : photos_) photo->SetOwner(nullptr, nullptr);
  photos_.clear();
  for (TElementRef& photo : photos) {
    // Photos beyond the number of slots are dropped without a message; Load checks the count
    // itself beforehand.
    if (photos_.size() >= info_.Slots.size()) break;
    photo->SetOwner(nullptr, this);
    photos_.push_back(std::move(photo));
  }
  UpdatePhotoTimes();
}

TElement* TStyle::CloneElement() const {
  auto* copy = new TStyle;
  CopyVisualTo(*copy);
  copy->file_ = file_;
  // Must be copied before SetPhotos, which takes the number of slots and their times from it.
  copy->info_ = info_;
  copy->mergePicture_ = mergePicture_;
  std::vector<TElementRef> photos;
  // Each photo is cloned, as an element has one owner and cannot sit in two styles.
  for (const TElementRef& photo : photos_) photos.emplace_back(photo->CloneElement());
  copy->SetPhotos(std::move(photos));
  return copy;
}

void TStyle::Save(IXMLNode& node, TSaveContext& context) const {
  TElement::Save(node, context);
  WriteText(node, u"file", context.StorePath(file_));
  // The number of slots and the natural duration let Load rebuild the layout if the design file is
  // not available.
  WriteInt(node, u"slots", static_cast<Int64>(info_.Slots.size()));
  WriteInt(node, u"natural", info_.Duration);
  if (!mergePicture_.empty()) WriteText(node, u"merge", context.StorePath(mergePicture_));
  SaveVisual(node, context);
  // The photos lie directly in the style's node, beside the transition and motion nodes, so their
  // order in the file is their order in the slots.
  for (const TElementRef& photo : photos_) SaveElement(*photo.Get(), node, context);
}

void TStyle::Load(IXMLNode& node, TLoadContext& context) {
  TElement::Load(node, context);
  const UnicodeString stored = ReadText(node, u"file");
  file_ = context.ResolveOther(stored);
  UnicodeString error;
  // A style without a design is no error: its file is tried, and if that fails the built-in
  // description is used, with no missing resource noted.
  if (file_.empty() || IsEmptyStyleName(file_)) {
    if (!LoadStyleFile(file_.empty() ? UnicodeString(u"None.swf") : file_, info_, error)) info_ = EmptyStyleInfo();
  } else if (!LoadStyleFile(file_, info_, error)) {
    // The design is not installed here: the photos keep their slots.
    NoteResource(context, lsStyleMissing, file_);
    // Limited to 1..200, so a damaged number cannot cause a huge list of slots.
    const Integer slots = std::clamp(ReadInt32(node, u"slots", 1), 1, 200);
    // At least one time unit for each slot, which keeps the shares computed below from being
    // empty.
    const TMediaTime natural = std::max<TMediaTime>(slots, ReadInt(node, u"natural", DefaultPhotoLength));
    info_ = TStyleInfo();
    info_.Name = WideChangeFileExt(WideExtractFileName(file_), u"");
    info_.Duration = natural;
    // Equal shares whose rounding leaves no gaps: a duration of 10 in three slots gives 0..3, 3..6
    // and 6..10. The last one ends exactly at the duration.
    for (Integer i = 0; i < slots; ++i)
      info_.Slots.push_back(TStyleSlot{natural * i / slots, natural * (i + 1) / slots});
  }
  mergePicture_ = context.ResolveOther(ReadText(node, u"merge"));
  LoadVisual(node, context);
  std::vector<TElementRef> photos;
  for (const IXMLNodePtr& child : ChildElements(node)) {
    const UnicodeString name = child->GetNodeName();
    // Written by SaveVisual and already read by LoadVisual. Another child has to be an element, so
    // a new kind of child node must be added to this test.
    if (name == u"transition" || name == u"motion") continue;
    TElementRef photo = LoadElement(*child, context);
    // A slot can hold a photo or a colour slide; a video or another style makes the project
    // invalid.
    if (photo->Type() != mtPhoto && photo->Type() != mtColor) throw EProjectFormat(u"a style holds a " + name);
    photos.push_back(std::move(photo));
  }
  // Tested here because SetPhotos would silently drop the surplus.
  if (photos.size() > info_.Slots.size()) throw EProjectFormat(u"a style holds more photos than it has slots");
  SetPhotos(std::move(photos));
}

void TStyle::CollectFiles(std::vector<UnicodeString>& files) const {
  // Passes the question on to the photos; the design file and the merge picture are not named.
  for (const TElementRef& photo : photos_) photo->CollectFiles(files);
}

// Shows the photo whose time it is, handing it a time counted from its own start. Without one it
// falls back to the design's preview and then to black. The design's own animation plays no part.
bool TStyle::RenderFrame(TMediaTime time, Integer width, Integer height, TPicture& picture, UnicodeString& error) {
  // Photos keep times on the timeline, while the argument counts from the start of the style.
  const TMediaTime at = start_ + time;
  for (const TElementRef& photo : photos_)
    if (photo->Start() <= at && at < photo->Stop())
      return photo->RenderFrame(at - photo->Start(), width, height, picture, error);
  // At or after the end of the last photo, that photo stays on, so asking for the very end of a
  // full style still gives a picture.
  if (!photos_.empty() && at >= photos_.back()->Stop())
    return photos_.back()->RenderFrame(photos_.back()->Length(), width, height, picture, error);
  // A preview that cannot be loaded is no failure; the black picture takes its place and the
  // method still succeeds.
  if (!info_.Preview.empty() && LoadPicture(info_.Preview, 0, width, height, picture, error)) return true;
  if (!MakeColorPicture(width, height, 0xFF000000, 0, 0, 1, 0, picture)) {
    error = u"out of memory";
    return false;
  }
  return true;
}

// Decides whether an object may enter a slot and gives the reason in hr. It must be one of the
// library's photos or colour slides and not yet placed elsewhere, because an element has a single
// owner.
TElement* TStyle::CheckedPhoto(ITimelineObj* photo, HRESULT& hr) const {
  TElement* element = ElementOf(photo);
  hr = S_OK;
  if (!element || (element->Type() != mtPhoto && element->Type() != mtColor) || element->IsPlaced() ||
      element == this) {
    hr = E_INVALIDARG;
    return nullptr;
  }
  if (photos_.size() >= info_.Slots.size()) {
    hr = E_FAIL;  // every slot is taken
    return nullptr;
  }
  return element;
}

// Clears the owner only. The caller still has to take the photo from photos_ and update the times.
void TStyle::ReleasePhoto(TElement* photo) { photo->SetOwner(nullptr, nullptr); }

HRESULT TStyle::GetMergePicture(WideString* path) noexcept { return PutOut(path, mergePicture_); }
HRESULT TStyle::GetContentLength(TMediaTime* length) noexcept { return PutOut(length, info_.Duration); }

HRESULT TStyle::SetMergePicture(const WideString& path) noexcept {
  return Guard([&] {
    mergePicture_ = path;
    return S_OK;
  });
}

HRESULT TStyle::GetPreviewPicture(WideString* path) noexcept { return PutOut(path, info_.Preview); }
HRESULT TStyle::GetStyleName(WideString* name) noexcept { return PutOut(name, info_.Name); }

HRESULT TStyle::Load(const WideString& path) noexcept {
  return Guard([&] {
    TStyleInfo info;
    UnicodeString error;
    // Loaded into a local, so a design that cannot be read leaves the present one and its photos
    // untouched.
    if (!LoadStyleFile(path, info, error)) {
      ModelLog(u"cannot load the style \"" + path + u"\": " + error);
      return WideFileExists(path) ? E_FAIL : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }
    file_ = path;
    info_ = std::move(info);
    // A design with fewer slots loses photos from the end: five photos in a design of three keep
    // the first three.
    while (photos_.size() > info_.Slots.size()) {
      ReleasePhoto(photos_.back().Get());
      photos_.pop_back();
    }
    // The style takes the natural length of the new design, even if it had been stretched before.
    // Place also gives the remaining photos their new times.
    Place(start_, info_.Duration);
    return S_OK;
  });
}

HRESULT TStyle::GetFile(WideString* path) noexcept { return PutOut(path, file_); }
HRESULT TStyle::GetPhotoCount(Integer* count) noexcept { return PutOut(count, static_cast<Integer>(photos_.size())); }

HRESULT TStyle::GetSlotCount(Integer* count) noexcept {
  return PutOut(count, static_cast<Integer>(info_.Slots.size()));
}

HRESULT TStyle::AddPhoto(ITimelineObj* photo) noexcept {
  // The position just past the last photo is a valid slot for InsertPhoto, so adding needs no code
  // of its own.
  return InsertPhoto(static_cast<Integer>(photos_.size()), photo);
}

HRESULT TStyle::InsertPhoto(Integer slot, ITimelineObj* photo) noexcept {
  // The photos fill the slots from the first without gaps, so the slot may be at most the present
  // count, even if the design has more.
  if (slot < 0 || slot > static_cast<Integer>(photos_.size())) return E_INVALIDARG;
  return Guard([&] {
    HRESULT hr;
    TElement* element = CheckedPhoto(photo, hr);
    if (!element) return hr;
    // The insertion can throw and therefore comes before the owner is set; a failure leaves the
    // photo free. Photos after it move on by one slot.
    photos_.insert(photos_.begin() + slot, TElementRef(element));
    element->SetOwner(nullptr, this);
    UpdatePhotoTimes();
    return S_OK;
  });
}

HRESULT TStyle::MovePhoto(Integer newSlot, Integer oldSlot, Integer) noexcept {
  const Integer count = static_cast<Integer>(photos_.size());
  if (newSlot < 0 || newSlot >= count || oldSlot < 0 || oldSlot >= count) return E_INVALIDARG;
  // This reference keeps the photo alive between the erase and the insert.
  TElementRef photo = photos_[static_cast<size_t>(oldSlot)];
  photos_.erase(photos_.begin() + oldSlot);
  // The new slot counts in the list without the moved photo: taking A, B, C from slot 0 to slot 2
  // gives B, C, A.
  photos_.insert(photos_.begin() + newSlot, std::move(photo));
  UpdatePhotoTimes();
  return S_OK;
}

HRESULT TStyle::RemovePhoto(Integer slot) noexcept {
  if (slot < 0 || slot >= static_cast<Integer>(photos_.size())) return E_INVALIDARG;
  // Released while the list still holds it, since the erase may drop the last reference.
  ReleasePhoto(photos_[static_cast<size_t>(slot)].Get());
  photos_.erase(photos_.begin() + slot);
  // The later photos have moved up one slot and need the times of their new places.
  UpdatePhotoTimes();
  return S_OK;
}

HRESULT TStyle::ClearPhotos() noexcept {
  for (TElementRef& photo : photos_) ReleasePhoto(photo.Get());
  photos_.clear();
  return S_OK;
}

HRESULT TStyle::TakePhoto(Integer slot, ITimelineObj** photo) noexcept {
  if (!photo) return E_POINTER;
  *photo = nullptr;
  if (slot < 0 || slot >= static_cast<Integer>(photos_.size())) return E_INVALIDARG;
  // Keeps the photo alive after it has left the list, until the caller's own reference has been
  // made. The photo comes back without an owner and can be placed again.
  TElementRef taken = photos_[static_cast<size_t>(slot)];
  ReleasePhoto(taken.Get());
  photos_.erase(photos_.begin() + slot);
  UpdatePhotoTimes();
  return PutRef(photo, taken->Obj());
}

HRESULT TStyle::GetPhoto(Integer slot, ITimelineObj** photo) noexcept {
  if (!photo) return E_POINTER;
  *photo = nullptr;
  if (slot < 0 || slot >= static_cast<Integer>(info_.Slots.size())) return E_INVALIDARG;
  // A slot of the design that has no photo is a valid question, answered by S_OK and null. Only a
  // slot outside the design is an error.
  if (slot >= static_cast<Integer>(photos_.size())) return S_OK;
  return PutRef(photo, photos_[static_cast<size_t>(slot)]->Obj());
}

// Times count from the start of the style, not of the timeline, and are scaled to its present
// length. Empty slots have times as well.
HRESULT TStyle::GetSlotTime(Integer slot, TMediaTime* start, TMediaTime* stop) noexcept {
  if (!start || !stop) return E_POINTER;
  if (slot < 0 || slot >= static_cast<Integer>(info_.Slots.size())) return E_INVALIDARG;
  *start = SlotStart(static_cast<size_t>(slot)) - start_;
  *stop = SlotStop(static_cast<size_t>(slot)) - start_;
  return S_OK;
}

HRESULT TStyle::UpdateStyle() noexcept {
  UpdatePhotoTimes();
  return S_OK;
}

HRESULT TStyle::IsEmptyStyle(WordBool* empty) noexcept { return PutOut(empty, ToWordBool(info_.Empty)); }
HRESULT TStyle::GetNaturalDuration(TMediaTime* length) noexcept { return PutOut(length, info_.Duration); }

// ---- Text --------------------------------------------------------------------------------

bool ParseEffectLength(const UnicodeString& xml, TMediaTime& length) {
  // Set before parsing, so malformed text leaves 0 behind.
  length = 0;
  try {
    IXMLDocumentPtr document = LoadXmlFromString(xml);
    IXMLNodePtr root = document ? document->GetDocumentElement() : nullptr;
    // Text that parses is not enough: the root must be an effect node.
    if (!root || root->GetNodeName() != u"effect") return false;
    length = ReadInt(*root, u"length", 0);
    // A negative length counts as an invalid effect; a missing one is 0 and valid.
    return length >= 0;
  } catch (const Exception&) {
    return false;
  }
}

// Builds the text's description as one XML node, with the settings as attributes. Values are
// escaped, so quotes or angle brackets in the text cannot break the markup.
UnicodeString TTextData::EditXml() const {
  auto attr = [](const char16_t* name, const UnicodeString& value) {
    return UnicodeString(u" ") + name + u"=\"" + EscapeXmlText(value, true) + u"\"";
  };
  UnicodeString xml = u"<text";
  xml += attr(u"text", Text);
  xml += attr(u"aspect", IntToStr(Aspect));
  xml += attr(u"x", FloatText(X));
  xml += attr(u"y", FloatText(Y));
  xml += attr(u"font", FontName);
  xml += attr(u"size", IntToStr(FontSize));
  xml += attr(u"style", IntToStr(FontStyle));
  xml += attr(u"autoSize", AutoSize ? u"1" : u"0");
  xml += attr(u"color", ColorText(FontColor));
  xml += attr(u"wrap", WordWrap ? u"1" : u"0");
  xml += attr(u"align", IntToStr(Alignment));
  xml += attr(u"shadow", Shadow ? u"1" : u"0");
  xml += attr(u"shadowColor", ColorText(ShadowColor));
  xml += attr(u"shadowOpacity", IntToStr(ShadowOpacity));
  xml += attr(u"shadowBlur", IntToStr(ShadowBlur));
  xml += attr(u"shadowAngle", IntToStr(ShadowAngle));
  xml += attr(u"shadowDistance", IntToStr(ShadowDistance));
  xml += attr(u"halation", Halation ? u"1" : u"0");
  xml += attr(u"halationColor", ColorText(HalationColor));
  xml += attr(u"halationValue", IntToStr(HalationValue));
  // The effect is XML itself and goes in unescaped as a child; Load has accepted it only if it
  // parses.
  if (Effect.empty()) return xml + u"/>";
  return xml + u">" + Effect + u"</text>";
}

TMediaTime TTextData::NaturalDuration() const {
  if (Text.empty()) return EffectLength;
  // Reading time: the effect, two seconds, and 500'000 units for each UTF-16 unit of the text. Ten
  // plain letters add 5'000'000 units.
  return EffectLength + 2 * MediaTimeUnitsPerSecond + static_cast<TMediaTime>(Text.size()) * 500'000;
}

void TTextData::Save(IXMLNode& node, TSaveContext& context) const {
  WriteText(node, u"text", Text);
  if (!EditorPicture.empty()) WriteText(node, u"editorPicture", context.StorePath(EditorPicture));
  if (!MergePicture.empty()) WriteText(node, u"merge", context.StorePath(MergePicture));
  WriteInt(node, u"aspect", Aspect);
  WriteFloat(node, u"x", X);
  WriteFloat(node, u"y", Y);
  WriteText(node, u"font", FontName);
  WriteInt(node, u"size", FontSize);
  WriteInt(node, u"style", FontStyle);
  WriteBool(node, u"autoSize", AutoSize);
  WriteColor(node, u"color", FontColor);
  WriteBool(node, u"wrap", WordWrap);
  WriteInt(node, u"align", Alignment);
  WriteBool(node, u"shadow", Shadow);
  WriteColor(node, u"shadowColor", ShadowColor);
  WriteInt(node, u"shadowOpacity", ShadowOpacity);
  WriteInt(node, u"shadowBlur", ShadowBlur);
  WriteInt(node, u"shadowAngle", ShadowAngle);
  WriteInt(node, u"shadowDistance", ShadowDistance);
  WriteBool(node, u"halation", Halation);
  WriteColor(node, u"halationColor", HalationColor);
  WriteInt(node, u"halationValue", HalationValue);
  // The length of the effect is not written, since Load derives it from this text.
  if (!Effect.empty()) WriteText(node, u"effect", Effect);
}

void TTextData::Load(IXMLNode& node, TLoadContext& context) {
  Text = ReadText(node, u"text");
  EditorPicture = context.ResolveOther(ReadText(node, u"editorPicture"));
  MergePicture = context.ResolveOther(ReadText(node, u"merge"));
  Aspect = ReadInt32(node, u"aspect", 2);
  X = static_cast<float>(ReadFloat(node, u"x", 320));
  Y = static_cast<float>(ReadFloat(node, u"y", 10));
  FontName = ReadText(node, u"font", u"Arial");
  // A size below 1 is raised to 1; the style and the alignment below are likewise pulled into
  // their ranges.
  FontSize = std::max(1, ReadInt32(node, u"size", 24));
  FontStyle = std::clamp(ReadInt32(node, u"style", 0), 0, 15);
  AutoSize = ReadBool(node, u"autoSize", true);
  FontColor = ReadColor(node, u"color", 0xFFFFFFFF);
  WordWrap = ReadBool(node, u"wrap", true);
  Alignment = std::clamp(ReadInt32(node, u"align", 0), 0, 2);
  Shadow = ReadBool(node, u"shadow", false);
  ShadowColor = ReadColor(node, u"shadowColor", 0xFF000000);
  ShadowOpacity = ReadInt32(node, u"shadowOpacity", 50);
  ShadowBlur = ReadInt32(node, u"shadowBlur", 2);
  ShadowAngle = ReadInt32(node, u"shadowAngle", 45);
  ShadowDistance = ReadInt32(node, u"shadowDistance", 3);
  Halation = ReadBool(node, u"halation", false);
  HalationColor = ReadColor(node, u"halationColor", 0xFF000000);
  HalationValue = ReadInt32(node, u"halationValue", 0);
  Effect = ReadText(node, u"effect");
  // Cleared first, because without an effect nothing else would remove the old length.
  EffectLength = 0;
  // An effect that does not parse refuses the whole project, while missing text settings just take
  // defaults.
  if (!Effect.empty() && !ParseEffectLength(Effect, EffectLength)) throw EProjectFormat(u"bad text effect");
}

TElement* TSubtitle::CloneElement() const {
  auto* copy = new TSubtitle;
  CopyBaseTo(*copy);
  copy->text_ = text_;
  return copy;
}

void TSubtitle::Save(IXMLNode& node, TSaveContext& context) const {
  TElement::Save(node, context);
  text_.Save(node, context);
}

void TSubtitle::Load(IXMLNode& node, TLoadContext& context) {
  TElement::Load(node, context);
  text_.Load(node, context);
}

// Texts report no files, even if an editor or merge picture is set.
void TSubtitle::CollectFiles(std::vector<UnicodeString>&) const {}

TElement* TMenuText::CloneElement() const {
  auto* copy = new TMenuText;
  CopyBaseTo(*copy);
  copy->text_ = text_;
  // The one field a menu text has beyond a subtitle; it has to be copied, saved and loaded
  // separately.
  copy->textKind_ = textKind_;
  return copy;
}

void TMenuText::Save(IXMLNode& node, TSaveContext& context) const {
  TElement::Save(node, context);
  text_.Save(node, context);
  WriteInt(node, u"textKind", textKind_);
}

void TMenuText::Load(IXMLNode& node, TLoadContext& context) {
  TElement::Load(node, context);
  text_.Load(node, context);
  // The same 0..2 that SetTextKind accepts.
  textKind_ = std::clamp(ReadInt32(node, u"textKind", 0), 0, 2);
}

void TMenuText::CollectFiles(std::vector<UnicodeString>&) const {}

HRESULT TMenuText::SetTextKind(Integer kind) noexcept {
  if (kind < 0 || kind > 2) return E_INVALIDARG;
  textKind_ = kind;
  return S_OK;
}

HRESULT TMenuText::GetTextKind(Integer* kind) noexcept { return PutOut(kind, textKind_); }

// ---- Clip art and effects ----------------------------------------------------------------

namespace {
// Clip art and effects are overlays described by a resource file; these are
// the parts they share.

void SaveOverlaySource(IXMLNode& node, TSaveContext& context, const UnicodeString& file, const UnicodeString& merge) {
  WriteText(node, u"file", context.StorePath(file));
  if (!merge.empty()) WriteText(node, u"merge", context.StorePath(merge));
}

// A resource file that cannot be read is noted with the missing status and
// leaves an empty description; the project still opens.
void LoadOverlaySource(IXMLNode& node, TLoadContext& context, const char16_t* kind, Integer missingStatus,
                       UnicodeString& file, TOverlayInfo& info, UnicodeString& merge) {
  file = context.ResolveOther(ReadText(node, u"file"));
  UnicodeString error;
  // Without a file name nothing is loaded and nothing is noted as missing. The name itself is kept
  // after a failure, so saving the project again does not lose it.
  if (!file.empty() && !LoadOverlayFile(file, kind, info, error)) {
    NoteResource(context, missingStatus, file);
    info = TOverlayInfo();
  }
  merge = context.ResolveOther(ReadText(node, u"merge"));
}

HRESULT LoadOverlayInto(const WideString& path, const char16_t* kind, const char16_t* what, UnicodeString& file,
                        TOverlayInfo& info) {
  // The file name and description change together, after the load has succeeded; a failed call
  // leaves the overlay as it was.
  return Guard([&] {
    TOverlayInfo loaded;
    UnicodeString error;
    if (!LoadOverlayFile(path, kind, loaded, error)) {
      ModelLog(u"cannot load the " + UnicodeString(what) + u" \"" + path + u"\": " + error);
      return WideFileExists(path) ? E_FAIL : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }
    file = path;
    info = std::move(loaded);
    return S_OK;
  });
}

bool RenderOverlayPicture(const TOverlayInfo& info, const char16_t* what, Integer width, Integer height,
                          TPicture& picture, UnicodeString& error) {
  // This is the state after a missing resource too, so an overlay whose file was not found fails
  // here with a message.
  if (info.Picture.empty()) {
    error = u"the " + UnicodeString(what) + u" has no picture";
    return false;
  }
  return LoadPicture(info.Picture, 0, width, height, picture, error);
}

HRESULT SetMergePictureOf(UnicodeString& merge, const WideString& path) {
  return Guard([&] {
    merge = path;
    return S_OK;
  });
}

HRESULT SetUnitAlpha(double& field, double value) {
  // Written as a negated test so that a NaN, which fails both comparisons, is refused as well.
  if (!(value >= 0 && value <= 1)) return E_INVALIDARG;
  field = value;
  return S_OK;
}

HRESULT SetFinite(double& field, double value) {
  // The range is left open, but NaN and the infinities would spoil later calculations and the
  // saved number.
  if (!std::isfinite(value)) return E_INVALIDARG;
  field = value;
  return S_OK;
}
}  // namespace

TClipArt::TClipArt() { stop_ = DefaultPhotoLength; }

TElement* TClipArt::CloneElement() const {
  auto* copy = new TClipArt;
  CopyBaseTo(*copy);
  // The parsed description is copied along with the file name, so cloning does not read the
  // resource again.
  copy->file_ = file_;
  copy->info_ = info_;
  copy->mergePicture_ = mergePicture_;
  copy->x_ = x_;
  copy->y_ = y_;
  copy->scaleX_ = scaleX_;
  copy->scaleY_ = scaleY_;
  copy->rotation_ = rotation_;
  copy->alpha_ = alpha_;
  return copy;
}

void TClipArt::Save(IXMLNode& node, TSaveContext& context) const {
  TElement::Save(node, context);
  SaveOverlaySource(node, context, file_, mergePicture_);
  WriteFloat(node, u"x", x_);
  WriteFloat(node, u"y", y_);
  WriteFloat(node, u"scaleX", scaleX_);
  WriteFloat(node, u"scaleY", scaleY_);
  WriteFloat(node, u"rotation", rotation_);
  WriteFloat(node, u"alpha", alpha_);
}

void TClipArt::Load(IXMLNode& node, TLoadContext& context) {
  TElement::Load(node, context);
  // The kind has to match the one LoadFile passes, as it tells the loader what sort of resource to
  // expect.
  LoadOverlaySource(node, context, u"clipart", lsClipArtMissing, file_, info_, mergePicture_);
  x_ = ReadFloat(node, u"x", 400);
  y_ = ReadFloat(node, u"y", 300);
  scaleX_ = ReadFloat(node, u"scaleX", 1);
  scaleY_ = ReadFloat(node, u"scaleY", 1);
  rotation_ = ReadFloat(node, u"rotation", 0);
  // Clamped to the range that SetAlpha accepts; the place and the scale are taken as they stand in
  // the file.
  alpha_ = std::clamp(ReadFloat(node, u"alpha", 1), 0.0, 1.0);
}

void TClipArt::CollectFiles(std::vector<UnicodeString>&) const {}

// Delivers the artwork alone. Position, scale, rotation and alpha are not applied here, and the
// time is ignored.
bool TClipArt::RenderFrame(TMediaTime, Integer width, Integer height, TPicture& picture, UnicodeString& error) {
  return RenderOverlayPicture(info_, u"clip art", width, height, picture, error);
}

HRESULT TClipArt::GetMergePicture(WideString* path) noexcept { return PutOut(path, mergePicture_); }
HRESULT TClipArt::GetContentLength(TMediaTime* length) noexcept { return PutOut(length, info_.Duration); }

HRESULT TClipArt::SetMergePicture(const WideString& path) noexcept { return SetMergePictureOf(mergePicture_, path); }

HRESULT TClipArt::GetNaturalSize(Integer* width, Integer* height) noexcept {
  if (!width || !height) return E_POINTER;
  *width = info_.Width;
  *height = info_.Height;
  return S_OK;
}

HRESULT TClipArt::GetPreviewPicture(WideString* path) noexcept { return PutOut(path, info_.Picture); }
HRESULT TClipArt::GetNaturalDuration(TMediaTime* length) noexcept { return PutOut(length, info_.Duration); }
HRESULT TClipArt::GetX(double* value) noexcept { return PutOut(value, x_); }
HRESULT TClipArt::GetY(double* value) noexcept { return PutOut(value, y_); }
HRESULT TClipArt::GetScaleX(double* value) noexcept { return PutOut(value, scaleX_); }
HRESULT TClipArt::GetScaleY(double* value) noexcept { return PutOut(value, scaleY_); }
HRESULT TClipArt::GetRotation(double* value) noexcept { return PutOut(value, rotation_); }
HRESULT TClipArt::GetAlpha(double* value) noexcept { return PutOut(value, alpha_); }

HRESULT TClipArt::SetX(double value) noexcept { return SetFinite(x_, value); }
HRESULT TClipArt::SetY(double value) noexcept { return SetFinite(y_, value); }
// The comparison refuses zero, negative numbers and NaN; SetFinite then catches infinity.
HRESULT TClipArt::SetScaleX(double value) noexcept { return value > 0 ? SetFinite(scaleX_, value) : E_INVALIDARG; }
HRESULT TClipArt::SetScaleY(double value) noexcept { return value > 0 ? SetFinite(scaleY_, value) : E_INVALIDARG; }
HRESULT TClipArt::SetRotation(double value) noexcept { return SetFinite(rotation_, value); }

HRESULT TClipArt::SetAlpha(double value) noexcept { return SetUnitAlpha(alpha_, value); }

HRESULT TClipArt::LoadFile(const WideString& path) noexcept {
  // Changes the artwork and keeps the place, the scale and the length on the timeline.
  return LoadOverlayInto(path, u"clipart", u"clip art", file_, info_);
}

HRESULT TClipArt::GetFile(WideString* path) noexcept { return PutOut(path, file_); }

TEffect::TEffect() { stop_ = DefaultPhotoLength; }

TElement* TEffect::CloneElement() const {
  auto* copy = new TEffect;
  CopyBaseTo(*copy);
  copy->file_ = file_;
  copy->info_ = info_;
  copy->mergePicture_ = mergePicture_;
  copy->alpha_ = alpha_;
  return copy;
}

void TEffect::Save(IXMLNode& node, TSaveContext& context) const {
  TElement::Save(node, context);
  SaveOverlaySource(node, context, file_, mergePicture_);
  WriteFloat(node, u"alpha", alpha_);
}

void TEffect::Load(IXMLNode& node, TLoadContext& context) {
  TElement::Load(node, context);
  // As for clip art, a resource that cannot be read is noted with its own status, and the project
  // still opens.
  LoadOverlaySource(node, context, u"effect", lsEffectMissing, file_, info_, mergePicture_);
  alpha_ = std::clamp(ReadFloat(node, u"alpha", 1), 0.0, 1.0);
}

void TEffect::CollectFiles(std::vector<UnicodeString>&) const {}

bool TEffect::RenderFrame(TMediaTime, Integer width, Integer height, TPicture& picture, UnicodeString& error) {
  // Gives the effect's still picture; the alpha is left to the caller.
  return RenderOverlayPicture(info_, u"effect", width, height, picture, error);
}

HRESULT TEffect::GetMergePicture(WideString* path) noexcept { return PutOut(path, mergePicture_); }
HRESULT TEffect::GetContentLength(TMediaTime* length) noexcept { return PutOut(length, info_.Duration); }

HRESULT TEffect::SetMergePicture(const WideString& path) noexcept { return SetMergePictureOf(mergePicture_, path); }

HRESULT TEffect::GetNaturalDuration(TMediaTime* length) noexcept { return PutOut(length, info_.Duration); }
HRESULT TEffect::GetPreviewPicture(WideString* path) noexcept { return PutOut(path, info_.Picture); }
HRESULT TEffect::GetName(WideString* name) noexcept { return PutOut(name, info_.Name); }
HRESULT TEffect::GetAlpha(double* value) noexcept { return PutOut(value, alpha_); }

HRESULT TEffect::SetAlpha(double value) noexcept { return SetUnitAlpha(alpha_, value); }

HRESULT TEffect::LoadFile(const WideString& path) noexcept {
  return LoadOverlayInto(path, u"effect", u"effect", file_, info_);
}

HRESULT TEffect::GetFile(WideString* path) noexcept { return PutOut(path, file_); }

// ---- The project file's element names ----------------------------------------------------

TElement* NewElementForXml(const UnicodeString& name) {
  // These names must agree with what XmlName returns for each class, because SaveElement writes
  // that name and LoadElement looks it up here. A new element type needs a line in this list or
  // its projects will not open.
  if (name == u"photo") return new TPhoto;
  if (name == u"video") return new TVideo;
  if (name == u"audio") return new TAudioClip;
  if (name == u"color") return new TColorSlide;
  if (name == u"style") return new TStyle;
  if (name == u"subtitle") return new TSubtitle;
  if (name == u"menutext") return new TMenuText;
  if (name == u"clipart") return new TClipArt;
  if (name == u"effect") return new TEffect;
  if (name == u"title") return new TIntroCredit;
  if (name == u"menupage") return new TMenuPage;
  // Null means an unknown name; LoadElement turns it into an exception.
  return nullptr;
}

void SaveElement(const TElement& element, IXMLNode& parent, TSaveContext& context) {
  IXMLNodePtr node = parent.AddChild(element.XmlName());
  // The call is virtual, so the element fills the node with its own fields. Styles and photos come
  // back here for what they contain.
  element.Save(*node, context);
}

TElementRef LoadElement(IXMLNode& node, TLoadContext& context) {
  TElement* raw = NewElementForXml(node.GetNodeName());
  // An unknown element stops the load; skipping it would silently lose a part of the project.
  if (!raw) throw EProjectFormat(u"unknown element " + node.GetNodeName());
  // Held by a reference before Load runs, so that an exception from there releases the half-read
  // element.
  TElementRef element(raw);
  element->Load(node, context);
  return element;
}

}  // namespace pm
