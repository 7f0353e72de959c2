// JPEG through libjpeg-turbo. Loading reads the header only; the pixels are
// decoded when first needed, and a thumbnail is decoded straight at a reduced
// size by the DCT scaling of the decoder, which is what makes thumbnails of
// large photos fast.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
// After jpeglib.h: the error codes.
#include <jerror.h>
// After jpeglib.h: the decoder's modules, whose entropy decoder an
// arithmetic-coded piece's reading watches.
#include <jpegint.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "gdiplus/ExifWalk.h"
#include "gdiplus/GdiPlusInternal.h"
#include "gdiplus/JpegScanLimit.h"

namespace gdip {

namespace {

struct JpegError {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

void OnJpegError(j_common_ptr c) { std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); }
void OnJpegMessage(j_common_ptr, int) {}
void OnJpegOutput(j_common_ptr) {}

// The source of a piece whose stream ending early is damage: its bytes in
// place, and, when it is arithmetic-coded, zero bytes for as long as its
// decoder asks for data at a marker that ends coded data (a restart marker,
// the marker after a scan, the end of the bytes). An arithmetic decoder
// that meets a marker takes zeros for the data it still needs, and warns of
// nothing: an honest stream leaves out its last bytes when they are zeros,
// so its decoder meets its marker a little early by design, and a stream
// cut short and closed with a marker is an honest coding of the picture
// its zeros decode to (the coder keeps no check). What tells them apart is
// how much of the zeros the decoder needs, counted for the units (MCUs) it
// decodes from them: an honest stream leaves out what its decoder's
// register holds beyond its last units (up to 3 bytes: 1 to 3 over 4,160
// ends of grain, 16 to 1,024 pixels wide) and, where its last units are
// flat, their likeliest symbols (a byte for 100 to 2,500 units of a flat
// bottom), while a cut one's decoder makes up the rest of its row from
// zeros, 5 to 1,500 bytes of them (grain 64 to 1,024 pixels wide cut 10 to
// 95 % into its last row). A cut that takes away no more than the
// register's bytes (the last unit or two of a row of grain 16 pixels
// wide) decodes from zeros as an honest stream does, and is read.
constexpr std::uint64_t kRegisterBytes = 3;
constexpr std::uint64_t kFlatUnitsPerByte = 32;
constexpr size_t kFillChunk = 64;
const std::uint8_t kZeros[kFillChunk] = {};

struct EndSource {
  jpeg_source_mgr pub{};
  const std::uint8_t* data = nullptr;
  size_t size = 0;
  size_t at = 0;  // the next byte to give
  enum class Part { Header, Scan, Fill, Plain } part = Part::Header;
  // Set while the entropy decoder decodes a unit (not while it reads a
  // restart marker): only then does a marker in coded data begin a fill.
  bool decoding = false;
  size_t markerAt = 0;  // after the fill: where its marker starts
  // Of the fill under way: the zeros given, the zeros the decoder had
  // taken when it ended its last unit, and the units it decoded taking them.
  std::uint64_t given = 0, taken = 0, units = 0;
  bool cut = false;  // a fill was taken as a cut stream's takes it
  // The decoder is done with the fill under way (it reads the marker, or
  // its rows wanted are out): weighs what it took of it.
  void EndFill() {
    if (part != Part::Fill) return;
    if (taken > kRegisterBytes + units / kFlatUnitsPerByte) cut = true;
    given = taken = units = 0;
  }
  bool Cut() const { return cut; }
};

// The next chunk of a piece's bytes: a header segment whole (the frame says
// whether the coding is arithmetic), coded data up to its marker, the fill
// before it, the marker; past the end of the bytes, a fill and an end
// marker. A stream that does not parse as segments is given as it is.
boolean FillEndSource(j_decompress_ptr cinfo) {
  auto* s = reinterpret_cast<EndSource*>(cinfo->src);
  static const std::uint8_t kEnd[2] = {0xFF, JPEG_EOI};
  const auto give = [&](const std::uint8_t* from, size_t n) {
    s->pub.next_input_byte = from;
    s->pub.bytes_in_buffer = n;
    return TRUE;
  };
  const std::uint8_t* d = s->data;
  const size_t size = s->size;
  const auto fill = [&](size_t markerAt) {
    s->part = EndSource::Part::Fill;
    s->markerAt = markerAt;
    s->given += kFillChunk;
    return give(kZeros, kFillChunk);
  };
  if (s->part == EndSource::Part::Fill) {
    if (s->decoding) {
      s->given += kFillChunk;
      return give(kZeros, kFillChunk);
    }
    s->EndFill();
    s->part = EndSource::Part::Header;
    s->at = s->markerAt;
    if (s->at >= size) return give(kEnd, 2);
  }
  if (s->at >= size) {
    if (s->decoding && s->part == EndSource::Part::Scan) return fill(size);
    WARNMS(cinfo, JWRN_JPEG_EOF);
    return give(kEnd, 2);
  }
  if (s->part == EndSource::Part::Plain) {
    const size_t from = s->at;
    s->at = size;
    return give(d + from, size - from);
  }
  const size_t from = s->at;
  if (s->part == EndSource::Part::Header) {
    // A marker and its segment (none for the markers that stand alone).
    if (size - from < 2 || d[from] != 0xFF) {
      s->part = EndSource::Part::Plain;
      return FillEndSource(cinfo);
    }
    const std::uint8_t marker = d[from + 1];
    const bool alone = marker == JPEG_EOI || marker == 0xD8 || marker == 0x01 || (marker >= JPEG_RST0 && marker <= 0xD7);
    size_t end = from + 2;
    if (!alone) {
      if (size - from < 4) {
        s->part = EndSource::Part::Plain;
        return FillEndSource(cinfo);
      }
      end = std::min(size, from + 2 + ((size_t{d[from + 2]} << 8) | d[from + 3]));
    }
    if (marker == 0xDA || (marker >= JPEG_RST0 && marker <= 0xD7)) s->part = EndSource::Part::Scan;
    s->at = end;
    return give(d + from, end - from);
  }
  // Coded data, up to the marker that ends it (fill bytes FF before it are
  // the marker's; FF 00 is a stuffed byte of the data), a window at a time:
  // the bytes looked through are the ones the decoder reads (pieces may all
  // name one stream whose data runs on for megabytes past their rows).
  constexpr size_t kWindow = 4096;
  const size_t window = std::min(size, from + kWindow);
  size_t i = from;
  while (i < window) {
    const std::uint8_t* ff = static_cast<const std::uint8_t*>(std::memchr(d + i, 0xFF, window - i));
    if (!ff) {
      i = window;
      break;
    }
    i = static_cast<size_t>(ff - d);
    size_t k = i + 1;
    while (k < size && d[k] == 0xFF) ++k;
    if (k < size && d[k] == 0) {
      i = k + 1;
      continue;
    }
    break;
  }
  if (i > from) {
    s->at = i;
    return give(d + from, i - from);
  }
  // At the marker: the fill first, while the decoder wants coded data.
  if (s->decoding) return fill(from);
  s->part = EndSource::Part::Header;
  return FillEndSource(cinfo);
}

void InitEndSource(j_decompress_ptr) {}
void TermEndSource(j_decompress_ptr) {}

void SkipEndSource(j_decompress_ptr cinfo, long count) {
  auto* s = reinterpret_cast<EndSource*>(cinfo->src);
  while (count > 0) {
    if (s->pub.bytes_in_buffer == 0) FillEndSource(cinfo);
    const size_t n = std::min(s->pub.bytes_in_buffer, static_cast<size_t>(count));
    s->pub.next_input_byte += n;
    s->pub.bytes_in_buffer -= n;
    count -= static_cast<long>(n);
  }
}

// A decompressor with its error handler; the helpers below run every libjpeg
// call that can fail under setjmp and touch no C++ objects there.
struct Decompressor {
  jpeg_decompress_struct cinfo;
  JpegError err;
  jpeg_progress_mgr progress;
  // Set once the scans parsed pass the limits on scans and their work.
  bool overLimits = false;
  // A piece of a larger picture: its stream ending early is damage, not a
  // picture to fill with grey (read from an EndSource).
  bool failAtEnd = false;
  EndSource end;
  // The work of the scans parsed so far, with that of the picture's other
  // pieces (tally) or the stream's own; the scans already counted.
  JpegScanCost own;
  JpegScanCost* tally = &own;
  int countedScans = 0;
  bool buffered = false;  // held whole before its first row
  bool created = false;
  // An arithmetic-coded piece's entropy decoder and marker reader, as the
  // library made them (WatchDecoder).
  boolean (*decodeUnit)(j_decompress_ptr, JBLOCKROW*) = nullptr;
  void (*startPass)(j_decompress_ptr) = nullptr;
  boolean (*readRestart)(j_decompress_ptr) = nullptr;
  ~Decompressor() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

void WatchDecoder(Decompressor* d);

// The entropy decoder of an arithmetic-coded piece, watched for its
// source (EndSource): whether it is decoding a unit, and what it took of a
// fill by the end of each unit.
boolean DecodeWatchedUnit(j_decompress_ptr cinfo, JBLOCKROW* blocks) {
  auto* d = static_cast<Decompressor*>(cinfo->client_data);
  EndSource& s = d->end;
  s.decoding = true;
  const boolean done = d->decodeUnit(cinfo, blocks);
  s.decoding = false;
  if (s.part == EndSource::Part::Fill) {
    s.taken = s.given - s.pub.bytes_in_buffer;
    ++s.units;
  }
  return done;
}

// Its reading of a restart marker (at the start of a unit) is not decoding.
boolean ReadWatchedRestart(j_decompress_ptr cinfo) {
  auto* d = static_cast<Decompressor*>(cinfo->client_data);
  const bool decoding = d->end.decoding;
  d->end.decoding = false;
  const boolean read = d->readRestart(cinfo);
  d->end.decoding = decoding;
  return read;
}

// Each scan's start chooses the entropy decoder's unit decoder anew.
void StartWatchedPass(j_decompress_ptr cinfo) {
  auto* d = static_cast<Decompressor*>(cinfo->client_data);
  d->startPass(cinfo);
  WatchDecoder(d);
}

// Puts the watch on an arithmetic-coded piece's decoder once the library
// has made it (before its first unit is decoded: at the first progress
// call), and again at each scan's start.
void WatchDecoder(Decompressor* d) {
  jpeg_decompress_struct& c = d->cinfo;
  if (!d->failAtEnd || !c.arith_code || !c.entropy || !c.marker) return;
  if (c.entropy->decode_mcu != DecodeWatchedUnit) {
    d->decodeUnit = c.entropy->decode_mcu;
    c.entropy->decode_mcu = DecodeWatchedUnit;
  }
  if (c.entropy->start_pass != StartWatchedPass) {
    d->startPass = c.entropy->start_pass;
    c.entropy->start_pass = StartWatchedPass;
  }
  if (c.marker->read_restart_marker != ReadWatchedRestart) {
    d->readRestart = c.marker->read_restart_marker;
    c.marker->read_restart_marker = ReadWatchedRestart;
  }
}

// The work of the scan the decoder has just parsed, as it will walk it
// (JpegScanWork): the blocks of each of its components, its band, its MCUs
// and restarts.
std::uint64_t ScanWork(const jpeg_decompress_struct& c) {
  std::uint64_t blocks = 0;
  for (int i = 0; i < c.comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i)
    if (const jpeg_component_info* comp = c.cur_comp_info[i])
      blocks += std::uint64_t{comp->width_in_blocks} * comp->height_in_blocks;
  return JpegScanWork(blocks, c.Se - c.Ss + 1, std::uint64_t{c.MCUs_per_row} * c.MCU_rows_in_scan,
                      c.restart_interval, c.arith_code != 0);
}

// Called by the decoder before each step of its input (an iMCU row or a
// marker of a buffered picture's input pass) and before each row it gives
// out: stops it once nobody wants the picture any more, or once a scan it
// has parsed takes the scans or their work (the picture's other pieces'
// with them) beyond the limits, before that scan's work. The work is what
// the decoder itself read, whatever a walk of the markers saw.
void OnJpegProgress(j_common_ptr c) {
  auto* d = static_cast<Decompressor*>(c->client_data);
  if (DecodeStopped()) std::longjmp(d->err.jump, 1);
  const jpeg_decompress_struct& info = d->cinfo;
  // An arithmetic-coded piece cut short and closed with a marker (or not
  // closed): its decoder took a fill as it takes one only then.
  if (d->failAtEnd && d->end.Cut()) std::longjmp(d->err.jump, 1);
  WatchDecoder(d);
  if (info.input_scan_number <= d->countedScans) return;
  d->countedScans = info.input_scan_number;
  JpegScanCost& tally = *d->tally;
  // A piece's further scans are set up again, each.
  if (d->tally != &d->own && info.input_scan_number > 1) tally.setUpWork += JpegScanSetUpWork;
  tally.scans = std::max(tally.scans, info.input_scan_number);
  const std::uint64_t work = ScanWork(info);
  tally.work += work;
  if (d->buffered) tally.bufferedWork += work;
  if (!IsOverScanLimits(tally)) return;
  d->overLimits = true;
  std::longjmp(d->err.jump, 1);
}

// A warning of the decoder while a piece's rows wanted are read: a
// Huffman-coded scan hitting a marker (or the end of the stream) where
// coded data should be stops its decode, as does a restart marker other
// than the one due. A stream merely ending without its end marker after
// the rows wanted is read.
void OnJpegDecodeMessage(j_common_ptr c, int level) {
  auto* d = static_cast<Decompressor*>(c->client_data);
  if (level >= 0 || !d || !d->failAtEnd) return;
  const int code = c->err->msg_code;
  if (code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC) std::longjmp(d->err.jump, 1);
}

// Makes the decompressor, its error handler and progress calls.
bool Create(Decompressor* d) {
  std::memset(&d->cinfo, 0, sizeof(d->cinfo));
  d->cinfo.err = jpeg_std_error(&d->err.pub);
  d->err.pub.error_exit = OnJpegError;
  d->err.pub.emit_message = OnJpegDecodeMessage;
  d->err.pub.output_message = OnJpegOutput;
  d->progress = jpeg_progress_mgr{};
  d->progress.progress_monitor = OnJpegProgress;
  if (setjmp(d->err.jump)) return false;
  jpeg_create_decompress(&d->cinfo);
  d->created = true;
  d->cinfo.client_data = d;
  d->cinfo.progress = &d->progress;
  return true;
}

// Reads a stream of tables alone into the decompressor.
bool ReadTables(Decompressor* d, const std::uint8_t* tables, size_t tablesSize) {
  if (setjmp(d->err.jump)) return false;
  jpeg_mem_src(&d->cinfo, tables, static_cast<unsigned long>(tablesSize));
  return jpeg_read_header(&d->cinfo, FALSE) == JPEG_HEADER_TABLES_ONLY;
}

}  // namespace

// The tables a stream of tables alone leaves in its decoder: the last
// quantization and Huffman table it defines in each slot. (Its other
// markers leave nothing an image's start marker does not reset.)
struct JpegTables {
  JQUANT_TBL quant[NUM_QUANT_TBLS] = {};
  JHUFF_TBL dc[NUM_HUFF_TBLS] = {}, ac[NUM_HUFF_TBLS] = {};
  bool hasQuant[NUM_QUANT_TBLS] = {}, hasDc[NUM_HUFF_TBLS] = {}, hasAc[NUM_HUFF_TBLS] = {};
};

namespace {

// Puts tables read once into a decompressor, as reading their stream again
// would leave them.
bool InstallTables(Decompressor* d, const JpegTables& tables) {
  if (setjmp(d->err.jump)) return false;
  const auto common = reinterpret_cast<j_common_ptr>(&d->cinfo);
  for (int i = 0; i < NUM_QUANT_TBLS; ++i)
    if (tables.hasQuant[i]) {
      if (!d->cinfo.quant_tbl_ptrs[i]) d->cinfo.quant_tbl_ptrs[i] = jpeg_alloc_quant_table(common);
      *d->cinfo.quant_tbl_ptrs[i] = tables.quant[i];
    }
  for (int i = 0; i < NUM_HUFF_TBLS; ++i) {
    if (tables.hasDc[i]) {
      if (!d->cinfo.dc_huff_tbl_ptrs[i]) d->cinfo.dc_huff_tbl_ptrs[i] = jpeg_alloc_huff_table(common);
      *d->cinfo.dc_huff_tbl_ptrs[i] = tables.dc[i];
    }
    if (tables.hasAc[i]) {
      if (!d->cinfo.ac_huff_tbl_ptrs[i]) d->cinfo.ac_huff_tbl_ptrs[i] = jpeg_alloc_huff_table(common);
      *d->cinfo.ac_huff_tbl_ptrs[i] = tables.ac[i];
    }
  }
  return true;
}

// Reads the header of a stream; an abbreviated one (a TIFF's strip or
// tile) after its tables, held apart and read once already. A stream whose
// ending early is damage is read from an EndSource.
bool OpenHeader(Decompressor* d, const std::uint8_t* data, size_t size, const JpegTables* tables = nullptr,
                bool endSource = false) {
  if (!Create(d)) return false;
  if (tables && !InstallTables(d, *tables)) return false;
  if (setjmp(d->err.jump)) return false;
  if (endSource) {
    d->end = EndSource{};
    d->end.pub.next_input_byte = nullptr;
    d->end.pub.bytes_in_buffer = 0;  // (the first bytes come from the first fill)
    d->end.data = data;
    d->end.size = size;
    d->end.pub.init_source = InitEndSource;
    d->end.pub.fill_input_buffer = FillEndSource;
    d->end.pub.skip_input_data = SkipEndSource;
    d->end.pub.resync_to_restart = jpeg_resync_to_restart;
    d->end.pub.term_source = TermEndSource;
    d->cinfo.src = &d->end.pub;
  } else {
    jpeg_mem_src(&d->cinfo, data, static_cast<unsigned long>(size));
  }
  return jpeg_read_header(&d->cinfo, TRUE) == JPEG_HEADER_OK;
}

// The output size of the scale chosen, then the start of decompression. A
// progressive or multi-scan picture is buffered whole by the decoder (as
// coefficients: up to 6 bytes a pixel for full-resolution colour) before
// any row comes out. That buffer and the decoded picture together stay
// within the budget of one full decode and its drawn copy (twice the
// picture byte limit): beyond it the decoder stops with an error (it has no
// backing store) instead of taking the memory. A reduced picture leaves
// nearly all of it to the buffer, so every picture within the size limit
// has its thumbnail. A stream that is a piece of a larger picture (a TIFF's
// strip) is given the bytes of the whole picture as decoded beside it
// (heldBytes), so that its buffer stays within what the picture's own
// stream would have.
bool Start(Decompressor* d, std::uint64_t heldBytes) {
  if (setjmp(d->err.jump)) return false;
  jpeg_calc_output_dimensions(&d->cinfo);
  const std::uint64_t budget = PictureByteLimit() > UINT64_MAX / 2 ? UINT64_MAX : PictureByteLimit() * 2;
  // Room for what the process holds beside the decoder (its libraries,
  // heap and stacks: about 21 MiB in a reader's process), so that a full
  // read of the largest picture the budget takes stays within twice the
  // limit: 48 MiB of the default 512.
  const std::uint64_t room = budget / 32 * 3;
  const std::uint64_t output =
      std::max(heldBytes, std::uint64_t{d->cinfo.output_width} * d->cinfo.output_height * 4);
  d->cinfo.mem->max_memory_to_use =
      static_cast<long>(std::clamp<std::uint64_t>(budget > output + room ? budget - output - room : 0, 1, LONG_MAX));
  return jpeg_start_decompress(&d->cinfo) != 0;
}

// The output size of the scale chosen.
bool CalcOutput(Decompressor* d) {
  if (setjmp(d->err.jump)) return false;
  jpeg_calc_output_dimensions(&d->cinfo);
  return true;
}

// Why the decoder stopped: nobody wants the picture any more, too many
// scans or too much work, want of memory (beyond its budget), or damaged
// data.
GpStatus FailureOf(const Decompressor& d) {
  if (d.overLimits) return ValueOverflow;
  if (d.err.pub.msg_code == JERR_NO_BACKING_STORE || d.err.pub.msg_code == JERR_OUT_OF_MEMORY)
    return DecodeFailure(OutOfMemory);
  return DecodeFailure(GenericError);
}

// Reads the rows one at a time, the first `rows` of them (0: all): rowAt(y)
// says where row y goes (output width pixels of 32 bits), done(y) is told
// once it is there. The decoder stops after the last row wanted: the rest
// of its stream is never decoded.
template <class RowAt, class Done>
bool ReadRows(Decompressor* d, std::uint32_t rows, RowAt& rowAt, Done& done) {
  if (setjmp(d->err.jump)) return false;
  const JDIMENSION last = rows > 0 ? std::min<JDIMENSION>(rows, d->cinfo.output_height) : d->cinfo.output_height;
  while (d->cinfo.output_scanline < last) {
    const auto y = static_cast<int>(d->cinfo.output_scanline);
    JSAMPROW row = reinterpret_cast<JSAMPROW>(rowAt(y));
    if (jpeg_read_scanlines(&d->cinfo, &row, 1) != 1) return false;
    done(y);
  }
  // Every row wanted came (an arithmetic decoder that took its last fill
  // as a cut stream's takes it had its stream cut): the stream's end is
  // no longer looked for (a piece's decoder is not walked on to it either:
  // pieces may all name one stream whose data runs on for megabytes past
  // their rows).
  d->end.EndFill();
  if (d->failAtEnd && d->end.Cut()) return false;
  d->failAtEnd = false;
  if (rows > 0 || last < d->cinfo.output_height)
    jpeg_abort_decompress(&d->cinfo);
  else
    jpeg_finish_decompress(&d->cinfo);
  return true;
}

bool IsCmyk(const jpeg_decompress_struct& c) {
  return c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK;
}

// A row as the decoder gives it (BGRX, or CMYK bytes) into opaque ARGB.
void RowToArgb(std::uint32_t* row, int count, bool cmyk, bool inverted) {
  for (int i = 0; i < count; ++i) {
    std::uint32_t& px = row[i];
    if (!cmyk) {
      px |= 0xFF000000u;
      continue;
    }
    std::uint32_t c = px & 0xFF, m = (px >> 8) & 0xFF, yy = (px >> 16) & 0xFF, k = px >> 24;
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      yy = 255 - yy;
      k = 255 - k;
    }
    std::uint32_t r = c * k / 255, g = m * k / 255, b = yy * k / 255;
    px = 0xFF000000u | (r << 16) | (g << 8) | b;
  }
}

// The colour space a container says its stream is in, over the decoder's guess.
bool SetColour(jpeg_decompress_struct& c, JpegColour colour) {
  switch (colour) {
    case JpegColour::Guess: return true;
    case JpegColour::Grey: c.jpeg_color_space = JCS_GRAYSCALE; return c.num_components == 1;
    case JpegColour::Rgb: c.jpeg_color_space = JCS_RGB; return c.num_components == 3;
    case JpegColour::YCbCr: c.jpeg_color_space = JCS_YCbCr; return c.num_components == 3;
    case JpegColour::Cmyk: c.jpeg_color_space = JCS_CMYK; return c.num_components == 4;
  }
  return false;
}

// Decodes the picture at scale M/8: begin(w, h) is told its size before
// the first row, then rows go as in ReadRows, each turned into ARGB.
template <class Begin, class RowAt, class Done>
GpStatus DecodeWith(const JpegPiece& in, unsigned scaleNum, Begin begin, RowAt rowAt, Done done) {
  Decompressor d;
  if (!OpenHeader(&d, in.data, in.size, in.tables, in.rows > 0) || !SetColour(d.cinfo, in.colour) ||
      (in.maxWidth > 0 && d.cinfo.image_width > in.maxWidth) || (in.maxHeight > 0 && d.cinfo.image_height > in.maxHeight))
    return DecodeFailure(GenericError);
  const bool cmyk = IsCmyk(d.cinfo);
  d.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
  // A picture of many scans is weighed before its decoder walks them.
  if (!in.weighed && jpeg_has_multiple_scans(&d.cinfo) && IsOverScanLimits(WeighJpegScans(in.data, in.size)))
    return ValueOverflow;
  // Its scans' work is counted again as the decoder parses them, against
  // its coefficients (and the picture's other pieces', with theirs).
  // A piece of a picture adds its set-up to the work of the others.
  if (in.tally) d.tally = in.tally;
  const jpeg_decompress_struct& c = d.cinfo;
  for (int i = 0; i < c.num_components; ++i)
    d.tally->coefficients += std::uint64_t{c.comp_info[i].width_in_blocks} * c.comp_info[i].height_in_blocks * 64;
  if (in.tally) {
    in.tally->setUpWork += JpegPieceSetUpWork;
    if (IsOverScanLimits(*in.tally)) return ValueOverflow;
  }
  d.buffered = jpeg_has_multiple_scans(&d.cinfo);
  d.failAtEnd = in.rows > 0;
  d.cinfo.scale_num = scaleNum;
  d.cinfo.scale_denom = 8;
  if (scaleNum < 8) {
    // A reduced picture is resampled again afterwards: the fast paths of the
    // decoder cost nothing visible there.
    d.cinfo.dct_method = JDCT_IFAST;
    d.cinfo.do_fancy_upsampling = FALSE;
    d.cinfo.do_block_smoothing = FALSE;
  }
  if (in.tally) {
    // The rows of the stream its decoder walks: all of a buffered one,
    // else the iMCU rows down to the last row wanted.
    if (!CalcOutput(&d)) return FailureOf(d);
    const std::uint32_t stepRows = std::max(1, c.max_v_samp_factor * c.min_DCT_scaled_size);
    const std::uint32_t steps = (c.output_height + stepRows - 1) / stepRows;
    const std::uint32_t walked = d.buffered || in.rows == 0 ? steps : std::min(steps, (in.rows + stepRows - 1) / stepRows);
    const std::uint64_t rowsWalked =
        std::min<std::uint64_t>(c.image_height, std::uint64_t{walked} * c.max_v_samp_factor * DCTSIZE);
    in.tally->walked += std::uint64_t{c.image_width} * rowsWalked;
    if (GpStatus st = CheckWalkedPixels(in.tally->walked, in.reduced); st != Ok) return st;
  }
  if (!Start(&d, in.heldBytes)) return FailureOf(d);
  const int w = static_cast<int>(d.cinfo.output_width), h = static_cast<int>(d.cinfo.output_height);
  if (GpStatus st = begin(w, h); st != Ok) return st;
  // An Adobe marker says its CMYK is stored inverted; a container that
  // names the colour space has its own convention (plain ink amounts).
  const bool inverted = in.colour == JpegColour::Guess && d.cinfo.saw_Adobe_marker;
  auto converted = [&](int y) {
    RowToArgb(rowAt(y), w, cmyk, inverted);
    done(y);
  };
  return ReadRows(&d, in.rows, rowAt, converted) ? Ok : FailureOf(d);
}

// Decodes the whole picture (or a scaled one: scale M/8) into Rgb storage.
GpStatus DecodeInto(const std::uint8_t* data, size_t size, unsigned scaleNum, Pixels& out) {
  return DecodeWith(
      JpegPiece{data, size}, scaleNum,
      [&](int w, int h) {
        out.Allocate(w, h, Storage::Rgb);
        return Ok;
      },
      [&](int y) { return out.Row(y); }, [](int) {});
}

class JpegSource : public FrameSource {
public:
  JpegSource(SharedBytes data, size_t offset, size_t size, int width, int height)
      : data_(std::move(data)), offset_(offset), size_(size), width_(width), height_(height) {}

