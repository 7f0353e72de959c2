/*
 * Fills a page of video settings from the selected output profile and hands the user's picks back
 * as one TVideoFileChoice. A new profile arrives through SetProfile, and Refresh then rebuilds the
 * seven lists in a fixed order: the profile's own entries, the encoder table's corrections to the
 * two encoder lists, and last the selection of the profile's preset values. Encoder codes travel
 * inside the list entries' object slots, while the other values are kept as their display text.
 * The output folder lives in the edit box and is backed by a user setting.
 */
#include "output/CreateVideo.h"

#include <cmath>

#include "controls/KXButton.h"
#include "controls/KXComboBox.h"
#include "skin/KXCommon.h"
#include "controls/KXEdit.h"
#include "controls/KXExtCtrls.h"
#include "controls/KXGroupBox.h"
#include "companions/include/EncMgr.h"
#include "companions/include/ProjectDoc_TLB.h"
#include "core/BrowseForFolder.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "core/SettingsFile.h"
#include "core/StartupPaths.h"
#include "core/WideFileUtils.h"
#include "core/XmlConfig.h"
#include "output/EncoderLibrary.h"
#include "output/OutputProfiles.h"
#include "output/ProfilePane.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/user/Messages.h"
#include "platform/vcl/Forms.h"

namespace {

// Refresh drops this entry when it is the first one of the frame rate list; the comparison ignores
// case.
constexpr char16_t kKeepOriginalFrameRate[] = u"Keep original frame rate";
// Encoders the lists never offer.
constexpr char16_t kSkippedVideo[] = u"A264;N264;I264;";
// Every entry needs its closing semicolon, the last one too, because the lookup searches for the
// encoder's name followed by ";".
constexpr char16_t kSkippedAudio[] = u"AMR_NB;WMA9;intel adpcm(IMA ADPCM);";

// The pointer is only a carrier for a 32-bit code and points to no object, so nothing may
// dereference or free what these lists hold in Objects.
TObject* CodeObject(Cardinal code) { return reinterpret_cast<TObject*>(static_cast<std::uintptr_t>(code)); }
Cardinal ObjectCode(TObject* object) { return static_cast<Cardinal>(reinterpret_cast<std::uintptr_t>(object)); }

// The name sits in a fixed array. Copying stops at the first zero or at EncMgrNameLength, so a
// name that fills the whole array needs no terminator.
UnicodeString RecordName(const TEncEncoderRecord& record) {
  UnicodeString name;
  for (int i = 0; i < EncMgrNameLength && record.Name[i]; ++i) name.push_back(record.Name[i]);
  return name;
}

// Appends without clearing, so the box must have been emptied first, as Refresh does.
void Fill(TKXComboBox* box, const TProfileValues& values) {
  for (const TProfileValue& v : values) box->Items()->AddObject(v.Text, CodeObject(v.Code));
}

// The number an entry's text starts with (blanks before it skipped, "."
// as the separator); false when it starts with none.
bool LeadingNumber(const UnicodeString& text, double& value) {
  // "29.97 fps" gives 29.97, "720*480" gives 720 and "1.2.3" gives 1.2, as a second point ends the
  // number. A lone "." or a text such as "Auto" gives false.
  std::size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  UnicodeString digits;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= u'0' && c <= u'9') {
      digits.push_back(c);
    } else if (c == u'.' && !point) {
      point = true;
      digits.push_back(c);
    } else {
      break;
    }
  }
  return !digits.empty() && digits != u"." && TryTextToSettingFloat(digits, value);
}

// Selects every entry whose leading number is value, so the last one wins;
// a box without a match keeps its selection.
void SelectNumber(TKXComboBox* box, double value) {
  // The small tolerance absorbs rounding between the parsed text and the profile's number, yet
  // keeps 29.97 and 30 apart.
  for (int i = 0; i < box->Items()->Count(); ++i) {
    double entry = 0;
    if (LeadingNumber(box->Items()->Strings(i), entry) && std::fabs(entry - value) < 1e-6) box->SetItemIndex(i);
  }
}

