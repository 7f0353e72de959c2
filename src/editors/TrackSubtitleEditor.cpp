// The subtitle-track dialog ("Edit Subtitle") and the caption editor's
// registration with the pages that open it.
#include "controls/KXButton.h"
#include "editors/SubtitleEditor.h"
#include "resources/ResourceEditors.h"
#include "core/MultiLang.h"
#include "platform/rtl/TypInfo.h"
#include "platform/user/Windows.h"
#include "model/KVRFont.h"

LUMIVO_PUBLISHED(TTrackSubtitleEditor) {
  p.Field(u"btnOK", &TTrackSubtitleEditor::btnOK)
   .Field(u"btnCancel", &TTrackSubtitleEditor::btnCancel)
   .Method(u"SkinFormShow", &TTrackSubtitleEditor::SkinFormShow);
}

namespace {
const TClassRegistration registration{TTrackSubtitleEditor::StaticClass()};
}  // namespace

// Mode 1 lives with the menu designer's pieces (SubtitleEditorMenu.cpp).
void RegisterMenuTextTab();

TTrackSubtitleEditor::TTrackSubtitleEditor(TComponent* Owner) : TSkinForm(Owner) {}

// Must run before the dialog is shown: the first SkinFormShow builds the frame from these two
// values.
void TTrackSubtitleEditor::Init(ISubtitle* Caption, Integer AspectCode) {
  caption_ = Caption;
  aspectCode_ = AspectCode;
}

// The frame is made on the first show only, so a later show keeps the same frame and its binding
// to the caption.
void TTrackSubtitleEditor::SkinFormShow(TObject*) {
  TranslateForm(this);
  if (!frame_) {
    frame_ = CreateSubtitleEditorFrame(this, aspectCode_);
    frame_->BindCaption(caption_.Get());
  }
  // SWP_NOMOVE and SWP_NOSIZE make the zeros ignored; only the stacking order changes.
  SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

Integer RunTrackSubtitleEditor(TComponent* Page, ISubtitle* Caption, Integer AspectCode) {
  const std::unique_ptr<TTrackSubtitleEditor> dialog(CreateSkinned<TTrackSubtitleEditor>(Page));
  dialog->Init(Caption, AspectCode);
  const Integer result = dialog->ShowModal();
  // A dialog that ends without a result (mrNone) counts as Cancel. The frame undoes its edits, and
  // the caller sees mrCancel in both cases.
  if (result == mrCancel || result == mrNone) {
    if (dialog->Frame()) dialog->Frame()->RestoreFromBackup();
    return mrCancel;
  }
  // Loads the whole stored font and replaces just the effect index, so its other values are saved
  // back as they were.
  if (dialog->Frame()) {
    TKVRFont font = LoadDefaultTextFont();
    font.EffectIndex = dialog->Frame()->GetCaptionEffectIndex();
    SaveDefaultTextFont(font);
  }
  return result;
}

void RegisterCaptionEditor() {
  SetShowTrackSubtitleEditorProc(&RunTrackSubtitleEditor);
  RegisterMenuTextTab();
}
