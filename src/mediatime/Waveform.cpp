/*
 * Reduces a sound file to a table of peaks and stores that table on disk for the next time.
 * LoadPeakTable derives a key from the file's present state and looks for an entry under it;
 * failing that, DecodePeakTable passes packets through decoder and mixdown into a TPeakFolder,
 * whose result is then written out. TPeakTableLoader runs the same load on a thread and queues the
 * outcome. One cancel flag links its destructor, the decoding loop and the queued call, and it has
 * to be set before the thread is waited for.
 */
#include "mediatime/Waveform.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "mediatime/MediaOwners.h"
#include "platform/rtl/CacheEntries.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Threads.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

constexpr Int64 kUnitsPerSecond = 10'000'000;

// ---- Decoding -------------------------------------------------------------------------------

// Folds mono float samples into peaks, counting samples from the start.
class TPeakFolder {
public:
  explicit TPeakFolder(int rate) : rate_(rate) {}
  void Add(const float* samples, int count) {
    for (int i = 0; i < count; ++i, ++sample_) {
      // The bucket comes from the running sample number rather than from a step added up, so no
      // rounding error builds up over a long file. At 44100 Hz samples 0 to 440 fall in bucket 0
      // and sample 441 opens bucket 1.
      const auto bucket = static_cast<size_t>(sample_ * TPeakTable::kRate / rate_);
      if (bucket >= peaks_.size()) peaks_.resize(bucket + 1, 0.0f);
      const float v = std::min(1.0f, std::fabs(samples[i]));
      if (v > peaks_[bucket]) peaks_[bucket] = v;
    }
  }
  // The duration is that of the samples counted, not what the container claims: 441000 samples at
  // 44100 Hz give 100000000 units, ten seconds. The peaks are moved out, so this is the folder's
  // last call.
  void Finish(TPeakTable& table) {
    table.Duration = sample_ * kUnitsPerSecond / rate_;
    table.Peaks = std::move(peaks_);
  }

private:
  int rate_;
  Int64 sample_ = 0;
  std::vector<float> peaks_;
};

UnicodeString AvError(const char* what, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return UTF8ToString(std::string(what) + ": " + text);
}

bool Cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

}  // namespace

float TPeakTable::PeakBetween(Int64 from, Int64 to) const {
  if (Peaks.empty() || to <= from) return 0.0f;
  const Int64 count = static_cast<Int64>(Peaks.size());
  // The start rounds down and the end rounds up, so a bucket touched in part counts. From 150000
  // to 250000 gives first 1 and last 3, hence buckets 1 and 2. As first is at most count - 1,
  // first + 1 never exceeds count: the clamp stays valid and max_element gets at least one peak.
  const Int64 first = std::clamp<Int64>(from * kRate / kUnitsPerSecond, 0, count - 1);
  const Int64 last = std::clamp<Int64>((to * kRate + kUnitsPerSecond - 1) / kUnitsPerSecond, first + 1, count);
  return *std::max_element(Peaks.begin() + first, Peaks.begin() + last);
}

