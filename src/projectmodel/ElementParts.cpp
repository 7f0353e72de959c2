// What the elements share: the transition, motion and thumbnail sides, their
// media files and sound settings, and the elements' names in the project file.
#include "projectmodel/Elements.h"

#include <algorithm>
#include <cstdio>

#include "projectmodel/MenuObjects.h"
#include "projectmodel/Timeline.h"
#include "core/WideFileUtils.h"

namespace pm {

// ---- Transition, motion, thumbnail -------------------------------------------------------

void SaveTransitionSide(IXMLNode& node, const TTransitionData& transition) {
  // The settings are written even while the transition is off, so that switching it on after a
  // reload brings back the same one.
  IXMLNodePtr t = node.AddChild(u"transition");
  WriteBool(*t, u"on", transition.On);
  WriteText(*t, u"id", transition.Id);
  WriteText(*t, u"name", transition.Name);
  WriteInt(*t, u"division", transition.Division);
  WriteInt(*t, u"rotation", transition.Rotation);
  WriteInt(*t, u"length", transition.Length);
  WriteBool(*t, u"trim", transition.TrimFlag);
  WriteInt(*t, u"leadIn", transition.LeadIn);
}

void SaveVisualSide(IXMLNode& node, const TTransitionData& transition, const TMotionData& motion,
                    const UnicodeString& thumbnail, TSaveContext& context) {
  if (!thumbnail.empty()) WriteText(node, u"thumbnail", context.StorePath(thumbnail));
  SaveTransitionSide(node, transition);
  IXMLNodePtr m = node.AddChild(u"motion");
  WriteBool(*m, u"on", motion.On);
  WriteInt(*m, u"preset", motion.PresetIndex);
  WriteText(*m, u"id", motion.Id);
  WriteBool(*m, u"custom", motion.Custom);
  // The count is written for the record: LoadVisualSide does not read it but counts the key
  // elements it finds.
  WriteInt(*m, u"keys", motion.Config.Count);
  for (Integer i = 0; i < motion.Config.Count; ++i) {
    IXMLNodePtr key = m->AddChild(u"key");
    WriteFloat(*key, u"x", motion.Config.Keys[i][0]);
    WriteFloat(*key, u"y", motion.Config.Keys[i][1]);
    // The third value of a key is written only when it is not 0, the value that Load puts in when
    // the attribute is absent.
    if (motion.Config.Keys[i][2] != 0) WriteFloat(*key, u"reserved", motion.Config.Keys[i][2]);
    WriteFloat(*key, u"size", motion.Config.Keys[i][3]);
  }
}

void LoadTransitionSide(IXMLNode& node, TTransitionData& transition) {
  // Without a transition element the caller's data stays as it is, which for a new element means
  // the defaults. Values are pulled into the ranges that the setters of TWithTransition enforce: a
  // stored rotation of 5 becomes 3, a division of 0 becomes 1.
  if (IXMLNodePtr t = FindChild(node, u"transition")) {
    transition.On = ReadBool(*t, u"on", false);
    transition.Id = ReadText(*t, u"id");
    transition.Name = ReadText(*t, u"name");
    transition.Division = std::max(1, ReadInt32(*t, u"division", 1));
    transition.Rotation = std::clamp(ReadInt32(*t, u"rotation", 0), 0, 3);
    transition.Length = std::max<TMediaTime>(0, ReadInt(*t, u"length", DefaultTransitionLength));
    transition.TrimFlag = ReadBool(*t, u"trim", false);
    transition.LeadIn = std::max<TMediaTime>(0, ReadInt(*t, u"leadIn", 0));
  }
}

void LoadVisualSide(IXMLNode& node, TTransitionData& transition, TMotionData& motion, UnicodeString& thumbnail,
                    TLoadContext& context) {
  thumbnail = context.ResolveOther(ReadText(node, u"thumbnail"));
  LoadTransitionSide(node, transition);
  if (IXMLNodePtr m = FindChild(node, u"motion")) {
    motion.On = ReadBool(*m, u"on", false);
    motion.PresetIndex = ReadInt32(*m, u"preset", -1);
    motion.Id = ReadText(*m, u"id");
    motion.Custom = ReadBool(*m, u"custom", false);
    motion.Config = TCustomMotionConfig();
    Integer count = 0;
    for (const IXMLNodePtr& key : ChildElements(*m)) {
      // Eight keys are the most that SetCustomMotion accepts too. Children with other names and
      // any keys past the eighth are skipped, so count never runs past the last slot.
      if (key->GetNodeName() != u"key" || count >= 8) continue;
      motion.Config.Keys[count][0] = static_cast<float>(ReadFloat(*key, u"x", 0));
      motion.Config.Keys[count][1] = static_cast<float>(ReadFloat(*key, u"y", 0));
      motion.Config.Keys[count][2] = static_cast<float>(ReadFloat(*key, u"reserved", 0));
      motion.Config.Keys[count][3] = static_cast<float>(ReadFloat(*key, u"size", 0));
      ++count;
    }
    motion.Config.Count = count;
  }
}

HRESULT WriteElementPicture(TElement& element, const UnicodeString& path, Integer width, Integer height,
                            TMediaTime time, Integer resizeMode) {
  // The upper limit keeps a mistaken size from asking for a huge picture; 16384 itself is still
  // accepted.
  if (path.empty() || width <= 0 || height <= 0 || width > 16384 || height > 16384) return E_INVALIDARG;
  return Guard([&] {
    TPicture picture;
    UnicodeString error;
    // What the element shows could not be read (a picture is decoded only
    // as it is drawn to size): told apart from a picture that could not be
    // written, so that the user hears about the media.
    TPicture fitted;
    // The element draws first, and its result is then fitted to exactly width x height by the
    // resize mode. When drawing fails FitPicture is not called, and a negative time counts as 0.
    if (!element.RenderFrame(std::max<TMediaTime>(0, time), width, height, picture, error) ||
        !FitPicture(picture, width, height, resizeMode, 0xFF000000, fitted)) {
      ModelLog(u"cannot make the picture \"" + path + u"\": " + (error.empty() ? u"it cannot be decoded" : error));
      return ELEMENT_E_UNREADABLE;
    }
    if (!WritePicture(fitted, path, error)) {
      ModelLog(u"cannot write the picture \"" + path + u"\": " + error);
      return E_FAIL;
    }
    return S_OK;
  });
}

// ---- Media files -------------------------------------------------------------------------

namespace {

// These names go into the project file and are read back by KindFromName, so the two functions
// must change together, and a changed name would no longer be recognised in projects already
// saved. The log message of TMediaSource::Load uses them too.
const char16_t* KindName(TMediaKind kind) {
  switch (kind) {
    case TMediaKind::Picture: return u"picture";
    case TMediaKind::Video: return u"video";
    case TMediaKind::Audio: return u"audio";
    default: return u"unknown";
  }
}

TMediaKind KindFromName(const UnicodeString& name) {
  if (name == u"picture") return TMediaKind::Picture;
  if (name == u"video") return TMediaKind::Video;
  if (name == u"audio") return TMediaKind::Audio;
  return TMediaKind::Unknown;
}

// "yyyy-mm-dd hh:nn:ss", as the project file writes the date a photo was taken.
bool ParseTakenText(const UnicodeString& text, TDateTime& value) {
  int y, mo, d, h, mi, s;
  // All six numbers have to be there; a date without a time gives 3 and is refused.
  if (std::sscanf(UTF8Encode(text).c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s) != 6) return false;
  TDateTime date, time;
  // The year is tested while it is still an int, because the cast to an unsigned Word would turn
  // -1 into 65535. The ranges of the other parts are left to the two encode functions, and value
  // is written only after both have succeeded.
  if (y < 1 || !TryEncodeDate(static_cast<Word>(y), static_cast<Word>(mo), static_cast<Word>(d), date) ||
      !TryEncodeTime(static_cast<Word>(h), static_cast<Word>(mi), static_cast<Word>(s), 0, time))
    return false;
  value = date + time;
  return true;
}

}  // namespace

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
  info.PicturesEnd = probe.PicturesEnd;
  return info;
}

