#pragma once
// Image lists: equally sized images (with transparency) drawn by index, as
// toolbars, menus, list views and buttons use them.
#include <memory>
#include <vector>

#include "platform/vcl/Canvas.h"
#include "platform/vcl/Component.h"
#include "platform/user/Windows.h"
#include "platform/vcl/Graphics.h"

enum TDrawingStyle { dsFocus, dsSelected, dsNormal, dsTransparent };
enum TImageType { itImage, itMask };

// Every image is kept as 32-bit pixels with straight alpha (transparent
// parts alpha 0) and drawn by alpha blending.
class TCustomImageList : public TComponent {
  LUMIVO_CLASS(TCustomImageList, TComponent)

public:
  explicit TCustomImageList(TComponent* owner);
  TCustomImageList(int width, int height);
  ~TCustomImageList() override;

  Integer Width() const { return width_; }
  // Changing the size clears the list.
  void SetWidth(Integer value) { SetSize(value, height_); }
  Integer Height() const { return height_; }
  void SetHeight(Integer value) { SetSize(width_, value); }
  void SetSize(int width, int height);
  int Count() const { return static_cast<int>(images_.size()); }
  TColor BkColor() const { return bkColor_; }
  void SetBkColor(TColor value) { bkColor_ = value; }
  TColor BlendColor() const { return blendColor_; }
  void SetBlendColor(TColor value) { blendColor_ = value; }
  TDrawingStyle DrawingStyle() const { return drawingStyle_; }
  void SetDrawingStyle(TDrawingStyle value) { drawingStyle_ = value; }
  bool Masked() const { return masked_; }
  void SetMasked(bool value) { masked_ = value; }

  // Adds the image (a strip of several when it is wider than Width, cut in
  // Width steps); the mask (monochrome, 1 = transparent) may be nil. A
  // 32-bit image with alpha keeps its alpha. Returns the index of the first
  // image added, -1 when none was.
  int Add(TBitmap* image, TBitmap* mask);
  // Pixels of the mask colour become transparent.
  int AddMasked(TBitmap* image, TColor maskColor);
  int AddIcon(TIcon* icon);
  // Appends the images of another list.
  void AddImages(TCustomImageList* value);
  void Replace(int index, TBitmap* image, TBitmap* mask);
  void ReplaceMasked(int index, TBitmap* image, TColor maskColor);
  void Delete(int index);  // -1: all
  void Clear();
  void Move(int curIndex, int newIndex);
  // Draws the image with its transparency; disabled images are drawn grey.
  // An index out of range draws nothing.
  void Draw(TCanvas* canvas, int x, int y, int index, bool enabled = true);
  void Draw(TCanvas* canvas, int x, int y, int index, TDrawingStyle style, TImageType type, bool enabled = true);
  void StretchDraw(TCanvas* canvas, const TRect& rect, int index, bool enabled = true);
  // The image as a 32-bit bitmap (transparent parts filled with BkColor,
  // or black alpha 0 when BkColor is clNone).
  bool GetBitmap(int index, TBitmap* image);
  void Assign(TPersistent* source) override;

  // "Bitmap": the images as one 32-bit strip with alpha, for form files.
  void DefineProperties(TFiler& filer) override;

  // ---- Dragging: one image of the list follows the pointer in a window of
  // its own above every other (it takes no input and never hides what is
  // under it from hit tests), the hot spot at the pointer. One list drags at
  // a time; beginning a drag ends another list's.
  // The image to drag and the point of it that sits at the pointer.
  bool SetDragImage(int index, int hotSpotX, int hotSpotY);
  TPoint GetHotSpot() const { return dragHotSpot_; }
  // Shows the image at (x, y) in the client coordinates of window (nil or
  // the desktop: the screen); false when the index is out of range.
  bool BeginDrag(HWND window, int x, int y);
  // Moves it to (x, y) of the window given to BeginDrag.
  bool DragMove(int x, int y);
  bool EndDrag();
  // Hides and shows the image during a drag (a repaint under it).
  bool HideDragImage();
  bool ShowDragImage();
  bool Dragging() const { return dragWindow_ != nullptr; }
  // The window showing the image while dragging (nil otherwise).
  HWND DragImageWindow() const { return dragWindow_; }
  // The list showing a drag image now (nil: none).
  static TCustomImageList* DraggingList();

  TNotifyEvent OnChange;

protected:
  virtual void Change();

private:
  void AddOne(const TBitmap& source, int sx, const TBitmap* mask, TColor maskColor, bool useMaskColor, int at);
  std::unique_ptr<TBitmap> MakeImage(const TBitmap& source, int sx, const TBitmap* mask, TColor maskColor,
                                     bool useMaskColor) const;
  void DrawImage(HDC dc, const TRect& rect, int index, bool enabled);
  void ReadData(TStream& stream);
  void WriteData(TStream& stream);

  Integer width_ = 16;
  Integer height_ = 16;
  TColor bkColor_ = clNone;
  TColor blendColor_ = clNone;
  TDrawingStyle drawingStyle_ = dsNormal;
  bool masked_ = true;
  std::vector<std::unique_ptr<TBitmap>> images_;  // pf32bit, straight alpha
  int dragIndex_ = 0;
  TPoint dragHotSpot_;
  HWND dragWindow_ = nullptr;  // popup showing images_[dragIndex_]
  HWND dragBase_ = nullptr;    // the coordinates' window
  bool dragShown_ = false;
  void PlaceDragWindow(int x, int y);
  friend LRESULT DragImageWindowProc(HWND, UINT, WPARAM, LPARAM);
};

// The image list a control's drag shows (the drag cursor it goes with).
class TDragImageList : public TCustomImageList {
  LUMIVO_CLASS(TDragImageList, TCustomImageList)

public:
  explicit TDragImageList(TComponent* owner) : TCustomImageList(owner) {}
  TDragImageList(int width, int height) : TCustomImageList(width, height) {}
  TCursor DragCursor() const { return dragCursor_; }
  void SetDragCursor(TCursor value) { dragCursor_ = value; }

private:
  TCursor dragCursor_ = crDrag;
};

class TImageList : public TCustomImageList {
  LUMIVO_CLASS(TImageList, TCustomImageList)

public:
  explicit TImageList(TComponent* owner) : TCustomImageList(owner) {}
};
