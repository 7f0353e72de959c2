#pragma once
// Colour reduction for GIF files: a true-colour image becomes an 8-bit
// indexed bitmap of at most 255 palette colours. The palette comes from an
// octree of the image's colours; the pixels are mapped to it with Stucki
// error diffusion over a serpentine scan (rows alternate direction).
#include <cstdint>
#include <memory>
#include <vector>

#include "skin/GDIPOBJ.h"
#include "platform/rtl/System.h"

// ---- Quantizers ------------------------------------------------------------------------

class TQuantizer : public TObject {
public:
  explicit TQuantizer(bool singlePass) : singlePass_(singlePass) {}

  // A new 8-bit indexed bitmap of the image's size (the caller owns it).
  // GDI+ failures raise the GDIPlusException family.
  std::unique_ptr<TGPBitmap> Quantize(TGPImage* image);
  bool SinglePass() const { return singlePass_; }

  // First pass: one pixel of the image (no-op here).
  virtual void AddPixel(ARGB /*pixel*/) {}
  // Every pixel of 32-bit ARGB rows to AddPixel, top to bottom, left to right.
  virtual void CollectColors(const BitmapData& data, Integer width, Integer height);
  // Second pass: writes the palette index of every pixel into the output's
  // rectangle, with Stucki error diffusion.
  virtual void MapPixels(const BitmapData& data, TGPBitmap& output, Integer width, Integer height,
                         const TGPRect& rect);
  // The palette index for a pixel; color gets the palette colour.
  virtual Integer PixelIndex(ARGB pixel, ARGB& color) = 0;
  // Fills the palette the output bitmap came with.
  virtual void BuildPalette(TGPColorPalette& palette) = 0;

private:
  bool singlePass_;
};

// A node of the colour octree. Inner nodes have children; leaves hold the
// sum and count of their pixels and, once the palette is made, their index
// and colour. Nodes belong to their tree.
class TOctreeNode : public TObject {
public:
  TOctreeNode* Children[8] = {};
  // 64 bits: one leaf may take every pixel of a very large image.
  UInt64 RedSum = 0;
  UInt64 GreenSum = 0;
  UInt64 BlueSum = 0;
  bool Leaf = false;
  TOctreeNode* NextReducible = nullptr;  // the next inner node of the same level
  Integer PaletteIndex = 0;
  Cardinal PixelCount = 0;
  ARGB Color = 0xFF000000;  // the palette colour, from the last palette made

  void AddPixel(ARGB pixel) {
    ++PixelCount;
    RedSum += (pixel >> 16) & 0xFF;
    GreenSum += (pixel >> 8) & 0xFF;
    BlueSum += pixel & 0xFF;
  }
  // The mean colour, opaque; black without pixels.
  ARGB Average() const;
};

// The colour octree. Leaves sit at the level of the colour bits; every inner
// node of a level is in that level's reducible list, newest first.
//
// The colours are first counted in a table (one 32-bit count per 24-bit
// colour, 64 MB of address space whose pages come as they are touched) and
// listed in the order they first appear. The nodes are made from that list
// when the tree is needed; made in that order, they come in the order the
// pixels would have made them, with the same counts and sums, so the tree is
// the same. MakePalette makes only the levels its reduction keeps: below the
// level where it stops merging every node would be merged, so the tree ends
// there in leaves that hold the sums of their subtrees, as the merges would
// leave them. A photo of millions of pixels and colours so costs one table
// access per pixel and a small tree.
class TOctree : public TObject {
public:
  // colorBits is the depth of the leaves, 1 to 8 (Exception "This should be
  // between 1 and 8" otherwise).
  explicit TOctree(Integer colorBits);
  ~TOctree() override;

  void AddColor(ARGB pixel);
  // Merges leaves (deepest level first, the newest node of a level first)
  // until at most colorCount are left, numbers the leaves depth first and
  // returns their colours in that order.
  std::vector<ARGB> MakePalette(Integer colorCount);
  // The palette index for a pixel; color gets the leaf's colour (unchanged
  // when the walk ends at a node without children).
  Integer FindColor(ARGB pixel, ARGB& color);

  Integer LeafCount() const { return leafCount_; }
  Integer ColorBits() const { return colorBits_; }
  // The tree of every colour added so far.
  const TOctreeNode* Root();

private:
  struct TFreeTable {
    void operator()(std::uint32_t* p) const;
  };

  TOctreeNode* NewNode(Integer level);
  // Makes the nodes of the gathered colours, with the leaves at depth.
  void Build(Integer depth);
  // The depth to build for a palette of colorCount colours.
  Integer KeptDepth(Integer colorCount) const;
  void NumberLeaves(TOctreeNode* node, std::vector<ARGB>& colors);

