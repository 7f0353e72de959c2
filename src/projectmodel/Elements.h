/*
 * Declares the elements that can stand in a project and builds them up in layers. TElementObject
 * supplies the interface plumbing; TWithTransition, TVisualObject, TSourcedMedia and TWithAudio
 * each add one side with its data and methods, and the concrete class adds its type codes,
 * copying, storage and drawing. The layers share start_ and stop_, which trimming, Place and
 * CutHead have to keep in step with the part of the source that plays. An element is saved under
 * its XmlName, by which NewElementForXml makes the object again before Load fills it. A new data
 * member therefore has to be followed through CloneElement, Save and Load.
 */
#pragma once
// The element classes of AVElement.so: photos, videos, audio clips, colour
// slides, styles, subtitles and menu texts, clip art and effects; and the
// transition, motion and thumbnail sides that every element of the main
// track has.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "projectmodel/FilterList.h"
#include "projectmodel/MediaProbe.h"
#include "projectmodel/MediaRender.h"
#include "projectmodel/ModelBase.h"
#include "projectmodel/StyleFile.h"

namespace render {
// The name alone is enough here: TOtherMedia holds the scene in a shared_ptr, which may point to
// an incomplete type. Code that makes or reads a scene needs the full definition.
struct TScene;
}

namespace pm {

// ---- Transition, motion, thumbnail -------------------------------------------------------
struct TTransitionData {
  // These defaults are also the state after ResetTransition, and what an element keeps when its
  // project node has no transition.
  bool On = false;
  UnicodeString Id;
  UnicodeString Name;
  Integer Division = 1;
  Integer Rotation = 0;
  TMediaTime Length = DefaultTransitionLength;
  bool TrimFlag = false;
  // How far the element overlaps the one before it. It counts only while On is set; read it
  // through LeadIn(), not directly.
  TMediaTime LeadIn = 0;
};

struct TMotionData {
  bool On = false;
  // -1 stands for no preset; it is the lowest value SetPresetIndex accepts.
  Integer PresetIndex = -1;
  UnicodeString Id;
  // Tells whether Config or a preset is meant. The two are kept side by side, so a change of this
  // flag loses neither of them.
  bool Custom = false;
  TCustomMotionConfig Config;
};

// The transition side has its own pair of functions because an element can have a transition
// without motion or thumbnail; SaveVisualSide and LoadVisualSide call them for their part.
void SaveTransitionSide(IXMLNode& node, const TTransitionData& transition);
void LoadTransitionSide(IXMLNode& node, TTransitionData& transition);
void SaveVisualSide(IXMLNode& node, const TTransitionData& transition, const TMotionData& motion,
                    const UnicodeString& thumbnail, TSaveContext& context);
void LoadVisualSide(IXMLNode& node, TTransitionData& transition, TMotionData& motion, UnicodeString& thumbnail,
                    TLoadContext& context);
// Writes a picture of the element (RenderFrame) at width x height;
// ELEMENT_E_UNREADABLE when the element's media could not be read.
HRESULT WriteElementPicture(TElement& element, const UnicodeString& path, Integer width, Integer height,
                            TMediaTime time, Integer resizeMode);

// The transition side of an element (Base answers ITransition): the
// transition into the element from the one before it, and its length.
template <class Base>
class TWithTransition : public Base {
public:
  // The overlap is 0 while the transition is off, whatever is stored. GetLeadIn answers through
  // this method too, so an override in a derived class changes both.
  TMediaTime LeadIn() const override { return transition_.On ? transition_.LeadIn : 0; }

