// The intro and credit title editor (lumivo_demo --page introcredit,
// introcreditpicture, introcreditcolour): the dialog's controls in the page
// over a sample slideshow whose intro uses a template, whose intro lies on
// a meadow picture, or whose credit lies on a colour. The dialog itself
// stays hidden; its controls are shown in the page, its movies stopped at a
// moment of the title for a screenshot.
#include <filesystem>
#include <memory>

#include "editors/IntroCreditEditor.h"
#include "editors/TitleEditors.h"
#include "demo/DemoSections.h"
#include "core/ComMgr.h"
#include "model/NVProject.h"
#include "model/NVTimelineService.h"

namespace {

constexpr int kWidth = 760 + 16, kHeight = 540 + 32;

enum class TSample { Template, Picture, Color };

// A title on slideshow 0 of the page's sample project.
bool AddTitle(TNVProjDoc& doc, const std::filesystem::path& folder, TSample sample) {
  TComPtr<ITimeline> show;
  if (doc.GetSlideshowCount() == 0 && !doc.AddSlideshow(show)) return false;
  show = doc.GetSlideshow(0);
  doc.SetCurrentSlideshowIndex(0);
  TComPtr<IIntroCredit> title;
  TComPtr<ISubtitle> text;
  if (!show || !CreateIntroCredit(title) || !CreateSubtitle(text, false)) return false;
  text->SetAlignment(1);
  text->SetPosition(2, 150, 250);
  text->SetFontName(u"DejaVu Sans");
  text->SetFontSize(36);
  text->SetFontStyle(1);
  text->SetFontColor(0xFFFFFFFF);
  text->SetShadow(WordTrue);
  text->SetShadowColor(0xFF000000);
  text->SetHalation(WordFalse);
  title->SetCaption(text.Get());
  switch (sample) {
    case TSample::Template:
      text->SetText(u"Our Summer");
      title->SetBackgroundKind(bkTemplate);
      title->SetFile(ComMgrProgramFolder() + u"Resource/IntroCredit/TitleFade.swf");
      break;
    case TSample::Picture: {
      const UnicodeString meadow = UTF8ToString((folder / "meadow2.png").string());
      if (!DrawDemoMeadow(meadow, 2)) return false;
      text->SetText(u"Meadow Days");
      title->SetBackgroundKind(bkPicture);
      title->SetFile(meadow);
      break;
    }
    case TSample::Color:
      text->SetText(u"Thanks for watching");
      title->SetBackgroundKind(bkColor);
      title->SetBackgroundColor(0xFF2E5E8C);
      break;
  }
  title.As<ITimelineObj>()->SetTimes(0, 80000000);
  return SUCCEEDED(sample == TSample::Color ? show->SetCredit(title.Get()) : show->SetIntro(title.Get()));
}

struct TPage {
  std::unique_ptr<TNVTimelineService> Service;
  TfrmIntroCredit* Editor = nullptr;
};

TPage& PageOf(TSample sample) {
  static TPage pages[3];
  return pages[static_cast<int>(sample)];
}

void Build(TWinControl* host, TSample sample, const char* scratch) {
  RegisterTitleEditors();
  TNVProjDoc* doc = DemoSampleProject(scratch, pmAdvanced, [sample](TNVProjDoc& d, const std::filesystem::path& f) {
    return AddTitle(d, f, sample);
  });
  if (!doc) return;
  TPage& page = PageOf(sample);
  page.Service = std::make_unique<TNVTimelineService>(nullptr);
  page.Service->SetDocument(doc);
  AddDemoTitle(host, u"lblDemoIntroCredit");
  page.Editor = CreateSkinned<TfrmIntroCredit>(host->Owner());
  page.Editor->SetName(u"frmDemoIntroCredit");
  page.Editor->Init(page.Service.get(), 3, sample != TSample::Color, -1);
  // The dialog's controls, in the page below the title.
  while (page.Editor->ControlCount() > 0) {
    TControl* control = page.Editor->Controls(0);
    control->SetParent(host);
    control->SetBounds(control->Left() + 8, control->Top() + 24, control->Width(), control->Height());
  }
  page.Editor->SkinFormShow(nullptr);
}

// The title's text shown: the template's text has faded in by 2 s.
void Shown(TSample sample) {
  TfrmIntroCredit* editor = PageOf(sample).Editor;
  if (!editor) return;
  WaitForDemoThumbs(editor->pvIntroCredit);
  for (TShockwaveFlashEx* movie : {editor->IntroEditor, editor->CreditEditor}) {
    if (!movie->LoadedMovie()) continue;
    movie->Stop();
    movie->LoadedMovie()->SetTime(2.0);
    movie->Invalidate();
  }
}

const bool kRegistered =
    RegisterDemoSection({"introcredit", 10, kWidth, kHeight,
                         [](TWinControl* host) { Build(host, TSample::Template, "lumivo-demo-introcredit"); },
                         [](TWinControl*) { Shown(TSample::Template); }}) &&
    RegisterDemoSection({"introcreditpicture", 10, kWidth, kHeight,
                         [](TWinControl* host) { Build(host, TSample::Picture, "lumivo-demo-introcreditpicture"); },
                         [](TWinControl*) { Shown(TSample::Picture); }}) &&
    RegisterDemoSection({"introcreditcolour", 10, kWidth, kHeight,
                         [](TWinControl* host) { Build(host, TSample::Color, "lumivo-demo-introcreditcolour"); },
                         [](TWinControl*) { Shown(TSample::Color); }});

}  // namespace
