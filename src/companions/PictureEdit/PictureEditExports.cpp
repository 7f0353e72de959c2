// The picture-editing library's exports over its one open picture and its
// one view (see companions/include/PictureEdit.h). Every export catches
// what its work throws: nothing crosses the module's boundary.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>

#include "companions/PictureEdit/EditView.h"
#include "companions/PictureEdit/PictureDocument.h"
#include "companions/include/PictureEdit.h"
#include "core/CompanionModule.h"
#include "core/WideFileUtils.h"

namespace {

using namespace pe;

// The state behind all the exports: one open picture, the tool state and the view made over both.
// Members are destroyed in reverse order, so View, declared after Document and State, goes before
// the two objects it was built from.
struct TPictureLibrary {
  TPictureDocument Document;
  TViewState State;
  std::unique_ptr<TEditView> View;
  UnicodeString TempDir;

  // Asks for a repaint after a change. Without a view the exports still work on the document, so a
  // null View is a normal case here.
  void Changed() {
    if (View) View->Invalidate();
  }
  // Leaves a crop being drawn and the marking's start behind (a new picture, undo).
  void ResetTools() {
    State.CropEditing = false;
    State.Pending = {};
    State.Selected = -1;
    // Copied from the document's present edits, so ResetTools has to run after the document was
    // opened, closed, restored or stepped; run earlier, it would keep the previous picture's or
    // step's regions.
    State.MarkingStart = Document.Edits().RedEyes;
  }
};

// Built on the first call and kept until the module's statics are destroyed. The document is for
// the main thread only, so the exports that reach it through here are too.
TPictureLibrary& Library() {
  static TPictureLibrary library;
  return library;
}

// Runs f, swallowing what it throws; Otherwise is the answer then.
template <class F, class R = std::invoke_result_t<F>>
R Guarded(F&& f, R otherwise = R()) noexcept {
  // R is what f returns and its default value is R(), so an export returning int answers 0 after
  // an exception, the same as its ordinary failure. Changes f made before it threw stay made.
  try {
    return f();
  } catch (...) {
    return otherwise;
  }
}
// The same for work without an answer: the caller cannot tell that it was cut short.
template <class F>
void GuardedVoid(F&& f) noexcept {
  try {
    f();
  } catch (...) {
  }
}

// Has to pass before an index reaches the Filters array or the pointer from FilterInfo is
// followed.
bool ValidFilter(int index) { return index >= 0 && index < filters::FilterCount; }

}  // namespace

// ---- The view ----------------------------------------------------------------------------
LUMIVO_COMPANION_EXPORT int peCreatePictureEditView(void* parent, int x, int y, int width, int height) {
  return Guarded([&] {
    TPictureLibrary& lib = Library();
    // The old view goes first, so there is at most one at a time; when Create fails the library is
    // left with no view, not with the old one.
    lib.View.reset();
    auto view = std::make_unique<TEditView>(lib.Document, lib.State);
    if (!view->Create(static_cast<HWND>(parent), x, y, width, height)) return 0;
    // Stored only once its window exists, so Changed never invalidates a view that failed to be
    // created.
    lib.View = std::move(view);
    return 1;
  });
}

LUMIVO_COMPANION_EXPORT void peDestroyPictureEditView() {
  GuardedVoid([] { Library().View.reset(); });
}

// ---- The open picture --------------------------------------------------------------------
LUMIVO_COMPANION_EXPORT int peSetProjectTempDir(const char16_t* folder) {
  // A null or non-existent folder answers 0 and leaves the earlier TempDir in place.
  return Guarded([&] {
    if (!folder || !WideDirectoryExists(folder)) return 0;
    Library().TempDir = folder;
    return 1;
  });
}

LUMIVO_COMPANION_EXPORT int peOpenPictureFile(const char16_t* path) {
  return Guarded([&] {
    TPictureLibrary& lib = Library();
    const bool opened = path && lib.Document.Open(path);
    // A failed or null path still closes the picture that was open: the caller gets 0 and an empty
    // document, never the previous picture.
    if (!opened) lib.Document.Close();
    lib.ResetTools();
    lib.State.Tool = 0;
    lib.State.Zoom = 100;
    lib.State.PanX = lib.State.PanY = 0.5;
    lib.Changed();
    return opened ? 1 : 0;
  });
}

