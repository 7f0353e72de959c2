/*
 * Loads, edits and saves pictures and draws shapes, text and images, through handles whose insides
 * callers do not see. A program calls GdiplusStartup, creates or loads objects whose handles come
 * back through pointer-to-pointer parameters, passes pens, brushes, fonts and images to a
 * graphics, and releases what it made. The graphics comes from an image or a device context and
 * carries the state that drawing calls share: transform, clip, units and quality modes. Data of
 * varying length (palettes, properties, codec lists, path points) is asked for in two calls, first
 * the size or count and then the contents. The code that runs from here is a handful of small
 * helpers on rotate-flip types and pixel format bits.
 */
#pragma once
// The program's GDI+: a flat imaging and drawing API with GDI+ semantics,
// backed by libjpeg-turbo, libpng, giflib, libtiff, cairo, pango and
// fontconfig. Every function returns a GpStatus and raises nothing: a failure
// inside (memory a picture asks for and cannot have included) comes back as
// the status, OutOfMemory, InvalidParameter and so on. Handles are opaque and
// are released with the matching Gdip*Delete*/Dispose* call.
//
// Differences from the original platform's flat API that callers see:
// - text parameters are UTF-16 (char16_t); lengths count UTF-16 units and -1
//   means "up to the terminating NUL";
// - image streams are the run-time library's TStream. Loading reads from the
//   stream's position and leaves the stream right after the bytes the decoder
//   used, so a caller can tell the decoded byte range;
// - a graphics on a device context (GdipCreateFromHDC) draws straight into
//   the context's pixels, which must be a window's or a 32-bit bitmap's;
//   other contexts (monochrome and 24-bit bitmaps) give NotImplemented;
// - a picture whose decoded size passes the picture size limit fails to load
//   with OutOfMemory before any of its pixels are allocated.
#include <cstddef>
#include <cstdint>

#include "platform/com/ComBase.h"  // GUID, CLSID

// Declared and not included, since the functions below take these as pointers: a caller that does
// not touch streams or device contexts needs none of their headers. The names are in the global
// namespace and must stay so to match the definitions.
class TStream;
struct HDC__;
struct HBITMAP__;
struct HPALETTE__;
struct BITMAPINFO;

// ---- Scalar types -------------------------------------------------------------
using REAL = float;
using ARGB = std::uint32_t;
using PROPID = std::uint32_t;
using GraphicsState = std::uint32_t;
using GraphicsContainer = std::uint32_t;
using PixelFormat = std::int32_t;

// Ok is zero, so a status tested as a condition is true on failure, the reverse of a bool result.
// The fixed 32-bit type and the numbers are those of GDI+, so keep them when adding a value.
enum GpStatus : std::int32_t {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  InsufficientBuffer = 5,
  NotImplemented = 6,
  Win32Error = 7,
  WrongState = 8,
  Aborted = 9,
  FileNotFound = 10,
  ValueOverflow = 11,
  AccessDenied = 12,
  UnknownImageFormat = 13,
  FontFamilyNotFound = 14,
  FontStyleNotFound = 15,
  NotTrueTypeFont = 16,
  UnsupportedGdiplusVersion = 17,
  GdiplusNotInitialized = 18,
  PropertyNotFound = 19,
  PropertyNotSupported = 20,
};

// ---- Opaque handles -----------------------------------------------------------
struct GpImage;
using GpBitmap = GpImage;    // a bitmap is an image of type ImageTypeBitmap
using GpMetafile = GpImage;  // a metafile is an image of type ImageTypeMetafile
// Distinct incomplete types let the compiler refuse a pen where a brush is wanted. The aliases
// give no such help: GpBitmap and GpMetafile are GpImage, and GpSolidFill is GpBrush, so what a
// handle holds is found at run time with GdipGetImageType or GdipGetBrushType.
struct GpGraphics;
struct GpPen;
struct GpBrush;
using GpSolidFill = GpBrush;
struct GpFontFamily;
struct GpFontCollection;
struct GpFont;
struct GpStringFormat;
struct GpPath;
struct GpMatrix;
struct GpImageAttributes;

// ---- Geometry -----------------------------------------------------------------
struct GpPoint { std::int32_t X, Y; };
struct GpPointF { REAL X, Y; };
struct GpSize { std::int32_t Width, Height; };
struct GpSizeF { REAL Width, Height; };
// Holds a size, not the right and bottom edges that a window system RECT has: X 10 with Width 5
// covers columns 10 to 14. Converting from a RECT means subtracting left from right.
struct GpRect { std::int32_t X, Y, Width, Height; };
struct GpRectF { REAL X, Y, Width, Height; };

