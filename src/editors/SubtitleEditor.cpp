/*
 * Edits the text, alignment, font, effect and position of one subtitle object, either a bound
 * caption (mode_ 0) or the current one of a set of menu labels. The controls write straight into
 * the object, and the object is then sent as XML to a Flash movie that previews it; the movie
 * reports dragged positions back through swfSubtitleFlashCall. Nothing is sent until the movie has
 * reported itself initialised, which sets ready_. BindCaption keeps a clone of the caption, from
 * which RestoreFromBackup undoes the edits. The aspect code is shared by the whole program, not
 * kept per frame.
 */
#include "editors/SubtitleEditor.h"

#include <algorithm>
#include <cmath>

#include "controls/KXButton.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXGroupBox.h"
#include "controls/KXMemo.h"
#include "controls/KXPanel.h"
#include "controls/lists/KXPhotoView.h"
#include "controls/KXSkinButton.h"
#include "controls/ShockwaveEx.h"
#include "menudesign/DVDMenuProperty.h"
#include "editors/FlashBridge.h"
#include "editors/PictureEditorFrame.h"
#include "editors/TextFontEditor.h"
#include "resources/RQResource.h"
#include "core/AppMessages.h"
#include "core/ComMgr.h"
#include "controls/GlobalHelpers.h"
#include "core/MultiLang.h"
#include "model/ProjectFrontHooks.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "model/FlashTextEffect.h"
#include "scene/SceneCaption.h"

// mmSubtitleKeyDown and swfSubtitleFlashCall are not in this table: they are connected only in
// AfterConstruction.
LUMIVO_PUBLISHED(TSubtitleEditorFrame) {
  p.Field(u"imgBackGround", &TSubtitleEditorFrame::imgBackGround)
   .Field(u"imgBackGroundTop", &TSubtitleEditorFrame::imgBackGroundTop)
   .Field(u"imgBackGroundBtm", &TSubtitleEditorFrame::imgBackGroundBtm)
   .Field(u"imgBackGroundLeft", &TSubtitleEditorFrame::imgBackGroundLeft)
   .Field(u"imgBackGroundRight", &TSubtitleEditorFrame::imgBackGroundRight)
   .Field(u"pnlView", &TSubtitleEditorFrame::pnlView)
   .Field(u"swfSubtitle", &TSubtitleEditorFrame::swfSubtitle)
   .Field(u"btnPlay", &TSubtitleEditorFrame::btnPlay)
   .Field(u"gbEditor", &TSubtitleEditorFrame::gbEditor)
   .Field(u"mmSubtitle", &TSubtitleEditorFrame::mmSubtitle)
   .Field(u"btnAdd", &TSubtitleEditorFrame::btnAdd)
   .Field(u"btnHAlignLeft", &TSubtitleEditorFrame::btnHAlignLeft)
   .Field(u"btnHAlignCenter", &TSubtitleEditorFrame::btnHAlignCenter)
   .Field(u"btnHAlignRight", &TSubtitleEditorFrame::btnHAlignRight)
   .Field(u"btnTT", &TSubtitleEditorFrame::btnTT)
   .Field(u"pvEffect", &TSubtitleEditorFrame::pvEffect)
   .Method(u"btnPlayClick", &TSubtitleEditorFrame::btnPlayClick)
   .Method(u"btnTTClick", &TSubtitleEditorFrame::btnTTClick)
   .Method(u"btnHAlignLeftClick", &TSubtitleEditorFrame::btnHAlignLeftClick)
   .Method(u"btnHAlignCenterClick", &TSubtitleEditorFrame::btnHAlignCenterClick)
   .Method(u"btnHAlignRightClick", &TSubtitleEditorFrame::btnHAlignRightClick)
   .Method(u"btnAddClick", &TSubtitleEditorFrame::btnAddClick)
   .Method(u"mmSubtitleChange", &TSubtitleEditorFrame::mmSubtitleChange)
   .Method(u"pvEffectClick", &TSubtitleEditorFrame::pvEffectClick)
   .Method(u"imgBackGroundResize", &TSubtitleEditorFrame::imgBackGroundResize);
}

LUMIVO_MESSAGE_MAP(TSubtitleEditorFrame) {
  m.On(CM_SHOWINGCHANGED, &TSubtitleEditorFrame::CMShowingChanged)
   .On(WM_TEXTFONT_CHANGED, &TSubtitleEditorFrame::WMTextFontChanged);
}

