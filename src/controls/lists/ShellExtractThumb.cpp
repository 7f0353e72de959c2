/*
 * Makes reduced pictures of image and video files and small icons for other kinds of files.
 * GetShellThumbnail judges the file by its name, looks for a stored result on the disk, and only
 * then decodes and stores the outcome, failures included. The icons and the error picture come
 * from the skin folder and are kept in memory until the folder changes or the caches are released.
 * The shared settings are guarded by a mutex, which is not held while a skin picture is loaded.
 * Pixels are handed on as premultiplied ARGB.
 */
#include "controls/lists/ShellExtractThumb.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "mediaframe/VideoFrame.h"
#include "core/WideFileUtils.h"
#include "gdiplus/DecodeAbort.h"
#include "gdiplus/DecodeBudget.h"
#include "gdiplus/GdiPlus.h"
#include "platform/rtl/CacheEntries.h"

namespace {

// Atomic, because thumbnails may be decoded in several threads at once.
std::atomic<Int64> decodes{0};

// The mutex guards the skin folder and the two pictures. The pictures are shared and constant, so
// a caller can go on using one after it has been dropped here.
struct Settings {
  std::mutex mutex;
  UnicodeString skinFolder;
  cacheentry::TCacheFolder cacheFolder{u"thumbnails"};
  // Read from the skin on first use, dropped by ReleaseShellCaches.
  std::shared_ptr<const TShellThumb> kinds;
  std::shared_ptr<const TShellThumb> error;
};

Settings& State() {
  static Settings* settings = new Settings;  // never destroyed: workers may outlive static destruction
  return *settings;
}

struct ImageRelease {
  void operator()(GpImage* image) const noexcept { GdipDisposeImage(image); }
};
using ImagePtr = std::unique_ptr<GpImage, ImageRelease>;

// The pixels of an image as premultiplied ARGB.
bool ToThumb(GpImage* image, TShellThumb& out) {
  std::uint32_t w = 0, h = 0;
  GdipGetImageWidth(image, &w);
  GdipGetImageHeight(image, &h);
  if (w == 0 || h == 0) return false;
  BitmapData data{};
  GpRect rect{0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
  if (GdipBitmapLockBits(image, &rect, ImageLockModeRead, PixelFormat32bppARGB, &data) != Ok) return false;
  out.Width = static_cast<int>(w);
  out.Height = static_cast<int>(h);
  out.Pixels.resize(static_cast<size_t>(w) * h);
  for (std::uint32_t y = 0; y < h; ++y) {
    // The rows are stepped in bytes by the stride, which may be larger than the width or negative;
    // the signed arithmetic allows for both.
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(data.Scan0) +
                                                             static_cast<std::ptrdiff_t>(y) * data.Stride);
    std::uint32_t* to = out.Pixels.data() + static_cast<size_t>(y) * w;
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint32_t p = row[x], a = p >> 24;
      if (a == 255) {
        to[x] = p;
      } else {
        // Rounded to the nearest value: a colour of 200 with an alpha of 128 gives (25600 + 127) /
        // 255 = 100. Opaque pixels skip this, as they would not change.
        auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
        to[x] = (a << 24) | (mul((p >> 16) & 255) << 16) | (mul((p >> 8) & 255) << 8) | mul(p & 255);
      }
    }
  }
  GdipBitmapUnlockBits(image, &data);
  return true;
}

