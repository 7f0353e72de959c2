#pragma once
// The style tabs of the Edit DVD Menu dialog (TMenuElementStyleForm, design
// data/xforms/TMenuElementStyleForm.xfm): the pictures of one folder of the
// template library as thumbnails; a click gives the chosen picture to the
// menu's elements on the design surface at once (nothing to commit).
// - Frame styles: the frames folder. A slideshow list above the view names
//   whose thumbnail frame gets the picture; choosing a slideshow shows the
//   page holding its frame in the designer and selects that frame.
// - Button styles: the button thumbnails folder. The chosen name goes to the
//   previous, next and play buttons of every page, each from its own
//   library folder (same file name); buttons of other kinds keep theirs.
//
// Frames are found by their number over all pages (frame k shows slideshow
// k, 1-based), so a frame on any page is reached.
//
// Main thread only. The frame lives on its tab sheet; the designer's pages,
// the library and the document outlive the dialog.
#include <vector>

#include "controls/forms/SkinForm.h"
#include "platform/rtl/System.h"

class TDVDMenuDesignFrame;
class TDVDMenuFrame;
class TDVDMenuPageEx;
class TDVDMenuPageListEx;
class TDVDMenuResMgr;
class TKXButton;
class TKXComboBox;
class TKXLabel;
class TKXPhotoView;
class TNVProjDoc;

enum class TMenuStyleKind : Integer { Frames = 0, Buttons = 1 };

class TMenuElementStyleForm : public TSkinFrame {
  LUMIVO_CLASS(TMenuElementStyleForm, TSkinFrame)

public:
  explicit TMenuElementStyleForm(TComponent* owner);
  ~TMenuElementStyleForm() override;
  void AfterConstruction();

  struct TSetup {
    TNVProjDoc* Document = nullptr;
    UnicodeString StyleFolder;  // with "/"
    TMenuStyleKind Kind = TMenuStyleKind::Frames;
    TDVDMenuResMgr* Library = nullptr;
    TDVDMenuPageEx* Page = nullptr;  // the page being edited
    TDVDMenuPageListEx* Pages = nullptr;
    TDVDMenuDesignFrame* Designer = nullptr;  // nil: the registered one
    UnicodeString CurrentPicture;  // the selected element's picture file
    int FrameNumber = 1;           // the selected frame's number (1-based)
  };
  void Setup(const TSetup& setup) { setup_ = setup; }
  TMenuStyleKind Kind() const { return setup_.Kind; }

  // Frames: the slideshow list filled and shown; then the style view.
  void LoadStyleFrame();
  // Shows the chosen slideshow's frame in the designer, selected.
  void cbxSlideshowChange(TObject* sender);
  // Gives the first selected style to the frame or the buttons.
  void pvClick(TObject* sender);
  // The chosen style applied (as a click on the item at index does).
  void ChooseStyle(int index);

  TKXPhotoView* pv = nullptr;
  TKXLabel* lblSlideshow = nullptr;
  TKXComboBox* cbxSlideshow = nullptr;
  TKXButton* btnOK = nullptr;
  TKXButton* btnCancel = nullptr;

private:
  void FillSlideshowList();
  void FillStyleView();
  void ApplyFrameStyle(const UnicodeString& file);
  void ApplyButtonStyle(const UnicodeString& file);

  TSetup setup_;
};

// The item a style view selects for the current picture file: the last one
// whose file name (without folder) equals the picture's, letter case aside;
// 0 when none does or there is no picture.
int MatchStyleItem(const std::vector<UnicodeString>& itemFiles, const UnicodeString& currentPicture);

// The frame numbered `number` (1-based, counted over all pages in page
// order) and its page index; nil when there is none.
TDVDMenuFrame* FindMenuFrame(TDVDMenuPageListEx* pages, int number, int* pageIndex = nullptr);
// Shows the page holding frame `number` in the designer (nil: the
// registered one) and selects that frame.
void ShowMenuFrame(TDVDMenuDesignFrame* designer, TDVDMenuPageListEx* pages, int number);

// Makes the frame on the sheet (aligned to it), set up and loaded.
TMenuElementStyleForm* CreateMenuElementStyleFrame(TWinControl* sheet, const TMenuElementStyleForm::TSetup& setup);
