// The designer frame's pages: made from templates, read from the project,
// brought in step with the slideshows, and their background pictures.
#include <cmath>

#include "controls/KXImage.h"
#include "menudesign/DVDMenuDesignFrame.h"
#include "menudesign/DVDMenuResMgr.h"
#include "controls/dialogs/GenerateMsgBox.h"
#include "controls/GlobalHelpers.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "model/NVProject.h"

namespace {

// An element that is not IAVMedia leaves the length at 0, the same value SetPageBackground gives a
// still picture.
TMediaTime SourceLength(IUnknown* element) {
  TMediaTime length = 0;
  if (const auto media = TComPtr<IUnknown>(element).As<IAVMedia>()) media->GetSourceLength(&length);
  return length;
}

// Empty when the element is no IAVMedia; ResolveTemplateBackground takes an empty name as a lost
// background.
UnicodeString FileOf(IUnknown* element) {
  WideString file;
  if (const auto media = TComPtr<IUnknown>(element).As<IAVMedia>()) media->GetFileName(&file);
  return file;
}

// Empty when the element has no thumbnail interface or no path set yet; the caller then makes up a
// temp name.
UnicodeString ThumbnailOf(IUnknown* element) {
  WideString file;
  if (const auto thumb = TComPtr<IUnknown>(element).As<IThumbnailImage>()) thumb->GetThumbnailPath(&file);
  return file;
}

void SetThumbnailOf(IUnknown* element, const UnicodeString& file) {
  if (const auto thumb = TComPtr<IUnknown>(element).As<IThumbnailImage>()) thumb->SetThumbnailPath(file);
}

// Both sides get a trailing backslash first, so "C:\Menus" and "C:\Menus\" are the same folder;
// SameText ignores case.
bool SameFolder(const UnicodeString& a, const UnicodeString& b) {
  return SameText(WideIncludeTrailingBackslash(a), WideIncludeTrailingBackslash(b));
}

}  // namespace

// Empty without a library. The callers test for that before comparing folders, so that "no custom
// folder" never counts as a match.
UnicodeString TDVDMenuDesignFrame::CustomFolder() const {
  return library_ ? library_->GetDefaults()->CustomFolder : UnicodeString();
}

// Only a name: no file is made here. The GUID keeps two pictures from sharing a path in the temp
// folder.
UnicodeString TDVDMenuDesignFrame::NewTempPicture() const { return GetTempFolder() + NewGuidName(u".jpg"); }

// The frame count matters beyond looks: AddPagesFromTemplate divides by it. library_ must exist
// once a template with frames is passed in.
bool TDVDMenuDesignFrame::IsUsable(const TDVDMenuRes* res) const {
  return res && res->GetFrameCount() > 0 && library_->IsTemplateUsable(res);
}

// Takes over the template and hands back either it, the library's default, or null when neither
// can be used; callers must test for null. The first message reads the file name before res is
// replaced.
std::unique_ptr<TDVDMenuRes> TDVDMenuDesignFrame::UsableTemplate(std::unique_ptr<TDVDMenuRes> res) {
  if (IsUsable(res.get())) return res;
  LogInfo(u"Warning: menu template not usable, the default template is taken: " + (res ? res->FileName : UnicodeString()));
  res = library_->LoadDefaultTemplate();
  if (IsUsable(res.get())) return res;
  LogInfo(u"Warning: no usable menu template, no menu page is made");
  return nullptr;
}

// For a template lying in the custom folder the background is looked up in that folder by file
// name alone, whatever path the template gives. Called after LoadFromTemplate, so that this path
// is the one that stays.
void TDVDMenuDesignFrame::ApplyCustomBackground(TDVDMenuPageEx* page, const TDVDMenuRes* res) {
  const UnicodeString custom = CustomFolder();
  if (!custom.empty() && SameFolder(res->Folder, custom))
    page->SetBackgroundFile(WideIncludeTrailingBackslash(custom) + WideExtractFileName(res->GetBackgroundFile()));
}

