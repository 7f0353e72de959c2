#pragma once
// Skins: folders of XML files and images that give every window its look.
// A file (TSkinFile) holds named items (TSkinItem); an item holds numbered
// parts (TSkinItemPart); a part holds its visual states (TSkinItemState),
// each with small attribute records. The one engine (SkinEngine) finds and
// loads files on demand, answers name lookups, shares images through one
// cache and tells listeners when the skin was replaced. States draw
// themselves (nine-slice images, shapes, shadows, frames, grey disabled
// look); animators step state frames and hover fades on one shared thread.
//
// Everything here belongs to the main thread, apart from the animator
// thread, which only keeps time and wakes the main thread (WM_SKINANIMATE_TICK).
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "skin/BmpUtils.h"
#include "skin/GDIPOBJ.h"
#include "core/KXClasses.h"
#include "core/xml/KXxmldom.h"
#include "core/AppMessages.h"  // CM_SKINCHANGED, WM_SKINANIMATE_TICK, WM_SKINANIMATE_CALL
#include "platform/vcl/Canvas.h"
#include "platform/vcl/Component.h"

class IXMLNode;
class TControl;
class TKXSkinEngine;
class TSkinFile;
class TSkinItem;
class TSkinItemPart;
class TSkinItemState;
class TControlSkinFrameAnimator;

// A skin reference: an item name, optionally followed by a part id in
// parentheses ("Button(2)").
using TSkinName = UnicodeString;

// State indexes of a part.
enum TSkinStateIndex : Byte { ssNormal = 0, ssHot = 1, ssDown = 2, ssDisabled = 3, ssFocused = 4 };

// "Name(PartNo)" -> (Name, PartNo); false (both cleared) when there is no name.
bool ParseSkinPartRef(const UnicodeString& text, UnicodeString& name, Integer& partNo);
// "Name(PartNo)" for a non-empty name and a non-zero part, else the name.
UnicodeString FormatSkinPartRef(const UnicodeString& name, Integer partNo);

// ---- Attribute records ------------------------------------------------------------------------
struct TBorderMargins {
  Integer Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool Scale = false;
  bool DefaultScale = false;  // the owner's default for Scale
  explicit TBorderMargins(bool defaultScale = false) : Scale(defaultScale), DefaultScale(defaultScale) {}
  bool IsEmpty() const { return Left == 0 && Top == 0 && Right == 0 && Bottom == 0; }
  TSliceMargins ToSlice() const { return TSliceMargins{Left, Right, Top, Bottom}; }
  void Read(IXMLNode& node);
};

struct TSkinItemPos {
  Byte RelPos = 9;  // 9: undefined
  bool Scale = true;
  Integer X = 0, Y = 0, X2 = 0, Y2 = 0, Width = 0, Height = 0;
  bool IsDefined() const { return RelPos < 9 || X || Y || X2 || Y2 || Width || Height; }
  TRect CalcRect(const TRect& parent) const;
  void ApplyToControl(TControl* control) const;
  void Read(IXMLNode& node);
};

struct TSkinFont {
  UnicodeString Name;
  Integer Size = 0;
  TColor Color = clNone;
  Byte Charset = 0;
  TFontStyles Style;
  bool StyleSet = false;  // the style is applied
  bool Loaded = false;    // a Font element was read
  void AssignToFont(TFont* font) const;
  void Read(IXMLNode& node);
};

struct TSkinPen {
  TColor Color = clNone;
  Byte Style = 0;
  Integer Width = 1;
  bool IsDefined() const { return Color != clNone || Style != 0; }
  void AssignTo(TPen* pen) const;
  void Read(IXMLNode& node);
};

struct TSkinBrush {
  TColor Color = clNone;
  Byte Style = 0;
  bool IsDefined() const { return Color != clNone; }
  void AssignTo(TBrush* brush) const;
  void Read(IXMLNode& node);
};

struct TSkinFrames {
  bool Left = true, Top = true, Right = true, Bottom = true;
  bool IsFull() const { return Left && Top && Right && Bottom; }
  void Read(IXMLNode& node);
};

struct TSkinShadow {
  Byte Style = 0;
  Integer X = 0, Y = 0, X2 = 0, Y2 = 0;
  TColor Color = clNone, Color2 = clNone;
  bool IsDefined() const { return Style != 0 && (X != 0 || Y != 0); }
  void Read(IXMLNode& node);
};

