/*
 * Makes a plain JPEG, then builds an EXIF block with libexif and splices it into the file's bytes
 * as an APP1 segment.
 */
#include "ExifFixtures.h"

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
#include <libexif/exif-data.h>
}

#include "ModelTestSupport.h"

namespace pmtest {

namespace {

// The content takes its own reference when the entry is added, so the returned entry stays valid
// after the unref. Adding comes before initializing, which takes the byte order from the parent
// data.
ExifEntry* EntryFor(ExifData* exif, ExifIfd ifd, ExifTag tag) {
  if (ExifEntry* e = exif_content_get_entry(exif->ifd[ifd], tag)) return e;
  ExifEntry* e = exif_entry_new();
  exif_content_add_entry(exif->ifd[ifd], e);
  exif_entry_initialize(e, tag);
  exif_entry_unref(e);
  return e;
}

}  // namespace

bool MakeJpegWithExif(const UnicodeString& path, int width, int height, int orientation, const char* taken) {
  if (!MakePicture(path, width, height)) return false;
  std::string jpeg = ReadBytes(path);
  ExifData* exif = exif_data_new();
  exif_data_set_byte_order(exif, EXIF_BYTE_ORDER_INTEL);
  ExifEntry* o = EntryFor(exif, EXIF_IFD_0, EXIF_TAG_ORIENTATION);
  exif_set_short(o->data, EXIF_BYTE_ORDER_INTEL, static_cast<ExifShort>(orientation));
  ExifEntry* d = EntryFor(exif, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL);
  // The date is 19 characters plus a closing zero; taken must have at least 19 readable bytes.
  if (d->data && d->size >= 20) {
    std::memcpy(d->data, taken, 19);
    d->data[19] = 0;
  }
  unsigned char* data = nullptr;
  unsigned int size = 0;
  exif_data_save_data(exif, &data, &size);
  exif_data_unref(exif);
  if (!data) return false;
  std::string segment = "\xFF\xE1";
  // The segment length is big-endian and counts its own two bytes: 300 bytes of data give 302,
  // written 01 2E.
  segment += static_cast<char>((size + 2) >> 8);
  segment += static_cast<char>((size + 2) & 0xFF);
  segment.append(reinterpret_cast<const char*>(data), size);
  std::free(data);
  jpeg.insert(2, segment);  // right after the start-of-image marker
  WriteBytes(path, jpeg);
  return true;
}

}  // namespace pmtest
