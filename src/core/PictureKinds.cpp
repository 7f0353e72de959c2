#include "core/PictureKinds.h"

#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr TPictureExtension kExtensions[] = {
    {u".jpg", TPictureKind::Jpeg, true},       {u".jpeg", TPictureKind::Jpeg, true},
    {u".jpe", TPictureKind::Jpeg, true},       {u".jfif", TPictureKind::Jpeg, true},
    {u".png", TPictureKind::Png, true},        {u".gif", TPictureKind::Gif, true},
    {u".tif", TPictureKind::Tiff, true},       {u".tiff", TPictureKind::Tiff, true},
    {u".bmp", TPictureKind::Bitmap, true},     {u".dib", TPictureKind::Bitmap, false},
    {u".ico", TPictureKind::Icon, false},      {u".wmf", TPictureKind::Metafile, false},
    {u".emf", TPictureKind::Metafile, false},
};

}  // namespace

std::span<const TPictureExtension> PictureExtensions() { return kExtensions; }

const TPictureExtension* FindPictureExtension(const UnicodeString& fileName) {
  const UnicodeString ext = LowerCase(WideExtractFileExt(fileName));
  if (ext.empty()) return nullptr;
  for (const TPictureExtension& e : kExtensions)
    if (ext == e.Ext) return &e;
  return nullptr;
}

bool IsPhotoExtension(const UnicodeString& fileName) {
  const TPictureExtension* found = FindPictureExtension(fileName);
  return found && found->Photo;
}

UnicodeString PhotoFilterPatterns() {
  UnicodeString patterns;
  for (const TPictureExtension& e : kExtensions) {
    if (!e.Photo) continue;
    if (!patterns.empty()) patterns += u"; ";
    patterns += UnicodeString(u"*") + e.Ext;
  }
  return patterns;
}
