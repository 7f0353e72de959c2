#pragma once
// DVD-menu templates from the downloadable catalogue (QZOLResMgr.h).
//
// TKVRResMgr drives the catalogue for the two template types
// ("KVRMenuDynamicTemplate", "KVRMenuStaticTemplate") and reacts to each
// finished download: a preview goes to the template folder, a template
// archive is installed below "MenuRes/" and the new template is registered
// with the menu designer's template library (IMenuTemplateRegistry, which
// the designer implements).
//
// Archives are installed safely: every entry is checked before anything is
// written (a ".." component, an absolute name or a link leading out of the
// folder refuses the whole archive), the archive is unpacked into a staging
// folder below "MenuRes/" and only then moved into place. A refused, broken
// or missing archive leaves the item not installed and raises
// OnDownloadFailed (attachment); the downloaded files are deleted either way.
//
// Template folders: <program folder>/MenuRes/Template/<folder>/, the folder
// from the catalogue category's name (TemplateCategoryFolders), else from
// the item's group (TemplateGroupFolders), else "Occasions".
//
// Threads: everything here runs in the main thread, except the progress
// handlers (the download thread; they only store numbers).
#include <cstdint>
#include <memory>

#include "resources/downloads/QZOLResMgr.h"
#include "platform/com/ComBase.h"
#include "platform/vcl/Types.h"

class TCanvas;
class TBitmap;
class TPicture;
class TKXCustomPhotoView;
class TListItem;
class TShockwaveFlashEx;
class TWndLessTimer;
class TKVRResMgr;

// ---- Folder tables -------------------------------------------------------------------------
// The template folder of a catalogue category name / an item group name
// (A-Z case ignored); empty when the table has no such name.
UnicodeString TemplateCategoryFolder(const UnicodeString& categoryName);
UnicodeString TemplateGroupFolder(const UnicodeString& groupName);

// ---- The designer's template library -------------------------------------------------------
// What the installer needs of the menu designer's template manager: its
// categories by name, their templates by name, and a new template loaded
// from its description file.
class IMenuTemplateRegistry {
public:
  virtual bool HasCategory(const UnicodeString& category) = 0;
  // A template of that name (A-Z case ignored) in the category.
  virtual bool HasTemplate(const UnicodeString& category, const UnicodeString& name) = 0;
  // Creates the template in the category, adds it to the category's list and
  // loads it from iniPath.
  virtual void AddTemplate(const UnicodeString& category, const UnicodeString& name,
                           const UnicodeString& iniPath) = 0;

protected:
  ~IMenuTemplateRegistry() = default;
};

// The designer's category of an item: by its catalogue category's name,
// else by its group; empty when the registry has neither.
UnicodeString FindMenuCategoryByName(const UnicodeString& name, IMenuTemplateRegistry& registry);
UnicodeString FindMenuResCategory(const TResItem& item, IMenuTemplateRegistry& registry);

// ---- Interfaces ----------------------------------------------------------------------------
class IKVRResDispatcher : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{4249B9A9-4484-4C27-8DBA-68500CD2CD24}");
  virtual void PreviewArrived(TResItem* item) = 0;
  // Installs the downloaded attachment; false when it could not be
  // installed. The downloaded files are deleted either way.
  virtual bool Dispatch(TResItem* item) = 0;

protected:
  ~IKVRResDispatcher() = default;
};

class IMenuResRealPath : public IUnknown {
public:
  static constexpr GUID InterfaceId = MakeGuid("{AB5ADB8C-4954-4D47-9066-E057997718AC}");
  virtual UnicodeString GetPreviewPath() = 0;
  virtual UnicodeString GetIniPath() = 0;

protected:
  ~IMenuResRealPath() = default;
};

// Where a catalogue item's template lives once installed.
class TMenuResRealPath : public TComObject<TMenuResRealPath, IMenuResRealPath> {
public:
  explicit TMenuResRealPath(const TResItem* item);
  // The template folder + the preview's file name with "_" as " " and "-"
  // as "'" (Happy_Mother-s_Day.jpg: "Happy Mother's Day.jpg").
  UnicodeString GetPreviewPath() override;
  // The preview path with ".ini".
  UnicodeString GetIniPath() override;
  // <program folder>/MenuRes/Template/<folder>/.
  UnicodeString GetTemplateFolder() const;

private:
  UnicodeString programFolder_;
  UnicodeString categoryName_;
  UnicodeString groupName_;
  UnicodeString previewFile_;
};