// ---- Enumerations -------------------------------------------------------------
enum GpUnit : std::int32_t {
  // A point is 1/72 inch and a document unit 1/300 inch, so their size in pixels depends on the
  // resolution: 12 points at 96 dpi are 12 / 72 * 96 = 16 pixels. UnitPixel does not depend on it.
  UnitWorld = 0, UnitDisplay = 1, UnitPixel = 2, UnitPoint = 3,
  UnitInch = 4, UnitDocument = 5, UnitMillimeter = 6,
};
enum ImageType : std::int32_t { ImageTypeUnknown = 0, ImageTypeBitmap = 1, ImageTypeMetafile = 2 };
// Decides what is inside where figures overlap. Alternate counts edge crossings, so a shape drawn
// inside another leaves a hole; winding adds up directions, so the hole appears when the inner
// figure runs the opposite way.
enum FillMode : std::int32_t { FillModeAlternate = 0, FillModeWinding = 1 };
// Prepend applies the new transform to a point before the existing one, append after it. With a
// scale of 2 in place and a translation of 10 added, x = 1 becomes (1 + 10) * 2 = 22 when
// prepended and 1 * 2 + 10 = 12 when appended.
enum MatrixOrder : std::int32_t { MatrixOrderPrepend = 0, MatrixOrderAppend = 1 };
// How a new clip area joins the current one. The last two are easy to swap: exclude keeps the
// current area without the new one, complement keeps the new area without the current one.
enum CombineMode : std::int32_t {
  CombineModeReplace = 0, CombineModeIntersect = 1, CombineModeUnion = 2,
  CombineModeXor = 3, CombineModeExclude = 4, CombineModeComplement = 5,
};
// The shared base of the three mode enumerations after it: their values -1 to 2 carry the same
// meanings (invalid, default, fast, good), and the modes of their own start at 3. Renumbering one
// would break that match.
enum QualityMode : std::int32_t { QualityModeInvalid = -1, QualityModeDefault = 0, QualityModeLow = 1, QualityModeHigh = 2 };
enum InterpolationMode : std::int32_t {
  InterpolationModeInvalid = -1, InterpolationModeDefault = 0, InterpolationModeLowQuality = 1,
  InterpolationModeHighQuality = 2, InterpolationModeBilinear = 3, InterpolationModeBicubic = 4,
  InterpolationModeNearestNeighbor = 5, InterpolationModeHighQualityBilinear = 6,
  InterpolationModeHighQualityBicubic = 7,
};
enum SmoothingMode : std::int32_t {
  SmoothingModeInvalid = -1, SmoothingModeDefault = 0, SmoothingModeHighSpeed = 1,
  SmoothingModeHighQuality = 2, SmoothingModeNone = 3, SmoothingModeAntiAlias = 4,
  SmoothingModeAntiAlias8x4 = 5,
};
// Says where a pixel's centre lies. With no offset it is at whole coordinates, with the half
// offset at x + 0.5, which makes a scaled picture cover its target rectangle exactly instead of
// shifting by half a pixel.
enum PixelOffsetMode : std::int32_t {
  PixelOffsetModeInvalid = -1, PixelOffsetModeDefault = 0, PixelOffsetModeHighSpeed = 1,
  PixelOffsetModeHighQuality = 2, PixelOffsetModeNone = 3, PixelOffsetModeHalf = 4,
};
enum TextRenderingHint : std::int32_t {
  TextRenderingHintSystemDefault = 0, TextRenderingHintSingleBitPerPixelGridFit = 1,
  TextRenderingHintSingleBitPerPixel = 2, TextRenderingHintAntiAliasGridFit = 3,
  TextRenderingHintAntiAlias = 4, TextRenderingHintClearTypeGridFit = 5,
};
// Source over blends by the source's alpha. Source copy writes colour and alpha as they are, so a
// transparent source pixel erases what was there instead of leaving it.
enum CompositingMode : std::int32_t { CompositingModeSourceOver = 0, CompositingModeSourceCopy = 1 };
enum DashStyle : std::int32_t {
  DashStyleSolid = 0, DashStyleDash = 1, DashStyleDot = 2, DashStyleDashDot = 3,
  DashStyleDashDotDot = 4, DashStyleCustom = 5,
};
enum LineCap : std::int32_t { LineCapFlat = 0, LineCapSquare = 1, LineCapRound = 2, LineCapTriangle = 3 };
enum LineJoin : std::int32_t { LineJoinMiter = 0, LineJoinBevel = 1, LineJoinRound = 2, LineJoinMiterClipped = 3 };
enum BrushType : std::int32_t {
  BrushTypeSolidColor = 0, BrushTypeHatchFill = 1, BrushTypeTextureFill = 2,
  BrushTypePathGradient = 3, BrushTypeLinearGradient = 4,
};
// A bit set: FontStyleBoldItalic is 1 | 2 = 3, and bold with underline is 1 | 4 = 5, which has no
// name here. That is why the font functions take the style as a plain int32.
enum FontStyle : std::int32_t {
  FontStyleRegular = 0, FontStyleBold = 1, FontStyleItalic = 2, FontStyleBoldItalic = 3,
  FontStyleUnderline = 4, FontStyleStrikeout = 8,
};
// Near and far follow the reading direction: near is the left edge for left-to-right text and the
// right edge once StringFormatFlagsDirectionRightToLeft is set.
enum StringAlignment : std::int32_t { StringAlignmentNear = 0, StringAlignmentCenter = 1, StringAlignmentFar = 2 };
enum StringTrimming : std::int32_t {
  StringTrimmingNone = 0, StringTrimmingCharacter = 1, StringTrimmingWord = 2,
  StringTrimmingEllipsisCharacter = 3, StringTrimmingEllipsisWord = 4, StringTrimmingEllipsisPath = 5,
};
// Treats an ampersand in the text as the mark of a shortcut letter: show underlines the next
// letter, hide drops the mark without underlining, none draws the ampersand itself.
enum HotkeyPrefix : std::int32_t { HotkeyPrefixNone = 0, HotkeyPrefixShow = 1, HotkeyPrefixHide = 2 };
// String format flags (a bit set).
constexpr std::int32_t StringFormatFlagsDirectionRightToLeft = 0x0001;
constexpr std::int32_t StringFormatFlagsDirectionVertical = 0x0002;
constexpr std::int32_t StringFormatFlagsNoFitBlackBox = 0x0004;
constexpr std::int32_t StringFormatFlagsDisplayFormatControl = 0x0020;
constexpr std::int32_t StringFormatFlagsNoFontFallback = 0x0400;
// Without this flag a measured width leaves out spaces at the end of a line, so text pieces placed
// one after the other by their measured widths would close up.
constexpr std::int32_t StringFormatFlagsMeasureTrailingSpaces = 0x0800;
constexpr std::int32_t StringFormatFlagsNoWrap = 0x1000;
// Lays out whole lines only: a last line that the layout rectangle would cut through its height is
// left out. Without it such a line is drawn in part, as far as the clip allows.
constexpr std::int32_t StringFormatFlagsLineLimit = 0x2000;
constexpr std::int32_t StringFormatFlagsNoClip = 0x4000;

// Chooses what happens to grays, colours whose red, green and blue are equal: the default treats
// them as other colours, skip grays leaves them unchanged, and alt gray puts them through the
// separate gray matrix.
enum ColorMatrixFlags : std::int32_t { ColorMatrixFlagsDefault = 0, ColorMatrixFlagsSkipGrays = 1, ColorMatrixFlagsAltGray = 2 };
// The kind of drawing an adjustment applies to. ColorAdjustTypeCount is the number of kinds and
// not a kind itself, so it can size an array indexed by the values before it.
enum ColorAdjustType : std::int32_t {
  ColorAdjustTypeDefault = 0, ColorAdjustTypeBitmap = 1, ColorAdjustTypeBrush = 2,
  ColorAdjustTypePen = 3, ColorAdjustTypeText = 4, ColorAdjustTypeCount = 5,
};
// The turn is clockwise and comes before the mirroring; the value is the number of quarter turns,
// plus 4 when mirrored left to right. Eight values are enough because a vertical mirror is a half
// turn plus a horizontal one, 2 + 4 = 6.
enum RotateFlipType : std::int32_t {
  RotateNoneFlipNone = 0, Rotate90FlipNone = 1, Rotate180FlipNone = 2, Rotate270FlipNone = 3,
  RotateNoneFlipX = 4, Rotate90FlipX = 5, Rotate180FlipX = 6, Rotate270FlipX = 7,
};
// Our helpers on rotate-flip types: the type that shows a picture of EXIF
// orientation 1 to 8 upright, and whether a type swaps width and height.
inline std::int32_t ExifOrientationToRotateFlip(std::int32_t orientation) {
  // EXIF 5 and 7 are mirrored across a diagonal, which takes a quarter turn and a mirror. For 5, a
  // stored pixel (x, y) of a picture of height H goes to (H - 1 - y, x) by the turn and to (y, x)
  // by the mirror, so rows and columns trade places.
  switch (orientation) {
    case 2: return RotateNoneFlipX;
    case 3: return Rotate180FlipNone;
    case 4: return Rotate180FlipX;
    case 5: return Rotate90FlipX;
    case 6: return Rotate90FlipNone;
    case 7: return Rotate270FlipX;
    case 8: return Rotate270FlipNone;
    // Takes in orientation 1, which is upright already, and numbers outside 1 to 8, so a damaged
    // tag leaves the picture unturned instead of raising an error.
    default: return RotateNoneFlipNone;
  }
}
inline bool SwapsSides(std::int32_t rotateFlip) {
  // The odd types are those with a quarter turn. A 4000 x 3000 photo of orientation 6 maps to type
  // 1 and shows as 3000 x 4000, so a layout must swap the sides before fitting it. Listing the
  // four values, instead of testing the low bit, makes a number outside the enumeration, such as
  // 9, answer false.
  return rotateFlip == 1 || rotateFlip == 3 || rotateFlip == 5 || rotateFlip == 7;
}

// Colour matrix applied to [r g b a 1] rows (values 0..1).
struct ColorMatrix { REAL m[5][5]; };

