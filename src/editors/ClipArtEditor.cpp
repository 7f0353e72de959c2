/*
 * Lets the user place one clip-art element in a modal dialog and restores the old placement unless
 * it closes with OK. ShowClipArtEditor copies the element into a TClipArtInfo, then runs the form
 * that Create builds, lays out and loads with the movie. The movie calls back through
 * SWFClipArtFlashCall: one request is answered by SendPlacement, the other goes to StorePlacement,
 * which writes straight into the element. The element is thus the shared state, and the copy taken
 * before the dialog opens is all that Cancel has to go by.
 */
#include "editors/ClipArtEditor.h"

#include <cmath>
#include <memory>

#include "controls/KXButton.h"
#include "controls/ShockwaveEx.h"
#include "editors/EditorAspect.h"
#include "editors/ElementEditor.h"
#include "editors/FlashBridge.h"
#include "resources/ResourceEditors.h"
#include "core/ComMgr.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/user/Windows.h"

LUMIVO_PUBLISHED(TfrmClipArtEdit) {
  p.Field(u"SWFClipArt", &TfrmClipArtEdit::SWFClipArt)
   .Field(u"btnOK", &TfrmClipArtEdit::btnOK)
   .Field(u"btnCancel", &TfrmClipArtEdit::btnCancel)
   .Method(u"SkinFormCreate", &TfrmClipArtEdit::SkinFormCreate)
   .Method(u"SkinFormKeyDown", &TfrmClipArtEdit::SkinFormKeyDown)
   .Method(u"btnOKClick", &TfrmClipArtEdit::btnOKClick)
   .Method(u"btnCancelClick", &TfrmClipArtEdit::btnCancelClick)
   .Method(u"SWFClipArtFlashCall", &TfrmClipArtEdit::SWFClipArtFlashCall);
}

namespace {

// The movie host is named by the design.
const TClassRegistration registration{TfrmClipArtEdit::StaticClass(), TShockwaveFlashEx::StaticClass()};

constexpr const char16_t* kMovieFile = u"ClipArtEdit.swf";
constexpr double kSpaceWidth = 800, kSpaceHeight = 600;
// The window's width per 100 pixels per inch, and how much higher it is
// than the movie.
constexpr double kWideWidth = 638, kNarrowWidth = 476;
constexpr Integer kHeightOverMovie = 72;
constexpr int kButtonGap = 8;

// Rounds to the nearest whole number, halves away from zero: 337.5 gives 338 and -2.5 gives -3.
Integer Whole(double value) { return static_cast<Integer>(std::lround(value)); }

// What Cancel puts back.
struct TClipArtInfo {
  double X = 0, Y = 0, Rotation = 0, Alpha = 1, ScaleX = 1, ScaleY = 1;
  WideString File;
};

// The getters' results are not looked at: where one leaves its output alone, the default from
// TClipArtInfo stands, such as scale 1 and alpha 1.
TClipArtInfo ReadInfo(IFlashClipArt* element) {
  TClipArtInfo info;
  element->GetX(&info.X);
  element->GetY(&info.Y);
  element->GetScaleX(&info.ScaleX);
  element->GetScaleY(&info.ScaleY);
  element->GetRotation(&info.Rotation);
  element->GetAlpha(&info.Alpha);
  element->GetFile(&info.File);
  return info;
}

// Covers the same fields as ReadInfo, so a field added to TClipArtInfo needs a line in both.
void WriteInfo(IFlashClipArt* element, const TClipArtInfo& info) {
  element->SetX(info.X);
  element->SetY(info.Y);
  element->SetScaleX(info.ScaleX);
  element->SetScaleY(info.ScaleY);
  element->SetRotation(info.Rotation);
  element->SetAlpha(info.Alpha);
  // Loading the file again only when it changed: a reload of the same
  // file is what the element has already.
  WideString file;
  element->GetFile(&file);
  if (file != info.File) element->SetFileName(info.File);
}

}  // namespace

// ---- The dialog ---------------------------------------------------------------------------------------

