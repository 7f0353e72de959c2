#pragma once
// The program's sizing bar between panes: the control library's splitter
// (ExtCtrls.h) with a grip picture drawn on it. Glyph is the normal picture,
// GlyphHot the one while the mouse is over the bar and GlyphDown the one
// while the left button holds it; a picture without a graphic falls back to
// Glyph. The picture keeps Glyph's size unless Stretch (or Proportional, for
// a picture larger than the bar) fits it into the bar; Center centres it.
//
// Main thread only. The three pictures belong to the splitter.
#include <memory>

#include "platform/vcl/Canvas.h"
#include "platform/vcl/ExtCtrls.h"

class TKXSplitter : public TCustomSplitter {
  LUMIVO_CLASS(TKXSplitter, TCustomSplitter)
  LUMIVO_MESSAGES(TKXSplitter)

public:
  explicit TKXSplitter(TComponent* owner);
  ~TKXSplitter() override;

  TPicture* Glyph() const { return glyph_.get(); }
  void SetGlyph(TPicture* value);
  TPicture* GlyphHot() const { return glyphHot_.get(); }
  void SetGlyphHot(TPicture* value) { glyphHot_->Assign(value); }
  TPicture* GlyphDown() const { return glyphDown_.get(); }
  void SetGlyphDown(TPicture* value) { glyphDown_->Assign(value); }
  bool Center() const { return center_; }
  void SetCenter(bool value);
  bool Stretch() const { return stretch_; }
  void SetStretch(bool value);
  bool Proportional() const { return proportional_; }
  void SetProportional(bool value);

  bool Hot() const { return hot_; }
  bool Down() const { return down_; }
  // The picture Paint draws now, and where (client coordinates).
  TPicture* CurrentPicture() const;
  TRect GlyphRect();

protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void CMMouseEnter(TMessage& m);
  void CMMouseLeave(TMessage& m);

private:
  void SetLook(bool hot, bool down);

  std::unique_ptr<TPicture> glyph_, glyphHot_, glyphDown_;
  bool center_ = false;
  bool stretch_ = false;
  bool proportional_ = false;
  bool hot_ = false;
  bool down_ = false;
};
