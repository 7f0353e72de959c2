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
// ask (blocks times the coefficients of each scan's band), in times the
// picture's coefficients; cameras and editors write about ten scans of two
// to three times. A JPEG over either limit is refused by every reader, the
// imaging layer's with ValueOverflow, before its decoder walks the scans.
constexpr int JpegScanLimit = 100;
constexpr int JpegScanWorkLimit = 8;

// Whether a file's bytes are a JPEG over those limits (also the reason a
// reader gives when it refuses one); walks its markers, decodes nothing.
bool GdipIsJpegOverScanLimit(const std::uint8_t* data, std::size_t size);