enum TControlShapeType : Byte { kxtNormal, kxtRect, kxtRoundRect, kxtEllipse, kxtAuto };
struct TSkinControlShape {
  TControlShapeType ShapeType = kxtNormal;
  Integer Width = 0, Height = 0;
  void Read(IXMLNode& node);
};

struct TSkinAnimation {
  Integer FrameCount = 1;
  Integer FrameDelay = 10;
  bool Vertical = false;
  void Read(IXMLNode& node);
};

enum TKeepingSizeType : Byte { kstUndefine, kstClient, kstWindow };

// ---- Images -----------------------------------------------------------------------------------
// A named image of a skin file; the image itself lives in the engine's cache.
class TSkinImageRef {
public:
  UnicodeString Name;
  UnicodeString Type;
  UnicodeString Folder;  // folder of the declaring skin file, relative to the skin folder
  TKXSkinEngine* Engine = nullptr;
  // Kind 1: a TBitmap; kind 2: a TGPGraphic. Nil when Name is empty or the
  // file cannot be read. Owned by the engine's cache.
  TGraphic* GetImage(int kind) const;
  TBitmap* GetBitmap() const;
};

// ---- The item model ------------------------------------------------------------------------------
class TSkinItemState {
public:
  TSkinItemState(TSkinItem* item, TSkinItemPart* part);
  TSkinItemState(const TSkinItemState& other, TSkinItemPart* part);  // a copy for another part
  ~TSkinItemState();

  TSkinItem* Item() const { return item_; }
  TSkinItemPart* Part() const { return part_; }

  TBorderMargins SourceMargins{false}, DestMargins{true}, Spaces{true};
  TSkinFont Font;
  TSkinPen Pen;
  TSkinBrush Brush;
  TSkinFrames Frames;
  TSkinShadow Shadow;
  TSkinAnimation Animation;
  Integer Left = 0, Top = 0, Right = 0, Bottom = 0;
  TColor Color = clNone;
  Byte Alignment = 0;
  Byte DrawKind = 0;  // 0 image, 1 box, 2 round rect, 3 ellipse, 4 horizontal line, 5 vertical line
  bool Gray = false;

  TRect Rect() const { return TRect(Left, Top, Right, Bottom); }
  // The source rectangle of animation frame n.
  TRect FrameRect(int frameIndex) const;
  // Of the source rectangle (checked against the image on first call).
  int GetWidth();
  int GetHeight();
  bool IsEmpty();

  bool Draw(TCanvas* canvas, const TRect& rect, int frameIndex = 0, TSlicePart sliceMode = spAll,
            const TRect* clipRect = nullptr, bool center = false, bool skipIfLarger = false);
  bool DrawDC(HDC dc, const TRect& rect, int frameIndex = 0, TSlicePart sliceMode = spAll,
              const TRect* clipRect = nullptr, bool center = false, bool skipIfLarger = false);
  bool DrawAt(TCanvas* canvas, int x, int y, int frameIndex = 0, TSlicePart sliceMode = spAll,
              const TRect* clipRect = nullptr);
  // A window region of the state's opaque pixels at the size; the caller owns it.
  HRGN CreateRegion(int width, int height);

  void Read(IXMLNode& node, const TSkinItemState* previous);

private:
  friend class TSkinItemPart;
  TBitmap* PrepareImage();  // the part's bitmap after the first-use checks; nil when none
  bool DrawShape(HDC dc, const TRect& rect, TColor colorOverride, bool asBox, int lastDx, int lastDy);
  bool DrawImage(HDC dc, const TRect& rect, int frameIndex, TSlicePart sliceMode, const TRect* clipRect,
                 bool center, bool skipIfLarger, int transparency);

  TSkinItem* item_;
  TSkinItemPart* part_;
  bool rectChecked_ = false;
  bool alphaDone_ = false;
  RGNDATA* regionData_ = nullptr;
};

class TSkinItemPart {
public:
  explicit TSkinItemPart(TSkinItem* item);
  ~TSkinItemPart();

  TSkinItem* Item() const { return item_; }
  TSkinItemPos Position;
  TBorderMargins Margins{true}, Padding{true};
  TSkinFont Font;
  Integer Id = 0;
  UnicodeString Name;
  bool Enabled = true, Visible = true;
  Byte FillMode = 0;
  Byte TransparentMode = 0;
  TColor TransparentColor = 0xFF00FF;
  bool Opaque = false;  // set by the skinned form on its window item
  Integer LangID = 0;
  bool Placeholder = false;
  TSkinImageRef Graphic;
  TSkinControlShape Shape;
  TKeepingSizeType KeepingSize = kstClient;