// Loads a picture file reduced to fit width x height (0, 0: as it is). A
// picture above the full-decode budget still gets its thumbnail where the
// decoder can reduce while it reads (JPEG, PNG).
bool LoadPicture(const UnicodeString& path, int width, int height, TShellThumb& out) {
  // The file is opened first and its size read, and the full or reduced decoding is chosen from
  // that.
  GpImage* raw = nullptr;
  if (GdipLoadImageFromFileForThumbnail(path.c_str(), &raw) != Ok || !raw) return false;
  ImagePtr image(raw);
  std::uint32_t w = 0, h = 0;
  GdipGetImageWidth(raw, &w);
  GdipGetImageHeight(raw, &h);
  if (w == 0 || h == 0) return false;
  // A large picture waits until the memory its decoding takes is free.
  const TDecodeShare share(DecodeBytes(w, h));
  int fw = static_cast<int>(w), fh = static_cast<int>(h);
  // The sizes are passed by value, so the same variables can take the result. A picture that
  // already fits is not enlarged and goes the direct way below.
  if (width > 0 && height > 0) FitThumbSize(fw, fh, width, height, fw, fh);
  if (fw == static_cast<int>(w) && fh == static_cast<int>(h)) return ToThumb(raw, out);
  // Decoded at the reduced size (JPEG: scaled by the decoder itself).
  GpImage* thumb = nullptr;
  if (GdipGetImageThumbnail(raw, static_cast<std::uint32_t>(fw), static_cast<std::uint32_t>(fh), &thumb, nullptr,
                            nullptr) != Ok ||
      !thumb)
    return false;
  ImagePtr reduced(thumb);
  return ToThumb(thumb, out);
}

// The frame must hold four bytes for each pixel, as they are copied in one piece.
bool DecodeVideo(const UnicodeString& path, int width, int height, TShellThumb& out) {
  media::TVideoFrame frame;
  std::string error;
  if (!media::DecodeThumbnailFrame(UTF8Encode(path), width, height, frame, error)) return false;
  out.Width = frame.Width;
  out.Height = frame.Height;
  out.Pixels.resize(static_cast<size_t>(frame.Width) * frame.Height);
  std::memcpy(out.Pixels.data(), frame.Pixels.data(), out.Pixels.size() * 4);
  // Alpha is forced to 255, which also makes the pixels valid as premultiplied ones, whatever the
  // decoder left in that byte.
  for (std::uint32_t& p : out.Pixels) p |= 0xFF000000u;
  return true;
}

// ---- The disk cache ----------------------------------------------------------------------------
// An entry: "LVTH", version, the key's length and bytes, width, height (0, 0:
// the file could not be decoded), the zlib-compressed pixels' length and
// bytes. The name is a hash of the key; the key inside tells collisions apart.

constexpr char kMagic[4] = {'L', 'V', 'T', 'H'};
constexpr std::uint32_t kVersion = 1;

// The size and the time of the last change, down to nanoseconds, are part of the key, so a changed
// file no longer finds its old entry. The box is part of it too: the same picture asked for at
// 120x120 and 160x160 has two entries.
std::string CacheKey(const std::string& path, const struct stat& st, int width, int height) {
  return path + '\n' + std::to_string(static_cast<long long>(st.st_size)) + '\n' +
         std::to_string(static_cast<long long>(st.st_mtim.tv_sec)) + '.' +
         std::to_string(static_cast<long long>(st.st_mtim.tv_nsec)) + '\n' + std::to_string(width) + 'x' +
         std::to_string(height);
}

// Failed is a stored answer and saves another attempt at decoding; Missing means that nothing
// usable is stored and the file has to be decoded.
enum class TCacheLookup { Missing, Thumb, Failed };

// Anything short, damaged or out of range counts as Missing, so a bad entry costs one more
// decoding and no error. The caller's picture is changed only when the whole entry has been read.
TCacheLookup ReadEntry(const std::string& file, const std::string& key, TShellThumb& out) {
  cacheentry::TReader reader(file, kMagic, kVersion, key);
  std::int32_t w = 0, h = 0;
  std::uint32_t packed = 0;
  if (!reader.Ok() || !reader.Read(&w, 4) || !reader.Read(&h, 4) || !reader.Read(&packed, 4))
    return TCacheLookup::Missing;
  if (w == 0 && h == 0) return TCacheLookup::Failed;
  // Checked before memory is taken for the values: at most 16384 pixels each way and 64 MB of
  // packed data.
  if (w < 0 || h < 0 || w > 16384 || h > 16384 || packed > (64u << 20)) return TCacheLookup::Missing;
  std::vector<std::uint8_t> bytes(packed);
  if (!reader.Read(bytes.data(), packed)) return TCacheLookup::Missing;
  TShellThumb thumb;
  thumb.Width = w;
  thumb.Height = h;
  thumb.Pixels.resize(static_cast<size_t>(w) * h);
  uLongf size = static_cast<uLongf>(thumb.Pixels.size() * 4);
  // The unpacked length must match the width and height exactly, or part of the picture would be
  // left unfilled.
  if (uncompress(reinterpret_cast<Bytef*>(thumb.Pixels.data()), &size, bytes.data(), packed) != Z_OK ||
      size != thumb.Pixels.size() * 4)
    return TCacheLookup::Missing;
  out = std::move(thumb);
  return TCacheLookup::Thumb;
}