// ---- Pixel formats ------------------------------------------------------------
constexpr PixelFormat PixelFormatIndexed = 0x00010000;
// From here the flag bits, which sit above bit 15 of a format value. Below them, bits 8 to 15 hold
// the bits per pixel and the low byte a running number that keeps formats of equal size and flags
// apart.
constexpr PixelFormat PixelFormatGDI = 0x00020000;
constexpr PixelFormat PixelFormatAlpha = 0x00040000;
// Marks colours already multiplied by their alpha: half-transparent pure red is stored as about
// 128, not 255. Reading such pixels as plain ARGB makes translucent edges too dark.
constexpr PixelFormat PixelFormatPAlpha = 0x00080000;
constexpr PixelFormat PixelFormatExtended = 0x00100000;
constexpr PixelFormat PixelFormatCanonical = 0x00200000;
// Shares the value 0 with PixelFormatDontCare, so the two cannot be told apart once passed on; the
// place of use gives the meaning. GetPixelFormatSize gives 0 for it, so check before dividing by a
// pixel size.
constexpr PixelFormat PixelFormatUndefined = 0;
constexpr PixelFormat PixelFormatDontCare = 0;
constexpr PixelFormat PixelFormat1bppIndexed = 0x00030101;
constexpr PixelFormat PixelFormat4bppIndexed = 0x00030402;
constexpr PixelFormat PixelFormat8bppIndexed = 0x00030803;
constexpr PixelFormat PixelFormat16bppGrayScale = 0x00101004;
constexpr PixelFormat PixelFormat16bppRGB555 = 0x00021005;
// Has the same 16 bits as the 555 format, with the spare bit given to green. The flags and size of
// the two are equal, and just the low byte, 5 against 6, separates them.
constexpr PixelFormat PixelFormat16bppRGB565 = 0x00021006;
constexpr PixelFormat PixelFormat16bppARGB1555 = 0x00061007;
constexpr PixelFormat PixelFormat24bppRGB = 0x00021808;
// Takes 32 bits but carries no alpha flag: the fourth byte is padding, and its content must not be
// taken for opacity. Treating such pixels as ARGB can make a picture vanish when that byte is 0.
constexpr PixelFormat PixelFormat32bppRGB = 0x00022009;
// Reads as 0x00200000 canonical + 0x00040000 alpha + 0x00020000 GDI, then 0x20 = 32 bits per
// pixel, then running number 0x0A.
constexpr PixelFormat PixelFormat32bppARGB = 0x0026200A;
constexpr PixelFormat PixelFormat32bppPARGB = 0x000E200B;
constexpr PixelFormat PixelFormat48bppRGB = 0x0010300C;
constexpr PixelFormat PixelFormat64bppARGB = 0x0034400D;
constexpr PixelFormat PixelFormat64bppPARGB = 0x001A400E;
// Gives bits, not bytes: for PixelFormat24bppRGB, 0x00021808 >> 8 is 0x218, and the mask leaves
// 0x18 = 24. Indexed formats give 1, 4 or 8, so a row's bytes must be rounded up: 5 pixels of 1
// bit need (5 * 1 + 7) / 8 = 1 byte. The cast makes the shift an unsigned one.
constexpr unsigned GetPixelFormatSize(PixelFormat f) { return (static_cast<unsigned>(f) >> 8) & 0xFF; }
// True for the 1, 4 and 8 bit formats, whose pixels are positions in a ColorPalette and mean
// nothing without it.
constexpr bool IsIndexedPixelFormat(PixelFormat f) { return (f & PixelFormatIndexed) != 0; }
constexpr bool IsAlphaPixelFormat(PixelFormat f) { return (f & PixelFormatAlpha) != 0; }

// Palette flags.
constexpr std::uint32_t PaletteFlagsHasAlpha = 0x0001;
constexpr std::uint32_t PaletteFlagsGrayScale = 0x0002;
constexpr std::uint32_t PaletteFlagsHalftone = 0x0004;
// A palette block: Count entries follow the header (Entries has room for one).
struct ColorPalette {
  std::uint32_t Flags;
  // The block must be allocated to fit: sizeof(ColorPalette) + (Count - 1) * sizeof(ARGB), so 256
  // entries take 12 + 255 * 4 = 1032 bytes. Count is unsigned, so with 0 the subtraction wraps
  // round; treat that case apart.
  std::uint32_t Count;
  ARGB Entries[1];
};

// Image flags.
constexpr std::uint32_t ImageFlagsNone = 0;
constexpr std::uint32_t ImageFlagsScalable = 0x0001;
constexpr std::uint32_t ImageFlagsHasAlpha = 0x0002;
constexpr std::uint32_t ImageFlagsHasTranslucent = 0x0004;
constexpr std::uint32_t ImageFlagsPartiallyScalable = 0x0008;
constexpr std::uint32_t ImageFlagsColorSpaceRGB = 0x0010;
constexpr std::uint32_t ImageFlagsColorSpaceCMYK = 0x0020;
constexpr std::uint32_t ImageFlagsColorSpaceGRAY = 0x0040;
constexpr std::uint32_t ImageFlagsColorSpaceYCBCR = 0x0080;
constexpr std::uint32_t ImageFlagsColorSpaceYCCK = 0x0100;
// Tells that the resolution comes from the picture itself. Without it the dpi is an assumed value,
// and print sizes worked out from it say nothing about the original.
constexpr std::uint32_t ImageFlagsHasRealDPI = 0x1000;
constexpr std::uint32_t ImageFlagsHasRealPixelSize = 0x2000;
constexpr std::uint32_t ImageFlagsReadOnly = 0x00010000;
constexpr std::uint32_t ImageFlagsCaching = 0x00020000;

// LockBits.
constexpr std::uint32_t ImageLockModeRead = 0x0001;
constexpr std::uint32_t ImageLockModeWrite = 0x0002;
// The caller supplies the pixel memory: Scan0 and Stride of the BitmapData are then inputs, to be
// filled before GdipBitmapLockBits, and the memory stays the caller's to free. Otherwise the lock
// fills them in.
constexpr std::uint32_t ImageLockModeUserInputBuf = 0x0004;
// Connects a lock with its unlock: GdipBitmapLockBits fills it and GdipBitmapUnlockBits needs the
// same one back. The format member is named like its type, which is why the type is written with a
// leading ::.
struct BitmapData {
  std::uint32_t Width;
  std::uint32_t Height;
  // Bytes from one row to the next, which may exceed the bytes of the pixels, and is negative when
  // rows are stored bottom up. Reach row y as Scan0 + y * Stride in signed arithmetic; working
  // with Width * bytes per pixel skews the picture as soon as rows are padded.
  std::int32_t Stride;
  ::PixelFormat PixelFormat;
  // The top row of the locked area, not the lowest address when Stride is negative. It is not to
  // be used after the unlock, except where the caller supplied the memory.
  void* Scan0;
  std::uintptr_t Reserved;
};

// ---- Property items -----------------------------------------------------------
constexpr std::uint16_t PropertyTagTypeByte = 1;
// From here the TIFF field types. Text is counted with its terminating NUL, so an EXIF date of 19
// characters has length 20.
constexpr std::uint16_t PropertyTagTypeASCII = 2;
constexpr std::uint16_t PropertyTagTypeShort = 3;
constexpr std::uint16_t PropertyTagTypeLong = 4;
// A pair of 32-bit numbers, numerator then denominator, 8 bytes in all: 1/125 second is stored as
// 1, 125. The denominator comes from the file and may be 0, so test it before dividing.
constexpr std::uint16_t PropertyTagTypeRational = 5;
constexpr std::uint16_t PropertyTagTypeUndefined = 7;
constexpr std::uint16_t PropertyTagTypeSLONG = 9;
constexpr std::uint16_t PropertyTagTypeSRational = 10;
constexpr PROPID PropertyTagOrientation = 0x0112;
constexpr PROPID PropertyTagDateTime = 0x0132;
// The time the photo was taken, as text of the form YYYY:MM:DD HH:MM:SS with colons in the date
// too, so an ordinary date parser does not accept it. PropertyTagDateTime is the time of the last
// change to the file.
constexpr PROPID PropertyTagExifDTOrig = 0x9003;
// An array of 32-bit numbers, one per frame of an animation, in hundredths of a second: 10 means
// 100 milliseconds. The number of entries is the item's length / 4.
constexpr PROPID PropertyTagFrameDelay = 0x5100;
// How many times the animation plays, as a 16-bit number, with 0 for endless; a loop that counts
// down must treat 0 apart.
constexpr PROPID PropertyTagLoopCount = 0x5101;
// Values are in host byte order; Value points into the same block.
struct PropertyItem {
  PROPID id;
  // Bytes, not values: three shorts have length 6. Divide by the size that type implies before
  // indexing value.
  std::uint32_t length;
  std::uint16_t type;
  // Points at bytes behind the structure, so copying the structure alone leaves the copy pointing
  // into the old block, and it dangles when that block is freed. Cast it by type, not by id, as a
  // file may record a tag with an unexpected type.
  void* value;
};

