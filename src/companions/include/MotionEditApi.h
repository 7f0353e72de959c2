#pragma once
// The entry points of the custom motion editor library MotionEdit.so: one
// picture at a time, shown in panels of the custom motion dialog, each with
// the rectangle of one key of a custom motion (the keys' meaning:
// core/MotionKeys.h), which the user moves by dragging it
// and sizes by dragging a corner. The library's windows are children of the
// panels; they live from NewMotionPosition to DeInitCustomMotionEdt (or the
// panel's end). Main thread only; the functions never throw.
#include "platform/com/ComBase.h"
#include "platform/user/Messages.h"

struct TCustomMotionConfig;

inline constexpr char16_t MotionEditModuleName[] = u"MotionEdit.so";

// Reads the picture (upright as the file records it) for the panels to
// come, in frames of frameAspect (width / height of the movie); what was
// there before is released first. E_INVALIDARG without a file or with an
// aspect that is not positive, E_FAIL for a picture that cannot be read
// (the library then holds no picture).
using TInitCustomMotionEdtProc = HRESULT (*)(const char16_t* pictureFile, double frameAspect);
// Shows the picture in a window filling the panel with the rectangle of
// key (four values, read once; a key outside the frame is brought inside).
// Panels are numbered in call order: panel n edits key n. E_FAIL without a
// picture or past the eighth panel, E_INVALIDARG without a window or a key.
using TNewMotionPositionProc = HRESULT (*)(HWND panel, const float* key);
// Puts panel n's key (-1: every panel's) back to the whole picture.
// E_INVALIDARG for a panel that does not exist.
using TResetMotionPositionProc = HRESULT (*)(int panel);
// Writes the whole configuration: each panel's key as now edited at its
// number, zeros after them, the number of panels as the count. 0 (nothing
// written) without a picture, without panels or without a configuration.
using TGetCustomMotionConfigExProc = int (*)(TCustomMotionConfig* config);
// Releases the picture and destroys the panels' windows.
using TDeInitCustomMotionEdtProc = HRESULT (*)();

inline constexpr char InitCustomMotionEdtExportName[] = "InitCustomMotionEdt";
inline constexpr char NewMotionPositionExportName[] = "NewMotionPosition";
inline constexpr char ResetMotionPositionExportName[] = "ResetMotionPosition";
inline constexpr char GetCustomMotionConfigExExportName[] = "GetCustomMotionConfigEx";
inline constexpr char DeInitCustomMotionEdtExportName[] = "DeInitCustomMotionEdt";
