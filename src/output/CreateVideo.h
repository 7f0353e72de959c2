#pragma once
// The video file settings frame: the chosen file profile's name and
// description, seven drop-down lists (resolution, frame rate, video
// encoder, video bit rate, sample rate, audio encoder, audio bit rate)
// filled from the profile and from the encoder library's table, the output
// folder with its folder button, the free space of its volume and the Start
// button (design data/xforms/TCreateVideo.xfm). The frame only offers and
// preselects; Choice() hands the chosen entries to the record's filler
// (output/OutputEncodeFill.h) when the build starts.
//
// The encoder entries carry their four-character codes as the entries'
// objects. Numbers in the profile and the entries are read and written
// with "." whatever the user's decimal separator. The frame starts the
// encoder library (EncoderLibrary()) when it is made; a missing library
// raises there. Main thread; the profile shown belongs to the chooser and
// must outlive its showing.
#include "controls/forms/SkinForm.h"
#include "output/OutputEncodeFill.h"

class IPathSetting;
class TKXButton;
class TKXButtonEdit;
class TKXComboBox;
class TKXGroupBox;
class TKXLabel;
class TProfileItem;
class TProfilePane;
struct TEncContainerRecord;

class TCreateVideo : public TSkinFrame {
  LUMIVO_CLASS(TCreateVideo, TSkinFrame)

public:
  explicit TCreateVideo(TComponent* owner);
  // Translates the frame (moving the lists for languages other than
  // English) and starts the encoder library; raises when it is missing.
  void AfterConstruction();

  // The project's paths (the output folder chosen is handed on); may be nil.
  void SetPathSetting(IPathSetting* paths) { paths_ = paths; }
  // The chooser whose chosen profile the frame shows: stored, then Refresh
  // with its selected profile. The output stage calls it at each choice.
  void SetProfilePane(TProfilePane* pane);
  TProfilePane* ProfilePane() const { return pane_; }
  // Shows the profile (Refresh with it).
  void SetProfile(const TProfileItem* profile);
  const TProfileItem* Profile() const { return profile_; }
  // btnStart calls the handler with a nil sender.
  void SetStartHandler(TNotifyEvent handler) { onStart_ = std::move(handler); }

  // Fills everything from the profile (the lists, the output folder, the
  // free space, name and description), then the encoders and the
  // preselection.
  void Refresh();
  // The free space of the output folder's volume.
  void UpdateDiskFree();
  // The encoder lists from the table's record of the profile's container:
  // names for the codes, this machine's encoders only, the profile's
  // encoders selected (else the first entry). Nothing when there is no
  // table; unnamed and unselected when the container has no record.
  void FillEncoders(const TProfileItem& profile, const TEncContainerRecord* table);
  // Selects in each list the last entry matching the profile's default.
  void SelectProfileValues(const TProfileItem& profile);
  // The folder button: the folder dialog at the current folder.
  void ChooseOutputFolder();
  // The chosen entries for the record.
  TVideoFileChoice Choice() const;
  // The output folder's text as shown.
  UnicodeString OutputFolder() const;

  // Components of the design.
  TKXGroupBox* gbVideo = nullptr;
  TKXLabel* OutputFormat = nullptr;
  TKXLabel* lblOutputFormat = nullptr;
  TKXLabel* lbloutFormatDescription = nullptr;
  TKXGroupBox* Video_gbx = nullptr;
  TKXLabel* lblReso = nullptr;
  TKXComboBox* cbbResolution = nullptr;
  TKXLabel* lblFRate = nullptr;
  TKXComboBox* cbbFrameRate = nullptr;
  TKXLabel* lblEncoder = nullptr;
  TKXComboBox* cbbEncoder = nullptr;
  TKXLabel* lblVideoBitRate = nullptr;
  TKXComboBox* cbbBitRate = nullptr;
  TKXGroupBox* Audio_gbx = nullptr;
  TKXLabel* lblSRate = nullptr;
  TKXComboBox* cbbSampleRate = nullptr;
  TKXLabel* lblAudioEncoder = nullptr;
  TKXComboBox* cbbAudioEncoder = nullptr;
  TKXLabel* lblAudioBitRate = nullptr;
  TKXComboBox* cbbAudioBitRate = nullptr;
  TKXLabel* lblOutPut = nullptr;
  TKXButtonEdit* edtOutPut = nullptr;
  TKXButton* btnStart = nullptr;
  TKXLabel* lblDesDiskFree = nullptr;
  TKXLabel* lblDiskFree = nullptr;

  // Handlers the design binds by name.
  void SkinFrameResize(TObject* sender);
  void btnStartClick(TObject* sender);
  void edtOutPutButtonClick(TObject* sender);

private:
  void ShowOutputFolder();

  TProfilePane* pane_ = nullptr;
  const TProfileItem* profile_ = nullptr;
  IPathSetting* paths_ = nullptr;
  TNotifyEvent onStart_;
};

// The output folder when the user has none that exists: the product
// documents folder's "Output/" (made when missing).
UnicodeString DefaultOutputFolder();
