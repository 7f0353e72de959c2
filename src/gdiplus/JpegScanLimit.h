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
// to three times. A picture of more than one scan is buffered whole before
// its first row comes out, however small it is read, so its work is also
// held to that of a grey picture of the size limit (GdipSetPictureSizeLimit)
// at the most work allowed: a thumbnail of a far larger progressive picture
// would otherwise take seconds. A JPEG over any of these limits is refused
// by every reader, the imaging layer's with ValueOverflow, before its
// decoder walks the scans; and the imaging layer's decoder holds the same
// limits again as it parses each scan.
constexpr int JpegScanLimit = 100;
constexpr int JpegScanWorkLimit = 8;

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
