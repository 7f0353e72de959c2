#pragma once
// The picture kinds the program reads, by file extension: the one table
// from which "is this a picture" is answered everywhere (the photo test of
// the add paths, the graphic-file test of the thumbnail readers and the
// folder views, the picture class's registered formats). An extension the
// add dialogs offer and this table lacks is a picture refused for its name.
// Constant data; any thread.
#include <span>

#include "platform/rtl/System.h"

enum class TPictureKind { Bitmap, Jpeg, Png, Gif, Tiff, Icon, Metafile };

struct TPictureExtension {
  const char16_t* Ext;  // lower case, with its dot
  TPictureKind Kind;
  bool Photo;  // taken where photos are added (a slideshow's photo)
};

// Every extension of the table, in its order.
std::span<const TPictureExtension> PictureExtensions();
// The entry of the file's extension (case ignored); nil when none.
const TPictureExtension* FindPictureExtension(const UnicodeString& fileName);
// The file's extension is one of a photo kind (JPEG, PNG, GIF, TIFF, bitmap).
bool IsPhotoExtension(const UnicodeString& fileName);
// The file dialogs' patterns of the photo kinds, in the table's order
// ("*.jpg; *.jpeg; ..."): what the photo filters list and show.
UnicodeString PhotoFilterPatterns();