namespace {

const TClassRegistration registration{TSubtitleEditorFrame::StaticClass()};

constexpr const char16_t* kNoneMovie = u"Resource/FlashInterface/none.swf";
constexpr const char16_t* kCaptionMovie = u"Resource/FlashInterface/SubTitleEdit.swf";
constexpr int kMaxTextLength = 500;
constexpr int kSkinnedFormButtonRows = 50;
constexpr int kWideHost = 700, kNarrowGroupWidth = 220;
constexpr int kModeZeroGap = 15, kModeOneGap = 6;

// The program-wide values of the most recently made frame: its aspect
// code and whether its parent is a form (kept as that answer, not as the
// parent, which may be gone before a later frame is freed).
Integer aspectCode = 3;
bool parentIsForm = false;

// Captions are placed in a space 800 wide whatever the aspect; one placed by
// its alignment keeps this far from the frame's side.
constexpr double kCaptionSpaceWidth = 800, kAlignMargin = 40;

// The width the text takes in the caption space, as the movie draws it.
double TextWidthOf(ISubtitle* text) {
  // Only text, font name, size and style are filled in, so a change of colour, shadow or glow
  // leaves the measured width as it was.
  render::TCaptionLook look;
  WideString value, font;
  text->GetText(&value);
  text->GetFontName(&font);
  text->GetFontSize(&look.FontSize);
  text->GetFontStyle(&look.FontStyle);
  look.Text = value;
  look.FontName = font;
  return render::CaptionTextWidth(look);
}

// Moves the text horizontally to x, kept inside the frame's width (a text
// wider than the frame starts at its left side).
void PlaceTextAt(ISubtitle* text, double x, double width) {
  Integer aspect = 2;
  float oldX = 0, y = 0;
  // Whatever code aspect holds after this call also goes to SetPosition, so the new x is written
  // under the same aspect as the y that was read.
  text->GetPosition(&aspect, &oldX, &y);
  // A text 300 wide asked to stand at 650 goes to 500. For one 900 wide the inner max turns -100
  // into 0; without it std::clamp would get an upper bound below its lower one, which is
  // undefined.
  x = std::clamp(x, 0.0, std::max(0.0, kCaptionSpaceWidth - width));
  // The unrounded x is compared, so a text that already fits keeps a position such as 120.4 and is
  // not rewritten as 120 merely for being checked.
  if (float(x) != oldX) text->SetPosition(aspect, float(std::round(x)), y);
}

// After the text changed from oldWidth: the side its alignment names stays
// where it was (the left edge, the middle or the right edge), and the text
// stays inside the frame.
void KeepTextAligned(ISubtitle* text, double oldWidth) {
  Integer aspect = 2, alignment = 0;
  float x = 0, y = 0;
  text->GetPosition(&aspect, &x, &y);
  text->GetAlignment(&alignment);
  const double width = TextWidthOf(text);
  // Alignment 1 is the middle, 2 the right, anything else the left. A text at 300 that grows from
  // 200 to 260 moves by -30 to 270 when centred (middle still 400), by -60 to 240 when
  // right-aligned (right edge still 500), and stays at 300 otherwise.
  const double shift = alignment == 1 ? (oldWidth - width) / 2 : alignment == 2 ? oldWidth - width : 0;
  PlaceTextAt(text, x + shift, width);
}

UnicodeString TextOf(ISubtitle* object) {
  WideString text;
  if (object) object->GetText(&text);
  return text;
}

}  // namespace

// ---- Making and binding --------------------------------------------------------------------------

TSubtitleEditorFrame::TSubtitleEditorFrame(TComponent* Owner) : TSkinFrame(Owner) {
  // Null when the owner is no windowed control; ArrangeFrame then leaves the layout alone.
  host_ = dynamic_cast<TWinControl*>(Owner);
}

TSubtitleEditorFrame::~TSubtitleEditorFrame() {
  // Has to run first, while the memo still exists, because it compares the memo's text with the
  // starting text.
  ReportCaptionAdded();
  FlashObjectList().clear();
  // The handler captures this frame, so it is taken off before the frame goes; a call from the
  // movie during teardown would otherwise reach a destroyed object.
  if (swfSubtitle) swfSubtitle->OnFlashCall = nullptr;
}