// ---- Codecs and encoder parameters ------------------------------------------
constexpr std::uint32_t ImageCodecFlagsEncoder = 0x0001;
constexpr std::uint32_t ImageCodecFlagsDecoder = 0x0002;
constexpr std::uint32_t ImageCodecFlagsSupportBitmap = 0x0004;
constexpr std::uint32_t ImageCodecFlagsSupportVector = 0x0008;
constexpr std::uint32_t ImageCodecFlagsBuiltin = 0x00010000;
// Describes one codec. To save in a format, callers search the list for its MimeType or FormatID
// and pass on the Clsid; FormatID says what the format is, Clsid which encoder writes it, and the
// two are not interchangeable.
struct ImageCodecInfo {
  CLSID Clsid;
  GUID FormatID;
  const char16_t* CodecName;
  const char16_t* DllName;
  const char16_t* FormatDescription;
  const char16_t* FilenameExtension;
  const char16_t* MimeType;
  std::uint32_t Flags;
  std::uint32_t Version;
  // Number of signatures that mark a file of the format. SigPattern and SigMask both hold SigCount
  // * SigSize bytes, one signature after the other, and a file matches one when its leading bytes,
  // masked, equal the pattern.
  std::uint32_t SigCount;
  std::uint32_t SigSize;
  const std::uint8_t* SigPattern;
  const std::uint8_t* SigMask;
};

constexpr std::uint32_t EncoderParameterValueTypeByte = 1;
constexpr std::uint32_t EncoderParameterValueTypeASCII = 2;
constexpr std::uint32_t EncoderParameterValueTypeShort = 3;
constexpr std::uint32_t EncoderParameterValueTypeLong = 4;
constexpr std::uint32_t EncoderParameterValueTypeRational = 5;
// A range is two values, low and high, for each one counted in NumberOfValues. The numbers of
// these types agree with the property tag types for 1 to 5 and 7, but 6 and 8 mean ranges here, so
// the two sets must not be mixed.
constexpr std::uint32_t EncoderParameterValueTypeLongRange = 6;
constexpr std::uint32_t EncoderParameterValueTypeUndefined = 7;
constexpr std::uint32_t EncoderParameterValueTypeRationalRange = 8;
struct EncoderParameter {
  GUID Guid;
  // Counts values of the given Type, not bytes: a single quality setting is 1 with
  // EncoderParameterValueTypeLong, although it takes 4 bytes.
  std::uint32_t NumberOfValues;
  std::uint32_t Type;
  // A pointer to the caller's values and not a value itself; what it points at must live until the
  // save call returns.
  void* Value;
};
// A block: Count entries follow the header (Parameter has room for one).
struct EncoderParameters {
  // One parameter fits the structure as declared, so it can sit on the stack. For more, allocate
  // sizeof(EncoderParameters) + (Count - 1) * sizeof(EncoderParameter); writing Parameter[1]
  // without that runs past the end.
  std::uint32_t Count;
  EncoderParameter Parameter[1];
};
// Choices to place behind an EncoderParameter's Value, as a long, for the parameters that select
// from a list, such as EncoderCompression with EncoderValueCompressionLZW. EncoderQuality takes a
// plain number from 0 to 100 instead.
enum EncoderValue : std::int32_t {
  EncoderValueColorTypeCMYK = 0, EncoderValueColorTypeYCCK = 1,
  EncoderValueCompressionLZW = 2, EncoderValueCompressionCCITT3 = 3, EncoderValueCompressionCCITT4 = 4,
  EncoderValueCompressionRle = 5, EncoderValueCompressionNone = 6,
  EncoderValueScanMethodInterlaced = 7, EncoderValueScanMethodNonInterlaced = 8,
  EncoderValueVersionGif87 = 9, EncoderValueVersionGif89 = 10,
  EncoderValueRenderProgressive = 11, EncoderValueRenderNonProgressive = 12,
  EncoderValueTransformRotate90 = 13, EncoderValueTransformRotate180 = 14,
  EncoderValueTransformRotate270 = 15, EncoderValueTransformFlipHorizontal = 16,
  EncoderValueTransformFlipVertical = 17,
  EncoderValueMultiFrame = 18, EncoderValueLastFrame = 19, EncoderValueFlush = 20,
  EncoderValueFrameDimensionTime = 21, EncoderValueFrameDimensionResolution = 22,
  EncoderValueFrameDimensionPage = 23,
};

// ---- Well-known GUIDs ---------------------------------------------------------
extern const GUID ImageFormatUndefined;
// The raw format of a bitmap made in memory and not read from a file. It names no file format, so
// code that saves a picture back in its own format needs another choice for this one.
extern const GUID ImageFormatMemoryBMP;
extern const GUID ImageFormatBMP;
extern const GUID ImageFormatEMF;
extern const GUID ImageFormatWMF;
extern const GUID ImageFormatJPEG;
extern const GUID ImageFormatPNG;
extern const GUID ImageFormatGIF;
extern const GUID ImageFormatTIFF;
extern const GUID ImageFormatEXIF;
extern const GUID ImageFormatIcon;

// Which way a picture holds several images: time for the frames of an animated GIF, page for the
// pages of a TIFF, resolution for versions of differing size. The frame functions take one of
// these to say what an index counts.
extern const GUID FrameDimensionTime;
extern const GUID FrameDimensionResolution;
extern const GUID FrameDimensionPage;

extern const GUID EncoderCompression;
extern const GUID EncoderColorDepth;
extern const GUID EncoderScanMethod;
extern const GUID EncoderVersion;
extern const GUID EncoderRenderMethod;
extern const GUID EncoderQuality;
extern const GUID EncoderTransformation;
extern const GUID EncoderLuminanceTable;
extern const GUID EncoderChrominanceTable;
extern const GUID EncoderSaveFlag;

// Class ids of the encoders (the same values GDI+ uses).
extern const CLSID EncoderClsidBMP;
extern const CLSID EncoderClsidJPEG;
extern const CLSID EncoderClsidGIF;
extern const CLSID EncoderClsidTIFF;
extern const CLSID EncoderClsidPNG;

// ---- Start-up -----------------------------------------------------------------
struct GdiplusStartupInput {
  // The defaults make a value-initialised structure a usable request for version 1, so callers
  // normally set nothing.
  std::uint32_t GdiplusVersion = 1;
  void* DebugEventCallback = nullptr;
  bool SuppressBackgroundThread = false;
  bool SuppressExternalCodecs = false;
};
// Matters when SuppressBackgroundThread was set to true: the caller then has to call the hooks
// itself. With the background thread left in place the output may be ignored.
struct GdiplusStartupOutput {
  void* NotificationHook = nullptr;
  void* NotificationUnhook = nullptr;
};

// Abort callback of DrawImage and GetImageThumbnail: true stops the operation.
using DrawImageAbort = bool (*)(void* callbackData);
using GetThumbnailImageAbort = DrawImageAbort;

