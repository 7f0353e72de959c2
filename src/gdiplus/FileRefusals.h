#pragma once
// Why the imaging layer last refused to read each picture file: the status
// of the read that failed (its header, its pixels whole or reduced), kept
// until a later read decodes the file's pixels, and only for the version of
// the file that read met (its size and modification time): a file saved
// again since, mended or not, has no refusal until a read of it fails. The places that tell the
// user why a picture cannot be used name the cause of the failure that
// happened, instead of reading the file again: a second read may meet
// another cause (a read stopped by the processor-time backstop on a busy
// machine ends normally on a quiet one, and a reduced read may take a
// picture its full read cannot).
//
// Threads and lifetimes: process-wide, any thread (a lock of its own); a
// few hundred files are kept, the oldest let go of first.
#include <string>

#include "gdiplus/GdiPlus.h"
#include "platform/rtl/FileIdentity.h"

// The status the last refused read of the file failed with; Ok when no
// read of it was refused since its pixels last decoded (or it was never
// read), or when the file is not the one that read met any more. A read
// given up because nobody wanted the picture is no refusal.
GpStatus GdipLastFileRefusal(const char16_t* filename);

namespace gdip {
// Notes how a read of the file ended: a failure (not Aborted, nor
// NotImplemented) is kept under identity, the file's as its bytes were read
// (Size -1: there was none); pixelsDecoded: the pixels decoded, which lets
// go of the file's refusal. An empty name (a picture from a stream) is no
// file.
void NoteFileRead(const std::u16string& file, const TFileIdentity& identity, GpStatus status, bool pixelsDecoded);
}  // namespace gdip