// Saves the edits as they stand, including live ones not yet made an undo step. The extension of
// path chooses the format: .png, .bmp, .tif and .tiff their own, anything else JPEG.
LUMIVO_COMPANION_EXPORT int peSaveEditedPictrue(const char16_t* path) {
  return Guarded([&] {
    TPictureLibrary& lib = Library();
    if (!path || !*path || !lib.Document.IsOpen()) return 0;
    const TPicture picture = lib.Document.RenderFull(lib.Document.Edits());
    const std::string bytes = EncodePicture(picture, path);
    // The picture is rendered and encoded in memory before the target is touched. A source that
    // can't be read gives an empty picture, which encodes to no bytes, so the answer is 0 and
    // nothing is written.
    return !bytes.empty() && WriteBytesAtomically(path, bytes) ? 1 : 0;
  });
}

// Puts every edit but the fill back to its default, as one new undo step, so the restore can
// itself be undone.
LUMIVO_COMPANION_EXPORT void peRestoreCurrentPicture() {
  GuardedVoid([] {
    TPictureLibrary& lib = Library();
    const TEdits edits = lib.Document.Edits();
    TEdits restored;
    // A blank slide keeps its fill: it is its picture.
    restored.Filled = edits.Filled;
    restored.Fill = edits.Fill;
    lib.Document.Live() = restored;
    lib.Document.Commit();
    lib.ResetTools();
    lib.State.Zoom = 100;
    lib.Changed();
  });
}

LUMIVO_COMPANION_EXPORT void peZoomInZoomOutPicture(int percent) {
  GuardedVoid([&] {
    // Out-of-range values are pulled to the nearest limit: 50 becomes 100 and 900 becomes 500.
    Library().State.Zoom = std::clamp(percent, 100, 500);
    Library().Changed();
  });
}

// ---- Undo --------------------------------------------------------------------------------
LUMIVO_COMPANION_EXPORT int peUndoEdit() {
  return Guarded([] {
    TPictureLibrary& lib = Library();
    // Live changes belong to no step, so they are dropped before moving; regions added but not yet
    // committed are lost here, even when there is no earlier step to go to.
    lib.Document.Revert();
    if (!lib.Document.Undo()) return 0;
    lib.ResetTools();
    lib.Changed();
    return 1;
  });
}

LUMIVO_COMPANION_EXPORT int peRedoEdit() {
  return Guarded([] {
    TPictureLibrary& lib = Library();
    // As in peUndoEdit, live changes are dropped first, so the move starts from the current step
    // exactly.
    lib.Document.Revert();
    if (!lib.Document.Redo()) return 0;
    lib.ResetTools();
    lib.Changed();
    return 1;
  });
}

// Looks at committed steps only: a red-eye region just added through peAddRedEyeRegion doesn't
// count until something commits it.
LUMIVO_COMPANION_EXPORT int peCanUndoEdit() { return Library().Document.CanUndo() ? 1 : 0; }
LUMIVO_COMPANION_EXPORT int peCanRedoEdit() { return Library().Document.CanRedo() ? 1 : 0; }

// ---- Turn and flip -----------------------------------------------------------------------
LUMIVO_COMPANION_EXPORT void peRotateImage2(int code) {
  GuardedVoid([&] {
    if (code != 1 && code != 3 && code != 4 && code != 6) return;
    TPictureLibrary& lib = Library();
    // The code is applied on top of the present state, where peSetRotateFlip replaces it. The crop
    // and the red eyes are kept in source pixels, so neither needs changing when the picture
    // turns.
    lib.Document.Live().RotateFlip = filters::ComposeRotateFlip(lib.Document.Edits().RotateFlip, code);
    lib.Document.Commit();
    lib.Changed();
  });
}

LUMIVO_COMPANION_EXPORT int peGetRotateFlip() { return Library().Document.Edits().RotateFlip; }