  int GetStateCount() const { return static_cast<int>(states_.size()); }
  TSkinItemState* GetState(int index) const;
  TSkinItemState* AddState();
  int GetWidth() const;
  int GetHeight() const;
  TSize GetSize() const;
  bool IsTransparent() const { return TransparentMode == 1 || TransparentMode == 2; }
  TColor GetColor() const;
  TSkinItemState* SelectState(bool enabled, bool hot, bool down) { return SelectStateFocused(enabled, hot, down, false); }
  TSkinItemState* SelectStateFocused(bool enabled, bool hot, bool down, bool focused);
  void ApplyToControl(TControl* control) const;
  // The image for drawing: the part's, else the item's, else the file's.
  const TSkinImageRef* ImageRef() const;
  void CopyFrom(const TSkinItemPart& other);
  void Read(IXMLNode& node);

private:
  TSkinItem* item_;
  std::vector<std::unique_ptr<TSkinItemState>> states_;
  std::unique_ptr<TSkinItemState> disabled_;
};

class TSkinItemSlice : public TGraphic {
  LUMIVO_CLASS(TSkinItemSlice, TGraphic)

public:
  TSkinItemSlice() = default;
  explicit TSkinItemSlice(TSkinItem* item) : item_(item) {}
  TSkinItem* Item() const { return item_; }
  UnicodeString Id;
  TRect Rect;
  TBorderMargins Margins{false};
  TColor TransparentColor = clDefault;

  bool Empty() const override { return Rect.IsEmpty(); }
  int Width() const override { return Rect.Width(); }
  int Height() const override { return Rect.Height(); }
  void SetSize(int width, int height) override;
  void Draw(TCanvas* canvas, const TRect& rect) override;
  void LoadFromStream(TStream&) override {}
  void SaveToStream(TStream&) override {}
  bool Equals(const TSkinItemSlice& other) const;
  // Copies the slice into a bitmap (also through dest->Assign(slice)).
  void AssignTo(TPersistent* dest) override;
  void Read(IXMLNode& node);

private:
  TSkinItem* item_ = nullptr;
  bool alphaDone_ = false;
};

struct TSkinMapItem {
  Integer Id = 0, Mapto = 0, LangId = 0;
};

class TSkinItem {
public:
  TSkinItem(TKXSkinEngine* engine, TSkinFile* file);
  ~TSkinItem();

  TKXSkinEngine* Engine() const { return engine_; }
  TSkinFile* File() const { return file_; }
  UnicodeString Name;
  UnicodeString InheritFromName;
  Integer PartIdStart = 0;
  TSkinImageRef Graphic;

  TSkinItemPart* GetPart(Integer id) const;
  TSkinItemPart* GetPartByIndex(int index) const;
  int GetPartCount() const { return static_cast<int>(parts_.size()); }
  TSkinItemPart* PartByName(const UnicodeString& name) const;
  TSkinItemState* GetPartState(Integer id, int index) const;
  TSkinItemState* GetPartStateByName(const UnicodeString& name, int index) const;
  TSkinItemState* SelectPartState(Integer id, bool enabled, bool hot, bool down) const;
  TSkinItemState* SelectPartStateFocused(Integer id, bool enabled, bool hot, bool down, bool focused) const;
  TSkinItemSlice* GetSlice(const UnicodeString& id) const;
  bool HasParts() const;
  void InheritFrom(const TSkinItem* other);
  // The image of slices: the item's, else the file's.
  const TSkinImageRef* ImageRef() const;
  const std::vector<TSkinMapItem>* MapList() const { return mapList_.get(); }
  void Read(IXMLNode& node);

private:
  TSkinItemPart* AddPart();
  TKXSkinEngine* engine_;
  TSkinFile* file_;
  std::vector<std::unique_ptr<TSkinItemPart>> parts_;
  std::vector<std::unique_ptr<TSkinItemSlice>> slices_;
  std::unique_ptr<std::vector<TSkinMapItem>> mapList_;
};

