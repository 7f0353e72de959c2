/*
 * Runs the dialog that edits a slideshow's intro and credit titles on two pages built alike. Init
 * copies the titles or creates new ones, showing the form loads the two movies and fills the
 * controls, and each user change is written to the working title and then sent to the active
 * page's movie. Nothing is sent until both movies have reported ready. The setting_ flag keeps
 * changes made by code from being handled as the user's, and loaded_ marks the end of the initial
 * fill. The caller receives the working titles after OK.
 */
#include "editors/IntroCreditEditor.h"

#include <cmath>
#include <filesystem>
#include <memory>

#include "editors/FlashBridge.h"
#include "editors/TextFontEditor.h"
#include "resources/ImportMgr.h"
#include "resources/PhotoViewResourceList.h"
#include "resources/ResMediaViewKit.h"
#include "resources/RQResource.h"
#include "resources/ResEditUtils.h"
#include "core/AppMessages.h"
#include "core/ComMgr.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "core/xml/KXxmldom.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Canvas.h"
#include "model/MediaFileProblems.h"
#include "model/NVProject.h"
#include "model/NVTimelineService.h"

// The three form events are the only methods published here. The controls get their handlers in
// BindPages, so a control that needs one must be added there as well.
LUMIVO_PUBLISHED(TfrmIntroCredit) {
  p.Field(u"pcIntroCredit", &TfrmIntroCredit::pcIntroCredit)
   .Field(u"tsIntro", &TfrmIntroCredit::tsIntro)
   .Field(u"tsCredit", &TfrmIntroCredit::tsCredit)
   .Field(u"lblTemplates", &TfrmIntroCredit::lblTemplates)
   .Field(u"pvIntroCredit", &TfrmIntroCredit::pvIntroCredit)
   .Field(u"btnOK", &TfrmIntroCredit::btnOK)
   .Field(u"btnCancel", &TfrmIntroCredit::btnCancel)
   .Field(u"cbIntro", &TfrmIntroCredit::cbIntro)
   .Field(u"imgIntroBack", &TfrmIntroCredit::imgIntroBack)
   .Field(u"imgIntroLine1", &TfrmIntroCredit::imgIntroLine1)
   .Field(u"imgIntroLine2", &TfrmIntroCredit::imgIntroLine2)
   .Field(u"IntroEditor", &TfrmIntroCredit::IntroEditor)
   .Field(u"gbIntroText", &TfrmIntroCredit::gbIntroText)
   .Field(u"mmIntroText", &TfrmIntroCredit::mmIntroText)
   .Field(u"btnIntroHAlignLeft", &TfrmIntroCredit::btnIntroHAlignLeft)
   .Field(u"btnIntroHAlignCenter", &TfrmIntroCredit::btnIntroHAlignCenter)
   .Field(u"btnIntroHAlignRight", &TfrmIntroCredit::btnIntroHAlignRight)
   .Field(u"btnIntroFont", &TfrmIntroCredit::btnIntroFont)
   .Field(u"btnIntroPlay", &TfrmIntroCredit::btnIntroPlay)
   .Field(u"lblIntroTextEffect", &TfrmIntroCredit::lblIntroTextEffect)
   .Field(u"cbbIntroTextEffect", &TfrmIntroCredit::cbbIntroTextEffect)
   .Field(u"cbIntroCustomize", &TfrmIntroCredit::cbIntroCustomize)
   .Field(u"gbIntroBackground", &TfrmIntroCredit::gbIntroBackground)
   .Field(u"rbIntroUseColor", &TfrmIntroCredit::rbIntroUseColor)
   .Field(u"clrIntro", &TfrmIntroCredit::clrIntro)
   .Field(u"rbIntroUseImage", &TfrmIntroCredit::rbIntroUseImage)
   .Field(u"edtIntroImage", &TfrmIntroCredit::edtIntroImage)
   .Field(u"lblIntroTime", &TfrmIntroCredit::lblIntroTime)
   .Field(u"edtIntroTime", &TfrmIntroCredit::edtIntroTime)
   .Field(u"cbCredit", &TfrmIntroCredit::cbCredit)
   .Field(u"imgCreditBack", &TfrmIntroCredit::imgCreditBack)
   .Field(u"imgCreditLine1", &TfrmIntroCredit::imgCreditLine1)
   .Field(u"imgCreditLine2", &TfrmIntroCredit::imgCreditLine2)
   .Field(u"CreditEditor", &TfrmIntroCredit::CreditEditor)
   .Field(u"gbCreditText", &TfrmIntroCredit::gbCreditText)
   .Field(u"mmCreditText", &TfrmIntroCredit::mmCreditText)
   .Field(u"btnCreditHAlignLeft", &TfrmIntroCredit::btnCreditHAlignLeft)
   .Field(u"btnCreditHAlignCenter", &TfrmIntroCredit::btnCreditHAlignCenter)
   .Field(u"btnCreditHAlignRight", &TfrmIntroCredit::btnCreditHAlignRight)
   .Field(u"btnCreditFont", &TfrmIntroCredit::btnCreditFont)
   .Field(u"btnCreditPlay", &TfrmIntroCredit::btnCreditPlay)
   .Field(u"lblCreditTextEffect", &TfrmIntroCredit::lblCreditTextEffect)
   .Field(u"cbbCreditTextEffect", &TfrmIntroCredit::cbbCreditTextEffect)
   .Field(u"cbCreditCustomize", &TfrmIntroCredit::cbCreditCustomize)
   .Field(u"gbCreditBackground", &TfrmIntroCredit::gbCreditBackground)
   .Field(u"rbCreditUseColor", &TfrmIntroCredit::rbCreditUseColor)
   .Field(u"clrCredit", &TfrmIntroCredit::clrCredit)
   .Field(u"rbCreditUseImage", &TfrmIntroCredit::rbCreditUseImage)
   .Field(u"edtCreditImage", &TfrmIntroCredit::edtCreditImage)
   .Field(u"lblCreditTime", &TfrmIntroCredit::lblCreditTime)
   .Field(u"edtCreditTime", &TfrmIntroCredit::edtCreditTime)
   .Method(u"SkinFormCreate", &TfrmIntroCredit::SkinFormCreate)
   .Method(u"SkinFormShow", &TfrmIntroCredit::SkinFormShow)
   .Method(u"SkinFormHide", &TfrmIntroCredit::SkinFormHide);
}

LUMIVO_MESSAGE_MAP(TfrmIntroCredit) { m.On(WM_TEXTFONT_CHANGED, &TfrmIntroCredit::WMTextFontChanged); }

