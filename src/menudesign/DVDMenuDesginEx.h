#pragma once
// What the designer frame needs of a menu page beyond DVDMenuDesign.h:
// reading a page from the project's menu page object and writing it back,
// labels for the caption editor, new frames and buttons, the page's
// thumbnail and saving it as a custom template (TDVDMenuPageEx); the list
// that writes all pages into the project's menu manager
// (TDVDMenuPageListEx); and the control that shows one page at a time
// (TDVDMenuPageControl).
//
// What the DVD output reads (docs/formats/project.md, "DVD menu hot
// areas"): SaveToMenuPage writes each frame and button with its rectangle in
// page units at zoom 1 (integers of the 757-wide page the user saw), so a
// save, a reload at any zoom and another save give the same rectangles.
// MapHotAreaToVideo is the one rule that puts such a rectangle onto the
// video frame, the renderer's rule for the pictures it draws there.
//
// Main thread only. Pages are components of their owner (the designer
// frame); the lists and the page control hold them without owning them.
#include <functional>

#include "menudesign/DVDMenuDesign.h"
#include "companions/include/AVElement_TLB.h"
#include "companions/include/ProjectDoc_TLB.h"

class TDVDMenuPageListEx;

class TDVDMenuPageEx : public TDVDMenuPage {
  LUMIVO_CLASS(TDVDMenuPageEx, TDVDMenuPage)

public:
  explicit TDVDMenuPageEx(TComponent* owner);

  // The list that holds the page (set by the list), or nil.
  TDVDMenuPageListEx* OwnerList() const { return ownerList_; }
  void SetOwnerList(TDVDMenuPageListEx* list) { ownerList_ = list; }
  // Given to every element the page makes.
  TNotifyEvent OnItemDblClick;

  // A new label (not turned, not resized; font size 40), button or frame (not
  // turned), parented and in Items.
  TDVDMenuLabel* AddLabel();
  TDVDMenuButton* AddButton();
  TDVDMenuFrame* AddFrame();

  int LabelCount() const;
  TDVDMenuLabel* GetLabel(int n) const;
  // The label's place among the page's labels, -1 when not on this page.
  int IndexOfLabel(TDVDMenuLabel* label) const;
  // The frames before the first hidden one.
  int LeadingVisibleFrames() const;
  // Every label that reaches beyond the page moved back inside it, as far
  // as it fits (a page made lower by a switch of the aspect).
  void KeepLabelsInside();

  // Frames, buttons, then texts of the project's menu page.
  void LoadFromMenuPage(IMenuPageObject* page);
  // Every frame and button (labels are written as texts by the designer),
  // then the page's Commit. False when a companion call failed; what was
  // added until then stays in page.
  bool SaveToMenuPage(IMenuPageObject* page);
  // Size, background, colours, a preview (when the template has a folder)
  // and every element appended to the template's main page.
  void SaveToTemplate(TDVDMenuRes* res);
  // A 160 x 90 (16:9) or 160 x 120 PNG of the page as it is, hidden elements
  // included, frames showing only their frame picture.
  void SaveThumbnail(const UnicodeString& file);
  // The thumbnail size of the page's shape: 160 x 90 for 16:9, 160 x 120 for
  // 4:3, 160 x 120 for any other shape.
  TSize ThumbnailSize() const;

  // The page, and with several elements selected a mark around the focused
  // one (under all elements).
  void PaintBackground(TGPGraphics& graphics) override;

private:
  void PaintThumbnailContent(TGPGraphics& graphics);
  template <class T>
  T* AddElement();

  TDVDMenuPageListEx* ownerList_ = nullptr;
};

// Fills a label from a menu text of the project (800 x 600 caption space
// onto the 768-wide menu of the label's page, LabelMenuHeight high).
void CopyMenuTextToLabel(ISubtitle* caption, TDVDMenuLabel* label);

// How high the 768-wide menu is that a label's place is counted in: that of
// the shape of the page it lies on, or of the aspect setting when it lies on
// none. A caption's place is a share of the page: a page of the other shape
// (a stored menu read back before it takes the aspect switched to) places
// its texts in its own shape, and they keep their share of it when it is
// resized.
double LabelMenuHeight(TDVDMenuLabel* label);

// A menu text's shadow as the label keeps it. The text holds an angle
// (degrees clockwise from the right), a distance in the 800-wide caption
// space and an opacity in percent; the label an offset in its 768-wide
// logical pixels and an alpha byte.
// A text's colours are stored as the movie draws them (0xAARRGGBB); a label
// holds a TColor (0x00BBGGRR). The stored alpha byte is kept.
Cardinal MenuTextColorOf(TColor color, Cardinal stored);
TColor LabelColorOf(Cardinal stored);

