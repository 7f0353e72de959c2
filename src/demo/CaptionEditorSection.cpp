// The caption editor page (lumivo_demo --page captioneditor): a button that
// opens the subtitle-track dialog on a caption over a meadow photo (the
// glowing, shadowed caption of a photo, sliding up), and the Edit DVD Menu
// dialog's Text tab on a menu page's two labels. For the screenshot the
// dialog opens beside the page with the caption caught in its entrance.
#include <filesystem>

#include "controls/KXButton.h"
#include "controls/KXPageControl.h"
#include "controls/lists/KXPhotoView.h"
#include "controls/ShockwaveEx.h"
#include "menudesign/DVDMenuProperty.h"
#include "menudesign/EditDVDMenuForm.h"
#include "editors/SubtitleEditor.h"
#include "editors/TitleEditors.h"
#include "resources/ResourceEditors.h"
#include "demo/DemoSections.h"
#include "core/ComMgr.h"
#include "platform/vcl/Forms.h"
#include "model/FlashTextEffect.h"
#include "model/NVProject.h"

namespace {

constexpr int kWidth = 560;
constexpr Integer kAspect = 3;

std::filesystem::path ScratchFolder() {
  return DemoScratch("lumivo-demo-captioneditor");
}

UnicodeString Meadow(int index) {
  const UnicodeString path = UTF8ToString((ScratchFolder() / ("meadow" + std::to_string(index) + ".png")).string());
  DrawDemoMeadow(path, index);
  return path;
}

UnicodeString EffectXml(const UnicodeString& name) {
  TFlashTextEffect effects;
  for (Integer i = 0; i < effects.GetCount(); ++i)
    if (effects.GetEffectName(i) == name) return effects.GetEffectXml(i);
  return {};
}

// A caption as a user styles one: a serif face with a shadow and a glow,
// sliding up over the photo at the play-head.
TComPtr<ISubtitle> StyledCaption() {
  static TComPtr<ISubtitle> caption;
  if (caption || !CreateSubtitle(caption, false)) return caption;
  caption->SetText(u"Summer at the lake");
  caption->SetPosition(kAspect, 110, 300);
  caption->SetAlignment(1);
  caption->SetFontName(u"DejaVu Serif");
  caption->SetFontSize(36);
  caption->SetFontStyle(1);
  caption->SetFontColor(0xFFFFF2C0);
  caption->SetShadow(WordTrue);
  caption->SetShadowOpacity(85);
  caption->SetShadowBlur(4);
  caption->SetShadowDistance(5);
  caption->SetDisplayFlag(WordTrue);
  caption->SetHalationColor(0xFFFF7A20);
  caption->SetDisplayValue(6);
  caption->SetEffect(EffectXml(u"SlideUp"));
  caption->SetEditorPicture(Meadow(1));
  caption.As<ITimelineObj>()->SetTimes(0, 40000000);
  return caption;
}

void BuildDialogButton(TWinControl* host) {
  InitComMgr();  // the captions come from the project modules
  RegisterTitleEditors();
  AddDemoTitle(host, u"lblDemoCaptionEditor");
  auto* button = new TKXButton(host->Owner());
  button->SetName(u"btnDemoEditSubtitle");
  button->SetParent(host);
  button->SetBounds(8, 28, 160, 28);
  button->OnClick = [host](TObject*) {
    if (const TComPtr<ISubtitle> caption = StyledCaption()) ShowTrackSubtitleEditor(host->Owner(), caption.Get(), kAspect);
  };
}

// The dialog beside the page, the caption half-way into its entrance.
void ShownDialog(TWinControl* host) {
  auto* page = dynamic_cast<TCustomForm*>(host->Owner());
  const TComPtr<ISubtitle> caption = StyledCaption();
  if (!page || !caption) return;
  auto* dialog = CreateSkinned<TTrackSubtitleEditor>(page);
  dialog->Init(caption.Get(), kAspect);
  PlaceDemoDialog(page, dialog, page->ClientWidth() + 16, 0);
  dialog->Show();
  Application->ProcessMessages();
  if (TSubtitleEditorFrame* frame = dialog->Frame()) {
    WaitForDemoThumbs(frame->pvEffect);
    frame->btnPlayClick(nullptr);
    if (TFlashMovie* movie = frame->swfSubtitle->LoadedMovie()) {
      frame->swfSubtitle->Stop();
      movie->SetTime(0.6);
      frame->swfSubtitle->Invalidate();
    }
  }
  Application->ProcessMessages();
}

// ---- The Text tab ------------------------------------------------------------------------------

TComPtr<ISubtitle> MenuLabel(const UnicodeString& text, Integer kind, float x, float y, Integer size) {
  TComPtr<IMenuText> made;
  if (!CreateMenuText(made)) return nullptr;
  made->SetTextKind(kind);
  TComPtr<ISubtitle> label = made.As<ISubtitle>();
  label->SetText(text);
  label->SetPosition(kAspect, x, y);
  label->SetFontName(u"DejaVu Sans");
  label->SetFontSize(size);
  label->SetFontColor(0xFFFFFFFF);
  label->SetShadow(WordTrue);
  label->SetShadowDistance(3);
  label->SetEditorPicture(Meadow(2));
  return label;
}

void BuildTextTab(TWinControl* host) {
  InitComMgr();
  RegisterTitleEditors();
  AddDemoTitle(host, u"lblDemoMenuTextTab");
  static TDVDMenuPagePropertyList pages;
  if (pages.Count() == 0) {
    auto page = std::make_unique<TDVDMenuPageProperty>();
    for (const TComPtr<ISubtitle>& label :
         {MenuLabel(u"Our Summer", 1, 400, 110, 44), MenuLabel(u"Play all", 2, 400, 330, 28)})
      if (label) page->Texts.Add(label.Get());
    pages.Add(std::move(page));
  }
  static TEditDVDMenuContext context;
  context.PageProperties = &pages;
  context.PageIndex = 0;
  auto* dialog = CreateSkinned<TEditDVDMenuForm>(host->Owner());
  dialog->SetName(u"frmDemoMenuTextTab");
  dialog->SetContext(context, TEditMenuTab::Text, false);
  dialog->pcEditMenu->SetParent(host);
  dialog->pcEditMenu->SetBounds(8, 24, dialog->pcEditMenu->Width(), dialog->pcEditMenu->Height());
  dialog->ShowCurrentTab();
}

void ShownTextTab(TWinControl* host) {
  for (int i = 0; i < host->ControlCount(); ++i)
    if (auto* tabs = dynamic_cast<TKXPageControl*>(host->Controls(i)))
      if (TKXTabSheet* sheet = tabs->ActivePage(); sheet && sheet->ControlCount() > 0)
        if (auto* frame = dynamic_cast<TSubtitleEditorFrame*>(sheet->Controls(0))) WaitForDemoThumbs(frame->pvEffect);
}

const bool kDialog = RegisterDemoSection({"captioneditor", 10, kWidth, 64, &BuildDialogButton, &ShownDialog});
const bool kTextTab = RegisterDemoSection({"captioneditor", 20, kWidth, 24 + 360, &BuildTextTab, &ShownTextTab});

}  // namespace
