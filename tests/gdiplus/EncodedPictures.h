#pragma once
// Pictures encoded straight into memory by the reference libraries (libjpeg,
// libpng), row by row, for the tests and benchmarks that need files our own
// encoders do not write (progressive or 4:4:4 JPEGs, interlaced PNGs) or
// pictures too large to hold whole while they are written. Header only: the
// benchmarks include it too. Any thread; no state.
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

namespace encoded {

using Bytes = std::vector<std::uint8_t>;
// Fills row y: width pixels of three (RGB) or four (RGBA) bytes each (a
// JPEG of raw components: that many). Rows are asked for in order, once per
// interlace pass.
using TRowFill = std::function<void(int y, std::uint8_t* row)>;

struct TJpegOptions {
  bool progressive = false;
  bool fullColour = true;  // colour at full resolution (4:4:4), else halved (4:2:0)
  int quality = 90;
  bool grey = false;  // one grey component made from the rows given
  bool arithmetic = false;  // arithmetic coding instead of Huffman
  // Progressive in two scans: the DC coefficients, then the first acBand
  // of the others (0: the usual progression).
  int acBand = 0;
  // Rows of this many samples a pixel stored as they are, no colour
  // transform (grey and alpha, RGB and alpha); 0: RGB rows.
  int rawComponents = 0;
  // A restart every this many MCUs (0: none).
  unsigned restartInterval = 0;
};

inline Bytes EncodeJpeg(int w, int h, const TJpegOptions& options, const TRowFill& fill) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  const int components = options.rawComponents > 0 ? options.rawComponents : 3;
  c.input_components = components;
  c.in_color_space = options.rawComponents > 0 ? JCS_UNKNOWN : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, options.quality, TRUE);
  if (options.grey) jpeg_set_colorspace(&c, JCS_GRAYSCALE);
  for (int i = 0; i < c.num_components; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
  if (!options.fullColour && !options.grey) c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 2;
  if (options.progressive) jpeg_simple_progression(&c);
  jpeg_scan_info twoScans[2] = {};
  if (options.acBand > 0) {
    for (jpeg_scan_info& scan : twoScans) {
      scan.comps_in_scan = 1;
      scan.component_index[0] = 0;
    }
    twoScans[1].Ss = 1;
    twoScans[1].Se = options.acBand;
    c.scan_info = twoScans;
    c.num_scans = 2;
  }
  c.arith_code = options.arithmetic ? TRUE : FALSE;
  c.restart_interval = options.restartInterval;
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(w) * components);
  while (c.next_scanline < c.image_height) {
    fill(static_cast<int>(c.next_scanline), row.data());
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// The JPEG with one of its scans (with the tables written just before it;
// scan -1: the last) repeated `copies` more times right after it: a small
// file that makes a decoder walk the picture once more per scan, as hostile
// files do.
inline Bytes WithScanRepeated(const Bytes& jpeg, int scan, int copies) {
  std::vector<std::pair<size_t, size_t>> groups;  // each scan with its tables
  size_t groupStart = 0, at = 2;
  bool afterScan = true;  // a new group of tables and scan starts here
  while (at + 2 <= jpeg.size() && jpeg[at] == 0xFF) {
    const std::uint8_t marker = jpeg[at + 1];
    if (marker == 0xD9) break;
    if (afterScan) groupStart = at;
    const size_t length = (size_t{jpeg[at + 2]} << 8) | jpeg[at + 3];
    at += 2 + length;
    afterScan = marker == 0xDA;
    if (!afterScan) continue;
    while (at + 1 < jpeg.size() && !(jpeg[at] == 0xFF && jpeg[at + 1] != 0 && (jpeg[at + 1] < 0xD0 || jpeg[at + 1] > 0xD7)))
      ++at;
    groups.emplace_back(groupStart, at);
  }
  if (groups.empty()) return jpeg;
  const auto [from, to] = groups[scan < 0 || scan >= int(groups.size()) ? groups.size() - 1 : size_t(scan)];
  Bytes out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(to));
  for (int i = 0; i < copies; ++i)
    out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(from), jpeg.begin() + static_cast<std::ptrdiff_t>(to));
  out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(to), jpeg.end());
  return out;
}

// How many scans a JPEG has.
inline int JpegScanCount(const Bytes& jpeg) {
  int scans = 0;
  for (size_t i = 0; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) ++scans;
  return scans;
}

