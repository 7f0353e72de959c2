/*
 * Carries menu data between the project document and the property objects that the designer edits.
 * Frame contexts pair each visible menu frame with a slideshow, a time range and a thumbnail; page
 * properties hold background, music, mode and texts. The Build functions read both from the
 * document, SyncMenuFrameContexts follows later changes in the slideshows, and
 * SavePagePropertyToMenu writes a page back. Texts are cloned on the way in and out, so edits
 * reach the project only on saving. Stored texts and page labels are matched by index throughout.
 */
#include "menudesign/DVDMenuProperty.h"

#include <algorithm>
#include <cmath>

#include "skin/GDIPOBJ.h"
#include "skin/GPGraphics.h"
#include "menudesign/DVDMenuDesginEx.h"
#include "menudesign/DVDMenuRes.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/Classes.h"
#include "model/FlashTextEffect.h"
#include "model/NVProject.h"

// While this is false, CopyLabelToMenuText puts the text effect back to effect 0 on each copy;
// once true, the effect a text already has is kept.
bool TextTabOpened = false;

namespace {

// An object that is not a timeline element, or fails to report its length, counts as 0 long.
TMediaTime DurationOf(IUnknown* object) {
  TMediaTime duration = 0;
  if (const auto element = TComPtr<IUnknown>(object).As<ITimelineObj>()) element->GetDuration(&duration);
  return duration;
}

TComPtr<ITimelineObj> AsElement(IUnknown* object) { return TComPtr<IUnknown>(object).As<ITimelineObj>(); }

// A photo element of a picture file; nil when it cannot be made.
TComPtr<ITimelineObj> PhotoOf(const UnicodeString& file) {
  TComPtr<IPhoto> photo;
  if (file.empty() || !CreatePhotoMedia(photo, file)) return nullptr;
  return photo.As<ITimelineObj>();
}

}  // namespace

// ---- Frame contexts ----------------------------------------------------------------------------

TDVDMenuPageFrameContextProperty::TDVDMenuPageFrameContextProperty(ITimeline* slideshow)
    : slideshow_(slideshow), content_(AsElement(slideshow)), thumbnail_(std::make_unique<TGPGraphic>()) {
  startTime_ = 0;
  // The default range runs from the start for kMenuMinLength, or to the end of a slideshow that is
  // shorter than that.
  endTime_ = std::min(DurationOf(slideshow), kMenuMinLength);
}

TDVDMenuPageFrameContextProperty::~TDVDMenuPageFrameContextProperty() = default;

bool TDVDMenuPageFrameContextProperty::ContentIsPhoto() const {
  return content_ && static_cast<bool>(content_.As<IPhoto>());
}

void TDVDMenuPageFrameContextProperty::FitToMenuLength(TMediaTime length) {
  if (!ContentIsPhoto()) {
    const TMediaTime duration = DurationOf(slideshow_.Get());
    // The slideshow has become shorter than the chosen start, for example a start at 20 seconds in
    // a show of 12. Its thumbnail picture then stands in as a photo; if no photo can be made, the
    // content stays as it is.
    if (startTime_ > duration) {
      WideString picture;
      if (slideshow_) slideshow_->GetThumbnailPath(&picture);
      if (TComPtr<ITimelineObj> photo = PhotoOf(picture)) content_ = photo;
    } else if (endTime_ >= duration) {
      endTime_ = duration;
    }
  }
  if (endTime_ > length) endTime_ = startTime_ + length;
}