// ---- Archives ----------------------------------------------------------------------------
enum class TZipInstallResult { Installed, Missing, Refused, Broken };
// What one template archive may hold: entries, bytes of one entry and of
// all entries unpacked (a template is a few pictures and an INI file).
struct TZipLimits {
  std::uint64_t Entries = 4096;
  std::uint64_t EntryBytes = std::uint64_t{64} << 20;
  std::uint64_t TotalBytes = std::uint64_t{256} << 20;
};
// Checks every entry of the archive, unpacks it into a staging folder below
// root and moves what it holds into root (folders re-created, files
// replaced). Refused: an entry named with "..", an absolute name, a link or
// any other entry that is no plain file or folder, more entries or bytes
// than the limits allow, or an installed link or file where a folder must
// go (nothing is ever written through a link). Broken: data that does not
// read back as declared. Either way nothing is written. reason tells why.
TZipInstallResult InstallZipArchive(const UnicodeString& zipFile, const UnicodeString& root, UnicodeString& reason,
                                    const TZipLimits& limits = {});

// ---- Dispatchers -------------------------------------------------------------------------
class TMenuResDispatcher : public TComObject<TMenuResDispatcher, IKVRResDispatcher> {
public:
  // view: the designer's template view (nil: none), whose item showing the
  // resource item gets its thumbnail rebuilt when the preview arrives.
  explicit TMenuResDispatcher(TKXCustomPhotoView* view = nullptr);

  void PreviewArrived(TResItem* item) override;
  bool Dispatch(TResItem* item) override;

protected:
  TKXCustomPhotoView* view_;
};

class TKVRMenuResDispatcher : public TMenuResDispatcher {
public:
  TKVRMenuResDispatcher(IMenuTemplateRegistry* registry, TKXCustomPhotoView* view = nullptr);
  // The inherited installation, then the template registered with the
  // designer (unless its category has one of that name already).
  bool Dispatch(TResItem* item) override;

private:
  IMenuTemplateRegistry* registry_;
};

// ---- TKVRResMgr ----------------------------------------------------------------------------
using TKVRListEmptyEvent = TKXMethod<void(TKVRResMgr* Mgr)>;
using TKVRDownloadFailedEvent = TKXMethod<void(TResItem* Item, TResFileKind Kind)>;
using TKVRDownloadProgressEvent = TKXMethod<void(TResItem* Item, Int64 Received, Int64 Total)>;
using TKVRCategoryLoadedEvent = TKXMethod<void(TResCategory* Category, int Keep)>;

constexpr const char16_t* DynamicTemplateTypeName = u"KVRMenuDynamicTemplate";
constexpr const char16_t* StaticTemplateTypeName = u"KVRMenuStaticTemplate";

class TKVRResMgr : public TObject {
public:
  // programFolder: empty for the program folder.
  TKVRResMgr(Integer productId, const TComPtr<IKVRResDispatcher>& dispatcher,
             const UnicodeString& programFolder = UnicodeString());
  ~TKVRResMgr() override;  // saves the catalogue

  TResMgr* Catalog() const { return catalog_.get(); }
  TResMgr* Snapshot() const { return snapshot_.get(); }
  const TComPtr<IKVRResDispatcher>& Dispatcher() const { return dispatcher_; }

  TKVRListEmptyEvent OnListEmpty;
  TKVRDownloadFailedEvent OnDownloadFailed;
  TKVRDownloadProgressEvent OnDownloadProgress;
  TKVRCategoryLoadedEvent OnCategoryLoaded;

