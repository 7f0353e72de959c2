// DeviceImport.so: DVD-Video titles and their remux (see DiscTitles.h).
#include "companions/DeviceImport/DiscTitles.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/ifo_types.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "companions/DeviceImport/DeviceImportInternal.h"
#include "mediatime/MediaOwners.h"

namespace deviceimport {

namespace {

constexpr std::int64_t kSector = DVD_VIDEO_LB_LEN;

// Owner of libdvdread's handles: the disc, its information files, its files.
struct TDvdRelease {
  void operator()(dvd_reader_t* p) const noexcept { DVDClose(p); }
  void operator()(ifo_handle_t* p) const noexcept { ifoClose(p); }
  void operator()(dvd_file_t* p) const noexcept { DVDCloseFile(p); }
};
template <class T>
using TDvdPtr = std::unique_ptr<T, TDvdRelease>;

// Owner of a reading context over our own callback, with its buffer.
struct TIoRelease {
  void operator()(AVIOContext* p) const noexcept {
    // libavformat may have replaced the buffer since it was allocated, so the one to free is the
    // context's current one. Freeing the context does not free it.
    av_freep(&p->buffer);
    avio_context_free(&p);
  }
};
using TIoPtr = std::unique_ptr<AVIOContext, TIoRelease>;

// Two decimal digits in one byte: 0x59 is 5 * 10 + 9 = 59.
int Bcd(std::uint8_t v) { return (v >> 4) * 10 + (v & 0x0F); }

// A playing time of the disc's tables in 100 ns.
std::int64_t Duration(const dvd_time_t& t) {
  // The top two bits of the frame byte hold the rate and the other six the frame count in BCD.
  // 0x52 is 25 frames a second and 12 frames, so 0.48 s or 4800000 units. With any other rate code
  // the frames are left out, which also avoids dividing by zero.
  const double fps = (t.frame_u >> 6) == 1 ? 25.0 : (t.frame_u >> 6) == 3 ? 30000.0 / 1001.0 : 0.0;
  const std::int64_t seconds = Bcd(t.hour) * 3600LL + Bcd(t.minute) * 60LL + Bcd(t.second);
  const double frames = fps > 0 ? Bcd(t.frame_u & 0x3F) / fps : 0.0;
  return seconds * 10000000LL + static_cast<std::int64_t>(frames * 1e7 + 0.5);
}

// The cells a title plays: its first part's program chain from the entry
// cell of that part's program, in order, one angle only.
bool TitleCells(ifo_handle_t* vts, int vtsTitle, TDiscTitle& title) {
  // The disc's tables count from 1 and the arrays from 0, and the numbers come from the disc, so
  // each is checked against its table before it is used as an index.
  if (!vts->vts_ptt_srpt || vtsTitle < 1 || vtsTitle > vts->vts_ptt_srpt->nr_of_srpts) return false;
  const ttu_t& ttu = vts->vts_ptt_srpt->title[vtsTitle - 1];
  if (ttu.nr_of_ptts < 1 || !vts->vts_pgcit) return false;
  const int pgcn = ttu.ptt[0].pgcn, pgn = ttu.ptt[0].pgn;
  if (pgcn < 1 || pgcn > vts->vts_pgcit->nr_of_pgci_srp) return false;
  const pgc_t* pgc = vts->vts_pgcit->pgci_srp[pgcn - 1].pgc;
  if (!pgc || !pgc->cell_playback || !pgc->program_map || pgn < 1 || pgn > pgc->nr_of_programs) return false;
  title.duration = Duration(pgc->playback_time);
  // program_map gives the number of the program's first cell, from 1. A 0 there makes c start at
  // -1, so the loop does not run and the title is refused for having no cells.
  for (int c = pgc->program_map[pgn - 1] - 1; c >= 0 && c < pgc->nr_of_cells; ++c) {
    const cell_playback_t& cell = pgc->cell_playback[c];
    // The cells of an angle block show the same scene from different angles; taking more than the
    // first would play the scene again.
    if (cell.block_type == BLOCK_TYPE_ANGLE_BLOCK && cell.block_mode != BLOCK_MODE_FIRST_CELL) continue;
    if (cell.last_sector < cell.first_sector) continue;
    title.cells.push_back({cell.first_sector, cell.last_sector});
    // Both sectors belong to the cell: 100 to 149 is 50 sectors, 102400 bytes at 2048 each.
    title.bytes += (static_cast<std::int64_t>(cell.last_sector) - cell.first_sector + 1) * kSector;
  }
  return !title.cells.empty();
}

// Raises only the first text to upper case, so the second must already be given that way. Texts of
// different length are unequal.
bool SameText(const std::string& a, const char* b) {
  return std::equal(a.begin(), a.end(), b, b + std::strlen(b),
                    [](char x, char y) { return std::toupper(static_cast<unsigned char>(x)) == y; });
}

}  // namespace

// Asks for the information file inside as well, so an empty VIDEO_TS folder is no disc. videoTs
// gets the folder as it is spelled on the disc, which may be in lower case.
bool IsDvdFolder(const std::string& folder, std::string& videoTs) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (!SameText(entry.path().filename().string(), "VIDEO_TS") || !entry.is_directory(error)) continue;
    for (const auto& inner : std::filesystem::directory_iterator(entry.path(), error))
      if (SameText(inner.path().filename().string(), "VIDEO_TS.IFO")) {
        videoTs = entry.path().string();
        return true;
      }
  }
  return false;
}

