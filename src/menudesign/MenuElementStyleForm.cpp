/*
 * Shows the pictures of one folder as thumbnails and puts the clicked one on the menu's slideshow
 * frames or navigation buttons straight away. CreateMenuElementStyleFrame embeds the frame, hands
 * it the setup and then loads it; this order matters because loading reads the setup for the kind,
 * the folder and the current picture. A click runs through pvClick, which branches by kind to one
 * frame or to the buttons of the pages. The slideshow list and the frame numbers are tied by
 * position: list index i stands for frame number i + 1.
 */
#include "menudesign/MenuElementStyleForm.h"

#include <algorithm>

#include "controls/KXButton.h"
#include "controls/KXComboBox.h"
#include "controls/KXExtCtrls.h"
#include "controls/lists/KXPhotoView.h"
#include "menudesign/DVDMenuDesginEx.h"
#include "menudesign/DVDMenuDesignFrame.h"
#include "menudesign/DVDMenuResMgr.h"
#include "menudesign/MenuDesignerAccess.h"
#include "controls/GlobalHelpers.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "model/NVProject.h"

// Ties the control and handler names to the members. The control pointers start as nil, and
// AfterConstruction uses pv and cbxSlideshow without a check, so they must be filled by then.
LUMIVO_PUBLISHED(TMenuElementStyleForm) {
  p.Field(u"pv", &TMenuElementStyleForm::pv)
   .Field(u"lblSlideshow", &TMenuElementStyleForm::lblSlideshow)
   .Field(u"cbxSlideshow", &TMenuElementStyleForm::cbxSlideshow)
   .Field(u"btnOK", &TMenuElementStyleForm::btnOK)
   .Field(u"btnCancel", &TMenuElementStyleForm::btnCancel)
   .Method(u"pvClick", &TMenuElementStyleForm::pvClick)
   .Method(u"cbxSlideshowChange", &TMenuElementStyleForm::cbxSlideshowChange);
}

namespace {
const TClassRegistration registration{TMenuElementStyleForm::StaticClass()};

// Where the style view sits: below the slideshow list for frames, at the
// top for buttons.
constexpr int kViewTopFrames = 40, kViewTopButtons = 8, kMargin = 8;
}  // namespace

int MatchStyleItem(const std::vector<UnicodeString>& itemFiles, const UnicodeString& currentPicture) {
  if (currentPicture.empty()) return 0;
  const UnicodeString wanted = WideExtractFileName(currentPicture);
  // A result of 0 can mean a match on the first item or no match, so a caller must make sure the
  // list is not empty before it uses the index, as FillStyleView does. The search does not stop at
  // a hit: with matches at 2 and 5 it returns 5.
  int found = 0;
  for (size_t i = 0; i < itemFiles.size(); ++i)
    if (SameText(WideExtractFileName(itemFiles[i]), wanted)) found = int(i);
  return found;
}

TDVDMenuFrame* FindMenuFrame(TDVDMenuPageListEx* pages, int number, int* pageIndex) {
  // Frame numbers start at 1, so smaller ones are turned away with the missing list. pageIndex is
  // written only when a frame is found.
  if (!pages || number < 1) return nullptr;
  for (int p = 0; p < pages->Count(); ++p) {
    TDVDMenuPageEx* page = pages->Page(p);
    for (int k = 0; k < page->FrameCount(); ++k)
      if (TDVDMenuFrame* frame = page->GetFrame(k); frame->FrameNumber() == number) {
        if (pageIndex) *pageIndex = p;
        return frame;
      }
  }
  return nullptr;
}

void ShowMenuFrame(TDVDMenuDesignFrame* designer, TDVDMenuPageListEx* pages, int number) {
  int pageIndex = 0;
  TDVDMenuFrame* frame = FindMenuFrame(pages, number, &pageIndex);
  if (!frame) return;
  if (!designer) {
    // Only the registered designer can be reached: by the frame's place.
    std::vector<int> framesPerPage;
    // The registered designer takes a place, not a frame object, so the number becomes a 0-based
    // index over the pages' frame counts. With two pages of 4 frames, number 6 is index 5, which
    // is page 1, frame 1. This agrees with FindMenuFrame only while the numbers run in page order
    // without gaps.
    for (int p = 0; p < pages->Count(); ++p) framesPerPage.push_back(pages->Page(p)->FrameCount());
    SelectMenuPageOfFrame(number - 1, framesPerPage);
    return;
  }
  designer->ShowPage(pageIndex);
  TDVDMenuPageEx* page = pages->Page(pageIndex);
  // The page's other items are deselected first, so that the frame ends up as its only selected
  // item.
  page->SelectAllItems(false);
  page->SelectItem(frame);
}