LUMIVO_COMPANION_EXPORT void peSetRotateFlip(int state) {
  GuardedVoid([&] {
    if (state < 0 || state > 7) return;
    TPictureLibrary& lib = Library();
    // Setting the state the picture already has adds no undo step, because Commit does nothing
    // when the edits are unchanged.
    lib.Document.Live().RotateFlip = state;
    lib.Document.Commit();
    lib.Changed();
  });
}

// ---- Crop --------------------------------------------------------------------------------
LUMIVO_COMPANION_EXPORT void peSetCropType(int type) {
  GuardedVoid([&] {
    if (type < 0 || type > 3) return;
    TPictureLibrary& lib = Library();
    TEdits& edits = lib.Document.Live();
    // Choosing the type of a crop already applied must not start a new drawing, which would
    // replace the pending rectangle with the default one.
    const bool restating = edits.Cropped && edits.CropType == type;
    // For types 1 to 3 this is a live change only; peCropImage later commits the type and the
    // rectangle together as one undo step.
    edits.CropType = type;
    if (type == 0) {
      // No crop: the picture is shown whole again.
      edits.Cropped = false;
      edits.Crop = {};
      lib.State.CropEditing = false;
      lib.Document.Commit();
    } else if (!restating && lib.Document.IsOpen()) {
      lib.State.CropEditing = true;
      lib.State.Pending = DefaultCropRect(lib.Document, edits, type);
    }
    lib.Changed();
  });
}

LUMIVO_COMPANION_EXPORT int peGetCropType() { return Library().Document.Edits().CropType; }

LUMIVO_COMPANION_EXPORT void peEnableCropImage(int flag) {
  GuardedVoid([&] {
    TPictureLibrary& lib = Library();
    if (flag == 0 || !lib.Document.IsOpen()) {
      // Only the drawing ends: Pending is kept, so peCropImage can still apply it.
      // peCancelCropImage is the call that drops it.
      lib.State.CropEditing = false;
    } else {
      const TEdits& edits = lib.Document.Edits();
      lib.State.CropEditing = true;
      // An applied crop is taken up again for adjusting; otherwise the drawing starts from the
      // default rectangle of the current type.
      lib.State.Pending = edits.Cropped ? edits.Crop : DefaultCropRect(lib.Document, edits, edits.CropType);
    }
    lib.Changed();
  });
}

LUMIVO_COMPANION_EXPORT void peCropImage() {
  GuardedVoid([] {
    TPictureLibrary& lib = Library();
    // With an empty rectangle nothing is applied and an earlier crop stays; the call then just
    // ends the drawing.
    if (!lib.State.Pending.Empty()) {
      TEdits& edits = lib.Document.Live();
      edits.Crop = lib.State.Pending;
      edits.Cropped = true;
      lib.Document.Commit();
    }
    lib.State.CropEditing = false;
    lib.State.Pending = {};
    lib.Changed();
  });
}

LUMIVO_COMPANION_EXPORT void peCancelCropImage() {
  GuardedVoid([] {
    TPictureLibrary& lib = Library();
    lib.State.CropEditing = false;
    lib.State.Pending = {};
    lib.Changed();
  });
}

LUMIVO_COMPANION_EXPORT int peIsCroped() { return Library().Document.Edits().Cropped ? 1 : 0; }

LUMIVO_COMPANION_EXPORT void peGetImageCropRect(float* left, float* top, float* right, float* bottom) {
  if (!left || !top || !right || !bottom) return;
  const TPictureLibrary& lib = Library();
  const TEdits& edits = lib.Document.Edits();
  // The rectangle being drawn wins over the applied crop, and with neither the answer is four
  // zeros, the same values that tell peSetImageCropRect to remove the crop.
  TRectF r = !lib.State.Pending.Empty() ? lib.State.Pending : edits.Cropped ? edits.Crop : TRectF{};
  *left = r.Left, *top = r.Top, *right = r.Right, *bottom = r.Bottom;
}