  GpStatus Decode(std::uint32_t index, Pixels& out, float&, float&) override {
    if (index != 0) return InvalidParameter;
    // Loaded for a thumbnail above the limit: never at full size.
    if (GpStatus st = CheckPictureSize(width_, height_); st != Ok) return st;
    return DecodeInto(data_->data() + offset_, size_, 8, out);
  }

  GpStatus DecodeRows(const RowSink& sink) override {
    if (GpStatus st = CheckPictureSize(width_, height_); st != Ok) return st;
    std::vector<std::uint32_t> row;
    return DecodeWith(
        JpegPiece{data_->data() + offset_, size_}, 8,
        [&](int w, int) {
          row.resize(static_cast<size_t>(w));
          return Ok;
        },
        [&](int) { return row.data(); }, [&](int y) { sink(y, row.data()); });
  }

  GpStatus DecodeScaled(int minW, int minH, Pixels& out) override {
    const unsigned m = JpegScaleFor(width_, height_, minW, minH);
    if (GpStatus st = CheckPictureSize((static_cast<long>(width_) * m + 7) / 8, (static_cast<long>(height_) * m + 7) / 8);
        st != Ok)
      return st;
    return DecodeInto(data_->data() + offset_, size_, m, out);
  }

private:
  SharedBytes data_;
  size_t offset_;
  size_t size_;
  int width_;
  int height_;
};

}  // namespace

GpStatus DecodeJpegPiece(const JpegPiece& piece, unsigned scaleNum, const std::function<GpStatus(int, int)>& begin,
                         const std::function<std::uint32_t*(int)>& rowAt, const std::function<void(int)>& done) {
  return DecodeWith(piece, scaleNum, begin, rowAt, done);
}

std::shared_ptr<const JpegTables> ReadJpegTables(const std::uint8_t* data, size_t size) {
  Decompressor d;
  if (!data || size == 0 || !Create(&d) || !ReadTables(&d, data, size)) return nullptr;
  auto tables = std::make_shared<JpegTables>();
  const jpeg_decompress_struct& c = d.cinfo;
  for (int i = 0; i < NUM_QUANT_TBLS; ++i)
    if ((tables->hasQuant[i] = c.quant_tbl_ptrs[i] != nullptr)) tables->quant[i] = *c.quant_tbl_ptrs[i];
  for (int i = 0; i < NUM_HUFF_TBLS; ++i) {
    if ((tables->hasDc[i] = c.dc_huff_tbl_ptrs[i] != nullptr)) tables->dc[i] = *c.dc_huff_tbl_ptrs[i];
    if ((tables->hasAc[i] = c.ac_huff_tbl_ptrs[i] != nullptr)) tables->ac[i] = *c.ac_huff_tbl_ptrs[i];
  }
  return tables;
}

unsigned JpegScaleFor(std::int64_t width, std::int64_t height, int minW, int minH) {
  unsigned m = 1;
  while (m < 8 && ((width * m + 7) / 8 < minW || (height * m + 7) / 8 < minH)) ++m;
  return m;
}

GpStatus LoadJpeg(const SharedBytes& data, size_t offset, LoadedImage& out) {
  const std::uint8_t* d = data->data() + offset;
  size_t n = data->size() - offset;
  Decompressor dec;
  if (!OpenHeader(&dec, d, n)) return DecodeFailure(GenericError);
  const jpeg_decompress_struct& c = dec.cinfo;
  out.type = ImageTypeBitmap;
  out.rawFormat = ImageFormatJPEG;
  out.format = PixelFormat24bppRGB;
  out.width = static_cast<int>(c.image_width);
  out.height = static_cast<int>(c.image_height);
  if (out.width <= 0 || out.height <= 0) return GenericError;
  if (GpStatus st = out.reducedOnly ? CheckReducedSize(out.width, out.height) : CheckPictureSize(out.width, out.height);
      st != Ok)
    return st;
  out.flags = ImageFlagsHasRealPixelSize | ImageFlagsReadOnly;
  if (c.num_components == 1)
    out.flags |= ImageFlagsColorSpaceGRAY;
  else if (IsCmyk(c))
    out.flags |= c.jpeg_color_space == JCS_YCCK ? ImageFlagsColorSpaceYCCK : ImageFlagsColorSpaceCMYK;
  else
    out.flags |= ImageFlagsColorSpaceYCBCR;
  if (c.density_unit == 1 || c.density_unit == 2) {
    double k = c.density_unit == 2 ? 2.54 : 1.0;
    if (c.X_density && c.Y_density) {
      out.dpiX = static_cast<float>(c.X_density * k);
      out.dpiY = static_cast<float>(c.Y_density * k);
      out.flags |= ImageFlagsHasRealDPI;
    }
  }
  // The Exif block every reader of the program takes (FindJpegExifBlock).
  size_t exifSize = 0;
  if (const std::uint8_t* exif = FindJpegExifBlock(d, n, exifSize)) ParseExif(exif, exifSize, out.props);
  out.source = std::make_shared<JpegSource>(data, offset, n, out.width, out.height);
  out.decoded = false;
  out.consumed = n;
  return Ok;
}

// ---- Encoding ------------------------------------------------------------------------

namespace {

struct Compressor {
  jpeg_compress_struct cinfo;
  JpegError err;
  bool created = false;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  ~Compressor() {
    if (created) jpeg_destroy_compress(&cinfo);
    std::free(buffer);
  }
};

bool Compress(Compressor* c, int width, int height, int quality, float dpiX, float dpiY, JSAMPROW* rows) {
  std::memset(&c->cinfo, 0, sizeof(c->cinfo));
  c->cinfo.err = jpeg_std_error(&c->err.pub);
  c->err.pub.error_exit = OnJpegError;
  c->err.pub.emit_message = OnJpegMessage;
  c->err.pub.output_message = OnJpegOutput;
  if (setjmp(c->err.jump)) return false;
  jpeg_create_compress(&c->cinfo);
  c->created = true;
  jpeg_mem_dest(&c->cinfo, &c->buffer, &c->size);
  c->cinfo.image_width = static_cast<JDIMENSION>(width);
  c->cinfo.image_height = static_cast<JDIMENSION>(height);
  c->cinfo.input_components = 4;
  c->cinfo.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&c->cinfo);
  jpeg_set_quality(&c->cinfo, quality, TRUE);
  c->cinfo.density_unit = 1;
  c->cinfo.X_density = static_cast<UINT16>(std::lround(dpiX > 0 && dpiX < 65535 ? dpiX : 96));
  c->cinfo.Y_density = static_cast<UINT16>(std::lround(dpiY > 0 && dpiY < 65535 ? dpiY : 96));
  c->cinfo.optimize_coding = TRUE;
  jpeg_start_compress(&c->cinfo, TRUE);
  while (c->cinfo.next_scanline < c->cinfo.image_height)
    jpeg_write_scanlines(&c->cinfo, rows + c->cinfo.next_scanline, c->cinfo.image_height - c->cinfo.next_scanline);
  jpeg_finish_compress(&c->cinfo);
  return true;
}

}  // namespace

