/*
 * Holds the menus of a project: a manager with pages, and pages with a background, music, frames,
 * buttons and texts, set and read through COM-style interfaces and kept in the project's XML. A
 * background or a frame's content is either an element or a slideshow, in two fields of which at
 * most one is set. Elements are saved in full, slideshows only as their index in the project's
 * list, so that list must be in the load context before menus are loaded. A page's hot areas are a
 * snapshot of its visible frames and buttons, made by Load and Commit; later changes appear there
 * after the next Commit.
 */
#include "projectmodel/MenuObjects.h"

#include <algorithm>

namespace pm {

namespace {

HRESULT GetRect4(const Integer (&rect)[4], Integer* left, Integer* top, Integer* right, Integer* bottom) {
  // The four pointers are checked before the first is written, so a refused call changes nothing.
  if (!left || !top || !right || !bottom) return E_POINTER;
  *left = rect[0];
  *top = rect[1];
  *right = rect[2];
  *bottom = rect[3];
  return S_OK;
}

HRESULT SetRect4(Integer (&rect)[4], Integer left, Integer top, Integer right, Integer bottom) {
  // A rectangle of no width or height is accepted, an inverted one is refused and the old one
  // stays.
  if (right < left || bottom < top) return E_INVALIDARG;
  rect[0] = left;
  rect[1] = top;
  rect[2] = right;
  rect[3] = bottom;
  return S_OK;
}

void SaveRect(IXMLNode& node, const Integer (&rect)[4]) {
  WriteInt(node, u"left", rect[0]);
  WriteInt(node, u"top", rect[1]);
  WriteInt(node, u"right", rect[2]);
  WriteInt(node, u"bottom", rect[3]);
}

// A missing edge reads as 0 and the order is checked afterwards, so a node with left 10 and no
// right is refused as 0 < 10.
void LoadRect(IXMLNode& node, Integer (&rect)[4]) {
  rect[0] = ReadInt32(node, u"left", 0);
  rect[1] = ReadInt32(node, u"top", 0);
  rect[2] = ReadInt32(node, u"right", 0);
  rect[3] = ReadInt32(node, u"bottom", 0);
  if (rect[2] < rect[0] || rect[3] < rect[1]) throw EProjectFormat(u"bad menu rectangle");
}

// The assignment can allocate and so throw, while the methods that call this are noexcept and an
// exception leaving them would end the program. It therefore runs inside Guard.
HRESULT SetText(UnicodeString& field, const WideString& value) {
  return Guard([&] {
    field = value;
    return S_OK;
  });
}

// An unset reference stays unset; otherwise the copy is an element of its own.
TElementRef CloneRef(const TElementRef& e) { return e ? TElementRef(e->CloneElement()) : TElementRef(); }

// Menus show slideshows by reference: a slideshow is no element of theirs.
TComPtr<ITimeline> SlideshowOf(ITimelineObj* object) {
  TComPtr<ITimeline> show;
  if (object) object->QueryInterface(ITimeline::InterfaceId, show.PutVoid());
  return show;
}

// The way back from SlideshowOf: the getters hand out elements and slideshows alike as
// ITimelineObj. No slideshow gives a null pointer.
TComPtr<ITimelineObj> AsElementFace(const TComPtr<ITimeline>& show) {
  TComPtr<ITimelineObj> obj;
  if (show) show->QueryInterface(ITimelineObj::InterfaceId, obj.PutVoid());
  return obj;
}

// Its position in the project's list (-1: not in the project; it is then
// not kept in the file).
Integer SlideshowIndexOf(const TComPtr<ITimeline>& show) {
  Integer index = -1;
  if (show && FAILED(show->GetIndex(&index))) index = -1;
  return index;
}

// A missing attribute, -1 or an index past the end of the list means no slideshow and is no error:
// with three slideshows loaded, 0 to 2 are found and 3 is not.
TComPtr<ITimeline> LoadedSlideshow(IXMLNode& node, const char16_t* name, const TLoadContext& context) {
  const Integer index = ReadInt32(node, name, -1);
  if (index < 0 || static_cast<size_t>(index) >= context.Slideshows.size()) return TComPtr<ITimeline>();
  return TComPtr<ITimeline>(context.Slideshows[static_cast<size_t>(index)]);
}

}  // namespace

// ---- Frames -------------------------------------------------------------------------------

HRESULT TMenuFrame::GetPicturePath(WideString* path) noexcept { return PutOut(path, Picture); }
HRESULT TMenuFrame::SetPicturePath(const WideString& path) noexcept { return SetText(Picture, path); }
HRESULT TMenuFrame::SetRect(Integer l, Integer t, Integer r, Integer b) noexcept { return SetRect4(Rect, l, t, r, b); }
HRESULT TMenuFrame::GetRect(Integer* l, Integer* t, Integer* r, Integer* b) noexcept { return GetRect4(Rect, l, t, r, b); }
HRESULT TMenuFrame::GetVisible(WordBool* visible) noexcept { return PutOut(visible, ToWordBool(Visible)); }

HRESULT TMenuFrame::SetVisible(WordBool visible) noexcept {
  // A WordBool counts as true for any value but 0, not just for one of them.
  Visible = visible != 0;
  return S_OK;
}

HRESULT TMenuFrame::SetSlideshowIndex(Integer index) noexcept {
  // Only a negative index is refused. The frame does not know how many slideshows there are, so
  // the upper end is not checked.
  if (index < 0) return E_INVALIDARG;
  SlideshowIndex = index;
  return S_OK;
}

HRESULT TMenuFrame::GetSlideshowIndex(Integer* index) noexcept { return PutOut(index, SlideshowIndex); }

// Null clears the content. Otherwise the object is tried as an element first and as a slideshow
// second, and refused if it is neither. Nothing is changed before all checks have passed, so a
// refused call keeps the old content and times.
HRESULT TMenuFrame::SetContent(ITimelineObj* element, TMediaTime start, TMediaTime stop) noexcept {
  TElement* e = ElementOf(element);
  TComPtr<ITimeline> show = e ? TComPtr<ITimeline>() : SlideshowOf(element);
  if ((element && !e && !show) || stop < start) return E_INVALIDARG;
  Content = TElementRef(e);
  ContentShow = show;
  ContentStart = start;
  ContentStop = stop;
  return S_OK;
}

HRESULT TMenuFrame::GetContent(ITimelineObj** element, TMediaTime* start, TMediaTime* stop) noexcept {
  if (!element || !start || !stop) return E_POINTER;
  *start = ContentStart;
  *stop = ContentStop;
  // The pointer AsElementFace returns is a temporary that lives until this whole expression is
  // done, so it is still held while PutRef runs.
  return PutRef(element, Content ? Content->Obj() : AsElementFace(ContentShow).Get());
}

void TMenuFrame::Save(IXMLNode& node, TSaveContext& context) const {
  WriteText(node, u"picture", context.StorePath(Picture));
  SaveRect(node, Rect);
  WriteBool(node, u"visible", Visible);
  // The slideshow the frame leads to, which becomes the TitleIndex of its hot area. It is separate
  // from contentSlideshow below, the one shown inside the frame.
  WriteInt(node, u"slideshow", SlideshowIndex);
  WriteInt(node, u"contentStart", ContentStart);
  WriteInt(node, u"contentStop", ContentStop);
  if (Content) SaveElement(*Content.Get(), node, context);
  // A slideshow outside the project is written as -1, which Load reads back as no content.
  if (ContentShow) WriteInt(node, u"contentSlideshow", SlideshowIndexOf(ContentShow));
}

// The counterpart of Save: paths go through the context both ways, and missing attributes get
// defaults, such as visible.
void TMenuFrame::Load(IXMLNode& node, TLoadContext& context) {
  Picture = context.ResolveOther(ReadText(node, u"picture"));
  LoadRect(node, Rect);
  Visible = ReadBool(node, u"visible", true);
  // Negative values are raised to 0, which keeps the rule of SetSlideshowIndex without rejecting
  // the file.
  SlideshowIndex = std::max(0, ReadInt32(node, u"slideshow", 0));
  ContentStart = ReadInt(node, u"contentStart", 0);
  ContentStop = ReadInt(node, u"contentStop", 0);
  std::vector<IXMLNodePtr> children = ChildElements(node);
  // The content is the first child element; further ones are not looked at. An element found here
  // takes precedence over a slideshow index, so the two are not set together.
  Content = children.empty() ? TElementRef() : LoadElement(*children.front(), context);
  ContentShow = Content ? TComPtr<ITimeline>() : LoadedSlideshow(node, u"contentSlideshow", context);
}

// The content element is copied, so editing it in the copy leaves the original alone. The new
// frame is returned as a bare pointer for the caller to put into a reference, as
// TMenuPage::CloneElement does.
TMenuFrame* TMenuFrame::CloneFrame() const {
  auto* copy = new TMenuFrame;
  copy->Picture = Picture;
  std::copy(std::begin(Rect), std::end(Rect), copy->Rect);
  copy->Visible = Visible;
  copy->SlideshowIndex = SlideshowIndex;
  copy->Content = CloneRef(Content);
  copy->ContentShow = ContentShow;  // the slideshow itself, not a copy
  copy->ContentStart = ContentStart;
  copy->ContentStop = ContentStop;
  return copy;
}

// ---- Buttons ------------------------------------------------------------------------------

HRESULT TMenuButton::GetPicturePath(WideString* path) noexcept { return PutOut(path, Picture); }
HRESULT TMenuButton::SetPicturePath(const WideString& path) noexcept { return SetText(Picture, path); }
HRESULT TMenuButton::GetKind(Integer* kind) noexcept { return PutOut(kind, Kind); }

HRESULT TMenuButton::SetKind(Integer kind) noexcept {
  // Only 1 to 3 are kinds of button; in the hot areas 0 stands for a frame, so a button must not
  // have it.
  if (kind < 1 || kind > 3) return E_INVALIDARG;
  Kind = kind;
  return S_OK;
}

HRESULT TMenuButton::SetRect(Integer l, Integer t, Integer r, Integer b) noexcept { return SetRect4(Rect, l, t, r, b); }
HRESULT TMenuButton::GetRect(Integer* l, Integer* t, Integer* r, Integer* b) noexcept { return GetRect4(Rect, l, t, r, b); }

HRESULT TMenuButton::SetVisible(WordBool visible) noexcept {
  Visible = visible != 0;
  return S_OK;
}

HRESULT TMenuButton::GetVisible(WordBool* visible) noexcept { return PutOut(visible, ToWordBool(Visible)); }

HRESULT TMenuButton::SetTarget(Integer index) noexcept {
  // As with a frame's slideshow index, only the lower end is checked.
  if (index < 0) return E_INVALIDARG;
  Target = index;
  return S_OK;
}

HRESULT TMenuButton::GetTarget(Integer* index) noexcept { return PutOut(index, Target); }

void TMenuButton::Save(IXMLNode& node, TSaveContext& context) const {
  WriteText(node, u"picture", context.StorePath(Picture));
  WriteInt(node, u"kind", Kind);
  SaveRect(node, Rect);
  WriteBool(node, u"visible", Visible);
  WriteInt(node, u"target", Target);
}

void TMenuButton::Load(IXMLNode& node, TLoadContext& context) {
  Picture = context.ResolveOther(ReadText(node, u"picture"));
  // Unlike SetKind, which refuses a bad value, loading moves it into the range: 0 becomes 1, 7
  // becomes 3, and a missing kind becomes 2.
  Kind = std::clamp(ReadInt32(node, u"kind", 2), 1, 3);
  LoadRect(node, Rect);
  Visible = ReadBool(node, u"visible", true);
  Target = std::max(0, ReadInt32(node, u"target", 0));
}

// ---- Pages --------------------------------------------------------------------------------

TMenuPage::TMenuPage() { stop_ = 60 * MediaTimeUnitsPerSecond; }

// Copies the common part through the base class, then the elements, frames and buttons one by one,
// so that the copy shares none of them with this page. Only the slideshow is shared.
TElement* TMenuPage::CloneElement() const {
  auto* copy = new TMenuPage;
  CopyBaseTo(*copy);
  copy->background_ = CloneRef(background_);
  copy->backgroundShow_ = backgroundShow_;  // the slideshow itself, not a copy
  copy->backgroundStart_ = backgroundStart_;
  copy->backgroundStop_ = backgroundStop_;
  copy->music_ = CloneRef(music_);
  for (const auto& frame : frames_) copy->frames_.emplace_back(frame->CloneFrame());
  for (const auto& button : buttons_) {
    // Buttons hold plain values and have no clone method of their own. A field added to
    // TMenuButton has to be copied here too, as well as saved and loaded.
    auto* b = new TMenuButton;
    b->Picture = button->Picture;
    b->Kind = button->Kind;
    std::copy(std::begin(button->Rect), std::end(button->Rect), b->Rect);
    b->Visible = button->Visible;
    b->Target = button->Target;
    copy->buttons_.emplace_back(b);
  }
  for (const TElementRef& text : texts_) copy->texts_.push_back(CloneRef(text));
  // The snapshot is copied as it stands, not rebuilt, so changes not yet committed here are not
  // committed in the copy either.
  copy->hotAreas_ = hotAreas_;
  copy->modeValue_ = modeValue_;
  copy->templateBackground_ = templateBackground_;
  return copy;
}

// The hot areas are not written, since Load makes them again from the frames and buttons.
void TMenuPage::Save(IXMLNode& node, TSaveContext& context) const {
  TElement::Save(node, context);
  WriteInt(node, u"mode", modeValue_);
  WriteBool(node, u"templateBackground", templateBackground_);
  // Without a background no node is written, so its start and stop times are not kept in the file.
  if (background_ || backgroundShow_) {
    IXMLNodePtr holder = node.AddChild(u"background");
    WriteInt(*holder, u"start", backgroundStart_);
    WriteInt(*holder, u"stop", backgroundStop_);
    if (background_)
      SaveElement(*background_.Get(), *holder, context);
    else
      WriteInt(*holder, u"slideshow", SlideshowIndexOf(backgroundShow_));
  }
  // The music sits in a node of its own, whose name tells Load what the element inside is for.
  if (music_) SaveElement(*music_.Get(), *node.AddChild(u"music"), context);
  for (const auto& frame : frames_) frame->Save(*node.AddChild(u"frame"), context);
  for (const auto& button : buttons_) button->Save(*node.AddChild(u"button"), context);
  if (!texts_.empty()) {
    IXMLNodePtr holder = node.AddChild(u"texts");
    for (const TElementRef& text : texts_) SaveElement(*text.Get(), *holder, context);
  }
}

// The lists are added to and not cleared first, so this is meant for a newly made page.
void TMenuPage::Load(IXMLNode& node, TLoadContext& context) {
  TElement::Load(node, context);
  modeValue_ = ReadInt32(node, u"mode", 3);
  templateBackground_ = ReadBool(node, u"templateBackground", false);
  for (const IXMLNodePtr& child : ChildElements(node)) {
    // Children are told apart by name and may come in any order between kinds; frames, buttons and
    // texts keep their order among themselves. Other names are passed over.
    const UnicodeString name = child->GetNodeName();
    std::vector<IXMLNodePtr> inner = ChildElements(*child);
    if (name == u"background") {
      backgroundStart_ = ReadInt(*child, u"start", 0);
      backgroundStop_ = ReadInt(*child, u"stop", 0);
      background_ = inner.empty() ? TElementRef() : LoadElement(*inner.front(), context);
      // As in a frame, the slideshow index is only read when there is no background element.
      backgroundShow_ = background_ ? TComPtr<ITimeline>() : LoadedSlideshow(*child, u"slideshow", context);
    } else if (name == u"music" && !inner.empty()) {
      music_ = LoadElement(*inner.front(), context);
    } else if (name == u"frame") {
      // The reference holds the frame before it is loaded, so it is released if Load throws, for
      // example on a bad rectangle.
      TComPtr<TMenuFrame> frame(new TMenuFrame);
      frame->Load(*child, context);
      frames_.push_back(frame);
    } else if (name == u"button") {
      TComPtr<TMenuButton> button(new TMenuButton);
      button->Load(*child, context);
      buttons_.push_back(button);
    } else if (name == u"texts") {
      for (const IXMLNodePtr& t : inner) {
        TElementRef text = LoadElement(*t, context);
        // The same rule as in AddText, so a page's text list holds nothing but text elements.
        if (text->Kind() != okText) throw EProjectFormat(u"a menu text is not a text");
        texts_.push_back(std::move(text));
      }
    }
  }
  // Comes after the loop because it needs all frames and buttons with their final rectangles and
  // visibility.
  BuildHotAreas();
}

void TMenuPage::CollectFiles(std::vector<UnicodeString>& files) const {
  if (background_) background_->CollectFiles(files);
  if (music_) music_->CollectFiles(files);
  for (const auto& frame : frames_) {
    // Empty names are left out, so the list has no entries without a file.
    if (!frame->Picture.empty()) files.push_back(frame->Picture);
    if (frame->Content) frame->Content->CollectFiles(files);
  }
  for (const auto& button : buttons_)
    if (!button->Picture.empty()) files.push_back(button->Picture);
}

// Unlike CollectFiles, this also passes on empty picture paths, so the visitor has to cope with
// them.
void TMenuPage::VisitPaths(const TPathVisitor& visit) {
  if (background_) background_->VisitPaths(visit);
  if (music_) music_->VisitPaths(visit);
  for (const auto& frame : frames_) {
    visit(frame->Picture);
    if (frame->Content) frame->Content->VisitPaths(visit);
  }
  for (const auto& button : buttons_) visit(button->Picture);
  for (const TElementRef& text : texts_) text->VisitPaths(visit);
}

// Follows the rules of TMenuFrame::SetContent: null clears the background, an element is tried
// before a slideshow, and the fields change only when every check has passed.
HRESULT TMenuPage::SetMenuBackground(ITimelineObj* element, TMediaTime start, TMediaTime stop) noexcept {
  TElement* e = ElementOf(element);
  TComPtr<ITimeline> show = e ? TComPtr<ITimeline>() : SlideshowOf(element);
  if ((element && !e && !show) || stop < start) return E_INVALIDARG;
  background_ = TElementRef(e);
  backgroundShow_ = show;
  backgroundStart_ = start;
  backgroundStop_ = stop;
  return S_OK;
}

HRESULT TMenuPage::SetMenuMusic(ITimelineObj* element) noexcept {
  TElement* e = ElementOf(element);
  // Null removes the music. Anything else must be an audio element, so a slideshow is refused here
  // although it may be a background.
  if (element && (!e || e->Kind() != okAudio)) return E_INVALIDARG;
  music_ = TElementRef(e);
  return S_OK;
}

HRESULT TMenuPage::GetMenuBackground(ITimelineObj** element, TMediaTime* start, TMediaTime* stop) noexcept {
  if (!element || !start || !stop) return E_POINTER;
  *start = backgroundStart_;
  *stop = backgroundStop_;
  return PutRef(element, background_ ? background_->Obj() : AsElementFace(backgroundShow_).Get());
}

HRESULT TMenuPage::GetMenuMusic(ITimelineObj** element) noexcept {
  return PutRef(element, music_ ? music_->Obj() : nullptr);
}

// The index counts in the snapshot, not in the frames or buttons. The reference is set to null
// even on success, so callers get the area alone.
HRESULT TMenuPage::GetHotArea(Integer index, THotFocus* area, IUnknown** reference) noexcept {
  if (!area || !reference) return E_POINTER;
  *reference = nullptr;
  if (index < 0 || index >= static_cast<Integer>(hotAreas_.size())) return E_INVALIDARG;
  *area = hotAreas_[static_cast<size_t>(index)];
  return S_OK;
}

HRESULT TMenuPage::GetHotAreaCount(Integer* count) noexcept {
  // A frame or button added since the last Commit is not counted yet.
  return PutOut(count, static_cast<Integer>(hotAreas_.size()));
}

HRESULT TMenuPage::GetMenuModeValue(Integer* value) noexcept { return PutOut(value, modeValue_); }

HRESULT TMenuPage::SetMenuModeValue(Integer value) noexcept {
  modeValue_ = value;
  return S_OK;
}

HRESULT TMenuPage::GetTemplateBackgroundFlag(WordBool* on) noexcept {
  return PutOut(on, ToWordBool(templateBackground_));
}

HRESULT TMenuPage::SetTemplateBackgroundFlag(WordBool on) noexcept {
  templateBackground_ = on != 0;
  return S_OK;
}

// Only TMenuFrame objects are taken, because the page reads their fields directly; null fails the
// cast as well and is refused. The page shares the object with the caller, so later changes to the
// frame reach the page, and its hot areas after the next Commit.
HRESULT TMenuPage::AddFrame(IMenuFrameObject* frame) noexcept {
  auto* f = dynamic_cast<TMenuFrame*>(frame);
  if (!f) return E_INVALIDARG;
  return Guard([&] {
    frames_.emplace_back(f);
    return S_OK;
  });
}

HRESULT TMenuPage::GetFrameCount(Integer* count) noexcept { return PutOut(count, static_cast<Integer>(frames_.size())); }

HRESULT TMenuPage::GetFrame(Integer index, IMenuFrameObject** frame) noexcept {
  if (!frame) return E_POINTER;
  *frame = nullptr;
  // The result was set to null before this check, so a caller with a bad index is not left with an
  // old pointer.
  if (index < 0 || index >= static_cast<Integer>(frames_.size())) return E_INVALIDARG;
  return PutRef<IMenuFrameObject>(frame, frames_[static_cast<size_t>(index)].Get());
}

// Works as AddFrame does: only TMenuButton objects are taken, and they are shared, not copied.
HRESULT TMenuPage::AddButton(IMenuButtonObject* button) noexcept {
  auto* b = dynamic_cast<TMenuButton*>(button);
  if (!b) return E_INVALIDARG;
  return Guard([&] {
    buttons_.emplace_back(b);
    return S_OK;
  });
}

HRESULT TMenuPage::GetButtonCount(Integer* count) noexcept {
  return PutOut(count, static_cast<Integer>(buttons_.size()));
}

HRESULT TMenuPage::GetButton(Integer index, IMenuButtonObject** button) noexcept {
  if (!button) return E_POINTER;
  *button = nullptr;
  if (index < 0 || index >= static_cast<Integer>(buttons_.size())) return E_INVALIDARG;
  return PutRef<IMenuButtonObject>(button, buttons_[static_cast<size_t>(index)].Get());
}

HRESULT TMenuPage::AddText(ITimelineObj* text) noexcept {
  TElement* e = ElementOf(text);
  // The check keeps the list to text elements, whichever way they arrive.
  if (!e || e->Kind() != okText) return E_INVALIDARG;
  return Guard([&] {
    texts_.emplace_back(e);
    return S_OK;
  });
}

HRESULT TMenuPage::GetTextCount(Integer* count) noexcept { return PutOut(count, static_cast<Integer>(texts_.size())); }

HRESULT TMenuPage::GetText(Integer index, ITimelineObj** text) noexcept {
  if (!text) return E_POINTER;
  *text = nullptr;
  if (index < 0 || index >= static_cast<Integer>(texts_.size())) return E_INVALIDARG;
  return PutRef(text, texts_[static_cast<size_t>(index)]->Obj());
}

// Texts have no hot areas, so the snapshot stays valid without a Commit.
HRESULT TMenuPage::ClearTexts() noexcept {
  texts_.clear();
  return S_OK;
}

// Lists the frames first and then the buttons, leaving out hidden ones, so a position here is not
// a position in either list. With one visible frame, one hidden frame and a visible button, the
// button's area has index 1.
void TMenuPage::BuildHotAreas() {
  hotAreas_.clear();
  auto fill = [](THotFocus& area, const Integer (&rect)[4], const UnicodeString& picture) {
    area.Left = rect[0];
    area.Top = rect[1];
    area.Right = rect[2];
    area.Bottom = rect[3];
    // Long paths are cut to leave room for the closing zero: of 300 characters the first 259 are
    // kept and the zero goes to position 259.
    const size_t n = std::min<size_t>(picture.size(), 259);
    std::copy_n(picture.data(), n, area.PicturePath);
    area.PicturePath[n] = 0;
  };
  for (const auto& frame : frames_) {
    if (!frame->Visible) continue;
    THotFocus area;
    // 0 marks a frame; buttons bring their own kind, 1 to 3.
    area.Kind = 0;
    area.TitleIndex = frame->SlideshowIndex;
    fill(area, frame->Rect, frame->Picture);
    hotAreas_.push_back(area);
  }
  for (const auto& button : buttons_) {
    if (!button->Visible) continue;
    THotFocus area;
    area.Kind = button->Kind;
    area.TitleIndex = button->Target;
    fill(area, button->Rect, button->Picture);
    hotAreas_.push_back(area);
  }
}

// To be called after frames or buttons were added, moved, shown or hidden. Growing the list can
// throw, hence the Guard in this noexcept method.
HRESULT TMenuPage::Commit() noexcept {
  return Guard([&] {
    BuildHotAreas();
    return S_OK;
  });
}

// ---- The menu manager ---------------------------------------------------------------------

HRESULT TDVDMenuMgr::GetCount(Integer* count) noexcept { return PutOut(count, static_cast<Integer>(pages_.size())); }
HRESULT TDVDMenuMgr::GetCurrentIndex(Integer* index) noexcept { return PutOut(index, current_); }

HRESULT TDVDMenuMgr::SetCurrentIndex(Integer index) noexcept {
  // Index 0 is accepted even with no pages, as that is the value current_ has in an empty menu.
  // With three pages 0 to 2 are allowed.
  if (index < 0 || (index > 0 && index >= static_cast<Integer>(pages_.size()))) return E_INVALIDARG;
  current_ = index;
  return S_OK;
}

HRESULT TDVDMenuMgr::GetItem(Integer index, IMenuPage** page) noexcept {
  if (!page) return E_POINTER;
  *page = nullptr;
  if (index < 0 || index >= static_cast<Integer>(pages_.size())) return E_INVALIDARG;
  // The query hands out a counted reference, which the caller has to release.
  return pages_[static_cast<size_t>(index)]->Obj()->QueryInterface(IMenuPage::InterfaceId,
                                                                  reinterpret_cast<void**>(page));
}

HRESULT TDVDMenuMgr::AddPage(IMenuPage* page) noexcept {
  TElement* e = ElementOf(page);
  // The type check lets every entry of the list be used as a menu page later, as GetItem does.
  if (!e || e->Type() != mtMenuPage) return E_INVALIDARG;
  return Guard([&] {
    pages_.emplace_back(e);
    return S_OK;
  });
}

HRESULT TDVDMenuMgr::DeletePage(Integer index) noexcept {
  if (index < 0 || index >= static_cast<Integer>(pages_.size())) return E_INVALIDARG;
  pages_.erase(pages_.begin() + index);
  // Keeps current_ inside the list: with three pages and the last one current, deleting it makes 1
  // current. When no page is left it is 0, not -1.
  if (current_ >= static_cast<Integer>(pages_.size())) current_ = std::max(0, static_cast<Integer>(pages_.size()) - 1);
  return S_OK;
}

// The template and the menu size stay as they are.
HRESULT TDVDMenuMgr::Clear() noexcept {
  pages_.clear();
  current_ = 0;
  return S_OK;
}

HRESULT TDVDMenuMgr::SetTemplatePath(const WideString& path) noexcept { return SetText(template_, path); }
HRESULT TDVDMenuMgr::GetTemplatePath(WideString* path) noexcept { return PutOut(path, template_); }

HRESULT TDVDMenuMgr::SetMenuSize(Integer width, Integer height) noexcept {
  // Both sides must be positive, the same condition Load puts on a file.
  if (width <= 0 || height <= 0) return E_INVALIDARG;
  width_ = width;
  height_ = height;
  return S_OK;
}

HRESULT TDVDMenuMgr::GetMenuSize(Integer* width, Integer* height) noexcept {
  if (!width || !height) return E_POINTER;
  *width = width_;
  *height = height_;
  return S_OK;
}

void TDVDMenuMgr::Save(IXMLNode& node, TSaveContext& context) const {
  WriteText(node, u"template", context.StorePath(template_));
  WriteInt(node, u"width", width_);
  WriteInt(node, u"height", height_);
  WriteInt(node, u"current", current_);
  // The pages go directly under the node without a holder, which is why Load takes each child
  // element for a page.
  for (const TElementRef& page : pages_) SaveElement(*page.Get(), node, context);
}

void TDVDMenuMgr::Load(IXMLNode& node, TLoadContext& context) {
  template_ = context.ResolveOther(ReadText(node, u"template"));
  width_ = ReadInt32(node, u"width", 720);
  height_ = ReadInt32(node, u"height", 480);
  // A missing size has become 720 x 480 by now, so this only stops a file that states a size of
  // zero or less.
  if (width_ <= 0 || height_ <= 0) throw EProjectFormat(u"bad menu size");
  for (const IXMLNodePtr& child : ChildElements(node)) {
    TElementRef page = LoadElement(*child, context);
    // An element of another type ends the loading with an error instead of being skipped.
    if (page->Type() != mtMenuPage) throw EProjectFormat(u"a menu page is not a page");
    pages_.push_back(std::move(page));
  }
  // Read after the pages because the limit depends on their number: 5 with three pages becomes 2,
  // and without pages the result is 0.
  current_ = std::clamp(ReadInt32(node, u"current", 0), 0, std::max(0, static_cast<Integer>(pages_.size()) - 1));
}

void TDVDMenuMgr::CollectFiles(std::vector<UnicodeString>& files) const {
  for (const TElementRef& page : pages_) page->CollectFiles(files);
}

void TDVDMenuMgr::VisitPaths(const TPathVisitor& visit) {
  // The template path is visited before the pages, and also when it is empty.
  visit(template_);
  for (const TElementRef& page : pages_) page->VisitPaths(visit);
}

}  // namespace pm
