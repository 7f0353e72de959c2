#pragma once
// The photo editor's picture: a panel whose window the picture-editing
// library (PictureEdit.so) draws the open picture into, with the crop frame
// and the red-eye regions, and the two small objects the editor reaches the
// library's crop and filter operations through.
//
// The library posts its view's notifications (core/AppMessages.h, WM_PE_*)
// to the panel's window; each calls its event when one is assigned. The
// library holds one view: the panel makes it when its window is made and
// destroys it with itself. The library is reached through the forwarders of
// resources/ResEditUtils.h (loaded on first use).
//
// Main thread only. The editor owns the panel and the two objects.
#include <functional>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/vcl/Controls.h"

class TKXPhotoView;

using TOnLButtonDown = std::function<void(TObject* Sender)>;
using TOnRButtonDown = std::function<void(TObject* Sender, Integer X, Integer Y)>;
using TOnLButtonDoubleClick = std::function<void(TObject* Sender)>;
using TOnCropingImage = std::function<void(TObject* Sender)>;
using TOnMovedObject = std::function<void(TObject* Sender)>;
using TOnDeleteObject = std::function<void(TObject* Sender, Integer ObjType, Integer Index)>;
using TOnRedeyeRegionChanged = std::function<void(TObject* Sender)>;

class TPictureEditView : public TCustomControl {
  LUMIVO_CLASS(TPictureEditView, TCustomControl)
  LUMIVO_MESSAGES(TPictureEditView)

public:
  explicit TPictureEditView(TComponent* Owner);
  ~TPictureEditView() override;

  TOnLButtonDown OnLButtonDown;
  TOnRButtonDown OnRButtonDown;
  TOnLButtonDoubleClick OnLButtonDoubleClick;
  TOnCropingImage OnCropingImage;
  TOnMovedObject OnMovedObject;
  TOnDeleteObject OnDeleteObject;
  TOnRedeyeRegionChanged OnRedeyeRegionChanged;

protected:
  // The library's view is made inside the panel's new window, at its size.
  void CreateWnd() override;
  void DestroyWnd() override;
  void Resize() override;

private:
  bool libraryView_ = false;
  void WMLButtonDown(TMessage& Message);
  void WMRButtonDown(TMessage& Message);
  void WMLButtonDoubleClick(TMessage& Message);
  void WMCropingImage(TMessage& Message);
  void WMMovedObject(TMessage& Message);
  void WMDeleteObject(TMessage& Message);
  void WMRedeyeRegionChanged(TMessage& Message);
};

// The library's crop of the open picture. The rectangle is the one a stored
// crop was replayed with.
class TPhotoCropObj {
public:
  void CancelCrop();
  void Crop();
  Integer GetCropType();
  void SetCropType(Integer Type);
  // The library's rectangle, each edge truncated towards zero.
  void GetCropRect(Integer& Left, Integer& Top, Integer& Right, Integer& Bottom);
  void SetRect(float Left, float Top, float Right, float Bottom);
  // The rectangle kept by SetRect, truncated.
  void GetRect(Integer& Left, Integer& Top, Integer& Right, Integer& Bottom) const;

private:
  float rect_[4] = {0, 0, 0, 0};
};

// The library's filters: their number and names, read once when made.
// Indexes are the library's; the list shown to the user leaves out the last
// three (the colour sliders' two and the automatic repair, which is last).
class TPhotoEffectObj {
public:
  TPhotoEffectObj();
  Integer GetCount() const { return static_cast<Integer>(names_.size()); }
  // An index outside 0..count - 1 is a programming error (asserted).
  UnicodeString GetName(Integer Index) const;
  UnicodeString GetParamName(Integer Filter, Integer Param) const;
  bool IsApplied(Integer Index) const;
  void Enable(Integer Index, Integer Flag);
  void Apply(Integer Index, const Integer (&Params)[4]);
  // Count 0..3 and the four values (zeroed first).
  void GetParams(Integer Index, Integer& Count, Integer (&Params)[4]) const;
  // The position of the name (A-Z case ignored), -1 when absent.
  Integer IndexOf(const UnicodeString& Name) const;
  // "None", then the filters but the last three, each with its caption and
  // its picture Resource/FilterImage/<name>.jpg: list item i + 1 is filter i.
  void FillFilterView(TKXPhotoView* View) const;

private:
  std::vector<UnicodeString> names_;
};
