/*
 * Fills the analog TV dialog from the device and its channel list, writes the choices back, and
 * drives a channel scan. SetDevice reads sources, countries and standards into the boxes and
 * remembers the current values; ApplySettings compares against these before it reopens the capture
 * object. A scan's reports go from TScanNotifyRelay through a posted message to OnScanChannelMsg,
 * which updates the progress, the list and the buttons. EnableSettings locks the dialog between a
 * scan's start and its end report.
 */
#include "output/AnalogTVForm.h"

#include <cmath>
#include <memory>
#include <mutex>

#include "core/AppMessages.h"
#include "core/MultiLang.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/user/Windows.h"

LUMIVO_PUBLISHED(TFormATV) {
  p.Field(u"gbxSettings", &TFormATV::gbxSettings)
   .Field(u"lblVideoSource", &TFormATV::lblVideoSource)
   .Field(u"cbxVideoSource", &TFormATV::cbxVideoSource)
   .Field(u"lblCountry", &TFormATV::lblCountry)
   .Field(u"cbxCountry", &TFormATV::cbxCountry)
   .Field(u"lblTVType", &TFormATV::lblTVType)
   .Field(u"rbAntenna", &TFormATV::rbAntenna)
   .Field(u"rbCable", &TFormATV::rbCable)
   .Field(u"lblStandard", &TFormATV::lblStandard)
   .Field(u"cbxStandard", &TFormATV::cbxStandard)
   .Field(u"lvChannelList", &TFormATV::lvChannelList)
   .Field(u"btnScan", &TFormATV::btnScan)
   .Field(u"pbScanProgress", &TFormATV::pbScanProgress)
   .Field(u"lbScanInfo", &TFormATV::lbScanInfo)
   .Field(u"btnOK", &TFormATV::btnOK)
   .Field(u"btnCancel", &TFormATV::btnCancel)
   .Method(u"SkinFormCreate", &TFormATV::SkinFormCreate)
   .Method(u"cbxVideoSourceChange", &TFormATV::cbxVideoSourceChange)
   .Method(u"cbxCountryChange", &TFormATV::cbxCountryChange)
   .Method(u"btnScanClick", &TFormATV::btnScanClick)
   .Method(u"btnOKClick", &TFormATV::btnOKClick);
}

// Hands the scan's reports from the component's thread to the dialog's
// window as posted messages. The component may keep it after the dialog is
// gone, so the dialog detaches it when it goes.
class TScanNotifyRelay : public TComObject<TScanNotifyRelay, IScanNotify> {
public:
  // Shares the mutex with OnScanNotify, so Attach(nullptr) waits for a report being posted, and
  // once it returns no later report reaches the old window.
  void Attach(HWND window) {
    std::lock_guard<std::mutex> lock(mutex_);
    window_ = window;
  }
  HRESULT OnScanNotify(Integer code, Integer value, Integer) noexcept override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Posting does not wait for the main thread, so the lock is held only briefly and a destructor
    // waiting in Attach cannot deadlock with it.
    if (window_) PostMessage(window_, WM_SCANCHANNEL, static_cast<WPARAM>(code), static_cast<LPARAM>(value));
    return S_OK;
  }

private:
  std::mutex mutex_;
  HWND window_ = nullptr;
};

namespace {

const TClassRegistration registration{TFormATV::StaticClass()};

// The rows of the video source box: row i is bit i of the device's mask and
// the source 6 + i; the first (the tuner on cable) is never listed, the
// radio buttons choose it.
constexpr const char16_t* kSourceTexts[] = {u"ATV.SourceTuner", u"ATV.SourceTuner", u"ATV.SourceFM",
                                            u"ATV.SourceSVideo", u"ATV.SourceComposite"};

// The box's object slot carries a plain number, never a real object: it must be read back with
// ObjectValue and never dereferenced or freed.
TObject* ValueObject(Integer value) { return reinterpret_cast<TObject*>(static_cast<std::intptr_t>(value)); }
Integer ObjectValue(TObject* object) { return static_cast<Integer>(reinterpret_cast<std::intptr_t>(object)); }

bool IsTunerOrRadio(Integer source) {
  return source == atvSourceCable || source == atvSourceAntenna || source == atvSourceRadio;
}

}  // namespace

