// The registry of the demo's sections.
#include "demo/DemoSections.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <system_error>
#include <set>
#include <thread>

#include "controls/KXExtCtrls.h"
#include "controls/lists/KXPhotoView.h"
#include "gdiplus/GdiPlus.h"
#include "core/ComMgr.h"
#include "core/StartupPaths.h"
#include "model/NVProject.h"
#include "platform/user/WindowVideo.h"
#include "platform/user/Windows.h"
#include "platform/vcl/Forms.h"

namespace {
// The list sits inside a function so that it is built on the first call. Sections register from
// initialisers of constants in other source files, whose order across files is not fixed, so a
// plain global vector could be used before it exists.
std::vector<TDemoSection>& Sections() {
  static std::vector<TDemoSection> sections;
  return sections;
}
}  // namespace

// The constant result lets a caller register by initialising a bool at namespace scope. Duplicates
// are not filtered out.
bool RegisterDemoSection(TDemoSection section) {
  Sections().push_back(std::move(section));
  return true;
}

std::vector<TDemoSection> DemoSections(const std::string& page) {
  std::vector<TDemoSection> out;
  for (const TDemoSection& s : Sections())
    if (s.page == page) out.push_back(s);
  // The sort is stable, so sections of equal order keep their registration order. On the "create"
  // page, order 10 comes before 20.
  std::stable_sort(out.begin(), out.end(), [](const TDemoSection& a, const TDemoSection& b) { return a.order < b.order; });
  return out;
}

// The set drops repeated names and yields them in alphabetical order, whatever the order of
// registration.
std::vector<std::string> DemoSectionPages() {
  std::set<std::string> pages;
  for (const TDemoSection& s : Sections()) pages.insert(s.page);
  return {pages.begin(), pages.end()};
}

TKXLabel* AddDemoLabel(TWinControl* parent, const UnicodeString& name, int x, int y, int w, int h) {
  auto* label = new TKXLabel(parent->Owner());
  label->SetName(name);
  label->SetParent(parent);
  label->SetTransparent(true);
  label->SetAutoSize(false);
  label->SetBounds(x, y, w, h);
  return label;
}

TKXLabel* AddDemoTitle(TWinControl* host, const UnicodeString& name) {
  return AddDemoLabel(host, name, 0, 0, host->ClientWidth(), 18);
}

// Reads the count from the view's first child window. 0 means no frame yet, but also no handle, no
// child or no video information.
unsigned DemoFrameCount(TWinControl* view) {
  TWindowVideoInfo info;
  const HWND window = view->HandleAllocated() ? GetWindow(view->WindowHandle(), GW_CHILD) : nullptr;
  return window && GetWindowVideoFrameInfo(window, &info) ? info.frames : 0;
}

