#pragma once
// The program's message box: every message, question and error shown in
// the program's own look goes through one modal skinned form with a text,
// an icon and the buttons of its kind. Results are the dialog-result
// numbers of the platform: 1 OK, 2 Cancel, 6 Yes, 7 No.
//
// Kinds: 0 information (OK), 1 question (Yes, No), 2 OK and Cancel,
// 3 question with cancel (Yes, No, Cancel), 4 error (OK), 5 success (OK);
// other kinds keep the design and answer 1.
//
// The text: the label keeps the design's size for short texts; a longer
// one widens the box (and the label) up to a comfortable line length, then
// lengthens it, never past the screen's work area. Lines wrap at blanks, and
// a word wider than the line (a path) after its folder separators.
//
// One box per call, made, shown modally and freed inside it. Main thread
// only. The unit sits in the controls library beside the skinned form it
// is made of.
#include "controls/KXButton.h"
#include "controls/KXExtCtrls.h"
#include "controls/forms/SkinForm.h"

// The box's kinds as callers pass them.
enum class TMsgBoxKind { Information = 0, Question = 1, OkCancel = 2, QuestionCancel = 3, Error = 4, Success = 5 };

class TGenerateMsgboxForm : public TSkinForm {
  LUMIVO_CLASS(TGenerateMsgboxForm, TSkinForm)

public:
  // The design is read by AfterConstruction (CreateSkinned).
  explicit TGenerateMsgboxForm(TComponent* owner);

  // Shows and hides the buttons and picks the icon for the kind (a number
  // outside the kinds keeps the design).
  void LayoutForKind(int kind);
  // Puts text into the label and sizes the box for it (see above).
  void SetText(const UnicodeString& text);

  // Components of the design.
  TKXLabel* edt1 = nullptr;
  TKXSkinImage* img1 = nullptr;
  TKXButton* btnOk2 = nullptr;
  TKXButton* btnYes1 = nullptr;
  TKXButton* btnBtnNo1 = nullptr;
  TKXButton* btnYes2 = nullptr;
  TKXButton* btnNo2 = nullptr;
  TKXButton* btnCancel2 = nullptr;

  // Handlers the design binds by name. Creation translates the form and
  // gives it the program's title; a button stores its result and closes the
  // box with OK; Escape closes it without a button result.
  void SkinFormCreate(TObject* sender);
  void SkinFormKeyDown(TObject* sender, Word& key, TShiftState shift);
  void btnYes1KeyDown(TObject* sender, Word& key, TShiftState shift);
  void btnOk2Click(TObject* sender);
  void btnYes1Click(TObject* sender);
  void btnBtnNo1Click(TObject* sender);
  void btnYes2Click(TObject* sender);
  void btnNo2Click(TObject* sender);
  void btnCancel2Click(TObject* sender);

private:
  void ButtonResult(int result);
  void CloseOnEscape(Word& key);
};

// What a box's default answer does. A box that asks (question, OK and
// Cancel) takes no key or click pressed before it was drawn on the screen
// (TCustomForm::ModalInput); one whose Yes erases, deletes or overwrites
// takes none in its first moment on the screen either (kDestructiveQuietMs,
// TCustomForm::ModalQuietTime): a press meant for what was there before does
// not answer it unread. A box that only tells takes what was typed ahead.
enum class TMsgBoxAnswer { Harmless, Destroys };
constexpr UINT kDestructiveQuietMs = 300;

// The box over the screen's active form when it is shown (none otherwise).
int ShowSkinMsgBox(const UnicodeString& text, int kind, TMsgBoxAnswer answer = TMsgBoxAnswer::Harmless);
// The box owned by owner (nil: none), its text and kind; the answer.
int ShowSkinMsgBoxOn(TComponent* owner, const UnicodeString& text, int kind,
                     TMsgBoxAnswer answer = TMsgBoxAnswer::Harmless);
// An exception the program did not expect, told in the box (kind error) with
// the language file's "INF_UnexpectedError" around its message, and logged.
// The application's exception presenter (TApplication::SetExceptionPresenter).
void ShowExceptionMsgBox(const Exception& e);