LUMIVO_COMPANION_EXPORT void peSetImageCropRect(float* left, float* top, float* right, float* bottom) {
  GuardedVoid([&] {
    if (!left || !top || !right || !bottom) return;
    TPictureLibrary& lib = Library();
    // Four zeros mean no crop: the applied one is removed at once, as an undo step. Any other
    // rectangle only becomes Pending and waits for peCropImage.
    if (*left == 0 && *top == 0 && *right == 0 && *bottom == 0) {
      TEdits& edits = lib.Document.Live();
      edits.Cropped = false;
      edits.Crop = {};
      lib.State.CropEditing = false;
      lib.State.Pending = {};
      lib.Document.Commit();
    } else {
      const float w = float(lib.Document.Width()), h = float(lib.Document.Height());
      // Each side is held inside the source: in a 4000 x 3000 picture a right side of 4100 becomes
      // 4000. Reversed sides aren't swapped; such a rectangle counts as empty, so peCropImage
      // won't apply it.
      lib.State.Pending = {std::clamp(*left, 0.0f, w), std::clamp(*top, 0.0f, h), std::clamp(*right, 0.0f, w),
                           std::clamp(*bottom, 0.0f, h)};
    }
    lib.Changed();
  });
}

// Works from file to file and leaves the open picture and its edits alone. The rectangle is in
// pixels of the upright source.
LUMIVO_COMPANION_EXPORT int peCropImageRect(float left, float top, float right, float bottom, const char16_t* source,
                                            const char16_t* target) {
  return Guarded([&] {
    if (!source || !target || !*target) return 0;
    TPicture picture = ReadPicture(source);
    if (picture.Empty()) return 0;
    // Left and top are cut down and right and bottom rounded up, so partly covered pixels are
    // kept: 10.6 to 20.2 gives columns 10 to 20, 11 wide. The lower limits l and t keep r and b
    // from falling before them.
    const int l = std::clamp(int(left), 0, picture.Width), t = std::clamp(int(top), 0, picture.Height);
    const int r = std::clamp(int(std::ceil(right)), l, picture.Width), b = std::clamp(int(std::ceil(bottom)), t, picture.Height);
    if (r <= l || b <= t) return 0;
    TPicture part(r - l, b - t);
    // Copied row by row because the two pictures have different row lengths; a pixel takes 4
    // bytes.
    for (int y = t; y < b; ++y)
      std::memcpy(&part.Pixels[std::size_t(y - t) * std::size_t(part.Width)],
                  &picture.Pixels[std::size_t(y) * std::size_t(picture.Width) + std::size_t(l)],
                  std::size_t(part.Width) * 4);
    const std::string bytes = EncodePicture(part, target);
    return !bytes.empty() && WriteBytesAtomically(target, bytes) ? 1 : 0;
  });
}

// ---- Tools and red eyes ------------------------------------------------------------------
LUMIVO_COMPANION_EXPORT void peSetPictureEditTool(std::uint8_t tool) {
  GuardedVoid([&] {
    TPictureLibrary& lib = Library();
    const int next = tool == 1 ? 1 : 0;
    // The regions are remembered only on entering the marking tool. Choosing it again while
    // marking keeps the first copy, so peClearRedEyeRegion still goes back to where the marking
    // began.
    if (next == 1 && lib.State.Tool != 1) lib.State.MarkingStart = lib.Document.Edits().RedEyes;
    if (next == 0) lib.State.Selected = -1;
    lib.State.Tool = next;
    lib.Changed();
  });
}

LUMIVO_COMPANION_EXPORT void peSelectRedEyeRegion(std::uint8_t on) { peSetPictureEditTool(on ? 1 : 0); }

LUMIVO_COMPANION_EXPORT void peAddRedEyeRegion(int left, int top, int right, int bottom) {
  GuardedVoid([&] {
    if (right <= left || bottom <= top) return;
    // A live change without an undo step. Several regions can be added this way and
    // peCorrectRedEye then commits them as one step; any other export that commits takes them
    // along too.
    Library().Document.Live().RedEyes.push_back({left, top, right, bottom});
    Library().Changed();
  });
}