// Renders one moment of the slideshow into a memory stream and loads the picture from there. On
// failure, or when nothing was written, it returns false and the target keeps its old picture.
bool RenderSlideshowFrame(TNVProjDoc* doc, ITimeline* slideshow, TGPGraphic& target, TMediaTime time, bool thumbnail) {
  if (!doc || !slideshow) return false;
  const bool wide = doc->IsWideAspect();
  // Full size is 768 by 576 for a 4:3 menu and 768 by 432 for 16:9. A thumbnail replaces both
  // numbers with the box for that shape.
  Integer width = 768, height = wide ? 432 : 576;
  if (thumbnail) MenuThumbnailBox(wide, width, height);
  TMemoryStream stream;
  if (FAILED(slideshow->RenderFrameToStream(time, width, height, doc->GetResizeMode(), &stream)) ||
      stream.Size() == 0)
    return false;
  // Writing leaves the position behind the data, so loading without this step would find nothing
  // to read.
  stream.SetPosition(0);
  target.LoadFromStream(stream);
  return true;
}

// The result is not null even when rendering fails; then it simply has no thumbnail picture. The
// thumbnail shows time 0, so a caller that sets another start has to render again.
std::unique_ptr<TDVDMenuPageFrameContextProperty> CreateDefaultFrameContext(TNVProjDoc* doc, ITimeline* slideshow) {
  auto context = std::make_unique<TDVDMenuPageFrameContextProperty>(slideshow);
  RenderSlideshowFrame(doc, slideshow, *context->Thumbnail(), 0, true);
  return context;
}

namespace {

// Whether a thumbnail was made for the menu's present shape: it spans the
// width or the height of that shape's box (its own shape may be the
// photo's). One made while the menu had the other shape is letterboxed for
// it: drawn in this shape's frames it shows the photo small on a black mat,
// or cut, where the disc shows it filling the frame.
bool MadeForShape(const UnicodeString& picture, bool wide) {
  Integer boxWidth = 0, boxHeight = 0;
  MenuThumbnailBox(wide, boxWidth, boxHeight);
  try {
    // Only the header is read until the pixels are asked for.
    const std::unique_ptr<TGPImage> image = TGPImage::FromFile(picture);
    if (!image) return false;
    const Integer w = Integer(image->GetWidth()), h = Integer(image->GetHeight());
    // One side must fill the box exactly and the other must fit in it. For a box of, say, 160 by
    // 90, a picture of 120 by 90 passes on its height, while 160 by 120 is too tall and fails.
    return (w == boxWidth && h <= boxHeight) || (h == boxHeight && w <= boxWidth);
  } catch (const GDIPlusException&) {
    return false;  // unreadable: made again
  }
}

// The photo a stored frame already shows when it is the cover file and its
// thumbnail on disk is at least as new as that file and made for the menu's
// shape. Entering the designer again keeps it: a project only looked at
// stays as it was saved, and no new thumbnail is written for the same
// picture on every visit.
TComPtr<IPhoto> StoredCoverPhoto(IMenuFrameObject* frame, const UnicodeString& cover, bool wide) {
  TComPtr<ITimelineObj> content;
  TMediaTime start = 0, stop = 0;
  if (FAILED(frame->GetContent(content.Put(), &start, &stop)) || !content) return {};
  const auto photo = content.As<IPhoto>();
  const auto media = content.As<IAVMedia>();
  const auto thumbnail = content.As<IThumbnailImage>();
  // The content has to be a photo, have a file name and have a thumbnail, since all three are
  // needed below. An empty result makes the caller create a new photo.
  if (!photo || !media || !thumbnail) return {};
  WideString file, picture;
  media->GetFileName(&file);
  thumbnail->GetThumbnailPath(&picture);
  if (file != cover || picture.empty()) return {};
  TDateTime created = 0, accessed = 0, coverWritten = 0, pictureWritten = 0;
  // The times are read before they are compared, and the picture is opened last because that costs
  // most. Equal times pass: a thumbnail from 10:05 serves a cover from 10:00, but not one saved
  // again at 10:10.
  if (!WideGetFileTimes(cover, created, accessed, coverWritten) ||
      !WideGetFileTimes(picture, created, accessed, pictureWritten) || pictureWritten < coverWritten ||
      !MadeForShape(picture, wide))
    return {};
  return photo;
}

}  // namespace

