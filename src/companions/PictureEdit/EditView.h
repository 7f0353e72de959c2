#pragma once
// The picture-editing library's view: a child window showing the open
// picture with its edits at the zoom, the crop frame while a crop is being
// drawn (its handles keep the crop type's aspect), and the red-eye regions
// while that tool is chosen (dragged out, moved, removed with Delete). It
// tells the window it was made in through WM_PE_* posts.
//
// The view and the crop and red-eye state it edits belong to the one
// library object (TPictureLibrary); main thread only.
#include <vector>

#include "companions/PictureEdit/PictureDocument.h"
#include "platform/user/Windows.h"

namespace pe {

// What the view draws and edits besides the document's edits.
struct TViewState {
  int Zoom = 100;                  // percent, 100 to 500
  double PanX = 0.5, PanY = 0.5;   // the shown centre, as parts of the picture
  int Tool = 0;                    // 0 none, 1 red-eye regions
  bool CropEditing = false;        // the crop frame is shown over the uncropped picture
  TRectF Pending;                  // the frame's rectangle (source pixels)
  std::vector<TRegion> MarkingStart;  // the regions when the red-eye tool was chosen
  int Selected = -1;               // the chosen red-eye region
};

// Where the picture lies in a view of a size.
struct TViewLayout {
  TOutputGeometry Geometry;
  int OffsetX = 0, OffsetY = 0;  // view pixel = output pixel + offset
};

class TEditView {
public:
  // The window class of the view, and the property that finds a window's view.
  static constexpr char16_t kWindowClass[] = u"PictureEditView";
  TEditView(TPictureDocument& document, TViewState& state);
  ~TEditView();
  // False when the window cannot be made.
  bool Create(HWND parent, int x, int y, int width, int height);
  HWND Handle() const { return hwnd_; }
  void Invalidate();

  TViewLayout Layout() const;
  // The view's picture with its marks, as painted (tests and the paint).
  TPicture Compose();

  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);

private:
  enum class TDrag { None, Pan, CropMove, CropHandle, RegionNew, RegionMove };
  TPictureDocument& doc_;
  TViewState& state_;
  HWND hwnd_ = nullptr;
  HWND parent_ = nullptr;
  TDrag drag_ = TDrag::None;
  int handle_ = -1;          // 0..7: corners clockwise from top left, then sides top, right, bottom, left
  POINT start_{0, 0};
  TRectF startRect_;         // output pixels at the start of a drag
  double startPanX_ = 0, startPanY_ = 0;

  TEdits Shown() const;
  void Post(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const;
  void Paint();
  void MouseDown(POINT p);
  void MouseMove(POINT p);
  void MouseUp(POINT p);
  // True when the key was the view's own.
  bool KeyDown(WPARAM key);
  // The crop frame in output pixels, and back.
  TRectF PendingInOutput(const TViewLayout& l) const;
  void SetPendingFromOutput(const TViewLayout& l, const TRectF& r);
  TRectF RegionInOutput(const TViewLayout& l, const TRegion& r) const;
  TRegion RegionFromOutput(const TViewLayout& l, const TRectF& r) const;
};

// The crop frame a crop type starts with: the largest centred rectangle of
// its aspect (16:9 for 1, 4:3 for 2) in the shown picture, or for a free
// crop (3) the middle four fifths; source pixels.
TRectF DefaultCropRect(const TPictureDocument& doc, const TEdits& edits, int type);

}  // namespace pe