bool IsVideoTsFolder(const std::string& dir) {
  const std::filesystem::path path(dir);
  if (!SameText(path.filename().string(), "VIDEO_TS")) return false;
  std::string found;
  // Compares the paths as text, so dir has to be spelled as the directory listing gives it.
  return IsDvdFolder(path.parent_path().string(), found) && found == dir;
}

std::vector<TDiscTitle> ReadDiscTitles(const std::string& folder) {
  std::vector<TDiscTitle> titles;
  TDvdPtr<dvd_reader_t> dvd(DVDOpen(folder.c_str()));
  if (!dvd) return titles;
  TDvdPtr<ifo_handle_t> vmg(ifoOpen(dvd.get(), 0));
  if (!vmg || !vmg->tt_srpt) return titles;
  // Titles often share a title set, so each set opened is kept for the next title. Declared after
  // the disc, the handles are closed before it, as they depend on it.
  std::map<int, TDvdPtr<ifo_handle_t>> sets;
  for (int t = 0; t < vmg->tt_srpt->nr_of_srpts; ++t) {
    const title_info_t& info = vmg->tt_srpt->title[t];
    TDvdPtr<ifo_handle_t>& vts = sets[info.title_set_nr];
    if (!vts) vts.reset(ifoOpen(dvd.get(), info.title_set_nr));
    TDiscTitle title;
    // The title's place in the disc's table, counted from 1. Titles that cannot be read are
    // skipped without renumbering the rest.
    title.number = t + 1;
    title.titleSet = info.title_set_nr;
    if (vts && TitleCells(vts.get(), info.vts_ttn, title)) titles.push_back(std::move(title));
  }
  return titles;
}

// Title 7 becomes Title_07.mpg. ParseTitlePath takes exactly two digits, which is enough for the
// 99 titles a DVD can have.
std::string TitlePath(const std::string& videoTs, int number) {
  char name[32];
  std::snprintf(name, sizeof name, "/Title_%02d.mpg", number);
  return videoTs + name;
}

bool ParseTitlePath(const std::string& path, std::string& folder, int& number) {
  const std::filesystem::path p(path);
  const std::string name = p.filename().string();
  int n = 0;
  char tail = 0;
  // sscanf alone would let a sign or a space through in place of a digit, so both places are
  // tested. The length rules out anything after the final g, which sscanf would ignore.
  if (name.size() != 12 || std::sscanf(name.c_str(), "Title_%2d.mp%c", &n, &tail) != 2 || tail != 'g' ||
      !std::isdigit(static_cast<unsigned char>(name[6])) || !std::isdigit(static_cast<unsigned char>(name[7])) ||
      n < 1 || !SameText(p.parent_path().filename().string(), "VIDEO_TS"))
    return false;
  folder = p.parent_path().parent_path().string();
  std::string videoTs;
  // The folder must really hold a disc, under this very spelling. number is set after this check,
  // but folder has already been written, so it counts only when the result is true.
  if (!IsDvdFolder(folder, videoTs) || videoTs != p.parent_path().string()) return false;
  number = n;
  return true;
}