void TSubtitleEditorFrame::AfterConstruction() {
  TSkinFrame::AfterConstruction();
  TranslateFrame(this);
  effects_ = std::make_unique<TFlashTextEffect>();
  // Stays false until the movie's editinitcomplement request; SendEditData, SendEditDataSelecting
  // and StartEffect do nothing before that.
  ready_ = false;
  // The frame is laid out to its host's size every time: it never scrolls.
  SetAutoScroll(false);
  mmSubtitle->SetMaxLength(kMaxTextLength);
  mmSubtitle->SetScrollBars(ssVertical);
  btnPlay->OnClick = [this](TObject* s) { btnPlayClick(s); };
  btnTT->OnClick = [this](TObject* s) { btnTTClick(s); };
  btnHAlignLeft->OnClick = [this](TObject* s) { btnHAlignLeftClick(s); };
  btnHAlignCenter->OnClick = [this](TObject* s) { btnHAlignCenterClick(s); };
  btnHAlignRight->OnClick = [this](TObject* s) { btnHAlignRightClick(s); };
  btnAdd->OnClick = [this](TObject* s) { btnAddClick(s); };
  mmSubtitle->OnChange = [this](TObject* s) { mmSubtitleChange(s); };
  mmSubtitle->OnKeyDown = [this](TObject* s, Word& key, TShiftState shift) { mmSubtitleKeyDown(s, key, shift); };
  pvEffect->OnClick = [this](TObject* s) { pvEffectClick(s); };
  imgBackGround->OnResize = [this](TObject* s) { imgBackGroundResize(s); };
  swfSubtitle->SetBase(ComMgrProgramFolder());
  swfSubtitle->OnFlashCall = [this](TObject* s, const UnicodeString& request) { swfSubtitleFlashCall(s, request); };
  // One effect at a time, chosen by a click; the list is not edited.
  pvEffect->SetReadOnly(true);
  pvEffect->SetMultiSelect(false);
  pvEffect->SetCanDragPhoto(false);
  pvEffect->SetCanChangeOrder(false);
  pvEffect->IconOptions()->SetAutoArrange(true);
  pvEffect->SetThumbnailSize(tsCustom);
  pvEffect->SetCustomThumbWidth(64);
  pvEffect->SetCustomThumbHeight(48);
}

TSubtitleEditorFrame* CreateSubtitleEditorFrame(TWinControl* Parent, Integer AspectCode) {
  // Both values are set before the frame is made, so a resize of the picture during its making
  // already lays the preview out for the new aspect.
  aspectCode = AspectCode;
  parentIsForm = dynamic_cast<TCustomForm*>(Parent) != nullptr;
  auto* frame = CreateSkinned<TSubtitleEditorFrame>(Parent);
  frame->SetParent(Parent);
  // Sized before it is shown; showing it then runs CMShowingChanged, which arranges it again and
  // fills the effect list.
  frame->ArrangeFrame();
  frame->Show();
  return frame;
}

void TSubtitleEditorFrame::BindCaption(ISubtitle* Caption) {
  caption_ = Caption;
  labels_ = nullptr;
  chosen_ = -1;
  // Has to precede ArrangeButtons, which picks the button row by mode_.
  mode_ = 0;
  ArrangeButtons();
  backup_.Reset();
  // The copy is taken before ShowCaption, because showing the text runs mmSubtitleChange, which
  // may already move the caption inside the frame. If the clone fails, backup_ stays empty and
  // RestoreFromBackup does nothing.
  if (Caption)
    if (const TComPtr<ITimelineObj> element = caption_.As<ITimelineObj>()) {
      TComPtr<ITimelineObj> copy;
      if (SUCCEEDED(element->Clone(copy.Put()))) backup_ = copy.As<ISubtitle>();
    }
  LoadMovie();
  ShowCaption();
  SendEditData();
}