  void LoadCatalogs();
  bool SaveCatalog();
  TResType* FindType(const UnicodeString& name) const;
  TResType* GetDynamicTemplateType() const { return FindType(DynamicTemplateTypeName); }
  TResType* GetStaticTemplateType() const { return FindType(StaticTemplateTypeName); }
  // By name ("KVRMenuDynamicTemplate" and "Dynamic": the dynamic category),
  // else by caption (LangMenuCategory.xml).
  TResCategory* FindCategory(const UnicodeString& name) const;
  TResCategory* FindCategoryByCaption(const UnicodeString& caption) const;
  void SetOnDownloadProgress(const TKVRDownloadProgressEvent& handler) { OnDownloadProgress = handler; }
  // Offers again the items of the category whose update time changed since
  // the last save; then saves and reloads the snapshot.
  void MergeChanges(TResCategory* category);

private:
  void DownloadState(TResItem* item, TResFileKind kind, Byte state);
  void DownloadProgress(TResItem* item, TResFileKind kind, Int64 received, Int64 total);
  void CategoryLoaded(TResCategory* category, Byte result);
  void AttachmentArrived(TResItem* item);

  std::unique_ptr<TResMgr> catalog_;
  std::unique_ptr<TResMgr> snapshot_;
  TComPtr<IKVRResDispatcher> dispatcher_;
};

// ---- The download overlay over template thumbnails ------------------------------------------
// What the overlay draws, so that it can be drawn on a canvas or recorded.
class IResOverlayPainter {
public:
  // The spinner picture stretched into rect, framed black, text in red
  // centred with its bottom 12 pixels above rect's bottom.
  virtual void DrawSpinner(const TRect& rect, const UnicodeString& text) = 0;
  virtual void DrawIcon(const TRect& rect) = 0;

protected:
  ~IResOverlayPainter() = default;
};

// Draws the download state of an item over its thumbnail (iconRect): the
// spinner while the preview is missing or the content is waiting or
// arriving, the download icon for an item not installed. defaultDraw is
// switched off where the overlay replaces the thumbnail.
void PaintResOverlay(const TResItem& item, IMenuResRealPath& paths, const TRect& iconRect, Int64 received,
                     Int64 total, const UnicodeString& loadingText, const UnicodeString& waitingText,
                     bool haveIcon, IResOverlayPainter& painter, bool& defaultDraw);
// Received / total as a whole percentage, halves to even; 0 when total is 0.
int OverlayPercent(Int64 received, Int64 total);

class TResViewUIUpdater : public TObject {
public:
  static constexpr int SpinnerWidth = 80;
  static constexpr int SpinnerHeight = 60;

  TResViewUIUpdater(TKXCustomPhotoView* view, TKVRResMgr* mgr);
  ~TResViewUIUpdater() override;

  // The resource item behind a list item's data.
  virtual TResItem* MapItem(Pointer data) = 0;
  virtual TComPtr<IMenuResRealPath> GetRealPath(TResItem* item) = 0;

  // Any thread; equal values are stored as 0, 0.
  void SetProgress(Int64 received, Int64 total);
  std::pair<Int64, Int64> Progress();
  // From the view's custom drawing (post-paint stage only).
  void CustomDrawItem(TCanvas* canvas, TListItem* item, bool& defaultDraw, bool postPaint);
  // The timer's step: the hidden movie painted into the bitmap, the view
  // invalidated.
  void Tick(TObject* sender);

  TBitmap* SpinnerBitmap() const { return bitmap_.get(); }
  TShockwaveFlashEx* Preloader() const { return flash_; }
  TWndLessTimer* Timer() const { return timer_; }
  const UnicodeString& LoadingText() const { return loadingText_; }
  const UnicodeString& WaitingText() const { return waitingText_; }
  bool HaveIcon() const;

private:
  class TCanvasPainter;
  TKXCustomPhotoView* view_;
  TKVRResMgr* mgr_;
  std::mutex progressLock_;
  Int64 received_ = 0;
  Int64 total_ = 0;
  UnicodeString loadingText_;
  UnicodeString waitingText_;
  std::unique_ptr<TBitmap> bitmap_;
  std::unique_ptr<TPicture> icon_;
  TShockwaveFlashEx* flash_ = nullptr;
  TWndLessTimer* timer_ = nullptr;
};

class TRQResViewUIUpdater : public TResViewUIUpdater {
public:
  using TResViewUIUpdater::TResViewUIUpdater;
  TResItem* MapItem(Pointer data) override { return static_cast<TResItem*>(data); }
  TComPtr<IMenuResRealPath> GetRealPath(TResItem* item) override;
};