// A null picture writes zeros for width, height and length, which ReadEntry reports as Failed.
void WriteEntry(const std::string& folder, const std::string& file, const std::string& key, const TShellThumb* thumb) {
  std::vector<std::uint8_t> packed;
  if (thumb) {
    // The buffer is made for the worst case and cut to the real length afterwards. Level 1 is the
    // fastest compression of zlib.
    uLongf size = compressBound(static_cast<uLong>(thumb->Pixels.size() * 4));
    packed.resize(size);
    if (compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(thumb->Pixels.data()),
                  static_cast<uLong>(thumb->Pixels.size() * 4), 1) != Z_OK)
      return;
    packed.resize(size);
  }
  cacheentry::TWriter writer(folder, file, kMagic, kVersion, key);
  const std::int32_t w = thumb ? thumb->Width : 0, h = thumb ? thumb->Height : 0;
  const std::uint32_t size = static_cast<std::uint32_t>(packed.size());
  // Committed only if every part was written, so an entry that breaks off is not put in place.
  if (writer.Write(&w, 4) && writer.Write(&h, 4) && writer.Write(&size, 4) && writer.Write(packed.data(), packed.size()))
    writer.Commit();
}

// A picture of the skin folder, read once.
std::shared_ptr<const TShellThumb> SkinPicture(std::shared_ptr<const TShellThumb> Settings::*slot, const char16_t* name) {
  Settings& s = State();
  UnicodeString folder;
  {
    std::lock_guard lock(s.mutex);
    if (s.*slot) return s.*slot;
    folder = s.skinFolder;
  }
  // Unset: the default skin beside the program.
  if (folder.empty()) folder = WideExtractFilePath(WideParamStr(0)) + u"Skin/KVRDefault";
  if (folder.empty()) return nullptr;
  auto picture = std::make_shared<TShellThumb>();
  if (!LoadPicture(WideIncludeTrailingBackslash(folder) + name, 0, 0, *picture)) return nullptr;
  std::lock_guard lock(s.mutex);
  if (!(s.*slot)) s.*slot = std::move(picture);
  return s.*slot;
}

}  // namespace

