#pragma once
// The limits on a JPEG's scans, which every reader of pictures keeps
// (the imaging layer's decoder and the picture-editing library's own).
// Every scan of a progressive picture walks the blocks of its components
// again (each block's coefficients in the scan's band), so a small file of
// many nearly empty scans would take minutes to decode. Constants and a
// stateless function; any thread.
#include <cstddef>
#include <cstdint>

// The most scans a JPEG may have, and the most work its scans together may
// ask, in times the picture's coefficients. The work is counted in units of
// one coefficient decoded and is what each scan's decoder does: every block
// of its components, each its band of coefficients (Ss to Se; a refinement
// of successive approximation walks its band again) and the step to the
// block whatever its band, and every restart (for arithmetic coding, a reset
// of its statistics). Cameras and editors write about ten scans of four to
// six times. A picture of more than one scan is buffered whole before its
// first row comes out, however small it is read, so its work is also held to
// that of a grey picture of the size limit (GdipSetPictureSizeLimit) at the
// most work allowed: a thumbnail of a far larger progressive picture would
// otherwise take seconds. A JPEG over any of these limits is refused by
// every reader, the imaging layer's with ValueOverflow, before its decoder
// walks the scans; and the imaging layer's decoder holds the same limits
// again as it parses each scan.
constexpr int JpegScanLimit = 100;
constexpr int JpegScanWorkLimit = 12;
// The cost of the units beside a coefficient's, measured on an 8192 x 8192
// grey picture of 100 scans that hold no data (about 0.9 ns a coefficient
// of a band with data): the step to each block, about 19 ns a block
// whatever its band; a restart of Huffman coding about 1 ns (a marker
// found or made up); one of arithmetic coding, its statistics reset, 35 ns.
constexpr int JpegBlockStepWork = 20;
constexpr int JpegRestartWork = 2;
constexpr int JpegArithmeticRestartWork = 36;

// The work of one scan: `blocks` blocks of its components, each its band of
// `band` coefficients, in `units` MCUs with a restart every `interval` of
// them (0: none).
std::uint64_t JpegScanWork(std::uint64_t blocks, int band, std::uint64_t units, unsigned interval, bool arithmetic);

// Whether a file's bytes are a JPEG over those limits (also the reason a
// reader gives when it refuses one); walks its markers, decodes nothing.
// Reads the picture size limit (any thread).
bool GdipIsJpegOverScanLimit(const std::uint8_t* data, std::size_t size);

// Whether a JPEG's decoder holds it whole before its first row
// (progressive, or a first scan without every component), or its markers
// do not say (no frame and scan found): a reader that cannot count the
// scans' work as they are read leaves such a picture to the imaging
// layer's decoder, which does.
bool GdipIsJpegBufferedWhole(const std::uint8_t* data, std::size_t size);
