#pragma once
// The inside of the project model: what every element, track and slideshow
// object of ProjectDoc.so, EditService.so and AVElement.so shares. Nothing
// here crosses the module boundary except through the interfaces of
// companions/include.
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "core/xml/KXxmldom.h"
#include "companions/include/ProjectDoc_TLB.h"
#include "core/CompanionModule.h"
#include "platform/rtl/SysUtils.h"

namespace pm {

// Hands each file path a model object holds to a visitor that may replace it.
using TPathVisitor = std::function<void(UnicodeString&)>;

// Asked of a model object through QueryInterface, it answers the object's
// TElement (or TSlideshow) itself: how the model recognises its own objects
// among the interfaces it is handed.
inline constexpr GUID IID_ModelObject = MakeGuid("{9FBFC0B4-64E2-42E8-9198-227FB652433E}");

// ---- Status-code helpers ---------------------------------------------------------------
// Runs f, turning an exception into a failing status code: nothing throws
// across an interface.
template <class F>
HRESULT Guard(F&& f) noexcept {
  return CompanionGuard(std::forward<F>(f));
}

template <class T, class V>
HRESULT PutOut(T* out, V&& value) noexcept {
  if (!out) return E_POINTER;
  try {
    *out = std::forward<V>(value);
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

// Hands out a counted reference (nil stays nil).
template <class I>
HRESULT PutRef(I** out, I* value) noexcept {
  if (!out) return E_POINTER;
  *out = value;
  if (value) value->AddRef();
  return S_OK;
}

// Hands out a new object (reference count 0) as interface I; the object is
// deleted again when it does not answer I.
template <class T, class I>
HRESULT CreateFromObject(T* object, I** out) noexcept {
  object->AddRef();
  const HRESULT hr = object->QueryInterface(I::InterfaceId, reinterpret_cast<void**>(out));
  object->Release();
  return hr;
}

inline WordBool ToWordBool(bool value) { return value ? WordTrue : WordFalse; }

// One line for the program's log (and the test sink).
void ModelLog(const UnicodeString& text);
using TModelLogSink = void (*)(const UnicodeString& text);
// For tests: every line ModelLog writes is also handed to sink (nil stops it).
void SetModelLogSink(TModelLogSink sink);

// ---- Shared state of one project ------------------------------------------------------
// What the slideshows of a project read from their document. A slideshow
// made outside a project has one of its own with the defaults.
struct TModelContext {
  bool MusicSync = true;
  TMediaTime MinimumLength = 2'000'000;
  Integer PictureResizeMode = rmFitInside;
  Int64 ChangeCount = 0;
};
using TContextPtr = std::shared_ptr<TModelContext>;

// The resize mode SavePicture writes working pictures in (the document's
// option; rmFitInside until set).
Integer DefaultPictureResizeMode();
void SetDefaultPictureResizeMode(Integer mode);

class TTrack;
class TStyle;
class TSaveContext;
class TLoadContext;
class TPicture;

// ---- Elements ----------------------------------------------------------------------------
// The model's side of an element: its times, where it is placed and how it
// takes part in layouts, range operations, cloning and the project file.
class TElement {
public:
  TElement() = default;
  TElement(const TElement&) = delete;
  TElement& operator=(const TElement&) = delete;
  virtual ~TElement() = default;

  // The element's COM face; counts references for the element.
  virtual ITimelineObj* Obj() noexcept = 0;
  void Retain() noexcept { Obj()->AddRef(); }
  void Drop() noexcept { Obj()->Release(); }

  virtual Integer Type() const = 0;
  virtual Integer Kind() const = 0;
  // The element's name in the project file.
  virtual const char16_t* XmlName() const = 0;

  TMediaTime Start() const { return start_; }
  TMediaTime Stop() const { return stop_; }
  TMediaTime Length() const { return stop_ - start_; }

  // Whether the element plays a part of a source of limited length (video,
  // audio): its length then follows its in- and out-point.
  virtual bool HasSource() const { return false; }
  virtual TMediaTime ClipStart() const { return 0; }
  virtual TMediaTime ClipStop() const { return Length(); }
  virtual TMediaTime SourceLength() const { return Length(); }
  virtual HRESULT SetClip(TMediaTime start, TMediaTime stop) { return E_NOTIMPL; }

  // Puts the element at start with the length; an element with a source
  // plays further into it or less of it (never beyond its end).
  virtual void Place(TMediaTime start, TMediaTime length);
  // Drops amount from the element's head, keeping its start: an element
  // with a source then begins later in it.
  virtual void CutHead(TMediaTime amount);
  // How far the element reaches back over the one before it on the main track.
  virtual TMediaTime LeadIn() const { return 0; }

  // A new independent copy (reference count 0).
  virtual TElement* CloneElement() const = 0;

  // The project file: the base writes and reads the times and the tag.
  virtual void Save(IXMLNode& node, TSaveContext& context) const;
  virtual void Load(IXMLNode& node, TLoadContext& context);
  // The files the element uses (media, edited copies, pictures).
  virtual void CollectFiles(std::vector<UnicodeString>& files) const {}
  // Every file path the element holds (media, working copies, pictures),
  // each handed to visit; a project saved elsewhere takes its working
  // files along and points to the copies.
  virtual void VisitPaths(const TPathVisitor& visit) {}

  // A picture of the element at time (from its start), at least about
  // width x height; false with a reason when there is none.
  virtual bool RenderFrame(TMediaTime time, Integer width, Integer height, TPicture& picture,
                           UnicodeString& error) {
    error = u"the element has no picture";
    return false;
  }

  // ---- Placement
  TTrack* OwnerTrack() const { return ownerTrack_; }
  TStyle* OwnerStyle() const { return ownerStyle_; }
  bool IsPlaced() const { return ownerTrack_ || ownerStyle_; }
  void SetOwner(TTrack* track, TStyle* style) {
    ownerTrack_ = track;
    ownerStyle_ = style;
  }
  // The project's shared state (nil when the element is not in a slideshow).
  TModelContext* Context() const;

  const UnicodeString& Tag() const { return tag_; }
  void SetTagText(const UnicodeString& tag) { tag_ = tag; }

protected:
  // Copies times and tag.
  void CopyBaseTo(TElement& copy) const;
  // The shortest length the project allows (0 outside one).
  TMediaTime MinimumLength() const;

  TMediaTime start_ = 0;
  TMediaTime stop_ = 0;
  UnicodeString tag_;

private:
  TTrack* ownerTrack_ = nullptr;
  TStyle* ownerStyle_ = nullptr;
};

// The model object behind an interface of this model; nil for anything else.
TElement* ElementOf(IUnknown* object) noexcept;

// The track an element is on, for ITimelineObj::GetOwnerTrack.
HRESULT OwnerTrackOf(const TElement& element, ITimelineTrack** track) noexcept;

// A counted reference to an element.
class TElementRef {
public:
  TElementRef() = default;
  explicit TElementRef(TElement* e) : p_(e) {
    if (p_) p_->Retain();
  }
  TElementRef(const TElementRef& o) : TElementRef(o.p_) {}
  TElementRef(TElementRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  TElementRef& operator=(TElementRef o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~TElementRef() {
    if (p_) p_->Drop();
  }
  TElement* Get() const { return p_; }
  TElement* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  friend bool operator==(const TElementRef& a, const TElementRef& b) { return a.p_ == b.p_; }

private:
  TElement* p_ = nullptr;
};

// ---- The ITimelineObj side every element shares ------------------------------------------
// Element classes derive from this with the further interfaces they answer;
// base interfaces (of derived interfaces they list) are answered through
// BaseInterface, which a class hides with its own.
template <class Derived, class... Interfaces>
class TElementObject : public TComObject<Derived, ITimelineObj, Interfaces...>, public TElement {
  using ComBase = TComObject<Derived, ITimelineObj, Interfaces...>;

public:
  ITimelineObj* Obj() noexcept override { return this; }

  HRESULT QueryInterface(const GUID& iid, void** obj) noexcept override {
    if (!obj) return E_POINTER;
    void* found = nullptr;
    if (iid == IID_ModelObject)
      found = static_cast<TElement*>(this);
    else
      found = static_cast<Derived*>(this)->BaseInterface(iid);
    if (!found) return ComBase::QueryInterface(iid, obj);
    this->AddRef();
    *obj = found;
    return S_OK;
  }
  void* BaseInterface(const GUID&) noexcept { return nullptr; }

  HRESULT GetTimes(TMediaTime* start, TMediaTime* stop) noexcept override {
    if (!start || !stop) return E_POINTER;
    *start = start_;
    *stop = stop_;
    return S_OK;
  }
  HRESULT SetTimes(TMediaTime start, TMediaTime stop) noexcept override {
    if (stop < start) return E_INVALIDARG;
    return Guard([&] {
      TMediaTime length = stop - start;
      const TMediaTime minimum = MinimumLength();
      const bool raised = length < minimum;
      if (raised) length = minimum;
      Place(start, length);
      return raised || Length() != stop - start ? S_FALSE : S_OK;
    });
  }
  HRESULT GetOwnerTrack(ITimelineTrack** track) noexcept override { return OwnerTrackOf(*this, track); }
  HRESULT GetType(Integer* type) noexcept override { return PutOut(type, Type()); }
  HRESULT GetClipStart(TMediaTime* start) noexcept override { return PutOut(start, ClipStart()); }
  HRESULT GetDuration(TMediaTime* duration) noexcept override { return PutOut(duration, Length()); }
  HRESULT GetClipStop(TMediaTime* stop) noexcept override { return PutOut(stop, ClipStop()); }
  HRESULT SetClipTimes(TMediaTime start, TMediaTime stop) noexcept override {
    return Guard([&] { return SetClip(start, stop); });
  }
  HRESULT GetSourceLength(TMediaTime* length) noexcept override { return PutOut(length, SourceLength()); }
  HRESULT GetObjectKind(Integer* kind) noexcept override { return PutOut(kind, Kind()); }
  HRESULT IsPlaced() noexcept override { return TElement::IsPlaced() ? S_OK : S_FALSE; }
  HRESULT GetTag(WideString* tag) noexcept override { return PutOut(tag, tag_); }
  HRESULT Clone(ITimelineObj** copy) noexcept override {
    if (!copy) return E_POINTER;
    *copy = nullptr;
    return Guard([&] {
      TElement* element = CloneElement();
      ITimelineObj* face = element->Obj();
      face->AddRef();
      *copy = face;
      return S_OK;
    });
  }
  HRESULT SetTag(const WideString& tag) noexcept override {
    return Guard([&] {
      tag_ = tag;
      return S_OK;
    });
  }

protected:
  TElementObject() = default;
};

// ---- Numbers and texts of the project file ----------------------------------------------
// Deterministic texts: integers in decimal, doubles in their shortest exact
// form with ".", colours as 8 hexadecimal digits, flags as "0"/"1".
UnicodeString FloatText(double value);
UnicodeString ColorText(Cardinal color);

// Attribute readers: a missing attribute gives the default; a present one
// that does not read as its type raises EProjectFormat.
LUMIVO_EXCEPTION_CLASS(EProjectFormat, Exception)
Int64 ReadInt(IXMLNode& node, const char16_t* name, Int64 def);
Integer ReadInt32(IXMLNode& node, const char16_t* name, Integer def);
double ReadFloat(IXMLNode& node, const char16_t* name, double def);
bool ReadBool(IXMLNode& node, const char16_t* name, bool def);
Cardinal ReadColor(IXMLNode& node, const char16_t* name, Cardinal def);
UnicodeString ReadText(IXMLNode& node, const char16_t* name, const UnicodeString& def = UnicodeString());

void WriteInt(IXMLNode& node, const char16_t* name, Int64 value);
void WriteFloat(IXMLNode& node, const char16_t* name, double value);
void WriteBool(IXMLNode& node, const char16_t* name, bool value);
void WriteColor(IXMLNode& node, const char16_t* name, Cardinal value);
void WriteText(IXMLNode& node, const char16_t* name, const UnicodeString& value);

// The element children of node, in order.
std::vector<IXMLNodePtr> ChildElements(IXMLNode& node);
// The first element child of that name, nil when none.
IXMLNodePtr FindChild(IXMLNode& node, const UnicodeString& name);

// ---- Paths in the project file -----------------------------------------------------------
// How file paths are written: relative to the project folder when below it
// (by the text of the paths, or else by what the folder is: through a link
// or by its real path), else relative to the folder the file records when below that one (where
// opening looks next).
class TSaveContext {
public:
  TSaveContext(const UnicodeString& projectFolder, bool relative, const UnicodeString& recordedFolder = {});
  // The stored form of an absolute path ("" stays ""). A path the remap
  // table names is stored as its replacement.
  UnicodeString StorePath(const UnicodeString& path) const;
  // For copies of a project with its media elsewhere (backups).
  void SetRemap(std::map<UnicodeString, UnicodeString> remap) { remap_ = std::move(remap); }

private:
  UnicodeString folder_;  // with a trailing "/"
  bool relative_;
  UnicodeString recorded_;  // "" when it is folder_
  UnicodeString realFolder_;  // folder_ with its links resolved, with a trailing "/"
  std::map<UnicodeString, UnicodeString> remap_;
};

// How stored paths are found again, and what could not be found.
class TLoadContext {
public:
  // fileFolder: where the project file is now; savedFolder: the project
  // folder it was saved from (relative paths are tried against both).
  TLoadContext(const UnicodeString& fileFolder, const UnicodeString& savedFolder, bool verify, int searchDepth);
  ~TLoadContext();
  // The absolute path of a stored media path. A file that cannot be found
  // is noted missing (once) and its expected path is returned; a picture
  // the program made in the Temp or Rotated folder of the project (made
  // again when it is gone) is not.
  UnicodeString ResolveMedia(const UnicodeString& stored, Int64 knownSize = -1);
  // The same for files whose absence does not count as missing media
  // (thumbnails, working copies): found or not, the best guess.
  UnicodeString ResolveOther(const UnicodeString& stored);
  // A resource (style, clip art, effect, template) that is not installed.
  void NoteMissingResource(Integer status, const UnicodeString& path);

  const std::vector<UnicodeString>& Missing() const { return missing_; }
  Integer Status() const { return status_; }
  TContextPtr Context;  // the context the loaded slideshows get
  // The project's slideshows once loaded, in order: menus that show one
  // keep its index in the file.
  std::vector<ITimeline*> Slideshows;

private:
  UnicodeString Candidate(const UnicodeString& stored, bool& found) const;
  UnicodeString Search(const UnicodeString& name, Int64 size);

  UnicodeString fileFolder_, savedFolder_;
  bool verify_;
  int searchDepth_;
  std::vector<UnicodeString> missing_;
  Integer status_ = lsOK;
  struct TNameIndex;
  std::unique_ptr<TNameIndex> index_;
};

// Makes the element of a project-file node (by its name); nil for an
// unknown name. The element is not loaded yet (reference count 0).
TElement* NewElementForXml(const UnicodeString& name);
// Saves the element as a child of parent.
void SaveElement(const TElement& element, IXMLNode& parent, TSaveContext& context);
// Makes and loads the element of node; raises EProjectFormat for an unknown one.
TElementRef LoadElement(IXMLNode& node, TLoadContext& context);

}  // namespace pm