// Judged by the name alone. A trailing separator comes first, so clips.mp4/ is a folder, and the
// test for pictures comes before the table. The extension is compared in lower case and without
// its dot.
TFileKind FileKindOf(const UnicodeString& fileName) {
  struct Entry {
    const char16_t* ext;
    TFileKind kind;
  };
  static const Entry kKinds[] = {
      {u"mp4", TFileKind::Video},     {u"m4v", TFileKind::Video},     {u"mov", TFileKind::Video},
      {u"avi", TFileKind::Video},     {u"mkv", TFileKind::Video},     {u"wmv", TFileKind::Video},
      {u"asf", TFileKind::Video},     {u"mpg", TFileKind::Video},     {u"mpeg", TFileKind::Video},
      {u"m2v", TFileKind::Video},     {u"vob", TFileKind::Video},     {u"ts", TFileKind::Video},
      {u"mts", TFileKind::Video},     {u"m2ts", TFileKind::Video},    {u"3gp", TFileKind::Video},
      {u"flv", TFileKind::Video},     {u"webm", TFileKind::Video},    {u"dv", TFileKind::Video},
      {u"mp3", TFileKind::Audio},     {u"wav", TFileKind::Audio},     {u"wma", TFileKind::Audio},
      {u"m4a", TFileKind::Audio},     {u"aac", TFileKind::Audio},     {u"ogg", TFileKind::Audio},
      {u"flac", TFileKind::Audio},    {u"aif", TFileKind::Audio},     {u"aiff", TFileKind::Audio},
      {u"ac3", TFileKind::Audio},     {u"txt", TFileKind::Document},  {u"pdf", TFileKind::Document},
      {u"doc", TFileKind::Document},  {u"docx", TFileKind::Document}, {u"odt", TFileKind::Document},
      {u"rtf", TFileKind::Document},  {u"htm", TFileKind::Document},  {u"html", TFileKind::Document},
      {u"xml", TFileKind::Document},  {u"kvr", TFileKind::Project},
  };
  if (!fileName.empty() && (fileName.back() == u'/' || fileName.back() == u'\\')) return TFileKind::Folder;
  if (IsGraphicFileExt(fileName)) return TFileKind::Picture;
  UnicodeString ext = WideExtractFileExt(fileName);
  if (ext.empty()) return TFileKind::Unknown;
  ext = LowerCase(ext.substr(1));
  for (const Entry& e : kKinds)
    if (ext == e.ext) return e.kind;
  return TFileKind::Unknown;
}

// The pictures belong to the old folder and are dropped with it; the next use reads them from the
// new one. Setting the same folder again keeps them.
void SetShellSkinFolder(const UnicodeString& folder) {
  Settings& s = State();
  std::lock_guard lock(s.mutex);
  if (s.skinFolder == folder) return;
  s.skinFolder = folder;
  s.kinds.reset();
  s.error.reset();
}

void SetShellThumbCacheFolder(const UnicodeString& folder) { State().cacheFolder.Set(folder); }

UnicodeString ShellThumbCacheFolder() { return State().cacheFolder.Get(); }

void FitThumbSize(int width, int height, int boxWidth, int boxHeight, int& fitWidth, int& fitHeight) {
  fitWidth = width;
  fitHeight = height;
  if (width <= 0 || height <= 0 || boxWidth <= 0 || boxHeight <= 0) return;
  if (width <= boxWidth && height <= boxHeight) return;
  const double scale = std::min(double(boxWidth) / width, double(boxHeight) / height);
  // At least 1, because a very flat picture would otherwise vanish: 5000x10 in a box of 160x160
  // gives a height of 0.32, rounded to 0 and raised to 1.
  fitWidth = std::clamp(static_cast<int>(std::lround(width * scale)), 1, boxWidth);
  fitHeight = std::clamp(static_cast<int>(std::lround(height * scale)), 1, boxHeight);
}

// Only regular files of the picture and video kinds are handled, and the unnamed parameter has no
// effect. The caller's picture is changed only when the result is true. Without a cache folder
// each call decodes.
bool GetShellThumbnail(const UnicodeString& fileName, int width, int height, bool, TShellThumb& thumb) {
  const TFileKind kind = FileKindOf(fileName);
  if (kind != TFileKind::Picture && kind != TFileKind::Video) return false;
  const std::string path = UTF8Encode(fileName);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const UnicodeString cacheFolder = ShellThumbCacheFolder();
  const std::string folder = UTF8Encode(cacheFolder);
  const std::string key = CacheKey(path, st, width, height);
  const std::string entry = folder.empty() ? std::string() : cacheentry::EntryPath(folder, key, ".thm");
  if (!entry.empty()) {
    switch (ReadEntry(entry, key, thumb)) {
      case TCacheLookup::Thumb:
        return true;
      case TCacheLookup::Failed:
        return false;
      case TCacheLookup::Missing:
        break;
    }
  }
  // Counts every attempt, also one that fails; answers from the disk cache do not count.
  ++decodes;
  TShellThumb made;
  const bool ok =
      kind == TFileKind::Picture ? LoadPicture(fileName, width, height, made) : DecodeVideo(fileName, width, height, made);
  // A decode given up (nobody wants the thumbnail any more) says nothing
  // about the file: no entry, so that it is decoded when next asked.
  if (!entry.empty() && (ok || !DecodeWasAborted())) WriteEntry(folder, entry, key, ok ? &made : nullptr);
  if (ok) thumb = std::move(made);
  return ok;
}

