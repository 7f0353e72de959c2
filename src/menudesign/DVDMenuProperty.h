#pragma once
// The designer's working copies of the project's DVD menu.
//
// The menu lives in the project document: one menu page object per page in
// its DVD menu manager, each with a background, music, texts and thumbnail
// frames. The designer does not edit those objects; it works on copies:
// - TDVDMenuPageProperty, one per menu page: the background element and its
//   range, the music, the page's texts as caption objects (entry i belongs
//   to the page's label i), the mode and from-file (template background)
//   flags and the lock flag of the page's pictures;
// - TDVDMenuPageFrameContextProperty, one per slideshow (entry k belongs to
//   the k-th visible thumbnail frame over all pages, which shows slideshow
//   k): which slideshow, what plays in the frame (the slideshow's range or a
//   photo made from a picture) and the picture drawn into the frame.
// The routines below build those copies from the project, keep them in step
// with the slideshows, convert labels and caption objects, compute a page's
// length, write a page property back and render pictures.
//
// Times are 100-ns units. Caption objects use an 800 x 600 space; labels
// menu pixels 768 wide, 432 or 576 high by the aspect setting.
//
// Main thread only; the lists own their entries; entries hold references
// to companion objects.
#include <memory>
#include <vector>

#include "companions/include/AVElement_TLB.h"
#include "companions/include/EditService_TLB.h"
#include "companions/include/MenuPageLength.h"
#include "companions/include/ProjectDoc_TLB.h"

class TDVDMenuLabel;
class TDVDMenuPageEx;
class TGPGraphic;
class TNVProjDoc;

// ---- Frame contexts ---------------------------------------------------------------------------
class TDVDMenuItemProperty {
public:
  virtual ~TDVDMenuItemProperty() = default;
  TMediaTime GetStart() const { return startTime_; }
  void SetStart(TMediaTime value) { startTime_ = value; }
  TMediaTime GetEnd() const { return endTime_; }
  void SetEnd(TMediaTime value) { endTime_ = value; }

protected:
  TMediaTime startTime_ = 0;
  TMediaTime endTime_ = 0;
};

class TDVDMenuPageFrameContextProperty : public TDVDMenuItemProperty {
public:
  // Shows the slideshow over 0 .. min(its duration, 60 s); empty thumbnail.
  explicit TDVDMenuPageFrameContextProperty(ITimeline* slideshow);
  ~TDVDMenuPageFrameContextProperty() override;

  ITimeline* GetSlideshow() const { return slideshow_.Get(); }
  ITimelineObj* GetContent() const { return content_.Get(); }
  void SetContent(ITimelineObj* content) { content_ = TComPtr<ITimelineObj>(content); }
  // The content is a photo (not the slideshow's range).
  bool ContentIsPhoto() const;
  TGPGraphic* Thumbnail() const { return thumbnail_.get(); }
  // Keeps the range inside the slideshow (a start beyond it switches to the
  // slideshow's thumbnail picture) and no longer than length.
  void FitToMenuLength(TMediaTime length);

private:
  TComPtr<ITimeline> slideshow_;
  TComPtr<ITimelineObj> content_;
  std::unique_ptr<TGPGraphic> thumbnail_;
};

class TDVDMenuPageFrameContextPropertyList {
public:
  void Add(std::unique_ptr<TDVDMenuPageFrameContextProperty> item) { items_.push_back(std::move(item)); }
  void Clear() { items_.clear(); }
  void Delete(int index) { items_.erase(items_.begin() + index); }
  void Exchange(int i, int j) { std::swap(items_[size_t(i)], items_[size_t(j)]); }
  // Takes entry index out of the list, to its new owner.
  std::unique_ptr<TDVDMenuPageFrameContextProperty> Take(int index) {
    auto item = std::move(items_[size_t(index)]);
    items_.erase(items_.begin() + index);
    return item;
  }
  int Count() const { return int(items_.size()); }
  TDVDMenuPageFrameContextProperty* Items(int index) const {
    return index >= 0 && index < Count() ? items_[size_t(index)].get() : nullptr;
  }

private:
  std::vector<std::unique_ptr<TDVDMenuPageFrameContextProperty>> items_;
};

// ---- Page properties --------------------------------------------------------------------------
// Caption objects (menu texts) in label order.
class TSubtitlePropertyList {
public:
  void Add(ISubtitle* text) { items_.emplace_back(text); }
  void Clear() { items_.clear(); }
  void Delete(int index) { items_.erase(items_.begin() + index); }
  int GetCount() const { return int(items_.size()); }
  ISubtitle* GetItem(int index) const { return items_[size_t(index)].Get(); }
  void Put(int index, ISubtitle* text) { items_[size_t(index)] = TComPtr<ISubtitle>(text); }
  // One new menu text per label of the page (kind 1 for the first, 2 for the
  // others), filled from the label.
  void FillFromPage(TDVDMenuPageEx* page);

private:
  std::vector<TComPtr<ISubtitle>> items_;
};