// The page comes back hidden and in no list yet; the caller fills it and then calls AppendPage.
// Its parent is the frame or the placeholder's parent, its place that of the placeholder image.
TDVDMenuPageEx* TDVDMenuDesignFrame::CreatePage() {
  auto* page = new TDVDMenuPageEx(this);
  page->Hide();
  TWinControl* host = imgDesgin && imgDesgin->Parent() ? imgDesgin->Parent() : this;
  page->SetParent(host);
  if (imgDesgin)
    page->SetBounds(imgDesgin->Left() + 1, imgDesgin->Top() + 4, imgDesgin->Width(), imgDesgin->Height());
  page->SetBorderStyle(bsNone);
  for (TDiagramPanelOption option : {TDiagramPanelOption::KeyboardNav, TDiagramPanelOption::CenterPage,
                                     TDiagramPanelOption::ZoomToFit, TDiagramPanelOption::RubberBand,
                                     TDiagramPanelOption::Designing, TDiagramPanelOption::ClampCenter})
    page->SetPanelOption(option, true);
  page->SetTabStop(true);
  page->SetColor(clBlack);
  // The number is the count before this page is appended, so the first one is "Title Menu0".
  page->SetTitle(u"Title Menu" + IntToStr(pages_->Count()));
  return page;
}

// The two lists have to hold the same pages: whatever takes a page out, as DeletePage and
// ApplyTemplate do, must extract it from both.
void TDVDMenuDesignFrame::AppendPage(TDVDMenuPageEx* page) {
  pages_->Add(page);
  pageControl_->Pages()->Add(page);
}

// The page must have its template and background already, since the background file and the texts
// are read from it. Without the default music file Music stays empty; without a background the
// user is told and SetPageBackground falls back to the first slideshow.
void TDVDMenuDesignFrame::InitPageProperty(TDVDMenuPageProperty* property, TDVDMenuPageEx* page) {
  const UnicodeString music = ProgramFolder + u"Resource/Default.mp3";
  if (WideFileExists(music)) {
    TComPtr<IAudio> audio;
    if (CreateAudioMedia(audio, music)) property->Music = audio.As<ITimelineObj>();
  }
  if (page->BackgroundFile().empty()) ShowSkinMsgBox(GetLangString(u"DVDMenuDesignFrame.BackgroundObjLost"), 0);
  SetPageBackground(property, page->BackgroundFile());
  property->Locked = false;
  SetPageSize(page);
  property->Texts.FillFromPage(page);
}

// Chooses the background in this order: a video beside the picture, the picture itself, the first
// slideshow, nothing. TemplateBackground records which side was taken, and LoadMenuFromProject
// later branches on it.
void TDVDMenuDesignFrame::SetPageBackground(TDVDMenuPageProperty* property, const UnicodeString& picture) {
  if (!picture.empty() && WideFileExists(picture)) {
    const UnicodeString thumb = NewTempPicture();
    WideForceDirectories(WideExtractFilePath(thumb));
    WideCopyFile(picture, thumb, false);
    // A moving background is found by name: for "Sea.jpg" the file "Sea.avi" in the same folder
    // wins, and the picture serves as its thumbnail.
    const UnicodeString motion = WideChangeFileExt(picture, u".avi");
    if (WideFileExists(motion)) {
      // Both exceptions are thrown before the property is touched, so it keeps the background it
      // had.
      if (!IsAnsiSafeText(motion)) throw Exception(GetLangString(u"INF_NotSupportUnicodeFile"));
      TComPtr<IVideo> video;
      if (!CreateVideoMedia(video, motion)) throw Exception(GetLangString(u"INF_CreateMovieFileFail"));
      property->Background = video.As<ITimelineObj>();
      property->BackgroundStart = 0;
      property->BackgroundEnd = SourceLength(video.Get());
      SetThumbnailOf(video.Get(), thumb);
    } else {
      TComPtr<IPhoto> photo;
      // A photo that cannot be made raises nothing: the former Background stays, while the range
      // is still reset to 0.
      if (CreatePhotoMedia(photo, picture)) {
        property->Background = photo.As<ITimelineObj>();
        SetThumbnailOf(photo.Get(), thumb);
      }
      property->BackgroundStart = 0;
      property->BackgroundEnd = 0;
    }
    property->TemplateBackground = true;
    return;
  }
  // No picture: the first slideshow is the background; without slideshows
  // the background stays empty.
  const TComPtr<ITimeline> first = document_ ? document_->GetSlideshow(0) : nullptr;
  if (first) {
    property->Background = first.As<ITimelineObj>();
    property->BackgroundStart = 0;
    // Sets a path only; the picture itself is not written in this method.
    first->SetThumbnailPath(NewTempPicture());
    // The end is set twice on purpose of order: GetMenuLength is given the property with the whole
    // slideshow as its range, and its result then becomes the end.
    property->BackgroundEnd = document_->GetSlideshowDuration(0);
    property->BackgroundEnd = GetMenuLength(*property);
  }
  property->TemplateBackground = false;
}