TFormATV::TFormATV(TComponent* owner) : TSkinForm(owner), relay_(new TScanNotifyRelay) {
  notifyWindow_ = AllocateHWnd([this](TMessage& message) {
    if (message.Msg == WM_SCANCHANNEL)
      OnScanChannelMsg(static_cast<Integer>(message.WParam), static_cast<Integer>(message.LParam));
  });
  relay_->Attach(notifyWindow_);
}

TFormATV::~TFormATV() {
  // The order matters: the scan is stopped while the window still exists, then the relay is
  // detached, and only then is the window destroyed, so no report is posted to a dead handle.
  StopRunningScan();
  relay_->Attach(nullptr);
  DeallocateHWnd(notifyWindow_);
}

void TFormATV::StopRunningScan() {
  if (!capture_) return;
  Integer state = 0;
  if (SUCCEEDED(capture_->GetState(&state)) && state == capStateScanning) capture_->StopScan();
}

void TFormATV::SkinFormCreate(TObject*) {
  Scanned = false;
  TranslateForm(this);
  // For a list 300 wide, third is 100 and the columns get 90, 100 and 100, which leaves 10 pixels
  // free.
  const int third = static_cast<int>(std::lround(lvChannelList->Width() / 3.0));
  const char16_t* columns[] = {u"ATV.ColumnChannel", u"ATV.ColumnName", u"ATV.ColumnFrequency"};
  for (int i = 0; i < 3; ++i) {
    TListColumn* column = lvChannelList->Columns()->Add();
    column->SetCaption(GetLangString(columns[i]));
    column->SetWidth(i == 0 ? third - 10 : third);
  }
  cbxVideoSource->OnChange = [this](TObject* sender) { cbxVideoSourceChange(sender); };
  cbxCountry->OnChange = [this](TObject* sender) { cbxCountryChange(sender); };
  btnScan->OnClick = [this](TObject* sender) { btnScanClick(sender); };
  btnOK->OnClick = [this](TObject* sender) { btnOKClick(sender); };
}

// Returns 0 when nothing is selected. As a source, 0 is neither tuner nor radio, so the scan
// controls are then hidden.
Integer TFormATV::SelectedValue(TKXComboBox* box) const {
  const int i = box->ItemIndex();
  return i >= 0 ? ObjectValue(box->Items()->Objects(i)) : 0;
}

void TFormATV::SetDevice(IDevice* device) {
  device_ = device;
  atv_ = device ? device_.As<IDeviceATV>() : TComPtr<IDeviceATV>();
  // Without IDeviceATV the boxes stay empty, and ApplySettings and cbxCountryChange return at
  // once.
  if (!atv_) return;
  Integer mask = 0;
  if (SUCCEEDED(atv_->GetSources(&mask))) {
    Integer current = 0;
    atv_->GetSource(&current);
    source_ = current;
    for (int row = 1; row < 5; ++row) {
      // A mask of 10 has bits 1 and 3 set, so it lists rows 1 and 3 with the values atvSourceCable
      // + 1 and atvSourceCable + 3.
      if (!(mask & (1 << row))) continue;
      const Integer value = atvSourceCable + row;
      const int index = cbxVideoSource->Items()->AddObject(GetLangString(kSourceTexts[row]), ValueObject(value));
      if (value == current) cbxVideoSource->SetItemIndex(index);
    }
    // Cable has no row of its own, so the loop selects nothing for it. Row 1, the tuner, is added
    // first when the device has it, and so sits at index 0.
    if ((current == atvSourceCable || current == atvSourceAntenna) && cbxVideoSource->Items()->Count() > 0)
      cbxVideoSource->SetItemIndex(0);
  }
  Integer count = 0;
  if (SUCCEEDED(atv_->GetCountryCount(&count)))
    for (Integer i = 0; i < count; ++i) {
      WideString code, name;
      if (SUCCEEDED(atv_->GetCountryName(i, &code, &name))) cbxCountry->Items()->Add(name);
    }
  // The position in this box is passed back to the device as the country index, so sorting the box
  // would break cbxCountryChange and ApplySettings.
  if (SUCCEEDED(atv_->GetCountry(&countryIndex_, &country_))) cbxCountry->SetItemIndex(countryIndex_);
  if (source_ == atvSourceCable) {
    rbCable->SetChecked(true);
    rbAntenna->SetChecked(false);
  } else if (source_ == atvSourceAntenna) {
    rbAntenna->SetChecked(true);
    rbCable->SetChecked(false);
  }
  Integer standards = 0;
  if (SUCCEEDED(atv_->GetStandards(&standards)))
    for (int row = 0; row < static_cast<int>(std::size(kAtvStandards)); ++row) {
      // Bit n of the mask stands for entry n of kAtvStandards, so the table's order must match the
      // device's bits.
      if (!(standards & (1 << row))) continue;
      const Integer value = static_cast<Integer>(kAtvStandards[row].Standard);
      const int index = cbxStandard->Items()->AddObject(UTF8ToString(kAtvStandards[row].Text), ValueObject(value));
      if (value == country_.Standard) cbxStandard->SetItemIndex(index);
    }
  UpdateScanControls();
}