// The count pointer may be null; the number is returned either way.
LUMIVO_COMPANION_EXPORT int peGetRedEyeCount(int* count) {
  const int n = int(Library().Document.Edits().RedEyes.size());
  if (count) *count = n;
  return n;
}

LUMIVO_COMPANION_EXPORT int peGetRedEyeRegion(int index, int* left, int* top, int* right, int* bottom) {
  const std::vector<TRegion>& regions = Library().Document.Edits().RedEyes;
  // On a null pointer or an index outside the list, none of the outputs is written.
  if (!left || !top || !right || !bottom || index < 0 || index >= int(regions.size())) return 0;
  const TRegion& r = regions[std::size_t(index)];
  *left = r.Left, *top = r.Top, *right = r.Right, *bottom = r.Bottom;
  return 1;
}

LUMIVO_COMPANION_EXPORT void peClearRedEyeRegion() {
  GuardedVoid([] {
    TPictureLibrary& lib = Library();
    // Drops just the regions marked since the tool was chosen; those from before stay. For
    // example, 2 regions at the start and 3 added leave 2.
    lib.Document.Live().RedEyes = lib.State.MarkingStart;
    lib.Document.Commit();
    lib.State.Selected = -1;
    lib.Changed();
  });
}

LUMIVO_COMPANION_EXPORT void peCorrectRedEye(std::uint8_t on) {
  GuardedVoid([&] {
    if (on != 1) return;
    // The regions are already in the live edits and so already drawn from; this makes them an undo
    // step.
    Library().Document.Commit();
    Library().Changed();
  });
}

LUMIVO_COMPANION_EXPORT void peRestoreRedEye() {
  GuardedVoid([] {
    TPictureLibrary& lib = Library();
    lib.Document.Live().RedEyes.clear();
    lib.Document.Commit();
    lib.State.Selected = -1;
    // The remembered start is emptied as well, or a following peClearRedEyeRegion would bring the
    // removed regions back.
    lib.State.MarkingStart.clear();
    lib.Changed();
  });
}

// ---- Filters -----------------------------------------------------------------------------
LUMIVO_COMPANION_EXPORT int peGetFilterEffectCount() { return filters::FilterCount; }

LUMIVO_COMPANION_EXPORT const char16_t* peGetFilterEffectName(int index) {
  return ValidFilter(index) ? filters::FilterInfo(index)->Name : nullptr;
}

LUMIVO_COMPANION_EXPORT int peGetFilterParamName(int filter, int param, char16_t* buffer) {
  if (!buffer || !ValidFilter(filter)) return 0;
  const filters::TFilterInfo& info = *filters::FilterInfo(filter);
  if (param < 0 || param >= info.ParamCount) return 0;
  const std::u16string_view name(info.ParamNames[param]);
  // The caller's buffer must hold 256 characters: at most 255 of the name and the closing zero.
  // Longer names are cut.
  const std::size_t n = std::min<std::size_t>(name.size(), 255);
  std::copy_n(name.data(), n, buffer);
  buffer[n] = 0;
  return 1;
}

LUMIVO_COMPANION_EXPORT int peGetFilterEffectParam(int filter, int* count, int* values) {
  if (!count || !values || !ValidFilter(filter)) return 0;
  const TFilterState& f = Library().Document.Edits().Filters[std::size_t(filter)];
  *count = filters::FilterInfo(filter)->ParamCount;
  // Four values are written whatever the filter's own parameter count, so the caller's array needs
  // room for four; count tells how many have a meaning.
  for (int i = 0; i < 3; ++i) values[i] = f.Params[std::size_t(i)];
  values[3] = 0;
  return 1;
}

LUMIVO_COMPANION_EXPORT void peEnableFilterEffect(int filter, int flag) {
  GuardedVoid([&] {
    if (!ValidFilter(filter)) return;
    TPictureLibrary& lib = Library();
    // Only the switch changes: the parameters are kept, so turning a filter off and on again gives
    // the same effect.
    lib.Document.Live().Filters[std::size_t(filter)].On = flag != 0;
    lib.Document.Commit();
    lib.Changed();
  });
}