// Copies the properties back one by one into the bound object instead of replacing it, so whoever
// else holds that object sees the old values return. The memo and the movie are not refreshed
// here.
void TSubtitleEditorFrame::RestoreFromBackup() {
  if (!caption_ || !backup_) return;
  ISubtitle* from = backup_.Get();
  ISubtitle* to = caption_.Get();
  Integer aspect = aspectCode;
  float x = 0, y = 0;
  from->GetPosition(&aspect, &x, &y);
  // Written directly and not through PlaceTextAt, so the caption returns to its exact old place
  // even if that lies outside the range the editor keeps to.
  to->SetPosition(aspect, x, y);
  WideString text, fontName, effect;
  Integer size = 0, style = 0, alignment = 0, opacity = 0, faintness = 0, angle = 0, distance = 0, glow = 0;
  Cardinal color = 0, shadowColor = 0, halationColor = 0;
  WordBool autoSize = WordFalse, wordWrap = WordFalse, shadow = WordFalse, halation = WordFalse;
  from->GetText(&text);
  to->SetText(text);
  from->GetFontName(&fontName);
  to->SetFontName(fontName);
  from->GetFontSize(&size);
  to->SetFontSize(size);
  from->GetFontStyle(&style);
  to->SetFontStyle(style);
  from->GetAutoSize(&autoSize);
  to->SetAutoSize(autoSize);
  from->GetFontColor(&color);
  to->SetFontColor(color);
  from->GetWordWrap(&wordWrap);
  to->SetWordWrap(wordWrap);
  from->GetAlignment(&alignment);
  to->SetAlignment(alignment);
  from->GetShadow(&shadow);
  to->SetShadow(shadow);
  from->GetShadowColor(&shadowColor);
  to->SetShadowColor(shadowColor);
  from->GetShadowOpacity(&opacity);
  to->SetShadowOpacity(opacity);
  from->GetShadowBlur(&faintness);
  to->SetShadowBlur(faintness);
  from->GetShadowAngle(&angle);
  to->SetShadowAngle(angle);
  from->GetShadowDistance(&distance);
  to->SetShadowDistance(distance);
  from->GetHalation(&halation);
  to->SetHalation(halation);
  from->GetHalationColor(&halationColor);
  to->SetHalationColor(halationColor);
  from->GetHalationValue(&glow);
  to->SetHalationValue(glow);
  from->GetEffect(&effect);
  to->SetEffect(effect);
  // An effect chosen meanwhile may have lengthened the caption: its times
  // go back too, or Cancel would leave it over the next subtitle.
  const TComPtr<ITimelineObj> before = backup_.As<ITimelineObj>(), after = caption_.As<ITimelineObj>();
  if (before && after) {
    TMediaTime start = 0, stop = 0;
    if (SUCCEEDED(before->GetTimes(&start, &stop))) after->SetTimes(start, stop);
  }
}

// Finds the effect by the name inside the caption's effect XML. The result 0 is ambiguous: it
// means the first effect, but also no caption, no effect or a name that is not in the list.
Integer TSubtitleEditorFrame::GetCaptionEffectIndex() const {
  if (!caption_ || !effects_) return 0;
  WideString xml;
  caption_->GetEffect(&xml);
  const UnicodeString name = TFlashTextEffect::GetEffectNameOfXml(xml);
  if (name.empty()) return 0;
  for (Integer i = 0; i < effects_->GetCount(); ++i)
    if (effects_->GetEffectName(i) == name) return i;
  return 0;
}

void TSubtitleEditorFrame::ReportCaptionAdded() {
  // Counts only a caption that was empty when shown, in a frame that does not sit directly on a
  // form. With an empty starting text the comparison below asks whether the box holds more than
  // blanks: "Hello" is reported, two spaces are not.
  if (mode_ != 0 || parentIsForm || !startingText_.empty() || !mmSubtitle) return;
  if (Trim(mmSubtitle->Text()) != Trim(startingText_)) ReportUsage(u"add_caption_photo", UnicodeString());
}

void TSubtitleEditorFrame::LoadMovie() {
  // Cleared before the movie changes and not after, so that an editinitcomplement arriving while
  // SetMovie runs is not wiped out.
  ready_ = false;
  swfSubtitle->Stop();
  // Passing through the other movie makes the next call a real change of path even when the
  // caption movie was already set.
  swfSubtitle->SetMovie(kNoneMovie);
  swfSubtitle->SetMovie(kCaptionMovie);
}

// ---- Showing --------------------------------------------------------------------------------------

void TSubtitleEditorFrame::ShowCaption() {
  if (caption_) ShowObject(caption_.Get());
}