// Take framesBefore from DemoFrameCount before starting whatever should draw the frame, or a fast
// frame is missed. The wait gives up silently after 300 rounds of 10 ms, about three seconds plus
// message handling.
void WaitForDemoFrame(TWinControl* view, unsigned framesBefore) {
  if (!view->HandleAllocated()) return;
  for (int i = 0; i < 300; ++i) {
    Application->ProcessMessages();
    if (DemoFrameCount(view) > framesBefore) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void WaitForDemoThumbs(TKXPhotoView* view) {
  if (!view) return;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    Application->ProcessMessages();
    // Runs the calls that worker threads have queued for the main thread, waiting up to 2 ms for
    // one, which also keeps this loop from spinning.
    CheckSynchronize(2);
    // The view asks only for the thumbnails it shows: once some are built
    // and none is still asked for, the picture is whole (the items out of
    // sight are never built).
    bool pending = false, built = view->Items()->Count() == 0;
    for (int i = 0; i < view->Items()->Count(); ++i) {
      const auto* item = view->Items()->GetItem(i);
      pending = pending || item->ThumbPending;
      // A failed thumbnail counts as settled; otherwise a view of unreadable pictures would wait
      // out the full ten seconds. An empty view starts as built and leaves after one round.
      built = built || item->ThumbDone || item->ThumbFailed;
    }
    if ((built && !pending) || std::chrono::steady_clock::now() > limit) break;
  }
  Application->ProcessMessages();
}

// A picture that cannot be drawn or loaded is skipped, so the track may gain fewer than count
// photos. File names restart at 0 on each call, so a second call with the same folder writes the
// same files again. A length of 0 or less keeps each photo's own times.
void AddDemoMeadowPhotos(ITimelineTrack* track, const std::filesystem::path& folder, int count, std::int64_t length) {
  if (!track) return;
  for (int i = 0; i < count; ++i) {
    const UnicodeString path = UTF8ToString((folder / ("meadow" + std::to_string(i) + ".png")).string());
    TComPtr<IPhoto> photo;
    if (!DrawDemoMeadow(path, i) || !CreatePhotoMedia(photo, path)) continue;
    if (length > 0) photo.As<ITimelineObj>()->SetTimes(0, length);
    track->Add(photo.As<ITimelineObj>().Get());
  }
}

bool AddDemoGradientSlide(ITimelineTrack* track, const UnicodeString& picture) {
  TComPtr<ITimelineObj> blank;
  if (!track || !CreateColorMedia(blank)) return false;
  const TComPtr<IColorMedia> colours = blank.As<IColorMedia>();
  colours->SetColors(0xFFFFF4D6u, 0xFFE8A13Au, 0xFF1E3C78u, 11);
  colours->SetFillType(3);
  if (FAILED(colours->CreatePicture(picture, 800, 600))) return false;
  return SUCCEEDED(track->Add(blank.Get()));
}

// Call this after the slides are added: the song is cut to the slideshow's duration at this moment
// and does not grow with later slides.
void AddDemoSong(TNVProjDoc& doc) {
  const TComPtr<ITimeline> show = doc.GetCurrentSlideshow();
  TComPtr<IAudio> song;
  if (!show || !CreateAudioMedia(song, ComMgrProgramFolder() + u"Resource/Music/Sunny Day.mp3")) return;
  TMediaTime duration = 0;
  show->GetDuration(&duration);
  const TComPtr<ITimelineObj> clip = song.As<ITimelineObj>();
  TMediaTime start = 0, stop = 0;
  clip->GetTimes(&start, &stop);
  // Moves the clip to the start and keeps the shorter length: a song of 180 seconds over a show of
  // 20 becomes 0 to 20.
  clip->SetTimes(0, std::min(stop - start, duration));
  doc.GetAudioTrack(doc.GetCurrentSlideshowIndex(), 0)->Add(clip.Get());
}

bool DrawDemoMeadow(const UnicodeString& path, int index) {
  constexpr int w = 320, h = 180;
  std::vector<std::uint32_t> pixels(static_cast<size_t>(w) * h);
  const double hue = index / 8.0;
  // The flower's centre stays within x 40 to 279 and y 120 to 159, so its radius of 9 never leaves
  // the picture or reaches the skyline, which is at most 105. Index 3 gives (199, 131).
  const int fx = 40 + (index * 53) % 240, fy = 120 + (index * 17) % 40;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool sky = y < 95 + 10 * std::sin((x + index * 30) / 40.0);
      // Clamping keeps a large index from spilling into the neighbouring colour channel: index 16
      // makes hue 2 and the sky's red 320, which becomes 255.
      auto c = [](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 255.0)); };
      std::uint32_t p = sky ? c(120 + 100 * hue) << 16 | c(180 - 40 * hue) << 8 | c(235 - 60 * hue)
                            : c(70 + 30 * hue) << 16 | c(150 - 20 * hue) << 8 | c(60);
      if (std::hypot(x - fx, y - fy) < 9) p = c(250) << 16 | c(90 + 150 * hue) << 8 | c(120);
      pixels[static_cast<size_t>(y) * w + x] = 0xFF000000u | p;
    }
  return SaveDemoPng(path, w, h, pixels);
}

// argb must hold w * h pixels, row by row from the top. The bitmap uses that memory without
// copying it, so the vector must stay unchanged until the dispose. The content is PNG whatever
// ending the path has.
bool SaveDemoPng(const UnicodeString& path, int w, int h, const std::vector<std::uint32_t>& argb) {
  GpBitmap* bitmap = nullptr;
  if (GdipCreateBitmapFromScan0(w, h, w * 4, PixelFormat32bppARGB, reinterpret_cast<const std::uint8_t*>(argb.data()),
                                &bitmap) != Ok)
    return false;
  const bool ok = GdipSaveImageToFile(bitmap, path.c_str(), &EncoderClsidPNG, nullptr) == Ok;
  GdipDisposeImage(bitmap);
  return ok;
}