// A progressive grey JPEG of w x h in one flat colour (its scans after the
// first hold little but runs of empty blocks) of `scans` scans in all (at
// least the six it is written with): its last scan repeated, each copy
// walking every coefficient of the picture but the first again, or with
// cheapScans its DC refinement, each copy one coefficient a block.
inline Bytes FlatJpegOfScans(int w, int h, int scans, bool cheapScans = false) {
  const Bytes honest = EncodeJpeg(w, h, {true, true, 90, true}, [w](int, std::uint8_t* row) {
    std::fill(row, row + static_cast<size_t>(w) * 3, std::uint8_t{0x60});
  });
  return WithScanRepeated(honest, cheapScans ? 4 : -1, scans - JpegScanCount(honest));
}

// A grey JPEG of w x h in one flat colour, progressive in `scans` scans: its
// DC, then the first `band` of the other coefficients again and again (each
// copy walking every block of the picture, `band` coefficients a block).
// With 100 scans of 5, the most scans one JPEG may have, of 496 of the 512
// coefficients of work a block allowed.
inline Bytes FlatJpegOfBandScans(int w, int h, int scans, int band) {
  TJpegOptions options{true, true, 90, true};
  options.acBand = band;
  const Bytes two = EncodeJpeg(w, h, options, [w](int, std::uint8_t* row) {
    std::fill(row, row + static_cast<size_t>(w) * 3, std::uint8_t{0x60});
  });
  return WithScanRepeated(two, -1, scans - 2);
}

