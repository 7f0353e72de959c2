/*
 * Shared helpers for the resource editors: copying motion settings, looking up captions,
 * formatting times and colours, drawing random numbers and calling the picture-editing library.
 * The random functions share one generator, so seeding it affects them all. The picture functions
 * reach the library through PictureEditProc, which loads it on the first call and looks the export
 * up by name each time; the later ones go through CallPe, which adds the handling of results. A
 * missing library or export is logged and gives false, zero or an empty text.
 */
#include "resources/ResEditUtils.h"

#include <dlfcn.h>

#include <algorithm>
#include <random>
#include <type_traits>
#include <string>

#include "companions/include/PictureEdit.h"
#include "core/ComMgr.h"
#include "core/LogUtils.h"
#include "core/MultiLang.h"
#include "platform/rtl/SysUtils.h"

// ---- Motion copies ------------------------------------------------------------------------------

namespace {
void CopyMotionConfig(const TCustomMotionConfig& Source, TCustomMotionConfig& Dest) {
  // Limits the count that drives the loop and is stored in the result: a Count of 12 copies 8 keys
  // and is kept as 8, a negative one as 0.
  const Integer count = std::clamp<Integer>(Source.Count, 0, 8);
  TCustomMotionConfig copy;
  for (Integer i = 0; i < count; ++i)
    for (int j = 0; j < 4; ++j) copy.Keys[i][j] = Source.Keys[i][j];
  copy.Count = count;
  // Assigned only once the copy is complete, so Source and Dest may be the same object.
  Dest = copy;
}
}  // namespace

void CopyMotionConfigIn(const TCustomMotionConfig& Source, TCustomMotionConfig& Dest) { CopyMotionConfig(Source, Dest); }
void CopyMotionConfigOut(const TCustomMotionConfig& Source, TCustomMotionConfig& Dest) { CopyMotionConfig(Source, Dest); }

// ---- Captions -------------------------------------------------------------------------------------

const TResourceCaptionRow PhotoEffectNames[20] = {
    {u"None", u"INF_None"},
    {u"Monochrome", u"INF_Monochrome"},
    {u"Brightness Contrast", u"INF_BrightnessConstrast"},
    {u"Hue Saturation Lightness", u"INF_HueSaturationLightness"},
    {u"Blur", u"INF_Blur"},
    {u"Carve", u"INF_Carve"},
    {u"Embossment", u"INF_Embossment"},
    {u"Flash", u"INF_Flash"},
    {u"Inverse", u"INF_Inverse"},
    {u"Canvas", u"INF_Canvas"},
    {u"Wood", u"INF_Wood"},
    {u"Sharpen", u"INF_Sharpen"},
    {u"Tint", u"INF_Tint"},
    {u"Red Green Blue", u"INF_RedGreenBlue"},
    {u"Levels", u"INF_Levels"},
    {u"Ribbon", u"INF_Ribbon"},
    {u"3D Grid", u"INF_3DGrid"},
    {u"Mosaic", u"INF_Mosaic"},
    {u"Old Photo", u"INF_OldPhoto"},
    {u"Auto Adjust", u"INF_AutoAdjust"},
};

// The second column holds keys for GetLangString, not display text, so the spelling has to stay
// that of the language table even where it differs from the name. Parameter and effect "Sharpen"
// have separate ids.
const TResourceCaptionRow EffectParamNames[23] = {
    {u"Brightness", u"INF_Brightness"}, {u"Contrast", u"INF_Constrast"}, {u"Hue", u"INF_Hue"},
    {u"Saturation", u"INF_Saturation"}, {u"Lightness", u"INF_Lightness"}, {u"Radius", u"INF_Radius"},
    {u"Lowest", u"INF_Lowest"},         {u"High", u"INF_High"},          {u"X", u"INF_FlashX"},
    {u"Y", u"INF_FlashY"},              {u"Range", u"INF_Range"},        {u"Sharpen", u"INF_ParamSharpen"},
    {u"Amount", u"INF_Amount"},         {u"Red", u"INF_Red"},            {u"Green", u"INF_Green"},
    {u"Blue", u"INF_Blue"},             {u"HighLight", u"INF_HighLight"}, {u"MidTone", u"INF_MidTone"},
    {u"Shadow", u"INF_Shadow"},         {u"Swing", u"INF_Swing"},        {u"Frequency", u"INF_Frequency"},
    {u"Depth", u"INF_Depth"},           {u"Size", u"INF_Size"},
};