namespace {

const TClassRegistration registration{TfrmIntroCredit::StaticClass()};

constexpr double kUnitsPerSecond = 10000000.0;
constexpr double kMinimumSeconds = 2.0;  // a title's duration beyond its background's own animation
constexpr double kMaximumSeconds = 100.0;
// These index pages_, titles_ and ready_ alike, and the loops over both pages count from 0 to 1 on
// that basis.
constexpr int kIntro = 0, kCredit = 1;
// The first template entry stands for no template; this one is taken when
// the titles use none and the user turns Customize off.
constexpr Integer kNoTemplate = 0, kDefaultTemplate = 2;
constexpr Integer kDefaultTextX = 190, kDefaultTextY = 200;  // in the 800 x 600 space
// The same numbering as the Align buttons: 0 left, 1 centre, 2 right.
constexpr Integer kCenter = 1;
constexpr int kTemplateThumbW = 120, kTemplateThumbH = 90;

// The divisor is a double, so fractions survive: 25,000,000 units give 2.5.
double Seconds(TMediaTime units) { return units / kUnitsPerSecond; }
// Matches the single decimal shown in the time boxes: 3.14 becomes 3.1 and 2.25 becomes 2.3.
double OneDecimal(double seconds) { return std::round(seconds * 10.0) / 10.0; }

// The memo shows line breaks as CR LF and no tabs; the title keeps LF.
UnicodeString MemoTextOf(const UnicodeString& text) {
  // CR LF is folded to LF before LF is expanded; otherwise a text that already holds CR LF would
  // end up with CR CR LF.
  UnicodeString plain = StringReplace(StringReplace(text, u"\t", u"", rfReplaceAll), u"\r\n", u"\n", rfReplaceAll);
  return StringReplace(plain, u"\n", u"\r\n", rfReplaceAll);
}
UnicodeString TitleTextOf(const UnicodeString& memo) { return StringReplace(memo, u"\r\n", u"\n", rfReplaceAll); }

TMediaTime SourceLengthOf(IIntroCredit* title) {
  // Stays 0 for a missing title, which callers treat as a background without a length of its own.
  TMediaTime length = 0;
  if (title) title->GetSourceLength(&length);
  return length;
}

void Place(TControl* control, const TRect& r) { control->SetBounds(r.Left, r.Top, r.Width(), r.Height()); }

// A path as compared with the template pictures: "." and ".." steps and
// doubled separators resolved, letters in one case. The catalogue names its
// pictures with a "./" step that a path kept elsewhere may not have.
UnicodeString ComparablePath(const UnicodeString& path) {
  // Works on the text alone, without touching the disk: "a/./b//c.png" becomes "A/B/C.PNG". An
  // empty path stays empty, so a template without a picture cannot match a real file.
  const std::filesystem::path normal = std::filesystem::path(UTF8Encode(path).c_str()).lexically_normal();
  return UpperCase(UTF8ToString(normal.string()));
}

}  // namespace

// ---- The preview's place --------------------------------------------------------------------------

TPreviewFit FitTitlePreview(const TRect& Picture, Integer AspectCode) {
  // Code 2 means 4:3 and any other code 16:9. Sides are cut down to multiples of the ratio's
  // numbers so that the panel has the exact ratio: a picture 410 wide and 300 high gets a panel of
  // 400 x 225 for 16:9.
  const bool wide = AspectCode != 2;
  const int rw = wide ? 16 : 4, rh = wide ? 9 : 3;
  const int w = Picture.Width(), h = Picture.Height();
  TPreviewFit fit;
  int pw = 0, ph = 0;
  // Cross-multiplying compares the two ratios without division, and the wider type keeps the
  // products from overflowing. A picture of exactly the ratio takes this branch too.
  if (static_cast<long long>(w) * rh <= static_cast<long long>(h) * rw) {
    // Not wider than the ratio: as wide as the picture, bands above and below.
    pw = w / rw * rw;
    ph = static_cast<int>(std::lround(double(pw) * rh / rw)) / rh * rh;
    fit.Across = true;
  } else {
    // The picture is wider than the ratio, so the height decides: 500 x 300 at 4:3 gives a panel
    // of 400 x 300 with a band of 50 on either side.
    ph = h / rh * rh;
    pw = static_cast<int>(std::lround(double(ph) * rw / rh)) / rw * rw;
  }
  const int left = Picture.Left + (w - pw) / 2, top = Picture.Top + (h - ph) / 2;
  fit.Panel = TRect(left, top, left + pw, top + ph);
  // The lines are one pixel thick and lie just outside the panel, so they do not cover the movie.
  // For a 400 x 300 picture at 16:9 the panel runs from 37 to 262 below the picture's top, and the
  // lines take rows 36 and 262.
  if (fit.Across) {
    fit.Line1 = TRect(Picture.Left, top - 1, Picture.Right, top);
    fit.Line2 = TRect(Picture.Left, top + ph, Picture.Right, top + ph + 1);
  } else {
    fit.Line1 = TRect(left - 1, top, left, top + ph);
    fit.Line2 = TRect(left + pw, top, left + pw + 1, top + ph);
  }
  return fit;
}

// ---- Creation -------------------------------------------------------------------------------------

TfrmIntroCredit::TfrmIntroCredit(TComponent* owner) : TSkinForm(owner) {}

// Movie is still null if BindPages never ran, hence the test. The handlers capture this, so they
// must not be called once the form is gone.
TfrmIntroCredit::~TfrmIntroCredit() {
  // The movies may still report while the form goes; nothing is listening.
  for (TPage& page : pages_)
    if (page.Movie) page.Movie->OnFlashCall = nullptr;
}

// The methods that go through pages_ depend on BindPages having run, so it belongs to the form's
// creation and not to its showing.
void TfrmIntroCredit::SkinFormCreate(TObject*) {
  TranslateForm(this);
  BindPages();
}