// Writes the disc's 16-byte id as 32 hex digits; the result is empty when the disc cannot be
// opened or its id cannot be computed.
std::string DiscKey(const std::string& folder) {
  TDvdPtr<dvd_reader_t> dvd(DVDOpen(folder.c_str()));
  unsigned char id[16];
  if (!dvd || DVDDiscID(dvd.get(), id) != 0) return {};
  std::string key;
  char hex[3];
  for (unsigned char byte : id) {
    std::snprintf(hex, sizeof hex, "%02x", byte);
    key += hex;
  }
  return key;
}

// ---- remux ------------------------------------------------------------------------------------

namespace {

// Reads a cell's sectors for libavformat and counts them for the progress.
struct TCellReader {
  dvd_file_t* file = nullptr;
  // Both ends belong to the cell; next above last means that it has been read to the end.
  std::uint32_t next = 0, last = 0;
  // Points at the remux's counter, so the count runs on from one cell's reader to the next.
  std::int64_t* done = nullptr;

  static int Read(void* opaque, std::uint8_t* buffer, int size) {
    auto* self = static_cast<TCellReader*>(opaque);
    if (self->next > self->last) return AVERROR_EOF;
    // Whole sectors only, and not past the cell: a 65536 byte buffer takes 32 sectors, or 10 when
    // 10 are left.
    const std::uint32_t blocks =
        std::min<std::uint32_t>(static_cast<std::uint32_t>(size / kSector), self->last - self->next + 1);
    // A buffer smaller than one sector cannot be served, and returning 0 bytes would not tell the
    // demuxer why.
    if (blocks == 0) return AVERROR(EINVAL);
    const ssize_t got = DVDReadBlocks(self->file, static_cast<int>(self->next), blocks, buffer);
    if (got <= 0) return AVERROR(EIO);
    // Moves on by what was really read, so a short read continues at the right sector next time.
    self->next += static_cast<std::uint32_t>(got);
    *self->done += got;
    return static_cast<int>(got * kSector);
  }
};

constexpr int kIoBuffer = 32 * kSector;

// A demuxer over one cell.
struct TCellInput {
  TIoPtr io;  // outlives the file, which reads through it
  media::InputFilePtr file;
};

// Hands each piece to its owner as soon as it exists: the buffer is freed by hand only until the
// context holds it. The context keeps the reader's address, so the reader must outlive the input;
// Run declares it first for that reason.
bool OpenCell(TCellReader& reader, TCellInput& input) {
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBuffer));
  if (!buffer) return false;
  AVIOContext* io = avio_alloc_context(buffer, kIoBuffer, 0, &reader, &TCellReader::Read, nullptr, nullptr);
  if (!io) {
    av_free(buffer);
    return false;
  }
  input.io.reset(io);
  AVFormatContext* ctx = avformat_alloc_context();
  if (!ctx) return false;
  ctx->pb = io;
  // Tells libavformat that the reading context is not its own, so closing the file leaves it for
  // TIoPtr to free.
  ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
  // On failure this call frees the context itself, so there is nothing to release here.
  if (avformat_open_input(&ctx, nullptr, av_find_input_format("mpeg"), nullptr) < 0) return false;
  input.file.reset(ctx);
  return true;
}

bool Copied(const AVStream* s) {
  const AVMediaType type = s->codecpar->codec_type;
  return s->codecpar->codec_id != AV_CODEC_ID_NONE &&
         (type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_SUBTITLE);
}

// The packets of a cell buffered until the cell's earliest time is known.
constexpr size_t kLookAhead = 64;

// Joins the cells of a title into one file without decoding. Each cell gets a demuxer of its own,
// and Cell shifts its times to follow the cell before. Between reading and writing all times are
// in 1/90000 s, whatever the streams use.
class TRemux {
public:
  TRemux(dvd_file_t* vob, const TDiscTitle& title, std::int64_t limit, const std::function<bool(int)>& progress)
      : vob_(vob), title_(title), progress_(progress) {
    for (const TDiscCell& cell : title.cells) total_ += cell.last - cell.first + 1;
    // From 100 ns units to 1/90000 s: 10 s is 100000000 and becomes 900000. 0 stands for no limit.
    limit_ = limit > 0 ? av_rescale(limit, 90000, 10000000) : 0;
  }

