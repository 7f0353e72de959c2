#pragma once
// The elements of a DVD menu page and the page that holds them.
//
// A menu element is a design item (Diagrams.h) of one of four kinds: a
// picture (TDVDMenuImage), a thumbnail frame that shows one slideshow's
// thumbnail inside a decorative frame picture (TDVDMenuFrame), a navigation
// button with a picture and an optional caption (TDVDMenuButton) and a text
// label with optional shadow and glow (TDVDMenuLabel). Each is filled from
// one element of a menu template (DVDMenuRes.h) and can write itself back
// into one. Positions written to templates are page units: the element's
// rectangle at zoom 1.
//
// A page (TDVDMenuPage) is a design panel holding the elements in Items
// (elements are components owned by the page; the list does not own them,
// its notification frees an element taken out by Remove or Clear), a
// background picture and the name of its template. LoadFromTemplate builds
// it from a template's main-page elements.
//
// A frame's composite (its thumbnail drawn inside the frame picture, clear
// outside the frame's outer outline) is built once and cached until the
// thumbnail, the frame picture, the angle or the shape changes. Labels draw
// their glow at a third of the text's size and enlarge it, which blurs it.
//
// Main thread only; elements live until they are taken out of their page's
// Items or the page is freed.
#include <memory>

#include "core/KXClasses.h"
#include "menudesign/Diagrams.h"

class TDVDMenuRes;
class TDVDMenuResItem;
class TGPBitmap;
class TGPImage;
class TGPGraphic;
class TGPGraphics;
class TPicture;

// The element kinds, the same numbers as the template's element kinds.
enum class TDVDMenuItemKind : Byte { None = 0, Image = 1, Frame = 2, Button = 3, Label = 4 };

// ---- Elements ---------------------------------------------------------------------------------
class TDVDMenuItem : public TDiagramItem {
  LUMIVO_CLASS(TDVDMenuItem, TDiagramItem)

public:
  explicit TDVDMenuItem(TComponent* owner);

  Byte Kind() const { return kind_; }
  void SetKind(Byte value) { kind_ = value; }
  // The library's folder for the element's resource kind; a picture name
  // without a folder is looked for there.
  const UnicodeString& ResFolder() const { return resFolder_; }
  void SetResFolder(const UnicodeString& value) { resFolder_ = value; }
  // The same for thumbnail-style pictures.
  const UnicodeString& AltResFolder() const { return altResFolder_; }
  void SetAltResFolder(const UnicodeString& value) { altResFolder_ = value; }
  TColor FocusColor() const { return focusColor_; }
  void SetFocusColor(TColor value);
  TColor PressColor() const { return pressColor_; }
  void SetPressColor(TColor value);

  // Kind, folders, page-unit bounds and highlight colours of the template
  // element; derived classes add what their kind carries.
  virtual void LoadFromResItem(TDVDMenuResItem* item);
  // Kind and the rectangle at zoom 1, rounded.
  virtual void SaveToResItem(TDVDMenuResItem* item);

protected:
  // Frames and buttons: only while the surface is not designing and the
  // element is hot or pressed, the client rectangle filled in the focus
  // (pressed: press) colour at alpha 80 and outlined at alpha 120.
  void PaintHighlight(TGPGraphics& graphics);

private:
  Byte kind_ = 0;
  UnicodeString resFolder_;
  UnicodeString altResFolder_;
  TColor focusColor_ = 0x00FFFF;
  TColor pressColor_ = 0x0000FF;
};

class TDVDMenuImage : public TDVDMenuItem {
  LUMIVO_CLASS(TDVDMenuImage, TDVDMenuItem)

public:
  explicit TDVDMenuImage(TComponent* owner);
  ~TDVDMenuImage() override;

  TPicture* Picture() const { return picture_.get(); }
  const UnicodeString& PictureFile() const { return pictureFile_; }
  // Loads only when the name differs from PictureFile.
  void SetPictureFile(const UnicodeString& name);
  // A name without a folder is taken from ResFolder. When the file exists it
  // becomes PictureFile and the picture; false (nothing changed) otherwise.
  bool LoadPicture(const UnicodeString& name);
  bool AutoSize() const { return autoSize_; }
  // On: the element takes the picture's size at once.
  void SetAutoSize(bool value) override;
  void ApplyAutoSize();

  void LoadFromResItem(TDVDMenuResItem* item) override;
  void SaveToResItem(TDVDMenuResItem* item) override;
  void PaintContent(TGPGraphics& graphics) override;
  virtual void ReloadPicture();

protected:
  // The picture stretched over the client rectangle.
  void DrawPicture(TGPGraphics& graphics);

private:
  std::unique_ptr<TPicture> picture_;
  UnicodeString pictureFile_;
  bool autoSize_ = false;
};

class TDVDMenuFrame : public TDVDMenuImage {
  LUMIVO_CLASS(TDVDMenuFrame, TDVDMenuImage)
  LUMIVO_MESSAGES(TDVDMenuFrame)

public:
  explicit TDVDMenuFrame(TComponent* owner);
  ~TDVDMenuFrame() override;

