#pragma once
// Why the imaging layer last refused to read each picture file: the status
// of the read that failed (its header, its pixels whole or reduced), kept
// until a later read decodes the file's pixels. The places that tell the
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

// The status the last refused read of the file failed with; Ok when no
// read of it was refused since its pixels last decoded (or it was never
// read). A read given up because nobody wanted the picture is no refusal.
GpStatus GdipLastFileRefusal(const char16_t* filename);

namespace gdip {
// Notes how a read of the file ended: a failure (not Aborted, nor
// NotImplemented) is kept; pixelsDecoded: the pixels decoded, which lets go
// of the file's refusal. An empty name (a picture from a stream) is no file.
void NoteFileRead(const std::u16string& file, GpStatus status, bool pixelsDecoded);
}  // namespace gdip