// Gathers the controls of both pages into pages_, so the rest of the class can work by page index.
// The lists are positional and must follow TPage's member order; two controls of the same type
// swapped by mistake would still compile. The handlers capture the page index by value, because
// the loop variable is gone when they run.
void TfrmIntroCredit::BindPages() {
  pages_[kIntro] = {tsIntro,
                    cbIntro,
                    imgIntroBack,
                    imgIntroLine1,
                    imgIntroLine2,
                    IntroEditor,
                    gbIntroText,
                    mmIntroText,
                    {btnIntroHAlignLeft, btnIntroHAlignCenter, btnIntroHAlignRight},
                    btnIntroFont,
                    btnIntroPlay,
                    cbbIntroTextEffect,
                    cbIntroCustomize,
                    gbIntroBackground,
                    rbIntroUseColor,
                    clrIntro,
                    rbIntroUseImage,
                    edtIntroImage,
                    edtIntroTime};
  pages_[kCredit] = {tsCredit,
                     cbCredit,
                     imgCreditBack,
                     imgCreditLine1,
                     imgCreditLine2,
                     CreditEditor,
                     gbCreditText,
                     mmCreditText,
                     {btnCreditHAlignLeft, btnCreditHAlignCenter, btnCreditHAlignRight},
                     btnCreditFont,
                     btnCreditPlay,
                     cbbCreditTextEffect,
                     cbCreditCustomize,
                     gbCreditBackground,
                     rbCreditUseColor,
                     clrCredit,
                     rbCreditUseImage,
                     edtCreditImage,
                     edtCreditTime};
  for (int i = 0; i < 2; ++i) {
    TPage& p = pages_[i];
    p.Add->OnClick = [this, i](TObject*) { AddClicked(i); };
    p.Customize->OnClick = [this, i](TObject*) { CustomizeClicked(i); };
    p.Memo->SetMaxLength(512);
    p.Memo->OnChange = [this, i](TObject*) { TextChanged(i); };
    p.Effect->SetDropDownCount(13);
    p.Effect->OnChange = [this, i](TObject*) { EffectChanged(i); };
    // The button's position is also the alignment value stored in the text, so the buttons must
    // stay in the order left, centre, right.
    for (Integer a = 0; a < 3; ++a) p.Align[a]->OnClick = [this, i, a](TObject*) { Align(i, a); };
    p.Font->OnClick = [this, i](TObject*) { FontClicked(i); };
    p.Play->OnClick = [this, i](TObject*) { PlayClicked(i); };
    p.UseColor->OnClick = [this, i](TObject*) { UseColorClicked(i); };
    p.UseImage->OnClick = [this, i](TObject*) { UseImageClicked(i); };
    p.Color->OnChange = [this, i](TObject*) { ColorChanged(i); };
    p.Image->OnButtonClick = [this, i](TObject*) { ImageButtonClicked(i); };
    p.Time->SetIncrement(0.1);
    // The upper limit is fixed. The lower one depends on the title's background and is set later
    // through SetMinimum.
    p.Time->SetMaxValue(kMaximumSeconds);
    p.Time->OnChange = [this, i](TObject*) { TimeChanged(i); };
    p.Movie->SetMenu(false);
    // Has to be in place before LoadMovies runs, since a movie reports ready while its name is
    // being set and that report would otherwise be lost.
    p.Movie->OnFlashCall = [this, i](TObject*, const UnicodeString& request) { FlashCall(i, request); };
    p.Back->OnResize = [this](TObject*) { FitPreviewArea(); };
  }
  pcIntroCredit->OnChange = [this](TObject* sender) { pcIntroCreditChange(sender); };
  pvIntroCredit->SetBorderStyle(bsNone);
  pvIntroCredit->SetMultiSelect(false);
  pvIntroCredit->SetReadOnly(true);
  pvIntroCredit->IconOptions()->SetAutoArrange(true);
  pvIntroCredit->SetThumbnailSize(tsCustom);
  pvIntroCredit->SetCustomThumbWidth(kTemplateThumbW);
  pvIntroCredit->SetCustomThumbHeight(kTemplateThumbH);
  pvIntroCredit->OnClick = [this](TObject* sender) { pvIntroCreditClick(sender); };
  // The key is passed on by reference so that the handler can clear it.
  pvIntroCredit->OnKeyDown = [this](TObject* sender, Word& key, TShiftState shift) {
    pvIntroCreditKeyDown(sender, key, shift);
  };
  btnOK->OnClick = [this](TObject* sender) { btnOKClick(sender); };
  btnCancel->OnClick = [this](TObject* sender) { btnCancelClick(sender); };
}

// Gives a centred text at the default place, or null when no subtitle can be created. Callers must
// test for null. Later moves in SetTitleTextPosition use the same first argument for SetPosition.
TComPtr<ISubtitle> TfrmIntroCredit::NewDefaultText() {
  TComPtr<ISubtitle> text;
  if (!CreateSubtitle(text) || !text) return nullptr;
  text->SetText(GetLangString(u"INF_SUBTITLE_DEFINTROTEXT"));
  text->SetAlignment(kCenter);
  text->SetPosition(2, kDefaultTextX, kDefaultTextY);
  return text;
}

// Must run before the form is shown, because SkinFormShow reads the titles, the aspect and the
// template index set here. A negative TemplateIndex means that the caller asks for no particular
// template. Without a service, document or slideshow the dialog starts with new titles.
void TfrmIntroCredit::Init(TNVTimelineService* Service, Integer AspectCode, bool IntroFirst, Integer TemplateIndex) {
  service_ = Service;
  aspect_ = AspectCode;
  introFirst_ = IntroFirst;
  templateIndex_ = TemplateIndex;
  TComPtr<ITimeline> show;
  if (service_ && service_->GetDocument()) show = service_->GetDocument()->GetCurrentSlideshow();
  if (show) {
    // Copies: the slideshow keeps its own titles until the caller applies ours.
    const auto copyOf = [](IIntroCredit* title) -> TComPtr<IIntroCredit> {
      TComPtr<ITimelineObj> copy;
      const TComPtr<ITimelineObj> obj = TComPtr<IIntroCredit>(title).As<ITimelineObj>();
      if (!obj || FAILED(obj->Clone(copy.Put())) || !copy) return nullptr;
      return copy.As<IIntroCredit>();
    };
    TComPtr<IIntroCredit> intro, credit;
    show->GetIntro(intro.Put());
    show->GetCredit(credit.Put());
    if (intro) titles_[kIntro] = copyOf(intro.Get());
    if (credit) titles_[kCredit] = copyOf(credit.Get());
  }
  // New titles are made only if neither exists. With just one present the other stays null, its
  // Add box comes up unchecked, and AddClicked creates it on demand.
  if (!titles_[kIntro] && !titles_[kCredit]) {
    for (TComPtr<IIntroCredit>& title : titles_) CreateIntroCredit(title);
    createdNew_ = true;
  }
  for (int i = 0; i < 2; ++i)
    if (titles_[i]) EnsureText(i);
  // Cleared before the form is shown, since the movies report ready while they are loaded there.
  ready_ = {false, false};
  bothReady_ = false;
}

// Null when the page has no title or its title has no caption, so callers test the result before
// using it.
TComPtr<ISubtitle> TfrmIntroCredit::TextOf(int page) const {
  TComPtr<ISubtitle> text;
  if (titles_[page]) titles_[page]->GetCaption(text.Put());
  return text;
}

// Adds the default text only where none exists, so it can be called repeatedly without replacing
// what the user wrote. The result is still null when there is no title or the text cannot be
// created.
TComPtr<ISubtitle> TfrmIntroCredit::EnsureText(int page) {
  TComPtr<ISubtitle> text = TextOf(page);
  if (text || !titles_[page]) return text;
  text = NewDefaultText();
  if (text) titles_[page]->SetCaption(text.Get());
  return text;
}

// ---- Showing ----------------------------------------------------------------------------------------

void TfrmIntroCredit::SkinFormShow(TObject*) {
  // The order matters. The movies are loaded before the first SendTitleData, which sends nothing
  // until both are ready. The effect and template lists are filled before LoadFromTitles, which
  // searches them for the titles' current choices.
  FitPreviewArea();
  LoadMovies();
  FillEffectCombos();
  FillTemplateList();
  LoadFromTitles();
  SendTitleData();
  cbIntroCustomize->Invalidate();
  cbCreditCustomize->Invalidate();
}

