#pragma once
// Skinned forms and frames: what every window and every embedded page of
// the program derives from.
//
// TSkinForm takes its whole look from one skin item of the skin engine,
// chosen by the form's component name when the skin has an item of that
// name, else by SkinName ("SkinForm"). The item's parts, by id:
//   0  the frame: states (0 inactive, 1 active), Margins (the non-client
//      sizes), Padding (ExtendFrame), Shape (FormShape), KeepingSize,
//      colour, font, size;
//   1  the caption text: Position, states (0 inactive, 1 active) with their
//      alignment and font;
//   2  SysMenuIcon, 3 RestoreButton, 4 MinButton, 5 MaxButton, 6 CloseButton;
//   7+ parts with a Name and no states, applied to the form's component of
//      that name.
// ExtendFrame gives a band inside the client area that the skin paints as
// part of the frame; FullSkin lets the skin paint the whole client area.
//
// TSkinFrame paints its background from one part of a skin item.
//
// Both read their design when they are complete: AfterConstruction (which
// Application->CreateForm calls, and CreateSkinned below) reads
// "<Class>.xfm" for each class below TSkinForm / TSkinFrame from the program
// folder, else its "xforms" subfolder, else the designs compiled into the
// program; EResNotFound "Resource %s not found" when none has one. Both
// listen to the skin engine and pass a skin change on to all their controls
// as CM_SKINCHANGED. Main thread only.
#include <memory>

#include "controls/forms/FormBase.h"

class TSkinForm;

extern const TEnumTypeInfo ControlShapeTypeInfo;  // TControlShapeType of KXSkinEngine.h

// ---- Window shape -----------------------------------------------------------------------------------
class TSkinFormShape : public TPersistent {
  LUMIVO_CLASS(TSkinFormShape, TPersistent)

public:
  explicit TSkinFormShape(TSkinForm* form = nullptr) : form_(form) {}
  TControlShapeType ShapeType() const { return shapeType_; }
  void SetShapeType(TControlShapeType value);
  // Corner width and height of kxtRoundRect.
  Integer Value1() const { return value1_; }
  void SetValue1(Integer value);
  Integer Value2() const { return value2_; }
  void SetValue2(Integer value);
  void Assign(TPersistent* source) override;
  // The skin's shape: corner width and height, type.
  void AssignShape(const TSkinControlShape& shape);
  // The region of a window of that size (kxtAuto: the state's opaque
  // pixels); nil for kxtNormal. The caller owns it.
  HRGN CreateRegion(TSkinItemState* state, int width, int height) const;

private:
  void Changed();
  TSkinForm* form_;
  TControlShapeType shapeType_ = kxtNormal;
  Integer value1_ = 0, value2_ = 0;
};

// ---- The skinned band inside the client area -------------------------------------------------------------
// Measured from the client edges; -1 on any side makes the form full-skin.
class TExtendFrame : public TPersistent {
  LUMIVO_CLASS(TExtendFrame, TPersistent)

public:
  explicit TExtendFrame(TSkinForm* form = nullptr) : form_(form) {}
  Integer Left() const { return left_; }
  void SetLeft(Integer value) { Change(left_, value); }
  Integer Top() const { return top_; }
  void SetTop(Integer value) { Change(top_, value); }
  Integer Right() const { return right_; }
  void SetRight(Integer value) { Change(right_, value); }
  Integer Bottom() const { return bottom_; }
  void SetBottom(Integer value) { Change(bottom_, value); }
  bool IsZero() const { return left_ == 0 && top_ == 0 && right_ == 0 && bottom_ == 0; }
  bool AnyUnset() const { return left_ == -1 || top_ == -1 || right_ == -1 || bottom_ == -1; }
  void Assign(TPersistent* source) override;
  // The skin's padding.
  void AssignMargins(const TBorderMargins& margins);
  void Clear();

private:
  void Change(Integer& field, Integer value);
  void Redraw();
  TSkinForm* form_;
  Integer left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
};

// ---- The skinned form -----------------------------------------------------------------------------------------
class TSkinForm : public TBaseForm {
  LUMIVO_CLASS(TSkinForm, TBaseForm)
  LUMIVO_MESSAGES(TSkinForm)

public:
  explicit TSkinForm(TComponent* owner);
  ~TSkinForm() override;
  // Reads the design (not for TSkinForm itself), then completes the form as
  // TBaseForm does; OnCreate runs right after the design when
  // OldCreateOrder is set.
  void AfterConstruction() override;

