#pragma once
// The entry points of the picture-editing library PictureEdit.so, which the
// photo editor drives. The library holds one open picture and one view at a
// time. The open picture is never changed: the library keeps the source
// (shown upright by its EXIF orientation) and a list of edits over it (crop
// and red-eye regions in source pixels, turn and flip, colour adjustment,
// filters, or a blank slide's fill); previews are drawn from a reduced copy
// at the shown size, and only a save renders the edits at full size.
// Every operation that changes the edits is one undo step.
//
// Texts are null-terminated UTF-16; the library never throws. Main thread
// only, except peRotateImage and peCropImageRect, which are stateless.
//
// Codes: crop type 0 none, 1 16:9, 2 4:3, 3 free; turn and flip 1 right,
// 3 left, 4 mirror left to right, 6 top to bottom, and the accumulated
// state one of the rotate-flip codes 0..7; tool 0 none, 1 red-eye regions;
// fill type 1 solid, 3 gradient; direction 0..11 (filters::TFillDirection);
// flags 0 false, -1 (or 1 where said) true; zoom in percent, 100 to 500
// (100 shows the whole picture); colours ARGB. Filter indexes and names
// are those of the pixel module (filters/PhotoFilters.h); parameters 1..100.
//
// The view posts to the window it was created in (core/AppMessages.h):
// WM_PE_CROPPINGIMAGE while the crop frame is dragged, WM_PE_DELETEOBJECT
// (WParam = 1 for a red-eye region, LParam = its index) when Delete removed
// one, WM_PE_REDEYECHANGED when a region was drawn or moved.
#include <cstdint>

#include "platform/com/ComBase.h"

inline constexpr char16_t PictureEditModuleName[] = u"PictureEdit.so";

extern "C" {
// ---- The view ----------------------------------------------------------------------------
// A child window of parent at (x, y) of width x height showing the open
// picture; non-zero when made (an older view is destroyed first).
using TpeCreatePictureEditView = int (*)(void* parent, int x, int y, int width, int height);
using TpeDestroyPictureEditView = void (*)();
// ---- The open picture ----------------------------------------------------------------------
using TpeSetProjectTempDir = int (*)(const char16_t* folder);   // non-zero: taken
using TpeOpenPictureFile = int (*)(const char16_t* path);       // non-zero: opened (no edits in force)
// Writes the edited picture at full size (JPEG, or PNG by extension) to a
// new file beside path, renamed over it when whole; non-zero: saved.
using TpeSaveEditedPictrue = int (*)(const char16_t* path);
using TpeRestoreCurrentPicture = void (*)();                    // every edit undone (one undo step)
using TpeZoomInZoomOutPicture = void (*)(int percent);
// ---- Undo (each edit is a step) ------------------------------------------------------------
using TpeUndoEdit = int (*)();       // non-zero: a step was undone
using TpeRedoEdit = int (*)();       // non-zero: a step was done again
using TpeCanUndoEdit = int (*)();
using TpeCanRedoEdit = int (*)();
// ---- Turn and flip -------------------------------------------------------------------------
using TpeRotateImage2 = void (*)(int code);
using TpeGetRotateFlip = int (*)();
using TpeSetRotateFlip = void (*)(int state);
// Turns the picture file source a quarter turn into target (which may be
// source): code 1 to the right, 3 to the left. The result is an upright
// JPEG, written whole or not at all. E_INVALIDARG for another code,
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) for a missing source, E_FAIL for
// a picture that cannot be read or a target that cannot be written.
using TpeRotateImage = HRESULT (*)(const char16_t* source, const char16_t* target, int code);
// ---- Crop (rectangles in pixels of the open picture, upright, unturned) ------------------
using TpeSetCropType = void (*)(int type);
using TpeGetCropType = int (*)();
using TpeEnableCropImage = void (*)(int flag);   // -1: a new rectangle can be drawn
using TpeCropImage = void (*)();                 // the drawn rectangle is applied
using TpeCancelCropImage = void (*)();           // back to the applied rectangle
using TpeIsCroped = int (*)();
using TpeGetImageCropRect = void (*)(float* left, float* top, float* right, float* bottom);
using TpeSetImageCropRect = void (*)(float* left, float* top, float* right, float* bottom);  // all 0: none
// Writes that rectangle of the picture file source (pixels of its upright
// picture) to target; non-zero when written.
using TpeCropImageRect = int (*)(float left, float top, float right, float bottom, const char16_t* source,
                                 const char16_t* target);
// ---- Tools and red eyes (regions in pixels of the open picture, right and bottom excluded) --
using TpeSetPictureEditTool = void (*)(std::uint8_t tool);
using TpeSelectRedEyeRegion = void (*)(std::uint8_t on);
using TpeAddRedEyeRegion = void (*)(int left, int top, int right, int bottom);
using TpeGetRedEyeCount = int (*)(int* count);  // count may be nil; the count is also returned
using TpeGetRedEyeRegion = int (*)(int index, int* left, int* top, int* right, int* bottom);  // non-zero: found
using TpeClearRedEyeRegion = void (*)();        // the marking since the tool was chosen is dropped
using TpeCorrectRedEye = void (*)(std::uint8_t on);  // 1: the marked regions are corrected
using TpeRestoreRedEye = void (*)();
// ---- Filters ---------------------------------------------------------------------------------
using TpeGetFilterEffectCount = int (*)();
using TpeGetFilterEffectName = const char16_t* (*)(int index);  // nil outside; static text
// Copies the name into buffer (256 characters with the terminating zero); non-zero when found.
using TpeGetFilterParamName = int (*)(int filter, int param, char16_t* buffer);
// count = 0..3, values = the current parameters (four; the fourth is 0); non-zero when found.
using TpeGetFilterEffectParam = int (*)(int filter, int* count, int* values);
using TpeEnableFilterEffect = void (*)(int filter, int flag);
using TpeApplyFilterEffect = void (*)(int filter, const int* values);  // four values; the fourth is unused
using TpeIsFilterEffectApplyed = int (*)(int filter);
// ---- Blank slides ----------------------------------------------------------------------------
using TpeFillColor = void (*)(std::uint32_t color1, std::uint32_t color2, std::uint32_t color3, int direction,
                              int fillType);
using TpeGetColor = void (*)(std::uint32_t* color1, std::uint32_t* color2, std::uint32_t* color3, int* direction,
                             int* fillType);
}