// A grey progressive JPEG of w x h whose DC scan is followed by `scans` - 1
// scans of the AC band 1 to `band` that hold no coded data at all (each
// only its header: the decoder walks every block of the picture per scan
// for nothing), Huffman or arithmetic coded, with a restart every
// `restartInterval` blocks (0: none; a restart missing from the data is
// made up by the decoder at each interval): a file of about a kilobyte.
inline Bytes EmptyScansJpeg(int w, int h, int scans, int band, bool arithmetic, int restartInterval) {
  TJpegOptions options{true, true, 90, true};
  options.acBand = band;
  options.arithmetic = arithmetic;
  const Bytes two = EncodeJpeg(w, h, options, [w](int, std::uint8_t* row) {
    std::fill(row, row + static_cast<size_t>(w) * 3, std::uint8_t{0x60});
  });
  // The segments up to the second scan's header, and that header.
  Bytes head(two.begin(), two.begin() + 2);
  const auto interval = static_cast<std::uint16_t>(restartInterval);
  if (interval > 0)
    head.insert(head.end(), {0xFF, 0xDD, 0x00, 0x04, std::uint8_t(interval >> 8), std::uint8_t(interval)});
  Bytes scan;
  size_t at = 2;
  int seen = 0;
  while (at + 4 <= two.size() && two[at] == 0xFF) {
    const std::uint8_t marker = two[at + 1];
    const size_t length = (size_t{two[at + 2]} << 8) | two[at + 3];
    const Bytes segment(two.begin() + static_cast<std::ptrdiff_t>(at),
                        two.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
    at += 2 + length;
    if (marker != 0xDA) {
      if (marker != 0xDD) head.insert(head.end(), segment.begin(), segment.end());
      continue;
    }
    if (++seen == 2) {
      scan = segment;
      break;
    }
    // The DC scan keeps no data either.
    head.insert(head.end(), segment.begin(), segment.end());
    while (at + 1 < two.size() && !(two[at] == 0xFF && two[at + 1] != 0 && (two[at + 1] < 0xD0 || two[at + 1] > 0xD7)))
      ++at;
  }
  for (int i = 1; i < scans; ++i) head.insert(head.end(), scan.begin(), scan.end());
  head.insert(head.end(), {0xFF, 0xD9});
  return head;
}

// A JPEG damaged past its header: the flat picture of six scans whose
// second scan asks for a band no JPEG has. Its size reads; it does not
// decode.
inline Bytes DamagedJpeg(int w, int h) {
  Bytes bytes = FlatJpegOfScans(w, h, 6);
  std::size_t second = 0;
  for (std::size_t i = 0, seen = 0; i + 1 < bytes.size() && !second; ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA && ++seen == 2) second = i;
  if (!second) return {};
  const std::size_t components = bytes[second + 4];
  bytes[second + 5 + 2 * components + 1] = 0x50;  // the band's end past 63
  return bytes;
}

// A little-endian TIFF being written by hand: its header, then one
// directory of entries (each value inline, a short's in the low half, or the
// offset of what follows the directory), then the caller's data.
struct TTiffBytes {
  struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count, value;
  };
  Bytes out = {'I', 'I', 42, 0, 8, 0, 0, 0};
  void Put16(std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void Put32(std::uint32_t v) {
    Put16(v & 0xFFFF);
    Put16(v >> 16);
  }
  // Where the data after a directory of n entries starts.
  static std::uint32_t After(size_t n) { return 8 + 2 + 12 * static_cast<std::uint32_t>(n) + 4; }
  void Directory(const std::vector<Entry>& entries) {
    Put16(static_cast<std::uint32_t>(entries.size()));
    for (const Entry& e : entries) {
      Put16(e.tag);
      Put16(e.type);
      Put32(e.count);
      Put32(e.value);
    }
    Put32(0);  // no further directory
  }
};

struct TTiffOptions {
  int tile = 0;          // tiles of tile x tile pixels; 0: strips
  int rowsPerStrip = 0;  // 0: the whole picture in one strip
  bool bottomUp = false; // rows stored bottom first (orientation 4)
  bool withPixels = true;  // false: the header alone, its pixel data beyond the end of the file
};

// An uncompressed 8-bit RGB TIFF, written by hand (tests cannot reach the
// codec's libtiff): little-endian, one directory, the pixel data after it.
inline Bytes EncodeTiff(int w, int h, const TTiffOptions& options, const TRowFill& fill) {
  // The stored blocks (strips or tiles): their sizes, and their bytes in
  // file order when the pixels are written.
  std::vector<std::uint32_t> sizes;
  std::vector<Bytes> blocks;
  std::vector<std::uint8_t> rgb(options.withPixels ? static_cast<size_t>(w) * 3 : 0);
  auto rowOf = [&](int y) {
    fill(y, rgb.data());
    return rgb;
  };
  const int stored = options.tile;
  if (stored > 0) {
    const int across = (w + stored - 1) / stored;
    for (int ty = 0; ty < h; ty += stored)
      for (int tx = 0; tx < w; tx += stored) sizes.push_back(static_cast<std::uint32_t>(stored * stored * 3));
    if (options.withPixels) {
      blocks.assign(sizes.size(), Bytes(static_cast<size_t>(stored) * stored * 3, 0));
      for (int y = 0; y < h; ++y) {
        const std::vector<std::uint8_t> row = rowOf(y);
        for (int x = 0; x < w; ++x)
          for (int k = 0; k < 3; ++k)
            blocks[static_cast<size_t>(y / stored) * across + x / stored]
                  [(static_cast<size_t>(y % stored) * stored + x % stored) * 3 + k] = row[static_cast<size_t>(x) * 3 + k];
      }
    }
  } else {
    const int rows = options.rowsPerStrip > 0 ? options.rowsPerStrip : h;
    for (int y0 = 0; y0 < h; y0 += rows) {
      sizes.push_back(static_cast<std::uint32_t>(std::min(h - y0, rows)) * static_cast<std::uint32_t>(w) * 3);
      if (!options.withPixels) continue;
      Bytes b;
      for (int y = y0; y < std::min(h, y0 + rows); ++y) {
        const std::vector<std::uint8_t> row = rowOf(options.bottomUp ? h - 1 - y : y);
        b.insert(b.end(), row.begin(), row.end());
      }
      blocks.push_back(std::move(b));
    }
  }
  TTiffBytes tiff;
  using Entry = TTiffBytes::Entry;
  const auto n = static_cast<std::uint32_t>(sizes.size());
  std::vector<Entry> entries = {{256, 4, 1, static_cast<std::uint32_t>(w)},
                                {257, 4, 1, static_cast<std::uint32_t>(h)},
                                {258, 3, 3, 0},  // bits: at the offset below
                                {259, 3, 1, 1},  // no compression
                                {262, 3, 1, 2},  // RGB
                                {273, 4, n, 0},  // strip offsets
                                {274, 3, 1, options.bottomUp ? 4u : 1u},
                                {277, 3, 1, 3},
                                {278, 4, 1, static_cast<std::uint32_t>(options.rowsPerStrip > 0 ? options.rowsPerStrip : h)},
                                {279, 4, n, 0},  // strip byte counts
                                {284, 3, 1, 1}};
  if (stored > 0) {
    entries.erase(entries.begin() + 8);  // no rows per strip
    for (Entry& e : entries) {
      if (e.tag == 273) e.tag = 324;
      if (e.tag == 279) e.tag = 325;
    }
    entries.push_back({322, 4, 1, static_cast<std::uint32_t>(stored)});
    entries.push_back({323, 4, 1, static_cast<std::uint32_t>(stored)});
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
  }
  const std::uint32_t bitsAt = TTiffBytes::After(entries.size()), offsetsAt = bitsAt + 6, countsAt = offsetsAt + 4 * n;
  std::uint32_t dataAt = countsAt + 4 * n;
  for (Entry& e : entries) {
    if (e.tag == 258) e.value = bitsAt;
    if ((e.tag == 273 || e.tag == 324)) e.value = n == 1 ? dataAt : offsetsAt;
    if ((e.tag == 279 || e.tag == 325)) e.value = n == 1 ? sizes[0] : countsAt;
  }
  tiff.Directory(entries);
  for (int i = 0; i < 3; ++i) tiff.Put16(8);
  std::uint32_t next = dataAt;
  for (std::uint32_t size : sizes) {
    tiff.Put32(next);
    next += size;
  }
  for (std::uint32_t size : sizes) tiff.Put32(size);
  for (const Bytes& b : blocks) tiff.out.insert(tiff.out.end(), b.begin(), b.end());
  return tiff.out;
}

struct TStripTiffOptions {
  int bits = 8;
  int samples = 3;  // with 2 and grey or 4 and RGB, the last is unassociated alpha
  int compression = 1;
  int photometric = 2;  // 1 grey, 2 RGB, 6 YCbCr
  int subsampling = 0;  // YCbCr: the colour's sampling both ways (0: no tag)
  // Pieces of the page: tiles of tileWidth x tileLength, else strips of
  // rowsPerStrip rows (0: the whole page in one strip); with planar, each
  // sample in pieces of its own (plane after plane).
  std::uint32_t tileWidth = 0, tileLength = 0;
  std::uint32_t rowsPerStrip = 0;
  bool planar = false;
  // Old-style JPEG (compression 6): where its stream starts, in the file.
  bool interchangeFormat = false;
  // The bits of a sample given once for every sample (as readers allow),
  // so that a header of thousands of samples a pixel stays small.
  bool bitsOnce = false;
  // The tables of the pieces' abbreviated JPEG streams, kept apart
  // (JPEGTables; empty: none).
  Bytes jpegTables = {};
  // The pieces' offsets and byte counts as 16-bit values, the pieces
  // stored before them (within the first 64 KB): two bytes a piece each.
  bool shortPieceArrays = false;
};

// A TIFF of the given strips or tiles, stored as they are, compressed as the
// options say (JPEG streams, deflated rows), written by hand: little-endian,
// one directory, the pieces after it. Piece i of the page is
// pieces[order[i]] (order empty: pieces in turn); pieces named more than
// once are stored once, as hostile files share their bytes.
inline Bytes TiffOfPieces(int w, int h, const TStripTiffOptions& options, const std::vector<Bytes>& pieces,
                          std::vector<size_t> order = {}) {
  using Entry = TTiffBytes::Entry;
  if (order.empty())
    for (size_t i = 0; i < pieces.size(); ++i) order.push_back(i);
  const auto samples = static_cast<std::uint32_t>(options.samples);
  const auto n = static_cast<std::uint32_t>(order.size());
  const bool tiled = options.tileWidth > 0;
  std::vector<Entry> entries = {{256, 4, 1, static_cast<std::uint32_t>(w)},
                                {257, 4, 1, static_cast<std::uint32_t>(h)},
                                {258, 3, options.bitsOnce ? 1u : samples, 0},
                                {259, 3, 1, static_cast<std::uint32_t>(options.compression)},
                                {262, 3, 1, static_cast<std::uint32_t>(options.photometric)},
                                {277, 3, 1, samples},
                                {284, 3, 1, options.planar ? 2u : 1u}};
  if (tiled) {
    entries.push_back({322, 4, 1, options.tileWidth});
    entries.push_back({323, 4, 1, options.tileLength});
    entries.push_back({324, 4, n, 0});
    entries.push_back({325, 4, n, 0});
  } else {
    entries.push_back({273, 4, n, 0});
    entries.push_back({278, 4, 1, options.rowsPerStrip > 0 ? options.rowsPerStrip : static_cast<std::uint32_t>(h)});
    entries.push_back({279, 4, n, 0});
  }
  if ((options.samples == 4 && options.photometric == 2) || (options.samples == 2 && options.photometric == 1))
    entries.push_back({338, 3, 1, 2});
  if (options.interchangeFormat) {
    entries.push_back({513, 4, 1, 0});
    entries.push_back({514, 4, 1, static_cast<std::uint32_t>(pieces.empty() ? 0 : pieces[0].size())});
  }
  if (options.subsampling > 0)
    entries.push_back({530, 3, 2, static_cast<std::uint32_t>(options.subsampling) * 0x10001u});
  const auto tablesSize = static_cast<std::uint32_t>(options.jpegTables.size());
  if (tablesSize > 0) entries.push_back({347, 7, tablesSize, 0});
  const bool shortArrays = options.shortPieceArrays && n > 1;
  if (shortArrays)
    for (Entry& e : entries)
      if (e.tag == 273 || e.tag == 279 || e.tag == 324 || e.tag == 325) e.type = 3;
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
  // After the directory: the bits of each sample (when they do not fit
  // inline), the tables, the offsets and the byte counts (when more than
  // one), the pieces; with short arrays, the pieces first.
  const std::uint32_t bitsAt = TTiffBytes::After(entries.size());
  const bool bitsApart = samples > 2 && !options.bitsOnce;
  const std::uint32_t entryBytes = shortArrays ? 2 : 4;
  const std::uint32_t arrayBytes = n > 1 ? 2 * entryBytes * n : 0;
  std::uint32_t piecesBytes = 0;
  for (const Bytes& piece : pieces) piecesBytes += static_cast<std::uint32_t>(piece.size());
  std::uint32_t cursor = bitsAt + (bitsApart ? 2 * samples : 0);
  const std::uint32_t dataAt = shortArrays ? cursor : cursor + tablesSize + arrayBytes;
  if (shortArrays) cursor += piecesBytes;
  const std::uint32_t tablesAt = cursor;
  const std::uint32_t offsetsAt = tablesAt + tablesSize;
  const std::uint32_t countsAt = offsetsAt + (n > 1 ? entryBytes * n : 0);
  std::vector<std::uint32_t> at(pieces.size());
  std::uint32_t next = dataAt;
  for (size_t k = 0; k < pieces.size(); ++k) {
    at[k] = next;
    next += static_cast<std::uint32_t>(pieces[k].size());
  }
  const auto bits = static_cast<std::uint32_t>(options.bits);
  for (Entry& e : entries) {
    if (e.tag == 258) e.value = samples == 1 || options.bitsOnce ? bits : samples == 2 ? bits * 0x10001u : bitsAt;
    if (e.tag == 273 || e.tag == 324) e.value = n == 1 ? at[order[0]] : offsetsAt;
    if (e.tag == 279 || e.tag == 325) e.value = n == 1 ? static_cast<std::uint32_t>(pieces[order[0]].size()) : countsAt;
    if (e.tag == 347) e.value = tablesAt;
    if (e.tag == 513) e.value = dataAt;
  }
  TTiffBytes tiff;
  tiff.Directory(entries);
  if (bitsApart)
    for (std::uint32_t i = 0; i < samples; ++i) tiff.Put16(bits);
  const auto putPieces = [&] {
    for (const Bytes& piece : pieces) tiff.out.insert(tiff.out.end(), piece.begin(), piece.end());
  };
  if (shortArrays) putPieces();
  tiff.out.insert(tiff.out.end(), options.jpegTables.begin(), options.jpegTables.end());
  if (n > 1) {
    const auto put = [&](std::uint32_t v) { shortArrays ? tiff.Put16(v) : tiff.Put32(v); };
    for (size_t k : order) put(at[k]);
    for (size_t k : order) put(static_cast<std::uint32_t>(pieces[k].size()));
  }
  if (!shortArrays) putPieces();
  return tiff.out;
}

// A JPEG stream split in two as a TIFF stores its JPEG pieces: the
// stream without its quantization and Huffman tables (abbreviated), and
// the tables as a stream of their own (JPEGTables), each table segment
// written `copies` times over (as a hostile file pads it).
struct TAbbreviatedJpeg {
  Bytes stream, tables;
};
inline TAbbreviatedJpeg AbbreviatedJpeg(const Bytes& jpeg, int copies = 1) {
  TAbbreviatedJpeg out;
  Bytes segments;
  out.stream = {0xFF, 0xD8};
  size_t at = 2;
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA) {
    const size_t length = 2 + ((size_t{jpeg[at + 2]} << 8) | jpeg[at + 3]);
    Bytes& to = jpeg[at + 1] == 0xDB || jpeg[at + 1] == 0xC4 ? segments : out.stream;
    to.insert(to.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at),
              jpeg.begin() + static_cast<std::ptrdiff_t>(std::min(jpeg.size(), at + length)));
    at += length;
  }
  out.stream.insert(out.stream.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.end());
  out.tables = {0xFF, 0xD8};
  for (int i = 0; i < copies; ++i) out.tables.insert(out.tables.end(), segments.begin(), segments.end());
  out.tables.insert(out.tables.end(), {0xFF, 0xD9});
  return out;
}

