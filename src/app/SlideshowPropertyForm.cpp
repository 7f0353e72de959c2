/*
 * Runs the dialog that renames a project's slideshows and gives each a background colour or
 * picture, with a preview fitted to 4:3 or 16:9. RunSlideshowPropertyDialog sets aspect and
 * document, fills the list and then loads the given slideshow. Edits to name and background stay
 * in the controls until ApplyGeneral writes them to slideshow_, which happens on choosing another
 * slideshow, on switching to the thumbnail page and on closing with OK. The thumbnail page's
 * editor comes from a registered factory and is made when that page is first opened.
 */
#include "app/SlideshowPropertyForm.h"

#include <cmath>

#include "skin/GDIPOBJ.h"
#include "resources/ImportMgr.h"
#include "app/ImportSlideshowForm.h"
#include "app/SlideshowDialogs.h"
#include "companions/include/EditService_TLB.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "controls/GlobalHelpers.h"
#include "core/MultiLang.h"
#include "core/PictureKinds.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Canvas.h"
#include "controls/lists/ShellExtractThumb.h"
#include "model/MediaFileProblems.h"
#include "model/NVProject.h"

LUMIVO_PUBLISHED(TSlideshowPreview) {}

LUMIVO_PUBLISHED(TSlideshowPropertyForm) {
  p.Field(u"pcSlideshow", &TSlideshowPropertyForm::pcSlideshow)
   .Field(u"tsGeneral", &TSlideshowPropertyForm::tsGeneral)
   .Field(u"tsThumbnail", &TSlideshowPropertyForm::tsThumbnail)
   .Field(u"pnlPreview", &TSlideshowPropertyForm::pnlPreview)
   .Field(u"imgBackGround", &TSlideshowPropertyForm::imgBackGround)
   .Field(u"imgBackGroundTop", &TSlideshowPropertyForm::imgBackGroundTop)
   .Field(u"imgBackGroundBtm", &TSlideshowPropertyForm::imgBackGroundBtm)
   .Field(u"imgBackGroundLeft", &TSlideshowPropertyForm::imgBackGroundLeft)
   .Field(u"imgBackGroundRight", &TSlideshowPropertyForm::imgBackGroundRight)
   .Field(u"lblCurrentSlideshow", &TSlideshowPropertyForm::lblCurrentSlideshow)
   .Field(u"cbxSlideshowList", &TSlideshowPropertyForm::cbxSlideshowList)
   .Field(u"grpName", &TSlideshowPropertyForm::grpName)
   .Field(u"lblRename", &TSlideshowPropertyForm::lblRename)
   .Field(u"edtSlideshowName", &TSlideshowPropertyForm::edtSlideshowName)
   .Field(u"grpBackground", &TSlideshowPropertyForm::grpBackground)
   .Field(u"rbImage", &TSlideshowPropertyForm::rbImage)
   .Field(u"rbColor", &TSlideshowPropertyForm::rbColor)
   .Field(u"bePath", &TSlideshowPropertyForm::bePath)
   .Field(u"cbxColorBox", &TSlideshowPropertyForm::cbxColorBox)
   .Field(u"btnOK", &TSlideshowPropertyForm::btnOK)
   .Field(u"btnCancel", &TSlideshowPropertyForm::btnCancel)
   .Method(u"SkinFormCreate", &TSlideshowPropertyForm::SkinFormCreate)
   .Method(u"SkinFormShow", &TSlideshowPropertyForm::SkinFormShow)
   .Method(u"SkinFormCloseQuery", &TSlideshowPropertyForm::SkinFormCloseQuery);
}