class TSkinFile {
public:
  explicit TSkinFile(TKXSkinEngine* engine) : engine_(engine) {}
  ~TSkinFile();
  TKXSkinEngine* Engine() const { return engine_; }
  UnicodeString FileName;
  UnicodeString Folder;  // the path part of FileName
  TSkinImageRef Graphic;
  int ItemCount() const { return static_cast<int>(items_.size()); }
  TSkinItem* Items(int index) const { return items_[index].get(); }
  bool Load(const UnicodeString& fileName);
  void Clear();

private:
  TKXSkinEngine* engine_;
  std::vector<std::unique_ptr<TSkinItem>> items_;
};

// ---- Reader -------------------------------------------------------------------------------------
using TSkinEnumProc = std::function<bool(const UnicodeString& name, const UnicodeString& folder, int a, int b)>;

class TKXSkinReader {
public:
  virtual ~TKXSkinReader() = default;
  virtual int EnumSkins(const TSkinEnumProc& callback, int a, int b) = 0;
  virtual bool SelectSkin(const UnicodeString& name) = 0;
  // The parsed file, nil when it cannot be read.
  virtual IXMLDocumentPtr LoadXml(const UnicodeString& fileName) = 0;
  virtual std::unique_ptr<TGraphic> LoadImage(const UnicodeString& name, const UnicodeString& type, int kind,
                                              const UnicodeString& fileFolder) = 0;
};

// Files come only from inside the current skin folder: names are relative to
// it ("/" or "\" between folders), absolute names and ".." are refused, and
// every path segment matches the file system ignoring case.
class TKXFileSkinReader : public TKXSkinReader {
public:
  explicit TKXFileSkinReader(TKXSkinEngine* engine) : engine_(engine) {}
  int EnumSkins(const TSkinEnumProc& callback, int a, int b) override;
  bool SelectSkin(const UnicodeString& name) override;
  IXMLDocumentPtr LoadXml(const UnicodeString& fileName) override;
  std::unique_ptr<TGraphic> LoadImage(const UnicodeString& name, const UnicodeString& type, int kind,
                                      const UnicodeString& fileFolder) override;
  void SetFolder(const UnicodeString& folder);
  UnicodeString Folder() const { return folder_; }
  UnicodeString SkinName() const { return skinName_; }
  UnicodeString BaseFolder = u"Skin";
  UnicodeString DefaultExt = u"xml";
  // The path of a relative name inside the skin folder (segments matched
  // ignoring case); empty when the name leaves the folder or no folder is set.
  UnicodeString ResolveInFolder(const UnicodeString& relativeName) const;

private:
  TKXSkinEngine* engine_;
  UnicodeString skinName_;
  UnicodeString folder_;
};

// ---- Engine -------------------------------------------------------------------------------------
using TSkinChangeEvent = TKXMethod<void(TKXSkinEngine* sender, Integer kind)>;
using TSkinReloadCallback = std::function<void(void* userData, TKXSkinEngine* engine, int a, int b)>;

class TKXSkinEngine : public TComponent {
  LUMIVO_CLASS(TKXSkinEngine, TComponent)

public:
  explicit TKXSkinEngine(TComponent* owner);
  ~TKXSkinEngine() override;

  TSkinItem* FindItem(const UnicodeString& name);
  TSkinItem* GetItem(const UnicodeString& name);
  TSkinItemPart* GetPart(const UnicodeString& name, Integer partId);
  bool LoadSkinFile(const UnicodeString& fileName);
  void SetSkinPath(const UnicodeString& folder);
  void Reload(bool preload, const TSkinReloadCallback& callback = nullptr, void* userData = nullptr, int a = 0,
              int b = 0);
  bool AddListener(const TSkinChangeEvent& callback);
  bool RemoveListener(const TSkinChangeEvent& callback);
  int ListenerCount() const { return listeners_.Count(); }
  Integer LangID() const { return langId_; }
  void SetLangID(Integer value) { langId_ = value; }

  TKXFileSkinReader* Reader() const { return reader_.get(); }
  // The names loaded again after every reload, in order ("Controls" first).
  const std::vector<UnicodeString>& PreloadList() const { return preload_; }
  void AddPreload(const UnicodeString& name);
  int FileCount() const { return static_cast<int>(files_.size()); }
  TSkinFile* Files(int index) const { return files_[index].get(); }