void TFormATV::SetCapture(IDeviceCapture* capture) {
  capture_ = capture;
  channels_ = capture ? capture_.As<IChannelList>() : TComPtr<IChannelList>();
  if (!channels_) return;
  Integer count = 0;
  if (FAILED(channels_->GetCount(&count))) return;
  for (Integer i = 0; i < count; ++i) {
    CHANNEL_LIST_ITEM item;
    // A channel that cannot be read is skipped but keeps its number: if the second of three fails,
    // the rows read 1 and 3.
    if (FAILED(channels_->GetItem(i, &item))) continue;
    TListItem* row = lvChannelList->Items()->Add();
    row->SetCaption(IntToStr(i + 1));
    row->SubItems()->Add(item.Name ? UnicodeString(item.Name) : UnicodeString());
    row->SubItems()->Add(IntToStr(item.FrequencyKHz));
  }
}

void TFormATV::UpdateScanControls() {
  const bool scanning = IsTunerOrRadio(SelectedValue(cbxVideoSource));
  btnScan->SetVisible(scanning);
  pbScanProgress->SetVisible(scanning);
}

void TFormATV::cbxVideoSourceChange(TObject*) {
  UpdateScanControls();
  if (SelectedValue(cbxVideoSource) == atvSourceAntenna) {
    rbCable->SetChecked(true);
    rbAntenna->SetChecked(false);
  }
}

void TFormATV::cbxCountryChange(TObject*) {
  if (!atv_) return;
  ATV_COUNTRY_STANDARD record;
  if (FAILED(atv_->GetCountryStandard(cbxCountry->ItemIndex(), &record))) return;
  // When the device does not offer the country's standard, no entry matches and the earlier
  // selection stays.
  for (int i = 0; i < cbxStandard->Items()->Count(); ++i)
    if (ObjectValue(cbxStandard->Items()->Objects(i)) == record.Standard) {
      cbxStandard->SetItemIndex(i);
      break;
    }
}

void TFormATV::ApplySettings(bool confirmed) {
  if (!atv_) return;
  const Integer country = cbxCountry->ItemIndex();
  ATV_COUNTRY_STANDARD record;
  atv_->GetCountryStandard(country, &record);
  // The country's record supplies the country code and channel plan, but the standard is the one
  // chosen in the box, which may differ from the country's own.
  record.Standard = SelectedValue(cbxStandard);
  Integer source = SelectedValue(cbxVideoSource);
  // The box has one tuner row for both inputs, so the radio buttons decide: the tuner row with
  // rbCable checked gives atvSourceCable.
  if (source == atvSourceAntenna) source = rbAntenna->Checked() ? atvSourceAntenna : atvSourceCable;
  // With nothing changed, the capture object is not reopened.
  if (source == source_ && country == countryIndex_ && record.Standard == country_.Standard) return;
  atv_->SetCountry(country);
  atv_->SetSource(source);
  if (!capture_) return;
  DEVICE_INIT_PARAM init;
  if (FAILED(capture_->GetInitParam(&init))) return;
  // The device's other tuning fields (audio mode, its name, the channel
  // names) stay as they were opened with.
  ANALOG_TV_PARAM tv;
  if (init.AnalogTV) tv = *init.AnalogTV;
  tv.CountryCode = record.CountryCode;
  tv.Standard = record.Standard;
  tv.ChannelPlan = record.ChannelPlan;
  tv.VideoSource = source;
  // init only points at the local tv, so Reinit has to be called before this function returns.
  init.AnalogTV = &tv;
  capture_->Reinit(&init, confirmed ? 1 : 0);
}