bool DecodePeakTable(const UnicodeString& path, TPeakTable& table, UnicodeString& error,
                     const std::atomic<bool>* cancel) {
  // Cleared at once and filled only by Finish at the very end, so a failed or cancelled decode
  // leaves an empty table.
  table = TPeakTable();
  media::InputFilePtr file;
  if (const int rc = media::OpenInputFile(file, UTF8Encode(path).c_str()); rc < 0) {
    error = AvError("cannot open the file", rc);
    return false;
  }
  if (const int rc = avformat_find_stream_info(file.get(), nullptr); rc < 0) {
    error = AvError("cannot read the file's streams", rc);
    return false;
  }
  const AVCodec* codec = nullptr;
  const int stream = av_find_best_stream(file.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (stream < 0 || !codec) {
    error = u"the file holds no sound";
    return false;
  }
  // Tells the demuxer to drop the packets of the other streams, such as video, which would
  // otherwise be read for nothing.
  for (unsigned i = 0; i < file->nb_streams; ++i)
    file->streams[i]->discard = static_cast<int>(i) == stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  media::CodecContextPtr decoder(avcodec_alloc_context3(codec));
  // The rate must be above zero because TPeakFolder divides by it.
  if (!decoder || avcodec_parameters_to_context(decoder.get(), file->streams[stream]->codecpar) < 0 ||
      avcodec_open2(decoder.get(), codec, nullptr) < 0 || decoder->sample_rate <= 0) {
    error = u"the sound cannot be decoded";
    return false;
  }
  const int rate = decoder->sample_rate;
  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  AVChannelLayout in{};
  // Some files give a channel count without saying which channel is which. The mixdown needs a
  // real layout, so the usual one for that count is assumed.
  if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
    av_channel_layout_default(&in, decoder->ch_layout.nb_channels);
  else
    av_channel_layout_copy(&in, &decoder->ch_layout);
  SwrContext* made = nullptr;
  // The rate is the same on both sides: only layout and sample format change, so sample numbers
  // still measure time in the source.
  const int rc = swr_alloc_set_opts2(&made, &mono, AV_SAMPLE_FMT_FLT, rate, &in, decoder->sample_fmt, rate, 0, nullptr);
  av_channel_layout_uninit(&in);
  media::ResamplerPtr resampler(made);
  if (rc < 0 || !resampler || swr_init(resampler.get()) < 0) {
    error = u"the sound cannot be mixed down";
    return false;
  }
  media::PacketPtr packet(av_packet_alloc());
  media::FramePtr frame(av_frame_alloc());
  if (!packet || !frame) {
    error = u"out of memory";
    return false;
  }
  TPeakFolder folder(rate);
  std::vector<float> mixed;
  bool decodedAny = false;
  // Takes out the frames the decoder has ready. True means it wants another packet or has reached
  // its end, false that decoding failed.
  auto drain = [&]() -> bool {
    for (;;) {
      const int got = avcodec_receive_frame(decoder.get(), frame.get());
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
      if (got < 0) return false;
      // This is an upper bound used to size the buffer; swr_convert returns the number of samples
      // really written, and only those are folded.
      const int room = swr_get_out_samples(resampler.get(), frame->nb_samples);
      if (room > 0) {
        mixed.resize(static_cast<size_t>(room));
        auto* out = reinterpret_cast<uint8_t*>(mixed.data());
        const int n = swr_convert(resampler.get(), &out, room, const_cast<const uint8_t**>(frame->extended_data),
                                  frame->nb_samples);
        if (n > 0) folder.Add(mixed.data(), n);
      }
      decodedAny = true;
      av_frame_unref(frame.get());
    }
  };
  int errors = 0;
  while (av_read_frame(file.get(), packet.get()) >= 0) {
    // Checked once for each packet, so a cancel takes effect after at most one packet's work.
    if (Cancelled(cancel)) {
      error = u"cancelled";
      return false;
    }
    if (packet->stream_index == stream) {
      // A damaged packet is skipped; a file of nothing but damage fails below.
      if (avcodec_send_packet(decoder.get(), packet.get()) < 0) ++errors;
      if (!drain()) ++errors;
    }
    av_packet_unref(packet.get());
  }
  // A null packet switches the decoder to draining. Frames it still holds back come out now;
  // without this the end of the sound could be missing from the table.
  avcodec_send_packet(decoder.get(), nullptr);
  drain();
  if (!decodedAny) {
    error = errors ? u"the sound is damaged" : u"the file holds no sound samples";
    return false;
  }
  folder.Finish(table);
  return true;
}

// ---- The disk cache ---------------------------------------------------------------------------
namespace {

constexpr char kMagic[4] = {'L', 'P', 'K', 'T'};
constexpr std::uint32_t kVersion = 1;

cacheentry::TCacheFolder& CacheFolder() {
  static auto* folder = new cacheentry::TCacheFolder(u"waveforms");  // workers may outlive static destruction
  return *folder;
}

// Any change of size or modification time gives another key, so an entry made from the earlier
// state no longer matches.
std::string CacheKey(const std::string& path, const struct stat& st) {
  return path + '\n' + std::to_string(st.st_size) + '\n' + std::to_string(st.st_mtim.tv_sec) + '.' +
         std::to_string(st.st_mtim.tv_nsec);
}

// An entry: the header of CacheEntries.h, the duration, the count of peaks
// and the peaks.
bool ReadEntry(const std::string& entry, const std::string& key, TPeakTable& table) {
  cacheentry::TReader reader(entry, kMagic, kVersion, key);
  std::uint32_t count = 0;
  Int64 duration = 0;
  // The count is limited before the resize: 2^28 floats are 1 GiB, the most a corrupt entry can
  // make this allocate.
  if (!reader.Ok() || !reader.Read(&duration, 8) || !reader.Read(&count, 4) || duration < 0 || count > (1u << 28))
    return false;
  // Read into a local table so that an entry cut short leaves the caller's table untouched.
  TPeakTable read;
  read.Duration = duration;
  read.Peaks.resize(count);
  if (!reader.Read(read.Peaks.data(), count * sizeof(float))) return false;
  table = std::move(read);
  return true;
}

// The order and sizes of the fields must match ReadEntry. Without Commit a partial entry is not
// put in place, and the failure goes unreported because the caller has its table anyway.
void WriteEntry(const std::string& folder, const std::string& entry, const std::string& key, const TPeakTable& table) {
  cacheentry::TWriter writer(folder, entry, kMagic, kVersion, key);
  const auto count = static_cast<std::uint32_t>(table.Peaks.size());
  if (writer.Write(&table.Duration, 8) && writer.Write(&count, 4) &&
      writer.Write(table.Peaks.data(), count * sizeof(float)))
    writer.Commit();
}

}  // namespace

void SetPeakCacheFolder(const UnicodeString& folder) { CacheFolder().Set(folder); }

UnicodeString PeakCacheFolder() { return CacheFolder().Get(); }

bool LoadPeakTable(const UnicodeString& path, TPeakTable& table, UnicodeString& error, bool* fromCache,
                   const std::atomic<bool>* cancel) {
  if (fromCache) *fromCache = false;
  const std::string file = UTF8Encode(path);
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    table = TPeakTable();
    error = u"the file does not exist";
    return false;
  }
  const std::string folder = UTF8Encode(PeakCacheFolder());
  // The key is taken before decoding. If the file is changed meanwhile, the entry is filed under
  // the earlier state and the next load, seeing another size or time, decodes again.
  const std::string key = CacheKey(file, st);
  const std::string entry = folder.empty() ? std::string() : cacheentry::EntryPath(folder, key, ".peaks");
  if (!entry.empty() && ReadEntry(entry, key, table)) {
    if (fromCache) *fromCache = true;
    return true;
  }
  if (!DecodePeakTable(path, table, error, cancel)) return false;
  if (!entry.empty()) WriteEntry(folder, entry, key, table);
  return true;
}

