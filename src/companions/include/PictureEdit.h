#pragma once
// The entry points of the picture-editing library PictureEdit.so, which the
// photo editor drives: one photo open at a time, edited in place and saved
// to a path. Texts are null-terminated UTF-16; the library never throws.
// Rotate/flip states, zoom steps and tool codes are the library's own.
#include <cstdint>

#include "platform/com/ComBase.h"

inline constexpr char16_t PictureEditModuleName[] = u"PictureEdit.so";

extern "C" {
using TpeOpenPictureFile = int (*)(const char16_t* path);       // non-zero: opened
using TpeSetProjectTempDir = int (*)(const char16_t* folder);
using TpeSaveEditedPictrue = int (*)(const char16_t* path);     // non-zero: saved
using TpeRestoreCurrentPicture = void (*)();
using TpeZoomInZoomOutPicture = void (*)(int step);
using TpeSetRotateFlip = void (*)(int state);
using TpeSetImageCropRect = void (*)(int* left, int* top, int* right, int* bottom);
using TpeRotateImage2 = void (*)(int code);
using TpeGetRotateFlip = int (*)();
using TpeSetPictureEditTool = void (*)(std::uint8_t tool);      // 0: no tool
using TpeSelectRedEyeRegion = void (*)(std::uint8_t on);
using TpeAddRedEyeRegion = void (*)(int left, int top, int right, int bottom);
using TpeGetRedEyeCount = int (*)(void* reserved);
using TpeGetRedEyeRegion = int (*)(int index, int* left, int* top, int* right, int* bottom);
using TpeClearRedEyeRegion = void (*)();
using TpeCorrectRedEye = void (*)(std::uint8_t on);
using TpeRestoreRedEye = void (*)();
// Turns the picture file source a quarter turn into target (which may be
// source): code 1 to the right, 3 to the left. The result is an upright
// JPEG, written whole or not at all. E_INVALIDARG for another code,
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) for a missing source, E_FAIL for
// a picture that cannot be read or a target that cannot be written.
using TpeRotateImage = HRESULT (*)(const char16_t* source, const char16_t* target, int code);
}