GpStatus SaveJpeg(const EncodeInput& in, const EncoderParameters* params, Bytes& out) {
  std::int64_t quality = ParamLong(params, EncoderQuality, 90);
  if (quality < 0 || quality > 100) return InvalidParameter;
  std::int64_t transform = ParamLong(params, EncoderTransformation, 0);
  Pixels px = ToArgb(in.pixels);
  float dpiX = in.dpiX, dpiY = in.dpiY;
  switch (transform) {
    case 0: break;
    case EncoderValueTransformRotate90: RotateFlip(px, Rotate90FlipNone); std::swap(dpiX, dpiY); break;
    case EncoderValueTransformRotate180: RotateFlip(px, Rotate180FlipNone); break;
    case EncoderValueTransformRotate270: RotateFlip(px, Rotate270FlipNone); std::swap(dpiX, dpiY); break;
    case EncoderValueTransformFlipHorizontal: RotateFlip(px, RotateNoneFlipX); break;
    case EncoderValueTransformFlipVertical: RotateFlip(px, Rotate180FlipX); break;
    default: return InvalidParameter;
  }
  std::vector<JSAMPROW> rows(px.height);
  for (int y = 0; y < px.height; ++y) rows[y] = reinterpret_cast<JSAMPROW>(px.Row(y));
  Compressor c;
  if (!Compress(&c, px.width, px.height, static_cast<int>(quality), dpiX, dpiY, rows.data())) return GenericError;
  out.assign(c.buffer, c.buffer + c.size);
  return Ok;
}

