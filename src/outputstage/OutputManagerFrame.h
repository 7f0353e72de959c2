#pragma once
// The create stage (TOutputManagerFrame, design
// data/xforms/TOutputManagerFrame.xfm): the main window's third page. On the
// left the target buttons (one exclusive group): the DVD target and the four
// file targets (computer, HD, Apple devices, mobile devices), each file
// target with its profile chooser. On the right one of the panels is in
// front: the DVD panel (the DVD menu designer above the option tabs and the
// disc-usage bar with Start) or the video panel (the video settings frame of
// the chosen profile) or the YouTube panel (the publish page,
// outputstage/CreateYou2B.h, made on first use).
//
// State. The stage keeps the output settings record, the output kind (9 for
// the disc, 0 for a file; every change also goes to the global OutputKind,
// which the project's estimates and the build read), the project's path
// settings, the burn engines (the current engine and whether it has a
// burner), the aspect kind (2 = 4:3, 3 = 16:9) and the loop choice.
//
// Targets. Moving the pointer onto a file target opens its chooser at the
// button's right edge less 10 pixels (only while the program is the active
// one); moving onto another file target swaps choosers without pressing
// anything for good. Choosing a profile makes that target the last pressed
// one and shows the video panel; closing a chooser without a choice presses
// the last pressed target again (the DVD target when there is none).
//
// Start checks the paths, the disc's capacity and the free space through
// the stage's rules (output/OutputStageRules.h), which this frame serves as
// their host, and runs the build dialog between WM_RENDER_BEGIN and
// WM_RENDER_END sent to the main window.
//
// The frame's sources: OutputManagerFrame.cpp (design, initialisation,
// entering and leaving, paths and settings), OutputManagerFrameDVD.cpp (the
// DVD panel's controls, burners, disc usage), OutputManagerFrameTargets.cpp
// (target buttons, choosers, panels), OutputManagerFrameStart.cpp (Start),
// OutputManagerPage.cpp (the main window's create page).
//
// Main thread only. The main window makes the frame once, at start-up, and
// frees it with its window; the frame owns the designer, the choosers and
// the video settings frame (as components), the burn engine manager object
// (over the program-wide one) and its record. The document outlives it.
#include <array>
#include <memory>

#include "controls/forms/SkinForm.h"
#include "core/OutputEncodeParams.h"
#include "companions/include/ProjectDoc_TLB.h"
#include "companions/include/TaviBurn_TLB.h"
#include "output/OutputStageRules.h"

class TBurnEngineManager;
class TCreateVideo;
class TCreateYou2B;
class IMenuDesigner;
class TDVDMenuDesignFrame;
class TKXButton;
class TKXButtonEdit;
class TKXCheckBox;
class TKXComboBox;
class TKXEdit;
class TKXGroupBox;
class TKXLabel;
class TKXPageControl;
class TKXPanel;
class TKXProgressBar;
class TKXRadioButton;
class TKXSkinButton;
class TKXTabSheet;
class TNVProjDoc;
class TProfilePane;
struct TMenuLibraryPlaces;

class TOutputManagerFrame : public TSkinFrame, public IOutputStartHost {
  LUMIVO_CLASS(TOutputManagerFrame, TSkinFrame)
  LUMIVO_MESSAGES(TOutputManagerFrame)

public:
  explicit TOutputManagerFrame(TComponent* owner);
  ~TOutputManagerFrame() override;
  // Reads the design, translates it (wider captions move a few controls
  // for languages other than English) and makes the burn engine manager.
  void AfterConstruction();

  void SetDocument(TNVProjDoc* document) { document_ = document; }
  TNVProjDoc* Document() const { return document_; }
  // The window Start saves through and sends the render bracket to; the
  // frame's owner when not set.
  void SetMainWindow(TWinControl* window) { mainWindow_ = window; }
  // Tests and the demo give the designer a template library of their own.
  void SetMenuLibraryPlaces(const TMenuLibraryPlaces& places);
  // The file system Start asks (tests give a scripted one); nil: the real one.
  void SetStartFileSystem(const IStartFileSystem* files) { files_ = files; }
  // The burn engines over another manager object (tests); before
  // InitOutputPage. The program-wide manager otherwise.
  void SetBurnEngines(TComPtr<IBurnEngineManager> manager);

  // ---- What the main window calls
  // Aspect kind, burn engines, paths, DVD options, burn controls, the four
  // choosers; output kind 9; the target buttons hidden.
  void InitOutputPage();
  // Makes the designer in the DVD panel when there is none (entering the
  // page enters it); true when it was made now.
  bool EnsureDesigner();
  // Stores a designer made elsewhere and registers it as the current one.
  void SetDVDMenuDesignFrame(TDVDMenuDesignFrame* designer);
  TDVDMenuDesignFrame* Designer() const { return designer_; }
  void EnterCreateModule();
  void LeaveCreateModule();
  // Aspect and ResizeMode of the project's stored record into the stage's.
  void ReadProjectDVDSettings();
  // The disc choices a project keeps into the DVD panel and the record, when
  // the page is made and whenever a project is opened: its volume label (the
  // form's own where it keeps none) and the TV standard of its stored record
  // (the locale's where it keeps none).
  void ReadProjectDiscChoices();