// Contexts and slideshows pair by index, and only the tail is filled: with 3 contexts and 5
// slideshows, those for slideshows 3 and 4 are added. Surplus or reordered contexts are left to
// SyncMenuFrameContexts.
void TDVDMenuDesignFrame::AddMissingFrameContexts() {
  if (!document_) return;
  for (Integer i = contexts_->Count(); i < document_->GetSlideshowCount(); ++i)
    contexts_->Add(CreateDefaultFrameContext(document_, document_->GetSlideshow(i).Get()));
}

// The copy is a media object of its own, made from the first page's music file. ApplyTemplate and
// BackgroundLost put it into rebuilt properties. Clearing it first means a menu without music
// leaves it null.
void TDVDMenuDesignFrame::CopyMenuMusic() {
  menuMusic_ = nullptr;
  const TDVDMenuPageProperty* first = properties_->First();
  if (!first || !first->Music) return;
  TComPtr<IAudio> copy;
  if (CreateAudioMedia(copy, FileOf(first->Music.Get()))) menuMusic_ = copy.As<ITimelineObj>();
}

// count is the number of slideshows still needing a frame, not of pages. An empty menu gets its
// first page even for count 0; otherwise pages are only appended.
void TDVDMenuDesignFrame::AddPagesFromTemplate(Integer count, TDVDMenuRes* res) {
  if (!res || res->GetFrameCount() <= 0) return;
  const Integer frames = res->GetFrameCount();
  // Rounds up: 7 slideshows on 3 frames give (7 + 2) / 3 = 3 pages, and 0 slideshows give 2 / 3 =
  // 0.
  Integer pages = (std::max<Integer>(count, 0) + frames - 1) / frames;
  if (properties_->Count() == 0) {
    TDVDMenuPageEx* page = CreatePage();
    page->LoadFromTemplate(res);
    ApplyCustomBackground(page, res);
    AppendPage(page);
    auto property = std::make_unique<TDVDMenuPageProperty>();
    InitPageProperty(property.get(), page);
    properties_->Add(std::move(property));
    SetPageSize(page);
    // For count 0 this goes to -1, which the loop's test for more than 0 takes as nothing left.
    --pages;
  }
  for (; pages > 0; --pages) {
    TDVDMenuPageEx* page = CreatePage();
    page->LoadFromTemplate(res);
    ApplyCustomBackground(page, res);
    AppendPage(page);
    auto property = std::make_unique<TDVDMenuPageProperty>();
    // Further pages take the first page's settings instead of going through InitPageProperty, so
    // the message about a missing background does not come again for each page.
    if (const TDVDMenuPageProperty* first = properties_->First()) {
      CopyPageProperty(*first, *property);
      property->Locked = first->Locked;
    }
    properties_->Add(std::move(property));
    SetPageSize(page);
  }
  AddMissingFrameContexts();
}

// Without a usable template nothing is changed or saved. The music is copied only after the pages
// are made, because it is read from the first page's property.
void TDVDMenuDesignFrame::BuildDefaultMenu() {
  std::unique_ptr<TDVDMenuRes> res = UsableTemplate(library_->LoadDefaultTemplate());
  if (!res) return;
  templatePath_ = res->FileName;
  AddPagesFromTemplate(document_ ? document_->GetSlideshowCount() : 0, res.get());
  CopyMenuMusic();
  res.reset();
  SaveMenuToProject();
}