class TDVDMenuPageProperty {
public:
  TComPtr<ITimelineObj> Music;  // an audio element, or nil
  bool ModeFlag = false;        // the page's mode value 3 (else 2)
  TMediaTime BackgroundEnd = 0;
  TComPtr<ITimelineObj> Background;  // colour, photo, video or a slideshow of the project
  TMediaTime BackgroundStart = 0;
  TSubtitlePropertyList Texts;
  // The background came from a picture or video file (the template's or the
  // user's), not from a slideshow.
  bool TemplateBackground = false;
  // The page's pictures may not be moved or resized.
  bool Locked = false;

  // Fills the property from the project's page.
  void LoadFromMenuPage(IMenuPage* page);
};

class TDVDMenuPagePropertyList {
public:
  void Add(std::unique_ptr<TDVDMenuPageProperty> item) { items_.push_back(std::move(item)); }
  void Clear() { items_.clear(); }
  void Delete(int index) { items_.erase(items_.begin() + index); }
  int Count() const { return int(items_.size()); }
  TDVDMenuPageProperty* Items(int index) const {
    return index >= 0 && index < Count() ? items_[size_t(index)].get() : nullptr;
  }
  TDVDMenuPageProperty* First() const { return Items(0); }
  TDVDMenuPageProperty* Last() const { return Items(Count() - 1); }

private:
  std::vector<std::unique_ptr<TDVDMenuPageProperty>> items_;
};

// ---- Routines ---------------------------------------------------------------------------------
// The slideshow's frame at time into target: thumbnail size (160 x 120, or
// 256 x 144 wide) or the menu size (768 x 576 or 768 x 432). False when the
// slideshow could not render it.
bool RenderSlideshowFrame(TNVProjDoc* doc, ITimeline* slideshow, TGPGraphic& target, TMediaTime time, bool thumbnail);
std::unique_ptr<TDVDMenuPageFrameContextProperty> CreateDefaultFrameContext(TNVProjDoc* doc, ITimeline* slideshow);
// One context per visible frame of the stored menu, in page order; frames
// beyond the last slideshow take slideshow 0 (none when the project has no
// slideshow). A stored cover start beyond the slideshow's duration gives
// the default range 0 .. min(duration, 60 s).
void BuildMenuFrameContexts(TNVProjDoc* doc, TDVDMenuPageFrameContextPropertyList& list);
// Entry k for slideshow k: a slideshow's own entry when it has one (fitted
// to menu page 0's length), a default one when it is new; entries of
// removed slideshows are dropped.
void SyncMenuFrameContexts(TNVProjDoc* doc, TDVDMenuPageFrameContextPropertyList& list);
// One property per stored menu page.
void BuildMenuPageProperties(TNVProjDoc* doc, TDVDMenuPagePropertyList& list);
// Writes the property into the project's page; false when a companion call
// failed.
bool SavePagePropertyToMenu(TDVDMenuPageProperty* property, IMenuPage* page);
// Ranges, background, music and both flags, and a copy of every text.
void CopyPageProperty(const TDVDMenuPageProperty& source, TDVDMenuPageProperty& target);
// The longer of background and music, within 60 s .. 6 minutes.
TMediaTime GetMenuLength(const TDVDMenuPageProperty& property);
// A slideshow background whose slideshow was removed becomes a photo of
// picture; otherwise its range is kept inside the slideshow.
void RepairBackgroundSlideshow(TDVDMenuPageProperty& property, TNVProjDoc* doc, const UnicodeString& picture);
// A picture file of the background at width x height; false when none was written.
bool WriteBackgroundPicture(TDVDMenuPageProperty& property, const UnicodeString& path, Integer resizeMode,
                            Integer width, Integer height);
// The picture that stands for the background (empty without one).
UnicodeString GetBackgroundPicturePath(const TDVDMenuPageProperty& property);
// Label -> caption object (position, size, font, text, effects).
void CopyLabelToMenuText(ISubtitle* caption, TDVDMenuLabel* label);
// Blank texts and their labels removed, then every text applied to its label.
void ApplyMenuTextsToPage(TDVDMenuPageEx* page, TDVDMenuPageProperty& property);
// A full copy of a menu text; nil when it could not be made.
TComPtr<ISubtitle> CloneMenuText(ISubtitle* text);
// The text kind of a menu text (0 when it has none).
Integer MenuTextKind(ISubtitle* text);
// Whether CopyLabelToMenuText sets the first text effect (until the Text tab
// of the menu dialog was shown once).
extern bool TextTabOpened;