// One kind of encoders of the container's record into box (see FillEncoders).
void FillEncoderBox(TKXComboBox* box, TEncEncoderRecord** records, Integer count, const UnicodeString& skipped,
                    Cardinal selected, bool video, const TProfileItem& profile, Cardinal container) {
  // Works in two ways. If the profile listed encoders, the records only rename and confirm those
  // entries; if it listed none, the records themselves become the list. In both cases named runs
  // parallel to the items, and an entry still false at the end is removed.
  TStrings* items = box->Items();
  const bool preFilled = items->Count() > 0;
  std::vector<bool> named(std::size_t(items->Count()), false);
  int choose = -1;
  for (Integer i = 0; i < count && records; ++i) {
    const TEncEncoderRecord& record = *records[i];
    const UnicodeString name = RecordName(record);
    if (skipped.find(name + u";") != UnicodeString::npos) continue;
    const bool xvid = video && record.Code == MakeFourCC(u"Xvid");
    const UnicodeString text = xvid ? UnicodeString(u"Xvid") : name;
    int index = -1;
    if (preFilled) {
      // The profile's entry is matched by its text against the record's four-character code, and
      // only afterwards gets the readable name. An entry already named is passed over, so a second
      // record with the same code cannot take it again.
      const UnicodeString code = Trim(FourCCToText(record.Code));
      for (int k = 0; k < items->Count() && index < 0; ++k)
        if (!named[std::size_t(k)] && Trim(items->Strings(k)) == code) index = k;
      if (index < 0) continue;
      // Deleting and inserting at the same index replaces text and code together and keeps the
      // positions in named valid.
      items->Delete(index);
      items->InsertObject(index, text, CodeObject(record.Code));
      named[std::size_t(index)] = true;
    } else {
      // This one encoder is left out for MPG2 in category 5, but only when the profile listed no
      // encoders itself; an entry the profile names is kept by the branch above.
      if (video && container == MakeFourCC(u"MPG2") && profile.categoryid == 5 && record.Code == MakeFourCC(u"HMP2"))
        continue;
      index = items->AddObject(text, CodeObject(record.Code));
      named.push_back(true);
    }
    if (record.Code == selected) choose = index;
  }
  // Entries of the profile that this machine's container cannot make go:
  // the list offers only encoders that will work.
  for (int k = items->Count() - 1; k >= 0; --k)
    if (!named[std::size_t(k)]) {
      // Going from the end keeps the lower indexes valid. Each removal below the chosen entry
      // moves it down: with three entries, only the last confirmed and chosen, choose goes from 2
      // to 1 to 0.
      items->Delete(k);
      if (choose > k) --choose;
    }
  // If the profile's encoder is not offered, the first entry is taken; an empty list has no
  // selection.
  box->SetItemIndex(choose >= 0 ? choose : items->Count() > 0 ? 0 : -1);
}

UnicodeString SelectedText(TKXComboBox* box) {
  const int i = box->ItemIndex();
  return i >= 0 ? box->Items()->Strings(i) : UnicodeString();
}
// 0 means that nothing is selected.
Cardinal SelectedCode(TKXComboBox* box) {
  const int i = box->ItemIndex();
  return i >= 0 ? ObjectCode(box->Items()->Objects(i)) : 0;
}

// Without a UserConfig the default is returned, and SetOutputPathSetting below drops the write.
UnicodeString OutputPathSetting(const UnicodeString& def) {
  return UserConfig ? UserConfig->GetString(u"ProjectPathSetting", u"OutputPath", def) : def;
}
void SetOutputPathSetting(const UnicodeString& path) {
  if (UserConfig) UserConfig->SetString(u"ProjectPathSetting", u"OutputPath", path);
}

}  // namespace

// Creates the folder on each call. The result of the creation is not looked at, so the path comes
// back even if the folder could not be made.
UnicodeString DefaultOutputFolder() {
  const UnicodeString folder = WideIncludeTrailingBackslash(GetProductDocumentsFolder(true)) + u"Output/";
  WideForceDirectories(folder);
  return folder;
}

