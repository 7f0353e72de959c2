#pragma once
// What a file's container says it holds, read from its own bytes rather
// than from how far a demuxer got: a download that stopped leaves a file
// whose header still tells the whole length while its demuxer simply meets
// the end early, which looks like a clip that ends there. Matroska and WebM
// (the Segment's size), AVI (the size of each RIFF chunk) and MP4 or
// QuickTime (the size of each top-level box) tell how many bytes follow;
// program and transport streams tell nothing, and are never found cut.
//
// Plain functions that open the file on their own; safe on any thread.
#include <string>

#include "companions/include/NvBase_TLB.h"

struct AVFormatContext;

namespace media {

// When the file's bytes end before its container says they do: the length
// its header tells (100-ns units, from the container's start): an AVI's
// pictures' (its frames at its frame rate, where the demuxer of a cut AVI
// counts only the frames it found), a Matroska file's own (its longest
// stream's); else 0 (whole, or a container that tells no size).
TMediaTime CutShortLength(const AVFormatContext* file);

}  // namespace media