void TfrmIntroCredit::SkinFormHide(TObject*) {
  cbIntroCustomize->Invalidate();
  cbCreditCustomize->Invalidate();
}

void TfrmIntroCredit::FitPreviewArea() {
  if (!imgIntroBack) return;
  // The intro's picture is measured for both pages, so the two movies get the same size;
  // SendTitleData and SendTextData count on this when they use IntroEditor's size for either page.
  const TPreviewFit fit = FitTitlePreview(imgIntroBack->BoundsRect(), aspect_);
  for (TPage& p : pages_) {
    if (!p.Movie) continue;
    Place(p.Movie, fit.Panel);
    Place(p.Line1, fit.Line1);
    Place(p.Line2, fit.Line2);
    p.Line1->SetVisible(true);
    p.Line2->SetVisible(true);
    // The picture goes to the back and the lines to the front, so the picture cannot hide the
    // lines that frame the movie.
    p.Back->SendToBack();
    p.Line1->BringToFront();
    p.Line2->BringToFront();
  }
}

void TfrmIntroCredit::LoadMovies() {
  for (TPage& p : pages_) {
    p.Movie->SetBase(ComMgrProgramFolder() + u"Resource/FlashInterface/");
    p.Movie->SetMovie(u"none.swf");
  }
  // Each movie reports ready from inside the setter.
  for (TPage& p : pages_) p.Movie->SetMovie(u"IntroCreditEditor.swf");
}

void TfrmIntroCredit::FillEffectCombos() {
  // Keeps EffectChanged from writing an effect to the titles while the list is being rebuilt.
  const TFlagScope setting(setting_);
  for (TPage& p : pages_) {
    p.Effect->Items()->Clear();
    // The entries follow the order of effects_, because EffectChanged and ApplyBackground use the
    // box's index to fetch the effect's XML.
    for (Integer i = 0; i < effects_.GetCount(); ++i) p.Effect->Items()->Add(GetResourceCaption(effects_.GetEffectName(i)));
    if (p.Effect->ItemIndex() < 0 && p.Effect->Items()->Count() > 0) p.Effect->SetItemIndex(0);
  }
}

void TfrmIntroCredit::FillTemplateList() {
  FillIntroCreditView(GetRQResource(), *pvIntroCredit);
  // A neutral start: no template and Customize on. LoadFromTitles then moves both to what the
  // titles really use.
  SelectTemplate(kNoTemplate);
  SetCustomize(true);
}

UnicodeString TfrmIntroCredit::TemplatePicture(Integer index) const {
  // An empty result covers an index out of range as well as an item without a record;
  // ApplyTemplate then does nothing.
  if (index < 0 || index >= pvIntroCredit->Items()->Count()) return {};
  const TResourceListItem* record = TPhotoViewResourceList::RecordOf(*pvIntroCredit, pvIntroCredit->Items()->GetItem(index));
  return record ? record->FileName : UnicodeString();
}

// Moves the highlight without applying anything to the titles; ChooseTemplate does that. An index
// out of range leaves the selection as it is.
void TfrmIntroCredit::SelectTemplate(Integer index) {
  TKXPhotoList* items = pvIntroCredit->Items();
  if (index < 0 || index >= items->Count()) return;
  for (int i = 0; i < items->Count(); ++i) items->GetItem(i)->SetSelected(i == index);
  pvIntroCredit->SetItemFocused(items->GetItem(index));
}

void TfrmIntroCredit::LoadFromTitles() {
  // 1. The Add boxes and what they enable.
  for (int i = 0; i < 2; ++i) {
    // The box is set to agree with the title, so the AddClicked call that follows creates nothing
    // here and just enables or disables the page's controls.
    pages_[i].Add->SetChecked(titles_[i] != nullptr);
    AddClicked(i);
  }
  // 2. The first page.
  pcIntroCredit->SetActivePage(introFirst_ ? tsIntro : tsCredit);
  // 3. A template the titles already use.
  for (int i = 0; i < 2; ++i) {
    if (!titles_[i]) continue;
    WideString file;
    titles_[i]->GetFile(&file);
    if (file.empty()) continue;
    // A template's movie and its picture differ in the extension alone: a title using "Blue.swf"
    // is looked up as "Blue.png".
    const UnicodeString picture = ComparablePath(WideChangeFileExt(file, u".png"));
    for (Integer t = 0; t < pvIntroCredit->Items()->Count(); ++t) {
      if (ComparablePath(TemplatePicture(t)) != picture) continue;
      SelectTemplate(t);
      // A template asked for by the caller takes precedence; the one found here fills in when none
      // was named.
      if (templateIndex_ < 0) templateIndex_ = t;
      break;
    }
  }
  // 4.
  if (pvIntroCredit->ItemIndex() > kNoTemplate) SetCustomize(false);
  // 5. Text, effect and custom background of each title.
  for (int i = 0; i < 2; ++i) {
    if (!titles_[i]) continue;
    ShowTextInMemo(i);
    SelectEffectOf(i);
    // Preset to colour, so a call that fails to write the kind shows the colour controls.
    Integer kind = bkColor;
    titles_[i]->GetBackgroundKind(&kind);
    TPage& p = pages_[i];
    // Without the flag, checking a radio button here could run ApplyBackground and overwrite the
    // title that is being read.
    const TFlagScope setting(setting_);
    if (kind == bkPicture) {
      WideString file;
      titles_[i]->GetFile(&file);
      p.Image->SetText(file);
      p.UseImage->SetChecked(true);
    } else if (kind == bkColor) {
      Cardinal color = 0xFF000000;
      titles_[i]->GetBackgroundColor(&color);
      p.Color->SetSelected(static_cast<TColor>(ArgbToColor(color)));
      p.UseColor->SetChecked(true);
    }
    // Comes after the radio buttons are set, because they decide whether the colour box or the
    // image box is enabled.
    EnablePage(i);
  }
  // 6. The template to show.
  if (templateIndex_ < 0) {
    // Remembered but not selected: the titles keep their own backgrounds, and the template is used
    // if the user turns Customize off.
    templateIndex_ = kDefaultTemplate;
  } else {
    SelectTemplate(templateIndex_);
    // Scrolls by the distance still missing, with one template to a row: for index 3, a cell
    // height of 100 and an origin at 50 it moves by 250.
    pvIntroCredit->Scroll(0, templateIndex_ * pvIntroCredit->CellHeight() - pvIntroCredit->ViewOrigin().Y);
    if (templateIndex_ == kNoTemplate) {
      SetCustomize(true);
      for (int i = 0; i < 2; ++i)
        if (titles_[i]) ApplyBackground(TBackground::Color, i);
      // The remembered index must name a real template, since CustomizeClicked goes back to it
      // when Customize is turned off.
      templateIndex_ = kDefaultTemplate;
    } else {
      SetCustomize(false);
      ApplyTemplate();
    }
  }
  // 7. Durations.
  for (int i = 0; i < 2; ++i) {
    if (!titles_[i]) continue;
    // New titles have no length yet, so EffectChanged derives it from the background and the
    // selected effect and sets the minimum as well.
    if (createdNew_) {
      EffectChanged(i);
      continue;
    }
    TMediaTime start = 0, stop = 0;
    titles_[i].As<ITimelineObj>()->GetTimes(&start, &stop);
    // The box shows the length, not the end time: 0 to 52,400,000 units gives "5.2". With a
    // background of 30,000,000 units the minimum becomes 5.0 seconds; without one it is 2.0.
    pages_[i].Time->SetText(MovieNumberText(OneDecimal(Seconds(stop - start)), 1));
    const TMediaTime source = SourceLengthOf(titles_[i].Get());
    SetMinimum(i, source > 0 ? OneDecimal(Seconds(source) + kMinimumSeconds) : kMinimumSeconds);
  }
  // From here on clicks on templates and edits of the intro's text take effect, and ApplyTemplate
  // adjusts the minimum durations itself.
  loaded_ = true;
}