struct TLabelShadow {
  Integer OffsetX = 0, OffsetY = 0;
  Integer Alpha = 0;
  bool operator==(const TLabelShadow&) const = default;
};
TLabelShadow LabelShadowOfMenuText(Integer angle, Integer distance, Integer opacity);
// A menu text's stored shadow, with the text editor's defaults where it
// gives none.
struct TMenuTextShadow {
  Integer Angle = 45, Distance = 3, Opacity = 50;
  Cardinal Color = 0;
};
TMenuTextShadow ReadMenuTextShadow(ISubtitle* caption);
// The other way: angle (0..359), distance and opacity of a label's offset
// and alpha.
void MenuTextShadowOfLabel(Integer offsetX, Integer offsetY, Integer alpha, Integer& angle, Integer& distance,
                           Integer& opacity);

// ---- Page list -------------------------------------------------------------------------------
using TMenuFrameSavedEvent = std::function<void(TDVDMenuPageEx* page, IMenuFrameObject* frame, TDVDMenuFrame* element)>;
using TMenuButtonSavedEvent =
    std::function<void(TDVDMenuPageEx* page, IMenuButtonObject* button, TDVDMenuButton* element)>;

class TDVDMenuPageListEx : public TDVDMenuPageList {
public:
  TDVDMenuPageListEx();
  ~TDVDMenuPageListEx() override;

  TDVDMenuPageEx* Page(int index) const { return static_cast<TDVDMenuPageEx*>(Items(index)); }
  void DeletePage(int index) { Delete(index); }
  TDVDMenuPageEx* FirstPage() const { return Count() > 0 ? Page(0) : nullptr; }
  TDVDMenuPageEx* LastPage() const { return Count() > 0 ? Page(Count() - 1) : nullptr; }
  // One new project menu page per page, in order, added to the manager;
  // then the menu size of the first page. False when a companion call
  // failed (the manager then holds what was added until then).
  bool SaveToMenuMgr(IDVDMenuMgr* manager);
  // The project menu pages SaveToMenuMgr would add, made without a manager
  // (so a failure can leave the stored menu alone).
  bool SaveToPages(std::vector<TComPtr<IMenuPage>>& pages);
  // The frames of pages 0 to n (0 for n = -1).
  int FramesUpToPage(int n) const;

  TMenuFrameSavedEvent OnFrameSaved;
  TMenuButtonSavedEvent OnButtonSaved;
};

// ---- Page control ----------------------------------------------------------------------------
using TDMPageChangingEvent = std::function<void(TObject* sender, Integer newPageIndex, bool& allowChange)>;

class TDVDMenuPageControl : public TGraphicControl {
  LUMIVO_CLASS(TDVDMenuPageControl, TGraphicControl)
  LUMIVO_MESSAGES(TDVDMenuPageControl)

public:
  explicit TDVDMenuPageControl(TComponent* owner);
  ~TDVDMenuPageControl() override;

  TDVDMenuPageList* Pages() const { return pages_.get(); }
  Integer PageIndex() const { return pageIndex_; }
  // Nothing for the current index or one outside the pages; otherwise asks
  // OnChanging, shows the new page in front, hides the old one, OnChange.
  void SetPageIndex(Integer value);
  Integer PageCount() const { return pages_->Count(); }
  TDVDMenuPage* GetActivePage() const;
  void SetBounds(int left, int top, int width, int height) override;

  TNotifyEvent OnChange;
  TDMPageChangingEvent OnChanging;

protected:
  virtual void DoPageChanging(Integer newPageIndex, bool& allowChange);
  void Paint() override;

private:
  void PagesNotify(Pointer page, TListNotification action);
  void CMVisibleChanged(TMessage& message);

  std::unique_ptr<TDVDMenuPageList> pages_;
  Integer pageIndex_ = -1;
};

// ---- Onto the video --------------------------------------------------------------------------
// A page rectangle (page units of a pageWidth x pageHeight page) on a
// videoWidth x videoHeight frame: each edge scaled and rounded half away
// from zero, then clipped to the frame. Empty when nothing is left.
TRect MapHotAreaToVideo(const TRect& area, Integer pageWidth, Integer pageHeight, Integer videoWidth,
                        Integer videoHeight);