  // Used by files and image references.
  bool RegisterItem(TSkinItem* item);
  void UnregisterItem(TSkinItem* item);
  bool HasItem(const UnicodeString& name) const;
  TGraphic* GetCachedImage(const TSkinImageRef& ref, int kind);

private:
  std::vector<TSkinChangeEvent> ListenerSnapshot() const;
  std::vector<std::unique_ptr<TSkinFile>> files_;
  std::map<UnicodeString, TSkinItem*> index_;  // upper-cased name -> item
  std::map<UnicodeString, std::unique_ptr<TGraphic>> images_;  // upper-cased path -> image
  UnicodeString cacheName_;
  TSkinItem* cacheItem_ = nullptr;
  Integer langId_ = 0;
  std::vector<UnicodeString> preload_;
  std::unique_ptr<TKXFileSkinReader> reader_;
  TKXEventListOf<void(TKXSkinEngine*, Integer)> listeners_;
  bool destroying_ = false;
};

// A progress bar from a part: state 0 the empty track, state 1 the filled
// bar (their Spaces give the track's inner edges); without both states, or
// in a rectangle narrower than they are, the classic blue-on-white look.
// ShowText writes the percentage centred, in each state's font.
void DrawSkinProgressBar(TCanvas* canvas, const TRect& rect, TSkinItemPart* part, int position, int min, int max,
                         bool showText);

// The one engine (made at start, freed at the end).
extern TKXSkinEngine* SkinEngine;

// Sends CM_SKINCHANGED to the control and then, depth first, to every control inside it.
void BroadcastSkinChanged(TControl* control);

// Installs the engine as the start-up skin loader and language hook (done
// when the library loads): the skin folder is set and the start-up files are
// loaded and kept in the preload list, so a later skin change brings their
// items back.
void InstallSkinEngineHooks();
// What the start-up loader does with the engine: the named files join the
// preload list, the folder is set (a changed folder reloads, which loads the
// preload list) and files not loaded yet are loaded.
void LoadSkinFilesAtStart(TKXSkinEngine* engine, const UnicodeString& folder, const char16_t* const* names,
                          int count);

// ---- The record a skinned control embeds -------------------------------------------------------
struct TControlSkinPart {
  TControl* Control = nullptr;
  UnicodeString SkinName;
  Integer PartNo = 0;
  TSkinItemPart* Part = nullptr;
  TControlSkinFrameAnimator* FrameAnimator = nullptr;

  void Init(TControl* control);
  void Done();
  UnicodeString GetSkinText() const { return FormatSkinPartRef(SkinName, PartNo); }
  void SetSkinText(const UnicodeString& text);
  void UpdatePart();
  bool HasPart() const { return Part != nullptr; }
  void ApplyToControl(TControl* control) const;
  void UpdateAnimation(TSkinItemState* state, bool active);
};

// ---- Animation ----------------------------------------------------------------------------------
// The clock of the animators in ms (the system tick count unless replaced).
using TSkinClock = DWORD (*)();
void SetSkinAnimatorClock(TSkinClock clock);  // nil restores the system clock
DWORD SkinAnimatorNow();

class TSkinAnimator;
using TSkinAnimatorEvent = std::function<void(TSkinAnimator* sender)>;

// An animator is registered with the shared thread while it is active and
// has something to animate; the thread calls its Tick, everything else runs
// on the main thread. The state a tick reads and writes is guarded by the
// animator's own lock. An animator leaves the thread before any part of it
// is destroyed: every class of the family calls Unregister first in its
// destructor (a class derived from one of these does the same), which waits
// for a tick of the animator that is running.
class TSkinAnimator : public TObject {
public:
  TSkinAnimator(void* target, bool active, TSkinAnimatorEvent onChange);
  ~TSkinAnimator() override;
  void* Target() const { return target_; }
  bool Active() const { return active_; }
  void SetActive(bool value);
  bool Registered() const { return registered_.load(); }
  bool Animating() const { return animating_.load(); }
  bool ChangePending() const { return changePending_.load(); }
  TSkinAnimatorEvent OnChange;

