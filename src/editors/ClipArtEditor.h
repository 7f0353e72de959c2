#pragma once
// The clip-art placement editor (TfrmClipArtEdit, design
// data/xforms/TfrmClipArtEdit.xfm): the user moves, scales, turns and fades
// one clip-art element over a picture of the frame it is shown in. The
// dialog hosts the clip-art movie (ClipArtEdit.swf in the program folder)
// and drives it through a TElementEditor (ElementEditor.h).
//
// Concepts.
// - Placement: x and y in the element's 800 x 600 space (whole numbers),
//   scale x and y, rotation (whole degrees) and alpha. The movie gets x and
//   y in stage pixels and reports every change in the 800 x 600 space with
//   "OnClipArtChange"; each report is written into the element at once. A
//   report whose six values do not all read as numbers changes nothing.
// - Size: 16:9 for every aspect code but 2 (EditorAspect.h). The window is
//   the form's pixels per inch / 100 x 638 wide at 16:9, x 476 at 4:3; the
//   movie fills the client width at the movie's proportions, and the window
//   is 72 pixels higher than the movie.
// - ShowClipArtEditor keeps the placement and the file the element had and
//   puts them back on every close but OK (Cancel, Esc, the close box).
//
// Threads and lifetimes: main thread only. The dialog lives for one
// ShowClipArtEditor call and holds a reference to the element for its
// lifetime.
#include <memory>

#include "controls/forms/SkinForm.h"
#include "companions/include/AVElement_TLB.h"
#include "platform/com/ComBase.h"

class TElementEditor;
class TKXButton;
class TShockwaveFlashEx;

// The clip-art movie is missing; the message is "Player not found".
class EPlayerNotFound : public Exception {
public:
  using Exception::Exception;
  const char* ClassName() const override { return "EPlayerNotFound"; }
};

class TfrmClipArtEdit : public TSkinForm {
  LUMIVO_CLASS(TfrmClipArtEdit, TSkinForm)

public:
  // Completed (design, skin, SkinFormCreate) at the size of the aspect,
  // with the movie loaded; the caller frees it. BackgroundFile is kept only
  // when it names an existing file. Raises EPlayerNotFound (the dialog is
  // freed again) when ClipArtEdit.swf is not in the program folder.
  static TfrmClipArtEdit* Create(TComponent* Owner, IFlashClipArt* Element, Integer AspectCode,
                                 const UnicodeString& BackgroundFile);
  ~TfrmClipArtEdit() override;

  IFlashClipArt* Element() const { return element_.Get(); }
  Integer AspectCode() const { return aspect_; }
  const UnicodeString& BackgroundFile() const { return backgroundFile_; }

  // ---- Handlers ----
  void SkinFormCreate(TObject* Sender);
  void SkinFormKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void btnOKClick(TObject* Sender);
  void btnCancelClick(TObject* Sender);
  void SWFClipArtFlashCall(TObject* Sender, const UnicodeString& Request);

  TShockwaveFlashEx* SWFClipArt = nullptr;
  TKXButton* btnOK = nullptr;
  TKXButton* btnCancel = nullptr;

protected:
  TfrmClipArtEdit(TComponent* Owner, IFlashClipArt* Element, Integer AspectCode,
                  const UnicodeString& BackgroundFile);

private:
  // Sizes the window and the movie for the aspect.
  void LayoutForAspect();
  void SendPlacement();
  void StorePlacement(const class TParamGetter& Request);

  TComPtr<IFlashClipArt> element_;
  Integer aspect_ = 3;
  UnicodeString backgroundFile_;
  std::unique_ptr<TElementEditor> editor_;
};

// Reach of the editor's own entry points (the resource layer's
// ShowClipArtEditor and ResetClipArtElement dispatch to them once
// RegisterClipArtEditor ran).
namespace cliparteditor {

// Runs the dialog on Element over BackgroundFile; true when it closed with
// OK. Any other close puts back the placement and the file the element had.
// ClipArtFile is not used: the movie shows the element's own file. A
// missing movie shows "Player not found" and answers false, the element
// untouched.
bool ShowClipArtEditor(IFlashClipArt* Element, Integer AspectCode, const UnicodeString& ClipArtFile,
                       const UnicodeString& BackgroundFile);
// The default placement: centred (400, 300), scale 1 both ways, no turn,
// opaque; the file is kept. Nothing for nil.
void ResetClipArtElement(IFlashClipArt* Element);

}  // namespace cliparteditor

// Installs the two (at start-up, through RegisterTitleEditors).
void RegisterClipArtEditor();