// Comes before the other calls. Keep the token it writes, since GdiplusShutdown needs that same
// number.
GpStatus GdiplusStartup(std::uintptr_t* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
// Comes last: release images, graphics and other handles first, because objects destroyed after
// it, such as globals, would call into a library already shut down.
void GdiplusShutdown(std::uintptr_t token);

// ---- Images -------------------------------------------------------------------
// The picture size limit, in pixels (width x height of a picture, a frame or
// a page, and of all frames of an animation together), process-wide: the
// budget of one full decode. 8192 x 8192 by default (64 megapixels, 256 MiB
// of 32-bit pixels, and as much again once drawn), more than the sensors of
// nearly all cameras; the program settings can raise it. A file that
// declares more (damaged, or made to exhaust memory) is refused by every
// decoder before it allocates.
constexpr std::uint64_t DefaultPictureSizeLimit = std::uint64_t{8192} * 8192;
// 0 restores the default.
void GdipSetPictureSizeLimit(std::uint64_t pixels);
// In 64 bits because a product of two 32-bit sides can pass 32 bits: 65536 x 65536 is 2^32, which
// would be cut to 0 and slip under a limit. Widen one side before multiplying when comparing with
// it.
std::uint64_t GdipGetPictureSizeLimit();

// Refuses a picture above the size limit: at the default of 67,108,864 pixels, a JPEG of 12000 x
// 10000 (120,000,000) fails here with OutOfMemory, but is under four times the limit and so loads
// through the thumbnail variant. After a failure, GdipLastFileRefusal can name the cause without a
// second read.
GpStatus GdipLoadImageFromFile(const char16_t* filename, GpImage** image);
// Our own addition, for thumbnails: as GdipLoadImageFromFile, but a JPEG or
// PNG above the picture size limit (up to four times it) loads as well,
// undecoded; GdipGetImageThumbnail reduces it while decoding (JPEG scaling
// in the decoder, PNG row by row), and anything that needs its full pixels
// fails with OutOfMemory.
GpStatus GdipLoadImageFromFileForThumbnail(const char16_t* filename, GpImage** image);
GpStatus GdipLoadImageFromFileICM(const char16_t* filename, GpImage** image);
GpStatus GdipLoadImageFromStream(TStream* stream, GpImage** image);
GpStatus GdipLoadImageFromStreamICM(TStream* stream, GpImage** image);
// The clone is a handle of its own, and both it and the source need GdipDisposeImage.
GpStatus GdipCloneImage(GpImage* image, GpImage** cloneImage);
GpStatus GdipDisposeImage(GpImage* image);
// The encoder's class id decides the format and the extension of filename does not: passing
// EncoderClsidPNG with a name ending in .jpg writes PNG data. A null encoderParams leaves the
// encoder its defaults.
GpStatus GdipSaveImageToFile(GpImage* image, const char16_t* filename, const CLSID* clsidEncoder,
                             const EncoderParameters* encoderParams);
GpStatus GdipSaveImageToStream(GpImage* image, TStream* stream, const CLSID* clsidEncoder,
                               const EncoderParameters* encoderParams);
GpStatus GdipGetImageType(GpImage* image, ImageType* type);
GpStatus GdipGetImageWidth(GpImage* image, std::uint32_t* width);
GpStatus GdipGetImageHeight(GpImage* image, std::uint32_t* height);
GpStatus GdipGetImageDimension(GpImage* image, REAL* width, REAL* height);
GpStatus GdipGetImageBounds(GpImage* image, GpRectF* srcRect, GpUnit* srcUnit);
GpStatus GdipGetImageHorizontalResolution(GpImage* image, REAL* resolution);
GpStatus GdipGetImageVerticalResolution(GpImage* image, REAL* resolution);
GpStatus GdipGetImageFlags(GpImage* image, std::uint32_t* flags);
GpStatus GdipGetImageRawFormat(GpImage* image, GUID* format);
GpStatus GdipGetImagePixelFormat(GpImage* image, PixelFormat* format);
GpStatus GdipGetImagePaletteSize(GpImage* image, std::int32_t* size);
// The size is in bytes, as GdipGetImagePaletteSize gives it, and not a number of entries. Allocate
// that much for palette, because its entries run past the declared structure.
GpStatus GdipGetImagePalette(GpImage* image, ColorPalette* palette, std::int32_t size);
GpStatus GdipSetImagePalette(GpImage* image, const ColorPalette* palette);
// Makes a new image that the caller disposes of separately. An image from
// GdipLoadImageFromFileForThumbnail that is above the size limit has to come this way, as its
// reduction happens during the decode. The callback is a plain function pointer, so state goes
// through callbackData.
GpStatus GdipGetImageThumbnail(GpImage* image, std::uint32_t thumbWidth, std::uint32_t thumbHeight,
                               GpImage** thumbImage, GetThumbnailImageAbort callback, void* callbackData);
// First step in walking an animation or a multi-page file: get the number of dimensions, fetch
// their GUIDs, ask the frame count of one, then select frames by index.
GpStatus GdipImageGetFrameDimensionsCount(GpImage* image, std::uint32_t* count);
GpStatus GdipImageGetFrameDimensionsList(GpImage* image, GUID* dimensionIDs, std::uint32_t count);
GpStatus GdipImageGetFrameCount(GpImage* image, const GUID* dimensionID, std::uint32_t* count);
// Changes the image itself: later drawing, locking and saving work on the chosen frame. Indexes
// start at 0, so a count of 5 allows 0 to 4, and code sharing an image must select again before it
// draws.
GpStatus GdipImageSelectActiveFrame(GpImage* image, const GUID* dimensionID, std::uint32_t frameIndex);
// Works in place, so width and height read earlier are stale after a type for which SwapsSides is
// true. A picture turned upright must not keep its old PropertyTagOrientation when saved, or a
// viewer that honours the tag turns it a second time.
GpStatus GdipImageRotateFlip(GpImage* image, RotateFlipType rfType);
GpStatus GdipGetPropertyCount(GpImage* image, std::uint32_t* numOfProperty);
GpStatus GdipGetPropertyIdList(GpImage* image, std::uint32_t numOfProperty, PROPID* list);
// Gives the bytes for the structure together with its value. Allocate that amount and pass it on
// as propSize to GdipGetPropertyItem; sizeof(PropertyItem) alone is too small.
GpStatus GdipGetPropertyItemSize(GpImage* image, PROPID propId, std::uint32_t* size);
GpStatus GdipGetPropertyItem(GpImage* image, PROPID propId, std::uint32_t propSize, PropertyItem* buffer);
GpStatus GdipSetPropertyItem(GpImage* image, const PropertyItem* item);
GpStatus GdipRemovePropertyItem(GpImage* image, PROPID propId);
// Our helper: the rotate-flip type that shows the image upright by the
// orientation its file records (EXIF 1 to 8); 0 when it records none.
std::int32_t GdipRecordedRotateFlip(GpImage* image);
// Returns two numbers to hand on unchanged to GdipGetImageEncoders. The size is in bytes for the
// whole list, and numEncoders * sizeof(ImageCodecInfo) need not be enough.
GpStatus GdipGetImageEncodersSize(std::uint32_t* numEncoders, std::uint32_t* size);
GpStatus GdipGetImageEncoders(std::uint32_t numEncoders, std::uint32_t size, ImageCodecInfo* encoders);
GpStatus GdipGetImageDecodersSize(std::uint32_t* numDecoders, std::uint32_t* size);
GpStatus GdipGetImageDecoders(std::uint32_t numDecoders, std::uint32_t size, ImageCodecInfo* decoders);

// ---- Bitmaps ------------------------------------------------------------------
GpStatus GdipCreateBitmapFromFile(const char16_t* filename, GpBitmap** bitmap);
GpStatus GdipCreateBitmapFromFileICM(const char16_t* filename, GpBitmap** bitmap);
GpStatus GdipCreateBitmapFromStream(TStream* stream, GpBitmap** bitmap);
GpStatus GdipCreateBitmapFromStreamICM(TStream* stream, GpBitmap** bitmap);
// scan0 nil: the bitmap allocates (zeroed) storage and stride is ignored.
// Otherwise the pixels are copied from scan0 (stride may be negative).
GpStatus GdipCreateBitmapFromScan0(std::int32_t width, std::int32_t height, std::int32_t stride,
                                   PixelFormat format, const std::uint8_t* scan0, GpBitmap** bitmap);
GpStatus GdipCreateBitmapFromGraphics(std::int32_t width, std::int32_t height, GpGraphics* target,
                                      GpBitmap** bitmap);
// Cuts out a rectangle and can convert the format on the way. The result is a separate bitmap for
// the caller to dispose of.
GpStatus GdipCloneBitmapArea(REAL x, REAL y, REAL width, REAL height, PixelFormat format,
                             GpBitmap* srcBitmap, GpBitmap** dstBitmap);
GpStatus GdipCloneBitmapAreaI(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                              PixelFormat format, GpBitmap* srcBitmap, GpBitmap** dstBitmap);
// Gives direct access to pixels, in the requested format even where the bitmap's own differs. The
// rectangle limits the area, and row 0 of the result is its top row, not the bitmap's. A
// successful lock must be followed by one unlock.
GpStatus GdipBitmapLockBits(GpBitmap* bitmap, const GpRect* rect, std::uint32_t flags, PixelFormat format,
                            BitmapData* lockedBitmapData);
// Ends the access and, for a lock taken with ImageLockModeWrite, is what brings changes made in a
// converted buffer back into the bitmap. Returning early without it loses the changes and leaves
// the bitmap locked.
GpStatus GdipBitmapUnlockBits(GpBitmap* bitmap, BitmapData* lockedBitmapData);
// The colour is 0xAARRGGBB, so opaque red is 0xFFFF0000, whereas a window system COLORREF has red
// in the low byte. For whole pictures lock the bits instead, as a call per pixel is slow.
GpStatus GdipBitmapGetPixel(GpBitmap* bitmap, std::int32_t x, std::int32_t y, ARGB* color);
GpStatus GdipBitmapSetPixel(GpBitmap* bitmap, std::int32_t x, std::int32_t y, ARGB color);
// Alters the recorded dpi and no pixels, yet it changes the size at which GdipDrawImage shows the
// bitmap.
GpStatus GdipBitmapSetResolution(GpBitmap* bitmap, REAL xdpi, REAL ydpi);

// From a device-dependent bitmap (its current pixels; 24-bit bitmaps give
// PixelFormat24bppRGB, others PixelFormat32bppRGB). The palette is not used:
// the window system has no palette-based bitmaps.
GpStatus GdipCreateBitmapFromHBITMAP(HBITMAP__* hbm, HPALETTE__* hpal, GpBitmap** bitmap);
// From a device-independent bitmap in memory (1, 8, 24 or 32 bits per
// pixel, as SetDIBits reads them); 24-bit rows give PixelFormat24bppRGB,
// others PixelFormat32bppRGB.
GpStatus GdipCreateBitmapFromGdiDib(const BITMAPINFO* info, void* bits, GpBitmap** bitmap);

// ---- Graphics -----------------------------------------------------------------
GpStatus GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics);
// A graphics drawing on the device context: logical coordinates of the
// context are the graphics' device pixels, and drawing stays inside the
// context's clip. The context must outlive the graphics.
GpStatus GdipCreateFromHDC(HDC__* hdc, GpGraphics** graphics);
// A device context on the graphics' pixels (the graphics' own for one made
// on a context). Until GdipReleaseDC, drawing on the graphics gives
// ObjectBusy.
GpStatus GdipGetDC(GpGraphics* graphics, HDC__** hdc);
// Ends the period begun by GdipGetDC and takes the same hdc back; on an error path it must still
// run, or later drawing keeps giving ObjectBusy.
GpStatus GdipReleaseDC(GpGraphics* graphics, HDC__* hdc);
GpStatus GdipDeleteGraphics(GpGraphics* graphics);
GpStatus GdipFlush(GpGraphics* graphics, std::int32_t intention);
GpStatus GdipGetDpiX(GpGraphics* graphics, REAL* dpi);
GpStatus GdipGetDpiY(GpGraphics* graphics, REAL* dpi);
// The page unit and page scale act after the world transform, turning its results into device
// pixels: unit inch with scale 0.5 at 96 dpi makes a coordinate of 1 come out at 48 pixels.
GpStatus GdipSetPageUnit(GpGraphics* graphics, GpUnit unit);
GpStatus GdipGetPageUnit(GpGraphics* graphics, GpUnit* unit);
GpStatus GdipSetPageScale(GpGraphics* graphics, REAL scale);
GpStatus GdipGetPageScale(GpGraphics* graphics, REAL* scale);
GpStatus GdipSetInterpolationMode(GpGraphics* graphics, InterpolationMode mode);
GpStatus GdipGetInterpolationMode(GpGraphics* graphics, InterpolationMode* mode);
GpStatus GdipSetSmoothingMode(GpGraphics* graphics, SmoothingMode mode);
GpStatus GdipGetSmoothingMode(GpGraphics* graphics, SmoothingMode* mode);
GpStatus GdipSetPixelOffsetMode(GpGraphics* graphics, PixelOffsetMode mode);
GpStatus GdipGetPixelOffsetMode(GpGraphics* graphics, PixelOffsetMode* mode);
GpStatus GdipSetTextRenderingHint(GpGraphics* graphics, TextRenderingHint mode);
GpStatus GdipGetTextRenderingHint(GpGraphics* graphics, TextRenderingHint* mode);
GpStatus GdipSetCompositingMode(GpGraphics* graphics, CompositingMode mode);
GpStatus GdipGetCompositingMode(GpGraphics* graphics, CompositingMode* mode);
GpStatus GdipSetWorldTransform(GpGraphics* graphics, const GpMatrix* matrix);
// Fills a matrix the caller has already created and does not make a new one.
GpStatus GdipGetWorldTransform(GpGraphics* graphics, GpMatrix* matrix);
GpStatus GdipResetWorldTransform(GpGraphics* graphics);
GpStatus GdipMultiplyWorldTransform(GpGraphics* graphics, const GpMatrix* matrix, MatrixOrder order);
GpStatus GdipTranslateWorldTransform(GpGraphics* graphics, REAL dx, REAL dy, MatrixOrder order);
GpStatus GdipScaleWorldTransform(GpGraphics* graphics, REAL sx, REAL sy, MatrixOrder order);
// The angle is in degrees and turns clockwise on screen, because y grows downwards. It turns about
// the origin; to turn about a point, translate there, rotate, and translate back with the same
// prepend order.
GpStatus GdipRotateWorldTransform(GpGraphics* graphics, REAL angle, MatrixOrder order);
GpStatus GdipSetClipRect(GpGraphics* graphics, REAL x, REAL y, REAL width, REAL height, CombineMode mode);
GpStatus GdipSetClipRectI(GpGraphics* graphics, std::int32_t x, std::int32_t y, std::int32_t width,
                          std::int32_t height, CombineMode mode);