TfrmClipArtEdit::TfrmClipArtEdit(TComponent* Owner, IFlashClipArt* Element, Integer AspectCode,
                                 const UnicodeString& BackgroundFile)
    : TSkinForm(Owner), element_(Element), aspect_(AspectCode) {
  // A missing background is no error: backgroundFile_ stays empty and the dialog opens without it.
  if (!BackgroundFile.empty() && WideFileExists(BackgroundFile)) backgroundFile_ = BackgroundFile;
}

TfrmClipArtEdit* TfrmClipArtEdit::Create(TComponent* Owner, IFlashClipArt* Element, Integer AspectCode,
                                         const UnicodeString& BackgroundFile) {
  // The unique_ptr frees the half-built form when a step below throws.
  std::unique_ptr<TfrmClipArtEdit> form(new TfrmClipArtEdit(Owner, Element, AspectCode, BackgroundFile));
  form->AfterConstruction();
  // Uses SWFClipArt and both buttons without a null check, so they must be filled by now. It also
  // sets the stage size that SendPlacement reports, so it comes before the movie loads.
  form->LayoutForAspect();
  const UnicodeString movie = ComMgrProgramFolder() + kMovieFile;
  if (!WideFileExists(movie)) throw EPlayerNotFound(GetLangString(u"INF_PlayerNotFound"));
  // Set before LoadMovie: SendPlacement returns without an answer while editor_ is null, and the
  // movie's request would be lost.
  form->editor_ = std::make_unique<TElementEditor>(form->SWFClipArt);
  // The movie asks for the placement while it loads.
  form->editor_->LoadMovie(movie);
  return form.release();
}

TfrmClipArtEdit::~TfrmClipArtEdit() {
  // The movie goes while its host is still there.
  editor_.reset();
  if (SWFClipArt) SWFClipArt->OnFlashCall = nullptr;
}

void TfrmClipArtEdit::LayoutForAspect() {
  const bool wide = IsWideAspectCode(aspect_);
  // At 96 pixels per inch a wide window gets 0.96 x 638 = 612.48, so 612, and a narrow one 0.96 x
  // 476 = 456.96, so 457.
  SetWidth(Whole(PixelsPerInch() / 100.0 * (wide ? kWideWidth : kNarrowWidth)));
  const TSize ratio = AspectRatioOfCode(aspect_);
  // Read after SetWidth, since it follows from the new width. A client 600 wide at 16:9 gives a
  // movie 600 x 9 / 16 = 337.5, rounded to 338, and a window 338 + 72 = 410 high.
  const int movieWidth = ClientWidth();
  const int movieHeight = Whole(double(movieWidth) * ratio.cy / ratio.cx);
  SWFClipArt->SetBounds(0, 0, movieWidth, movieHeight);
  SetHeight(movieHeight + kHeightOverMovie);
  // OK and Cancel right-aligned, centred in the band under the movie.
  const int band = ClientHeight() - movieHeight;
  const int top = movieHeight + (band - btnOK->Height()) / 2;
  // Cancel is placed first because OK takes its position from Cancel's left edge.
  btnCancel->SetBounds(ClientWidth() - kButtonGap - btnCancel->Width(), top, btnCancel->Width(), btnCancel->Height());
  btnOK->SetBounds(btnCancel->Left() - kButtonGap - btnOK->Width(), top, btnOK->Width(), btnOK->Height());
}

void TfrmClipArtEdit::SkinFormCreate(TObject*) { TranslateForm(this); }

void TfrmClipArtEdit::SkinFormKeyDown(TObject*, Word& Key, TShiftState) {
  if (Key != VK_ESCAPE) return;
  Key = 0;  // the Cancel button does not take it as well
  SetModalResult(mrCancel);
}

void TfrmClipArtEdit::btnOKClick(TObject*) { SetModalResult(mrOk); }
void TfrmClipArtEdit::btnCancelClick(TObject*) { SetModalResult(mrCancel); }

// ---- The movie's requests -----------------------------------------------------------------------------