// A grey w x h page in square tiles of `tile` pixels that all name one
// flat abbreviated JPEG stream, its tables kept apart (JPEGTables) with each
// table written `tableCopies` times over; the tiles' offsets and byte counts
// are 16-bit values. A file of four bytes a tile and the tables: tens of
// thousands of tiny pieces, each of which a decoder sets up anew, and
// tables that every piece's decoder would read again. With `scans` more
// than one, the stream is progressive in that many scans (its DC, then the
// first AC coefficient again and again): each scan set up anew too.
inline Bytes SharedTileJpegTiff(int w, int h, int tile, int tableCopies, int scans = 1) {
  const TAbbreviatedJpeg jpeg = AbbreviatedJpeg(
      scans > 1 ? FlatJpegOfBandScans(tile, tile, scans, 1)
                : EncodeJpeg(tile, tile, {false, true, 90, true}, [tile](int, std::uint8_t* row) {
                    std::fill(row, row + static_cast<size_t>(tile) * 3, std::uint8_t{0x60});
                  }),
      tableCopies);
  TStripTiffOptions options{8, 1, 7, 1, 0};
  options.tileWidth = options.tileLength = static_cast<std::uint32_t>(tile);
  options.jpegTables = jpeg.tables;
  options.shortPieceArrays = true;
  const size_t tiles = static_cast<size_t>((w + tile - 1) / tile) * static_cast<size_t>((h + tile - 1) / tile);
  return TiffOfPieces(w, h, options, {jpeg.stream}, std::vector<size_t>(tiles, 0));
}