GpStatus GdipSetClipPath(GpGraphics* graphics, GpPath* path, CombineMode mode);
GpStatus GdipResetClip(GpGraphics* graphics);
GpStatus GdipGetClipBounds(GpGraphics* graphics, GpRectF* rect);
GpStatus GdipIsClipEmpty(GpGraphics* graphics, bool* result);
GpStatus GdipIsVisibleRect(GpGraphics* graphics, REAL x, REAL y, REAL width, REAL height, bool* result);
GpStatus GdipIsVisibleRectI(GpGraphics* graphics, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height, bool* result);
// Stores the transform, clip, units and modes and writes a token for GdipRestoreGraphics. Nested
// saves are restored innermost first, since going back to an outer state discards the ones saved
// after it.
GpStatus GdipSaveGraphics(GpGraphics* graphics, GraphicsState* state);
GpStatus GdipRestoreGraphics(GpGraphics* graphics, GraphicsState state);
// Like a save that also maps srcRect, measured in unit, onto dstRect for what is drawn until
// GdipEndContainer gets the token back. Settings made inside do not reach the code outside.
GpStatus GdipBeginContainer(GpGraphics* graphics, const GpRectF* dstRect, const GpRectF* srcRect, GpUnit unit,
                            GraphicsContainer* state);
GpStatus GdipBeginContainer2(GpGraphics* graphics, GraphicsContainer* state);
GpStatus GdipEndContainer(GpGraphics* graphics, GraphicsContainer state);
GpStatus GdipGraphicsClear(GpGraphics* graphics, ARGB color);
GpStatus GdipDrawLine(GpGraphics* graphics, GpPen* pen, REAL x1, REAL y1, REAL x2, REAL y2);
GpStatus GdipDrawLineI(GpGraphics* graphics, GpPen* pen, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                       std::int32_t y2);
// A run of count points makes count - 1 connected segments and does not close itself: a triangle
// outline needs 4 points, with the first repeated.
GpStatus GdipDrawLines(GpGraphics* graphics, GpPen* pen, const GpPointF* points, std::int32_t count);
GpStatus GdipDrawLinesI(GpGraphics* graphics, GpPen* pen, const GpPoint* points, std::int32_t count);
// The outline is centred on the rectangle's edges, so a 1 pixel pen on a 10 x 10 rectangle at 0, 0
// touches columns 0 to 10, one more than the fill of the same rectangle. Subtract 1 from the sides
// to keep a frame within an area.
GpStatus GdipDrawRectangle(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height);
GpStatus GdipDrawRectangleI(GpGraphics* graphics, GpPen* pen, std::int32_t x, std::int32_t y,
                            std::int32_t width, std::int32_t height);