// ---- EXIF -------------------------------------------------------------------------------

void ParseExif(const std::uint8_t* data, size_t size, std::vector<Property>& props) {
  WalkExif(data, size, [&props](const TExifEntry& e) {
    Bytes value(e.value, e.value + e.size);
    // Values are kept in host (little-endian) order.
    const size_t unit = e.count ? e.size / e.count : 0;
    if (e.bigEndian && unit > 1) {
      size_t word = (unit == 8) ? 4 : unit;
      for (size_t k = 0; k + word <= value.size(); k += word)
        for (size_t a = 0, b = word - 1; a < b; ++a, --b) std::swap(value[k + a], value[k + b]);
    }
    // The orientation is the main directory's alone (as every reader takes
    // it), whatever tag of that number a further directory holds.
    if (e.tag == PropertyTagOrientation && e.directory != TExifDirectory::Main) return;
    SetProperty(props, e.tag, e.type, value.data(), value.size());
  });
}

}  // namespace gdip

namespace gdip {

JpegScanCost WeighJpegScans(const std::uint8_t* data, size_t size) {
  JpegScanCost cost;
  if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8) return cost;
  struct Component {
    int id;
    std::uint64_t blocks;
  };
  std::vector<Component> components;
  std::uint64_t work = 0;
  std::size_t at = 2;
  int frameComponents = 0;
  unsigned interval = 0;  // the restart interval in MCUs (0: none)
  bool arithmetic = false;
  std::uint64_t mcus = 0;  // of a scan of several components
  while (at + 4 <= size && cost.scans <= JpegScanLimit) {
    // Between segments the decoder looks for the next marker as this does:
    // stray bytes, fill bytes and stuffed zeros (FF 00) are skipped.
    if (data[at] != 0xFF || data[at + 1] == 0xFF) {
      ++at;
      continue;
    }
    const std::uint8_t marker = data[at + 1];
    if (marker == 0x00) {
      at += 2;
      continue;
    }
    if (marker == 0xD9) break;  // the end of the picture
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
      at += 2;
      continue;
    }
    const std::size_t length = (std::size_t{data[at + 2]} << 8) | data[at + 3];
    const std::uint8_t* p = data + at + 4;
    const std::size_t n = std::min(size - (at + 4), length >= 2 ? length - 2 : 0);
    at += 2 + length;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (marker == 0xDD && n >= 2) interval = (unsigned{p[0]} << 8) | p[1];  // restarts from here on
    if (frame && n >= 6 && components.empty()) {
      // The blocks of each component, by its sampling against the largest.
      const std::uint64_t height = (p[1] << 8) | p[2], width = (p[3] << 8) | p[4];
      cost.width = static_cast<std::uint32_t>(width);
      cost.height = static_cast<std::uint32_t>(height);
      const int count = p[5];
      frameComponents = count;
      cost.bufferedWhole = (marker & 3) == 2;  // a progressive frame
      arithmetic = marker >= 0xC9;
      int hMax = 1, vMax = 1;
      for (int i = 0; i < count && 8 + 3 * std::size_t(i) < n; ++i) {
        hMax = std::max(hMax, p[7 + 3 * i] >> 4);
        vMax = std::max(vMax, p[7 + 3 * i] & 15);
      }
      cost.rowsPerStep = 8 * vMax;
      mcus = ((width + 8 * hMax - 1) / (8 * hMax)) * ((height + 8 * vMax - 1) / (8 * vMax));
      for (int i = 0; i < count && 8 + 3 * std::size_t(i) < n; ++i) {
        const int h = std::max(1, p[7 + 3 * i] >> 4), v = std::max(1, p[7 + 3 * i] & 15);
        const std::uint64_t w8 = ((width * h + hMax - 1) / hMax + 7) / 8, h8 = ((height * v + vMax - 1) / vMax + 7) / 8;
        components.push_back({p[6 + 3 * i], w8 * h8});
        cost.coefficients += w8 * h8 * 64;
      }
    }
    if (marker != 0xDA) continue;
    // A first scan without every component: the others come in later scans.
    if (cost.scans == 0 && n >= 1 && p[0] < frameComponents) cost.bufferedWhole = true;
    ++cost.scans;
    // The scan's work (JpegScanWork): the blocks of its components, its
    // band of coefficients (Ss to Se), its restarts: one component's scan
    // has an MCU a block, one of several the MCUs of the frame.
    if (n >= 1 && n >= 1 + 2 * std::size_t(p[0]) + 3) {
      const int count = p[0];
      const int ss = p[1 + 2 * count], se = p[2 + 2 * count];
      std::uint64_t blocks = 0;
      for (int i = 0; i < count; ++i)
        for (const Component& c : components)
          if (c.id == p[1 + 2 * i]) blocks += c.blocks;
      work += JpegScanWork(blocks, se - ss + 1, count == 1 ? blocks : mcus, interval, arithmetic);
    }
    // The scan's coded data runs to the next marker other than a restart;
    // fill bytes before a zero are a stuffed FF of the data, as the decoder
    // reads them.
    while (at + 1 < size) {
      if (data[at] != 0xFF) {
        ++at;
        continue;
      }
      std::size_t k = at + 1;
      while (k < size && data[k] == 0xFF) ++k;
      if (k < size && (data[k] == 0 || (data[k] >= 0xD0 && data[k] <= 0xD7))) {
        at = k + 1;
        continue;
      }
      at = k - 1;
      break;
    }
  }
  cost.work = work;
  cost.bufferedWork = cost.scans > 1 ? work : 0;
  return cost;
}

