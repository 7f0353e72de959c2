#pragma once
// Sound files made on the spot for the waveform and music editor tests: a
// 16-bit PCM WAV of a 440 Hz tone whose loudness follows a list of
// segments (each a length in seconds and a peak of 0 to 1).
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace wavetest {

struct TSegment {
  double Seconds;
  double Peak;
};

inline void Put16(std::ofstream& out, std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); }
inline void Put32(std::ofstream& out, std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); }

// Every channel carries the same tone.
inline bool WriteToneWav(const std::string& path, const std::vector<TSegment>& segments, int rate = 8000,
                         int channels = 1) {
  std::vector<std::int16_t> samples;
  std::size_t n = 0;
  for (const TSegment& s : segments) {
    const auto count = static_cast<std::size_t>(std::llround(s.Seconds * rate));
    for (std::size_t i = 0; i < count; ++i, ++n) {
      const double v = s.Peak * std::sin(2 * M_PI * 440.0 * double(n) / rate);
      for (int c = 0; c < channels; ++c) samples.push_back(static_cast<std::int16_t>(std::lround(v * 32767)));
    }
  }
  std::ofstream out(path, std::ios::binary);
  const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  Put32(out, 36 + bytes);
  out.write("WAVEfmt ", 8);
  Put32(out, 16);
  Put16(out, 1);
  Put16(out, static_cast<std::uint16_t>(channels));
  Put32(out, static_cast<std::uint32_t>(rate));
  Put32(out, static_cast<std::uint32_t>(rate * channels * 2));
  Put16(out, static_cast<std::uint16_t>(channels * 2));
  Put16(out, 16);
  out.write("data", 4);
  Put32(out, bytes);
  out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(bytes));
  return static_cast<bool>(out);
}

}  // namespace wavetest