// Makes the contexts in the order in which visible frames appear over all pages. k is both the
// number of the visible frame and the index of its slideshow, so every path that handles a visible
// frame has to raise it. Hidden frames do not: with four visible frames on the first page, the
// first visible one on the second shows slideshow 4.
void BuildMenuFrameContexts(TNVProjDoc* doc, TDVDMenuPageFrameContextPropertyList& list) {
  list.Clear();
  if (!doc) return;
  const Integer slideshows = doc->GetSlideshowCount();
  Integer k = 0;
  for (Integer p = 0; p < doc->GetDVDMenuCount(); ++p) {
    const TComPtr<IMenuPageObject> page = doc->GetDVDMenu(p).As<IMenuPageObject>();
    if (!page) continue;
    Integer frames = 0;
    page->GetFrameCount(&frames);
    for (Integer f = 0; f < frames; ++f) {
      TComPtr<IMenuFrameObject> frame;
      if (FAILED(page->GetFrame(f, frame.Put())) || !frame) continue;
      WordBool visible = WordFalse;
      frame->GetVisible(&visible);
      if (!visible) continue;
      if (k >= slideshows) {
        // A frame beyond the last slideshow: slideshow 0 stands in, when
        // there is one.
        if (const TComPtr<ITimeline> first = doc->GetSlideshow(0)) list.Add(CreateDefaultFrameContext(doc, first.Get()));
        ++k;
        continue;
      }
      const TComPtr<ITimeline> slideshow = doc->GetSlideshow(k);
      const UnicodeString cover = doc->GetSlideshowCoverPicture(k);
      // Mode 1 shows a cover picture instead of a piece of the slideshow. If the cover file is
      // gone or no photo can be made of it, control falls through to the time range below.
      if (doc->GetSlideshowThumbMode(k) == 1 && !cover.empty() && WideFileExists(cover)) {
        TComPtr<IPhoto> photo = StoredCoverPhoto(frame.Get(), cover, doc->IsWideAspect());
        // The stored photo is tried first; a new one with its own thumbnail is made only when that
        // gives nothing.
        if (photo || CreatePhotoWithThumbnail(photo, cover, doc->GetResizeMode(), true, doc->IsWideAspect())) {
          // This writes to the project's own menu frame, not just to the context. A still picture
          // needs no range, hence the two zeros.
          frame->SetContent(photo.As<ITimelineObj>().Get(), 0, 0);
          TComPtr<ITimelineObj> content;
          TMediaTime s = 0, e = 0;
          // Read back so that the context holds the object the frame now has; the photo itself is
          // the fallback when the frame returns none.
          frame->GetContent(content.Put(), &s, &e);
          auto context = std::make_unique<TDVDMenuPageFrameContextProperty>(slideshow.Get());
          context->SetContent(content ? content.Get() : photo.As<ITimelineObj>().Get());
          WideString picture;
          if (const auto thumb = photo.As<IThumbnailImage>()) thumb->GetThumbnailPath(&picture);
          if (!picture.empty() && WideFileExists(picture)) context->Thumbnail()->LoadFromFile(picture);
          list.Add(std::move(context));
          ++k;
          continue;
        }
      }
      // Negative values stand for no stored range, so both have to come back as 0 or more before
      // they are used.
      TMediaTime start = -1, stop = -1;
      doc->GetSlideshowThumbTime(slideshow.Get(), start, stop);
      const TMediaTime duration = DurationOf(slideshow.Get());
      auto context = CreateDefaultFrameContext(doc, slideshow.Get());
      if (start >= 0 && stop >= 0) {
        if (start < duration) {
          // In a slideshow of 20 seconds, a stored range of 10 to 30 becomes 10 to 20, while one
          // of 25 to 30 is dropped for the default.
          if (stop > duration) stop = duration;
          context->SetStart(start);
          context->SetEnd(stop);
        }
        // A start beyond the duration keeps the default range.
      }
      // Rendered a second time because the start may have moved away from 0, the moment the
      // default thumbnail shows.
      RenderSlideshowFrame(doc, slideshow.Get(), *context->Thumbnail(), context->GetStart(), true);
      list.Add(std::move(context));
      ++k;
    }
  }
}

