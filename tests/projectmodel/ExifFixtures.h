#pragma once
// Pictures carrying EXIF data, written with libexif: a program that lists
// this file links libexif, which the model itself opens only on first use.
#include "platform/rtl/SysUtils.h"

namespace pmtest {

// A JPEG carrying EXIF orientation and date taken ("YYYY:MM:DD HH:MM:SS").
bool MakeJpegWithExif(const UnicodeString& path, int width, int height, int orientation, const char* taken);

}  // namespace pmtest
