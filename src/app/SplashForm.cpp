/*
 * Puts up the splash window and keeps its texts in the current language. CreateWithMode makes the
 * form and lays it out, showing it fills in the texts, and a language change fills them again and
 * reapplies the skin. A click or Esc hands over to CloseSplash.
 */
#include "app/SplashForm.h"

#include <memory>

#include "LumivoVersion.h"
#include "app/ProgramMain.h"
#include "core/AppMessages.h"
#include "core/MultiLang.h"
#include "platform/rtl/TypInfo.h"
#include "platform/rtl/SysUtils.h"

LUMIVO_PUBLISHED(TSplashForm) {
  p.Field(u"lblVersion", &TSplashForm::lblVersion)
   .Field(u"lblWarning", &TSplashForm::lblWarning)
   .Field(u"lblWeb", &TSplashForm::lblWeb)
   .Field(u"lblNotice", &TSplashForm::lblNotice)
   .Method(u"SkinFormShow", &TSplashForm::SkinFormShow)
   .Method(u"SkinFormClick", &TSplashForm::SkinFormClick)
   .Method(u"SkinFormKeyDown", &TSplashForm::SkinFormKeyDown);
}

LUMIVO_MESSAGE_MAP(TSplashForm) { m.On(WM_LANGUAGECHANGED, &TSplashForm::WMLanguageChanged); }

namespace {
const TClassRegistration registration{TSplashForm::StaticClass()};
}

TSplashForm::TSplashForm(TComponent* owner) : TSkinForm(owner) {}

TSplashForm* TSplashForm::CreateWithMode(TComponent* owner, Integer mode) {
  std::unique_ptr<TSplashForm> form(new TSplashForm(owner));
  form->mode_ = mode;
  // Runs after mode_ is set and before the labels are used. Until release, the unique_ptr frees
  // the form if a step throws.
  form->AfterConstruction();
  if (mode == 1) form->lblWeb->SetVisible(false);
  // The notice is centred; the link lines up with it.
  form->lblWarning->SetLeft((form->ClientWidth() - form->lblWarning->Width()) / 2);
  form->lblWeb->SetLeft(form->lblWarning->Left());
  return form.release();
}

void TSplashForm::Translate() {
  TranslateForm(this);
  const UnicodeString version = Format(u"%d.%d.%d", {LUMIVO_VERSION_MAJOR, LUMIVO_VERSION_MINOR, LUMIVO_VERSION_PATCH});
  // Formats from the language string, not the label's caption, so it can run again after each
  // language change.
  lblVersion->SetCaption(Format(GetLangString(u"SplashForm.Version"), {version}));
}

void TSplashForm::SkinFormShow(TObject*) { Translate(); }

void TSplashForm::WMLanguageChanged(TMessage& message) {
  Translate();
  SetSkinName(u"SplashAdvanced");
  message.Result = 1;
}

void TSplashForm::SkinFormClick(TObject*) { CloseSplash(); }

void TSplashForm::SkinFormKeyDown(TObject*, Word& key, TShiftState) {
  if (key == VK_ESCAPE) {
    key = 0;
    CloseSplash();
  }
}