TMenuElementStyleForm::TMenuElementStyleForm(TComponent* owner) : TSkinFrame(owner) {}

TMenuElementStyleForm::~TMenuElementStyleForm() {
  // The handlers capture this frame, so they are taken off before it goes, and the view's
  // thumbnail thread is stopped. Both controls are checked because they are nil until the design
  // has been loaded.
  if (pv) {
    pv->OnClick = nullptr;
    pv->Items()->StopThumbThread();
  }
  if (cbxSlideshow) cbxSlideshow->OnChange = nullptr;
}

void TMenuElementStyleForm::AfterConstruction() {
  TSkinFrame::AfterConstruction();
  TranslateFrame(this);
  pv->SetReadOnly(true);
  pv->SetHideLabels(true);  // the items carry no captions
  pv->OnClick = [this](TObject* s) { pvClick(s); };
  pv->OnDblClick = nullptr;  // a double click chooses nothing more
  // The file name is shown as a tip only when a debugger is attached; otherwise the tip is made
  // empty.
  pv->OnInfoTip = [](TObject*, TListItem* item, UnicodeString& tip) {
    auto* photo = dynamic_cast<TKXPhotoItem*>(item);
    tip = photo && IsDebuggerAttached() ? WideExtractFileName(photo->FileName) : UnicodeString();
  };
  cbxSlideshow->OnChange = [this](TObject* s) { cbxSlideshowChange(s); };
}

void TMenuElementStyleForm::LoadStyleFrame() {
  const bool frames = setup_.Kind == TMenuStyleKind::Frames;
  lblSlideshow->SetVisible(frames);
  cbxSlideshow->SetVisible(frames);
  // The view fills what the list leaves of the frame, with even margins.
  const int top = frames ? kViewTopFrames : kViewTopButtons;
  // A frame client area of 400 by 300 gives a view 384 wide and, below the slideshow list, 300 -
  // 40 - 8 = 252 high. The lower limit of 0 keeps the size from going negative on a very small
  // sheet.
  pv->SetBounds(kMargin, top, std::max(0, ClientWidth() - 2 * kMargin), std::max(0, ClientHeight() - top - kMargin));
  if (frames) FillSlideshowList();
  FillStyleView();
}

void TMenuElementStyleForm::FillSlideshowList() {
  cbxSlideshow->Items()->Clear();
  const Integer count = setup_.Document ? setup_.Document->GetSlideshowCount() : 0;
  for (Integer i = 0; i < count; ++i) cbxSlideshow->Items()->Add(setup_.Document->GetSlideshowName(i));
  // A number below 1 counts as 1, and one beyond the list falls back to the first slideshow: with
  // 3 slideshows, number 3 selects index 2 and number 5 selects index 0. Without slideshows no
  // index is set, and ApplyFrameStyle does nothing while the index is negative.
  const int number = setup_.FrameNumber > 0 ? setup_.FrameNumber : 1;
  if (count > 0) cbxSlideshow->SetItemIndex(number <= count ? number - 1 : 0);
}

void TMenuElementStyleForm::FillStyleView() {
  const bool buttons = setup_.Kind == TMenuStyleKind::Buttons;
  pv->SetThumbnailSize(tsCustom);
  pv->SetCustomThumbWidth(80);
  pv->SetCustomThumbHeight(buttons ? 30 : 60);
  TKXPhotoList* items = pv->Items();
  // The old photos go first, so loading again does not add to them. If the folder is empty or
  // missing, the view stays empty and the method ends before it selects anything.
  items->ClearPhotos();
  if (!setup_.StyleFolder.empty() && WideDirectoryExists(setup_.StyleFolder))
    items->LoadFromFolder(setup_.StyleFolder, false);
  // files is filled in item order, so the index MatchStyleItem returns can be used directly as an
  // item index.
  std::vector<UnicodeString> files;
  for (int i = 0; i < items->Count(); ++i) {
    TKXPhotoItem* item = items->GetItem(i);
    item->SetCaption(UnicodeString());
    files.push_back(item->FileName);
  }
  if (files.empty()) return;
  TListItem* chosen = items->Item(MatchStyleItem(files, setup_.CurrentPicture));
  pv->ClearSelection();
  chosen->SetSelected(true);
  chosen->SetFocused(true);
  chosen->MakeVisible(false);
}