// Brings the contexts in line with the document after slideshows were added, removed or moved.
// Entries are matched by the slideshow object and not by position, so a moved slideshow keeps its
// chosen content and range; a new one gets the default context.
void SyncMenuFrameContexts(TNVProjDoc* doc, TDVDMenuPageFrameContextPropertyList& list) {
  if (!doc) return;
  const Integer count = doc->GetSlideshowCount();
  // The longest menu length applies when the document has no menu to ask.
  TMediaTime length = kMenuMaxLength;
  if (const TComPtr<IMenuPage> first = doc->GetDVDMenu(0)) length = doc->GetMenuPageLength(first.Get());
  TDVDMenuPageFrameContextPropertyList synced;
  for (Integer i = 0; i < count; ++i) {
    const TComPtr<ITimeline> slideshow = doc->GetSlideshow(i);
    int found = -1;
    for (int j = 0; j < list.Count() && found < 0; ++j)
      if (list.Items(j)->GetSlideshow() == slideshow.Get()) found = j;
    if (found < 0) {
      synced.Add(CreateDefaultFrameContext(doc, slideshow.Get()));
      continue;
    }
    // Taking the entry out of the old list passes on ownership and keeps it from being matched a
    // second time.
    auto entry = list.Take(found);
    entry->FitToMenuLength(length);
    synced.Add(std::move(entry));
  }
  // What is left belongs to removed slideshows.
  list.Clear();
  // The index is not raised because each Take shortens the list: entry 0 is moved over until none
  // is left, which keeps the order.
  for (int i = 0; i < synced.Count(); ) list.Add(synced.Take(i));
}

// Background and music are held as references to the project's own objects, while texts are
// cloned, so typing in the designer does not change the saved menu.
void TDVDMenuPageProperty::LoadFromMenuPage(IMenuPage* page) {
  if (!page) return;
  // Cleared first, so that a page without a background does not keep the one loaded before.
  Background = nullptr;
  page->GetMenuBackground(Background.Put(), &BackgroundStart, &BackgroundEnd);
  Music = nullptr;
  page->GetMenuMusic(Music.Put());
  Integer mode = 2;
  page->GetMenuModeValue(&mode);
  // Only mode 3 sets the flag. Saving writes 3 or 2, so any other mode read here goes back as 2.
  ModeFlag = mode == 3;
  Texts.Clear();
  if (const auto object = TComPtr<IMenuPage>(page).As<IMenuPageObject>()) {
    Integer n = 0;
    object->GetTextCount(&n);
    for (Integer i = 0; i < n; ++i) {
      TComPtr<ITimelineObj> text;
      if (FAILED(object->GetText(i, text.Put())) || !text) continue;
      if (const TComPtr<ISubtitle> copy = CloneMenuText(text.As<ISubtitle>().Get())) Texts.Add(copy.Get());
    }
  }
  WordBool flag = WordFalse;
  page->GetTemplateBackgroundFlag(&flag);
  TemplateBackground = flag != WordFalse;
}

void BuildMenuPageProperties(TNVProjDoc* doc, TDVDMenuPagePropertyList& list) {
  list.Clear();
  if (!doc) return;
  for (Integer i = 0; i < doc->GetDVDMenuCount(); ++i) {
    auto property = std::make_unique<TDVDMenuPageProperty>();
    // A menu that cannot be read still gets an entry with default values. This keeps entry i with
    // page i, which the designer counts on when it looks up properties by page index.
    property->LoadFromMenuPage(doc->GetDVDMenu(i).Get());
    list.Add(std::move(property));
  }
}