// The name must match exactly, including case, unlike in GetEffectParamCaption; an unknown name
// gives an empty text.
UnicodeString GetPhotoEffectCaption(const UnicodeString& Name) {
  for (const TResourceCaptionRow& row : PhotoEffectNames)
    if (Name == row.Name) return GetLangString(row.StringId);
  return UnicodeString();
}

UnicodeString GetEffectParamCaption(const UnicodeString& Name) {
  const UnicodeString upper = UpperCase(Name);
  for (const TResourceCaptionRow& row : EffectParamNames)
    if (upper == UpperCase(row.Name)) return GetLangString(row.StringId);
  return UnicodeString();
}

// ---- Time, text, colours ------------------------------------------------------------------------

namespace {
UnicodeString TwoDigits(Int64 value) {
  // The sign is put on after padding: 7 gives "07", -7 gives "-07", and 123 stays "123".
  std::string s = std::to_string(value < 0 ? -value : value);
  if (s.size() < 2) s.insert(0, 2 - s.size(), '0');
  if (value < 0) s.insert(0, 1, '-');
  return UnicodeString(s.begin(), s.end());
}
}  // namespace

UnicodeString FormatMediaTime(bool Hundredths, TMediaTime Time) {
  constexpr Int64 second = 10'000'000;
  // A second has 10,000,000 units. For 37,254,500,000 units s is 3725, which splits into 1 h, 2
  // min and 5 s; the remaining 4,500,000 units divided by 100,000 are 45 hundredths, giving
  // "01:02:05.45". Fractions are cut, not rounded.
  const Int64 s = Time / second;  // truncated, as the fields are
  const Int64 h = s / 3600;
  const Int64 m = s / 60 - 60 * h;
  const Int64 sec = s - 3600 * h - 60 * m;
  UnicodeString text = TwoDigits(h) + u":" + TwoDigits(m) + u":" + TwoDigits(sec);
  if (Hundredths) text += u"." + TwoDigits((Time % second) / (second / 100));
  return text;
}

bool SameTextTrimmed(const UnicodeString& A, const UnicodeString& B) {
  return UpperCase(Trim(A)) == UpperCase(Trim(B));
}

// Swaps red and blue and drops the alpha: 0xFF112233 becomes 0x00332211.
Cardinal ArgbToColor(Cardinal Argb) {
  const Cardinal r = (Argb >> 16) & 0xFF, g = (Argb >> 8) & 0xFF, b = Argb & 0xFF;
  return r | (g << 8) | (b << 16);
}