  TSkinItem* SkinItem() const { return skinItem_; }
  TSkinName SkinName() const { return skinName_; }
  void SetSkinName(const TSkinName& value);
  TSkinFormShape* FormShape() const { return formShape_.get(); }
  void SetFormShape(TSkinFormShape* value) { formShape_->Assign(value); }
  TExtendFrame* ExtendFrame() const { return extendFrame_.get(); }
  void SetExtendFrame(TExtendFrame* value) { extendFrame_->Assign(value); }
  // The stored flag, or a borderless form, or an unset ExtendFrame side.
  bool FullSkin() const;
  void SetFullSkin(bool value);
  TNotifyEvent OnLoadSkin;

  // ---- Skin choice
  // The item named like the form when the skin has one, else SkinName.
  void LoadSkin() override;
  // Looks the item up (loading its skin file on demand) and applies it;
  // returns whether a skin is loaded. Not found with onlyIfFound: false and
  // nothing changes.
  bool LoadSkinItem(const UnicodeString& name, bool onlyIfFound);
  void ApplySkinItem(TSkinItem* item);

  // ---- Look
  HRGN CreateWindowRegion() override;
  void UpdateWindowRegion(bool redraw) override;
  void PrepareNCPaint(HDC dc, bool excludeClient) override;
  void PaintNC() override;
  // The frame state over the whole window, then the non-client scroll bars.
  virtual void PaintNCBackground();

  // ---- Streaming
  // A name given while loading also loads the skin file of that name.
  void SetName(const UnicodeString& value) override;
  // Scales the design from its PixelsPerInch to the screen's and applies
  // the stored client size afterwards.
  void ReadState(TReader& reader) override;
  // The published ClientWidth/ClientHeight: kept for ReadState while the
  // design is read.
  void SetDesignClientWidth(Integer value);
  void SetDesignClientHeight(Integer value);

protected:
  // False only without the FullSkin flag, with a border and an empty
  // ExtendFrame: the skin then paints nothing inside the client area.
  bool HasClientSkin() const;
  // The part of the client area the form's Color paints; empty when the
  // skin covers it all.
  TRect GetContentRect(bool inWindowCoords);
  void RedrawClientBand();
  void Paint() override;
  void Notification(TComponent* component, TOperation operation) override;

  void WMEraseBkgnd(TMessage& m);
  void WMNCActivate(TMessage& m);
  void CMSkinChanged(TMessage& m);

private:
  void SkinChanged(TKXSkinEngine* sender, Integer kind);
  TSkinItemState* FrameState() const;
  TRect CaptionTextRect();

  TKXSkinEngine* engine_ = nullptr;  // the engine listened to; nil once it is freed
  TSkinItem* skinItem_ = nullptr;
  TSkinName skinName_ = u"SkinForm";
  std::unique_ptr<TSkinFormShape> formShape_;
  std::unique_ptr<TExtendFrame> extendFrame_;
  bool fullSkin_ = false;
  bool regionSet_ = false;
  bool updatingRegion_ = false;
  bool designRead_ = false;
  // ReadState: the client size stored in the design, applied after scaling.
  bool readingState_ = false;
  Integer designClientWidth_ = 0, designClientHeight_ = 0;
  bool scaleWidth_ = false, scaleHeight_ = false;
};

// ---- The skinned frame ---------------------------------------------------------------------------------------
class TSkinFrame : public TCustomFrame {
  LUMIVO_CLASS(TSkinFrame, TCustomFrame)
  LUMIVO_MESSAGES(TSkinFrame)

public:
  explicit TSkinFrame(TComponent* owner);
  ~TSkinFrame() override;
  // Reads the frame's design (not for TSkinFrame itself).
  void AfterConstruction();

  // "Item(part)" of the background part.
  TSkinName SkinName() const { return FormatSkinPartRef(skinItemName_, partNo_); }
  void SetSkinName(const TSkinName& value);
  TSkinItemPart* Part() const { return part_; }
  TCanvas* Canvas() const { return canvas_.get(); }

protected:
  void PaintWindow(HDC dc) override;
  // The part's state for Enabled, not hot, not down, over the client area.
  virtual void PaintSkin();
  void Notification(TComponent* component, TOperation operation) override;
  void WMEraseBkgnd(TMessage& m);

private:
  void SkinChanged(TKXSkinEngine* sender, Integer kind);
  void ResolvePart();

  std::unique_ptr<TControlCanvas> canvas_;
  TKXSkinEngine* engine_ = nullptr;
  UnicodeString skinItemName_;
  Integer partNo_ = 0;
  TSkinItemPart* part_ = nullptr;
  bool designRead_ = false;
};

// Makes a form or frame of class T owned by owner and completes it (design,
// skin, OnCreate); freed again when that fails.
template <class T>
T* CreateSkinned(TComponent* owner) {
  std::unique_ptr<T> object(new T(owner));
  object->AfterConstruction();
  return object.release();
}