  // The slideshow's thumbnail; a change drops the composite.
  TPicture* Thumbnail() const { return thumbnail_.get(); }
  // The 1-based slideshow number the designer gives the frame.
  Integer FrameNumber() const { return frameNumber_; }
  void SetFrameNumber(Integer value);
  // The cached composite; nil until painted, and nil (dropped) once the
  // element's shape differs from the one it was made for.
  TGPBitmap* ComposedBitmap();
  // Builds the composite now from the frame picture and the thumbnail
  // (both must hold pictures).
  void ComposeFrameBitmap();
  void DropComposite();

  void PaintContent(TGPGraphics& graphics) override;
  void ReloadPicture() override;

private:
  void CMDiagramAngleChanged(TMessage& message);
  // The element's page-unit shape (0 for a non-positive height).
  double LogicalAspect();

  std::unique_ptr<TPicture> thumbnail_;
  Integer frameNumber_ = 0;
  std::unique_ptr<TGPBitmap> composed_;
  double composedAspect_ = 0;
};

class TDVDMenuButton : public TDVDMenuImage {
  LUMIVO_CLASS(TDVDMenuButton, TDVDMenuImage)

public:
  explicit TDVDMenuButton(TComponent* owner);

  // 0 plain, 1 root, 2 play all, 3 return, 4 previous page, 5 next page,
  // 6 play, 7 menu.
  Byte ButtonKind() const { return buttonKind_; }
  void SetButtonKind(Byte value) { buttonKind_ = value; }
  // 0 left, 1 right, 2 centre.
  Byte TextAlignment() const { return textAlignment_; }
  void SetTextAlignment(Byte value);
  Integer TextMargin() const { return textMargin_; }
  void SetTextMargin(Integer value);

  void LoadFromResItem(TDVDMenuResItem* item) override;
  void SaveToResItem(TDVDMenuResItem* item) override;
  void PaintContent(TGPGraphics& graphics) override;

private:
  Byte buttonKind_ = 0;
  Byte textAlignment_ = 2;
  Integer textMargin_ = 4;
};

// Label effect bits.
inline constexpr Integer kLabelShadow = 8;
inline constexpr Integer kLabelHalation = 16;

class TDVDMenuLabel : public TDVDMenuItem {
  LUMIVO_CLASS(TDVDMenuLabel, TDVDMenuItem)
  LUMIVO_MESSAGES(TDVDMenuLabel)

public:
  explicit TDVDMenuLabel(TComponent* owner);

  TColor HalationColor() const { return halationColor_; }
  void SetHalationColor(TColor value);
  // Its low byte is the shadow's alpha.
  Integer ShadowOpacity() const { return shadowOpacity_; }
  void SetShadowOpacity(Integer value);
  // Kept and saved, not drawn.
  Integer ArtwordId() const { return artwordId_; }
  void SetArtwordId(Integer value) { artwordId_ = value; }
  // Bits kLabelShadow, kLabelHalation.
  Integer EffectStyle() const { return effectStyle_; }
  void SetEffectStyle(Integer value);
  void SetShadow(bool on);
  void SetHalation(bool on);
  bool HasShadow() const { return (effectStyle_ & kLabelShadow) != 0; }
  bool HasHalation() const { return (effectStyle_ & kLabelHalation) != 0; }
  // The glow's outline width is a fifth of it.
  Integer HalationValue() const { return halationValue_; }
  void SetHalationValue(Integer value);
  TColor ShadowColor() const { return shadowColor_; }
  void SetShadowColor(TColor value);
  // Logical pixels.
  Integer ShadowOffsetX() const { return shadowOffsetX_; }
  Integer ShadowOffsetY() const { return shadowOffsetY_; }
  void SetShadowOffset(Integer x, Integer y);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool value) override;
  // 0 left, 1 right, 2 centre.
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool value);

  // Measures the text and takes its size (only with AutoSize); a
  // right-aligned label keeps its right edge.
  void AdjustSize() override;
  // Measures (calculate) into rect, or draws into it.
  void DoDrawText(TGPGraphics& graphics, TDiagramRectF& rect, bool calculate);

  void LoadFromResItem(TDVDMenuResItem* item) override;
  void SaveToResItem(TDVDMenuResItem* item) override;
  void PaintContent(TGPGraphics& graphics) override;

private:
  // The text's size in pixels at the zoom: its font size is in points, at
  // 96 dots per inch, as the menu renderer draws it on the disc.
  float PixelFontSize();
  void DrawHalationText(TGPGraphics& graphics, const TDiagramRectF& rect);
  void CMFontChanged(TMessage& message);
  void CMTextChanged(TMessage& message);
  void CMDiagramZoomChanged(TMessage& message);

  TColor halationColor_ = 0;
  Integer shadowOpacity_ = 0;
  Integer artwordId_ = 0;
  Integer effectStyle_ = 0;
  Integer halationValue_ = 0;
  TColor shadowColor_ = 0;
  Integer shadowOffsetX_ = 0;
  Integer shadowOffsetY_ = 0;
  bool autoSize_ = true;
  TAlignment alignment_ = taLeftJustify;
  bool wordWrap_ = false;
};