// Writes the parts in turn and gives up at the first failure. The parts written before that stay
// in the page, so false can mean a page that is half updated.
bool SavePagePropertyToMenu(TDVDMenuPageProperty* property, IMenuPage* page) {
  if (!property || !page) return false;
  // No background here means the page's own one is left alone, not removed; the same goes for
  // music below.
  if (property->Background) {
    // Only a video or a slideshow plays over a time range; other backgrounds are stored with 0 for
    // both ends.
    const bool ranged = property->Background.As<IVideo>() || property->Background.As<ITimeline>();
    if (FAILED(page->SetMenuBackground(property->Background.Get(), ranged ? property->BackgroundStart : 0,
                                       ranged ? property->BackgroundEnd : 0)))
      return false;
  }
  if (property->Music && FAILED(page->SetMenuMusic(property->Music.Get()))) return false;
  if (FAILED(page->SetMenuModeValue(property->ModeFlag ? 3 : 2))) return false;
  if (const auto times = TComPtr<IMenuPage>(page).As<ITimelineObj>())
    if (FAILED(times->SetTimes(0, GetMenuLength(*property)))) return false;
  const auto object = TComPtr<IMenuPage>(page).As<IMenuPageObject>();
  if (!object || FAILED(object->ClearTexts())) return false;
  // The page's texts were cleared just before and are added again in list order. Each one is a
  // clone, so later edits to the property do not reach the saved page.
  for (int i = 0; i < property->Texts.GetCount(); ++i) {
    const TComPtr<ISubtitle> copy = CloneMenuText(property->Texts.GetItem(i));
    if (!copy || FAILED(object->AddText(copy.As<ITimelineObj>().Get()))) return false;
  }
  return SUCCEEDED(page->SetTemplateBackgroundFlag(property->TemplateBackground ? WordTrue : WordFalse));
}

void CopyPageProperty(const TDVDMenuPageProperty& source, TDVDMenuPageProperty& target) {
  target.BackgroundStart = source.BackgroundStart;
  target.BackgroundEnd = source.BackgroundEnd;
  target.Background = source.Background;
  target.Music = source.Music;
  target.ModeFlag = source.ModeFlag;
  target.TemplateBackground = source.TemplateBackground;
  // Copies are added behind the texts the target already holds, so a target meant to equal the
  // source must have none before the call. Background and music are shared between both, not
  // copied.
  for (int i = 0; i < source.Texts.GetCount(); ++i)
    if (const TComPtr<ISubtitle> copy = CloneMenuText(source.Texts.GetItem(i))) target.Texts.Add(copy.Get());
}

// The menu lasts as long as the longer of the background range and the trimmed music, kept within
// the two limits. A background of 20 seconds with music trimmed from 5 to 50 asks for 45. With a
// still background and no music the shortest length results.
TMediaTime GetMenuLength(const TDVDMenuPageProperty& property) {
  const TMediaTime background = property.BackgroundEnd - property.BackgroundStart;
  TMediaTime music = 0;
  if (const auto audio = property.Music.As<IAVMedia>()) {
    TMediaTime in = 0, out = 0;
    audio->GetTrimIn(&in);
    audio->GetTrimOut(&out);
    music = out - in;
  }
  return std::clamp(std::max(background, music), kMenuMinLength, kMenuMaxLength);
}

// Deals only with slideshow backgrounds. One that has been removed from the project is replaced by
// a photo of the given picture, or by nothing if that photo cannot be made.
void RepairBackgroundSlideshow(TDVDMenuPageProperty& property, TNVProjDoc* doc, const UnicodeString& picture) {
  const TComPtr<ITimeline> slideshow = property.Background.As<ITimeline>();
  if (!slideshow || !doc) return;
  if (doc->IndexOfSlideshow(slideshow.Get()) < 0) {
    property.Background = PhotoOf(picture);
    return;
  }
  const TMediaTime duration = DurationOf(slideshow.Get());
  // For a slideshow now 30 seconds long, a range of 10 to 50 is cut to 10 to 30. A range of 40 to
  // 50 lies wholly outside and becomes the full 0 to 30.
  if (property.BackgroundStart < duration) {
    if (property.BackgroundEnd >= duration) property.BackgroundEnd = duration;
  } else {
    property.BackgroundStart = 0;
    property.BackgroundEnd = duration;
  }
}