GpStatus GdipDrawEllipse(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height);
GpStatus GdipDrawEllipseI(GpGraphics* graphics, GpPen* pen, std::int32_t x, std::int32_t y,
                          std::int32_t width, std::int32_t height);
GpStatus GdipDrawPath(GpGraphics* graphics, GpPen* pen, GpPath* path);
GpStatus GdipFillRectangle(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height);
GpStatus GdipFillRectangleI(GpGraphics* graphics, GpBrush* brush, std::int32_t x, std::int32_t y,
                            std::int32_t width, std::int32_t height);
GpStatus GdipFillEllipse(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height);
GpStatus GdipFillEllipseI(GpGraphics* graphics, GpBrush* brush, std::int32_t x, std::int32_t y,
                          std::int32_t width, std::int32_t height);
GpStatus GdipFillPath(GpGraphics* graphics, GpBrush* brush, GpPath* path);
// Draws at the picture's physical size, not pixel for pixel: 300 pixels at 150 dpi are 2 inches,
// which is 192 pixels on a 96 dpi graphics. Use the Rect variants where the size in pixels
// matters.
GpStatus GdipDrawImage(GpGraphics* graphics, GpImage* image, REAL x, REAL y);
GpStatus GdipDrawImageI(GpGraphics* graphics, GpImage* image, std::int32_t x, std::int32_t y);
GpStatus GdipDrawImageRect(GpGraphics* graphics, GpImage* image, REAL x, REAL y, REAL width, REAL height);
GpStatus GdipDrawImageRectI(GpGraphics* graphics, GpImage* image, std::int32_t x, std::int32_t y,
                            std::int32_t width, std::int32_t height);
// Scales the source part to the destination rectangle, with the source given in srcUnit and the
// destination in the graphics' own coordinates. The image attributes recolour the pixels on the
// way, and the callback can stop a long draw.
GpStatus GdipDrawImageRectRect(GpGraphics* graphics, GpImage* image, REAL dstx, REAL dsty, REAL dstwidth,
                               REAL dstheight, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight,
                               GpUnit srcUnit, const GpImageAttributes* imageAttributes,
                               DrawImageAbort callback, void* callbackData);
GpStatus GdipDrawImageRectRectI(GpGraphics* graphics, GpImage* image, std::int32_t dstx, std::int32_t dsty,
                                std::int32_t dstwidth, std::int32_t dstheight, std::int32_t srcx,
                                std::int32_t srcy, std::int32_t srcwidth, std::int32_t srcheight,
                                GpUnit srcUnit, const GpImageAttributes* imageAttributes,
                                DrawImageAbort callback, void* callbackData);
// A layout rectangle with zero width or height sets no limit in that direction, so text there
// neither wraps nor is trimmed; its X and Y then act as the anchor for the alignment.
GpStatus GdipDrawString(GpGraphics* graphics, const char16_t* string, std::int32_t length, const GpFont* font,
                        const GpRectF* layoutRect, const GpStringFormat* stringFormat, const GpBrush* brush);
// Use the same font, format and rectangle as for GdipDrawString, or the box does not fit what is
// drawn. The two counts tell how much of the string found room, which is how text is split over
// pages.
GpStatus GdipMeasureString(GpGraphics* graphics, const char16_t* string, std::int32_t length, const GpFont* font,
                           const GpRectF* layoutRect, const GpStringFormat* stringFormat, GpRectF* boundingBox,
                           std::int32_t* codepointsFitted, std::int32_t* linesFilled);

// ---- Matrices -----------------------------------------------------------------
GpStatus GdipCreateMatrix(GpMatrix** matrix);
// A point maps to x' = m11 * x + m21 * y + dx and y' = m12 * x + m22 * y + dy. With 2, 0, 0, 3,
// 10, 20 the point (1, 1) goes to (12, 23). Note that m12 feeds y', so swapping it with m21
// reverses a rotation.
GpStatus GdipCreateMatrix2(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy, GpMatrix** matrix);
GpStatus GdipCloneMatrix(GpMatrix* matrix, GpMatrix** cloneMatrix);
GpStatus GdipDeleteMatrix(GpMatrix* matrix);
GpStatus GdipSetMatrixElements(GpMatrix* matrix, REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy);
// The array must have room for six floats, which arrive in the order m11, m12, m21, m22, dx, dy.
GpStatus GdipGetMatrixElements(const GpMatrix* matrix, REAL* matrixOut);  // six values
GpStatus GdipMultiplyMatrix(GpMatrix* matrix, const GpMatrix* matrix2, MatrixOrder order);
GpStatus GdipTranslateMatrix(GpMatrix* matrix, REAL offsetX, REAL offsetY, MatrixOrder order);
GpStatus GdipScaleMatrix(GpMatrix* matrix, REAL scaleX, REAL scaleY, MatrixOrder order);
GpStatus GdipRotateMatrix(GpMatrix* matrix, REAL angle, MatrixOrder order);
// Replaces the matrix by its inverse. A matrix that flattens the plane, such as a scale of 0, has
// none, so check the status before using the result to map back.
GpStatus GdipInvertMatrix(GpMatrix* matrix);
// Overwrites the points given; keep a copy if the originals are still needed.
GpStatus GdipTransformMatrixPoints(GpMatrix* matrix, GpPointF* pts, std::int32_t count);
GpStatus GdipTransformMatrixPointsI(GpMatrix* matrix, GpPoint* pts, std::int32_t count);
GpStatus GdipIsMatrixIdentity(const GpMatrix* matrix, bool* result);

// ---- Image attributes ---------------------------------------------------------
GpStatus GdipCreateImageAttributes(GpImageAttributes** imageattr);
GpStatus GdipCloneImageAttributes(const GpImageAttributes* imageattr, GpImageAttributes** cloneImageattr);
GpStatus GdipDisposeImageAttributes(GpImageAttributes* imageattr);
// Sets the matrix for one kind of drawing. The gray matrix counts when flags is
// ColorMatrixFlagsAltGray and may be null otherwise; enableFlag false switches the adjustment off.
GpStatus GdipSetImageAttributesColorMatrix(GpImageAttributes* imageattr, ColorAdjustType type, bool enableFlag,
                                           const ColorMatrix* colorMatrix, const ColorMatrix* grayMatrix,
                                           ColorMatrixFlags flags);
// Makes a range of colours transparent: red, green and blue must each lie between the values in
// colorLow and colorHigh, both ends included. Passing the same colour twice keys out just that
// one.
GpStatus GdipSetImageAttributesColorKeys(GpImageAttributes* imageattr, ColorAdjustType type, bool enableFlag,
                                         ARGB colorLow, ARGB colorHigh);
GpStatus GdipResetImageAttributes(GpImageAttributes* imageattr, ColorAdjustType type);

// ---- Pens and brushes ---------------------------------------------------------
GpStatus GdipCreatePen1(ARGB color, REAL width, GpUnit unit, GpPen** pen);
GpStatus GdipClonePen(GpPen* pen, GpPen** clonepen);
GpStatus GdipDeletePen(GpPen* pen);
GpStatus GdipSetPenWidth(GpPen* pen, REAL width);
GpStatus GdipGetPenWidth(GpPen* pen, REAL* width);
GpStatus GdipSetPenColor(GpPen* pen, ARGB argb);
GpStatus GdipGetPenColor(GpPen* pen, ARGB* argb);
GpStatus GdipSetPenDashStyle(GpPen* pen, DashStyle dashstyle);
GpStatus GdipGetPenDashStyle(GpPen* pen, DashStyle* dashstyle);
GpStatus GdipSetPenLineJoin(GpPen* pen, LineJoin lineJoin);
// Sets the caps of both line ends and of the dashes in one call, so a caller changing one of them
// must pass the current values for the others. The digits belong to the name this function has in
// the GDI+ flat API.
GpStatus GdipSetPenLineCap197819(GpPen* pen, LineCap startCap, LineCap endCap, std::int32_t dashCap);
GpStatus GdipCreateSolidFill(ARGB color, GpSolidFill** brush);
// Needs a solid brush. The compiler cannot check it, as GpSolidFill is another name for GpBrush,
// so ask GdipGetBrushType when the brush's origin is unknown.
GpStatus GdipSetSolidFillColor(GpSolidFill* brush, ARGB color);
GpStatus GdipGetSolidFillColor(GpSolidFill* brush, ARGB* color);
GpStatus GdipCloneBrush(GpBrush* brush, GpBrush** cloneBrush);
GpStatus GdipDeleteBrush(GpBrush* brush);
GpStatus GdipGetBrushType(GpBrush* brush, BrushType* type);