  // ---- State
  Integer Kind() const { return kind_; }
  TOutputEncodeParams& Params() { return params_; }
  Integer AspectKind() const { return aspectKind_; }
  bool Loop() const { return loop_; }
  bool BurnerPresent() const { return burnerPresent_; }
  TBurnEngineManager* BurnEngines() const { return burnEngines_.get(); }
  TCreateVideo* VideoFrame() const { return videoFrame_; }
  // The file targets' choosers: 0 computer, 1 HD, 2 Apple, 3 mobile.
  TProfilePane* Chooser(int index) const { return choosers_[std::size_t(index)]; }
  TProfilePane* OpenChooser() const { return openChooser_; }
  TKXSkinButton* LastPressed() const { return lastPressed_; }
  TKXSkinButton* HoverButton() const { return hoverButton_; }

  // ---- Operations
  void FillBurnEngines();
  void FillBurnDevices();
  void UpdateBurnControls();
  void UpdateStartButton();
  void UpdateDiscSpace();
  void LoadOutputPaths();
  // The DVD folder field shows the folder shared with the video file page
  // (chosen on either).
  void FollowSharedOutputFolder();
  void LoadDVDAdvancedSettings();
  void SaveDVDOutputSettings();
  void StoreOutputSettings();
  void PrepareDVDParams();
  void SetVideoQuality();
  void ApplyTVStandard();
  void ApplyAspectChange();
  void SelectDefaultTVStandard();
  void ChooseDVDFolder();
  void ChooseIsoFile();
  // The image shown and made takes the project's name, in the image folder,
  // unless the user chose a file of their own.
  void FollowProjectName();
  void SelectTarget(TKXSkinButton* button, TProfilePane* chooser);
  // The YouTube panel in front of the DVD panel; the publish page made on
  // first use (the record filled for YouTube and copied into it); the
  // sign-in started while no account is signed in.
  void ShowYouTubePage();
  TCreateYou2B* You2BPage() const { return you2BPage_; }
  void ShowDVDPanel(bool show);
  void SetStageButtonsVisible(bool visible);
  void ProfileChosen(TObject* sender);
  void ProfilePaneClosed(TObject* sender);
  // The profile folder of the program.
  static UnicodeString GetProfileFolder();

  // ---- IOutputStartHost (OutputManagerFrameStart.cpp)
  void LeaveDesigner() override;
  void FillRecord() override;
  void SaveProject() override;
  TStartState ReadStartState() override;
  void ShowInformation(const UnicodeString& id, const UnicodeString& text) override;
  bool AskYesNo(const UnicodeString& id, const UnicodeString& text) override;
  bool AskReplaceFile(const UnicodeString& path) override;
  void ShowOptions() override;
  void ReportUsage(const UnicodeString& event) override;
  void SendRenderBegin() override;
  void RunBuild() override;
  void PostRenderEnd() override;

  // Components of the design.
  TKXSkinButton* btnToDVD = nullptr;
  TKXSkinButton* btnToComputer = nullptr;
  TKXSkinButton* btnHD = nullptr;
  TKXSkinButton* btniPod = nullptr;
  TKXSkinButton* btnMobile = nullptr;
  TKXSkinButton* btnYoutube = nullptr;
  TKXPanel* pnlLeft = nullptr;
  TKXSkinButton* btnFacebook = nullptr;
  TKXSkinButton* btnTwitter = nullptr;
  TKXPanel* pnlVideo = nullptr;
  TKXPanel* pnlYou2B = nullptr;
  TKXPanel* pnlDVDSetting = nullptr;
  TKXPanel* pnlBurn = nullptr;
  TKXLabel* lblDVDCapacity = nullptr;
  TKXComboBox* cbxDVDCapacity = nullptr;
  TKXLabel* lblDiscSpace = nullptr;
  TKXProgressBar* pbDiscSpace = nullptr;
  TKXLabel* lblDiscTotolSize = nullptr;
  TKXButton* btnStart = nullptr;
  TKXPageControl* pcDVDParameter = nullptr;
  TKXTabSheet* tsOutputSetting = nullptr;
  TKXCheckBox* cbBurnSetting = nullptr;
  TKXGroupBox* gbOutputSetting = nullptr;
  TKXCheckBox* cbGenDVDFiles = nullptr;
  TKXButtonEdit* beDVDPath = nullptr;
  TKXCheckBox* cbGenIso = nullptr;
  TKXButtonEdit* beIsoPath = nullptr;
  TKXTabSheet* tsOptions = nullptr;
  TKXLabel* lblBurnEngine = nullptr;
  TKXComboBox* cbBurnEngine = nullptr;
  TKXLabel* lblBurnDevice = nullptr;
  TKXComboBox* cbxBurnDevice = nullptr;
  TKXLabel* lblVolume = nullptr;
  TKXEdit* edtVolume = nullptr;
  TKXLabel* lblCopyCount = nullptr;
  TKXComboBox* cbxCopyCount = nullptr;
  TKXLabel* lblVideoQuality = nullptr;
  TKXComboBox* cbxVideoQuality = nullptr;
  TKXTabSheet* tsDVDMenu = nullptr;
  TKXCheckBox* cbDisableMenu = nullptr;
  TKXRadioButton* rbtnLoop = nullptr;
  TKXRadioButton* rbtnNoLoop = nullptr;
  TKXGroupBox* gbTVSettting = nullptr;
  TKXRadioButton* rbtnNTSC = nullptr;
  TKXRadioButton* rbtnPAL = nullptr;
  TKXButton* BtnStandard = nullptr;
  TKXLabel* lblAspect = nullptr;
  TKXRadioButton* rb169 = nullptr;
  TKXRadioButton* rb43 = nullptr;