void TSubtitleEditorFrame::ShowObject(ISubtitle* Object) {
  startingText_ = TextOf(Object);
  {
    // The change handler runs as for typing and writes the same text back;
    // the edit data go once, from whoever showed the object.
    const bool before = showing_;
    showing_ = true;
    mmSubtitle->SetText(startingText_);
    showing_ = before;
  }
  SelectEffectOf(Object);
  // From here on a click in the effect list may change the object, and a refill of the list
  // selects its effect again.
  bound_ = true;
}

void TSubtitleEditorFrame::SelectEffectOf(ISubtitle* Object) {
  WideString xml;
  if (Object) Object->GetEffect(&xml);
  // Without effect XML the list keeps whatever selection it had.
  if (xml.empty()) return;
  const UnicodeString name = TFlashTextEffect::GetEffectNameOfXml(xml);
  TKXPhotoList* items = pvEffect->Items();
  // List position and effect index are the same number because FillEffectList adds the items in
  // effect order. Before the first fill the list is empty and the loop does nothing;
  // FillEffectList calls this method again afterwards.
  for (int i = 0; i < items->Count(); ++i)
    items->GetItem(i)->SetSelected(i < effects_->GetCount() && effects_->GetEffectName(i) == name);
}

UnicodeString TSubtitleEditorFrame::PlayItem(ISubtitle* Object, int Index, bool Selected) const {
  WideString xml;
  Object->GetPlayItemXml(aspectCode, swfSubtitle->Width(), swfSubtitle->Height(), Index, Selected ? WordTrue : WordFalse,
                         &xml);
  return xml;
}

void TSubtitleEditorFrame::SendPlayData(const UnicodeString& Items) {
  TParamBuilder request(u"setEditData");
  request.AddParam(TFlashParamKind::String, u"<playData version=\"KVR_6.0\">" + Items + u"</playData>");
  // The replacement runs over the finished request, so a line break in the caption reaches the
  // movie as one line feed instead of two characters.
  swfSubtitle->CallFunction(StringReplace(request.GetInvokeXml(), u"\r\n", u"\n", rfReplaceAll));
}

// Sends the whole picture each time: the one caption, or all labels in index order with their
// selection marks.
void TSubtitleEditorFrame::SendEditData(bool SelectLast) {
  if (!ready_) return;
  if (mode_ == 0) {
    if (caption_) SendPlayData(PlayItem(caption_.Get(), 0, true));
    return;
  }
  if (!labels_) return;
  const int n = labels_->GetCount();
  const bool last = SelectLast || selectLast_;
  const int current = last ? -1 : GetCurrentLabelIndex();
  UnicodeString items;
  for (int i = 0; i < n; ++i) {
    ISubtitle* label = labels_->GetItem(i);
    SetLabelBackground(label);
    // A single label is selected whatever the index says. With three labels and the last one
    // wanted only i == 2 is marked; otherwise it is the current index, and none when that index
    // matches no label.
    const bool selected = n == 1 || (last ? i == n - 1 : i == current);
    items += PlayItem(label, i, selected);
  }
  SendPlayData(items);
}

// Used while typing into a label: the caller passes the index whose text it has just changed, so
// the selection stays on it and selectLast_ has no say.
void TSubtitleEditorFrame::SendEditDataSelecting(int Index) {
  if (!ready_ || mode_ != 1 || !labels_) return;
  UnicodeString items;
  for (int i = 0; i < labels_->GetCount(); ++i) {
    ISubtitle* label = labels_->GetItem(i);
    SetLabelBackground(label);
    items += PlayItem(label, i, i == Index);
  }
  SendPlayData(items);
}

void TSubtitleEditorFrame::StartEffect() {
  if (!ready_) return;
  // The request carries no items, so the movie plays what it was last sent; callers send the edit
  // data first.
  TParamBuilder request(u"startEffect");
  swfSubtitle->CallFunction(request.GetInvokeXml());
}

// ---- The movie's requests -------------------------------------------------------------------------

