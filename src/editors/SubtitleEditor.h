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
#include <memory>

#include "controls/forms/SkinForm.h"
#include "companions/include/AVElement_TLB.h"
#include "companions/include/NvBase_TLB.h"
#include "platform/com/ComBase.h"

class ISubtitle;
class TDVDMenuDesignFrame;
class TDVDMenuPageEx;
class TFlashTextEffect;
class TKXButton;
class TKXGroupBox;
class TKXMemo;
class TKXPanel;
class TKXPhotoView;
class TKXSkinButton;
class TKXSkinImage;
class TShape;
class TShockwaveFlashEx;
class TSubtitlePropertyList;
class TWinControl;

class TSubtitleEditorFrame : public TSkinFrame {
  LUMIVO_CLASS(TSubtitleEditorFrame, TSkinFrame)
  LUMIVO_MESSAGES(TSubtitleEditorFrame)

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

  // ---- Components of the design ----
  TKXSkinImage* imgBackGround = nullptr;
  TShape* imgBackGroundTop = nullptr;
  TShape* imgBackGroundBtm = nullptr;
  TShape* imgBackGroundLeft = nullptr;
  TShape* imgBackGroundRight = nullptr;
  TKXPanel* pnlView = nullptr;
  TShockwaveFlashEx* swfSubtitle = nullptr;
  TKXSkinButton* btnPlay = nullptr;
  TKXGroupBox* gbEditor = nullptr;
  TKXButton* btnAdd = nullptr;
  TKXSkinButton* btnHAlignLeft = nullptr;
  TKXSkinButton* btnHAlignCenter = nullptr;
  TKXSkinButton* btnHAlignRight = nullptr;
  TKXSkinButton* btnTT = nullptr;
  TKXPhotoView* pvEffect = nullptr;

  // Reads the design, translates the frame and loads the effect list.
  void AfterConstruction();

  // ---- What the user does (also the handlers of the controls) ----
  void btnPlayClick(TObject* Sender);
  void btnTTClick(TObject* Sender);
  void btnHAlignLeftClick(TObject* Sender);
  void btnHAlignCenterClick(TObject* Sender);
  void btnHAlignRightClick(TObject* Sender);
  void btnAddClick(TObject* Sender);
  void mmSubtitleChange(TObject* Sender);
  void mmSubtitleKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void pvEffectClick(TObject* Sender);
  void imgBackGroundResize(TObject* Sender);
  void swfSubtitleFlashCall(TObject* Sender, const UnicodeString& Request);

  // ---- State and steps, for hosts and tests ----
  // 0: one caption; 1: the labels of a menu page.
  int Mode() const { return mode_; }
  // The movie said it is ready; edit data are sent from then on.
  bool Ready() const { return ready_; }
  // A caption or label has been shown in the memo.
  bool Bound() const { return bound_; }
  // The menu page whose background the labels are shown over and where
  // "Add" puts a new label: the given designer's current page; without
  // one, that of the designer registered for dialogs (MenuDesignerAccess.h).
  void SetMenuDesigner(TDVDMenuDesignFrame* Designer) { designer_ = Designer; }
  TDVDMenuPageEx* CurrentMenuPage() const;
  // Mode 1: the label the movie last reported selected, else the one the
  // frame last selected itself (a label made by Add), else the designer's
  // selected one.
  int GetCurrentLabelIndex() const;
  // Lays out the frame in its host, the buttons for the mode and the
  // preview in the background picture.
  void ArrangeFrame();
  void ArrangeButtons();
  void FitPreviewArea();
  // Refills the effect chooser from the effect list.
  void FillEffectList();
  // The edit data of every caption or label to the movie ("setEditData"),
  // when it is ready; SelectLast selects the last label in mode 1.
  void SendEditData(bool SelectLast = false);
  // Mode 1: the same with only the label at Index selected.
  void SendEditDataSelecting(int Index);
  // "startEffect", when the movie is ready.
  void StartEffect();
  // Mode 1: a new user label (kind 0) on the list and the page, selected
  // and shown; nothing while some label is empty.
  void AddMenuLabel();
  // Mode 1: shows the label at Index in the memo (nothing for a missing one).
  void ShowMenuLabel(int Index);

private:
  void CMShowingChanged(TMessage& Message);
  // The font dialog changed the caption: the movie shows it again.
  void WMTextFontChanged(TMessage& Message);
  void LoadMovie();
  void ShowCaption();
  void ShowObject(ISubtitle* Object);
  // Selects the chooser's items of the object's effect.
  void SelectEffectOf(ISubtitle* Object);
  void SetAlignment(Integer Alignment);
  void SetTextPosition(const UnicodeString& X, const UnicodeString& Y, int Id);
  void SendPlayData(const UnicodeString& Items);
  UnicodeString PlayItem(ISubtitle* Object, int Index, bool Selected) const;
  // The caption (mode 0) or the current label (mode 1); nil when none.
  ISubtitle* Target() const;
  ISubtitle* Label(int Index) const;
  int CountEmptyLabels() const;
  void SetLabelBackground(ISubtitle* Label) const;

  int mode_ = 0;
  TComPtr<ISubtitle> caption_;
  TComPtr<ISubtitle> backup_;
  TSubtitlePropertyList* labels_ = nullptr;
  bool selectLast_ = false;
  // Mode 1: the label the frame selected itself (-1: none); it stands until
  // the movie reports a selection again.
  int chosen_ = -1;
  std::unique_ptr<TFlashTextEffect> effects_;
  bool ready_ = false;
  bool bound_ = false;
  UnicodeString startingText_;
  TWinControl* host_ = nullptr;
  TDVDMenuDesignFrame* designer_ = nullptr;
  // An object is being shown in the memo: its change handler sends nothing.
  bool showing_ = false;
};

// The subtitle-track dialog ("Edit Subtitle"): the frame on one caption of
// the slideshow's subtitle track, OK and Cancel.
class TTrackSubtitleEditor : public TSkinForm {
  LUMIVO_CLASS(TTrackSubtitleEditor, TSkinForm)

public:
  explicit TTrackSubtitleEditor(TComponent* Owner);

  // The caption and aspect code the frame is made for when shown.
  void Init(ISubtitle* Caption, Integer AspectCode);
  TSubtitleEditorFrame* Frame() const { return frame_; }

  TKXButton* btnOK = nullptr;
  TKXButton* btnCancel = nullptr;

  void SkinFormShow(TObject* Sender);

private:
  TComPtr<ISubtitle> caption_;
  Integer aspectCode_ = 3;
  TSubtitleEditorFrame* frame_ = nullptr;
};

// Runs the subtitle-track dialog on Caption, owned by Page: Cancel puts the
// caption back as it was, OK remembers its effect as the one new captions
// get. The modal result (mrOk, mrCancel).
Integer RunTrackSubtitleEditor(TComponent* Page, ISubtitle* Caption, Integer AspectCode);

// Plugs the dialog into the personalize page's entry point and the frame
// into the Edit DVD Menu dialog's Text tab.
void RegisterCaptionEditor();

// The times a caption takes after a new effect moved them from
// (OldStart, OldStop) to (NewStart, NewStop): the new ones, unless their
// span is shorter, then the old ones. Choosing an effect never shortens a
// caption.
void KeepCaptionSpan(TMediaTime OldStart, TMediaTime OldStop, TMediaTime& NewStart, TMediaTime& NewStop);

// Makes a frame on Parent for a movie of AspectCode (2: 4:3, any other
// value 16:9) and shows it.
TSubtitleEditorFrame* CreateSubtitleEditorFrame(TWinControl* Parent, Integer AspectCode);