void TMenuElementStyleForm::cbxSlideshowChange(TObject*) {
  // The list has a meaning only for frames, and a negative index means that no slideshow is
  // chosen.
  if (setup_.Kind != TMenuStyleKind::Frames || cbxSlideshow->ItemIndex() < 0) return;
  ShowMenuFrame(setup_.Designer, setup_.Pages, cbxSlideshow->ItemIndex() + 1);
}

void TMenuElementStyleForm::pvClick(TObject*) {
  const std::vector<TKXPhotoItem*>& selected = pv->GetSelectedList();
  if (selected.empty()) return;
  // The name is copied before the style is applied, so the rest of the work does not depend on the
  // view's selection list.
  const UnicodeString file = selected.front()->FileName;
  if (file.empty()) return;
  if (setup_.Kind == TMenuStyleKind::Frames) ApplyFrameStyle(file);
  else ApplyButtonStyle(file);
}

void TMenuElementStyleForm::ChooseStyle(int index) {
  if (index < 0 || index >= pv->Items()->Count()) return;
  // The old selection is cleared because pvClick takes the first selected item, which could
  // otherwise be an earlier choice.
  pv->ClearSelection();
  pv->Items()->Item(index)->SetSelected(true);
  pvClick(pv);
}

void TMenuElementStyleForm::ApplyFrameStyle(const UnicodeString& file) {
  const int index = cbxSlideshow->ItemIndex();
  if (index < 0) return;
  // The target is the slideshow chosen in the list now, not the frame number the setup began with.
  // If no page has a frame of that number, nothing changes.
  if (TDVDMenuFrame* frame = FindMenuFrame(setup_.Pages, index + 1)) {
    frame->LoadPicture(file);
    frame->Invalidate();
  }
}

void TMenuElementStyleForm::ApplyButtonStyle(const UnicodeString& file) {
  if (!setup_.Library || !setup_.Pages) return;
  const UnicodeString name = WideExtractFileName(file);
  // Only the file name of the clicked thumbnail is kept. Clicking "a.png" gives previous buttons
  // the "a.png" of their own folder, next buttons that of theirs, and so on, across the pages.
  for (int p = 0; p < setup_.Pages->Count(); ++p)
    for (TDVDMenuItem* item : *setup_.Pages->Page(p)->Items()) {
      auto* button = dynamic_cast<TDVDMenuButton*>(item);
      if (!button || button->Kind() != Byte(TDVDMenuItemKind::Button)) continue;
      TMenuResourceKind folder;
      // The continue in the default case moves on to the next item of the loop, so folder has a
      // value whenever the code below is reached.
      switch (button->ButtonKind()) {
        case 4: folder = TMenuResourceKind::PrevButton; break;
        case 5: folder = TMenuResourceKind::NextButton; break;
        case 6: folder = TMenuResourceKind::PlayButton; break;
        default: continue;  // other buttons keep their pictures
      }
      // The parts are joined without a separator, so the library's folder must end with one.
      button->LoadPicture(setup_.Library->GetResourceFolder(folder) + name);
      button->Invalidate();
    }
}

TMenuElementStyleForm* CreateMenuElementStyleFrame(TWinControl* sheet, const TMenuElementStyleForm::TSetup& setup) {
  auto* frame = static_cast<TMenuElementStyleForm*>(EmbedFrame(
      sheet, [](TComponent* owner) -> TCustomFrame* { return CreateSkinned<TMenuElementStyleForm>(owner); }));
  frame->Setup(setup);
  frame->LoadStyleFrame();
  return frame;
}