void TSubtitleEditorFrame::swfSubtitleFlashCall(TObject*, const UnicodeString& Request) {
  // Has to be made before the static getters below are used: they take no request, only an index
  // into the objects parsed from it.
  const TParamGetter getter(Request, TFlashParamMode::Objects);
  // Lowered once, so the names compared below have to be written in lower case.
  const UnicodeString name = LowerCase(getter.GetFunctionName());
  if (name == u"textinfochange") {
    if (mode_ == 0) {
      if (caption_) SetTextPosition(TParamGetter::GetObjectX(0), TParamGetter::GetObjectY(0), 0);
      return;
    }
    if (!labels_) return;
    // Only the objects the movie sent, and only for labels that exist: a
    // short list must not move the others to the corner.
    const int received = int(FlashObjectList().size());
    for (int i = 0; i < received && i < labels_->GetCount(); ++i) {
      // The label is chosen by the id the movie sent, not by its place in the list: with three
      // labels, a first object with id 2 moves the third label, and one with id 3 is skipped.
      const int id = TParamGetter::GetObjectId(i);
      if (id < 0 || id >= labels_->GetCount()) continue;
      SetTextPosition(TParamGetter::GetObjectX(i), TParamGetter::GetObjectY(i), id);
    }
    ShowMenuLabel(GetCurrentLabelIndex());
  } else if (name == u"editinitcomplement") {
    ready_ = true;
  }
}

void TSubtitleEditorFrame::SetTextPosition(const UnicodeString& X, const UnicodeString& Y, int Id) {
  ISubtitle* target = mode_ == 0 ? caption_.Get() : Label(Id);
  if (!target) return;
  // A coordinate that is no number becomes 0. The position is stored as the movie gives it,
  // without the limits of PlaceTextAt, so the user can drag a text partly out of the frame.
  const double x = StrToFloatDef(NormalizeDecimalSeparator(X), 0);
  const double y = StrToFloatDef(NormalizeDecimalSeparator(Y), 0);
  target->SetPosition(aspectCode, float(x), float(y));
}

// ---- Editing --------------------------------------------------------------------------------------

ISubtitle* TSubtitleEditorFrame::Target() const {
  // May be null, when no caption is bound or no label is current; callers check.
  return mode_ == 0 ? caption_.Get() : Label(GetCurrentLabelIndex());
}

void TSubtitleEditorFrame::mmSubtitleChange(TObject*) {
  const UnicodeString text = mmSubtitle->Text();
  if (mode_ == 0) {
    if (!caption_) return;
    // Measured before SetText, since KeepTextAligned needs the width the text had at its present
    // position.
    const double oldWidth = TextWidthOf(caption_.Get());
    caption_->SetText(text);
    KeepTextAligned(caption_.Get(), oldWidth);
    if (!showing_) SendEditData();
    return;
  }
  if (!labels_) return;
  const int index = GetCurrentLabelIndex();
  ISubtitle* label = Label(index);
  if (!label) return;
  const double oldWidth = TextWidthOf(label);
  label->SetText(text);
  KeepTextAligned(label, oldWidth);
  // The index read before the change is sent along, so the label being typed into remains the
  // selected one.
  if (!showing_) SendEditDataSelecting(index);
}

void TSubtitleEditorFrame::mmSubtitleKeyDown(TObject*, Word& Key, TShiftState Shift) {
  if (Key == VK_ESCAPE) {
    // Climbs from the host to the nearest form and cancels only that one; a form further out stays
    // open.
    for (TControl* c = host_; c; c = c->Parent())
      if (auto* form = dynamic_cast<TCustomForm*>(c)) {
        form->SetModalResult(mrCancel);
        break;
      }
    return;
  }
  // Ctrl has to be the only modifier, so Ctrl+Shift+A passes through. The zeroed key marks the
  // stroke as handled.
  if ((Key == u'A' || Key == u'a') && Shift == TShiftState{ssCtrl}) {
    mmSubtitle->SelectAll();
    Key = 0;
  }
}

void TSubtitleEditorFrame::SetAlignment(Integer Alignment) {
  // With an empty box neither the stored alignment nor the position changes.
  if (mmSubtitle->Text().empty()) return;
  ISubtitle* target = Target();
  if (!target) return;
  target->SetAlignment(Alignment);
  // The text goes to that side of the frame, or to its middle, and keeps
  // to it as it is typed (KeepTextAligned).
  const double width = TextWidthOf(target);
  // A text 300 wide goes to x 40, 250 or 460 for left, middle and right. PlaceTextAt has the last
  // word: one 790 wide would get -30 on the right and ends at 0, and on the left it gets 10
  // instead of 40.
  PlaceTextAt(target,
              Alignment == 1   ? (kCaptionSpaceWidth - width) / 2
              : Alignment == 2 ? kCaptionSpaceWidth - kAlignMargin - width
                               : kAlignMargin,
              width);
  SendEditData();
}