// btnScan is left out on purpose of the list: it stays usable during a scan because it is also the
// stop button. The close box goes together with btnCancel, so neither can end the dialog
// meanwhile.
void TFormATV::EnableSettings(bool enable) {
  for (TControl* control : std::initializer_list<TControl*>{cbxVideoSource, cbxCountry, rbAntenna, rbCable,
                                                            cbxStandard, btnOK, btnCancel})
    control->SetEnabled(enable);
  TBorderIcons icons = BorderIcons();
  if (enable)
    icons.Include(biSystemMenu);
  else
    icons.Exclude(biSystemMenu);
  SetBorderIcons(icons);
}

void TFormATV::btnOKClick(TObject*) { ApplySettings(true); }

void TFormATV::btnScanClick(TObject*) {
  if (!capture_) return;
  // Set before the scan is tried, so the caller sees true even when starting it fails.
  Scanned = true;
  Integer state = 0;
  HRESULT hr;
  if (SUCCEEDED(capture_->GetState(&state)) && state == capStateScanning) {
    hr = capture_->StopScan();
  } else {
    // The scan has to run on the source, country and standard now shown, so they are applied
    // first, as unconfirmed.
    ApplySettings(false);
    hr = capture_->StartScan(relay_.Get());
    lvChannelList->Items()->Clear();
    if (SUCCEEDED(hr)) btnScan->SetGlyphSkinName(u"btnStopScan");
  }
  if (FAILED(hr)) {
    // No report of its end will come: the dialog must stay closable.
    btnScan->SetGlyphSkinName(u"btnScan");
    pbScanProgress->SetPosition(pbScanProgress->Min());
    lbScanInfo->SetCaption(GetLangString(u"INF_ScanFailed"));
    EnableSettings(true);
    return;
  }
  // Also reached after a successful StopScan: the settings stay locked until scanEnded arrives and
  // enables them.
  EnableSettings(false);
}

void TFormATV::OnScanChannelMsg(Integer code, Integer value) {
  switch (code) {
    case scanStarted:
      lbScanInfo->SetCaption(GetLangString(u"INF_StartScan"));
      foundCount_ = 0;
      break;
    case scanEnded:
      lbScanInfo->SetCaption(GetLangString(value != 0 ? u"INF_ScanAborted" : u"INF_ScanFinished") +
                             Format(GetLangString(u"INF_ScanCount"), {foundCount_}));
      pbScanProgress->SetPosition(0);
      btnScan->SetGlyphSkinName(u"btnScan");
      EnableSettings(true);
      break;
    case scanTrying:
      lbScanInfo->SetCaption(Format(GetLangString(u"INF_ScanFound"), {value, foundCount_}));
      pbScanProgress->SetPosition(pbScanProgress->Position() + 1);
      // A scanFound report carries no frequency that is used here; its row takes the one from the
      // latest scanTrying, so the reports must be handled in the order they were posted.
      lastFrequency_ = value;
      break;
    case scanFound: {
      ++foundCount_;
      TListItem* row = lvChannelList->Items()->Add();
      row->SetCaption(IntToStr(foundCount_));
      row->SubItems()->Add(Format(GetLangString(u"ATV.ChannelName"), {foundCount_}));
      row->SubItems()->Add(IntToStr(lastFrequency_));
      break;
    }
    case scanRange:
      // Both limits are packed into one value, the minimum in the low 16 bits and the maximum in
      // the high ones: 0x00450002 gives 2 to 69. The mask after the shift drops copies of the sign
      // bit.
      pbScanProgress->SetMin(value & 0xFFFF);
      pbScanProgress->SetMax((value >> 16) & 0xFFFF);
      break;
    default: break;
  }
}

TAnalogTVSettingsResult ShowAnalogTVSettings(IDevice* device, IDeviceCapture* capture) {
  std::unique_ptr<TFormATV> form(CreateSkinned<TFormATV>(nullptr));
  form->SetDevice(device);
  form->SetCapture(capture);
  TAnalogTVSettingsResult result;
  result.ModalResult = form->ShowModal();
  // Read while the form still exists; the unique_ptr frees it on return, which also stops a scan
  // still running.
  result.Scanned = form->Scanned;
  return result;
}