void TfrmClipArtEdit::SWFClipArtFlashCall(TObject*, const UnicodeString& Request) {
  const TParamGetter request(Request, TFlashParamMode::Strings);
  const UnicodeString name = request.GetFunctionName();
  if (SameText(name, u"editInitComlement")) SendPlacement();
  else if (SameText(name, u"OnClipArtChange")) StorePlacement(request);
}

void TfrmClipArtEdit::SendPlacement() {
  if (!element_ || !editor_) return;
  const TClipArtInfo now = ReadInfo(element_.Get());
  TEditDataValues values;
  values.File = now.File;
  // From the 800 x 600 space to stage pixels: x 400 on a stage 612 wide becomes 400 x 612 / 800 =
  // 306. The inner rounding comes first, so the movie starts from a whole position like those
  // StorePlacement writes.
  values.X = Whole(Whole(now.X) * double(SWFClipArt->Width()) / kSpaceWidth);
  values.Y = Whole(Whole(now.Y) * double(SWFClipArt->Height()) / kSpaceHeight);
  values.ScaleX = now.ScaleX;
  values.ScaleY = now.ScaleY;
  values.Rotation = Whole(now.Rotation);
  values.Alpha = now.Alpha;
  values.BackgroundFile = backgroundFile_;
  values.StageWidth = SWFClipArt->Width();
  values.StageHeight = SWFClipArt->Height();
  editor_->SendEditData(values);
}

void TfrmClipArtEdit::StorePlacement(const TParamGetter& Request) {
  if (!element_) return;
  // All six values are read before the first setter runs, so a bad one cannot leave the element
  // half changed. Parameters count from 1 and v from 0: parameter 5 is v[4], the rotation.
  double v[6] = {};
  for (Integer i = 0; i < 6; ++i)
    if (!ReadMovieNumber(Request.GetParam(i + 1), v[i])) {
      LogDebug(u"ClipArtEdit: OnClipArtChange value " + IntToStr(i + 1) + u" is not a number (\"" +
               Request.GetParam(i + 1) + u"\"); the placement is kept");
      return;
    }
  // In the element's space as they arrive.
  element_->SetX(Whole(v[0]));
  element_->SetY(Whole(v[1]));
  element_->SetScaleX(v[2]);
  element_->SetScaleY(v[3]);
  element_->SetRotation(Whole(v[4]));
  element_->SetAlpha(v[5]);
}

// ---- Entry points -------------------------------------------------------------------------------------

namespace cliparteditor {

bool ShowClipArtEditor(IFlashClipArt* Element, Integer AspectCode, const UnicodeString&,
                       const UnicodeString& BackgroundFile) {
  if (!Element) return false;
  // Taken before the form exists, because the movie's reports change the element while the dialog
  // is still open.
  const TClipArtInfo saved = ReadInfo(Element);
  std::unique_ptr<TfrmClipArtEdit> form;
  try {
    form.reset(TfrmClipArtEdit::Create(nullptr, Element, AspectCode, BackgroundFile));
  } catch (const EPlayerNotFound& e) {
    LogInfo(u"ClipArtEdit: " + ComMgrProgramFolder() + kMovieFile + u" is missing");
    ShowSkinMsgBox(e.Message(), int(TMsgBoxKind::Error));
    return false;
  }
  const bool ok = form->ShowModal() == mrOk;
  if (!ok) WriteInfo(Element, saved);
  return ok;
}

void ResetClipArtElement(IFlashClipArt* Element) {
  if (!Element) return;
  Element->SetX(400);
  Element->SetY(300);
  Element->SetScaleX(1.0);
  Element->SetScaleY(1.0);
  Element->SetRotation(0);
  Element->SetAlpha(1.0);
}

}  // namespace cliparteditor

void RegisterClipArtEditor() {
  SetShowClipArtEditorProc(&cliparteditor::ShowClipArtEditor);
  SetResetClipArtElementProc(&cliparteditor::ResetClipArtElement);
}