  Integer leafCount_ = 0;
  Integer colorBits_;
  ARGB previousColor_ = 0;
  TOctreeNode* reducible_[8] = {};  // per level, newest first
  TOctreeNode* previousNode_ = nullptr;
  TOctreeNode* root_ = nullptr;
  Integer leafLevel_;         // where new nodes are leaves
  bool built_ = false;        // the nodes exist; colours go straight into them
  bool paletteMade_ = false;  // leaves hold their palette colours
  // The gathered colours, until the tree is built: the pixel count of each
  // colour, indexed by the colour's bits interleaved from the top (similar
  // colours lie near each other), and the colours in order of appearance.
  std::unique_ptr<std::uint32_t, TFreeTable> counts_;
  std::vector<ARGB> colors_;
  std::vector<std::uint64_t> leavesSeen_;  // with fewer than 8 colour bits
  std::uint32_t* previousCount_ = nullptr;
  // Nodes come from blocks freed with the tree; merged children stay there.
  std::vector<std::unique_ptr<TOctreeNode[]>> blocks_;
  size_t blockUsed_ = 0;
};

class TOctreeQuantizer : public TQuantizer {
public:
  // Exception "The number of colors should be less than 256" for 256 or
  // more colours, "This should be between 1 and 8" for colour bits outside
  // 1 to 8 (the colours are checked first).
  TOctreeQuantizer(Integer maxColors, Integer colorBits);
  ~TOctreeQuantizer() override;

  void AddPixel(ARGB pixel) override { octree_->AddColor(pixel); }
  Integer PixelIndex(ARGB pixel, ARGB& color) override { return octree_->FindColor(pixel, color); }
  // The tree's colours (at most maxColors - 1) from entry 0; entry maxColors
  // opaque black; the other entries, the count and the flags as they were.
  void BuildPalette(TGPColorPalette& palette) override;

  TOctree& Octree() { return *octree_; }
  Integer MaxColors() const { return maxColors_; }

private:
  std::unique_ptr<TOctree> octree_;
  Integer maxColors_;
};

// ---- Colour lookup and ditherers ---------------------------------------------------------

class TColorLookup : public TObject {
public:
  // The palette index nearest to the colour, and the palette colour.
  virtual Integer FindNearest(Integer red, Integer green, Integer blue, Integer& outRed, Integer& outGreen,
                              Integer& outBlue) = 0;
};

// Asks a quantizer (PixelIndex) for the opaque colour.
class TOctreeColorLookup : public TColorLookup {
public:
  explicit TOctreeColorLookup(TQuantizer* quantizer) : quantizer_(quantizer) {}
  Integer FindNearest(Integer red, Integer green, Integer blue, Integer& outRed, Integer& outGreen,
                      Integer& outBlue) override;

private:
  TQuantizer* quantizer_;
};

// Walks the rows of an image alternately left to right (first row) and right
// to left; the caller takes the pixel at Column() until it leaves the row,
// then calls NextRow. Without error diffusion: the nearest palette colour.
class TDitherEngine : public TObject {
public:
  TDitherEngine(Integer width, TColorLookup* lookup) : lookup_(lookup), width_(width) {}

  // The palette index for the pixel (out: its colour); moves to the next column.
  virtual Integer DitherPixel(Integer red, Integer green, Integer blue, Integer& outRed, Integer& outGreen,
                              Integer& outBlue);
  // Reverses the direction and starts the row at its first column.
  virtual void NextRow();

  Integer Direction() const { return direction_; }
  Integer Column() const { return column_; }
  Integer Width() const { return width_; }
  TColorLookup* Lookup() const { return lookup_; }

protected:
  void StepColumn() { column_ += direction_; }

  Integer direction_ = 1;
  Integer column_ = 0;
  TColorLookup* lookup_;
  Integer width_;
};

// Error diffusion over the current row and the two below, five columns wide.
// Each channel has three error rows with two spare entries on each side, so
// that spreading at the ends of a row needs no bounds test.
class T5by3Ditherer : public TDitherEngine {
public:
  T5by3Ditherer(Integer width, TColorLookup* lookup);

  // Adds the rounded error carried to this pixel (error / divisor), clamps,
  // asks the lookup and spreads the difference per channel.
  Integer DitherPixel(Integer red, Integer green, Integer blue, Integer& outRed, Integer& outGreen,
                      Integer& outBlue) override;
  // Drops the current rows' errors and moves the other two rows up.
  void NextRow() override;

  Integer Divisor() const { return divisor_; }
  Integer DoubleDirection() const { return doubleDirection_; }

protected:
  // Spreads one channel's error from the current column (pointers into the
  // current, next and second-next rows) in units of 1 / divisor.
  virtual void Spread(Integer* current, Integer* next, Integer* secondNext, Integer error) = 0;

  Integer doubleDirection_;
  Integer divisor_ = 1;

private:
  void PlacePointers();

  std::vector<Integer> rows_[3][3];  // [channel][current, next, second next]
  Integer* at_[3][3] = {};           // the current column in each row
};

// Stucki's weights (sum 42):
//          .  .  X  8  4
//          2  4  8  4  2
//          1  2  4  2  1
class TStuckiDitherer final : public T5by3Ditherer {
public:
  TStuckiDitherer(Integer width, TColorLookup* lookup);

protected:
  void Spread(Integer* current, Integer* next, Integer* secondNext, Integer error) override;
};
