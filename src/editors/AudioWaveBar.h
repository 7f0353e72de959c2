#pragma once
// The music editor's trim bar with the song's waveform under it
// (TAudioWaveTrackBar, the class of the editor's vtbAudio).
//
// Concepts.
// - The bar is a TKXVideoTrackBar whose values are whole seconds of the
//   song's source; below its pieces (the top 24 pixels) a strip shows the
//   waveform over the whole source on the same axis as the bar's fill, so a
//   cut marker stands over the moment it cuts.
// - What the strip shows follows what the movie plays: outside the trim the
//   song is dimmed; inside, each column's height is the loudest peak under
//   it scaled by the volume (100 fills the strip; a muted song is a flat
//   line) and by the fades, which rise and fall as straight ramps.
// - Until the peak table is handed over, and for a file that cannot be
//   decoded, the strip shows a flat line.
// - Colours come from the skin item "AudioWaveform": state 0 the kept
//   part's peaks (Color) on its background (Brush), state 1 the same for
//   the trimmed parts.
//
// Threads and lifetimes: main thread only. The peak table is shared with
// whoever handed it over and never changed.
#include <memory>

#include "controls/KXTrackBar.h"
#include "mediatime/Waveform.h"

// What of the song plays (100-ns units of its source; fades 0 when off).
struct TWaveLook {
  Int64 SourceLength = 0;
  Int64 TrimIn = 0, TrimOut = 0;
  Int64 FadeIn = 0, FadeOut = 0;
  Integer Volume = 100;  // 0 .. 200
  bool Mute = false;
};

// The factor a sample at source time t is played with: 0 outside the trim
// and for a muted song, else volume / 100 times the fade ramps.
double WaveGain(const TWaveLook& look, Int64 time);

class TAudioWaveTrackBar : public TKXVideoTrackBar {
  LUMIVO_CLASS(TAudioWaveTrackBar, TKXVideoTrackBar)

public:
  static constexpr int kPiecesHeight = 24;

  explicit TAudioWaveTrackBar(TComponent* owner);

  // Nil: the flat line.
  void SetPeaks(std::shared_ptr<const TPeakTable> peaks);
  const TPeakTable* Peaks() const { return peaks_.get(); }
  void SetLook(const TWaveLook& look);
  const TWaveLook& Look() const { return look_; }

  // The strip (empty when the bar is too low for one) and the column of a
  // source time on the bar's axis.
  TRect WaveRect() const;
  int WaveX(Int64 time) const;

protected:
  void Paint() override;

private:
  std::shared_ptr<const TPeakTable> peaks_;
  TWaveLook look_;
};