void TfrmIntroCredit::ShowTextInMemo(int page) {
  const TComPtr<ISubtitle> text = TextOf(page);
  if (!text) return;
  WideString value;
  text->GetText(&value);
  pages_[page].Memo->SetText(MemoTextOf(value));
}

void TfrmIntroCredit::SelectEffectOf(int page) {
  const TComPtr<ISubtitle> text = TextOf(page);
  if (!text) return;
  WideString xml;
  text->GetEffect(&xml);
  // The effect is found through its caption, since that is what the list holds. An unknown caption
  // gives -1, which selects nothing, and the code that reads the index then leaves the title's
  // effect alone.
  const UnicodeString caption = GetResourceCaption(TFlashTextEffect::GetEffectNameOfXml(xml));
  const TFlagScope setting(setting_);
  pages_[page].Effect->SetItemIndex(pages_[page].Effect->Items()->IndexOf(caption));
}

void TfrmIntroCredit::SetMinimum(int page, double seconds) {
  // A negative value falls back to 2 seconds; any other is taken as given, so callers add the
  // background's length themselves.
  if (seconds < 0) seconds = kMinimumSeconds;
  pages_[page].Time->SetMinValue(seconds);
}

// ---- Add, Customize and the templates -----------------------------------------------------------------

void TfrmIntroCredit::cbIntroClick(TObject*) { AddClicked(kIntro); }
void TfrmIntroCredit::cbCreditClick(TObject*) { AddClicked(kCredit); }

// Checking the box creates a missing title and gives it the look currently chosen. Clearing it
// does not delete the title: it is kept so that checking the box again brings back the user's
// work, and btnOKClick drops it if the box is still off.
void TfrmIntroCredit::AddClicked(int page) {
  TPage& p = pages_[page];
  if (p.Add->Checked() && !titles_[page] && CreateIntroCredit(titles_[page]) && titles_[page]) {
    // A new text is put into the memo at once, because ApplyBackground copies the memo's content
    // back into the title.
    if (!TextOf(page)) {
      EnsureText(page);
      ShowTextInMemo(page);
    }
    // Done before the background is applied, since ApplyBackground writes the effect selected in
    // the box to the text.
    SelectEffectOf(page);
    const Integer selected = pvIntroCredit->ItemIndex();
    // A selected template is applied to both titles, so that they stay a pair. With the "no
    // template" entry just this page's colour or picture is applied, and with no selection neither
    // happens.
    if (selected > kNoTemplate) {
      SetCustomize(false);
      ApplyTemplate();
      SendTitleData();
    } else if (selected == kNoTemplate) {
      SetCustomize(true);
      ApplyPageBackground(page);
    }
    ShowTextInMemo(page);
  }
  EnablePage(page);
}

// Derives the whole enabled state from the check boxes, so it can be called after any change. Add
// governs the page, Customize the background group, and the radio buttons the two boxes inside:
// with Add, Customize and the image button on, the image box is enabled and the colour box is not.
void TfrmIntroCredit::EnablePage(int page) {
  TPage& p = pages_[page];
  const bool on = p.Add->Checked();
  const bool custom = on && p.Customize->Checked();
  for (TControl* control : {static_cast<TControl*>(p.TextGroup), static_cast<TControl*>(p.Movie),
                            static_cast<TControl*>(p.Memo), static_cast<TControl*>(p.Effect),
                            static_cast<TControl*>(p.Customize), static_cast<TControl*>(p.Time),
                            static_cast<TControl*>(p.Play)})
    control->SetEnabled(on);
  for (TKXSkinButton* button : p.Align) button->SetEnabled(on);
  // There is nothing to format while the memo is empty; TextChanged repeats this test on edits.
  p.Font->SetEnabled(on && !p.Memo->Text().empty());
  p.BackGroup->SetEnabled(custom);
  p.UseColor->SetEnabled(custom);
  p.UseImage->SetEnabled(custom);
  p.Color->SetEnabled(custom && p.UseColor->Checked());
  p.Image->SetEnabled(custom && p.UseImage->Checked());
}

// Both pages share one setting, because a template always supplies the intro and the credit
// together.
void TfrmIntroCredit::SetCustomize(bool on) {
  for (int i = 0; i < 2; ++i) {
    pages_[i].Customize->SetChecked(on);
    EnablePage(i);
  }
}

void TfrmIntroCredit::cbIntroCustomizeClick(TObject*) { CustomizeClicked(kIntro); }
void TfrmIntroCredit::cbCreditCustomizeClick(TObject*) { CustomizeClicked(kCredit); }

void TfrmIntroCredit::CustomizeClicked(int page) {
  const bool on = pages_[page].Customize->Checked();
  SetCustomize(on);
  // Customize is tied to the selection: turning it on selects the "no template" entry, turning it
  // off returns to the remembered template. ChooseTemplate then acts on whatever is selected.
  SelectTemplate(on ? kNoTemplate : templateIndex_);
  ChooseTemplate();
  SendTitleData();
}

void TfrmIntroCredit::pvIntroCreditClick(TObject*) {
  // Clicks are ignored until the titles have been read; otherwise a template could be written over
  // them first.
  if (pvIntroCredit->ItemIndex() < 0 || !loaded_) return;
  ChooseTemplate();
}

// Applies the selected entry to both titles. The "no template" entry does not change
// templateIndex_: after choosing template 4 and then that entry, turning Customize off brings back
// template 4.
void TfrmIntroCredit::ChooseTemplate() {
  const Integer index = pvIntroCredit->ItemIndex();
  if (index < 0) return;
  if (index != kNoTemplate) {
    templateIndex_ = index;
    SetCustomize(false);
    ApplyTemplate();
    SendTitleData();
  } else {
    // Choosing no template resets both titles to their plain colour, even where a picture was in
    // use before.
    SetCustomize(true);
    for (int i = 0; i < 2; ++i)
      if (titles_[i]) ApplyBackground(TBackground::Color, i);
  }
}