HRESULT TMediaSource::Load(const UnicodeString& path, TMediaKind want, bool orVideo) {
  // The members are assigned only at the end, so a file that is refused leaves the source as it
  // was.
  if (path.empty()) return E_INVALIDARG;
  TProbeInfo info;
  UnicodeString error;
  if (!ProbeMedia(path, info, error))
    return WideFileExists(path) ? E_FAIL : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  // With orVideo a video is taken in place of the wanted kind, provided it has at least one audio
  // stream. An audio clip can so be made from the sound of a film, while a silent film is refused.
  const bool fits = info.MediaKind == want ||
                    (orVideo && info.MediaKind == TMediaKind::Video && info.AudioStreams > 0);
  if (!fits) {
    ModelLog(u"\"" + path + u"\" is a " + KindName(info.MediaKind) + u" file, not a " + KindName(want) + u" file");
    return E_INVALIDARG;
  }
  File = path;
  Info = info;
  Open = true;
  // The stamp from a project file belonged to the earlier file; kept, it could be saved for the
  // new one.
  Recorded = TFileStamp();
  return S_OK;
}

void TMediaSource::Save(IXMLNode& node, TSaveContext& context) const {
  WriteText(node, u"file", context.StorePath(File));
  TFileStamp stamp;
  TProbeInfo cached;
  // The stamp the information belongs to, so the next open can trust it;
  // for a file that is not there now, the one recorded when it was, so that
  // relinking still knows the file it looks for.
  if (Open && CachedProbe(File, stamp, cached)) {
    WriteInt(node, u"size", stamp.Size);
    WriteInt(node, u"modified", stamp.ModifiedNs);
  } else if (!Open && Recorded.Size >= 0) {
    WriteInt(node, u"size", Recorded.Size);
    WriteInt(node, u"modified", Recorded.ModifiedNs);
  }
  IXMLNodePtr m = node.AddChild(u"media");
  WriteText(*m, u"kind", KindName(Info.MediaKind));
  WriteText(*m, u"format", Info.Format);
  WriteInt(*m, u"width", Info.Width);
  WriteInt(*m, u"height", Info.Height);
  // Orientation 1 is left out because Load assumes it when the attribute is absent.
  if (Info.Orientation != 1) WriteInt(*m, u"orientation", Info.Orientation);
  if (Info.HasDate) WriteText(*m, u"taken", FormatDateTime(u"yyyy-mm-dd hh:nn:ss", Info.DateTaken));
  // A picture has no duration, streams or frame rate; Load gives these fields their zero defaults.
  if (Info.MediaKind != TMediaKind::Picture) {
    WriteInt(*m, u"duration", Info.Duration);
    WriteBool(*m, u"hasVideo", Info.HasVideo);
    WriteFloat(*m, u"frameRate", Info.FrameRate);
    WriteInt(*m, u"audioStreams", Info.AudioStreams);
    WriteInt(*m, u"sampleRate", Info.SampleRate);
    WriteInt(*m, u"channels", Info.Channels);
    if (Info.PicturesEnd > 0) WriteInt(*m, u"picturesEnd", Info.PicturesEnd);
  }
}