  virtual void Changed();
  // On the thread (or the main thread for one not registered); takes the
  // animator's lock itself.
  virtual void Tick() = 0;
  virtual void Reset();

protected:
  void Start();
  // Leaves the thread's list, after a tick of this animator that is running;
  // a notification round in progress skips it.
  void Unregister();
  // Outside the animator's lock: it may run OnChange at once.
  void NotifyChange();
  // True, and lastTick moved to now, when delay ms have passed since lastTick.
  static bool Due(DWORD& lastTick, int delay);
  void* target_;
  bool active_ = false;
  std::atomic<bool> registered_{false};  // set and cleared under the list's lock
  std::atomic<bool> animating_{false};
  std::atomic<bool> changePending_{false};
  mutable std::mutex state_;  // the tick state of the derived classes

private:
  friend class TSkinAnimatorThread;
};

class TSkinFrameAnimator : public TSkinAnimator {
public:
  using TSkinAnimator::TSkinAnimator;
  ~TSkinFrameAnimator() override;
  void SetState(TSkinItemState* state);
  void SetFrame(int index);
  int FrameIndex() const { return frameIndex_.load(); }
  int FrameCount() const;
  void Tick() override;
  void Reset() override;

private:
  // Under state_; true when the frame changed.
  bool SetFrameLocked(int index);
  std::atomic<int> frameIndex_{0};
  int frameCount_ = 1;
  int frameDelay_ = 10;
  DWORD lastTick_ = 0;
};

class TSkinFadeAnimator : public TSkinAnimator {
public:
  static constexpr int FadeInSteps = 4, FadeInDelay = 15, FadeOutSteps = 10, FadeOutDelay = 15;
  TSkinFadeAnimator(void* target, bool active, TSkinAnimatorEvent onChange);
  ~TSkinFadeAnimator() override;
  void UpdateState(bool enabled, bool hot, bool down, bool focused);
  void UpdateHot(bool hot, bool flag1, bool flag2);
  void Stop();
  void Tick() override;
  bool Hot() const { return hot_; }
  bool FadingOut() const { return fadingOut_; }
  int Step() const { return step_.load(); }
  int StepCount() const;
  Byte Alpha() const;
  bool NeverAnimate = false;

  // The paint protocol of a control with a fade: BeginPaint false means a
  // blended frame is already on the screen and the control paints nothing;
  // true means paint as usual on the canvas (redirected off-screen while a
  // look is being captured), then EndPaint(true).
  bool BeginPaint(TCanvas* canvas, const TRect& rect);
  bool EndPaint(bool commit);

private:
  void Fade(bool in);
  void StopLocked();
  void ReleaseMemDC();
  void DrawBlend(TBitmap* leaving, TBitmap* entering);
  std::unique_ptr<TBitmap> hotLook_, normalLook_;
  HDC realDC_ = nullptr, memDC_ = nullptr;
  HGDIOBJ memOld_ = nullptr;
  TCanvas* canvas_ = nullptr;
  TRect paintRect_;
  bool offscreen_ = false, needSnapshot_ = true, lastPaintedHot_ = false;
  std::atomic<int> step_{0};
  int stepCount_ = 0;  // these three under state_
  int stepDelay_ = 0;
  DWORD lastTick_ = 0;
  bool hot_ = false, fadingOut_ = false;  // main thread only
  bool seen_ = false, lastEnabled_ = true, lastDown_ = false, lastFocused_ = false;
};

class TControlSkinFrameAnimator : public TSkinFrameAnimator {
public:
  TControlSkinFrameAnimator(TControl* control, bool active);
  ~TControlSkinFrameAnimator() override;
  void Changed() override;
};

class TControlSkinFadeAnimator : public TSkinFadeAnimator {
public:
  TControlSkinFadeAnimator(TControl* control, bool active);
  ~TControlSkinFadeAnimator() override;
  void Changed() override;
};

// The shared timekeeping thread: ticks every registered animator each 50 ms
// and, when one changed, sends WM_SKINANIMATE_TICK to the main thread.
// Ends by itself after 8 s without animators.
using TSkinAnimatePoster = void (*)(UINT msg, WPARAM wParam);
// nil: the message goes to HandleSkinAnimateMessage through the main
// thread's synchronisation queue.
void SetSkinAnimatePoster(TSkinAnimatePoster poster);
// Main-thread handling of WM_SKINANIMATE_TICK / WM_SKINANIMATE_CALL; false
// for other messages (and these go on to the default handling as well).
bool HandleSkinAnimateMessage(UINT msg, WPARAM wParam);
// Ticks every registered animator once on the calling thread and then runs
// the pending notifications (for tests and for loops without the thread).
void TickSkinAnimators();
// Stops and frees the animator thread (program end).
void FreeSkinAnimatorThread();