// The names are plain text that the compiler does not check against the members beside them, so a
// renamed member needs its string changed by hand.
LUMIVO_PUBLISHED(TCreateVideo) {
  p.Field(u"gbVideo", &TCreateVideo::gbVideo)
   .Field(u"OutputFormat", &TCreateVideo::OutputFormat)
   .Field(u"lblOutputFormat", &TCreateVideo::lblOutputFormat)
   .Field(u"lbloutFormatDescription", &TCreateVideo::lbloutFormatDescription)
   .Field(u"Video_gbx", &TCreateVideo::Video_gbx)
   .Field(u"lblReso", &TCreateVideo::lblReso)
   .Field(u"cbbResolution", &TCreateVideo::cbbResolution)
   .Field(u"lblFRate", &TCreateVideo::lblFRate)
   .Field(u"cbbFrameRate", &TCreateVideo::cbbFrameRate)
   .Field(u"lblEncoder", &TCreateVideo::lblEncoder)
   .Field(u"cbbEncoder", &TCreateVideo::cbbEncoder)
   .Field(u"lblVideoBitRate", &TCreateVideo::lblVideoBitRate)
   .Field(u"cbbBitRate", &TCreateVideo::cbbBitRate)
   .Field(u"Audio_gbx", &TCreateVideo::Audio_gbx)
   .Field(u"lblSRate", &TCreateVideo::lblSRate)
   .Field(u"cbbSampleRate", &TCreateVideo::cbbSampleRate)
   .Field(u"lblAudioEncoder", &TCreateVideo::lblAudioEncoder)
   .Field(u"cbbAudioEncoder", &TCreateVideo::cbbAudioEncoder)
   .Field(u"lblAudioBitRate", &TCreateVideo::lblAudioBitRate)
   .Field(u"cbbAudioBitRate", &TCreateVideo::cbbAudioBitRate)
   .Field(u"lblOutPut", &TCreateVideo::lblOutPut)
   .Field(u"edtOutPut", &TCreateVideo::edtOutPut)
   .Field(u"btnStart", &TCreateVideo::btnStart)
   .Field(u"lblDesDiskFree", &TCreateVideo::lblDesDiskFree)
   .Field(u"lblDiskFree", &TCreateVideo::lblDiskFree)
   .Method(u"SkinFrameResize", &TCreateVideo::SkinFrameResize)
   .Method(u"btnStartClick", &TCreateVideo::btnStartClick)
   .Method(u"edtOutPutButtonClick", &TCreateVideo::edtOutPutButtonClick);
}

TCreateVideo::TCreateVideo(TComponent* owner) : TSkinFrame(owner) {}

void TCreateVideo::AfterConstruction() {
  TSkinFrame::AfterConstruction();
  TranslateFrame(this);
  // With no current language, the positions stay as they are for English.
  TLanguageItem* language = LanguageMgr()->CurrentItem();
  if (language && language->Id() != u"ENU") {
    // Longer captions: the lists move right, the rate labels fit their text.
    for (TKXComboBox* box : {cbbResolution, cbbEncoder, cbbSampleRate, cbbAudioEncoder}) box->SetLeft(177);
    for (TKXComboBox* box : {cbbFrameRate, cbbBitRate, cbbAudioBitRate}) box->SetLeft(472);
    lblSRate->SetAutoSize(true);
    lblFRate->SetAutoSize(true);
  }
  edtOutPut->OnButtonClick = [this](TObject* sender) { edtOutPutButtonClick(sender); };
  // Must follow the translation, since the layout is computed from the widths of the translated
  // labels.
  SkinFrameResize(this);
  EncoderLibrary().Start();
}

// Reads the pane's selection at the moment of the call. A null pane leaves the frame without a
// profile and its lists empty.
void TCreateVideo::SetProfilePane(TProfilePane* pane) {
  pane_ = pane;
  SetProfile(pane ? pane->SelectedProfile() : nullptr);
}

// Keeps the pointer, not a copy: Refresh and Choice read through it later, so the profile must
// outlive its use here or be replaced by another call.
void TCreateVideo::SetProfile(const TProfileItem* profile) {
  profile_ = profile;
  Refresh();
}