void TSubtitleEditorFrame::btnHAlignLeftClick(TObject*) { SetAlignment(0); }
void TSubtitleEditorFrame::btnHAlignCenterClick(TObject*) { SetAlignment(1); }
void TSubtitleEditorFrame::btnHAlignRightClick(TObject*) { SetAlignment(2); }

void TSubtitleEditorFrame::btnTTClick(TObject*) {
  // The dialog works on the object itself; the frame follows font changes through
  // WM_TEXTFONT_CHANGED.
  if (ISubtitle* target = Target()) ShowTextFontDialog(this, target);
}

void TSubtitleEditorFrame::WMTextFontChanged(TMessage&) {
  // A larger font must not push the text past the frame's side.
  if (ISubtitle* target = Target()) {
    Integer aspect = 2;
    float x = 0, y = 0;
    target->GetPosition(&aspect, &x, &y);
    // The old x is passed without an alignment shift, so the text moves only if it no longer fits
    // there: at 600 with a new width of 250 it goes to 550.
    PlaceTextAt(target, x, TextWidthOf(target));
  }
  SendEditData();
}

void TSubtitleEditorFrame::btnPlayClick(TObject*) {
  // The data go first, because startEffect plays what the movie already holds.
  SendEditData();
  StartEffect();
}

void TSubtitleEditorFrame::pvEffectClick(TObject*) {
  const int index = pvEffect->ItemIndex();
  // bound_ is false until an object has been shown, so an earlier click has nothing to act on.
  if (index < 0 || !bound_) return;
  ISubtitle* target = Target();
  if (!target) return;
  const TComPtr<ITimelineObj> element = TComPtr<ISubtitle>(target).As<ITimelineObj>();
  TMediaTime start = 0, stop = 0;
  // Read before SetEffect, which may change the caption's times; afterwards the old span could not
  // be recovered for KeepCaptionSpan.
  if (element) element->GetTimes(&start, &stop);
  target->SetWordWrap(WordFalse);
  target->SetEffect(effects_->GetEffectXml(index));
  if (element) {
    TMediaTime newStart = 0, newStop = 0;
    element->GetTimes(&newStart, &newStop);
    KeepCaptionSpan(start, stop, newStart, newStop);
    element->SetTimes(newStart, newStop);
  }
  SendEditData();
  StartEffect();
}

// Lets a new effect lengthen a caption but not shorten it. From an old span of 0 to 50,000,000, a
// new 0 to 30,000,000 is put back to the old one, while 0 to 80,000,000 stays. With equal lengths
// the new times stay, even if they start elsewhere.
void KeepCaptionSpan(TMediaTime OldStart, TMediaTime OldStop, TMediaTime& NewStart, TMediaTime& NewStop) {
  if (NewStop - NewStart >= OldStop - OldStart) return;
  NewStart = OldStart;
  NewStop = OldStop;
}

// ---- Layout ---------------------------------------------------------------------------------------

void TSubtitleEditorFrame::CMShowingChanged(TMessage& Message) {
  // Runs on hiding as well as on showing; only the focus is limited to a visible frame. The
  // inherited handler goes first so that the control's own showing work is done before the layout.
  InheritedMessage(Message);
  ArrangeFrame();
  FillEffectList();
  if (Showing() && mmSubtitle->CanFocus()) mmSubtitle->SetFocus();
}

void TSubtitleEditorFrame::FillEffectList() {
  TKXPhotoList* items = pvEffect->Items();
  // Has to be matched by EndUpdate below, so the list is redrawn once and not for each item.
  items->BeginUpdate();
  items->ClearPhotos();
  pvEffect->Groups()->Clear();
  TListGroup* group = pvEffect->Groups()->Add();
  group->SetGroupID(0);
  group->SetHeader(GetLangString(u"INF_TextEffect"));
  const UnicodeString folder = ComMgrProgramFolder() + u"Resource/SubtitleImage/";
  // The order of this loop is a contract: pvEffectClick and SelectEffectOf use the list position
  // as the effect index, so sorting or skipping items would apply the wrong effect.
  for (Integer i = 0; i < effects_->GetCount(); ++i) {
    const UnicodeString name = effects_->GetEffectName(i);
    TKXPhotoItem* item = items->AddFileItem(GetResourceCaption(name), folder + name + u".png");
    item->SetGroupID(0);
  }
  pvEffect->SetGroupView(true);
  items->EndUpdate();
  // A refill (the frame shown again) keeps the shown object's effect chosen.
  if (bound_) SelectEffectOf(Target());
}

