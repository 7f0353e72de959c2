// Covers, and the intro and credit titles.
#include "projectmodel/Timeline.h"

#include <algorithm>

#include "core/WideFileUtils.h"

namespace pm {

// ---- Covers -------------------------------------------------------------------------------------

HRESULT TCover::SetMode(Integer mode) noexcept {
  // Mode 1 means the cover is the picture at Path; mode 0 leaves the choice to the owner, which
  // for a slideshow is a frame at Start.
  if (mode != 0 && mode != 1) return E_INVALIDARG;
  Mode = mode;
  return S_OK;
}

HRESULT TCover::GetMode(Integer* mode) const noexcept { return PutOut(mode, Mode); }

HRESULT TCover::SetPath(const WideString& path) noexcept {
  return Guard([&] {
    Path = path;
    return S_OK;
  });
}

HRESULT TCover::GetPath(WideString* path) const noexcept { return PutOut(path, Path); }

// An empty span is accepted, a reversed one is not. Negative times pass, and -1 is what Load fills
// in when none are stored.
HRESULT TCover::SetTime(TMediaTime start, TMediaTime stop) noexcept {
  if (stop < start) return E_INVALIDARG;
  Start = start;
  Stop = stop;
  return S_OK;
}

HRESULT TCover::GetTime(TMediaTime* start, TMediaTime* stop) const noexcept {
  // Both pointers are checked before either is written, so a failed call changes nothing.
  if (!start || !stop) return E_POINTER;
  *start = Start;
  *stop = Stop;
  return S_OK;
}

// The owner supplies the names for the mode and the path: a slideshow uses coverMode and
// coverPath, a title mode and path. They must be the same in Save and Load. The names of the two
// times are fixed.
void TCover::Save(IXMLNode& node, TSaveContext& context, const char16_t* modeName, const char16_t* pathName) const {
  WriteInt(node, modeName, Mode);
  if (!Path.empty()) WriteText(node, pathName, context.StorePath(Path));
  WriteInt(node, u"coverStart", Start);
  WriteInt(node, u"coverStop", Stop);
}

void TCover::Load(IXMLNode& node, TLoadContext& context, const char16_t* modeName, const char16_t* pathName) {
  // Where SetMode refuses an unknown mode, a stored one is pulled into range: 7 becomes 1 and -3
  // becomes 0.
  Mode = std::clamp(ReadInt32(node, modeName, 0), 0, 1);
  Path = context.ResolveOther(ReadText(node, pathName));
  Start = ReadInt(node, u"coverStart", -1);
  Stop = ReadInt(node, u"coverStop", -1);
}

// A path kept while the mode is 0 is not in use and is not listed.
void TCover::CollectFiles(std::vector<UnicodeString>& files) const {
  if (Mode == 1 && !Path.empty()) files.push_back(Path);
}

// ---- Titles ---------------------------------------------------------------------------------

TIntroCredit::TIntroCredit() { Recompute(); }

// Both interfaces are reached by way of IIntroCredit, which settles which base the pointer comes
// from. No reference is added here, and null means the id is not one of these two.
void* TIntroCredit::BaseInterface(const GUID& iid) noexcept {
  if (iid == IMediaMode::InterfaceId) return static_cast<IMediaMode*>(static_cast<IIntroCredit*>(this));
  if (iid == IFlashPhotoChange::InterfaceId) return static_cast<IFlashPhotoChange*>(static_cast<IIntroCredit*>(this));
  return nullptr;
}

// Without a caption the length is 0. The call's result is not looked at, so 0 also stands when the
// caption writes no length.
TMediaTime TIntroCredit::CaptionLength() const {
  TMediaTime length = 0;
  if (caption_) caption_->GetNaturalDuration(&length);
  return length;
}

// A title lasts its own length plus that of its caption: start 0, title 3000 and caption 2000 give
// a stop of 5000. The stop is a stored value, so whatever changes one of the three parts has to
// call this afterwards.
void TIntroCredit::Recompute() { stop_ = start_ + titleLength_ + CaptionLength(); }

TMediaTime TIntroCredit::SourceLength() const { return backgroundKind_ == bkTemplate ? templateLength_ : 0; }

// Only the title's own part gives way, as the caption's length is not changed here. Asked for a
// length of 50 with a caption of 80, the title part becomes 0 and the element still lasts 80,
// longer than requested.
void TIntroCredit::Place(TMediaTime start, TMediaTime length) {
  start_ = start;
  titleLength_ = std::max<TMediaTime>(0, length - CaptionLength());
  Recompute();
}

// Makes a deep copy: the caption is cloned too, so editing the copy's text does not change the
// original's. The caller takes over the returned pointer, as is done with the caption's clone
// here.
TElement* TIntroCredit::CloneElement() const {
  auto* copy = new TIntroCredit;
  CopyBaseTo(*copy);
  if (caption_)
    if (TElement* c = ElementOf(caption_.Get())) {
      TElementRef cloned(c->CloneElement());
      // The copy gets its own reference to the cloned caption before the local one is released.
      cloned->Obj()->QueryInterface(ISubtitle::InterfaceId, copy->caption_.PutVoid());
    }
  copy->titleLength_ = titleLength_;
  copy->backgroundKind_ = backgroundKind_;
  copy->file_ = file_;
  copy->backgroundColor_ = backgroundColor_;
  copy->templateLength_ = templateLength_;
  copy->cover_ = cover_;
  // Comes last because the stop depends on the caption and the title length copied above.
  copy->Recompute();
  return copy;
}

void TIntroCredit::Save(IXMLNode& node, TSaveContext& context) const {
  TElement::Save(node, context);
  WriteInt(node, u"titleLength", titleLength_);
  WriteInt(node, u"background", backgroundKind_);
  WriteText(node, u"file", context.StorePath(file_));
  WriteColor(node, u"color", backgroundColor_);
  if (backgroundKind_ == bkTemplate) WriteInt(node, u"templateLength", templateLength_);
  cover_.Save(node, context, u"mode", u"path");
  // The caption is saved as a child element of the title's node. Load takes the first child
  // element for it, so no other child may be written ahead of it.
  if (caption_)
    if (TElement* c = ElementOf(caption_.Get())) SaveElement(*c, node, context);
}

void TIntroCredit::Load(IXMLNode& node, TLoadContext& context) {
  TElement::Load(node, context);
  // A missing value keeps the current length, and a negative one becomes 0.
  titleLength_ = std::max<TMediaTime>(0, ReadInt(node, u"titleLength", titleLength_));
  backgroundKind_ = ReadInt32(node, u"background", bkColor);
  if (backgroundKind_ != bkPicture && backgroundKind_ != bkColor && backgroundKind_ != bkTemplate)
    throw EProjectFormat(u"bad title background");
  const UnicodeString stored = ReadText(node, u"file");
  // The kind must be read before the file, since it decides how the path is resolved: a picture as
  // media, anything else as another file.
  file_ = backgroundKind_ == bkPicture ? context.ResolveMedia(stored) : context.ResolveOther(stored);
  // A missing template is only noted in the context, and loading goes on. An unknown background
  // kind, in contrast, throws.
  if (backgroundKind_ == bkTemplate && !file_.empty() && !WideFileExists(file_))
    NoteResource(context, lsTemplateMissing, file_);
  backgroundColor_ = ReadColor(node, u"color", 0xFF000000);
  templateLength_ = std::max<TMediaTime>(0, ReadInt(node, u"templateLength", 0));
  cover_.Load(node, context, u"mode", u"path");
  // Dropped first, so a title saved without a caption does not keep an earlier one.
  caption_.Reset();
  for (const IXMLNodePtr& child : ChildElements(node)) {
    TElementRef caption = LoadElement(*child, context);
    if (FAILED(caption->Obj()->QueryInterface(ISubtitle::InterfaceId, caption_.PutVoid())))
      throw EProjectFormat(u"a title's caption is not a text");
    // Only the first child element is read; further ones are ignored.
    break;
  }
  Recompute();
}

// The file is listed only while it serves as the background picture, so a template's file is not
// included. VisitPaths passes it whatever the kind.
void TIntroCredit::CollectFiles(std::vector<UnicodeString>& files) const {
  if (backgroundKind_ == bkPicture && !file_.empty()) files.push_back(file_);
  cover_.CollectFiles(files);
}

void TIntroCredit::VisitPaths(const TPathVisitor& visit) {
  visit(file_);
  visit(cover_.Path);
  if (TElement* caption = ElementOf(caption_.Get())) caption->VisitPaths(visit);
}

// Renders the background alone; the caption is not drawn. A picture looks the same at every time,
// while a template is decoded at the time asked for. Either kind without a file falls back to the
// plain colour.
bool TIntroCredit::RenderFrame(TMediaTime time, Integer width, Integer height, TPicture& picture,
                               UnicodeString& error) {
  if (backgroundKind_ == bkPicture && !file_.empty()) return LoadPicture(file_, 0, width, height, picture, error);
  if (backgroundKind_ == bkTemplate && !file_.empty())
    return DecodeVideoFrame(file_, time, width, height, picture, error);
  if (!MakeColorPicture(width, height, backgroundColor_, 0, 0, 1, 0, picture)) {
    error = u"out of memory";
    return false;
  }
  return true;
}

HRESULT TIntroCredit::GetTimes(TMediaTime* start, TMediaTime* stop) noexcept {
  // The caption is an object of its own and its length can change without the title being told, so
  // the stop is brought up to date before it is read. GetDuration does the same.
  Recompute();
  return TElementObject::GetTimes(start, stop);
}

HRESULT TIntroCredit::GetDuration(TMediaTime* duration) noexcept {
  Recompute();
  return TElementObject::GetDuration(duration);
}

// For a title, these two calls work on the background and not on the cover. The mode, path and
// time calls below go to the cover.
HRESULT TIntroCredit::SavePicture(Integer width, Integer height, const WideString& path) noexcept {
  return PrepareBackgroundImage(width, height, path);
}

HRESULT TIntroCredit::UsePicture(const WideString& path) noexcept { return LoadBackgroundImage(path); }

HRESULT TIntroCredit::SetMode(Integer mode) noexcept { return cover_.SetMode(mode); }
HRESULT TIntroCredit::GetMode(Integer* mode) noexcept { return cover_.GetMode(mode); }
HRESULT TIntroCredit::SetPath(const WideString& path) noexcept { return cover_.SetPath(path); }
HRESULT TIntroCredit::GetPath(WideString* path) noexcept { return cover_.GetPath(path); }
HRESULT TIntroCredit::SetTime(TMediaTime start, TMediaTime stop) noexcept { return cover_.SetTime(start, stop); }
HRESULT TIntroCredit::GetTime(TMediaTime* start, TMediaTime* stop) noexcept { return cover_.GetTime(start, stop); }

HRESULT TIntroCredit::SetCaption(ISubtitle* caption) noexcept {
  // The caption must be one of the model's elements, because Save and CloneElement reach it
  // through ElementOf. Null removes the caption.
  if (caption && !ElementOf(caption)) return E_INVALIDARG;
  caption_ = caption;
  Recompute();
  return S_OK;
}

HRESULT TIntroCredit::GetCaption(ISubtitle** caption) noexcept { return PutRef(caption, caption_.Get()); }
HRESULT TIntroCredit::GetTitleLength(TMediaTime* length) noexcept { return PutOut(length, titleLength_); }

// Sets the title's own part only; the whole element also lasts as long as its caption.
HRESULT TIntroCredit::SetTitleLength(TMediaTime length) noexcept {
  if (length < 0) return E_INVALIDARG;
  titleLength_ = length;
  Recompute();
  return S_OK;
}

// Writes the background as it looks at time 0, scaled to fill the size. The background colour is
// passed along for the fitting.
HRESULT TIntroCredit::PrepareBackgroundImage(Integer width, Integer height, const WideString& file) noexcept {
  if (file.empty() || width <= 0 || height <= 0) return E_INVALIDARG;
  return Guard([&] {
    TPicture picture;
    UnicodeString error;
    if (!RenderFrame(0, width, height, picture, error) ||
        !WriteFitted(picture, width, height, rmFill, backgroundColor_, file, error)) {
      ModelLog(u"cannot write the title background \"" + file + u"\": " + error);
      return E_FAIL;
    }
    return S_OK;
  });
}

HRESULT TIntroCredit::LoadBackgroundImage(const WideString& file) noexcept {
  return Guard([&] {
    TProbeInfo info;
    UnicodeString error;
    // The file is probed before anything is stored, so one that is not a readable picture leaves
    // the present background in place.
    if (!ProbeMedia(file, info, error) || info.MediaKind != TMediaKind::Picture) return E_FAIL;
    file_ = file;
    backgroundKind_ = bkPicture;
    return S_OK;
  });
}

// Only the kind changes; the file stays. Switching to a picture or template with no file set still
// renders the colour.
HRESULT TIntroCredit::SetBackgroundKind(Integer kind) noexcept {
  if (kind != bkPicture && kind != bkColor && kind != bkTemplate) return E_INVALIDARG;
  backgroundKind_ = kind;
  return S_OK;
}

HRESULT TIntroCredit::GetBackgroundKind(Integer* kind) noexcept { return PutOut(kind, backgroundKind_); }

// Stores the path without changing the background kind. The template length is worked out whatever
// the kind, though SourceLength uses it only for a template.
HRESULT TIntroCredit::SetFile(const WideString& path) noexcept {
  return Guard([&] {
    file_ = path;
    // Cleared first so the length of the previous file does not remain when the path is empty.
    templateLength_ = 0;
    TProbeInfo info;
    UnicodeString error;
    if (!path.empty() && ProbeMedia(path, info, error) && info.MediaKind == TMediaKind::Video)
      templateLength_ = info.Duration;
    else if (!path.empty())
      templateLength_ = SceneFileLength(path);  // a template scene runs its own length
    return S_OK;
  });
}

HRESULT TIntroCredit::GetFile(WideString* path) noexcept { return PutOut(path, file_); }

// Unlike the slideshow's setter, this leaves the background kind alone, so a picture or template
// stays in use.
HRESULT TIntroCredit::SetBackgroundColor(Cardinal color) noexcept {
  backgroundColor_ = color;
  return S_OK;
}

HRESULT TIntroCredit::GetBackgroundColor(Cardinal* color) noexcept { return PutOut(color, backgroundColor_); }

// Builds the title as one XML element with the caption's XML nested inside. Paths are escaped
// because they stand in attribute values. The length given is the title's own part, without the
// caption.
HRESULT TIntroCredit::GetEditXml(Integer width, Integer height, WideString* xml) noexcept {
  if (!xml) return E_POINTER;
  return Guard([&] {
    UnicodeString text = u"<title width=\"" + IntToStr(width) + u"\" height=\"" + IntToStr(height) +
                         u"\" background=\"" + IntToStr(backgroundKind_) + u"\" file=\"" +
                         EscapeXmlText(file_, true) + u"\" color=\"" + ColorText(backgroundColor_) +
                         u"\" length=\"" + IntToStr(titleLength_) + u"\"";
    // The photo the title names for its template's photo slots.
    if (cover_.Mode == 1 && !cover_.Path.empty()) text += u" photo=\"" + EscapeXmlText(cover_.Path, true) + u"\"";
    // The opening tag is closed only here, since the photo attribute above is optional.
    text += u">";
    if (caption_) {
      WideString captionXml;
      caption_->GetEditXml(2, width, height, &captionXml);  // titles place their text in the 800 x 600 space
      // Added unescaped, because it is markup already and not text.
      text += captionXml;
    }
    *xml = text + u"</title>";
    return S_OK;
  });
}

}  // namespace pm