namespace {
const TClassRegistration previewRegistration{TSlideshowPreview::StaticClass()};
const TClassRegistration registration{TSlideshowPropertyForm::StaticClass()};

// A function-local static is built on first use, so a factory registered during another unit's
// static initialisation finds it ready.
TSlideshowThumbnailEditorFactory& ThumbnailEditorFactory() {
  static TSlideshowThumbnailEditorFactory factory;
  return factory;
}

void Box(const char16_t* id) { ShowSkinMsgBox(GetLangString(id), static_cast<int>(TMsgBoxKind::Information)); }

// The slideshow keeps its colour as 0x00RRGGBB; the controls use the
// platform's 0x00BBGGRR.
TColor SlideshowToColor(Cardinal rgb) {
  // Swaps the outer bytes and keeps the middle one: 0x112233 becomes 0x332211. Bits above the
  // lower 24 are dropped.
  return static_cast<TColor>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}
Cardinal ColorToSlideshow(TColor color) {
  // ColorToRGB first turns a system colour code into real colour values; swapping the bytes of the
  // code itself would give a meaningless colour.
  const auto c = static_cast<Cardinal>(ColorToRGB(color));
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

UnicodeString SlideshowName(ITimeline* slideshow) {
  WideString name;
  if (slideshow) slideshow->GetName(&name);
  return name;
}
UnicodeString BackgroundPicture(ITimeline* slideshow) {
  WideString path;
  if (slideshow) slideshow->GetBackgroundPicture(&path);
  return path;
}
Cardinal BackgroundColor(ITimeline* slideshow) {
  Cardinal color = 0;
  if (slideshow) slideshow->GetBackgroundColor(&color);
  // Leaves only the 24 colour bits, so the test for 0 in SelectSlideshow is not misled by a set
  // top byte.
  return color & 0xFFFFFF;
}

void Place(TControl* control, const TRect& r) { control->SetBounds(r.Left, r.Top, r.Width(), r.Height()); }

}  // namespace

TSlideshowThumbnailEditorFactory SetSlideshowThumbnailEditorFactory(TSlideshowThumbnailEditorFactory factory) {
  // Moved out before the new factory is stored, so the caller gets the old one back and can
  // restore it.
  TSlideshowThumbnailEditorFactory previous = std::move(ThumbnailEditorFactory());
  ThumbnailEditorFactory() = std::move(factory);
  return previous;
}

// ---- The preview --------------------------------------------------------------------------------
TSlideshowPreview::TSlideshowPreview(TComponent* owner) : TCustomControl(owner) {}
TSlideshowPreview::~TSlideshowPreview() = default;

void TSlideshowPreview::ShowColor(TColor color) {
  // An empty picture_ is what makes Paint use the colour, so dropping the picture switches the
  // mode.
  picture_ = TShellThumb();
  color_ = color;
  Invalidate();
}

bool TSlideshowPreview::ShowPicture(const UnicodeString& file) {
  // Decoded here, once, no larger than a preview shows it: a picture whose
  // header reads and whose pixels do not is refused now, and a paint only
  // copies pixels that are there.
  constexpr int kMostSide = 1024;
  // Decoded into a local first: on failure picture_ and the screen stay as they were, and callers
  // can choose what to show instead.
  TShellThumb picture;
  if (Trim(file).empty() || !GetShellThumbnail(file, kMostSide, kMostSide, true, picture) || picture.Empty())
    return false;
  picture_ = std::move(picture);
  Invalidate();
  return true;
}

void TSlideshowPreview::Paint() {
  const TRect all(0, 0, Width(), Height());
  const bool picture = !picture_.Empty();
  Canvas()->Brush()->SetColor(picture ? clBlack : color_);
  Canvas()->FillRect(all);
  if (!picture || all.Width() <= 0 || all.Height() <= 0) return;
  // The imaging layer's statuses stay statuses here: a paint never raises,
  // whatever the drawing meets (the black stays).
  GpBitmap* bitmap = nullptr;
  // The row length is Width * 4 because each pixel takes 32 bits.
  if (GdipCreateBitmapFromScan0(picture_.Width, picture_.Height, picture_.Width * 4, PixelFormat32bppPARGB,
                                reinterpret_cast<const std::uint8_t*>(picture_.Pixels.data()), &bitmap) != Ok)
    return;
  const std::unique_ptr<GpBitmap, decltype(&GdipDisposeImage)> ownedBitmap(bitmap, &GdipDisposeImage);
  GpGraphics* graphics = nullptr;
  if (GdipCreateFromHDC(Canvas()->Handle(), &graphics) != Ok) return;
  const std::unique_ptr<GpGraphics, decltype(&GdipDeleteGraphics)> ownedGraphics(graphics, &GdipDeleteGraphics);
  // Stretches the picture over the whole control; its own proportions are not kept here.
  GdipDrawImageRectI(graphics, bitmap, 0, 0, all.Width(), all.Height());
}

// ---- Fitting ------------------------------------------------------------------------------------
TPreviewFit FitPreviewRect(const TRect& area, Integer aspect) {
  // Code 2 means 4:3 and every other value 16:9.
  const int a = aspect == 2 ? 4 : 16, b = aspect == 2 ? 3 : 9;
  const int L = area.Left, T = area.Top, W = area.Width(), H = area.Height();
  TPreviewFit fit;
  // Compares W/H with a/b by cross-multiplying, which avoids a division by a zero height. An area
  // without height goes to the other branch.
  if (H > 0 && static_cast<double>(W) * b > static_cast<double>(H) * a) {
    // Too wide: full height, lines left and right.
    fit.W = static_cast<int>(std::trunc(static_cast<double>(H) * a / b)) / a * a;
    // Both sides are cut to whole multiples of the ratio so that the result is exact. For 16:9 in
    // 400 x 200, 3600 > 3200 leads here: the width 355 becomes 352 and the height 198, both 22
    // units. The preview then sits at L + 24, T + 1, with the lines at L + 23 and L + 376.
    fit.H = H / b * b;
    fit.X = L + static_cast<int>(std::trunc((W - fit.W) / 2.0));
    fit.Y = T + (H - fit.H) / 2;
    fit.Vertical = true;
    fit.First = TRect(fit.X - 1, fit.Y, fit.X, fit.Y + fit.H);
    // Right beside the preview, as the left one is.
    fit.Second = TRect(fit.X + fit.W, fit.Y, fit.X + fit.W + 1, fit.Y + fit.H);
  } else {
    // Too tall or exact: full width, lines above and below.
    fit.W = W / a * a;
    // For 4:3 in 203 x 200 the width becomes 200; the height comes from the uncut width, 152.25,
    // and is cut to 150. The preview sits at L + 1, T + 25, with the lines at T + 24 and T + 175.
    fit.H = static_cast<int>(std::trunc(static_cast<double>(W) * b / a)) / b * b;
    fit.X = L + (W - fit.W) / 2;
    fit.Y = T + static_cast<int>(std::trunc((H - fit.H) / 2.0));
    // These lines span the whole area, not just the preview, which may be a few pixels narrower.
    fit.First = TRect(L, fit.Y - 1, L + W, fit.Y);
    fit.Second = TRect(L, fit.Y + fit.H, L + W, fit.Y + fit.H + 1);
  }
  return fit;
}

// ---- The dialog ---------------------------------------------------------------------------------
TSlideshowPropertyForm::TSlideshowPropertyForm(TComponent* owner) : TSkinForm(owner) {}
// The controls outlive this part of the form while it is taken apart (a
// focused edit still hears that it lost the focus): their handlers, which
// call into this part, go first.
TSlideshowPropertyForm::~TSlideshowPropertyForm() {
  if (cbxSlideshowList) cbxSlideshowList->OnChange = nullptr;
  if (pcSlideshow) pcSlideshow->OnChange = nullptr;
  if (edtSlideshowName) edtSlideshowName->OnExit = nullptr;
  if (rbImage) rbImage->OnClick = nullptr;
  if (rbColor) rbColor->OnClick = nullptr;
  if (cbxColorBox) cbxColorBox->OnChange = nullptr;
  if (bePath) bePath->OnButtonClick = nullptr;
}

void TSlideshowPropertyForm::SkinFormCreate(TObject*) {
  TranslateForm(this);
  if (GetCurrentLanguageCode() != u"ENU") lblRename->SetLeft(8);
  // Only the form's own three events are in the published table above; the controls' events are
  // connected here and cut again in the destructor.
  cbxSlideshowList->OnChange = [this](TObject* s) { cbxSlideshowListChange(s); };
  pcSlideshow->OnChange = [this](TObject* s) { pcSlideshowChange(s); };
  edtSlideshowName->OnExit = [this](TObject* s) { edtSlideshowNameExit(s); };
  // Both radio buttons share one handler, since it reads which of them is checked.
  rbImage->OnClick = [this](TObject* s) { rbColorClick(s); };
  rbColor->OnClick = [this](TObject* s) { rbColorClick(s); };
  cbxColorBox->OnChange = [this](TObject* s) { cbxColorBoxChange(s); };
  bePath->OnButtonClick = [this](TObject* s) { bePathButtonClick(s); };
}

void TSlideshowPropertyForm::SkinFormShow(TObject*) {
  UpdateBackgroundControls();
  pcSlideshow->SetActivePage(tsGeneral);
  // Uses aspect_, so the aspect has to be set before the form is shown.
  FitPreview();
}

void TSlideshowPropertyForm::FitPreview() {
  // imgBackGround gives the area and is not resized here, so a repeated call works from the same
  // rectangle.
  const TPreviewFit fit = FitPreviewRect(imgBackGround->BoundsRect(), aspect_);
  imgBackGroundLeft->SetVisible(fit.Vertical);
  imgBackGroundRight->SetVisible(fit.Vertical);
  imgBackGroundTop->SetVisible(!fit.Vertical);
  imgBackGroundBtm->SetVisible(!fit.Vertical);
  TKXSkinImage* first = fit.Vertical ? imgBackGroundLeft : imgBackGroundTop;
  TKXSkinImage* second = fit.Vertical ? imgBackGroundRight : imgBackGroundBtm;
  Place(first, fit.First);
  Place(second, fit.Second);
  // The background image covers the same area as the lines, so it goes behind them before they are
  // raised.
  imgBackGround->SendToBack();
  first->BringToFront();
  second->BringToFront();
  pnlPreview->SetBounds(fit.X, fit.Y, fit.W, fit.H);
}

void TSlideshowPropertyForm::FillSlideshowList() {
  if (!document_) return;
  cbxSlideshowList->Items()->Clear();
  const Integer count = document_->GetSlideshowCount();
  for (Integer i = 0; i < count; ++i) cbxSlideshowList->Items()->Add(document_->GetSlideshowName(i));
  const Integer current = document_->GetCurrentSlideshowIndex();
  // A current index outside the list falls back to the first slideshow, and the document is told
  // so. With no slideshows, nothing is selected.
  if (current >= 0 && current < count) {
    cbxSlideshowList->SetItemIndex(current);
  } else if (count > 0) {
    cbxSlideshowList->SetItemIndex(0);
    document_->SetCurrentSlideshowIndex(0);
  }
  if (cbxSlideshowList->ItemIndex() >= 0) document_->SetCurrentSlideshowIndex(cbxSlideshowList->ItemIndex());
  SelectSlideshow();
}

void TSlideshowPropertyForm::SelectSlideshow() {
  if (!document_) return;
  int index = cbxSlideshowList->ItemIndex();
  // The list may have no selection or one the document no longer has; the first slideshow stands
  // in for both.
  if (index < 0 || index >= document_->GetSlideshowCount()) index = 0;
  document_->SetCurrentSlideshowIndex(index);
  slideshow_ = document_->GetSlideshow(index);
  if (index < cbxSlideshowList->Items()->Count()) edtSlideshowName->SetText(cbxSlideshowList->Items()->Strings(index));
  const UnicodeString picture = BackgroundPicture(slideshow_.Get());
  // Decides by whether the picture file exists, not by the slideshow's background kind as
  // LoadSlideshow does. A stored path whose file is gone therefore leads to the colour.
  if (!picture.empty() && WideFileExists(picture)) {
    ShowStoredImage(picture);
    return;
  }
  // A colour of 0 leaves the page's choice as it was.
  if (const Cardinal color = BackgroundColor(slideshow_.Get())) UseColor(SlideshowToColor(color));
}

void TSlideshowPropertyForm::LoadSlideshow(ITimeline* slideshow) {
  if (!slideshow) return;
  slideshow_ = slideshow;
  // Goes by the stored kind, so a missing picture still reaches ShowStoredImage and is reported.
  // The list selection is not touched here, which is why the slideshow passed in has to be the
  // document's current one.
  WordBool isPicture = WordFalse;
  slideshow->GetBackgroundIsPicture(&isPicture);
  if (isPicture) ShowStoredImage(BackgroundPicture(slideshow));
  else UseColor(SlideshowToColor(BackgroundColor(slideshow)));
  edtSlideshowName->SetText(SlideshowName(slideshow));
}

bool TSlideshowPropertyForm::UseImage(const UnicodeString& path) {
  // An unreadable picture leaves the background as it was, and is named
  // with why: one named as a photo, whatever its bytes, as one that cannot
  // be read, as every place that takes a photo names it.
  if (RefuseUnreadablePicture(path, TMediaPlace::Slideshow)) return false;
  // The controls change only after both checks have passed. ShowPicture leaves the old preview in
  // place when it fails.
  if (!pnlPreview->ShowPicture(path)) {
    Box(u"INF_NotSupport");
    return false;
  }
  rbImage->SetChecked(true);
  bePath->SetText(path);
  UpdateBackgroundControls();
  return true;
}

void TSlideshowPropertyForm::ShowStoredImage(const UnicodeString& path) {
  // The path goes into the field even when the picture turns out unreadable, so closing with OK
  // writes the same path back rather than losing it.
  rbImage->SetChecked(true);
  bePath->SetText(path);
  UpdateBackgroundControls();
  if (pnlPreview->ShowPicture(path)) {
    // Once a picture has been shown, a later failure is reported again, even for the path named
    // last.
    toldUnreadable_.clear();
    return;
  }
  // What the movie shows instead: the slideshow's colour.
  if (const Cardinal color = BackgroundColor(slideshow_.Get())) cbxColorBox->SetSelected(SlideshowToColor(color));
  pnlPreview->ShowColor(cbxColorBox->Selected());
  // Opening the dialog can come here twice for one slideshow, through FillSlideshowList and then
  // LoadSlideshow. Remembering the path keeps the message to one.
  if (SameText(path, toldUnreadable_)) return;
  toldUnreadable_ = path;
  ShowSkinMsgBox(MediaFileProblemSentence(path), static_cast<int>(TMsgBoxKind::Error));
}

void TSlideshowPropertyForm::UseColor(TColor color) {
  rbColor->SetChecked(true);
  cbxColorBox->SetSelected(color);
  UpdateBackgroundControls();
  pnlPreview->ShowColor(color);
}

void TSlideshowPropertyForm::UpdateBackgroundControls() {
  // Reads the radio buttons, so callers set the checked state first.
  bePath->SetEnabled(rbImage->Checked());
  cbxColorBox->SetEnabled(rbColor->Checked());
}

void TSlideshowPropertyForm::RedrawPreview() {
  const UnicodeString path = Trim(bePath->Text());
  // Every condition has to hold, and the last one also does the drawing. Any failure falls through
  // to the colour without a message, unlike in UseImage.
  if (rbImage->Checked() && !path.empty() && WideFileExists(path) && pnlPreview->ShowPicture(path)) return;
  pnlPreview->ShowColor(cbxColorBox->Selected());
}

bool TSlideshowPropertyForm::ApplyName() {
  if (!slideshow_) return true;
  UnicodeString name = Trim(edtSlideshowName->Text());
  if (name.empty()) {
    // An emptied field means no change: the stored name comes back instead of a refusal.
    name = SlideshowName(slideshow_.Get());
    edtSlideshowName->SetText(name);
  } else if (!IsValidFileName(name)) {
    Box(u"INF_ValidFileName");
    if (edtSlideshowName->CanFocus()) edtSlideshowName->SetFocus();
    return false;
  }
  slideshow_->SetName(Trim(name));
  // Read back after the set, so the list shows the name the slideshow really holds, whatever
  // SetName made of the text.
  const UnicodeString stored = SlideshowName(slideshow_.Get());
  // Takes the selected entry to be slideshow_; cbxSlideshowListChange puts the selection back
  // before applying so that this holds.
  const int index = cbxSlideshowList->ItemIndex();
  if (index >= 0 && index < cbxSlideshowList->Items()->Count() && cbxSlideshowList->Items()->Strings(index) != stored) {
    cbxSlideshowList->Items()->Put(index, stored);
    // Selects the entry again after its text was replaced, so the selection does not depend on
    // what Put does to it.
    cbxSlideshowList->SetItemIndex(index);
  }
  return true;
}

bool TSlideshowPropertyForm::ApplyGeneral() {
  // The name goes first because it is the only part that can be refused: on false, neither the
  // background nor the thumbnail has been written.
  if (!ApplyName()) return false;
  if (slideshow_) {
    // Only the checked kind is written; the value in the disabled control is left out.
    if (rbColor->Checked()) slideshow_->SetBackgroundColor(ColorToSlideshow(cbxColorBox->Selected()));
    else if (rbImage->Checked()) slideshow_->SetBackgroundPicture(Trim(bePath->Text()));
    slideshow_->Changed();
  }
  if (thumbnailEditor_) thumbnailEditor_->ApplyChanges();
  return true;
}

void TSlideshowPropertyForm::cbxSlideshowListChange(TObject*) {
  const int wanted = cbxSlideshowList->ItemIndex();
  if (wanted < 0 || !document_) return;
  // The page goes to the slideshow that was being edited; a refused name
  // keeps that slideshow selected.
  const Integer editing = document_->IndexOfSlideshow(slideshow_.Get());
  // The list has already moved when this runs, so it is set back while the old slideshow is saved.
  // Going from entry 0 to 2, the selection returns to 0, ApplyGeneral writes slideshow 0 and its
  // list entry, and only then is 2 selected and loaded. After a refused name it stays at 0.
  if (editing >= 0 && editing != wanted) cbxSlideshowList->SetItemIndex(editing);
  if (!ApplyGeneral()) return;
  cbxSlideshowList->SetItemIndex(wanted);
  SelectSlideshow();
}

void TSlideshowPropertyForm::pcSlideshowChange(TObject*) {
  if (pcSlideshow->ActivePage() == tsGeneral) {
    // Rebuilds the list from the document and reloads the current slideshow into the controls.
    FillSlideshowList();
    if (thumbnailEditor_) thumbnailEditor_->StopPlayback();
    return;
  }
  ApplyGeneral();  // a refusal there does not stop the switch
  if (thumbnailEditor_) {
    // An editor made on an earlier visit is reused and only pointed at the slideshow now being
    // edited.
    thumbnailEditor_->ShowSlideshowThumbnail(slideshow_.Get());
  } else if (ThumbnailEditorFactory()) {
    thumbnailEditor_ = ThumbnailEditorFactory()(tsThumbnail, slideshow_.Get(), document_);
    if (thumbnailEditor_) thumbnailEditor_->LoadContent();
  }
  // Without a factory, or when it returns nothing, the page stays without an editor.
  if (!thumbnailEditor_) return;
  thumbnailEditor_->StopPlayback();
  // An empty slideshow, or no document at all, leaves the editor's controls disabled.
  thumbnailEditor_->SetControlsEnabled(document_ && !document_->IsCurrentSlideshowEmpty());
}

void TSlideshowPropertyForm::edtSlideshowNameExit(TObject*) {
  edtSlideshowName->SetText(Trim(edtSlideshowName->Text()));
}

void TSlideshowPropertyForm::rbColorClick(TObject*) {
  UpdateBackgroundControls();
  RedrawPreview();
}

// Goes through UseColor, so picking a colour also checks the colour button and redraws the
// preview.
void TSlideshowPropertyForm::cbxColorBoxChange(TObject*) { UseColor(cbxColorBox->Selected()); }

void TSlideshowPropertyForm::bePathButtonClick(TObject*) {
  UnicodeString path;
  // The file dialog starts in the folder of the present path; cancelling it changes nothing.
  if (!SelectPhotoFile(this, path, WideExtractFilePath(Trim(bePath->Text())))) return;
  // A picture that cannot be read is refused here, with why: the slideshow
  // never keeps it.
  if (!WideFileExists(path) || !IsPhotoExtension(path)) Box(u"INF_NotSupport");
  else if (UseImage(path)) return;
  // Reached after a refusal of either kind, each of which has shown its message by now.
  if (bePath->CanFocus()) bePath->SetFocus();
}

void TSlideshowPropertyForm::SkinFormCloseQuery(TObject*, bool& canClose) {
  // Only OK applies the edits, and a refused name then keeps the dialog open. Any other result
  // skips ApplyGeneral and closes.
  canClose = ModalResult() != mrOk || ApplyGeneral();
}

bool RunSlideshowPropertyDialog(TWinControl* owner, Integer aspect, ITimeline* slideshow, TNVProjDoc& document,
                                const std::function<void()>&) {
  std::unique_ptr<TSlideshowPropertyForm> form(CreateSkinned<TSlideshowPropertyForm>(owner));
  form->SetAspect(aspect);
  // Has to come before FillSlideshowList, which returns at once without a document.
  form->SetDocument(&document);
  form->FillSlideshowList();
  // Comes last, so the given slideshow's stored background kind replaces what filling the list had
  // chosen.
  form->LoadSlideshow(slideshow);
  return form->ShowModal() == mrOk;
}

void InstallSlideshowDialogs() {
  // Until this has run, the Has functions answer false unless something else was registered. The
  // replaced functions are not kept, so an earlier registration is lost.
  SetShowSlideshowPropertyProc(RunSlideshowPropertyDialog);
  SetImportSlideshowsProc(RunImportSlideshowsDialog);
}