Cardinal ColorToArgb(Cardinal Color) {
  const Cardinal r = Color & 0xFF, g = (Color >> 8) & 0xFF, b = (Color >> 16) & 0xFF;
  // The alpha is always set to opaque, so a colour sent through ArgbToColor and back loses its
  // transparency: 0x80112233 returns as 0xFF112233.
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// ---- Random ------------------------------------------------------------------------------------------

namespace {
std::mt19937& Generator() {
  // Created and randomly seeded on first use. EncryptText draws its seed from here too, so
  // SetResourceRandomSeed makes enciphered texts repeatable as well.
  static std::mt19937 generator{std::random_device{}()};
  return generator;
}
}  // namespace

Integer ResourceRandom(Integer Count) {
  // The distribution needs a lower bound not above the upper one, so a count below 1 is answered
  // here without drawing. A count of 256 gives 0 to 255.
  if (Count < 1) return 0;
  return std::uniform_int_distribution<Integer>(0, Count - 1)(Generator());
}

void SetResourceRandomSeed(Cardinal Seed) { Generator().seed(Seed); }

Integer ResourceRandomNonZero(Integer Max) {
  // Max itself can be drawn, unlike Count in ResourceRandom: 3 gives 1, 2 or 3. A Max below 1
  // still gives a non-zero result.
  if (Max < 1) return 1;
  return std::uniform_int_distribution<Integer>(1, Max)(Generator());
}

// ---- Picture-editing library ------------------------------------------------------------------

namespace {

void* pictureEdit = nullptr;
// Kept apart from the handle so that a failed load is not tried again on every call;
// FreePictureEditLibrary clears it.
bool pictureEditTried = false;

// The export Name of PictureEdit.so, or nil (logged) when the library or
// the export is missing.
template <class F>
F PictureEditProc(const char* Name) {
  if (!pictureEditTried) {
    pictureEditTried = true;
    const AnsiString path = UTF8Encode(ComMgrProgramFolder() + PictureEditModuleName);
    // RTLD_NOW resolves the library's undefined functions at once, so an unresolved one makes the
    // load fail here and not in the middle of an edit. RTLD_LOCAL keeps its symbols out of later
    // lookups by other libraries.
    pictureEdit = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  void* proc = pictureEdit ? ::dlsym(pictureEdit, Name) : nullptr;
  if (!proc) LogCallError(UnicodeString(u"PictureEdit: ") + UTF8ToString(Name));
  // Nothing checks F against the export, so the type named by the caller must have the export's
  // real signature.
  return reinterpret_cast<F>(proc);
}


}  // namespace

void FreePictureEditLibrary() {
  if (pictureEdit) ::dlclose(pictureEdit);
  // The wrappers fetch their function pointer anew on each call, so none is kept past the
  // unloading. With both variables reset, the next call loads the library again.
  pictureEdit = nullptr;
  pictureEditTried = false;
}

bool OpenPictureFile(const UnicodeString& Path) {
  auto f = PictureEditProc<TpeOpenPictureFile>("peOpenPictureFile");
  return f && f(Path.c_str()) != 0;
}
Integer SetProjectTempDir(const UnicodeString& Folder) {
  // A result of 0 may come from the library or mean that the export is missing.
  auto f = PictureEditProc<TpeSetProjectTempDir>("peSetProjectTempDir");
  return f ? f(Folder.c_str()) : 0;
}
bool SaveEditedPicture(const UnicodeString& Path) {
  // The string must be spelled exactly as the library exports it, or the lookup fails.
  auto f = PictureEditProc<TpeSaveEditedPictrue>("peSaveEditedPictrue");
  return f && f(Path.c_str()) != 0;
}
bool RestoreCurrentPicture() {
  auto f = PictureEditProc<TpeRestoreCurrentPicture>("peRestoreCurrentPicture");
  if (f) f();
  // True says only that the export was found and called. The same holds for the other wrappers
  // that return f != nullptr.
  return f != nullptr;
}
bool ZoomInZoomOutPicture(Integer Step) {
  auto f = PictureEditProc<TpeZoomInZoomOutPicture>("peZoomInZoomOutPicture");
  if (f) f(Step);
  return f != nullptr;
}
bool SetRotateFlip(Integer State) {
  auto f = PictureEditProc<TpeSetRotateFlip>("peSetRotateFlip");
  if (f) f(State);
  return f != nullptr;
}
bool SetImageCropRect(float& Left, float& Top, float& Right, float& Bottom) {
  auto f = PictureEditProc<TpeSetImageCropRect>("peSetImageCropRect");
  // The floats go in by address, so the library works on the caller's own variables.
  if (f) f(&Left, &Top, &Right, &Bottom);
  return f != nullptr;
}
bool RotateImage2(Integer Code) {
  auto f = PictureEditProc<TpeRotateImage2>("peRotateImage2");
  if (f) f(Code);
  return f != nullptr;
}
bool RotateImage(const UnicodeString& Source, const UnicodeString& Target, Integer Code) {
  auto f = PictureEditProc<TpeRotateImage>("peRotateImage");
  // This export reports an HRESULT, so 0 means success here, where the exports tested with != 0
  // use 0 for failure.
  return f && SUCCEEDED(f(Source.c_str(), Target.c_str(), Code));
}
Integer GetRotateFlip() {
  auto f = PictureEditProc<TpeGetRotateFlip>("peGetRotateFlip");
  return f ? f() : 0;
}
bool SetPictureEditTool(Byte Tool) {
  auto f = PictureEditProc<TpeSetPictureEditTool>("peSetPictureEditTool");
  if (f) f(Tool);
  return f != nullptr;
}
bool SelectRedEyeRegion(Byte On) {
  auto f = PictureEditProc<TpeSelectRedEyeRegion>("peSelectRedEyeRegion");
  if (f) f(On);
  return f != nullptr;
}
bool AddRedEyeRegion(Integer Left, Integer Top, Integer Right, Integer Bottom) {
  auto f = PictureEditProc<TpeAddRedEyeRegion>("peAddRedEyeRegion");
  if (f) f(Left, Top, Right, Bottom);
  return f != nullptr;
}
Integer GetRedEyeCount() {
  auto f = PictureEditProc<TpeGetRedEyeCount>("peGetRedEyeCount");
  int count = 0;
  return f ? f(&count) : 0;
}
bool GetRedEyeRegion(Integer Index, Integer& Left, Integer& Top, Integer& Right, Integer& Bottom) {
  auto f = PictureEditProc<TpeGetRedEyeRegion>("peGetRedEyeRegion");
  // When the export is missing, the four outputs keep the caller's values.
  return f && f(Index, &Left, &Top, &Right, &Bottom) != 0;
}
bool ClearRedEyeRegion() {
  auto f = PictureEditProc<TpeClearRedEyeRegion>("peClearRedEyeRegion");
  if (f) f();
  return f != nullptr;
}
bool CorrectRedEye(Byte On) {
  auto f = PictureEditProc<TpeCorrectRedEye>("peCorrectRedEye");
  if (f) f(On);
  return f != nullptr;
}
bool RestoreRedEye() {
  auto f = PictureEditProc<TpeRestoreRedEye>("peRestoreRedEye");
  if (f) f();
  return f != nullptr;
}

// ---- Picture-editing library: the photo editor's view, crop, filters, fills and undo --------
namespace {

// Calls the export Name with the arguments when the library has it: true
// when it ran, its result (if any) in Result.
template <class F, class R, class... A>
bool CallPe(const char* Name, R* Result, A... Args) {
  auto f = PictureEditProc<F>(Name);
  if (!f) return false;
  // With R void there is no result to store, and the other branch is not compiled, so those
  // callers can pass nullptr. They must name void themselves because nullptr gives no type to
  // deduce R from.
  if constexpr (std::is_void_v<R>) {
    f(Args...);
  } else {
    *Result = f(Args...);
  }
  return true;
}

}  // namespace

bool CreatePictureEditView(HWND Parent, Integer X, Integer Y, Integer Width, Integer Height) {
  // Starts at 0 and is read only after CallPe succeeded, so true needs both a found export and a
  // non-zero answer. The undo, redo and other yes-or-no wrappers below work the same way.
  int made = 0;
  return CallPe<TpeCreatePictureEditView>("peCreatePictureEditView", &made, static_cast<void*>(Parent), X, Y,
                                          Width, Height) && made != 0;
}
bool DestroyPictureEditView() { return CallPe<TpeDestroyPictureEditView, void>("peDestroyPictureEditView", nullptr); }
bool UndoEdit() {
  int done = 0;
  return CallPe<TpeUndoEdit>("peUndoEdit", &done) && done != 0;
}
bool RedoEdit() {
  int done = 0;
  return CallPe<TpeRedoEdit>("peRedoEdit", &done) && done != 0;
}
bool CanUndoEdit() {
  int can = 0;
  return CallPe<TpeCanUndoEdit>("peCanUndoEdit", &can) && can != 0;
}
bool CanRedoEdit() {
  int can = 0;
  return CallPe<TpeCanRedoEdit>("peCanRedoEdit", &can) && can != 0;
}
Integer GetCropType() {
  int type = 0;
  // The return value of CallPe is dropped on purpose: without the export, type keeps its 0.
  CallPe<TpeGetCropType>("peGetCropType", &type);
  return type;
}
bool SetCropType(Integer Type) { return CallPe<TpeSetCropType, void>("peSetCropType", nullptr, Type); }
bool EnableCropImage(Integer Flag) { return CallPe<TpeEnableCropImage, void>("peEnableCropImage", nullptr, Flag); }
bool CropImage() { return CallPe<TpeCropImage, void>("peCropImage", nullptr); }
bool CancelCropImage() { return CallPe<TpeCancelCropImage, void>("peCancelCropImage", nullptr); }
bool IsCroped() {
  int cropped = 0;
  return CallPe<TpeIsCroped>("peIsCroped", &cropped) && cropped != 0;
}
bool GetImageCropRect(float& Left, float& Top, float& Right, float& Bottom) {
  // The export writes straight into the caller's floats; on false they are unchanged.
  return CallPe<TpeGetImageCropRect, void>("peGetImageCropRect", nullptr, &Left, &Top, &Right, &Bottom);
}
bool CropImageRect(float Left, float Top, float Right, float Bottom, const UnicodeString& Source,
                   const UnicodeString& Target) {
  int written = 0;
  return CallPe<TpeCropImageRect>("peCropImageRect", &written, Left, Top, Right, Bottom, Source.c_str(),
                                  Target.c_str()) && written != 0;
}
Integer GetFilterEffectCount() {
  int count = 0;
  CallPe<TpeGetFilterEffectCount>("peGetFilterEffectCount", &count);
  return count;
}
UnicodeString GetFilterEffectName(Integer Index) {
  const char16_t* name = nullptr;
  CallPe<TpeGetFilterEffectName>("peGetFilterEffectName", &name, Index);
  // The export returns a pointer, so the text is copied into a string of our own at once; null
  // becomes an empty text.
  return name ? UnicodeString(name) : UnicodeString();
}
UnicodeString GetFilterParamName(Integer Filter, Integer Param) {
  char16_t buffer[256] = {};
  int found = 0;
  if (!CallPe<TpeGetFilterParamName>("peGetFilterParamName", &found, Filter, Param, buffer) || !found) return {};
  // The call passes no length, so the export has to keep to the 256 elements. The closing zero
  // ends the string inside the buffer even when a name fills it.
  buffer[255] = 0;
  return UnicodeString(buffer);
}
// Taking Values as a reference to an array makes the compiler insist on four elements; CallPe then
// passes it on as a plain pointer.
bool GetFilterEffectParam(Integer Filter, Integer& Count, Integer (&Values)[4]) {
  int found = 0;
  return CallPe<TpeGetFilterEffectParam>("peGetFilterEffectParam", &found, Filter, &Count, Values) && found != 0;
}
bool EnableFilterEffect(Integer Filter, Integer Flag) {
  return CallPe<TpeEnableFilterEffect, void>("peEnableFilterEffect", nullptr, Filter, Flag);
}
bool ApplyFilterEffect(Integer Filter, const Integer (&Values)[4]) {
  return CallPe<TpeApplyFilterEffect, void>("peApplyFilterEffect", nullptr, Filter, static_cast<const int*>(Values));
}
bool IsFilterEffectApplyed(Integer Filter) {
  int applied = 0;
  return CallPe<TpeIsFilterEffectApplyed>("peIsFilterEffectApplyed", &applied, Filter) && applied != 0;
}
bool FillColor(Cardinal Color1, Cardinal Color2, Cardinal Color3, Integer Direction, Integer FillType) {
  return CallPe<TpeFillColor, void>("peFillColor", nullptr, std::uint32_t(Color1), std::uint32_t(Color2),
                                    std::uint32_t(Color3), Direction, FillType);
}
bool GetColor(Cardinal& Color1, Cardinal& Color2, Cardinal& Color3, Integer& Direction, Integer& FillType) {
  // Locals receive the values first, so the five outputs change together on success and keep the
  // caller's values when the export is missing.
  std::uint32_t c[3] = {0, 0, 0};
  int direction = 0, type = 0;
  if (!CallPe<TpeGetColor, void>("peGetColor", nullptr, &c[0], &c[1], &c[2], &direction, &type)) return false;
  Color1 = c[0];
  Color2 = c[1];
  Color3 = c[2];
  Direction = direction;
  FillType = type;
  return true;
}
