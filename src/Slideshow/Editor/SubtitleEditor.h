#pragma once
// The caption editor (TSubtitleEditorFrame, design
// data/xforms/TSubtitleEditorFrame.xfm) and the subtitle-track dialog
// (TTrackSubtitleEditor) that hosts it.
//
// Concepts.
// - The frame edits the text, alignment, font and text effect of caption
//   objects while the caption movie shows them over a background picture,
//   plays their effect and lets the user drag them. Requests to and from the
//   movie go through the editors' bridge (FlashBridge.h).
// - Mode 0 edits one caption of a slideshow (the subtitle-track dialog, the
//   clip editor's Caption sheet); mode 1 edits every text label of the DVD
//   menu page shown in the designer (the Edit DVD Menu dialog's Text tab).
// - Nothing is sent to the movie before it reports that it is ready; the
//   movie is loaded anew by every bind.
// - Mode 0 keeps a backup of the caption made when it is bound;
//   RestoreFromBackup puts every value back (its times included), which is
//   what Cancel and Esc of the dialog do.
//
// Threads and lifetimes: main thread only. A frame belongs to the control it
// was made on (CreateSubtitleEditorFrame); the bound caption is held by
// reference for as long as it is bound; a mode-1 label list belongs to the
// page's property record, which outlives the frame.
#include "Common/VCLComponents/KXControls/SkinForm.h"
#include "companions/include/NvBase_TLB.h"

class ISubtitle;
class TKXMemo;
class TSubtitlePropertyList;
class TWinControl;

class TSubtitleEditorFrame : public TSkinFrame {
  LUMIVO_CLASS(TSubtitleEditorFrame, TSkinFrame)

public:
  explicit TSubtitleEditorFrame(TComponent* Owner);
  ~TSubtitleEditorFrame() override;

  // Mode 0: edits Caption (kept by reference until the next bind).
  void BindCaption(ISubtitle* Caption);
  // Mode 1: edits the labels of the designer's current page.
  void BindMenuLabels(TSubtitlePropertyList* Labels, bool SelectLast);
  // Mode 0: puts back every value the caption had when it was bound.
  void RestoreFromBackup();
  // The index of the caption's current effect in the effect list; 0 when
  // none matches.
  Integer GetCaptionEffectIndex() const;
  // Counts a caption first given a text in the clip editor (once per bind).
  void ReportCaptionAdded();

  // The caption text box, for hosts that focus it.
  TKXMemo* mmSubtitle = nullptr;
};

// Makes a frame on Parent for a movie of AspectCode (2: 4:3, any other
// value 16:9) and shows it.
TSubtitleEditorFrame* CreateSubtitleEditorFrame(TWinControl* Parent, Integer AspectCode);