  // Handlers the design binds by name.
  void SkinFrameResize(TObject* sender);
  void btnToDVDClick(TObject* sender);
  void btnYoutubeClick(TObject* sender);
  void TargetButtonClick(TObject* sender);
  void cbBurnEngineChange(TObject* sender);
  void cbxBurnDeviceChange(TObject* sender);
  void cbBurnSettingClick(TObject* sender);
  void cbGenDVDFilesClick(TObject* sender);
  void cbGenIsoClick(TObject* sender);
  void cbDisableMenuClick(TObject* sender);
  void rbtnLoopClick(TObject* sender);
  void rbtnNoLoopClick(TObject* sender);
  void AspectClick(TObject* sender);
  void rbtnTVStandardClick(TObject* sender);
  void BtnStandardClick(TObject* sender);
  void cbxVideoQualityChange(TObject* sender);
  void cbxDVDCapacityChange(TObject* sender);
  void btnStartClick(TObject* sender);

protected:
  void WMUpdateDiscSpace(TMessage& m);

private:
  void WireControls();
  void CreateChoosers();
  void TargetEnter(TKXSkinButton* button);
  TProfilePane* ChooserOf(TKXSkinButton* button) const;
  // A chooser closed by a left press on its own target button passes the
  // press on to the button.
  void PassPressToTarget(TProfilePane* chooser, TKXSkinButton* button);
  TKXSkinButton* PressedTarget() const;
  void SetKind(Integer kind);
  // The video settings frame's output edit; "" before the first choice.
  UnicodeString VideoOutputFolder() const;
  // The designer made in the DVD panel (not entered), the default TV
  // standard chosen.
  void MakeDesigner();
  // The designer reads the project (its menu, the slideshows) again.
  void EnterDesigner();
  // The record into the project's encode-format settings.
  void StoreRecord();

  TNVProjDoc* document_ = nullptr;
  TWinControl* mainWindow_ = nullptr;
  const IStartFileSystem* files_ = nullptr;
  std::unique_ptr<TMenuLibraryPlaces> libraryPlaces_;
  std::unique_ptr<TBurnEngineManager> burnEngines_;
  TComPtr<IPathSetting> paths_;
  TOutputEncodeParams params_{};
  Integer kind_ = 9;
  Integer aspectKind_ = 3;
  bool loop_ = true;
  bool burnerPresent_ = false;
  bool imageFollowsProject_ = true;
  // The volume label of the form, shown for a project that keeps none.
  UnicodeString formVolumeLabel_;
  // The panel shows what the project keeps: nothing of it is written back.
  bool readingProject_ = false;
  // The designer read the project since the page was last entered.
  bool designerEntered_ = false;
  TDVDMenuDesignFrame* designer_ = nullptr;
  // What the current-designer registration points at.
  IMenuDesigner* designerAccess_ = nullptr;
  std::array<TProfilePane*, 4> choosers_{};
  TProfilePane* openChooser_ = nullptr;
  TCreateVideo* videoFrame_ = nullptr;
  TCreateYou2B* you2BPage_ = nullptr;
  TKXSkinButton* lastPressed_ = nullptr;
  TKXSkinButton* hoverButton_ = nullptr;
  bool clicked_ = false;
};

// Makes the stage inside the main window (aligned to its client, shown) for
// the document.
TOutputManagerFrame* CreateOutputManagerFrame(TWinControl* mainForm, TNVProjDoc* document);

// Plugs the stage into the main window as its create page.
void RegisterCreatePage();
