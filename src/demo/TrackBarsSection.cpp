// The track bars of the input page: a trim bar with its cut range and
// ticks, a play-position bar, a value slider, the recording bar with a few
// recorded stretches, and the vertical volume bar.
#include "controls/KXExtCtrls.h"
#include "controls/KXTrackBar.h"
#include "controls/RecordTrackBar.h"
#include "controls/VolumeTrackBar.h"
#include "demo/DemoSections.h"

namespace {

// Every control gets the host's owner as its owner and the host as its parent, so nothing here
// deletes them and the local pointers serve only for setup.
void Build(TWinControl* host) {
  TComponent* owner = host->Owner();
  AddDemoLabel(host, u"lblTrimBar", 0, 0, 300, 16);
  auto* trim = new TKXVideoTrackBar(owner);
  trim->SetName(u"tbTrim");
  trim->SetParent(host);
  trim->SetBounds(0, 18, 360, 24);
  // The values nest: the position 260 lies between the cuts at 120 and 480, and both cuts lie
  // below the maximum of 600.
  trim->SetMax(600);
  trim->SetCutEndPos(480);
  trim->SetCutStartPos(120);
  trim->SetPosition(260);
  trim->SetShowCuts(true);
  trim->SetShowTicks(true);
  trim->SetTickStep(60);

  AddDemoLabel(host, u"lblPlayBar", 0, 50, 300, 16);
  auto* play = new TKXVideoTrackBar(owner);
  play->SetName(u"tbPlay");
  // The same class as the trim bar, told apart by its skin name; with no SetMax call it keeps its
  // default range.
  play->SetSkinName(u"PlayTrackBar");
  play->SetParent(host);
  play->SetBounds(0, 68, 360, 24);
  play->SetPosition(35);

  AddDemoLabel(host, u"lblValueBar", 0, 100, 300, 16);
  auto* value = new TKXVideoTrackBar(owner);
  value->SetName(u"tbValue");
  value->SetSkinName(u"VolumeTrackBar");
  value->SetParent(host);
  value->SetBounds(0, 118, 200, 24);
  value->SetPosition(70);
  // Shares the value slider's row: 200 wide plus a gap of 10 gives x = 210, and 210 + 150 ends at
  // 360 like the bars above.
  auto* disabled = new TKXVideoTrackBar(owner);
  disabled->SetName(u"tbDisabled");
  disabled->SetSkinName(u"VolumeTrackBar");
  disabled->SetParent(host);
  disabled->SetBounds(210, 118, 150, 24);
  disabled->SetPosition(30);
  disabled->SetEnabled(false);

  AddDemoLabel(host, u"lblRecordBar", 0, 150, 300, 16);
  auto* record = new TRecordTrackBar(owner);
  record->SetName(u"tbRecord");
  record->SetParent(host);
  record->SetBounds(0, 168, 360, 40);
  record->SetMax(360);
  // With a maximum of 360, the position 210 set below falls inside the second stretch, 180 to 250.
  record->AddArea(u"", false, 30, 110, 0, nullptr, 0);
  record->AddArea(u"", false, 180, 250, 0, nullptr, 0);
  record->SetPosition(210);

  AddDemoLabel(host, u"lblVolumeBar", 380, 0, 60, 16);
  auto* volume = new TNVVolumTrackBar(owner);
  volume->SetName(u"tbVolume");
  volume->SetParent(host);
  // Ends at 20 + 188 = 208, level with the recording bar's 168 + 40.
  volume->SetBounds(390, 20, 40, 188);
  volume->SetPosition(65);
}

// The initialiser does the registering during static initialisation; 440 by 210 must enclose the
// bounds set in Build.
const bool kRegistered = RegisterDemoSection({"input", 40, 440, 210, &Build, nullptr});

}  // namespace