  HRESULT Run(const std::string& path) {
    for (const TDiscCell& cell : title_.cells) {
      TCellReader reader{vob_, cell.first, cell.last, &done_};
      TCellInput input;
      if (!OpenCell(reader, input)) return E_FAIL;
      // The output is opened with the first cell, because its streams are copied from what that
      // cell holds.
      if (!out_ && !Begin(input.file.get(), path)) return E_FAIL;
      const HRESULT hr = Cell(input.file.get());
      if (hr != S_OK) return hr;
      if (stopped_) break;
    }
    if (!out_) return E_FAIL;
    if (av_write_trailer(out_.get()) < 0) return E_FAIL;
    out_.reset();  // closes the file
    // 100 percent is reported after the trailer is written and the file closed. A refusal even
    // here makes the result E_ABORT, and RemuxDiscTitle then drops the file.
    return Report(true) ? S_OK : E_ABORT;
  }

private:
  // The output's streams from the first cell's.
  bool Begin(AVFormatContext* in, const std::string& path) {
    // Streams of an MPEG program stream show up as their packets are met, so some are read ahead
    // here. libavformat keeps these and av_read_frame returns them later, so none is lost.
    if (avformat_find_stream_info(in, nullptr) < 0) return false;
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, "vob", path.c_str()) < 0 || !out) return false;
    out_.reset(out);
    for (unsigned i = 0; i < in->nb_streams; ++i) {
      const AVStream* s = in->streams[i];
      if (!Copied(s)) continue;
      AVStream* o = avformat_new_stream(out, nullptr);
      if (!o || avcodec_parameters_copy(o->codecpar, s->codecpar) < 0) return false;
      // The tag belongs to the input's container; 0 lets the output format choose its own.
      o->codecpar->codec_tag = 0;
      o->time_base = s->time_base;
      // Kept by stream id because a later cell's demuxer may find the same streams in another
      // order, and the index would then mean a different one.
      streams_[s->id] = {o->index, AV_NOPTS_VALUE};
    }
    if (streams_.empty()) return false;
    if (avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return false;
    return avformat_write_header(out, nullptr) >= 0;
  }

  // When a packet is decoded and when it is shown.
  static std::int64_t Time(const AVPacket* p) { return p->dts != AV_NOPTS_VALUE ? p->dts : p->pts; }
  static std::int64_t Shown(const AVPacket* p) { return p->pts != AV_NOPTS_VALUE ? p->pts : p->dts; }

  HRESULT Cell(AVFormatContext* in) {
    std::vector<media::PacketPtr> held;
    bool based = false;
    std::int64_t offset = 0;
    for (;;) {
      media::PacketPtr packet(av_packet_alloc());
      if (!packet) return E_OUTOFMEMORY;
      const int got = av_read_frame(in, packet.get());
      if (got >= 0) {
        const AVStream* s = in->streams[packet->stream_index];
        // Drops the packets of streams that the first cell did not have, since the output has no
        // place for them, and those without any time.
        if (streams_.count(s->id) == 0 || Time(packet.get()) == AV_NOPTS_VALUE) continue;
        av_packet_rescale_ts(packet.get(), s->time_base, AVRational{1, 90000});
        held.push_back(std::move(packet));
        // Until the offset is known packets pile up, 64 at most; afterwards each one is written as
        // it is read. A cell with fewer packets gets past this at its end, where the held ones are
        // still written.
        if (!based && held.size() < kLookAhead) continue;
      } else if (got != AVERROR_EOF) {
        return E_FAIL;
      }
      if (!based && !held.empty()) {
        // The first cell starts decoding at 0; each further cell starts
        // showing where the one before stopped.
        std::int64_t base = INT64_MAX;
        for (const auto& p : held) base = std::min(base, first_ ? Time(p.get()) : Shown(p.get()));
        // With end_ at 900000 and the cell's earliest time at 45000, the offset is 855000, so that
        // packet lands exactly on 900000.
        offset = end_ - base;
        first_ = false;
        based = true;
      }
      for (auto& p : held) {
        const HRESULT hr = Write(in, p.get(), offset);
        if (hr != S_OK) return hr;
        if (stopped_) return S_OK;
      }
      held.clear();
      if (!Report()) return E_ABORT;
      if (got < 0) return S_OK;
    }
  }

  HRESULT Write(AVFormatContext* in, AVPacket* p, std::int64_t offset) {
    // Cell has let through only ids that are in the map, so this lookup adds none. last is a
    // reference: setting it below updates the stream's entry.
    auto& [index, last] = streams_[in->streams[p->stream_index]->id];
    if (p->pts != AV_NOPTS_VALUE) p->pts += offset;
    if (p->dts != AV_NOPTS_VALUE) p->dts += offset;
    const std::int64_t t = Time(p);
    if (last != AV_NOPTS_VALUE && t <= last) return S_OK;  // would run backwards: dropped
    last = t;
    // The limit is judged on video packets alone: the first one at or past it stops the whole
    // remux and is not written. Run then still writes the trailer, so the shortened file is
    // complete.
    if (limit_ > 0 && out_->streams[index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && t >= limit_) {
      stopped_ = true;
      return S_OK;
    }
    // The latest moment shown so far in any stream, which is where the next cell will start. An
    // unknown duration counts as 0.
    end_ = std::max(end_, Shown(p) + std::max<std::int64_t>(p->duration, 0));
    // Changed only now, because the lookup above needed the index of the input's stream.
    p->stream_index = index;
    AVStream* o = out_->streams[index];
    // Uses the stream's present time base, as the muxer may have replaced the one set in Begin
    // when it wrote the header.
    av_packet_rescale_ts(p, AVRational{1, 90000}, o->time_base);
    return av_interleaved_write_frame(out_.get(), p) < 0 ? E_FAIL : S_OK;
  }

  // The share of the title written, by its time (by the sectors read when
  // the disc's tables give no time: the demuxer reads ahead of the writing).
  bool Report(bool complete = false) {
    const std::int64_t length = av_rescale(title_.duration, 90000, 10000000);
    const std::int64_t share = complete      ? 100
                               : length > 0  ? end_ * 100 / length
                               : total_ > 0 ? done_ * 100 / total_
                                             : 0;
    // Held at 99 until the file is complete. With 100 s of playing time, length is 9000000, so
    // end_ at 450000 gives 5 percent.
    const int percent = static_cast<int>(std::clamp<std::int64_t>(share, 0, complete ? 100 : 99));
    // The callback hears of a percentage only when it rises, so not once per packet; the first
    // report is 0, as percent_ starts at -1. Its answer false asks for the remux to stop.
    if (percent <= percent_) return true;
    percent_ = percent;
    return !progress_ || progress_(percent);
  }

  dvd_file_t* vob_;
  // The title and the callback are held by reference, so both must live as long as the remux.
  const TDiscTitle& title_;
  const std::function<bool(int)>& progress_;
  media::OutputFilePtr out_;
  std::map<int, std::pair<int, std::int64_t>> streams_;  // by stream id: output index, last time
  std::int64_t total_ = 0, done_ = 0, end_ = 0, limit_ = 0;
  int percent_ = -1;
  bool first_ = true;  // no cell written yet
  bool stopped_ = false;
};

}  // namespace