void TfrmIntroCredit::pvIntroCreditKeyDown(TObject* sender, Word& key, TShiftState) {
  if (key != VK_UP && key != VK_DOWN) return;
  const Integer count = pvIntroCredit->Items()->Count();
  const Integer index = pvIntroCredit->ItemIndex();
  // Clamped at both ends, so the first and last templates do not wrap around. With nothing
  // selected the index is -1, and either key leads to entry 0.
  const Integer next = key == VK_UP ? std::max<Integer>(0, index - 1) : std::min<Integer>(count - 1, index + 1);
  // Clearing the key keeps the list from also moving the selection by itself.
  key = 0;
  if (count == 0) return;
  SelectTemplate(next);
  pvIntroCreditClick(sender);
}

// Puts the selected template's movies into the titles: from "Blue.png" the intro gets "Blue.swf"
// and the credit "Blue_Credit.swf". Without a picture, or when the intro's movie is not on disk,
// both titles stay as they were.
void TfrmIntroCredit::ApplyTemplate() {
  const UnicodeString picture = TemplatePicture(pvIntroCredit->ItemIndex());
  if (picture.empty()) return;
  const UnicodeString intro = WideChangeFileExt(picture, u".swf");
  const UnicodeString credit = WideChangeFileExt(picture, u"") + u"_Credit.swf";
  if (!WideFileExists(intro)) {
    LogInfo(u"IntroCredit::LoadIntroCreditResource resource not exist!");
    return;
  }
  const UnicodeString movies[2] = {intro, credit};
  for (int i = 0; i < 2; ++i) {
    IIntroCredit* title = titles_[i].Get();
    if (!title) continue;
    title->SetBackgroundKind(bkTemplate);
    title->SetFile(movies[i]);
    // The length is asked for after the new file is set, so it belongs to the new background.
    // During the initial fill this is skipped, because the last step of LoadFromTitles sets the
    // minimums.
    if (loaded_) {
      const double minimum = OneDecimal(Seconds(SourceLengthOf(title)) + kMinimumSeconds);
      SetMinimum(i, minimum);
    }
    // An empty memo leaves the title's text alone here, unlike in ApplyBackground, which copies an
    // empty text too.
    const UnicodeString memo = pages_[i].Memo->Text();
    if (!memo.empty())
      if (const TComPtr<ISubtitle> text = EnsureText(i)) text->SetText(TitleTextOf(memo));
  }
}

void TfrmIntroCredit::ApplyPageBackground(int page) {
  ApplyBackground(pages_[page].UseImage->Checked() ? TBackground::Picture : TBackground::Color, page);
}

// Gives one title a plain colour or a picture, then renews its text and effect and refreshes the
// preview. The picture's path is read from the image box, so a caller must have filled that box
// beforehand.
void TfrmIntroCredit::ApplyBackground(TBackground kind, int page) {
  IIntroCredit* title = titles_[page].Get();
  if (!title) return;
  TPage& p = pages_[page];
  // Clears the template movie or earlier picture first; the colour branch sets no file afterwards.
  title->SetFile(u"");
  if (kind == TBackground::Picture) {
    {
      // Checking the button would otherwise lead through UseImageClicked back into this method.
      // The inner block ends the flag before the rest of the work.
      const TFlagScope setting(setting_);
      p.UseImage->SetChecked(true);
    }
    title->SetBackgroundKind(bkPicture);
    const UnicodeString path = p.Image->Text();
    title->SetFile(path);
    // The picture is prepared at the movie's full size, so the title shows
    // the same picture in the editor and in the movie made.
    const UnicodeString prepared = NewTempJpegName();
    title->PrepareBackgroundImage(1920, 1080, prepared);
    // A failure is reported to the user, but the title keeps the picture kind and the chosen path.
    if (FAILED(title->LoadBackgroundImage(prepared)))
      ShowSkinMsgBoxOn(this, Format(GetLangString(u"INF_InvalidImageFile"), {path}),
                       static_cast<int>(TMsgBoxKind::Information));
  } else {
    {
      const TFlagScope setting(setting_);
      p.UseColor->SetChecked(true);
    }
    title->SetBackgroundKind(bkColor);
    // ColorToRGB turns system colour constants into real colour values before the conversion to
    // the title's format.
    title->SetBackgroundColor(ColorToArgb(static_cast<Cardinal>(ColorToRGB(p.Color->Selected()))));
  }
  if (const TComPtr<ISubtitle> text = EnsureText(page)) {
    text->SetText(TitleTextOf(p.Memo->Text()));
    // Neither a colour nor a picture has an animation to wait for, so the minimum drops back from
    // the template's to the plain 2 seconds.
    SetMinimum(page, kMinimumSeconds);
    const Integer effect = p.Effect->ItemIndex();
    if (effect >= 0) text->SetEffect(effects_.GetEffectXml(effect));
  }
  EnablePage(page);
  SendTitleData();
}

// ---- Background controls ------------------------------------------------------------------------------

void TfrmIntroCredit::rbIntroUseColorClick(TObject*) { UseColorClicked(kIntro); }
void TfrmIntroCredit::rbIntroUseImageClick(TObject*) { UseImageClicked(kIntro); }
void TfrmIntroCredit::rbCreditUseColorClick(TObject*) { UseColorClicked(kCredit); }
void TfrmIntroCredit::rbCreditUseImageClick(TObject*) { UseImageClicked(kCredit); }

void TfrmIntroCredit::UseColorClicked(int page) {
  // setting_ is on when code checks the button; whoever set it applies the background itself, or
  // is just showing what the title has.
  if (setting_) return;
  EnablePage(page);
  ApplyBackground(TBackground::Color, page);
}

void TfrmIntroCredit::UseImageClicked(int page) {
  if (setting_) return;
  EnablePage(page);
  // Without an existing picture the controls are enabled but the title keeps its present
  // background until the user picks a file.
  if (WideFileExists(pages_[page].Image->Text())) ApplyBackground(TBackground::Picture, page);
}

void TfrmIntroCredit::clrIntroChange(TObject*) { ColorChanged(kIntro); }
void TfrmIntroCredit::clrCreditChange(TObject*) { ColorChanged(kCredit); }

void TfrmIntroCredit::ColorChanged(int page) {
  // Ignores colours that LoadFromTitles puts into the box while showing the title's own.
  if (setting_ || !titles_[page]) return;
  titles_[page]->SetBackgroundColor(ColorToArgb(static_cast<Cardinal>(ColorToRGB(pages_[page].Color->Selected()))));
  SendTitleData();
}

void TfrmIntroCredit::edtIntroImageButtonClick(TObject*) { ImageButtonClicked(kIntro); }
void TfrmIntroCredit::edtCreditImageButtonClick(TObject*) { ImageButtonClicked(kCredit); }