void TMediaSource::Load(IXMLNode& node, TLoadContext& context) {
  // -1 marks a project without a recorded size. The comparison with the file's stamp further down
  // is then skipped and the file is probed.
  const Int64 size = ReadInt(node, u"size", -1);
  const Int64 modified = ReadInt(node, u"modified", 0);
  Recorded = TFileStamp{size, modified};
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
    // A missing date is fine and leaves HasDate false, but one that cannot be parsed rejects the
    // project.
    if (Info.HasDate && !ParseTakenText(taken, Info.DateTaken)) throw EProjectFormat(u"bad date taken: " + taken);
    Info.Duration = std::max<TMediaTime>(0, ReadInt(*m, u"duration", 0));
    Info.HasVideo = ReadBool(*m, u"hasVideo", false);
    Info.FrameRate = ReadFloat(*m, u"frameRate", 0);
    Info.AudioStreams = ReadInt32(*m, u"audioStreams", 0);
    Info.SampleRate = ReadInt32(*m, u"sampleRate", 0);
    Info.Channels = ReadInt32(*m, u"channels", 0);
    Info.PicturesEnd = std::max<TMediaTime>(0, ReadInt(*m, u"picturesEnd", 0));
  }
  Open = false;
  if (File.empty()) return;
  TFileStamp stamp;
  if (!GetFileStamp(File, stamp)) return;  // missing: the recorded information stands
  // The quick way: when size and time both match, the recorded information is handed to the probe
  // cache and the file is not opened. If the cache does not take it, the code goes on to probe.
  if (size >= 0 && stamp == TFileStamp{size, modified} && Info.MediaKind != TMediaKind::Unknown) {
    Open = RememberProbe(File, stamp, Info);
    if (Open) return;
  }
  TProbeInfo probed;
  UnicodeString error;
  // When probing fails, or the file is now of another kind, the source stays closed and keeps the
  // recorded information, so the element does not lose its length.
  if (ProbeMedia(File, probed, error) && probed.MediaKind == Info.MediaKind) {
    // The clip as it was added: its pictures must still go as far as they
    // went then (frames the file has lost since are damage to tell), and it
    // keeps its length. A project written before the pictures' end was
    // recorded knows the clip's length: a file shorter now has lost its
    // end, and its pictures as far as that length.
    const bool shorter = Info.MediaKind == TMediaKind::Video && Info.Duration > probed.Duration;
    // A recorded video of 10000 whose file now gives 8000 keeps the duration 10000. If no
    // pictures' end was recorded, that becomes 10000 as well. Audio is not held to its old length:
    // it takes what the probe found.
    if (Info.PicturesEnd > 0)
      probed.PicturesEnd = Info.PicturesEnd;
    else if (shorter)
      probed.PicturesEnd = std::max(probed.PicturesEnd, Info.Duration);
    if (shorter) probed.Duration = Info.Duration;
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
  // The range of SetVolume, so 100 is the default and 200 the most. A stored 250 loads as 200
  // instead of failing the project.
  Volume = std::clamp(ReadInt32(node, u"volume", 100), 0, 200);
  FadeIn = ReadBool(node, u"fadeIn", false);
  FadeOut = ReadBool(node, u"fadeOut", false);
  FadeInLength = std::max<TMediaTime>(0, ReadInt(node, u"fadeInLength", 0));
  FadeOutLength = std::max<TMediaTime>(0, ReadInt(node, u"fadeOutLength", 0));
  Mute = ReadBool(node, u"mute", false);
}