// A w x h TIFF in JPEG tiles of `tile` x `tile` as libtiff's JPEG codec
// writes them (tiffcp -c jpeg:90 -t, an image library's tiled save): each
// tile an abbreviated baseline stream of its own at quality 90, the tables
// they share kept apart (JPEGTables); grey, or YCbCr with the colour halved
// both ways. Tiles over the page's edge repeat its last column and row.
// fill(y, row) gives row y of the page, 3 samples a pixel.
inline Bytes TiledJpegTiff(int w, int h, int tile, bool grey, const TRowFill& fill) {
  std::vector<std::vector<std::uint8_t>> page(static_cast<size_t>(h), std::vector<std::uint8_t>(size_t(w) * 3));
  for (int y = 0; y < h; ++y) fill(y, page[static_cast<size_t>(y)].data());
  std::vector<Bytes> streams;
  Bytes tables;
  for (int ty = 0; ty < h; ty += tile)
    for (int tx = 0; tx < w; tx += tile) {
      TAbbreviatedJpeg jpeg = AbbreviatedJpeg(
          EncodeJpeg(tile, tile, {false, false, 90, grey}, [&](int y, std::uint8_t* row) {
            const auto& from = page[static_cast<size_t>(std::min(ty + y, h - 1))];
            for (int x = 0; x < tile; ++x)
              std::copy_n(&from[static_cast<size_t>(std::min(tx + x, w - 1)) * 3], 3, row + x * 3);
          }));
      if (tables.empty()) tables = std::move(jpeg.tables);
      streams.push_back(std::move(jpeg.stream));
    }
  TStripTiffOptions options{8, grey ? 1 : 3, 7, grey ? 1 : 6, grey ? 0 : 2};
  options.tileWidth = options.tileLength = static_cast<std::uint32_t>(tile);
  options.jpegTables = std::move(tables);
  return TiffOfPieces(w, h, options, streams);
}