// Rebuilds the menu on another template while keeping its music and texts. The page on show is
// reused as page 0, and further pages are added until the contexts have their frames. An unusable
// template leaves the menu untouched.
void TDVDMenuDesignFrame::ApplyTemplate(TDVDMenuRes* res) {
  if (!IsUsable(res)) {
    LogInfo(u"Warning: menu template not usable, not applied: " + (res ? res->FileName : UnicodeString()));
    return;
  }
  templatePath_ = res->FileName;
  // The page shown is rebuilt as page 0; the other pages go.
  TDVDMenuPageEx* kept = GetCurrentPage();
  // Taken out of both lists before ClearPages, which would otherwise dispose of it with the other
  // pages.
  if (kept) {
    pages_->Extract(kept);
    pageControl_->Pages()->Extract(kept);
  }
  // The old properties are held aside, as their texts are still needed below. The new list starts
  // empty and gets page 0 before AddPagesFromTemplate runs, so that call only appends.
  std::unique_ptr<TDVDMenuPagePropertyList> old = std::move(properties_);
  properties_ = std::make_unique<TDVDMenuPagePropertyList>();
  ClearPages();
  if (!kept) kept = CreatePage();
  kept->LoadFromTemplate(res);
  ApplyCustomBackground(kept, res);
  AppendPage(kept);
  {
    auto property = std::make_unique<TDVDMenuPageProperty>();
    InitPageProperty(property.get(), kept);
    // Replaces the default music InitPageProperty has just set; a menu that had none stays
    // without.
    property->Music = menuMusic_;
    properties_->Add(std::move(property));
  }
  // What page 0 cannot show: with 10 contexts and 4 visible frames n is 6, which makes two more
  // pages of 4 frames.
  const Integer n = contexts_->Count() - kept->LeadingVisibleFrames();
  if (n > 0) AddPagesFromTemplate(n, res);

  // Texts carry over page by page.
  for (int p = 0; p < properties_->Count() && p < old->Count(); ++p) {
    TDVDMenuPageProperty* fresh = properties_->Items(p);
    TDVDMenuPageEx* page = pages_->Page(p);
    const TSubtitlePropertyList& texts = old->Items(p)->Texts;
    for (int j = 0; j < texts.GetCount(); ++j) {
      ISubtitle* text = texts.GetItem(j);
      // Kind 0 is a text the user added, kind 1 the title. Texts on old pages beyond the new page
      // count are not carried over.
      const Integer kind = MenuTextKind(text);
      if (kind == 0 || (kind == 1 && fresh->Texts.GetCount() == 0)) {
        // An added text (or a title for a page without one): copied in,
        // with a label of its own.
        if (const TComPtr<ISubtitle> copy = CloneMenuText(text)) {
          // Text and label are added together because they pair by index: GetCurrentSubtitle finds
          // a label's text by the label's position.
          fresh->Texts.Add(copy.Get());
          CopyMenuTextToLabel(copy.Get(), page->AddLabel());
        }
      } else if (kind == 1 && MenuTextKind(fresh->Texts.GetItem(0)) == 1) {
        // The template's own title label is kept and takes on the old title, so no second title
        // appears.
        if (TDVDMenuLabel* label = page->GetLabel(0)) CopyMenuTextToLabel(text, label);
        fresh->Texts.Put(0, text);
      }
    }
  }
  // Only now, since the loop reads its texts out of this list.
  old.reset();
  AddMissingFrameContexts();
  SetPageSize(kept);
  ShowPage(0);
  SetModified(true);
}

// The page is appended even when the stored menu has no IMenuPageObject, so page indexes stay in
// step with the project's menus. A width or height of 0, as without a menu manager, leaves the
// page's own size.
TDVDMenuPageEx* TDVDMenuDesignFrame::LoadStoredPage(Integer index, Integer width, Integer height) {
  TDVDMenuPageEx* page = CreatePage();
  if (width > 0) page->SetPageWidth(width);
  if (height > 0) page->SetPageHeight(height);
  if (const TComPtr<IMenuPageObject> stored = document_->GetDVDMenu(index).As<IMenuPageObject>())
    page->LoadFromMenuPage(stored.Get());
  SetPageSize(page);
  AppendPage(page);
  return page;
}