namespace {
// The run's scratch folder, "" until first asked for. At namespace scope, it
// outlives the removal at the end of the run (an exit handler registered in
// main).
std::string scratchRoot;
}  // namespace

std::filesystem::path DemoScratch(const std::string& name) {
  std::string& root = scratchRoot;
  if (root.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumivo-demo-XXXXXX").string();
    // mkdtemp replaces the X's in place, so root takes the pattern only after success. A failure
    // leaves root empty, and the next call tries again.
    if (!mkdtemp(pattern.data()))
      throw std::filesystem::filesystem_error("cannot make the demo's scratch folder", pattern,
                                              std::error_code(errno, std::generic_category()));
    root = pattern;
  }
  const std::filesystem::path folder = std::filesystem::path(root) / name;
  std::filesystem::create_directories(folder);
  return folder;
}

void RemoveDemoScratch() {
  std::string& root = scratchRoot;
  if (root.empty()) return;
  std::error_code ignored;
  // The error code overload does not throw on a file that cannot be removed, which matters in an
  // exit handler.
  std::filesystem::remove_all(root, ignored);
  root.clear();
}

std::unique_ptr<TNVProjDoc> NewDemoProject(const std::string& scratch, Integer mode, std::filesystem::path& folder) {
  InitComMgr();
  folder = DemoScratch(scratch);
  std::filesystem::create_directories(folder / "Project");
  // Only the first project of a run sets the work folder; later ones find it filled and share it.
  if (ProjectWorkFolder.empty()) ProjectWorkFolder = UTF8ToString((folder / "Project").string()) + u"/";
  auto doc = std::make_unique<TNVProjDoc>();
  if (!doc->NewProject(mode)) return nullptr;
  return doc;
}

// Builds each project once per scratch name; later calls return the same pointer and ignore mode
// and fill. The map owns the project, so callers must not delete it.
TNVProjDoc* DemoSampleProject(const std::string& scratch, Integer mode,
                              const std::function<bool(TNVProjDoc& doc, const std::filesystem::path& folder)>& fill) {
  static std::map<std::string, std::unique_ptr<TNVProjDoc>> projects;
  if (auto it = projects.find(scratch); it != projects.end()) return it->second.get();
  // The empty entry is made before the attempt, so a failure is remembered too: the next call
  // returns null without trying again.
  std::unique_ptr<TNVProjDoc>& project = projects[scratch];
  try {
    std::filesystem::path folder;
    auto doc = NewDemoProject(scratch, mode, folder);
    if (doc && fill(*doc, folder)) project = std::move(doc);
  } catch (const Exception&) {
    project.reset();
  }
  return project.get();
}

TComPtr<ITimelineTrack> FillDemoMeadowSlideshow(TNVProjDoc& doc, const std::filesystem::path& folder, int count,
                                                std::int64_t length) {
  TComPtr<ITimeline> show;
  if (doc.GetSlideshowCount() == 0 && !doc.AddSlideshow(show)) return nullptr;
  // Selects the first slideshow because GetCurrentMainTrack, next, follows the current index.
  doc.SetCurrentSlideshowIndex(0);
  const TComPtr<ITimelineTrack> main = doc.GetCurrentMainTrack();
  AddDemoMeadowPhotos(main.Get(), folder, count, length);
  return main;
}

void PlaceDemoDialog(TCustomForm* page, TCustomForm* dialog, int x, int y) {
  dialog->SetPopupMode(pmExplicit);
  dialog->SetPopupParent(page);
  // A window's owner is fixed at its creation, so an existing window is made anew to take the page
  // as its popup parent.
  if (dialog->HandleAllocated()) dialog->RecreateWnd();
  // Without poDesigned, showing the dialog could move it away from the bounds set below. With the
  // page's client area at screen (100, 80), x 20 and y 30 give (120, 110).
  dialog->SetPosition(poDesigned);
  const TPoint at = page->ClientToScreen(TPoint(x, y));
  dialog->SetBounds(at.X, at.Y, dialog->Width(), dialog->Height());
}