// Starts the lists from nothing, so whatever the user had picked in them is lost, even when the
// profile is the same.
void TCreateVideo::Refresh() {
  for (TKXComboBox* box :
       {cbbResolution, cbbFrameRate, cbbEncoder, cbbBitRate, cbbSampleRate, cbbAudioEncoder, cbbAudioBitRate})
    box->Items()->Clear();
  // Without a profile the lists stay empty, while the captions and the output folder keep what
  // they showed.
  if (!profile_) return;
  const TProfileItem& profile = *profile_;
  {
    // The lists cleared are painted; a key or click meanwhile waits until
    // the frame is whole again (a Start pressed now would build from empty
    // lists).
    TInputEventsHeld inputWaits;
    Application->ProcessMessages();
  }
  ShowOutputFolder();
  UpdateDiskFree();
  lblOutputFormat->SetCaption(profile.name);
  lbloutFormatDescription->SetCaption(profile.description);
  Fill(cbbResolution, profile.Resolution);
  Fill(cbbFrameRate, profile.FrameRate);
  Fill(cbbEncoder, profile.VideoEnclist);
  Fill(cbbBitRate, profile.VideoBitrate);
  Fill(cbbSampleRate, profile.SampleRate);
  Fill(cbbAudioEncoder, profile.AudioEnclist);
  Fill(cbbAudioBitRate, profile.AudioBitrate);
  if (cbbFrameRate->Items()->Count() > 0 && SameText(cbbFrameRate->Items()->Strings(0), kKeepOriginalFrameRate)) {
    cbbFrameRate->Items()->Delete(0);
    cbbFrameRate->SetItemIndex(cbbFrameRate->Items()->Count() > 0 ? 0 : -1);
  }
  // Has to come after the Fill calls, because an already filled encoder box is treated differently
  // from an empty one.
  FillEncoders(profile, EncoderLibrary().GetEncoderTable());
  SelectProfileValues(profile);
}

void TCreateVideo::ShowOutputFolder() {
  // Asked for even when another folder is set, as it also serves as the fallback of the setting.
  const UnicodeString def = DefaultOutputFolder();
  UnicodeString folder = OutputPathSetting(def);
  if (folder.empty()) {
    // Never set: the default, written back.
    SetOutputPathSetting(def);
    folder = def;
  }
  // A folder the user chose that went away since stays chosen: the page
  // says it is gone (UpdateDiskFree) and Start refuses it, rather than the
  // movie going elsewhere without a word.
  edtOutPut->SetText(folder);
}

void TCreateVideo::UpdateDiskFree() {
  const UnicodeString folder = OutputFolder();
  // A folder that went away has no space to tell: the user learns that it
  // is gone and to choose another; a space that cannot be asked is unknown.
  if (!WideDirectoryExists(folder)) {
    lblDiskFree->SetCaption(GetLangString(u"INF_SaveToMissing"));
  } else {
    // A negative count means unknown. It is tested before the cast, which would turn -1 into an
    // enormous size.
    const Int64 bytes = GetDiskFreeBytes(folder);
    lblDiskFree->SetCaption(bytes < 0 ? GetLangString(u"INF_FreeSpaceUnknown") : FormatByteSize(std::uint64_t(bytes)));
  }
  SkinFrameResize(this);
}

// The table ends with a record whose Code is 0. Without a table, or without a record for the
// profile's container, both boxes keep the entries the profile gave them.
void TCreateVideo::FillEncoders(const TProfileItem& profile, const TEncContainerRecord* table) {
  if (!table) return;
  const TEncContainerRecord* record = table;
  while (record->Code != 0 && record->Code != profile.FourCC) ++record;
  if (record->Code == 0) return;
  FillEncoderBox(cbbEncoder, record->VideoEncoders, record->VideoCount, kSkippedVideo, profile.EncParam.VideoEncoder,
                 true, profile, record->Code);
  FillEncoderBox(cbbAudioEncoder, record->AudioEncoders, record->AudioCount, kSkippedAudio,
                 profile.EncParam.AudioEncoder, false, profile, record->Code);
}