// Rebuilds properties and pages from the project. The first page's background decides the way:
// missing goes to BackgroundLost, the user's own has its picture written if the file is gone, and
// a template's is looked up again in the library. Without a document the frame is left without
// pages.
void TDVDMenuDesignFrame::LoadMenuFromProject() {
  ClearPages();
  if (!document_) return;
  BuildMenuPageProperties(document_, *properties_);
  const TComPtr<IDVDMenuMgr> manager = document_->GetDVDMenuMgr();
  Integer width = 0, height = 0;
  if (manager) {
    WideString path;
    manager->GetTemplatePath(&path);
    templatePath_ = path;
    manager->GetMenuSize(&width, &height);
  }
  // Has to come before BackgroundLost, which hands menuMusic_ to every page.
  CopyMenuMusic();
  TDVDMenuPageProperty* p = properties_->First();
  if (!p) return;
  if (!p->Background) {
    BackgroundLost();
    return;
  }
  const Integer count = document_->GetDVDMenuCount();
  if (!p->TemplateBackground) {
    UnicodeString picture = GetBackgroundPicturePath(*p);
    if (picture.empty() || !WideFileExists(picture)) {
      if (picture.empty()) picture = NewTempPicture();
      WriteBackgroundPicture(*p, picture, document_->GetResizeMode(), 768, MenuHeight());
    }
    for (Integer i = 0; i < count; ++i) LoadStoredPage(i, width, height);
    return;
  }
  if (!ResolveTemplateBackground(p)) {
    BackgroundLost();
    return;
  }
  for (Integer i = 0; i < count; ++i) {
    // ResolveTemplateBackground may have put a new object into the first property only, so the
    // other pages are given the same one.
    if (TDVDMenuPageProperty* property = properties_->Items(i)) {
      property->BackgroundStart = p->BackgroundStart;
      property->BackgroundEnd = p->BackgroundEnd;
      property->Background = p->Background;
    }
    LoadStoredPage(i, width, height);
  }
}

// Finds a template background again, in the folder the library uses now, and renews its thumbnail.
// False means the background is lost and the caller has to replace it; p->Background is not
// changed then.
bool TDVDMenuDesignFrame::ResolveTemplateBackground(TDVDMenuPageProperty* p) {
  const UnicodeString old = FileOf(p->Background.Get());
  if (old.empty()) return false;
  // Only the file name is kept from the stored path; the folder comes from the library.
  const UnicodeString fresh = library_->GetResourceFolder(TMenuResourceKind::Background) + WideExtractFileName(old);
  UnicodeString thumb = ThumbnailOf(p->Background.Get());
  if (thumb.empty()) thumb = NewTempPicture();
  const UnicodeString custom = CustomFolder();
  if ((!custom.empty() && SameFolder(WideExtractFilePath(old), custom)) || SameText(old, fresh)) {
    // The background stays: its own picture is the thumbnail.
    WideCopyFile(WideChangeFileExt(old, u".jpg"), thumb, false);
    SetThumbnailOf(p->Background.Get(), thumb);
    return true;
  }
  // A background of the other aspect: the same name in this aspect's folder.
  if (!WideFileExists(fresh)) return false;
  const UnicodeString still = WideChangeFileExt(fresh, u".jpg");
  // The stored object's type, not the file extension, decides whether a video or a photo is made.
  if (p->Background.As<IVideo>()) {
    TComPtr<IVideo> video;
    if (!CreateVideoMedia(video, fresh)) return false;
    p->Background = video.As<ITimelineObj>();
    if (WideFileExists(still)) {
      WideCopyFile(still, thumb, false);
    } else if (const auto image = video.As<IThumbnailImage>()) {
      // No still beside the video: the thumbnail is taken from the video itself.
      image->WriteThumbnail(thumb, 768, MenuHeight(), 0, document_ ? document_->GetResizeMode() : 0);
    }
    SetThumbnailOf(video.Get(), thumb);
    return true;
  }
  TComPtr<IPhoto> photo;
  if (!CreatePhotoMedia(photo, fresh)) return false;
  p->Background = photo.As<ITimelineObj>();
  WideCopyFile(still, thumb, false);
  SetThumbnailOf(photo.Get(), thumb);
  return true;
}