// ---- The loader ---------------------------------------------------------------------------------

class TPeakTableLoader::TWorker : public TThread {
public:
  // Created suspended; the loader calls Start once the object is complete, so Execute never sees
  // members not yet built.
  TWorker(UnicodeString path, TReady ready) : TThread(true), path_(std::move(path)), ready_(std::move(ready)) {}
  ~TWorker() override {
    // The flag goes first so that decoding stops early and a queued call does nothing. Queued
    // calls are removed twice because the thread may still queue one between the first removal and
    // its end. A thread never started is not waited for.
    cancel_ = true;
    Terminate();
    RemoveQueuedEvents(this);
    if (!Suspended()) WaitFor();
    RemoveQueuedEvents(this);
  }

protected:
  void Execute() override {
    // Shared, so that the queued call keeps the table alive after Execute has returned.
    auto table = std::make_shared<TPeakTable>();
    UnicodeString error;
    const bool ok = LoadPeakTable(path_, *table, error, nullptr, &cancel_);
    if (cancel_) return;
    // Run on the main thread, where cancel_ is set: a loader let go meanwhile
    // (even while it waits for this thread) hands nothing over.
    Queue([this, table, ok, error] {
      if (!cancel_) ready_(*table, ok, error);
    });
  }

private:
  UnicodeString path_;
  TReady ready_;
  std::atomic<bool> cancel_{false};
};

TPeakTableLoader::TPeakTableLoader(const UnicodeString& path, TReady ready)
    : path_(path), worker_(std::make_unique<TWorker>(path, std::move(ready))) {
  worker_->Start();
}

// Defined here because destroying worker_ needs the complete TWorker, which the header only
// declares.
TPeakTableLoader::~TPeakTableLoader() = default;
