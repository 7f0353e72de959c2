#pragma once
// Standard controls of the control library: the label (TCustomLabel,
// TLabel), a graphic control that draws its caption on its parent with the
// text rules of DrawText (alignment, vertical layout, word wrap, "&"
// accelerators, ellipses) and sizes itself to its text while AutoSize is on.
// A label whose FocusControl is set hands that control the focus when its
// accelerator is typed (Alt+letter).
//
// Main thread only; a label lives as long as its owner keeps it.
#include "platform/vcl/Controls.h"

enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TEllipsisPosition { epNone, epPathEllipsis, epEndEllipsis, epWordEllipsis };

extern const TEnumTypeInfo TextLayoutTypeInfo;
extern const TEnumTypeInfo EllipsisPositionTypeInfo;

class TCustomLabel : public TGraphicControl {
  LUMIVO_CLASS(TCustomLabel, TGraphicControl)
  LUMIVO_MESSAGES(TCustomLabel)

public:
  // 65 x 17, AutoSize and ShowAccelChar on, opaque (Transparent off).
  explicit TCustomLabel(TComponent* owner);
  ~TCustomLabel() override;

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  TTextLayout Layout() const { return layout_; }
  void SetLayout(TTextLayout value);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool value);
  // A transparent label leaves its parent's picture under the text; an
  // opaque one fills its rectangle with Color first.
  bool Transparent() const { return !ControlStyle().Contains(csOpaque); }
  void SetTransparent(bool value);
  bool ShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool value);
  TWinControl* FocusControl() const { return focusControl_; }
  void SetFocusControl(TWinControl* value);
  // Without AutoSize: where text that does not fit is cut with "...".
  TEllipsisPosition EllipsisPosition() const { return ellipsisPosition_; }
  void SetEllipsisPosition(TEllipsisPosition value);
  void SetAutoSize(bool value) override;

protected:
  // With AutoSize (and outside loading): the size of the text measured with
  // DT_CALCRECT; a right-aligned label keeps its right edge.
  virtual void AdjustBounds();
  // Draws (or with DT_CALCRECT measures into rect) the label's text with the
  // DrawText flags, on Canvas with the label's font.
  virtual void DoDrawText(TRect& rect, UINT flags);
  virtual UnicodeString GetLabelText() const { return Caption(); }
  // The steps of DoDrawText, for descendants that draw more than the text:
  // the text to draw (a measured empty text is one blank) with the prefix
  // and reading-order flags added and the canvas given the label's font;
  // the text shortened for EllipsisPosition (flags get the ellipsis);
  // the text drawn, embossed when the label is disabled.
  UnicodeString PrepareText(UINT& flags);
  UnicodeString EllipsizedText(const UnicodeString& text, const TRect& rect, UINT& flags);
  void DrawLabelText(TRect& rect, const UnicodeString& text, UINT flags);
  void Paint() override;
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

  void CMTextChanged(TMessage& m);
  void CMFontChanged(TMessage& m);
  void CMDialogChar(TMessage& m);

private:
  TAlignment alignment_ = taLeftJustify;
  TTextLayout layout_ = tlTop;
  bool wordWrap_ = false;
  bool showAccelChar_ = true;
  TWinControl* focusControl_ = nullptr;
  TEllipsisPosition ellipsisPosition_ = epNone;
};

class TLabel : public TCustomLabel {
  LUMIVO_CLASS(TLabel, TCustomLabel)

public:
  explicit TLabel(TComponent* owner) : TCustomLabel(owner) {}
};