// Gives the menu the default template's background but still loads the stored pages, so their
// layout is kept. Ends the loading in place of LoadMenuFromProject's own loops.
void TDVDMenuDesignFrame::BackgroundLost() {
  TDVDMenuPageProperty* p = properties_->First();
  if (!p || !document_) return;
  ShowSkinMsgBox(GetLangString(u"DVDMenuDesignFrame.BackgroundObjLost"), 0);
  // Logged before SetPageBackground, which overwrites TemplateBackground.
  LogInfo(p->TemplateBackground ? u"Warning: menu page backgroud obj missing!(template file)"
                                : u"Warning: menu page backgroud obj missing!(Custom file)");
  std::unique_ptr<TDVDMenuRes> res = library_->LoadDefaultTemplate();
  if (res) {
    templatePath_ = res->FileName;
    SetPageBackground(p, res->GetBackgroundFile());
  }
  const TComPtr<IDVDMenuMgr> manager = document_->GetDVDMenuMgr();
  Integer width = 0, height = 0;
  if (manager) manager->GetMenuSize(&width, &height);
  for (Integer i = 0; i < document_->GetDVDMenuCount(); ++i) {
    // p is the source of the copy and is skipped; its music is set after the loop.
    if (TDVDMenuPageProperty* property = properties_->Items(i); property && property != p) {
      property->BackgroundStart = p->BackgroundStart;
      property->BackgroundEnd = p->BackgroundEnd;
      property->Background = p->Background;
      property->Music = menuMusic_;
      property->TemplateBackground = p->TemplateBackground;
    }
    LoadStoredPage(i, width, height);
  }
  p->Music = menuMusic_;
}

// Compares object by object at each position, so two slideshows that changed places count as a
// change even with the count the same.
bool TDVDMenuDesignFrame::SlideshowsChanged() const {
  const Integer count = document_ ? document_->GetSlideshowCount() : 0;
  if (contexts_->Count() != count) return true;
  for (Integer i = 0; i < count; ++i)
    if (contexts_->Items(i)->GetSlideshow() != document_->GetSlideshow(i).Get()) return true;
  return false;
}

// Loads the stored menu, then fits it to the slideshows as they are now: pages are added when
// there are too few frames, or trailing ones removed. The contexts are built before the comparison
// because SlideshowsChanged reads them. The result is saved back in either case.
void TDVDMenuDesignFrame::LoadMenuFromProjectAndSync() {
  LoadMenuFromProject();
  BuildMenuFrameContexts(document_, *contexts_);
  if (SlideshowsChanged()) {
    SyncMenuFrameContexts(document_, *contexts_);
    const Integer shown = FramesUpTo(pages_->Count() - 1);
    if (shown < contexts_->Count()) {
      if (const TComPtr<IDVDMenuMgr> manager = document_->GetDVDMenuMgr()) {
        WideString path;
        manager->GetTemplatePath(&path);
        templatePath_ = path;
      }
      AddPagesForUnshownSlideshows();
    } else {
      // Finds the last page still needed. With 3 pages of 4 frames and 5 contexts, page 0 reaches
      // 4, page 1 reaches 8, so k is 1 and page 2 goes. Page 0 stays even without contexts.
      int k = 0;
      while (k < pages_->Count() - 1 && FramesUpTo(k) < contexts_->Count()) ++k;
      // From the end, so that the indexes of the pages still to be deleted do not shift.
      for (int i = pages_->Count() - 1; i > k; --i) DeletePage(i);
    }
  }
  std::unique_ptr<TDVDMenuRes> res = library_->LoadTemplateFile(templatePath_);
  // Empty when the template cannot be loaded; the properties are gone through all the same.
  const UnicodeString picture = res ? res->GetBackgroundFile() : UnicodeString();
  for (int i = 0; i < properties_->Count(); ++i) RepairBackgroundSlideshow(*properties_->Items(i), document_, picture);
  SaveMenuToProject();
}