void TfrmIntroCredit::ImageButtonClicked(int page) {
  TPage& p = pages_[page];
  UnicodeString path = p.Image->Text();
  // The dialog opens in the folder of the present picture. Every early return below leaves the box
  // and the title unchanged.
  const UnicodeString folder = path.empty() ? UnicodeString() : WideExtractFilePath(path);
  // An open dialog: the picture must exist, a typed new name is refused.
  if (!SelectPhotoFile(this, path, folder) || !WideFileExists(path)) return;
  // A picture that cannot be read is refused here, named with why.
  if (RefuseUnreadablePicture(path, TMediaPlace::Slideshow)) return;
  // Must come before ApplyBackground, which takes the path from the box.
  p.Image->SetText(path);
  ApplyBackground(TBackground::Picture, page);
}

// ---- Text -------------------------------------------------------------------------------------------

void TfrmIntroCredit::mmIntroTextChange(TObject*) { TextChanged(kIntro); }
void TfrmIntroCredit::mmCreditTextChange(TObject*) { TextChanged(kCredit); }

void TfrmIntroCredit::TextChanged(int page) {
  // The intro's text waits for the dialog to be loaded; the credit's takes
  // the memo's text as soon as the memo shows it.
  if (page == kIntro && !loaded_) return;
  TPage& p = pages_[page];
  p.Font->SetEnabled(p.Add->Checked() && !p.Memo->Text().empty());
  const TComPtr<ISubtitle> text = TextOf(page);
  if (!text) {
    LogInfo(page == kIntro ? u"IntroCredit::IntroTextChange Get Intro Subtitle Failed!"
                           : u"IntroCredit::CreditTextChange Get Credit Subtitle Failed!");
    return;
  }
  // Stored with LF line ends; SendTextData then brings the preview up to date without resending
  // the whole title.
  text->SetText(TitleTextOf(p.Memo->Text()));
  SendTextData(text.Get());
}

void TfrmIntroCredit::btnIntroHAlignLeftClick(TObject*) { Align(kIntro, 0); }
void TfrmIntroCredit::btnIntroHAlignCenterClick(TObject*) { Align(kIntro, 1); }
void TfrmIntroCredit::btnIntroHAlignRightClick(TObject*) { Align(kIntro, 2); }
void TfrmIntroCredit::btnCreditHAlignLeftClick(TObject*) { Align(kCredit, 0); }
void TfrmIntroCredit::btnCreditHAlignCenterClick(TObject*) { Align(kCredit, 1); }
void TfrmIntroCredit::btnCreditHAlignRightClick(TObject*) { Align(kCredit, 2); }

void TfrmIntroCredit::Align(int page, Integer alignment) {
  // An empty text has nothing to align, so the title keeps its alignment.
  if (pages_[page].Memo->Text().empty()) return;
  const TComPtr<ISubtitle> text = TextOf(page);
  if (!text) return;
  text->SetAlignment(alignment);
  SendTextData(text.Get());
}

void TfrmIntroCredit::btnIntroFontClick(TObject*) { FontClicked(kIntro); }
void TfrmIntroCredit::btnCreditFontClick(TObject*) { FontClicked(kCredit); }

void TfrmIntroCredit::FontClicked(int page) {
  const TComPtr<ISubtitle> text = TextOf(page);
  if (!text) {
    LogInfo(page == kIntro ? u"IntroCredit::IntroFontClick Get Intro Subtitle Failed!"
                           : u"IntroCredit::CreditFontClick Get Credit Subtitle Failed!");
    return;
  }
  ShowTextFontDialog(this, text.Get());
}

// The message's own data is not used. The active page's text is sent again as it stands, which
// shows a changed font in the preview.
void TfrmIntroCredit::WMTextFontChanged(TMessage&) {
  if (const TComPtr<ISubtitle> text = TextOf(ActivePage())) SendTextData(text.Get());
}

void TfrmIntroCredit::btnIntroPlayClick(TObject*) { PlayClicked(kIntro); }
void TfrmIntroCredit::btnCreditPlayClick(TObject*) { PlayClicked(kCredit); }

void TfrmIntroCredit::PlayClicked(int page) {
  const TComPtr<ISubtitle> text = TextOf(page);
  if (!text) return;
  // The current text goes first, so the effect plays on what the user sees in the controls. Send
  // does not test for readiness itself, hence the check before "startEffect".
  SendTextData(text.Get());
  if (bothReady_) Send(ActiveMovie(), u"startEffect", {});
}

void TfrmIntroCredit::cbbIntroTextEffectChange(TObject*) { EffectChanged(kIntro); }
void TfrmIntroCredit::cbbCreditTextEffectChange(TObject*) { EffectChanged(kCredit); }

// Stores the chosen effect and resets the title's length to background plus effect. With a
// background of 30,000,000 units and an effect of 45,000,000 the minimum is 5.0 seconds, the box
// shows "7.5" and the title runs from 0 to 75,000,000. A duration typed earlier is replaced.
void TfrmIntroCredit::EffectChanged(int page) {
  if (setting_) return;
  TPage& p = pages_[page];
  const Integer index = p.Effect->ItemIndex();
  IIntroCredit* title = titles_[page].Get();
  const TComPtr<ISubtitle> text = TextOf(page);
  if (index < 0 || !title || !text) return;
  text->SetEffect(effects_.GetEffectXml(index));
  const TMediaTime source = SourceLengthOf(title);
  TMediaTime effect = 0;
  text->GetEffectLength(&effect);
  SetMinimum(page, OneDecimal(Seconds(source) + kMinimumSeconds));
  p.Time->SetText(MovieNumberText(OneDecimal(Seconds(source + effect)), 1));
  // Written after the box is filled, so the title ends up with the exact sum and not with the
  // box's rounded figure.
  titles_[page].As<ITimelineObj>()->SetTimes(0, source + effect);
  SendTextData(text.Get());
  if (bothReady_) Send(ActiveMovie(), u"startEffect", {});
}

void TfrmIntroCredit::edtIntroTimeChange(TObject*) { TimeChanged(kIntro); }
void TfrmIntroCredit::edtCreditTimeChange(TObject*) { TimeChanged(kCredit); }

// Writes the box's duration to the title, which starts at 0: 12.5 seconds become 125,000,000
// units. Rounding keeps a product that falls just below a whole unit from losing one.
void TfrmIntroCredit::TimeChanged(int page) {
  TPage& p = pages_[page];
  double typed = 0;
  if (ReadMovieNumber(p.Time->Text(), typed) && typed > kMaximumSeconds) {
    // The corrected text is no longer above the limit, so the change it raises is not corrected
    // again and goes on to set the title's length.
    p.Time->SetText(MovieNumberText(kMaximumSeconds, 1));
    return;
  }
  // A box being retyped (emptied, or no number yet) stands for the length
  // it held last, which it shows again when left; the title keeps that
  // length meanwhile (writing "0" here would lose it to the minimum).
  if (const TComPtr<ITimelineObj> title = titles_[page].As<ITimelineObj>())
    title->SetTimes(0, static_cast<TMediaTime>(std::llround(p.Time->Value() * kUnitsPerSecond)));
}

