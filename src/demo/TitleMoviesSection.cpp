// The title editors' movies (lumivo_demo --page titlemovies): a glowing,
// shadowed caption over a meadow photo caught in its entrance; a turned,
// faded clip art; an intro on a template. Each movie is fed the document its
// editor sends. For a screenshot the movies are stopped at a moment of
// their effects.
#include <filesystem>

#include "controls/ShockwaveEx.h"
#include "editors/FlashBridge.h"
#include "editors/TitleEditors.h"
#include "demo/DemoSections.h"
#include "core/ComMgr.h"
#include "model/FlashTextEffect.h"
#include "model/NVProject.h"

namespace {

constexpr int kMovieWidth = 320, kMovieHeight = 180;

std::filesystem::path ScratchFolder() {
  return DemoScratch("lumivo-demo-titlemovies");
}

UnicodeString Meadow(int index) {
  const UnicodeString path =
      UTF8ToString((ScratchFolder() / ("meadow" + std::to_string(index) + ".png")).string());
  DrawDemoMeadow(path, index);
  return path;
}

void Send(TShockwaveFlashEx* movie, const UnicodeString& function, const UnicodeString& document) {
  TParamBuilder request(function);
  if (!document.empty()) request.AddParam(TFlashParamKind::String, document);
  movie->CallFunction(request.GetInvokeXml());
}

TShockwaveFlashEx* AddMovie(TWinControl* host, const UnicodeString& name, const UnicodeString& label, int x,
                            const UnicodeString& base, const UnicodeString& file) {
  AddDemoLabel(host, label, x, 0, kMovieWidth, 18);
  auto* movie = new TShockwaveFlashEx(host->Owner());
  movie->SetName(name);
  movie->SetParent(host);
  movie->SetBounds(x, 22, kMovieWidth, kMovieHeight);
  movie->SetBase(ComMgrProgramFolder() + base);
  movie->SetMovie(file);
  return movie;
}

UnicodeString EffectXml(const UnicodeString& name) {
  TFlashTextEffect effects;
  for (Integer i = 0; i < effects.GetCount(); ++i)
    if (effects.GetEffectName(i) == name) return effects.GetEffectXml(i);
  return {};
}

void Build(TWinControl* host) {
  RegisterTitleEditors();
  InitComMgr();  // the elements come from the project modules
  const int gap = (host->ClientWidth() - 3 * kMovieWidth) / 2;

  // A caption at 16:9 over a photo, with shadow and glow, sliding up.
  auto* caption = AddMovie(host, u"flsCaptionMovie", u"lblCaptionMovie", 0, u"Resource/FlashInterface/",
                           u"SubTitleEdit.swf");
  TComPtr<ISubtitle> text;
  if (CreateSubtitle(text, false)) {
    text->SetText(u"Summer at the lake");
    text->SetPosition(3, 190, 300);
    text->SetFontName(u"DejaVu Serif");
    text->SetFontSize(40);
    text->SetFontStyle(1);
    text->SetFontColor(0xFFFFF2C0);
    text->SetShadow(WordTrue);
    text->SetShadowOpacity(85);
    text->SetShadowBlur(4);
    text->SetShadowDistance(5);
    text->SetDisplayFlag(WordTrue);
    text->SetHalationColor(0xFFC04020);
    text->SetDisplayValue(3);
    text->SetEffect(EffectXml(u"SlideUp"));
    text->SetEditorPicture(Meadow(1));
    text.As<ITimelineObj>()->SetTimes(0, 40000000);
    WideString item;
    text->GetPlayItemXml(3, kMovieWidth, kMovieHeight, 0, WordTrue, &item);
    Send(caption, u"setEditData", u"<playData version=\"KVR_6.0\">" + item + u"</playData>");
  }

  // A sticker turned and faded over another photo.
  auto* clipArt = AddMovie(host, u"flsClipArtMovie", u"lblClipArtMovie", kMovieWidth + gap, u"", u"ClipArtEdit.swf");
  const UnicodeString sticker = ComMgrProgramFolder() + u"Resource/ClipArt/Festival/Balloon.png";
  Send(clipArt, u"setEditData",
       u"<edit><viewItem url=\"" + EscapeXmlText(sticker, true) +
           u"\" x=\"200\" y=\"85\" scaleX=\"1.4000000000\" scaleY=\"1.4000000000\" alpha=\"0.6500000000\""
           u" rotation=\"25\" bgURL=\"" +
           EscapeXmlText(Meadow(4), true) + u"\" stageWidth=\"" + IntToStr(kMovieWidth) + u"\" stageHeight=\"" +
           IntToStr(kMovieHeight) + u"\"/></edit>");

  // An intro on a template.
  auto* title = AddMovie(host, u"flsTitleMovie", u"lblTitleMovie", 2 * (kMovieWidth + gap),
                         u"Resource/FlashInterface/", u"IntroCreditEditor.swf");
  TComPtr<IIntroCredit> intro;
  TComPtr<ISubtitle> introText;
  if (CreateIntroCredit(intro) && CreateSubtitle(introText, false)) {
    introText->SetText(u"Our Summer");
    introText->SetAlignment(1);
    intro->SetCaption(introText.Get());
    intro->SetBackgroundKind(bkTemplate);
    intro->SetFile(ComMgrProgramFolder() + u"Resource/IntroCredit/TitleFade.swf");
    WideString xml;
    intro->GetEditXml(kMovieWidth, kMovieHeight, &xml);
    Send(title, u"setEditData", xml);
  }
  Send(caption, u"startEffect", {});
}

// The picture holds the caption mid-entrance and the intro's text shown.
void Shown(TWinControl* host) {
  const std::pair<const char16_t*, double> moments[] = {{u"flsCaptionMovie", 0.5}, {u"flsTitleMovie", 2.0}};
  for (const auto& [name, seconds] : moments) {
    auto* movie = static_cast<TShockwaveFlashEx*>(host->Owner()->FindComponent(name));
    if (!movie || !movie->LoadedMovie()) continue;
    movie->Stop();
    movie->LoadedMovie()->SetTime(seconds);
    movie->Invalidate();
  }
}

const bool kRegistered = RegisterDemoSection({"titlemovies", 10, 992, 206, &Build, &Shown});

}  // namespace
