#pragma once
// Our shell's pictures of files, for the thumbnail views: what a file
// manager would show for a file, made from the file itself.
//
// - Pictures are decoded by our imaging layer straight at a reduced size
//   (JPEG through the decoder's DCT scaling), videos give their frame at a
//   tenth of their length, at most 10 s in (media::DecodeThumbnailFrame), and
//   every other file shows the icon of its kind, chosen by extension from
//   the file-kind icons of the default skin (FileKindsLarge.png).
// - Thumbnails of pictures and videos are kept in a disk cache in the user's
//   cache folder, keyed by path, size, modification time and requested size
//   (a file that could not be decoded is remembered too), so that a view
//   opened again reads no original. Entries are written atomically (a
//   temporary file renamed over the entry); an entry that cannot be read is
//   treated as missing.
//
// Threads: every function may run in any thread (the thumbnail workers call
// them); the skin and cache folders are set in the main thread before the
// first worker starts. Pictures come as premultiplied 32-bit ARGB rows, the
// layout of a cairo image surface.
#include <cstdint>
#include <vector>

#include "platform/rtl/System.h"

// A picture ready for a cairo image surface (CAIRO_FORMAT_ARGB32): rows of
// Width premultiplied ARGB values, top row first.
struct TShellThumb {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;
  bool Empty() const { return Width <= 0 || Height <= 0; }
};

// The kinds of files, in the order of their icons in the skin's rows of
// kind icons (FileKinds.png, 32 pixels an icon, for the list views' file-kind
// image lists; FileKindsLarge.png, 96 pixels an icon, for thumbnails).
enum class TFileKind { Unknown, Folder, Picture, Video, Audio, Document, Project };
constexpr int FileKindCount = 7;
// The edge of one icon in FileKindsLarge.png (square).
constexpr int FileKindIconSize = 96;
// By extension; a name ending in "/" is a folder.
TFileKind FileKindOf(const UnicodeString& fileName);

// The skin folder FileKindsLarge.png and PhotoError.png are read from
// (unset: the default skin beside the program, Skin/KVRDefault), and the folder of the disk cache (default: the user's cache
// folder + "/lumivo/thumbnails"; empty: no disk cache).
void SetShellSkinFolder(const UnicodeString& folder);
void SetShellThumbCacheFolder(const UnicodeString& folder);
UnicodeString ShellThumbCacheFolder();

// The thumbnail of a picture or video file, at most width x height with its
// shape kept, never enlarged. False for other files and for files that
// cannot be decoded (or do not exist).
bool GetShellThumbnail(const UnicodeString& fileName, int width, int height, bool highQuality, TShellThumb& thumb);
// The icon of the file's kind at size x size (at most FileKindIconSize).
// False for pictures and videos, whose icon is their own picture (so one
// that cannot be decoded shows the error picture), and when the skin has no
// file-kind icons.
bool GetShellIcon(const UnicodeString& fileName, int size, TShellThumb& icon);
// The index of the file's kind icon in a file-kind image list (the order of
// TFileKind); -1 for an empty name.
int GetSysIconIndex(const UnicodeString& fileName, bool large, bool open);
// The error picture of the thumbnail views (PhotoError.png, 80 x 80).
bool GetPhotoErrorImage(TShellThumb& picture);
// Drops the file-kind icons and the error picture read from the skin.
void ReleaseShellCaches();

// Originals decoded since the process started (pictures and videos; cache
// hits do not count).
Int64 ShellThumbDecodes();

// A picture's size fitted into a box: scaled down keeping its shape when it
// is larger in either direction, never enlarged.
void FitThumbSize(int width, int height, int boxWidth, int boxHeight, int& fitWidth, int& fitHeight);