// Pictures and videos are refused, as they have thumbnails of their own. The icons lie side by
// side in one strip, in the order of TFileKind, so a new kind also needs its place in that
// picture. A strip too short for the kind gives false, and icon is left alone.
bool GetShellIcon(const UnicodeString& fileName, int size, TShellThumb& icon) {
  const TFileKind kind = FileKindOf(fileName);
  if (kind == TFileKind::Picture || kind == TFileKind::Video || size <= 0) return false;
  std::shared_ptr<const TShellThumb> strip = SkinPicture(&Settings::kinds, u"FileKindsLarge.png");
  const int index = static_cast<int>(kind);
  if (!strip || strip->Height < FileKindIconSize || strip->Width < (index + 1) * FileKindIconSize) return false;
  // Never enlarged: a request above the size in the strip gives an icon of that size, so the
  // caller has to read the width from the result.
  size = std::min(size, FileKindIconSize);
  // Box-filtered from the 96-pixel icon (premultiplied, so edges stay clean).
  icon.Width = icon.Height = size;
  icon.Pixels.assign(static_cast<size_t>(size) * size, 0);
  for (int y = 0; y < size; ++y) {
    // The source rows for one target row. At size 32 row 1 covers the rows 3 to 5; at size 64 row
    // 0 covers one row and row 1 covers two. The columns are divided in the same way.
    const int y0 = y * FileKindIconSize / size, y1 = std::max(y0 + 1, (y + 1) * FileKindIconSize / size);
    for (int x = 0; x < size; ++x) {
      const int x0 = x * FileKindIconSize / size, x1 = std::max(x0 + 1, (x + 1) * FileKindIconSize / size);
      std::uint32_t sum[4] = {0, 0, 0, 0};
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx) {
          const std::uint32_t p =
              strip->Pixels[static_cast<size_t>(sy) * strip->Width + index * FileKindIconSize + sx];
          for (int c = 0; c < 4; ++c) sum[c] += (p >> (c * 8)) & 255;
        }
      const std::uint32_t n = static_cast<std::uint32_t>((y1 - y0) * (x1 - x0));
      std::uint32_t v = 0;
      // The mean of each channel, rounded by adding half the number of pixels. The largest sum, 96
      // x 96 x 255, fits easily into 32 bits.
      for (int c = 0; c < 4; ++c) v |= ((sum[c] + n / 2) / n) << (c * 8);
      icon.Pixels[static_cast<size_t>(y) * size + x] = v;
    }
  }
  return true;
}

// The index is the number of the file's kind, the same that GetShellIcon uses for its place in the
// strip. It is -1 only for an empty name, and the two flags have no effect.
int GetSysIconIndex(const UnicodeString& fileName, bool, bool) {
  if (fileName.empty()) return -1;
  return static_cast<int>(FileKindOf(fileName));
}

// The caller gets a copy and may change it without touching the shared picture.
bool GetPhotoErrorImage(TShellThumb& picture) {
  std::shared_ptr<const TShellThumb> error = SkinPicture(&Settings::error, u"PhotoError.png");
  if (!error) return false;
  picture = *error;
  return true;
}

// The skin folder stays set, so the pictures are read again when next needed. The disk cache is
// not touched.
void ReleaseShellCaches() {
  Settings& s = State();
  std::lock_guard lock(s.mutex);
  s.kinds.reset();
  s.error.reset();
}

Int64 ShellThumbDecodes() { return decodes.load(); }