// A template label's content as the label shows it: the two-character
// sequences backslash-r and backslash-n become a carriage return and a line
// feed (in that order); real line breaks stay.
UnicodeString UnescapeMenuText(const UnicodeString& text);

// Makes the composite transparent outside the frame picture's outer
// outline: along every row from both ends and every column from both ends,
// towards the middle, pixels become transparent (all zero) until the first
// whose frame-picture alpha is 128 or more. Both bitmaps have one size.
void ClearOutsideFrame(TGPBitmap& composite, TGPBitmap& frame);

// ---- Lists ------------------------------------------------------------------------------------
// Elements in page order; not owning (elements are the page's components).
class TDVDMenuItemList {
public:
  TDVDMenuItemList();
  ~TDVDMenuItemList();
  // Appends only when absent; the element's index.
  int Add(TDVDMenuItem* item);
  void Clear();
  // Takes the element out without freeing it.
  TDVDMenuItem* Extract(TDVDMenuItem* item);
  int Remove(TDVDMenuItem* item);
  int IndexOf(TDVDMenuItem* item) const;
  int Count() const;
  TDVDMenuItem* Items(int index) const;
  void SetOnNotify(TKXListNotifyEvent handler);

  class Iterator {
  public:
    Iterator(const TDVDMenuItemList* list, int index) : list_(list), index_(index) {}
    TDVDMenuItem* operator*() const { return list_->Items(index_); }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return index_ != other.index_; }

  private:
    const TDVDMenuItemList* list_;
    int index_;
  };
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, Count()); }

private:
  TKXObjectList list_{false};
};

class TDVDMenuPage;

// Pages in order; not owning.
class TDVDMenuPageList {
public:
  TDVDMenuPageList();
  virtual ~TDVDMenuPageList();
  int Add(TDVDMenuPage* page);
  void Clear();
  TDVDMenuPage* Extract(TDVDMenuPage* page);
  int Remove(TDVDMenuPage* page);
  void Delete(int index);
  int IndexOf(TDVDMenuPage* page) const;
  int Count() const;
  TDVDMenuPage* Items(int index) const;
  void SetOnNotify(TKXListNotifyEvent handler);

protected:
  TKXObjectList list_{false};
};

// ---- Page -------------------------------------------------------------------------------------
class TDVDMenuPage : public TDiagramPanel {
  LUMIVO_CLASS(TDVDMenuPage, TDiagramPanel)
  LUMIVO_MESSAGES(TDVDMenuPage)

public:
  explicit TDVDMenuPage(TComponent* owner);
  ~TDVDMenuPage() override;

  const UnicodeString& TemplateName() const { return templateName_; }
  TDVDMenuItemList* Items() const { return items_.get(); }
  TPicture* Background() const { return background_.get(); }
  const UnicodeString& BackgroundFile() const { return backgroundFile_; }

  // Page size, colours, background (kept when the template's is missing)
  // and the template's main-page elements (the old ones freed first).
  void LoadFromTemplate(TDVDMenuRes* res);
  // When the file exists it becomes the background; false otherwise.
  bool LoadBackground(const UnicodeString& file);
  // Loads only when the file differs from BackgroundFile.
  void SetBackgroundFile(const UnicodeString& file);
  void SetTitle(const UnicodeString& text) { SetText(text); }

  // The n-th element of a kind in list order (nil when fewer), and their number.
  TDVDMenuItem* ItemOfKind(TDVDMenuItemKind kind, int n) const;
  int CountOfKind(TDVDMenuItemKind kind) const;
  TDVDMenuFrame* GetFrame(int n) const;
  int FrameCount() const;
  // Visible frames only.
  TDVDMenuFrame* GetVisibleFrame(int n) const;
  int VisibleFrameCount() const;

  // The panel's background, then the background picture over the whole
  // zoomed page (unless transparent).
  void PaintBackground(TGPGraphics& graphics) override;

protected:
  // Elements added to Items without a parent get the page; elements
  // deleted from Items leave the page and are freed.
  virtual void ItemsNotify(Pointer item, TListNotification action);
  // After the panel's own handling: elements inserted as controls join
  // Items; controls leaving the page leave it.
  void CMControlChange(TMessage& message);

private:
  UnicodeString templateName_;
  std::unique_ptr<TDVDMenuItemList> items_;
  std::unique_ptr<TPicture> background_;
  UnicodeString backgroundFile_;
};

// The drawable GDI+ image of a picture (a TGPGraphic's own image; other
// graphics are converted once into the picture), nil when empty.
TGPImage* PictureImage(TPicture* picture);