  // ITransition
  HRESULT HasTransition(WordBool* on) noexcept override { return PutOut(on, ToWordBool(transition_.On)); }
  HRESULT SetTransition(WordBool on) noexcept override {
    transition_.On = on != 0;
    // Switching off drops the overlap for good: switching on again starts from 0 until SetLeadIn
    // is called. The other settings are kept.
    if (!transition_.On) transition_.LeadIn = 0;
    return S_OK;
  }
  HRESULT GetTransitionID(WideString* id) noexcept override { return PutOut(id, transition_.Id); }
  HRESULT SetTransitionID(const WideString& id) noexcept override {
    // Assigning a string can allocate and so throw, and an exception leaving a noexcept function
    // ends the program. The body therefore runs inside Guard, as in the other methods here that
    // assign strings.
    return Guard([&] {
      transition_.Id = id;
      return S_OK;
    });
  }
  HRESULT GetDivision(Integer* value) noexcept override { return PutOut(value, transition_.Division); }
  HRESULT SetDivision(Integer value) noexcept override {
    // The limits of division (1 or more) and rotation (0 to 3) are also applied by
    // LoadTransitionSide, so a change to one place needs the other.
    if (value < 1) return E_INVALIDARG;
    transition_.Division = value;
    return S_OK;
  }
  HRESULT GetRotation(Integer* value) noexcept override { return PutOut(value, transition_.Rotation); }
  HRESULT SetRotation(Integer value) noexcept override {
    if (value < 0 || value > 3) return E_INVALIDARG;
    transition_.Rotation = value;
    return S_OK;
  }
#if defined(__clang__)
#pragma clang diagnostic push
  // In a clip or photo Base also has IVideoFilters' GetName(index, name),
  // which TWithFilters answers above this; Base names both interfaces'
  // GetName, so no using-declaration can bring that one in here.
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif
  HRESULT GetName(WideString* name) noexcept override {
    // A transition without a name of its own shows its id. CopyFrom has to allow for this.
    return PutOut(name, transition_.Name.empty() ? transition_.Id : transition_.Name);
  }
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
  HRESULT SetName(const WideString& name) noexcept override {
    return Guard([&] {
      transition_.Name = name;
      return S_OK;
    });
  }
  HRESULT CopyFrom(ITransition* other) noexcept override {
    if (!other) return E_POINTER;
    return Guard([&] {
      // Everything is gathered in a local first and assigned at the end, so copying an element
      // onto itself works. The results of the getters are not looked at: a field that a getter
      // does not fill keeps its default. An overlap is read as 0 when the other transition is off.
      TTransitionData data;
      WordBool on = 0, trim = 0;
      other->HasTransition(&on);
      other->GetTransitionID(&data.Id);
      other->GetName(&data.Name);
      other->GetDivision(&data.Division);
      other->GetRotation(&data.Rotation);
      other->GetLength(&data.Length);
      other->GetTrimFlag(&trim);
      other->GetLeadIn(&data.LeadIn);
      data.On = on != 0;
      data.TrimFlag = trim != 0;
      // GetName gives the id when no name is set, and storing that would freeze it. For id "12"
      // without a name the copy reads "12" twice; with the name cleared, a later
      // SetTransitionID("15") shows "15" and not the old "12".
      if (data.Name == data.Id) data.Name.clear();
      transition_ = data;
      return S_OK;
    });
  }
  HRESULT ResetTransition() noexcept override {
    return Guard([&] {
      transition_ = TTransitionData();
      return S_OK;
    });
  }
  // A transition into the element may last as long as the element itself. The limit is only
  // reported here; SetLength does not apply it.
  HRESULT GetMaxLength(TMediaTime* length) noexcept override { return PutOut(length, this->Length()); }
  HRESULT GetLength(TMediaTime* length) noexcept override { return PutOut(length, transition_.Length); }
  HRESULT SetLength(TMediaTime length) noexcept override {
    if (length < 0) return E_INVALIDARG;
    return Guard([&] {
      // The difference has to be taken before the new length is stored, as the element is to grow
      // or shrink by just that much.
      const TMediaTime change = length - transition_.Length;
      transition_.Length = length;
      // With the trim flag set the element absorbs the change: raising the transition from 2000 to
      // 3000 makes an element of 5000 ask for 6000, with its start unchanged. Place is virtual, so
      // a video or audio clip still limits this to what its source has left, and the transition
      // keeps its new length either way.
      if (transition_.TrimFlag && change != 0) this->Place(this->start_, std::max<TMediaTime>(0, this->Length() + change));
      return S_OK;
    });
  }
  HRESULT SetTrimFlag(WordBool on) noexcept override {
    // Setting the flag changes no length by itself; it takes effect at the next SetLength.
    transition_.TrimFlag = on != 0;
    return S_OK;
  }
  HRESULT GetTrimFlag(WordBool* on) noexcept override { return PutOut(on, ToWordBool(transition_.TrimFlag)); }
  HRESULT GetLeadIn(TMediaTime* length) noexcept override { return PutOut(length, LeadIn()); }
  HRESULT SetLeadIn(TMediaTime length) noexcept override {
    if (length < 0) return E_INVALIDARG;
    // Stored even while the transition is off, but LeadIn() reports it only once that is on.
    transition_.LeadIn = length;
    return S_OK;
  }

protected:
  // Protected, so that TVisualObject can copy, save and load it together with the motion and the
  // thumbnail.
  TTransitionData transition_;
};

// The sides every element of the main track has: a transition into it, a
// motion over it and a thumbnail picture.
template <class Derived, class... Interfaces>
class TVisualObject
    : public TWithTransition<TElementObject<Derived, ITransition, IMotion, IThumbnailImage, Interfaces...>> {
public:
  // IMotion
  HRESULT HasMotion(WordBool* on) noexcept override { return PutOut(on, ToWordBool(motion_.On)); }
  HRESULT SetMotion(WordBool on) noexcept override {
    // Only the switch changes; the preset, id and keys stay for when the motion is turned on
    // again.
    motion_.On = on != 0;
    return S_OK;
  }
  HRESULT GetPresetIndex(Integer* index) noexcept override { return PutOut(index, motion_.PresetIndex); }
  HRESULT SetMotionID(const WideString& id) noexcept override {
    return Guard([&] {
      motion_.Id = id;
      // Choosing a motion by id ends a custom one. The keys in Config are kept, so SetCustom can
      // bring them back.
      motion_.Custom = false;
      // A preset's index (decimal, as the motion lists carry it) chooses that preset.
      const bool digits = !id.empty() && id.size() <= 9 &&
                          std::all_of(id.begin(), id.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
      // At most nine digits are accepted above, so the largest number, 999999999, still fits a
      // 32-bit Integer and stol cannot overflow. The id "7" selects preset 7; an id with any other
      // character, or an empty one, leaves PresetIndex as it was.
      if (digits) motion_.PresetIndex = static_cast<Integer>(std::stol(UTF8Encode(id)));
      return S_OK;
    });
  }
  HRESULT GetMotionID(WideString* id) noexcept override { return PutOut(id, motion_.Id); }
  HRESULT SetPresetIndex(Integer index) noexcept override {
    if (index < -1) return E_INVALIDARG;
    motion_.PresetIndex = index;
    return S_OK;
  }
  HRESULT ResetMotion() noexcept override {
    return Guard([&] {
      motion_ = TMotionData();
      return S_OK;
    });
  }
  HRESULT GetCustomMotion(TCustomMotionConfig* config) noexcept override { return PutOut(config, motion_.Config); }
  HRESULT SetCustomMotion(const TCustomMotionConfig& config) noexcept override {
    // The count is checked before it is used as a loop bound over the keys, and before the old
    // configuration is cleared, so a refused call changes nothing.
    if (config.Count < 0 || config.Count > 8) return E_INVALIDARG;
    // The configuration is cleared first, so that keys beyond the new count do not keep values
    // from a longer motion. The Custom flag is not touched; the caller sets it with SetCustom.
    motion_.Config = TCustomMotionConfig();
    for (Integer i = 0; i < config.Count; ++i)
      for (int j = 0; j < 4; ++j) motion_.Config.Keys[i][j] = config.Keys[i][j];
    motion_.Config.Count = config.Count;
    return S_OK;
  }
  HRESULT IsCustom(WordBool* custom) noexcept override { return PutOut(custom, ToWordBool(motion_.Custom)); }
  HRESULT SetCustom(WordBool custom) noexcept override {
    motion_.Custom = custom != 0;
    return S_OK;
  }

  // IThumbnailImage
  HRESULT SetThumbnailPath(const WideString& path) noexcept override {
    return Guard([&] {
      thumbnail_ = path;
      return S_OK;
    });
  }
  HRESULT GetThumbnailPath(WideString* path) noexcept override { return PutOut(path, thumbnail_); }
  HRESULT WriteThumbnail(const WideString& path, Integer width, Integer height, TMediaTime time,
                         Integer resizeMode) noexcept override {
    // Writes the file only. The element's own thumbnail path stays as it is until SetThumbnailPath
    // is called with the result.
    return WriteElementPicture(*this, path, width, height, time, resizeMode);
  }
  // A class with further paths overrides this and has to call VisitVisualPaths itself, or the
  // thumbnail is left out.
  void VisitPaths(const TPathVisitor& visit) override { VisitVisualPaths(visit); }

protected:
  // Copies what the base and the visual sides hold. A derived CloneElement calls this and then
  // adds only its own fields.
  void CopyVisualTo(TVisualObject& copy) const {
    this->CopyBaseTo(copy);
    copy.transition_ = this->transition_;
    copy.motion_ = motion_;
    copy.thumbnail_ = thumbnail_;
  }
  // SaveVisual and LoadVisual do not call TElement's Save and Load; a derived class calls both, as
  // TColorSlide does.
  void SaveVisual(IXMLNode& node, TSaveContext& context) const {
    SaveVisualSide(node, this->transition_, motion_, thumbnail_, context);
  }
  void LoadVisual(IXMLNode& node, TLoadContext& context) {
    LoadVisualSide(node, this->transition_, motion_, thumbnail_, context);
  }
  void VisitVisualPaths(const TPathVisitor& visit) { visit(thumbnail_); }

  TMotionData motion_;
  UnicodeString thumbnail_;
};

// ---- Media files -------------------------------------------------------------------------
struct TMediaSource {
  // File and Info can be set while Open is false: that is a medium whose file was missing or
  // unreadable when the project was loaded. Its recorded size and duration still describe the
  // element.
  UnicodeString File;
  TProbeInfo Info;
  bool Open = false;
  // The size and time the project file recorded, kept while the file is
  // not there (Size -1: none).
  TFileStamp Recorded;

  // Probes path and takes it when it is of the kind wanted.
  HRESULT Load(const UnicodeString& path, TMediaKind want, bool orVideo = false);
  // Writes into the element's own node, not a child, apart from the media details. An element with
  // a source therefore must not use the attribute names file, size and modified for something
  // else.
  void Save(IXMLNode& node, TSaveContext& context) const;
  // Resolves the stored path, takes the recorded information when the file
  // is unchanged, probes it otherwise.
  void Load(IXMLNode& node, TLoadContext& context);
};

// What probing found, as IAVMedia::GetMediaInfo hands it out.
TMediaInfo ToMediaInfo(const TProbeInfo& probe);

// ---- Audio settings ---------------------------------------------------------------------
struct TAudioSettings {
  // A percentage-like scale from 0 to 200 in which 100 is the default; SetVolume and Load keep the
  // range.
  Integer Volume = 100;
  bool FadeIn = false;
  bool FadeOut = false;
  // The length is kept apart from the switch, so a fade turned off remembers how long it was.
  // Either can be set without the other.
  TMediaTime FadeInLength = 0;
  TMediaTime FadeOutLength = 0;
  bool Mute = false;
  void Save(IXMLNode& node) const;
  void Load(IXMLNode& node);
};

// Adds the sound settings to a Base that answers IAudio. It is used by audio clips directly and by
// TVideoSound for the sound of a video, so both get the same ranges.
template <class Base>
class TWithAudio : public Base {
public:
  HRESULT GetVolume(Integer* volume) noexcept override { return PutOut(volume, audio_.Volume); }
  HRESULT SetVolume(Integer volume) noexcept override {
    // Out of range is refused here, while TAudioSettings::Load clamps the same range; 200 is
    // accepted, 201 is not.
    if (volume < 0 || volume > 200) return E_INVALIDARG;
    audio_.Volume = volume;
    return S_OK;
  }
  HRESULT GetFadeIn(WordBool* on) noexcept override { return PutOut(on, ToWordBool(audio_.FadeIn)); }
  HRESULT SetFadeIn(WordBool on) noexcept override {
    audio_.FadeIn = on != 0;
    return S_OK;
  }
  HRESULT GetFadeOut(WordBool* on) noexcept override { return PutOut(on, ToWordBool(audio_.FadeOut)); }
  HRESULT SetFadeOut(WordBool on) noexcept override {
    audio_.FadeOut = on != 0;
    return S_OK;
  }
  HRESULT GetFadeInLength(TMediaTime* length) noexcept override { return PutOut(length, audio_.FadeInLength); }
  HRESULT SetFadeInLength(TMediaTime length) noexcept override {
    // Only a negative length is refused. The fade is not compared with the length of the element,
    // which may change later.
    if (length < 0) return E_INVALIDARG;
    audio_.FadeInLength = length;
    return S_OK;
  }
  HRESULT GetFadeOutLength(TMediaTime* length) noexcept override { return PutOut(length, audio_.FadeOutLength); }
  HRESULT SetFadeOutLength(TMediaTime length) noexcept override {
    if (length < 0) return E_INVALIDARG;
    audio_.FadeOutLength = length;
    return S_OK;
  }
  HRESULT GetMute(WordBool* mute) noexcept override { return PutOut(mute, ToWordBool(audio_.Mute)); }
  HRESULT SetMute(WordBool mute) noexcept override {
    audio_.Mute = mute != 0;
    return S_OK;
  }

  // In the public part, so that code holding the object can copy or store the settings as a whole.
  // TAudioClip saves and loads them in a child node named sound.
  TAudioSettings audio_;
};

// ---- Elements that play a part of a media file ------------------------------------------
// Videos and audio clips: the part [trimIn_, trimOut_) of their source plays,
// and the element is as long as that part.
template <class Base>
class TSourcedMedia : public Base {
public:
  // Positions inside the source file, not on the track. The place on the track is start_ and
  // stop_, and the two spans are kept equally long.
  TMediaTime ClipStart() const override { return trimIn_; }
  TMediaTime ClipStop() const override { return trimOut_; }
  TMediaTime SourceLength() const override { return source_.Info.Duration; }
  HRESULT SetClip(TMediaTime start, TMediaTime stop) override {
    // An empty or reversed part is refused. The upper limit applies only when the source length is
    // known; with a length of 0 any later stop is accepted.
    if (start < 0 || stop <= start || (SourceLength() > 0 && stop > SourceLength())) return E_INVALIDARG;
    trimIn_ = start;
    trimOut_ = stop;
    // The start on the track stays and only the end moves, so a longer part can reach into the
    // element that follows; moving that one is up to the caller.
    this->stop_ = this->start_ + (stop - start);
    return S_OK;
  }
  void Place(TMediaTime start, TMediaTime length) override {
    if (length < 0) length = 0;
    // The clip cannot last longer than what the source has after the in-point. With a source of
    // 10000 and an in-point of 2000, a request for 9000 gives 8000: the out-point becomes 10000,
    // and a clip placed at 500 ends at 8500. A caller that needs the real length has to ask for it
    // afterwards.
    if (SourceLength() > 0) length = std::min(length, SourceLength() - trimIn_);
    trimOut_ = trimIn_ + length;
    this->start_ = start;
    this->stop_ = start + length;
  }
  void CutHead(TMediaTime amount) override {
    // The cut is limited to the part that plays, so the in-point never passes the out-point;
    // cutting more than the whole leaves a length of 0.
    amount = std::clamp<TMediaTime>(amount, 0, trimOut_ - trimIn_);
    trimIn_ += amount;
    // The end moves back, not the start. Cutting 3000 from a clip that plays 2000 to 10000 of its
    // source gives 5000 to 10000, with start_ unchanged and stop_ 3000 earlier.
    this->stop_ -= amount;
  }

  // IAVMedia
  HRESULT GetFileName(WideString* path) noexcept override { return PutOut(path, source_.File); }
  HRESULT IsOpen(WordBool* open) noexcept override { return PutOut(open, ToWordBool(source_.Open)); }
  HRESULT GetMediaInfo(TMediaInfo* info) noexcept override { return PutOut(info, ToMediaInfo(source_.Info)); }
  HRESULT GetTrimIn(TMediaTime* value) noexcept override { return PutOut(value, trimIn_); }
  // Each trim setter is checked against the other end as it is now, so the order of the two calls
  // matters. To go from 1000..2000 to 3000..4000 the out-point has to be set first:
  // SetTrimIn(3000) would be refused while the out-point is still 2000.
  HRESULT SetTrimIn(TMediaTime value) noexcept override { return SetClip(value, trimOut_); }
  HRESULT GetTrimOut(TMediaTime* value) noexcept override { return PutOut(value, trimOut_); }
  HRESULT SetTrimOut(TMediaTime value) noexcept override { return SetClip(trimIn_, value); }

protected:
  // Takes the media file at path (of the kind, or a video for orVideo) and
  // plays all of it.
  HRESULT TakeFile(const UnicodeString& path, TMediaKind kind, bool orVideo = false) {
    // The file is loaded into a local source, so when it cannot be used the element goes on
    // playing its earlier file with its earlier trim.
    TMediaSource source;
    const HRESULT hr = source.Load(path, kind, orVideo);
    if (FAILED(hr)) return hr;
    source_ = std::move(source);
    trimIn_ = 0;
    trimOut_ = source_.Info.Duration;
    // The element keeps its place on the track and takes the full length of the new file; any trim
    // made on the old one is gone.
    this->stop_ = this->start_ + trimOut_;
    return S_OK;
  }

  TMediaSource source_;
  // Together with trimOut_ this names a half-open part of the source: the time trimOut_ itself no
  // longer plays. Change them only along with stop_, as SetClip does.
  TMediaTime trimIn_ = 0;
  TMediaTime trimOut_ = 0;
};

// ---- Classes ------------------------------------------------------------------------------
class TSubtitle;

// The caption a photo or a blank slide keeps (a subtitle element), copied,
// saved and loaded with it.
struct TKeptCaption {
  // Null while there is no caption, so code that goes on to the caption has to test it first, as
  // TColorSlide::VisitPaths does.
  TComPtr<ISubtitle> Caption;
  HRESULT Set(ISubtitle* caption);
  void CloneTo(TKeptCaption& copy) const;
  void Save(IXMLNode& node, TSaveContext& context) const;
  void Load(IXMLNode& node, TLoadContext& context);
};

// The filters sit on top of the visual sides. TSourcedMedia is not among the bases because a photo
// has no time of its own to trim; the IAVMedia methods are therefore declared in this class.
class TPhoto : public TWithFilters<TVisualObject<TPhoto, IPhoto, IAVMedia, IVideoFilters>> {
public:
  TPhoto();
  // Has the same task as in TColorSlide: it answers for interfaces that the listed ones derive
  // from and that the list itself does not name.
  void* BaseInterface(const GUID& iid) noexcept;
  Integer Type() const override { return mtPhoto; }
  Integer Kind() const override { return okVisual; }
  const char16_t* XmlName() const override { return u"photo"; }
  TElement* CloneElement() const override;
  void Save(IXMLNode& node, TSaveContext& context) const override;
  void Load(IXMLNode& node, TLoadContext& context) override;
  void CollectFiles(std::vector<UnicodeString>& files) const override;
  void VisitPaths(const TPathVisitor& visit) override;
  bool RenderFrame(TMediaTime time, Integer width, Integer height, TPicture& picture, UnicodeString& error) override;

  // IFlashPhotoChange
  HRESULT SavePicture(Integer width, Integer height, const WideString& path) noexcept override;
  HRESULT UsePicture(const WideString& path) noexcept override;
  // IPhoto
  HRESULT GetWidth(Integer* width) noexcept override;
  HRESULT GetHeight(Integer* height) noexcept override;
  HRESULT SetImagePath(const WideString& path) noexcept override;
  HRESULT GetImagePath(WideString* path) noexcept override;
  HRESULT SetFixedImage(WordBool fixed) noexcept override;
  HRESULT IsFixedImage(WordBool* fixed) noexcept override;
  HRESULT GetDateTaken(TDateTime* value) noexcept override;
  HRESULT CanEdit(WordBool* editable) noexcept override;
  HRESULT SetCaption(ISubtitle* caption) noexcept override;
  HRESULT GetCaption(ISubtitle** caption) noexcept override;
  HRESULT SetOrientation(Integer value) noexcept override;
  HRESULT GetOrientation(Integer* value) noexcept override;
  HRESULT SetCropType(Integer type) noexcept override;
  HRESULT GetCropType(Integer* type) noexcept override;
  HRESULT SetCropRect(float left, float top, float right, float bottom, Integer pictureWidth,
                      Integer pictureHeight) noexcept override;
  HRESULT GetCropRect(float* left, float* top, float* right, float* bottom, Integer* pictureWidth,
                      Integer* pictureHeight) noexcept override;
  HRESULT SetRedEyeRegion(Integer index, Integer left, Integer top, Integer right, Integer bottom,
                          Integer pictureWidth, Integer pictureHeight) noexcept override;
  HRESULT GetRedEyeCount(Integer* count) noexcept override;
  HRESULT GetRedEyeRegion(Integer index, Integer* left, Integer* top, Integer* right, Integer* bottom,
                          Integer* pictureWidth, Integer* pictureHeight) noexcept override;
  HRESULT ClearRedEyeRegion() noexcept override;
  HRESULT SetColorAdjust(Integer hue, Integer saturation, Integer brightness, Integer contrast) noexcept override;
  HRESULT GetColorAdjust(Integer* hue, Integer* saturation, Integer* brightness, Integer* contrast) noexcept override;
  HRESULT GetSourcePicture(WideString* path) noexcept override;
  HRESULT GetShownPicture(TShownPicture* shown) noexcept override;
  // IAVMedia
  HRESULT GetFileName(WideString* path) noexcept override;
  HRESULT LoadFile(const WideString& path) noexcept override;
  HRESULT IsOpen(WordBool* open) noexcept override;
  HRESULT GetMediaInfo(TMediaInfo* info) noexcept override;
  HRESULT GetTrimIn(TMediaTime* value) noexcept override;
  HRESULT SetTrimIn(TMediaTime value) noexcept override;
  HRESULT GetTrimOut(TMediaTime* value) noexcept override;
  HRESULT SetTrimOut(TMediaTime value) noexcept override;
  // Hands out a reference into the photo. It reflects a later change of file and must not be kept
  // beyond the photo's life.
  const TMediaSource& Source() const { return source_; }

private:
  // How the photo is drawn now; original: File is the photo's own file
  // (upright by the orientation it records, which the other files have
  // applied already).
  TShownPicture Shown(bool& original) const;
  // Its filters and its colour adjustment, as the colour filters draw it.
  filters::TFilterSettings ReplayedFilters() const;
  // The red eyes marked, as fractions of the picture the editor opened.
  std::vector<filters::TRedEyePart> RedEyeParts() const;

  // A red eye marked on a picture of Width x Height, in its pixels.
  struct TRedEye {
    // The size of the picture is stored with each eye because the coordinates mean nothing without
    // it. An eye from 100 to 120 on a picture 400 wide lies at 0.25 to 0.3 of the width, at
    // whatever size the photo is drawn later.
    Integer Left, Top, Right, Bottom, Width, Height;
    // The same inside its picture: a project file or a caller may hold any
    // values, and what draws the eye works in the picture's pixels.
    TRedEye Clamped() const;
  };
  TMediaSource source_;
  UnicodeString imagePath_;
  UnicodeString usedPicture_;
  bool fixed_ = false;
  TKeptCaption caption_;
  Integer orientation_ = 0;
  Integer cropType_ = 0;
  float crop_[4] = {0, 0, 0, 0};
  // The crop rectangle comes with the size of the picture it refers to, as SetCropRect receives
  // it.
  Integer cropRef_[2] = {0, 0};
  std::vector<TRedEye> redEyes_;
  // Hue, saturation, brightness and contrast, in the order of SetColorAdjust; 50 is the neutral
  // value of each.
  Integer adjust_[4] = {50, 50, 50, 50};
};

// Needed because TVideo does not list IAudio itself: GetAudio hands out this separate object
// instead. It adds nothing to TWithAudio, so a video's sound has the same settings as an audio
// clip.
class TVideoSound : public TWithAudio<TComObject<TVideoSound, IAudio>> {};

// The order of the layers matters: TSourcedMedia lies above TVisualObject, so its Place and trim
// methods are the ones reached when a change of transition length resizes the video.
class TVideo : public TWithFilters<TSourcedMedia<TVisualObject<TVideo, IVideo, IAVMedia, IVideoFilters>>> {
public:
  TVideo();
  Integer Type() const override { return mtVideo; }
  Integer Kind() const override { return okVisual; }
  const char16_t* XmlName() const override { return u"video"; }
  // True for every video, unlike for audio clips, even when the file could not be opened.
  bool HasSource() const override { return true; }
  TElement* CloneElement() const override;
  void Save(IXMLNode& node, TSaveContext& context) const override;
  void Load(IXMLNode& node, TLoadContext& context) override;
  void CollectFiles(std::vector<UnicodeString>& files) const override;
  void VisitPaths(const TPathVisitor& visit) override;
  bool RenderFrame(TMediaTime time, Integer width, Integer height, TPicture& picture, UnicodeString& error) override;

  // IVideo
  HRESULT GetWidth(Integer* width) noexcept override;
  HRESULT GetHeight(Integer* height) noexcept override;
  HRESULT GetAudio(IAudio** audio) noexcept override;
  HRESULT GetCropMode(Integer* mode) noexcept override;
  HRESULT GetCropRect(Integer* left, Integer* top, Integer* right, Integer* bottom) noexcept override;
  HRESULT SetCropMode(Integer mode) noexcept override;
  HRESULT SetCropRect(Integer left, Integer top, Integer right, Integer bottom) noexcept override;
  HRESULT GetFrameRate(double* rate) noexcept override;
  HRESULT GetAudioStreamCount(Integer* count) noexcept override;
  HRESULT SetRotateFlip(Integer value) noexcept override;
  HRESULT GetRotateFlip(Integer* value) noexcept override;
  HRESULT HasAudio(WordBool* has) noexcept override;
  HRESULT GetBackgroundPicture(WideString* path) noexcept override;
  HRESULT SetBackgroundPicture(const WideString& path) noexcept override;
  HRESULT GetBackgroundColor(Cardinal* color) noexcept override;
  HRESULT SetBackgroundColor(Cardinal color) noexcept override;
  // IAVMedia
  HRESULT LoadFile(const WideString& path) noexcept override;
  const TMediaSource& Source() const { return source_; }

private:
  void ResetSound();

  Integer cropMode_ = 0;
  Integer cropRect_[4] = {0, 0, 0, 0};
  Integer rotateFlip_ = 0;
  UnicodeString backgroundPicture_;
  Cardinal backgroundColor_ = 0xFF000000;
  // A reference-counted object of its own. A plain copy of this pointer would let two videos share
  // one volume and mute setting, so a copied video needs its own.
  TComPtr<TVideoSound> sound_;
};

// Built on TElementObject and not on TVisualObject: sound has no transition, motion or thumbnail,
// and nothing is saved for them.
class TAudioClip : public TWithAudio<TSourcedMedia<TElementObject<TAudioClip, IAudio, IAVMedia>>> {
public:
  Integer Type() const override { return mtAudio; }
  Integer Kind() const override { return okAudio; }
  const char16_t* XmlName() const override { return u"audio"; }
  // A clip whose file is missing still counts as having a source as long as its recorded duration
  // is known. A new clip that has loaded nothing has none.
  bool HasSource() const override { return source_.Open || source_.Info.Duration > 0; }
  TElement* CloneElement() const override;
  void Save(IXMLNode& node, TSaveContext& context) const override;
  void Load(IXMLNode& node, TLoadContext& context) override;
  void CollectFiles(std::vector<UnicodeString>& files) const override;
  void VisitPaths(const TPathVisitor& visit) override;
  // Brings in- and out-point back inside the source and the stop in line.
  void Reset();

  HRESULT LoadFile(const WideString& path) noexcept override;
};

// A blank slide: its colours are what it shows. It also answers IPhoto and
// IAVMedia so that the photo editor can open it like a photo: its media
// file is the picture CreatePicture wrote (or UsePicture named), and the
// editor's saved picture is its edited file. It is never turned, cropped or
// adjusted; those edits are refused.
class TColorSlide : public TVisualObject<TColorSlide, IColorMedia, IPhoto, IAVMedia> {
public:
  TColorSlide();
  void* BaseInterface(const GUID& iid) noexcept;
  Integer Type() const override { return mtColor; }
  Integer Kind() const override { return okVisual; }
  const char16_t* XmlName() const override { return u"color"; }
  TElement* CloneElement() const override;
  void Save(IXMLNode& node, TSaveContext& context) const override;
  void Load(IXMLNode& node, TLoadContext& context) override;
  // The colours are drawn anew at the size asked for, so the result does not depend on whether a
  // picture file was ever written.
  bool RenderFrame(TMediaTime time, Integer width, Integer height, TPicture& picture, UnicodeString& error) override;

  HRESULT GetColors(Cardinal* color1, Cardinal* color2, Cardinal* color3, Integer* direction) noexcept override;
  HRESULT SetColors(Cardinal color1, Cardinal color2, Cardinal color3, Integer direction) noexcept override;
  HRESULT GetFillType(Integer* type) noexcept override;
  HRESULT SetFillType(Integer type) noexcept override;
  HRESULT SetDirection(Integer direction) noexcept override;
  // Writes the slide at the given size and makes the file its media file. Changing the colours
  // later does not rewrite that file; the caller has to call this again.
  HRESULT CreatePicture(const WideString& path, Integer width, Integer height) noexcept override;

  void CollectFiles(std::vector<UnicodeString>& files) const override;
  void VisitPaths(const TPathVisitor& visit) override;
  // IFlashPhotoChange
  HRESULT SavePicture(Integer width, Integer height, const WideString& path) noexcept override;
  HRESULT UsePicture(const WideString& path) noexcept override;
  // IPhoto
  HRESULT GetWidth(Integer* width) noexcept override;
  HRESULT GetHeight(Integer* height) noexcept override;
  HRESULT SetImagePath(const WideString& path) noexcept override;
  HRESULT GetImagePath(WideString* path) noexcept override;
  HRESULT SetFixedImage(WordBool fixed) noexcept override;
  HRESULT IsFixedImage(WordBool* fixed) noexcept override;
  HRESULT GetDateTaken(TDateTime* value) noexcept override;
  HRESULT CanEdit(WordBool* editable) noexcept override;
  HRESULT SetCaption(ISubtitle* caption) noexcept override;
  HRESULT GetCaption(ISubtitle** caption) noexcept override;
  HRESULT SetOrientation(Integer value) noexcept override;
  HRESULT GetOrientation(Integer* value) noexcept override;
  HRESULT SetCropType(Integer type) noexcept override;
  HRESULT GetCropType(Integer* type) noexcept override;
  HRESULT SetCropRect(float left, float top, float right, float bottom, Integer pictureWidth,
                      Integer pictureHeight) noexcept override;
  HRESULT GetCropRect(float* left, float* top, float* right, float* bottom, Integer* pictureWidth,
                      Integer* pictureHeight) noexcept override;
  HRESULT SetRedEyeRegion(Integer index, Integer left, Integer top, Integer right, Integer bottom,
                          Integer pictureWidth, Integer pictureHeight) noexcept override;
  HRESULT GetRedEyeCount(Integer* count) noexcept override;
  HRESULT GetRedEyeRegion(Integer index, Integer* left, Integer* top, Integer* right, Integer* bottom,
                          Integer* pictureWidth, Integer* pictureHeight) noexcept override;
  HRESULT ClearRedEyeRegion() noexcept override;
  HRESULT SetColorAdjust(Integer hue, Integer saturation, Integer brightness, Integer contrast) noexcept override;
  HRESULT GetColorAdjust(Integer* hue, Integer* saturation, Integer* brightness, Integer* contrast) noexcept override;
  // Hands back an empty path, which says that there is no source picture apart from the media file
  // of GetFileName.
  HRESULT GetSourcePicture(WideString* path) noexcept override;
  HRESULT GetShownPicture(TShownPicture* shown) noexcept override;
  // IAVMedia
  HRESULT GetFileName(WideString* path) noexcept override;
  HRESULT LoadFile(const WideString& path) noexcept override;
  HRESULT IsOpen(WordBool* open) noexcept override;
  HRESULT GetMediaInfo(TMediaInfo* info) noexcept override;
  HRESULT GetTrimIn(TMediaTime* value) noexcept override;
  HRESULT SetTrimIn(TMediaTime value) noexcept override;
  HRESULT GetTrimOut(TMediaTime* value) noexcept override;
  HRESULT SetTrimOut(TMediaTime value) noexcept override;

private:
  // Load falls back on the same three values, and on direction 0 and fill type 1, so a slide
  // stored without them opens like a new one.
  Cardinal colors_[3] = {0xFF000000, 0xFF808080, 0xFFFFFFFF};
  Integer direction_ = 0;
  Integer fillType_ = 1;
  UnicodeString picture_;             // the written picture: the media file
  // Width and height of picture_ only. Storing an edited picture through SetImagePath does not
  // change them.
  Integer pictureSize_[2] = {0, 0};
  UnicodeString edited_;              // the photo editor's saved picture
  TKeptCaption caption_;
};

// Lies on the main track like a photo or video, with the same visual sides, but has a kind of its
// own, okStyle: code that looks for okVisual does not find it.
class TStyle : public TVisualObject<TStyle, IFlashSprite> {
public:
  TStyle();
  ~TStyle() override;
  void* BaseInterface(const GUID& iid) noexcept;
  Integer Type() const override { return mtStyle; }
  Integer Kind() const override { return okStyle; }
  const char16_t* XmlName() const override { return u"style"; }
  void Place(TMediaTime start, TMediaTime length) override;
  void CutHead(TMediaTime amount) override;
  TElement* CloneElement() const override;
  void Save(IXMLNode& node, TSaveContext& context) const override;
  void Load(IXMLNode& node, TLoadContext& context) override;
  void CollectFiles(std::vector<UnicodeString>& files) const override;
  void VisitPaths(const TPathVisitor& visit) override;
  bool RenderFrame(TMediaTime time, Integer width, Integer height, TPicture& picture, UnicodeString& error) override;

  // Hands out the list itself, not a copy. Iterators into it become invalid when photos are added
  // or removed, so take a copy before changing the style in a loop.
  const std::vector<TElementRef>& Photos() const { return photos_; }
  // Gives the photos their times from the slots.
  void UpdatePhotoTimes();
  // Puts the photos in the slots in that order (as many as there are slots).
  void SetPhotos(std::vector<TElementRef> photos);

  // IFlashMerge
  HRESULT GetMergePicture(WideString* path) noexcept override;
  HRESULT GetContentLength(TMediaTime* length) noexcept override;
  HRESULT SetMergePicture(const WideString& path) noexcept override;
  // IFlashSprite
  HRESULT GetPreviewPicture(WideString* path) noexcept override;
  HRESULT GetStyleName(WideString* name) noexcept override;
  // Shares its name with the Load for project files above; the arguments tell them apart. This one
  // takes the path of a style file. Both are declared in this class, so neither hides the other.
  HRESULT Load(const WideString& path) noexcept override;
  HRESULT GetFile(WideString* path) noexcept override;
  HRESULT GetPhotoCount(Integer* count) noexcept override;
  HRESULT GetSlotCount(Integer* count) noexcept override;
  HRESULT AddPhoto(ITimelineObj* photo) noexcept override;
  HRESULT InsertPhoto(Integer slot, ITimelineObj* photo) noexcept override;
  HRESULT MovePhoto(Integer newSlot, Integer oldSlot, Integer flags) noexcept override;
  HRESULT RemovePhoto(Integer slot) noexcept override;
  HRESULT ClearPhotos() noexcept override;
  HRESULT TakePhoto(Integer slot, ITimelineObj** photo) noexcept override;
  HRESULT GetPhoto(Integer slot, ITimelineObj** photo) noexcept override;
  HRESULT GetSlotTime(Integer slot, TMediaTime* start, TMediaTime* stop) noexcept override;
  HRESULT UpdateStyle() noexcept override;
  HRESULT IsEmptyStyle(WordBool* empty) noexcept override;
  HRESULT GetNaturalDuration(TMediaTime* length) noexcept override;

private:
  TElement* CheckedPhoto(ITimelineObj* photo, HRESULT& hr) const;
  void ReleasePhoto(TElement* photo);
  TMediaTime SlotStart(size_t slot) const;
  TMediaTime SlotStop(size_t slot) const;

  UnicodeString file_;
  TStyleInfo info_;
  std::vector<TElementRef> photos_;
  UnicodeString mergePicture_;
};

// Text elements: subtitles, captions, title captions and menu texts.
struct TTextData {
  // The defaults are what a new text starts with. Since the whole description is one plain
  // structure, a text can be copied by a single assignment, and a new field needs only Save, Load
  // and perhaps EditXml.
  UnicodeString Text;
  UnicodeString EditorPicture;
  UnicodeString MergePicture;
  // Goes with X and Y: the position is meaningful only in the caption space this code names, so
  // SetPosition stores the three together.
  Integer Aspect = 2;
  float X = 320.0f;
  float Y = 10.0f;
  UnicodeString FontName = u"Arial";
  Integer FontSize = 24;
  Integer FontStyle = 0;
  bool AutoSize = true;
  Cardinal FontColor = 0xFFFFFFFF;
  bool WordWrap = true;
  Integer Alignment = 0;
  bool Shadow = false;
  Cardinal ShadowColor = 0xFF000000;
  Integer ShadowOpacity = 50;
  Integer ShadowBlur = 2;
  Integer ShadowAngle = 45;
  Integer ShadowDistance = 3;
  bool Halation = false;
  Cardinal HalationColor = 0xFF000000;
  Integer HalationValue = 0;
  UnicodeString Effect;
  // Derived from Effect and set along with it in SetEffect; changing one alone would let them
  // disagree. 0 goes with an empty effect.
  TMediaTime EffectLength = 0;

  // The text's whole description as one XML element, placed in the caption
  // space of the aspect code, for a stage of width x height pixels
  // (docs/formats/editor-movies.md).
  UnicodeString EditXml(Integer aspect, Integer width, Integer height) const;
  TMediaTime NaturalDuration() const;
  void Save(IXMLNode& node, TSaveContext& context) const;
  void Load(IXMLNode& node, TLoadContext& context);
};
// The length an effect XML names (0 when none); false when it is not an effect.
bool ParseEffectLength(const UnicodeString& xml, TMediaTime& length);

// Shared by the kinds of text. It lies directly on TElementObject, so texts have no transition,
// motion or thumbnail. CloneElement, Save, Load and CollectFiles are left to the derived classes,
// and interfaces beyond ISubtitle come in through Extra.
template <class Derived, class... Extra>
class TTextObject : public TElementObject<Derived, ISubtitle, Extra...> {
public:
  TTextObject() { this->stop_ = DefaultPhotoLength; }
  void* BaseInterface(const GUID& iid) noexcept {
    // ISubtitle derives from IFlashMerge, which is not in the interface list, so the query for it
    // is answered here. The cast goes through ISubtitle to reach the right part of the object; any
    // other id gives null.
    return iid == IFlashMerge::InterfaceId ? static_cast<IFlashMerge*>(static_cast<ISubtitle*>(this)) : nullptr;
  }
  Integer Kind() const override { return okText; }

  void VisitPaths(const TPathVisitor& visit) override {
    // Both pictures are made from the text rather than supplied as media. The paths are handed
    // over even when empty.
    visit(text_.EditorPicture);
    visit(text_.MergePicture);
  }

  HRESULT GetMergePicture(WideString* path) noexcept override { return PutOut(path, text_.MergePicture); }
  HRESULT GetContentLength(TMediaTime* length) noexcept override { return PutOut(length, text_.NaturalDuration()); }
  HRESULT SetMergePicture(const WideString& path) noexcept override { return SetString(text_.MergePicture, path); }

  HRESULT SetEditorPicture(const WideString& path) noexcept override { return SetString(text_.EditorPicture, path); }
  HRESULT SetPosition(Integer aspect, float x, float y) noexcept override {
    // Nothing is converted: x and y have to be given in the caption space of this aspect code
    // already, and GetPosition returns the same three values.
    text_.Aspect = aspect;
    text_.X = x;
    text_.Y = y;
    return S_OK;
  }
  HRESULT GetPosition(Integer* aspect, float* x, float* y) noexcept override {
    // All the pointers are checked before anything is written, so an error leaves no output half
    // filled.
    if (!aspect || !x || !y) return E_POINTER;
    *aspect = text_.Aspect;
    *x = text_.X;
    *y = text_.Y;
    return S_OK;
  }
  HRESULT GetEditorPicture(WideString* path) noexcept override { return PutOut(path, text_.EditorPicture); }
  HRESULT GetText(WideString* text) noexcept override { return PutOut(text, text_.Text); }
  HRESULT SetText(const WideString& text) noexcept override { return SetString(text_.Text, text); }
  HRESULT SetFontName(const WideString& name) noexcept override { return SetString(text_.FontName, name); }
  HRESULT GetFontName(WideString* name) noexcept override { return PutOut(name, text_.FontName); }
  HRESULT SetFontSize(Integer size) noexcept override {
    // A size has to be positive; on a refusal the earlier one stays.
    if (size <= 0) return E_INVALIDARG;
    text_.FontSize = size;
    return S_OK;
  }
  HRESULT GetFontSize(Integer* size) noexcept override { return PutOut(size, text_.FontSize); }
  HRESULT SetFontStyle(Integer style) noexcept override {
    // 0 to 15 are the values that four bits can hold, so every combination of four style flags is
    // accepted and any higher bit is refused.
    if (style < 0 || style > 15) return E_INVALIDARG;
    text_.FontStyle = style;
    return S_OK;
  }
  HRESULT GetFontStyle(Integer* style) noexcept override { return PutOut(style, text_.FontStyle); }
  HRESULT SetAutoSize(WordBool on) noexcept override { return SetFlag(text_.AutoSize, on); }
  HRESULT GetAutoSize(WordBool* on) noexcept override { return PutOut(on, ToWordBool(text_.AutoSize)); }
  HRESULT SetFontColor(Cardinal color) noexcept override { return SetValue(text_.FontColor, color); }
  HRESULT GetFontColor(Cardinal* color) noexcept override { return PutOut(color, text_.FontColor); }
  HRESULT SetWordWrap(WordBool on) noexcept override { return SetFlag(text_.WordWrap, on); }
  HRESULT GetWordWrap(WordBool* on) noexcept override { return PutOut(on, ToWordBool(text_.WordWrap)); }
  HRESULT SetAlignment(Integer value) noexcept override {
    if (value < 0 || value > 2) return E_INVALIDARG;
    text_.Alignment = value;
    return S_OK;
  }
  HRESULT GetAlignment(Integer* value) noexcept override { return PutOut(value, text_.Alignment); }
  HRESULT SetShadow(WordBool on) noexcept override { return SetFlag(text_.Shadow, on); }
  HRESULT GetShadow(WordBool* on) noexcept override { return PutOut(on, ToWordBool(text_.Shadow)); }
  HRESULT SetShadowColor(Cardinal color) noexcept override { return SetValue(text_.ShadowColor, color); }
  HRESULT GetShadowColor(Cardinal* color) noexcept override { return PutOut(color, text_.ShadowColor); }
  HRESULT SetShadowOpacity(Integer value) noexcept override { return SetValue(text_.ShadowOpacity, value); }
  HRESULT GetShadowOpacity(Integer* value) noexcept override { return PutOut(value, text_.ShadowOpacity); }
  HRESULT SetShadowBlur(Integer value) noexcept override { return SetValue(text_.ShadowBlur, value); }
  HRESULT GetShadowBlur(Integer* value) noexcept override { return PutOut(value, text_.ShadowBlur); }
  HRESULT SetShadowAngle(Integer value) noexcept override { return SetValue(text_.ShadowAngle, value); }
  HRESULT GetShadowAngle(Integer* value) noexcept override { return PutOut(value, text_.ShadowAngle); }
  HRESULT SetShadowDistance(Integer value) noexcept override { return SetValue(text_.ShadowDistance, value); }
  HRESULT GetShadowDistance(Integer* value) noexcept override { return PutOut(value, text_.ShadowDistance); }
  // Despite the neutral name this is the switch of the halation; SetDisplayValue below sets its
  // strength. The pair belongs with SetHalationColor.
  HRESULT SetDisplayFlag(WordBool on) noexcept override { return SetFlag(text_.Halation, on); }
  HRESULT GetDisplayFlag(WordBool* on) noexcept override { return PutOut(on, ToWordBool(text_.Halation)); }
  HRESULT SetHalationColor(Cardinal color) noexcept override { return SetValue(text_.HalationColor, color); }
  HRESULT GetHalationColor(Cardinal* color) noexcept override { return PutOut(color, text_.HalationColor); }
  HRESULT SetDisplayValue(Integer value) noexcept override { return SetValue(text_.HalationValue, value); }
  HRESULT GetDisplayValue(Integer* value) noexcept override { return PutOut(value, text_.HalationValue); }
  HRESULT SetEffect(const WideString& xml) noexcept override {
    return Guard([&] {
      TMediaTime length = 0;
      // The text is parsed before anything is stored, so a string that is not an effect leaves the
      // current one in place. An empty string skips the parsing and removes the effect, with its
      // length back at 0.
      if (!xml.empty() && !ParseEffectLength(xml, length)) return E_INVALIDARG;
      text_.Effect = xml;
      text_.EffectLength = length;
      return S_OK;
    });
  }
  HRESULT GetEffect(WideString* xml) noexcept override { return PutOut(xml, text_.Effect); }
  HRESULT GetEditXml(Integer aspect, Integer width, Integer height, WideString* xml) noexcept override {
    // The null test is made by hand because the result is written through the pointer directly
    // rather than by PutOut.
    if (!xml) return E_POINTER;
    return Guard([&] {
      *xml = text_.EditXml(aspect, width, height);
      return S_OK;
    });
  }
  HRESULT GetPlayItemXml(Integer aspect, Integer width, Integer height, Integer index, WordBool selected,
                         WideString* xml) noexcept override {
    // Wraps the text of GetEditXml in an item that adds the times on the track. For index 0,
    // selected, from 0 to 5000, the attributes read index 0, selected 1, start 0 and stop 5000.
    // The index is the caller's; the text does not know its own place in a list.
    if (!xml) return E_POINTER;
    return Guard([&] {
      *xml = u"<item index=\"" + IntToStr(index) + u"\" selected=\"" + (selected ? u"1" : u"0") + u"\" start=\"" +
             IntToStr(this->start_) + u"\" stop=\"" + IntToStr(this->stop_) + u"\">" +
             text_.EditXml(aspect, width, height) + u"</item>";
      return S_OK;
    });
  }
  HRESULT GetEffectLength(TMediaTime* length) noexcept override { return PutOut(length, text_.EffectLength); }
  HRESULT GetNaturalDuration(TMediaTime* length) noexcept override {
    return PutOut(length, text_.NaturalDuration());
  }

  const TTextData& Text() const { return text_; }

protected:
  // The three setters below cover the fields that accept any value. A field with a limited range,
  // such as the font size, checks it in its own method.
  static HRESULT SetString(UnicodeString& field, const WideString& value) noexcept {
    return Guard([&] {
      field = value;
      return S_OK;
    });
  }
  static HRESULT SetFlag(bool& field, WordBool value) noexcept {
    // A WordBool may hold any non-zero number for true; the comparison turns it into a plain bool.
    field = value != 0;
    return S_OK;
  }
  template <class T>
  static HRESULT SetValue(T& field, T value) noexcept {
    field = value;
    return S_OK;
  }

  // Changed directly by the setters without redrawing anything: a picture already named in
  // EditorPicture or MergePicture stays as it was until the caller replaces it.
  TTextData text_;
};

// Also serves as the caption of photos and blank slides, which keep one in TKeptCaption; such a
// caption is saved inside its owner.
class TSubtitle : public TTextObject<TSubtitle> {
public:
  Integer Type() const override { return mtSubtitle; }
  const char16_t* XmlName() const override { return u"subtitle"; }
  TElement* CloneElement() const override;
  void Save(IXMLNode& node, TSaveContext& context) const override;
  void Load(IXMLNode& node, TLoadContext& context) override;
  void CollectFiles(std::vector<UnicodeString>& files) const override;
};

// Differs from a subtitle in its type, its name in the project file and the text kind. IMenuText
// is passed as Extra and is so answered by the same object.
class TMenuText : public TTextObject<TMenuText, IMenuText> {
public:
  Integer Type() const override { return mtMenuText; }
  const char16_t* XmlName() const override { return u"menutext"; }
  TElement* CloneElement() const override;
  void Save(IXMLNode& node, TSaveContext& context) const override;
  void Load(IXMLNode& node, TLoadContext& context) override;
  void CollectFiles(std::vector<UnicodeString>& files) const override;

  HRESULT SetTextKind(Integer kind) noexcept override;
  HRESULT GetTextKind(Integer* kind) noexcept override;

private:
  Integer textKind_ = 0;
};

// IFlashMerge is listed as an interface of its own here, so unlike the text elements this class
// needs no BaseInterface for it. Clip art lies over the track and has neither transition nor
// motion.
class TClipArt : public TElementObject<TClipArt, IFlashClipArt, IFlashMerge> {
public:
  TClipArt();
  Integer Type() const override { return mtClipArt; }
  Integer Kind() const override { return okOverlay; }
  const char16_t* XmlName() const override { return u"clipart"; }
  TElement* CloneElement() const override;
  void Save(IXMLNode& node, TSaveContext& context) const override;
  void Load(IXMLNode& node, TLoadContext& context) override;
  void CollectFiles(std::vector<UnicodeString>& files) const override;
  void VisitPaths(const TPathVisitor& visit) override;
  bool RenderFrame(TMediaTime time, Integer width, Integer height, TPicture& picture, UnicodeString& error) override;

  HRESULT GetMergePicture(WideString* path) noexcept override;
  HRESULT GetContentLength(TMediaTime* length) noexcept override;
  HRESULT SetMergePicture(const WideString& path) noexcept override;
  HRESULT GetNaturalSize(Integer* width, Integer* height) noexcept override;
  HRESULT GetPreviewPicture(WideString* path) noexcept override;
  HRESULT GetNaturalDuration(TMediaTime* length) noexcept override;
  HRESULT GetX(double* value) noexcept override;
  HRESULT SetX(double value) noexcept override;
  HRESULT GetY(double* value) noexcept override;
  HRESULT SetY(double value) noexcept override;
  HRESULT GetScaleX(double* value) noexcept override;
  HRESULT SetScaleX(double value) noexcept override;
  HRESULT GetScaleY(double* value) noexcept override;
  HRESULT SetScaleY(double value) noexcept override;
  HRESULT GetRotation(double* value) noexcept override;
  HRESULT SetRotation(double value) noexcept override;
  HRESULT GetAlpha(double* value) noexcept override;
  HRESULT SetAlpha(double value) noexcept override;
  HRESULT LoadFile(const WideString& path) noexcept override;
  HRESULT GetFile(WideString* path) noexcept override;

private:
  UnicodeString file_;
  TOverlayInfo info_;
  UnicodeString mergePicture_;
  // A new clip art starts at 400, 300 in its natural size, not turned and fully opaque: scale and
  // alpha are factors with 1 as the neutral value.
  double x_ = 400, y_ = 300, scaleX_ = 1, scaleY_ = 1, rotation_ = 0, alpha_ = 1;
};

// Overlay like TClipArt, but with no position, scale or rotation: the opacity is the only thing
// about its drawing that can be set here.
class TEffect : public TElementObject<TEffect, IFlashEffect, IFlashMerge> {
public:
  TEffect();
  Integer Type() const override { return mtEffect; }
  Integer Kind() const override { return okOverlay; }
  const char16_t* XmlName() const override { return u"effect"; }
  TElement* CloneElement() const override;
  void Save(IXMLNode& node, TSaveContext& context) const override;
  void Load(IXMLNode& node, TLoadContext& context) override;
  void CollectFiles(std::vector<UnicodeString>& files) const override;
  void VisitPaths(const TPathVisitor& visit) override;
  bool RenderFrame(TMediaTime time, Integer width, Integer height, TPicture& picture, UnicodeString& error) override;

  HRESULT GetMergePicture(WideString* path) noexcept override;
  HRESULT GetContentLength(TMediaTime* length) noexcept override;
  HRESULT SetMergePicture(const WideString& path) noexcept override;
  HRESULT GetNaturalDuration(TMediaTime* length) noexcept override;
  HRESULT GetPreviewPicture(WideString* path) noexcept override;
  // The name of the effect itself. It has nothing to do with the GetName of TWithTransition, which
  // is not among the bases.
  HRESULT GetName(WideString* name) noexcept override;
  HRESULT GetAlpha(double* value) noexcept override;
  HRESULT SetAlpha(double value) noexcept override;
  HRESULT LoadFile(const WideString& path) noexcept override;
  HRESULT GetFile(WideString* path) noexcept override;

private:
  UnicodeString file_;
  TOverlayInfo info_;
  UnicodeString mergePicture_;
  // 1 is fully opaque, as for clip art.
  double alpha_ = 1;
};

// The length of a scene file that draws something (named as the renderer
// reads scenes: ".swf" or ".xml"); 0 for any other file.
TMediaTime SceneFileLength(const UnicodeString& path);

// Other media: a scene file shown on the main track, the scene stretched
// over the element's span. The scene is read when the file is loaded and
// again, once, when the element is first drawn.
class TOtherMedia : public TVisualObject<TOtherMedia, IOtherMedia> {
public:
  TOtherMedia();
  Integer Type() const override { return mtOtherMedia; }
  Integer Kind() const override { return okVisual; }
  const char16_t* XmlName() const override { return u"scene"; }
  TElement* CloneElement() const override;
  void Save(IXMLNode& node, TSaveContext& context) const override;
  void Load(IXMLNode& node, TLoadContext& context) override;
  void CollectFiles(std::vector<UnicodeString>& files) const override;
  void VisitPaths(const TPathVisitor& visit) override;
  bool RenderFrame(TMediaTime time, Integer width, Integer height, TPicture& picture, UnicodeString& error) override;

  // IOtherMedia
  HRESULT LoadFile(const WideString& path) noexcept override;
  HRESULT GetFile(WideString* path) noexcept override;
  HRESULT GetNaturalDuration(TMediaTime* length) noexcept override;

private:
  UnicodeString file_;
  // The scene's own length, kept apart from start_ and stop_: since the scene is stretched over
  // the element, a scene of 4000 on an element of 8000 runs at half speed. 0 until a file gives it
  // one.
  TMediaTime natural_ = 0;
  // Points to a const scene, so several holders can share one without a change by one showing up
  // in another. Null until the first drawing, and it has to be dropped when another file is
  // loaded.
  std::shared_ptr<const render::TScene> scene_;  // read when first drawn
};

// A transition between two pictures, as the transition previews play it:
// the first picture, the transition (centred, at most the element's
// length), the second picture. It stands on no track.
class TTransitionElement
    : public TWithTransition<TElementObject<TTransitionElement, ITransition, ITransitionPictures>> {
public:
  TTransitionElement();
  Integer Type() const override { return mtTransition; }
  Integer Kind() const override { return okTransition; }
  const char16_t* XmlName() const override { return u"transitionpair"; }
  // Nothing before it to overlap.
  TMediaTime LeadIn() const override { return 0; }
  TElement* CloneElement() const override;
  void Save(IXMLNode& node, TSaveContext& context) const override;
  void Load(IXMLNode& node, TLoadContext& context) override;
  // Only the two pictures have paths here; there is no thumbnail, since this class stands on
  // TWithTransition and not on TVisualObject.
  void VisitPaths(const TPathVisitor& visit) override {
    visit(first_);
    visit(second_);
  }

  // ITransitionPictures
  HRESULT SetPictures(const WideString& first, const WideString& second) noexcept override;
  HRESULT GetPictures(WideString* first, WideString* second) noexcept override;
  // The span depends on the element's length as well as the transition's. By the centring, a
  // transition of 2000 in an element of 6000 would run from 2000 to 4000, with the first picture
  // before it and the second after.
  HRESULT GetTransitionSpan(TMediaTime* start, TMediaTime* stop) noexcept override;

private:
  UnicodeString first_, second_;
};

// Shared by the project file: records a resource file that is not there.
void NoteResource(TLoadContext& context, Integer status, const UnicodeString& path);

}  // namespace pm
