#pragma once
// Image lists: equally sized images (with transparency) drawn by index, as
// toolbars, menus, list views and buttons use them.
#include <memory>
#include <vector>

#include "platform/vcl/Canvas.h"
#include "platform/vcl/Component.h"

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
};

class TImageList : public TCustomImageList {
  LUMIVO_CLASS(TImageList, TCustomImageList)

public:
  explicit TImageList(TComponent* owner) : TCustomImageList(owner) {}
};
