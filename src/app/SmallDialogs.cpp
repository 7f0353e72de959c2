#include "app/SmallDialogs.h"

#include <memory>

#include "LumivoVersion.h"
#include "app/PageLinks.h"
#include "core/MultiLang.h"
#include "platform/rtl/TypInfo.h"
#include "platform/rtl/SysUtils.h"
#include "platform/user/Windows.h"

LUMIVO_PUBLISHED(TLoseDlgForm) {
  p.Field(u"lblDescription", &TLoseDlgForm::lblDescription)
   .Field(u"meoLoseList", &TLoseDlgForm::meoLoseList)
   .Field(u"btnOk", &TLoseDlgForm::btnOk)
   .Method(u"SkinFormCreate", &TLoseDlgForm::SkinFormCreate);
}

LUMIVO_PUBLISHED(TAboutForm) {
  p.Field(u"lblVersion", &TAboutForm::lblVersion)
   .Field(u"lblDescription", &TAboutForm::lblDescription)
   .Field(u"lblCopyright", &TAboutForm::lblCopyright)
   .Field(u"lblMore", &TAboutForm::lblMore)
   .Field(u"lblHomePage", &TAboutForm::lblHomePage)
   .Field(u"lblProduct", &TAboutForm::lblProduct)
   .Method(u"SkinFormClick", &TAboutForm::SkinFormClick)
   .Method(u"SkinFormKeyDown", &TAboutForm::SkinFormKeyDown)
   .Method(u"lblHomePageClick", &TAboutForm::lblHomePageClick)
   .Method(u"lblProductClick", &TAboutForm::lblProductClick);
}

namespace {
const TClassRegistration registration{TLoseDlgForm::StaticClass(), TAboutForm::StaticClass()};
}

// ---- Missing files --------------------------------------------------------------------------------
TLoseDlgForm::TLoseDlgForm(TComponent* owner) : TSkinForm(owner) {}

void TLoseDlgForm::SkinFormCreate(TObject*) { TranslateForm(this); }

void TLoseDlgForm::SetDescription(const UnicodeString& text) {
  const int bottom = meoLoseList->Top() + meoLoseList->Height();
  lblDescription->SetAutoSize(false);
  lblDescription->SetCaption(text);
  lblDescription->SetWidth(meoLoseList->Width());
  lblDescription->SetAutoSize(true);
  const int top = lblDescription->Top() + lblDescription->Height() + 5;
  meoLoseList->SetBounds(meoLoseList->Left(), top, meoLoseList->Width(), bottom - top);
}

void TLoseDlgForm::SetList(const std::vector<UnicodeString>& files) {
  meoLoseList->Lines()->Clear();
  for (const UnicodeString& file : files) meoLoseList->Lines()->Add(file);
}

bool ShowMissingFiles(TComponent* owner, const std::vector<UnicodeString>& files, const UnicodeString& description) {
  std::unique_ptr<TLoseDlgForm> form(CreateSkinned<TLoseDlgForm>(owner));
  form->SetDescription(description);
  form->SetList(files);
  form->SetFormStyle(fsStayOnTop);
  const bool ok = form->ShowModal() == mrOk;
  if (auto* control = dynamic_cast<TWinControl*>(owner)) control->BringToFront();
  return ok;
}

// ---- About ----------------------------------------------------------------------------------------
TAboutForm::TAboutForm(TComponent* owner) : TSkinForm(owner) {}

void TAboutForm::Prepare() {
  TranslateForm(this);
  if (CurrentLanguageCode() != u"ENU") {
    lblMore->SetTop(238);
    lblHomePage->SetTop(255);
    lblProduct->SetTop(272);
  }
  const UnicodeString version =
      Format(u"%d.%d.%d", {LUMIVO_VERSION_MAJOR, LUMIVO_VERSION_MINOR, LUMIVO_VERSION_PATCH});
  lblVersion->SetCaption(Format(lblVersion->Caption(), {version}));
}

void TAboutForm::SkinFormClick(TObject*) { SetModalResult(mrOk); }

void TAboutForm::SkinFormKeyDown(TObject*, Word& key, TShiftState) {
  if (key == VK_RETURN || key == VK_ESCAPE) {
    key = 0;
    SetModalResult(mrOk);
  }
}

void TAboutForm::lblHomePageClick(TObject*) { OpenPageByKey(u"open:HomePage"); }
void TAboutForm::lblProductClick(TObject*) { OpenPageByKey(u"open:ProductPage"); }

bool ShowAbout() {
  std::unique_ptr<TAboutForm> form(CreateSkinned<TAboutForm>(Application));
  form->Prepare();
  return form->ShowModal() == mrOk;
}