void NoteResource(TLoadContext& context, Integer status, const UnicodeString& path) {
  context.NoteMissingResource(status, path);
}

// ---- The project file's element names ----------------------------------------------------

TElement* NewElementForXml(const UnicodeString& name) {
  // Each name has to equal the XmlName() of the class made for it, since SaveElement writes that
  // name and LoadElement comes here with it. A new element class needs a line here, or a project
  // that holds one cannot be opened again.
  if (name == u"photo") return new TPhoto;
  if (name == u"video") return new TVideo;
  if (name == u"audio") return new TAudioClip;
  if (name == u"color") return new TColorSlide;
  if (name == u"style") return new TStyle;
  if (name == u"subtitle") return new TSubtitle;
  if (name == u"menutext") return new TMenuText;
  if (name == u"clipart") return new TClipArt;
  if (name == u"effect") return new TEffect;
  if (name == u"scene") return new TOtherMedia;
  if (name == u"transitionpair") return new TTransitionElement;
  if (name == u"title") return new TIntroCredit;
  if (name == u"menupage") return new TMenuPage;
  return nullptr;
}

void SaveElement(const TElement& element, IXMLNode& parent, TSaveContext& context) {
  IXMLNodePtr node = parent.AddChild(element.XmlName());
  element.Save(*node, context);
}

TElementRef LoadElement(IXMLNode& node, TLoadContext& context) {
  TElement* raw = NewElementForXml(node.GetNodeName());
  if (!raw) throw EProjectFormat(u"unknown element " + node.GetNodeName());
  // The reference takes the object before Load runs, because Load can throw EProjectFormat and the
  // raw pointer would then be lost.
  TElementRef element(raw);
  element->Load(node, context);
  return element;
}

}  // namespace pm