// templatePath_ must be set beforehand. Only the remainder is asked for: with 9 contexts and 6
// frames on the pages, pages for 3 more are made.
void TDVDMenuDesignFrame::AddPagesForUnshownSlideshows() {
  const Integer shown = FramesUpTo(pages_->Count() - 1);
  if (shown >= contexts_->Count()) return;
  std::unique_ptr<TDVDMenuRes> res = UsableTemplate(library_->LoadTemplateFile(templatePath_));
  if (!res) return;
  AddPagesFromTemplate(contexts_->Count() - shown, res.get());
  for (int i = 1; i < pages_->Count(); ++i)
    if (TDVDMenuPageProperty* property = properties_->Items(i)) property->Texts.FillFromPage(pages_->Page(i));
}

// The page leaves both lists before it is deleted, so neither keeps a pointer to it. The property
// goes with it to keep pages and properties paired by index; its own bound is tested because there
// may be fewer properties than pages.
void TDVDMenuDesignFrame::DeletePage(Integer index) {
  if (index < 0 || index >= pages_->Count()) return;
  if (index == pageIndex_) ClearSelection();
  TDVDMenuPageEx* page = pages_->Page(index);
  pages_->Extract(page);
  pageControl_->Pages()->Extract(page);
  delete page;
  if (index < properties_->Count()) properties_->Delete(index);
}

void TDVDMenuDesignFrame::EnsureBackgroundImage() {
  TDVDMenuPageProperty* first = properties_->First();
  if (!first || !document_) return;
  // Goes on for a slideshow or a background of the user's own. A template's photo or video comes
  // with its picture and needs none drawn.
  if (!(first->Background.As<ITimeline>() || !first->TemplateBackground)) return;
  UnicodeString picture = GetBackgroundPicturePath(*first);
  if (picture.empty()) picture = NewTempPicture();
  // Written even if the file exists, unlike in RenderPageBackground, so that the picture follows
  // the present background.
  WriteBackgroundPicture(*first, picture, document_->GetResizeMode(), 768, MenuHeight());
}

// Draws the picture only when its file is missing; an existing one is reused.
void TDVDMenuDesignFrame::RenderPageBackground(TDVDMenuPageEx* page, TDVDMenuPageProperty* property) {
  if (!page || !property || !document_) return;
  UnicodeString picture = GetBackgroundPicturePath(*property);
  if (picture.empty() || !WideFileExists(picture)) {
    if (picture.empty()) picture = NewTempPicture();
    WriteBackgroundPicture(*property, picture, document_->GetResizeMode(), 768, MenuHeight());
  }
  const UnicodeString previous = page->BackgroundFile();
  page->SetBackgroundFile(picture);
  // The former picture is deleted only after the page has let go of it, and only from the temp
  // folder, so template pictures stay. Other pages may still name that file;
  // ApplyPagePropertiesToAll gives them the new one right after.
  if (!previous.empty() && previous != picture && SameFolder(WideExtractFilePath(previous), GetTempFolder()))
    WideDeleteFile(previous);
}

// The page on show is the source for the rest. They share its music and background objects rather
// than getting copies, while Texts stay each page's own.
void TDVDMenuDesignFrame::ApplyPagePropertiesToAll() {
  SetModified(true);
  TDVDMenuPageEx* current = GetCurrentPage();
  TDVDMenuPageProperty* source = properties_->Items(pageIndex_);
  if (!current || !source) return;
  RenderPageBackground(current, source);
  for (int i = 0; i < properties_->Count(); ++i) {
    if (i == pageIndex_) continue;
    TDVDMenuPageProperty* property = properties_->Items(i);
    property->Music = source->Music;
    property->Background = source->Background;
    property->BackgroundStart = source->BackgroundStart;
    property->BackgroundEnd = source->BackgroundEnd;
    property->Locked = source->Locked;
    if (i < pages_->Count()) pages_->Page(i)->SetBackgroundFile(current->BackgroundFile());
  }
  // Last, because the length is read from the first page's property, which the loop may just have
  // changed.
  SetFrameContextsDuration();
}

// One length serves all contexts, taken from the first page, as the background is the same
// throughout the menu.
void TDVDMenuDesignFrame::SetFrameContextsDuration() {
  const TDVDMenuPageProperty* first = properties_->First();
  if (!first) return;
  const TMediaTime length = GetMenuLength(*first);
  for (int i = 0; i < contexts_->Count(); ++i) contexts_->Items(i)->FitToMenuLength(length);
}