// ---- Paths --------------------------------------------------------------------
constexpr std::uint8_t PathPointTypeStart = 0;
constexpr std::uint8_t PathPointTypeLine = 1;
// A curve takes three points of this type, two controls and an end; its start is the point before
// them. Bezier points therefore come in threes, and a reader steps through them that way.
constexpr std::uint8_t PathPointTypeBezier = 3;
constexpr std::uint8_t PathPointTypePathTypeMask = 0x07;
// A flag added to the type of a figure's last point, so mask before comparing: 0x83 & 0x07 is 3,
// the end of a curve that closes its figure, while comparing 0x83 with 3 directly misses it.
constexpr std::uint8_t PathPointTypeCloseSubpath = 0x80;
GpStatus GdipCreatePath(FillMode brushMode, GpPath** path);
GpStatus GdipClonePath(GpPath* path, GpPath** clonePath);
GpStatus GdipDeletePath(GpPath* path);
GpStatus GdipResetPath(GpPath* path);
// Sizes both arrays: the points and the types run in parallel, entry i of one belonging to entry i
// of the other.
GpStatus GdipGetPointCount(GpPath* path, std::int32_t* count);
GpStatus GdipGetPathPoints(GpPath* path, GpPointF* points, std::int32_t count);
GpStatus GdipGetPathTypes(GpPath* path, std::uint8_t* types, std::int32_t count);
GpStatus GdipGetPathFillMode(GpPath* path, FillMode* fillmode);
GpStatus GdipSetPathFillMode(GpPath* path, FillMode fillmode);
// Begins a new figure and leaves the previous one open. Without it the next line is joined to the
// last point by an extra segment.
GpStatus GdipStartPathFigure(GpPath* path);
GpStatus GdipClosePathFigure(GpPath* path);
GpStatus GdipAddPathLine(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2);
GpStatus GdipAddPathBezier(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4);
// A part of the ellipse that fits the rectangle. Angles are in degrees, clockwise from the
// positive x axis: start 0 and sweep 90 runs from the middle of the right side to the middle of
// the bottom.
GpStatus GdipAddPathArc(GpPath* path, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
GpStatus GdipAddPathRectangle(GpPath* path, REAL x, REAL y, REAL width, REAL height);
GpStatus GdipAddPathEllipse(GpPath* path, REAL x, REAL y, REAL width, REAL height);
GpStatus GdipAddPathPath(GpPath* path, const GpPath* addingPath, bool connect);
GpStatus GdipAddPathString(GpPath* path, const char16_t* string, std::int32_t length, const GpFontFamily* family,
                           std::int32_t style, REAL emSize, const GpRectF* layoutRect, const GpStringFormat* format);
GpStatus GdipTransformPath(GpPath* path, const GpMatrix* matrix);
// The box after applying matrix; with a pen it grows to leave room for the stroke, so it is the
// one to use for repainting. Either may be null.
GpStatus GdipGetPathWorldBounds(GpPath* path, GpRectF* bounds, const GpMatrix* matrix, const GpPen* pen);

// ---- Fonts and text -----------------------------------------------------------
// collection nil: the fonts installed on the system.
GpStatus GdipCreateFontFamilyFromName(const char16_t* name, GpFontCollection* fontCollection,
                                      GpFontFamily** fontFamily);
GpStatus GdipGetGenericFontFamilySansSerif(GpFontFamily** nativeFamily);
GpStatus GdipGetGenericFontFamilySerif(GpFontFamily** nativeFamily);
GpStatus GdipGetGenericFontFamilyMonospace(GpFontFamily** nativeFamily);
GpStatus GdipCloneFontFamily(GpFontFamily* fontFamily, GpFontFamily** clonedFontFamily);
GpStatus GdipDeleteFontFamily(GpFontFamily* fontFamily);
// name receives at most 32 UTF-16 units including the terminating NUL.
GpStatus GdipGetFamilyName(const GpFontFamily* family, char16_t name[32], std::uint16_t language);
// The size of the em square in the font's design units, the divisor for the three metrics after
// it. With an em height of 2048 and an ascent of 1854, a 16 pixel font rises 1854 * 16 / 2048,
// about 14.5 pixels.
GpStatus GdipGetEmHeight(const GpFontFamily* family, std::int32_t style, std::uint16_t* emHeight);
GpStatus GdipGetCellAscent(const GpFontFamily* family, std::int32_t style, std::uint16_t* cellAscent);
GpStatus GdipGetCellDescent(const GpFontFamily* family, std::int32_t style, std::uint16_t* cellDescent);
GpStatus GdipGetLineSpacing(const GpFontFamily* family, std::int32_t style, std::uint16_t* lineSpacing);
// The size is the em size in the given unit, not the line height: 12 with UnitPoint is 16 pixels
// at 96 dpi, while 12 with UnitPixel stays 12.
GpStatus GdipCreateFont(const GpFontFamily* fontFamily, REAL emSize, std::int32_t style, GpUnit unit, GpFont** font);
GpStatus GdipCloneFont(GpFont* font, GpFont** cloneFont);
GpStatus GdipDeleteFont(GpFont* font);
// Hands out a family handle that the caller releases with GdipDeleteFontFamily, separately from
// the font.
GpStatus GdipGetFamily(GpFont* font, GpFontFamily** family);
GpStatus GdipGetFontStyle(GpFont* font, std::int32_t* style);
GpStatus GdipGetFontSize(GpFont* font, REAL* size);
GpStatus GdipGetFontUnit(GpFont* font, GpUnit* unit);
// The distance from one line to the next, which comes from the family's line spacing and is larger
// than the em size for usual fonts. The graphics supplies the resolution for turning units into
// pixels.
GpStatus GdipGetFontHeight(const GpFont* font, const GpGraphics* graphics, REAL* height);
GpStatus GdipCreateStringFormat(std::int32_t formatAttributes, std::uint16_t language, GpStringFormat** format);
GpStatus GdipStringFormatGetGenericDefault(GpStringFormat** format);
GpStatus GdipStringFormatGetGenericTypographic(GpStringFormat** format);
GpStatus GdipCloneStringFormat(const GpStringFormat* format, GpStringFormat** newFormat);
GpStatus GdipDeleteStringFormat(GpStringFormat* format);
// Replaces the whole set of flags. To add one, read the current flags, combine them with the new
// bit and write the result back, or the flags set earlier are lost.
GpStatus GdipSetStringFormatFlags(GpStringFormat* format, std::int32_t flags);
GpStatus GdipGetStringFormatFlags(const GpStringFormat* format, std::int32_t* flags);
GpStatus GdipSetStringFormatAlign(GpStringFormat* format, StringAlignment align);
GpStatus GdipGetStringFormatAlign(const GpStringFormat* format, StringAlignment* align);
// Aligns across the lines, so top to bottom for horizontal text, where GdipSetStringFormatAlign
// works along them. Centring in a rectangle takes both.
GpStatus GdipSetStringFormatLineAlign(GpStringFormat* format, StringAlignment align);
GpStatus GdipGetStringFormatLineAlign(const GpStringFormat* format, StringAlignment* align);
// Says how text that does not fit is cut off, so it shows when the layout rectangle sets a limit;
// the ellipsis kinds give up some characters to make room for the dots.
GpStatus GdipSetStringFormatTrimming(GpStringFormat* format, StringTrimming trimming);
GpStatus GdipGetStringFormatTrimming(GpStringFormat* format, StringTrimming* trimming);
GpStatus GdipSetStringFormatHotkeyPrefix(GpStringFormat* format, std::int32_t hotkeyPrefix);
GpStatus GdipGetStringFormatHotkeyPrefix(const GpStringFormat* format, std::int32_t* hotkeyPrefix);