// Fills rows with grain: every sample its own value, so that every MCU of
// a JPEG made of them takes bits of its own.
inline TRowFill Grain(int w) {
  return [w](int y, std::uint8_t* row) {
    for (int x = 0; x < w * 3; ++x) {
      std::uint32_t s = static_cast<std::uint32_t>(y) * 0x9E3779B9u + static_cast<std::uint32_t>(x) * 0x85EBCA6Bu;
      s ^= s >> 15;
      s *= 0x2C1B3C6Du;
      s ^= s >> 12;
      row[x] = static_cast<std::uint8_t>(s);
    }
  };
}

// A w x h grey JPEG of grain coded as the options say (arithmetic coding,
// a restart interval, progressive), its coded data cut inside its last MCU
// row (`into` of the way through the bytes of that row: halfway unless
// told) and closed with the marker given.
inline Bytes CutInLastRow(int w, int h, TJpegOptions options, std::uint8_t marker, double into = 0.5) {
  options.grey = true;
  const Bytes whole = EncodeJpeg(w, h, options, Grain(w));
  const Bytes shorter = EncodeJpeg(w, h - 8, options, Grain(w));
  size_t cut = shorter.size() - 2 + static_cast<size_t>(static_cast<double>(whole.size() - shorter.size()) * into);
  while (cut > 0 && whole[cut - 1] == 0xFF) --cut;  // not between a stuffed FF and its zero
  Bytes out(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
  out.insert(out.end(), {0xFF, marker});
  return out;
}

// A w x 128 grey TIFF of two 64-row strips of arithmetic-coded grain with
// a restart every MCU row: the second whole (marker 0), or cut `into` of the
// way through its last restart interval and closed with the marker given.
inline Bytes TwoArithmeticStrips(int w, double into, std::uint8_t marker) {
  TJpegOptions options{false, true, 90, true, true};
  options.restartInterval = static_cast<unsigned>(w / 8);
  const Bytes first = EncodeJpeg(w, 64, options, Grain(w));
  TStripTiffOptions strips{8, 1, 7, 1, 0};
  strips.rowsPerStrip = 64;
  return TiffOfPieces(w, 128, strips, {first, marker == 0 ? first : CutInLastRow(w, 64, options, marker, into)});
}

// A zlib stream of nothing: a deflated strip (or a PixarLog one) whose
// data runs out at once.
inline Bytes EmptyZlibStream() { return {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}; }

// A TIFF of w x h grey pixels of `samples` 8-bit samples each (all but the
// first extra samples), in one strip compressed as given (8: deflate, 7:
// JPEG) whose data runs out at once: its header, under 600 bytes, declares
// stored rows thousands of times larger than their pixels.
inline Bytes ManySamplesTiff(int w, int h, int samples, int compression) {
  TStripTiffOptions options{8, samples, compression, 1, 0};
  options.bitsOnce = true;
  return TiffOfPieces(w, h, options, {EmptyZlibStream()});
}

// The header of a progressive 4:4:4 JPEG of w x h alone: its tables, frame
// and first scan's header, no coded data (about 200 bytes). Its decoder
// asks for the whole picture's coefficients at once.
inline Bytes ProgressiveHeader(std::uint16_t w, std::uint16_t h) {
  Bytes jpeg = EncodeJpeg(16, 16, {true, true, 90}, [](int, std::uint8_t* row) { std::fill(row, row + 48, 0x60); });
  for (size_t at = 2; at + 9 < jpeg.size();) {
    if (jpeg[at] != 0xFF) break;
    const std::uint8_t marker = jpeg[at + 1];
    const size_t next = at + 2 + ((size_t{jpeg[at + 2]} << 8) | jpeg[at + 3]);
    if (marker == 0xC2) {
      jpeg[at + 5] = static_cast<std::uint8_t>(h >> 8);
      jpeg[at + 6] = static_cast<std::uint8_t>(h);
      jpeg[at + 7] = static_cast<std::uint8_t>(w >> 8);
      jpeg[at + 8] = static_cast<std::uint8_t>(w);
    }
    if (marker == 0xDA) {
      jpeg.resize(next);
      break;
    }
    at = next;
  }
  return jpeg;
}

// One row of w pixels as the SGI log codecs store it: `planes` byte planes
// (4: LogLuv, 2: LogL), each one value, in runs of the most pixels a run
// holds; the values give neither black nor a case the conversion skips.
inline Bytes SgiLogRow(int w, int planes) {
  Bytes row;
  for (int k = 0; k < planes; ++k)
    for (int left = w; left > 0; left -= 129) {
      row.push_back(static_cast<std::uint8_t>(std::min(left, 129) + 126));
      row.push_back(k == 0 ? 0x40 : 0x80);
    }
  return row;
}

// The kinds of pixels libtiff converts one by one, and plain RGB, as a
// page's photometric kind and compression store them.
enum class TConvertedKind { Rgb, CieLab, LogLuv, LogLuv24, LogL };

inline TStripTiffOptions ConvertedOptions(TConvertedKind kind) {
  switch (kind) {
    case TConvertedKind::Rgb: return {8, 3, 1, 2, 0};
    case TConvertedKind::CieLab: return {8, 3, 1, 8, 0};
    case TConvertedKind::LogLuv: return {16, 3, 34676, 32845, 0};
    case TConvertedKind::LogLuv24: return {16, 3, 34677, 32845, 0};
    case TConvertedKind::LogL: return {16, 1, 34676, 32844, 0};
  }
  return {};
}

// `rows` stored rows of w pixels of the kind, one value.
inline Bytes ConvertedRows(TConvertedKind kind, int w, int rows) {
  Bytes row;
  switch (kind) {
    case TConvertedKind::LogLuv: row = SgiLogRow(w, 4); break;
    case TConvertedKind::LogL: row = SgiLogRow(w, 2); break;
    default: row.assign(static_cast<size_t>(w) * 3, 0x80); break;
  }
  Bytes out;
  for (int y = 0; y < rows; ++y) out.insert(out.end(), row.begin(), row.end());
  return out;
}

// A w x h page of the kind in strips of one row that all point at one
// stored row (a file of about 8 bytes a row): libtiff converts every row.
inline Bytes SharedRowTiff(TConvertedKind kind, int w, int h) {
  TStripTiffOptions options = ConvertedOptions(kind);
  options.rowsPerStrip = 1;
  return TiffOfPieces(w, h, options, {ConvertedRows(kind, w, 1)}, std::vector<size_t>(static_cast<size_t>(h), 0));
}

// A w x h page of the kind in tiles of tile x tile pixels that all share
// one stored tile: libtiff converts each tile whole, however little of it
// the page shows.
inline Bytes SharedTileTiff(TConvertedKind kind, int w, int h, int tile) {
  TStripTiffOptions options = ConvertedOptions(kind);
  options.tileWidth = options.tileLength = static_cast<std::uint32_t>(tile);
  const size_t tiles = static_cast<size_t>((w + tile - 1) / tile) * static_cast<size_t>((h + tile - 1) / tile);
  return TiffOfPieces(w, h, options, {ConvertedRows(kind, tile, tile)}, std::vector<size_t>(tiles, 0));
}

// The JPEG with the bytes FF 00 right after its start marker: stray bytes
// to its decoder, which skips them, as a walk of its markers must too
// (taken for a segment, they would hide its tables and frame).
inline Bytes WithStrayZeroAfterStart(Bytes jpeg) {
  const std::uint8_t stray[] = {0xFF, 0x00};
  jpeg.insert(jpeg.begin() + 2, stray, stray + 2);
  return jpeg;
}

// A TIFF of 594 bytes whose stored rows no machine holds: 64 x 16384 pixels
// of 65535 8-bit samples each (grey, the rest extra samples), in one
// deflate strip that ends after its first row's first bytes. Its pixels
// take 4 MB; a stored row 4 MB, the strip 64 GB.
inline Bytes TiffOfManySamples() {
  using Entry = TTiffBytes::Entry;
  // A zlib stream of one stored block of zeros.
  constexpr std::uint32_t kZeros = 449;
  Bytes strip = {0x78, 0x01, 0x01, kZeros & 0xFF, kZeros >> 8, ~kZeros & 0xFF, (~kZeros >> 8) & 0xFF};
  strip.resize(strip.size() + kZeros, 0);
  const std::uint32_t adler = kZeros << 16 | 1;
  for (int shift = 24; shift >= 0; shift -= 8) strip.push_back(static_cast<std::uint8_t>(adler >> shift));
  std::vector<Entry> entries = {{256, 4, 1, 64},     {257, 4, 1, 16384}, {258, 3, 1, 8},
                                {259, 3, 1, 8},      {262, 3, 1, 1},     {273, 4, 1, 0},
                                {277, 3, 1, 65535},  {278, 4, 1, 16384}, {279, 4, 1, 0},
                                {284, 3, 1, 1}};
  entries[5].value = TTiffBytes::After(entries.size());
  entries[8].value = static_cast<std::uint32_t>(strip.size());
  TTiffBytes tiff;
  tiff.Directory(entries);
  tiff.out.insert(tiff.out.end(), strip.begin(), strip.end());
  return tiff.out;
}

// A TIFF of one strip holding `strip` as it is.
inline Bytes TiffOfOneStrip(int w, int h, const TStripTiffOptions& options, const Bytes& strip) {
  return TiffOfPieces(w, h, options, {strip});
}

// The JPEG claiming `height` rows in its frame, its stream cut after the
// rows it holds (no end marker): a small file of a picture far larger than
// its data, whose decoder fills the missing rows.
inline Bytes WithFrameHeight(Bytes jpeg, std::uint16_t height) {
  for (size_t at = 2; at + 9 < jpeg.size();) {
    if (jpeg[at] != 0xFF) break;
    const std::uint8_t marker = jpeg[at + 1];
    if ((marker >= 0xC0 && marker <= 0xC2) || marker == 0xC9 || marker == 0xCA) {  // Huffman or arithmetic
      jpeg[at + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[at + 6] = static_cast<std::uint8_t>(height);
      break;
    }
    at += 2 + ((size_t{jpeg[at + 2]} << 8) | jpeg[at + 3]);
  }
  if (jpeg.size() >= 2 && jpeg[jpeg.size() - 2] == 0xFF && jpeg.back() == 0xD9) jpeg.resize(jpeg.size() - 2);
  return jpeg;
}

struct TPngOptions {
  bool alpha = false;  // RGBA, else RGB
  bool interlaced = false;
  int compressionLevel = -1;  // -1: the library's default
};

inline Bytes EncodePng(int w, int h, const TPngOptions& options, const TRowFill& fill) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
        o->insert(o->end(), data, data + n);
      },
      nullptr);
  if (options.compressionLevel >= 0) png_set_compression_level(png, options.compressionLevel);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
               options.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<size_t>(w) * (options.alpha ? 4 : 3));
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < h; ++y) {
      fill(y, row.data());
      png_write_row(png, row.data());
    }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace encoded