LUMIVO_COMPANION_EXPORT void peApplyFilterEffect(int filter, const int* values) {
  GuardedVoid([&] {
    if (!ValidFilter(filter) || !values) return;
    TPictureLibrary& lib = Library();
    TFilterState& f = lib.Document.Live().Filters[std::size_t(filter)];
    const auto id = static_cast<filters::TFilterId>(filter);
    // Three values are read even for a filter with fewer parameters, so the caller must pass at
    // least three. They are stored as NormalizedParams returns them, so peGetFilterEffectParam may
    // report other numbers than were passed.
    f.Params = filters::NormalizedParams(id, {values[0], values[1], values[2]});
    f.On = true;
    lib.Document.Commit();
    lib.Changed();
  });
}

LUMIVO_COMPANION_EXPORT int peIsFilterEffectApplyed(int filter) {
  return ValidFilter(filter) && Library().Document.Edits().Filters[std::size_t(filter)].On ? 1 : 0;
}

// ---- Blank slides ------------------------------------------------------------------------
LUMIVO_COMPANION_EXPORT void peFillColor(std::uint32_t color1, std::uint32_t color2, std::uint32_t color3,
                                         int direction, int fillType) {
  GuardedVoid([&] {
    TPictureLibrary& lib = Library();
    TEdits& edits = lib.Document.Live();
    edits.Filled = true;
    edits.Fill.Colors[0] = color1, edits.Fill.Colors[1] = color2, edits.Fill.Colors[2] = color3;
    // An unknown direction falls back to 0, and any fill type but 3 is a solid fill, so the stored
    // fill is valid whatever was passed.
    edits.Fill.Direction = direction >= 0 && direction < filters::FillDirectionCount ? direction : 0;
    edits.Fill.Type = fillType == 3 ? filters::TFillType::Gradient : filters::TFillType::Solid;
    lib.Document.Commit();
    lib.Changed();
  });
}

LUMIVO_COMPANION_EXPORT void peGetColor(std::uint32_t* color1, std::uint32_t* color2, std::uint32_t* color3,
                                        int* direction, int* fillType) {
  const filters::TFill& fill = Library().Document.Edits().Fill;
  // Each output is optional; a null pointer skips that value.
  if (color1) *color1 = fill.Colors[0];
  if (color2) *color2 = fill.Colors[1];
  if (color3) *color3 = fill.Colors[2];
  if (direction) *direction = fill.Direction;
  if (fillType) *fillType = static_cast<int>(fill.Type);
}

// The exports match the types the program calls them through.
static_assert(std::is_same_v<decltype(&peCreatePictureEditView), TpeCreatePictureEditView>);
// The caller reaches these functions through the declared pointer types, so a changed parameter or
// return type stops the build here instead of breaking the call at run time.
static_assert(std::is_same_v<decltype(&peSaveEditedPictrue), TpeSaveEditedPictrue>);
static_assert(std::is_same_v<decltype(&peSetImageCropRect), TpeSetImageCropRect>);
static_assert(std::is_same_v<decltype(&peGetImageCropRect), TpeGetImageCropRect>);
static_assert(std::is_same_v<decltype(&peCropImageRect), TpeCropImageRect>);
static_assert(std::is_same_v<decltype(&peGetRedEyeCount), TpeGetRedEyeCount>);
static_assert(std::is_same_v<decltype(&peGetRedEyeRegion), TpeGetRedEyeRegion>);
static_assert(std::is_same_v<decltype(&peGetFilterEffectName), TpeGetFilterEffectName>);
static_assert(std::is_same_v<decltype(&peGetFilterEffectParam), TpeGetFilterEffectParam>);
static_assert(std::is_same_v<decltype(&peApplyFilterEffect), TpeApplyFilterEffect>);
static_assert(std::is_same_v<decltype(&peFillColor), TpeFillColor>);
static_assert(std::is_same_v<decltype(&peGetColor), TpeGetColor>);
static_assert(std::is_same_v<decltype(&peSetPictureEditTool), TpeSetPictureEditTool>);
static_assert(std::is_same_v<decltype(&peCorrectRedEye), TpeCorrectRedEye>);
