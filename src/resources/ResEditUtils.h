#pragma once
// Small pieces the pages, the resource views and the editors share: the
// record a page hands to a clip editor, the copies of a custom motion, the
// captions of the photo filters and their parameters, media-time text, the
// colour pair of the colour pickers and the picture library, the resource
// library's random generator, and the forwarders to the picture-editing
// library PictureEdit.so (loaded by full path from the program folder on
// first use; without it each forwarder logs and answers false or 0).
//
// Main thread only. The random generator is one for the whole library,
// seeded once (tests set the seed).
#include "companions/include/AVElement_TLB.h"
#include "companions/include/EditService_TLB.h"
#include "platform/rtl/System.h"
#include "platform/user/Messages.h"

class TNVProjDoc;
class TNVTimelineService;

// What a page hands to a clip editor for the editor's modal run; the page
// owns it and frees it afterwards.
struct TTimeLineParams {
  Integer ItemIndex = 0;        // the element to edit within Track
  Integer EditIndex = 0;        // the editor's current clip while it steps through them
  Integer SlideshowIndex = 0;
  Integer AspectMode = 3;       // 2 = 4:3, 3 = 16:9
  UnicodeString SlideshowName;
  TNVTimelineService* TimelineService = nullptr;  // nil from the organize page
  TNVProjDoc* ProjDoc = nullptr;
  TComPtr<IMediaList> Track;    // the media list of a main track
  Integer PrevEditIndex = 0;    // the editor's previous clip
  TMediaTime EditorTime = 0;    // 0 from the pages; the editor takes 2 s when not positive
};

// Clear Dest, copy Source's first Count key rectangles (at most 8), then
// the count. In: a motion element's configuration into the custom motion
// editor; Out: the editor's back for playing and applying.
void CopyMotionConfigIn(const TCustomMotionConfig& Source, TCustomMotionConfig& Dest);
void CopyMotionConfigOut(const TCustomMotionConfig& Source, TCustomMotionConfig& Dest);

// The translated caption of a filter of the picture library (exact name)
// and of a filter parameter (A-Z case ignored); "" for an unknown name.
UnicodeString GetPhotoEffectCaption(const UnicodeString& Name);
UnicodeString GetEffectParamCaption(const UnicodeString& Name);
// The filter names and their string IDs, in the library's order.
struct TResourceCaptionRow {
  const char16_t* Name;
  const char16_t* StringId;
};
extern const TResourceCaptionRow PhotoEffectNames[20];
extern const TResourceCaptionRow EffectParamNames[23];

// hh:mm:ss of a time in 100-ns units, each field at least two digits (the
// hours more when needed); with Hundredths ".cc" is added. Integer
// arithmetic: 2,900,000 gives 00:00:00.29.
UnicodeString FormatMediaTime(bool Hundredths, TMediaTime Time);

// Equal after trimming both and ignoring A-Z case.
bool SameTextTrimmed(const UnicodeString& A, const UnicodeString& B);

// A GDI+ ARGB colour as a Windows RGB colour (alpha dropped), and back (opaque).
Cardinal ArgbToColor(Cardinal Argb);
Cardinal ColorToArgb(Cardinal Color);

// ---- The library's random generator ---------------------------------------------------------
// 0 .. Count - 1 (0 when Count is below 1).
Integer ResourceRandom(Integer Count);
// Seeds the one generator (tests, and the generators of the shipped data).
void SetResourceRandomSeed(Cardinal Seed);
// 1 .. Max (1 when Max is below 1); the project front's RandomNonZero once
// the library's hooks are installed.
Integer ResourceRandomNonZero(Integer Max);

// ---- Picture-editing library ------------------------------------------------------------------
bool OpenPictureFile(const UnicodeString& Path);
Integer SetProjectTempDir(const UnicodeString& Folder);
bool SaveEditedPicture(const UnicodeString& Path);
bool RestoreCurrentPicture();
bool ZoomInZoomOutPicture(Integer Step);
bool SetRotateFlip(Integer State);
bool SetImageCropRect(float& Left, float& Top, float& Right, float& Bottom);
bool RotateImage2(Integer Code);
// Turns the picture file Source a quarter turn into Target (1 right, 3
// left; Target may be Source): an upright JPEG, written whole or not at all.
bool RotateImage(const UnicodeString& Source, const UnicodeString& Target, Integer Code);
Integer GetRotateFlip();
bool SetPictureEditTool(Byte Tool);
bool SelectRedEyeRegion(Byte On);
bool AddRedEyeRegion(Integer Left, Integer Top, Integer Right, Integer Bottom);
Integer GetRedEyeCount();
bool GetRedEyeRegion(Integer Index, Integer& Left, Integer& Top, Integer& Right, Integer& Bottom);
bool ClearRedEyeRegion();
bool CorrectRedEye(Byte On);
bool RestoreRedEye();
// For tests: forget the loaded library, so the next forwarder looks again.
void FreePictureEditLibrary();
// ---- Picture-editing library: the photo editor's view, crop, filters, fills and undo --------
// Each forwards to the export of the same name with "pe" before it; without
// the library they answer false, 0, "" or nothing.
bool CreatePictureEditView(HWND Parent, Integer X, Integer Y, Integer Width, Integer Height);
bool DestroyPictureEditView();
bool UndoEdit();
bool RedoEdit();
bool CanUndoEdit();
bool CanRedoEdit();
Integer GetCropType();
bool SetCropType(Integer Type);
bool EnableCropImage(Integer Flag);
bool CropImage();
bool CancelCropImage();
bool IsCroped();
bool GetImageCropRect(float& Left, float& Top, float& Right, float& Bottom);
bool CropImageRect(float Left, float Top, float Right, float Bottom, const UnicodeString& Source,
                   const UnicodeString& Target);
Integer GetFilterEffectCount();
UnicodeString GetFilterEffectName(Integer Index);
UnicodeString GetFilterParamName(Integer Filter, Integer Param);
// Count 0..3 and four values; false when the library or the filter is missing.
bool GetFilterEffectParam(Integer Filter, Integer& Count, Integer (&Values)[4]);
bool EnableFilterEffect(Integer Filter, Integer Flag);
bool ApplyFilterEffect(Integer Filter, const Integer (&Values)[4]);
bool IsFilterEffectApplyed(Integer Filter);
bool FillColor(Cardinal Color1, Cardinal Color2, Cardinal Color3, Integer Direction, Integer FillType);
bool GetColor(Cardinal& Color1, Cardinal& Color2, Cardinal& Color3, Integer& Direction, Integer& FillType);
