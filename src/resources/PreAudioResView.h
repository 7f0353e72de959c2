#pragma once
// The preset music view of the resource panel (TPreAudioResViewFrame,
// design data/xforms/TPreAudioResViewFrame.xfm). It lists the installed
// music loops; a click plays the clicked loop in the view's own sound
// player (not the page's); Apply, Enter or a double click put the selected
// loop on the preset-music row at the cursor; a drag hands the music file to
// the page's drop.
//
// Main thread only. The panel makes the view and hands it the host and the
// service, which outlive it. The list is filled the first time the panel
// shows the view. The sound player belongs to the view and plays through
// the sound sink (the sound device, or memory in tests).
#include "controls/forms/SkinForm.h"
#include "resources/ResMediaViewKit.h"
#include "resources/ResourceViews.h"

class TAction;
class TActionList;
class TAudioPlayer;
class TBasicAction;
class TKXButton;
class TKXLabel;
class TKXPhotoView;

class TPreAudioResViewFrame : public TSkinFrame, public IResourceView {
  LUMIVO_CLASS(TPreAudioResViewFrame, TSkinFrame)

public:
  explicit TPreAudioResViewFrame(TComponent* owner);
  ~TPreAudioResViewFrame() override;
  // Reads and translates the design, makes the sound player and sets up
  // the list.
  void AfterConstruction();

  // ---- IResourceView
  TCustomFrame* Frame() override { return this; }
  void SetDependencies(const TResourceViewDeps& deps) override { kit_.Take(deps); }
  void SelectCategory(Byte, const UnicodeString&) override {}
  void Activate() override;
  void SetDownloadLink(const UnicodeString& link, const UnicodeString& caption) override;

  // ---- Commands
  // With an item selected: the loop goes on the preset-music row at the
  // cursor; true when it was placed.
  bool ApplyPreAudio();
  // Plays the selected loop in the view's own player.
  void PlaySelected();

  // ---- Components of the design
  TKXPhotoView* pvPreAudio = nullptr;
  TKXButton* btnApplyPreAudio = nullptr;
  TKXLabel* lblDownloadFreeResource = nullptr;
  TActionList* actUpdate = nullptr;
  TAction* actApply = nullptr;
  // Made with the view, owned by it.
  TAudioPlayer* AudioPlayer = nullptr;

  // ---- Handlers the design binds by name
  void actApplyExecute(TObject* sender);
  void actUpdateUpdate(TBasicAction* action, bool& handled);
  void pvPreAudioDblClick(TObject* sender);
  void pvPreAudioClick(TObject* sender);
  void pvPreAudioEndDrag(TObject* sender, TObject* target, int x, int y);
  void pvPreAudioKeyDown(TObject* sender, Word& key, TShiftState shift);
  void pvPreAudioStartDrag(TObject* sender, TDragObject*& dragObject);

  UnicodeString DownloadLink;
  TResMediaViewKit& Kit() { return kit_; }

private:
  TResMediaViewKit kit_;
};

TPreAudioResViewFrame* CreatePreAudioResViewFrame(TWinControl* parent);