void JpegScanCost::Add(const JpegScanCost& piece) {
  scans = std::max(scans, piece.scans);
  coefficients += piece.coefficients;
  work += piece.work;
  bufferedWork += piece.bufferedWork;
  bufferedWhole = bufferedWhole || piece.bufferedWhole;
  walked += piece.walked;
  setUpWork += piece.setUpWork;
}

GpStatus CheckWalkedPixels(std::uint64_t walked, bool reduced) {
  // Four fifths of the pixels walked against the limit: a quarter more.
  const auto weighed = static_cast<std::int64_t>(std::min<std::uint64_t>(walked - walked / 5, INT64_MAX));
  return reduced ? CheckReducedSize(weighed, 1) : CheckPictureSize(weighed, 1);
}

bool IsOverScanLimits(const JpegScanCost& cost) {
  if (cost.scans > JpegScanLimit) return true;
  if (cost.coefficients > 0 && cost.work > cost.coefficients * JpegScanWorkLimit) return true;
  const std::uint64_t limit = GdipGetPictureSizeLimit();
  // The set-up of a picture's pieces with their scans' work: what the
  // coefficients allow, and the set-up the pieces' stored bytes pay for.
  const std::uint64_t most = std::max(cost.coefficients, limit);
  const std::uint64_t paid = std::min(cost.storedBytes, UINT64_MAX / 4 / JpegSetUpWorkPerStoredByte);
  if (cost.setUpWork > 0 && most <= UINT64_MAX / 4 / JpegScanWorkLimit) {
    const std::uint64_t allowed = most * JpegScanWorkLimit + paid * JpegSetUpWorkPerStoredByte;
    if (cost.setUpWork > allowed || cost.work > allowed - cost.setUpWork) return true;
  }
  return cost.bufferedWork > 0 && limit <= UINT64_MAX / JpegScanWorkLimit && cost.bufferedWork > limit * JpegScanWorkLimit;
}

}  // namespace gdip

bool GdipIsJpegOverScanLimit(const std::uint8_t* data, std::size_t size) {
  return gdip::IsOverScanLimits(gdip::WeighJpegScans(data, size));
}

std::uint64_t JpegScanWork(std::uint64_t blocks, int band, std::uint64_t units, unsigned interval, bool arithmetic) {
  const std::uint64_t restarts = interval > 0 ? (units + interval - 1) / interval : 0;
  return blocks * static_cast<std::uint64_t>(std::max(1, band) + JpegBlockStepWork) +
         restarts * static_cast<std::uint64_t>(arithmetic ? JpegArithmeticRestartWork : JpegRestartWork);
}

bool GdipIsJpegBufferedWhole(const std::uint8_t* data, std::size_t size) {
  const gdip::JpegScanCost cost = gdip::WeighJpegScans(data, size);
  return cost.bufferedWhole || cost.width == 0 || cost.scans == 0;
}
