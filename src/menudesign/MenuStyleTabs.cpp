#include "menudesign/MenuStyleTabs.h"

#include "menudesign/DVDMenuDesginEx.h"
#include "menudesign/DVDMenuResMgr.h"
#include "menudesign/EditDVDMenuForm.h"
#include "menudesign/FrameContextEditor.h"
#include "menudesign/MenuElementStyleForm.h"
#include "app/SlideshowPropertyForm.h"
#include "model/NVProject.h"

namespace {

// A style tab: applied at once, nothing to commit; the frame style tab
// shows its slideshow's frame on every show.
class TStyleTab : public IEditMenuTab {
public:
  explicit TStyleTab(TMenuElementStyleForm* frame) : frame_(frame) {}
  void TabShown() override {
    if (frame_->Kind() == TMenuStyleKind::Frames) frame_->cbxSlideshowChange(frame_);
  }

private:
  TMenuElementStyleForm* frame_;
};

std::unique_ptr<IEditMenuTab> MakeStyleTab(const TEditMenuTabSite& site, TMenuStyleKind kind) {
  const TEditDVDMenuContext& context = *site.Context;
  TMenuElementStyleForm::TSetup setup;
  setup.Document = context.Document;
  setup.Kind = kind;
  setup.Library = context.Library;
  if (context.Library)
    setup.StyleFolder = context.Library->GetResourceFolder(kind == TMenuStyleKind::Frames
                                                               ? TMenuResourceKind::Frames
                                                               : TMenuResourceKind::ThumbButtons);
  setup.Pages = context.Pages;
  setup.Page = context.Pages ? context.Pages->Page(context.PageIndex) : nullptr;
  setup.Designer = context.Designer;
  setup.CurrentPicture = site.PictureFile;
  setup.FrameNumber = site.FrameNumber;
  return std::make_unique<TStyleTab>(CreateMenuElementStyleFrame(site.Sheet, setup));
}

// The Thumbnail tab: the edited slideshow's content saved on every commit.
class TThumbnailTab : public IEditMenuTab {
public:
  explicit TThumbnailTab(TFrameContextEditorForm* frame) : frame_(frame) {}
  void TabShown() override { frame_->cbxSlideshowChange(frame_); }
  void Commit() override { frame_->ApplyChanges(); }

private:
  TFrameContextEditorForm* frame_;
};

// The properties dialog's Thumbnail page: the slideshow it names becomes
// the current one before the editor shows it.
class TSceneThumbnailEditor : public ISlideshowThumbnailEditor {
public:
  TSceneThumbnailEditor(TFrameContextEditorForm* frame, TNVProjDoc* document) : frame_(frame), document_(document) {}
  void LoadContent() override { frame_->LoadContent(); }
  void ShowSlideshowThumbnail(ITimeline* slideshow) override {
    const Integer index = document_ && slideshow ? document_->IndexOfSlideshow(slideshow) : -1;
    if (index >= 0) document_->SetCurrentSlideshowIndex(index);
    frame_->ShowSlideshowThumbnail();
  }
  void ApplyChanges() override { frame_->ApplyChanges(); }
  void StopPlayback() override { frame_->StopPlayback(); }
  void SetControlsEnabled(bool enabled) override { frame_->SetControlsEnabled(enabled); }

private:
  TFrameContextEditorForm* frame_;
  TNVProjDoc* document_;
};

}  // namespace

void InstallMenuStyleTabs() {
  SetEditMenuTabFactory(TEditMenuTab::FrameStyle,
                        [](const TEditMenuTabSite& site) { return MakeStyleTab(site, TMenuStyleKind::Frames); });
  SetEditMenuTabFactory(TEditMenuTab::ButtonStyle,
                        [](const TEditMenuTabSite& site) { return MakeStyleTab(site, TMenuStyleKind::Buttons); });
  SetEditMenuTabFactory(TEditMenuTab::Thumbnail, [](const TEditMenuTabSite& site) -> std::unique_ptr<IEditMenuTab> {
    const TEditDVDMenuContext& context = *site.Context;
    return std::make_unique<TThumbnailTab>(CreateFrameContextEditor(site.Sheet, context.FrameContexts,
                                                                    site.FrameNumber - 1, context.Document,
                                                                    context.PageIndex, context.Pages,
                                                                    context.Designer));
  });
  SetSlideshowThumbnailEditorFactory(
      [](TWinControl* page, ITimeline* slideshow,
         TNVProjDoc* document) -> std::unique_ptr<ISlideshowThumbnailEditor> {
        if (!page || !document) return nullptr;
        const Integer index = slideshow ? document->IndexOfSlideshow(slideshow) : -1;
        if (index >= 0) document->SetCurrentSlideshowIndex(index);
        return std::make_unique<TSceneThumbnailEditor>(CreateFrameContextEditorForScene(page, document), document);
      });
}