void TSubtitleEditorFrame::ArrangeFrame() {
  if (!host_) return;
  int width = host_->ClientWidth(), height = host_->ClientHeight();
  if (auto* form = dynamic_cast<TSkinForm*>(host_); form && form->FullSkin()) height -= kSkinnedFormButtonRows;
  SetBounds(0, 0, width, height);
  const int pictureLeft = imgBackGround->Left(), pictureTop = imgBackGround->Top();
  // A wide host leaves the picture at its present size and gives the rest to the group: with a
  // picture at 10, 400 wide, in a host of 800, the group starts at 413 and is 379 wide.
  if (width >= kWideHost) {
    const int groupLeft = pictureLeft + imgBackGround->Width() + 3;
    gbEditor->SetBounds(groupLeft, 5, width - groupLeft - 8, height - 10);
  } else {
    // In a narrower host the group keeps 220 and the picture shrinks: at 600 the group starts at
    // 377 and the picture is 364 wide.
    const int groupLeft = width - kNarrowGroupWidth - 3;
    gbEditor->SetBounds(groupLeft, 5, kNarrowGroupWidth, height - 10);
    // Leaves room below for the gap, the Play button and 5 pixels: height 500, top 10 and a button
    // 25 high give 445, so the button runs from 470 to 495. A host too small for that gives 0, not
    // a negative height.
    const int pictureHeight = std::max(0, height - pictureTop - btnPlay->Height() - kModeZeroGap - 5);
    imgBackGround->SetBounds(pictureLeft, pictureTop, std::max(0, groupLeft - 13), pictureHeight);
  }
  // The Play button centred under the picture.
  btnPlay->SetBounds(pictureLeft + (imgBackGround->Width() - btnPlay->Width()) / 2,
                     pictureTop + imgBackGround->Height() + kModeZeroGap, btnPlay->Width(), btnPlay->Height());
  // Needed besides the resize handler, because the wide layout does not resize the picture and so
  // would not trigger it.
  FitPreviewArea();
}

void TSubtitleEditorFrame::ArrangeButtons() {
  const int left = pvEffect->Left(), right = pvEffect->Left() + pvEffect->Width();
  auto place = [](TControl* c, int x) { c->SetBounds(x, c->Top(), c->Width(), c->Height()); };
  // Each button is placed from the new position of the one before it, so the order of the calls
  // matters. A caption's row runs rightwards from the list's left edge.
  if (mode_ == 0) {
    btnAdd->SetVisible(false);
    place(btnHAlignLeft, left);
    place(btnHAlignCenter, btnHAlignLeft->Left() + btnHAlignLeft->Width() + kModeZeroGap);
    place(btnHAlignRight, btnHAlignCenter->Left() + btnHAlignCenter->Width() + kModeZeroGap);
    place(btnTT, btnHAlignRight->Left() + btnHAlignRight->Width() + kModeZeroGap);
    return;
  }
  btnAdd->SetVisible(true);
  place(btnAdd, left);
  // With labels the row is built leftwards from the list's right edge, and only btnAdd stands at
  // the left. With that edge at 300 and buttons 24 wide, btnTT goes to 276 and btnHAlignRight to
  // 246.
  place(btnTT, right - btnTT->Width());
  place(btnHAlignRight, btnTT->Left() - kModeOneGap - btnHAlignRight->Width());
  place(btnHAlignCenter, btnHAlignRight->Left() - kModeOneGap - btnHAlignCenter->Width());
  place(btnHAlignLeft, btnHAlignCenter->Left() - kModeOneGap - btnHAlignLeft->Width());
}

void TSubtitleEditorFrame::imgBackGroundResize(TObject*) { FitPreviewArea(); }

// The braces fill TPictureAreaControls by position (background, view, top, bottom, left, right),
// so the order has to follow that struct.
void TSubtitleEditorFrame::FitPreviewArea() {
  // The side lines are as high as the panel.
  PlacePictureView(
      {imgBackGround, pnlView, imgBackGroundTop, imgBackGroundBtm, imgBackGroundLeft, imgBackGroundRight}, aspectCode,
      true);
}