void TCreateVideo::SelectProfileValues(const TProfileItem& profile) {
  // Builds the text form the list uses, such as "720*480". Without an equal entry the selection
  // stays as it was.
  const UnicodeString size = IntToStr(profile.EncParam.Width) + u"*" + IntToStr(profile.EncParam.Height);
  for (int i = 0; i < cbbResolution->Items()->Count(); ++i)
    if (SameText(cbbResolution->Items()->Strings(i), size)) cbbResolution->SetItemIndex(i);
  SelectNumber(cbbFrameRate, profile.EncParam.FrameRate);
  // The profile's bitrates are a thousand times the list's numbers: 6000000 is looked for as 6000.
  SelectNumber(cbbBitRate, profile.EncParam.VideoBitrate / 1000);
  SelectNumber(cbbSampleRate, profile.EncParam.SampleRate);
  SelectNumber(cbbAudioBitRate, profile.EncParam.AudioBitrate / 1000);
}

UnicodeString TCreateVideo::OutputFolder() const { return edtOutPut->Text(); }

// Cancelling, or choosing a folder that does not exist, changes nothing. Otherwise the same path,
// with its closing backslash, goes to the edit box, to paths_ if there is one, and to the user
// setting.
void TCreateVideo::ChooseOutputFolder() {
  UnicodeString chosen;
  if (!BrowseForFolder(GetLangString(u"INF_SelectFolder"), OutputFolder(), chosen)) return;
  if (chosen.empty() || !WideDirectoryExists(chosen)) return;
  chosen = WideIncludeTrailingBackslash(chosen);
  LogInfo(u"Video output Dir:" + chosen);
  edtOutPut->SetText(chosen);
  if (paths_) paths_->SetOutputFolder(chosen);
  SetOutputPathSetting(chosen);
  // Comes after the edit box is set, since the free space is measured for the folder written
  // there.
  UpdateDiskFree();
}

// Without a profile, the container, format and norm keep the defaults of TVideoFileChoice. The
// list values are passed on as shown, unparsed, and are empty where nothing is selected.
TVideoFileChoice TCreateVideo::Choice() const {
  TVideoFileChoice c;
  if (profile_) {
    c.FourCC = profile_->FourCC;
    c.Format = profile_->EncParam.Formate;
    c.Norm = profile_->EncParam.Norm;
  }
  c.Resolution = SelectedText(cbbResolution);
  c.FrameRate = SelectedText(cbbFrameRate);
  c.VideoBitrate = SelectedText(cbbBitRate);
  c.SampleRate = SelectedText(cbbSampleRate);
  c.AudioBitrate = SelectedText(cbbAudioBitRate);
  c.VideoEncoder = SelectedCode(cbbEncoder);
  c.AudioEncoder = SelectedCode(cbbAudioEncoder);
  c.OutputFolder = OutputFolder();
  return c;
}

void TCreateVideo::SkinFrameResize(TObject*) {
  // A resize may arrive before the controls exist.
  if (!gbVideo || !lblOutPut) return;
  // Each position builds on the one before, so the order matters: the label hangs below the group
  // box, the edit box follows the label's width and the button the edit box's. With the group box
  // at top 10 and 300 high, the label's top is 345.
  lblOutPut->SetLeft(gbVideo->Left() + Audio_gbx->Left());
  lblOutPut->SetTop(gbVideo->Top() + gbVideo->Height() + 35);
  edtOutPut->SetLeft(lblOutPut->Left() + lblOutPut->Width() + 35);
  edtOutPut->SetTop(lblOutPut->Top());
  btnStart->SetLeft(edtOutPut->Left() + edtOutPut->Width() + 10);
  btnStart->SetTop(edtOutPut->Top());
  lblDesDiskFree->SetLeft(lblOutPut->Left());
  lblDesDiskFree->SetTop(lblOutPut->Top() + lblOutPut->Height() + 30);
  lblDiskFree->SetLeft(lblDesDiskFree->Left() + lblDesDiskFree->Width() + 15);
  lblDiskFree->SetTop(lblDesDiskFree->Top());
}

// The handler gets a null sender, not the button; without a handler the click does nothing.
void TCreateVideo::btnStartClick(TObject*) {
  if (onStart_) onStart_(nullptr);
}

void TCreateVideo::edtOutPutButtonClick(TObject*) { ChooseOutputFolder(); }
