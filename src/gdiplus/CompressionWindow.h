#pragma once
// What the libraries behind libtiff's LZMA and zstd codecs allocate for a
// stored strip or tile before they decode any of it, read from the same
// header fields they read: the dictionary an xz stream's block names
// (liblzma takes it with no limit: a header of a few bytes can ask for
// gigabytes), and the window a zstd frame names (up to 128 MiB). A reader
// counts it for every handle that decodes such a piece at once. Stateless
// functions; any thread. Internal to gdiplus.
#include <cstddef>
#include <cstdint>

namespace gdip {

// The largest dictionary the blocks of an xz stream name, as far as their
// headers can be found without decoding: a block says where its data ends
// in its header, or its LZMA2 data says it, chunk by chunk (libtiff's
// writer says it so); a block whose end neither says may hide a larger one
// after it, and the most (4 GiB) is counted. 0 when the stream's header
// does not read (its decoder fails before it allocates).
std::uint64_t XzDictionaryBytes(const std::uint8_t* data, std::size_t size);

// The largest window the frames of a zstd stream name, no more than their
// content where they say it, nor than the most its decoder takes (128 MiB;
// beyond, it fails before it allocates); 0 when no frame header reads.
std::uint64_t ZstdWindowBytes(const std::uint8_t* data, std::size_t size);

}  // namespace gdip