// Draws the background into a picture file and records that path in the background object, where
// GetBackgroundPicturePath finds it again. The kinds are tried from slideshow to colour to plain
// thumbnail, and the path is recorded only after the file was written. A background of no such
// kind gives false.
bool WriteBackgroundPicture(TDVDMenuPageProperty& property, const UnicodeString& path, Integer resizeMode,
                            Integer width, Integer height) {
  if (!property.Background || path.empty()) return false;
  if (const auto slideshow = property.Background.As<ITimeline>()) {
    if (FAILED(slideshow->RenderFrameToFile(property.BackgroundStart, width, height, resizeMode, path))) return false;
    slideshow->SetThumbnailPath(path);
    return true;
  }
  // Tested before the general thumbnail case, because a colour element can offer a thumbnail too
  // but has to be painted and not captured.
  if (const auto color = property.Background.As<IColorMedia>()) {
    if (FAILED(color->CreatePicture(path, width, height))) return false;
    // Colour slides keep their picture as the thumbnail; a colour element
    // that is also a media file loads it.
    if (const auto media = property.Background.As<IAVMedia>()) media->LoadFile(path);
    else if (const auto thumbnail = property.Background.As<IThumbnailImage>()) thumbnail->SetThumbnailPath(path);
    return true;
  }
  if (const auto thumbnail = property.Background.As<IThumbnailImage>()) {
    if (FAILED(thumbnail->WriteThumbnail(path, width, height, property.BackgroundStart, resizeMode))) return false;
    thumbnail->SetThumbnailPath(path);
    return true;
  }
  return false;
}

UnicodeString GetBackgroundPicturePath(const TDVDMenuPageProperty& property) {
  WideString path;
  if (!property.Background) return path;
  // Follows the same choice as WriteBackgroundPicture: a colour that is a media file has its
  // picture as the file itself, other colours as the thumbnail. With no background the path comes
  // back empty.
  if (property.Background.As<IColorMedia>()) {
    if (const auto media = property.Background.As<IAVMedia>()) media->GetFileName(&path);
    else if (const auto thumbnail = property.Background.As<IThumbnailImage>()) thumbnail->GetThumbnailPath(&path);
  } else if (const auto slideshow = property.Background.As<ITimeline>()) {
    slideshow->GetThumbnailPath(&path);
  } else if (const auto thumbnail = property.Background.As<IThumbnailImage>()) {
    thumbnail->GetThumbnailPath(&path);
  }
  return path;
}

// ---- Labels and caption objects ----------------------------------------------------------------