HRESULT RemuxDiscTitle(const std::string& folder, const TDiscTitle& title, const std::string& target,
                       std::int64_t limit, const std::function<bool(int)>& progress) {
  // The remux writes under another name, so target does not appear until the file is whole.
  const std::string part = target + ".part";
  HRESULT hr = E_FAIL;
  {
    TDvdPtr<dvd_reader_t> dvd(DVDOpen(folder.c_str()));
    // Declared after the disc, so the file is closed before the disc it was opened from. Both are
    // closed before the rename below.
    TDvdPtr<dvd_file_t> vob(dvd ? DVDOpenFile(dvd.get(), title.titleSet, DVD_READ_TITLE_VOBS) : nullptr);
    if (vob) {
      try {
        hr = TRemux(vob.get(), title, limit, progress).Run(part);
      } catch (...) {
        hr = E_OUTOFMEMORY;
      }
    }
  }
  std::error_code error;
  if (hr == S_OK) {
    // Both names are in one folder, so this is a plain rename that copies no data; an existing
    // target is replaced.
    std::filesystem::rename(part, target, error);
    if (error) hr = E_FAIL;
  }
  if (hr != S_OK) {
    // Reached after an abort and after a failed rename too, so no partial file stays behind. The
    // result in hr is not changed if the removal fails.
    std::filesystem::remove(part, error);
    Log("title " + std::to_string(title.number) + " of " + folder + " was not remuxed");
  }
  return hr;
}

}  // namespace deviceimport
