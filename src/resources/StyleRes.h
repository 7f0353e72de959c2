#pragma once
// The style catalogue Resource/StyleRes/Style.dat (enciphered with the
// library's text cipher) and the random styles. Under the document element
// "Categories" holds one element per category (Name, blanks written "_"),
// each with folder elements (RelativePath, relative to the program folder,
// beginning and ending with "\" or "/") holding one element per style (Name:
// the file name without extension; ImgCnt: the number of photos). A style's
// files are <folder><Name>.swf (the style), .xml (its description: only a
// described style is listed) and .jpg (its preview). Captions come from the
// optional Resource/StyleRes/langStyle.xml (LangStyle/*, Name and Caption).
//
// The catalogue is read anew at every call. Random choices draw from the
// library's one generator (ResourceRandom). The project front's
// CreateRandomStyle (model/ProjectFrontHooks.h) makes its styles through
// CreateLibraryRandomStyle once InstallResourceHooks ran. Main thread only.
#include "resources/ResourceList.h"
#include "companions/include/AVElement_TLB.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/System.h"

// The random-style category codes: 1 (and any unknown code) every
// category; 2 "Generals", 3 "Themes", 4 "Movies", 5 "Loves", 6 "Colourful",
// 7 "Collage", 8 "Photo Wall", 9 "Special", 10 "Subtitle".
bool StyleCategoryTakesPart(Integer Code, const UnicodeString& CategoryName);

// The .swf of a random installed style of the category with exactly
// PhotoCount photos whose file exists; "" when there is none.
UnicodeString RandomStylePath(Integer Code, Integer PhotoCount);
// The same choice loaded into a new style element; false and nil when none.
bool CreateLibraryRandomStyle(Integer Code, Integer PhotoCount, TComPtr<IFlashSprite>& Style);

// The described styles of the category (all of them with AllCategories),
// under one group per photo count (id n, heading "n " + the photo(s) text),
// groups in text order ("10" before "2").
void FillStyleView(IResourceList& View, const UnicodeString& CategoryName, bool AllCategories, bool Unused = false);

// Favourite styles (Favorites.h) with that photo count: a random one's path
// with its extension changed to ".swf" (not tested for existence) / loaded
// into a new style element when that file exists.
UnicodeString RandomFavoriteStylePath(Integer PhotoCount);
bool CreateRandomFavoriteStyle(Integer PhotoCount, TComPtr<IFlashSprite>& Style);
// The distinct photo counts of the favourite styles, as decimal text, sorted.
void FavoriteStylePhotoTypes(TStrings& List);
// The favourite styles under photo-count groups, and their counts into List.
void FillFavoriteStyleView(IResourceList& View, TStrings& List);

// The heading of a photo-count group: "1 " + INF_StylePhotoDesc, "n " + INF_StylePhotosDesc.
UnicodeString StylePhotoGroupHeading(Integer PhotoCount);