void CopyLabelToMenuText(ISubtitle* caption, TDVDMenuLabel* label) {
  if (!caption || !label) return;
  const TDiagramRectF r = label->GetLogicalRectF();
  // Labels are measured on a page 768 wide, captions on a field of 800 by 600. An x of 384 becomes
  // 400, and on a menu 576 high a y of 288 becomes 300.
  caption->SetPosition(2, float(Round(r.X * 800.0 / 768.0)), float(Round(r.Y * 600.0 / LabelMenuHeight(label))));
  // The size follows the width ratio alone, so 24 becomes 25 in either menu shape.
  caption->SetFontSize(Integer(Round(label->FontSizeF() * 800.0 / 768.0)));
  caption->SetFontName(label->Font()->Name());
  Cardinal fontColor = 0;
  // The present colour has to be read before it is overwritten, since MenuTextColorOf works from
  // both the label's colour and the old one.
  caption->GetFontColor(&fontColor);
  caption->SetFontColor(MenuTextColorOf(label->Font()->Color(), fontColor));
  caption->SetFontStyle(FontStyleToBits(label->Font()->Style()));
  caption->SetText(label->GetText());
  caption->SetShadow(label->HasShadow() ? WordTrue : WordFalse);
  if (label->HasShadow()) {
    // The text keeps its own angle, distance and opacity while the label
    // shows them unchanged: the label's whole pixels and alpha byte are
    // coarser, and going through them would turn a 30-degree shadow to 27.
    TMenuTextShadow stored = ReadMenuTextShadow(caption);
    const TLabelShadow shown{label->ShadowOffsetX(), label->ShadowOffsetY(), label->ShadowOpacity() & 0xFF};
    if (LabelShadowOfMenuText(stored.Angle, stored.Distance, stored.Opacity) != shown) {
      MenuTextShadowOfLabel(shown.OffsetX, shown.OffsetY, shown.Alpha, stored.Angle, stored.Distance, stored.Opacity);
      caption->SetShadowAngle(stored.Angle);
      caption->SetShadowDistance(stored.Distance);
      caption->SetShadowOpacity(stored.Opacity);
    }
    // Set whether or not the geometry changed, because a new shadow colour does not show up in the
    // comparison above.
    caption->SetShadowColor(MenuTextColorOf(label->ShadowColor(), stored.Color));
  }
  caption->SetHalation(label->HasHalation() ? WordTrue : WordFalse);
  if (!TextTabOpened) caption->SetEffect(TFlashTextEffect().GetEffectXml(0));
}

// Rebuilds the list with one caption per label in label order, so that index i means the same text
// on both sides.
void TSubtitlePropertyList::FillFromPage(TDVDMenuPageEx* page) {
  Clear();
  if (!page) return;
  for (int i = 0; i < page->LabelCount(); ++i) {
    TComPtr<IMenuText> text;
    if (!CreateMenuText(text)) continue;
    // The first text keeps the kind it was created with; each later one becomes kind 2.
    if (i > 0) text->SetTextKind(2);
    const TComPtr<ISubtitle> caption = text.As<ISubtitle>();
    CopyLabelToMenuText(caption.Get(), page->GetLabel(i));
    Add(caption.Get());
  }
}

void ApplyMenuTextsToPage(TDVDMenuPageEx* page, TDVDMenuPageProperty& property) {
  if (!page) return;
  // Runs backwards so that a removal does not shift entries still to be visited. For title, blank,
  // name, blank, entries 3 and 1 go and the title and name end up at 0 and 1 in both lists.
  for (int i = property.Texts.GetCount() - 1; i >= 0; --i) {
    WideString text;
    property.Texts.GetItem(i)->GetText(&text);
    if (!Trim(text).empty()) continue;
    property.Texts.Delete(i);
    // The label goes with its text so the indexes still pair up for the copying below. The page's
    // list frees it, so no selection may still point to it.
    if (TDVDMenuLabel* label = page->GetLabel(i)) page->Items()->Remove(label);
  }
  page->Invalidate();
  for (int i = 0; i < property.Texts.GetCount(); ++i)
    CopyMenuTextToLabel(property.Texts.GetItem(i), page->GetLabel(i));
}

// Gives null when the text cannot be cloned, so callers have to test the result before they add it
// to a list.
TComPtr<ISubtitle> CloneMenuText(ISubtitle* text) {
  if (!text) return nullptr;
  TComPtr<ITimelineObj> copy;
  if (const auto element = TComPtr<ISubtitle>(text).As<ITimelineObj>())
    if (SUCCEEDED(element->Clone(copy.Put())) && copy) return copy.As<ISubtitle>();
  return nullptr;
}

// A caption that is not a menu text reports kind 0.
Integer MenuTextKind(ISubtitle* text) {
  Integer kind = 0;
  if (const auto menu = TComPtr<ISubtitle>(text).As<IMenuText>()) menu->GetTextKind(&kind);
  return kind;
}