// ---- Pages and the movies ------------------------------------------------------------------------------

int TfrmIntroCredit::ActivePage() const {
  // Anything but the credit page counts as the intro, so the result is a valid index even before a
  // page is active.
  return pcIntroCredit && pcIntroCredit->ActivePage() == tsCredit ? kCredit : kIntro;
}

TShockwaveFlashEx* TfrmIntroCredit::ActiveMovie() const { return pages_[ActivePage()].Movie; }

// SendTitleData serves the visible page alone, so a page must be sent its title when the user
// turns to it.
void TfrmIntroCredit::pcIntroCreditChange(TObject*) { SendTitleData(); }

// An empty document means a request without arguments, as for "startEffect". Line ends are reduced
// to LF here for both titles and texts.
void TfrmIntroCredit::Send(TShockwaveFlashEx* movie, const UnicodeString& function, const UnicodeString& document) {
  if (!movie) return;
  TParamBuilder request(function);
  if (!document.empty()) request.AddParam(TFlashParamKind::String, StringReplace(document, u"\r\n", u"\n", rfReplaceAll));
  movie->CallFunction(request.GetInvokeXml());
}

// A title that names no photo previews its template's photo slots with the
// photo the slideshow will show there (the title keeps naming none).
UnicodeString TfrmIntroCredit::WithPreviewPhoto(IIntroCredit* title, UnicodeString xml) const {
  Integer mode = 0;
  WideString named;
  if (SUCCEEDED(title->GetMode(&mode)) && mode == 1) title->GetPath(&named);
  const UnicodeString root = u"<title ";
  // Text that does not start with "<title " is returned untouched, because the attribute is
  // inserted right behind that prefix. The same happens when the title names a photo of its own.
  if (!named.empty() || xml.compare(0, root.size(), root) != 0) return xml;
  TComPtr<ITimelineTrack> main;
  if (service_ && service_->GetDocument())
    main = service_->GetDocument()->GetMainTrack(service_->GetDocument()->GetCurrentSlideshowIndex(), 0);
  // The xml is a copy, so the title is not altered. Escaping keeps a path with "&" or a quote from
  // breaking the attribute.
  return xml.insert(root.size(), u"photo=\"" + EscapeXmlText(TitlePreviewPhoto(main.Get()), true) + u"\" ");
}

void TfrmIntroCredit::SendTitleData() {
  if (!bothReady_) return;
  const int active = ActivePage();
  const char16_t* missing[2] = {u"IntroCredit::UpdatePreviewPlayer Intro is nil!",
                                u"IntroCredit::UpdatePreviewPlayer Credit is nil!"};
  for (int i = 0; i < 2; ++i) {
    // The message is logged for the page that is not shown as well, so on its own it does not mean
    // that the title is null.
    if (!titles_[i] || active != i) {
      LogInfo(missing[i]);
      continue;
    }
    WideString xml;
    titles_[i]->GetEditXml(IntroEditor->Width(), IntroEditor->Height(), &xml);
    Send(pages_[i].Movie, u"setEditData", WithPreviewPhoto(titles_[i].Get(), xml));
  }
}

// Sends the text alone, without its title. It goes to the active movie, so text must belong to the
// active page.
void TfrmIntroCredit::SendTextData(ISubtitle* text) {
  if (!bothReady_ || !text) return;
  WideString xml;
  text->GetEditXml(2, IntroEditor->Width(), IntroEditor->Height(), &xml);
  Send(ActiveMovie(), u"setEditData", xml);
}

void TfrmIntroCredit::IntroEditorFlashCall(TObject*, const UnicodeString& request) { FlashCall(kIntro, request); }
void TfrmIntroCredit::CreditEditorFlashCall(TObject*, const UnicodeString& request) { FlashCall(kCredit, request); }

// Handles what a movie reports; names are compared without regard to letter case and unknown ones
// are ignored. Sending starts once both pages are ready, whichever reports first.
void TfrmIntroCredit::FlashCall(int page, const UnicodeString& request) {
  const TParamGetter getter(request, TFlashParamMode::Strings);
  const UnicodeString name = UpperCase(getter.GetFunctionName());
  if (name == u"EDITINITCOMPLEMENT") {
    ready_[page] = true;
    bothReady_ = ready_[kIntro] && ready_[kCredit];
  } else if (name == u"TEXTINFOCHANGE") {
    // A missing argument arrives as an empty text, which SetTitleTextPosition refuses, so an
    // incomplete report does not move the title.
    SetTitleTextPosition(getter.GetParam(1), getter.GetParam(2));
  }
}

void TfrmIntroCredit::SetTitleTextPosition(const UnicodeString& x, const UnicodeString& y) {
  double px = 0, py = 0;
  // Both numbers must be readable before either is used, so the text cannot move along one axis
  // alone. They are then rounded to whole units: "190.4" becomes 190.
  if (!ReadMovieNumber(x, px) || !ReadMovieNumber(y, py)) {
    LogInfo(u"IntroCredit::SetTitleTextPosition unreadable place " + x + u", " + y);
    return;
  }
  if (const TComPtr<ISubtitle> text = TextOf(ActivePage()))
    text->SetPosition(2, static_cast<float>(std::lround(px)), static_cast<float>(std::lround(py)));
}

// ---- OK and Cancel -------------------------------------------------------------------------------------

void TfrmIntroCredit::btnOKClick(TObject*) {
  // This is where a title whose Add box is off is really given up; until now it was kept in case
  // the box was checked again.
  for (int i = 0; i < 2; ++i)
    if (!pages_[i].Add->Checked()) titles_[i].Reset();
  SetModalResult(mrOk);
}

void TfrmIntroCredit::btnCancelClick(TObject*) {
  // The slideshow's own titles are untouched, since the dialog worked on copies.
  for (TComPtr<IIntroCredit>& title : titles_) title.Reset();
  SetModalResult(mrCancel);
}

// ---- Entry point ---------------------------------------------------------------------------------------

bool RunIntroCreditEditor(TComponent* Owner, Integer AspectCode, TNVTimelineService* Service,
                          const TIntroCreditChangedProc& Changed, Integer TemplateIndex, TIntroCreditKind Kind) {
  // The form is released on every way out. Init comes before ShowModal because showing the form
  // already reads the titles, and Changed runs while the form still exists. Closing by anything
  // but OK returns false without calling Changed.
  std::unique_ptr<TfrmIntroCredit> form(CreateSkinned<TfrmIntroCredit>(Owner));
  form->Init(Service, AspectCode, Kind == TIntroCreditKind::Intro, TemplateIndex);
  if (form->ShowModal() != mrOk) return false;
  if (Changed) Changed(form->Intro(), form->Credit());
  return true;
}

// Nothing is opened here; the editor is reached later through the stored function.
void RegisterIntroCreditEditor() { SetShowIntroCreditEditorProc(&RunIntroCreditEditor); }
