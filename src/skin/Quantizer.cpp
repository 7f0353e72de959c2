// Octree colour quantizer and error-diffusion ditherers.
#include "skin/Quantizer.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/rtl/SysUtils.h"

namespace {

constexpr size_t kNodeBlock = 4096;  // octree nodes allocated at a time

inline ARGB OpaqueRgb(Integer red, Integer green, Integer blue) {
  return 0xFF000000u | (static_cast<ARGB>(red) << 16) | (static_cast<ARGB>(green) << 8) | static_cast<ARGB>(blue);
}

// The child a colour takes below a node of the level: one bit of red, green
// and blue.
inline int ChildIndex(ARGB pixel, Integer level) {
  int shift = 7 - level;
  return static_cast<int>((((pixel >> (16 + shift)) & 1) << 2) | (((pixel >> (8 + shift)) & 1) << 1) |
                          ((pixel >> shift) & 1));
}

// The bits of red, green and blue interleaved from the top (r7 g7 b7 r6 ...):
// the path of the colour through the tree, three bits a level.
constexpr std::array<std::uint32_t, 256> kSpread = [] {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t v = 0; v < 256; ++v)
    for (int bit = 0; bit < 8; ++bit) t[v] |= ((v >> bit) & 1u) << (3 * bit);
  return t;
}();

inline std::uint32_t Interleaved(ARGB pixel) {
  return (kSpread[(pixel >> 16) & 0xFF] << 2) | (kSpread[(pixel >> 8) & 0xFF] << 1) | kSpread[pixel & 0xFF];
}

// The error carried to a pixel in whole colour steps: (error + divisor div 2)
// div divisor, the division truncating toward zero. The ditherers' own
// divisors are constants, which the compiler divides by without a division.
inline Integer Carried(Integer error, Integer divisor) {
  switch (divisor) {
    case 42: return (error + 21) / 42;
    case 1: return error;
    default: return (error + divisor / 2) / divisor;
  }
}

inline Integer Clamp255(Integer v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

}  // namespace

// ---- TQuantizer --------------------------------------------------------------------------

std::unique_ptr<TGPBitmap> TQuantizer::Quantize(TGPImage* image) {
  Integer width = static_cast<Integer>(image->GetWidth());
  Integer height = static_cast<Integer>(image->GetHeight());
  auto copy = TGPBitmap::CreateWithFormat(width, height, PixelFormat32bppARGB);
  auto output = TGPBitmap::CreateWithFormat(width, height, PixelFormat8bppIndexed);
  TGPRect rect{0, 0, width, height};
  {
    TGPGraphics graphics(copy.get());
    graphics.SetPageUnit(UnitPixel);
    graphics.DrawImageRectI(image, rect);
  }
  BitmapData data{};
  copy->LockBits(&rect, ImageLockModeRead, PixelFormat32bppARGB, data);
  try {
    if (!singlePass_) CollectColors(data, width, height);
    TGPColorPalette palette = output->GetPalette();
    BuildPalette(palette);
    output->SetPalette(palette);
    MapPixels(data, *output, width, height, rect);
  } catch (...) {
    copy->UnlockBits(data);
    throw;
  }
  copy->UnlockBits(data);
  return output;
}

void TQuantizer::CollectColors(const BitmapData& data, Integer width, Integer height) {
  const auto* row = static_cast<const Byte*>(data.Scan0);
  for (Integer y = 0; y < height; ++y, row += data.Stride) {
    const auto* pixels = reinterpret_cast<const ARGB*>(row);
    for (Integer x = 0; x < width; ++x) AddPixel(pixels[x]);
  }
}

void TQuantizer::MapPixels(const BitmapData& data, TGPBitmap& output, Integer width, Integer height,
                           const TGPRect& rect) {
  BitmapData out{};
  output.LockBits(&rect, ImageLockModeWrite, PixelFormat8bppIndexed, out);
  try {
    TOctreeColorLookup lookup(this);
    TStuckiDitherer ditherer(width, &lookup);
    const auto* source = static_cast<const Byte*>(data.Scan0);
    auto* target = static_cast<Byte*>(out.Scan0);
    for (Integer y = 0; y < height; ++y, source += data.Stride, target += out.Stride) {
      const auto* pixels = reinterpret_cast<const ARGB*>(source);
      for (Integer x = ditherer.Column(); x >= 0 && x < width; x = ditherer.Column()) {
        ARGB p = pixels[x];  // the alpha is not looked at
        Integer r, g, b;
        Integer index = ditherer.DitherPixel(static_cast<Integer>((p >> 16) & 0xFF),
                                             static_cast<Integer>((p >> 8) & 0xFF), static_cast<Integer>(p & 0xFF),
                                             r, g, b);
        target[x] = static_cast<Byte>(index);
      }
      ditherer.NextRow();
    }
  } catch (...) {
    output.UnlockBits(out);
    throw;
  }
  output.UnlockBits(out);
}

// ---- TOctree -------------------------------------------------------------------------------

ARGB TOctreeNode::Average() const {
  if (PixelCount == 0) return 0xFF000000;
  return OpaqueRgb(static_cast<Integer>(RedSum / PixelCount), static_cast<Integer>(GreenSum / PixelCount),
                   static_cast<Integer>(BlueSum / PixelCount));
}

TOctree::TOctree(Integer colorBits) : colorBits_(colorBits), leafLevel_(colorBits) {
  if (colorBits < 1 || colorBits > 8) throw Exception(u"This should be between 1 and 8");
}

TOctree::~TOctree() = default;

void TOctree::TFreeTable::operator()(std::uint32_t* p) const { std::free(p); }

TOctreeNode* TOctree::NewNode(Integer level) {
  if (blocks_.empty() || blockUsed_ == kNodeBlock) {
    blocks_.push_back(std::make_unique<TOctreeNode[]>(kNodeBlock));
    blockUsed_ = 0;
  }
  TOctreeNode* node = &blocks_.back()[blockUsed_++];
  if (level == leafLevel_) {
    node->Leaf = true;
    ++leafCount_;
  } else {
    node->NextReducible = reducible_[level];
    reducible_[level] = node;
  }
  return node;
}

void TOctree::AddColor(ARGB pixel) {
  paletteMade_ = false;
  if (built_) {
    // Runs of one colour (flat areas) cost one comparison per pixel.
    if (pixel == previousColor_ && previousNode_) {
      previousNode_->AddPixel(pixel);
      return;
    }
    previousColor_ = pixel;
    TOctreeNode* node = root_;
    for (Integer level = 0; !node->Leaf; ++level) {
      TOctreeNode*& child = node->Children[ChildIndex(pixel, level)];
      if (!child) child = NewNode(level + 1);
      node = child;
    }
    node->AddPixel(pixel);
    previousNode_ = node;
    return;
  }
  if (pixel == previousColor_ && previousCount_) {
    ++*previousCount_;
    return;
  }
  previousColor_ = pixel;
  if (!counts_) {
    counts_.reset(static_cast<std::uint32_t*>(std::calloc(size_t{1} << 24, sizeof(std::uint32_t))));
    if (!counts_) throw EOutOfMemory(u"Out of memory");
    if (colorBits_ < 8) leavesSeen_.assign(((size_t{1} << (3 * colorBits_)) + 63) / 64, 0);
  }
  std::uint32_t key = Interleaved(pixel);
  std::uint32_t* count = counts_.get() + key;
  if (*count == 0) {
    colors_.push_back(pixel & 0x00FFFFFF);
    if (colorBits_ == 8) {
      ++leafCount_;
    } else {
      std::uint32_t leaf = key >> (3 * (8 - colorBits_));
      std::uint64_t bit = std::uint64_t{1} << (leaf & 63);
      if (!(leavesSeen_[leaf >> 6] & bit)) {
        leavesSeen_[leaf >> 6] |= bit;
        ++leafCount_;
      }
    }
  }
  ++*count;
  previousCount_ = count;
}

void TOctree::Build(Integer depth) {
  leafLevel_ = depth;
  leafCount_ = 0;
  root_ = NewNode(0);
  for (ARGB color : colors_) {
    TOctreeNode* node = root_;
    for (Integer level = 0; level < depth; ++level) {  // a new tree: every leaf is at the depth
      TOctreeNode*& child = node->Children[ChildIndex(color, level)];
      if (!child) child = NewNode(level + 1);
      node = child;
    }
    UInt64 count = counts_.get()[Interleaved(color)];
    node->PixelCount += static_cast<Cardinal>(count);
    node->RedSum += count * ((color >> 16) & 0xFF);
    node->GreenSum += count * ((color >> 8) & 0xFF);
    node->BlueSum += count * (color & 0xFF);
  }
  leafLevel_ = colorBits_;  // colours added later go down to the full depth
  built_ = true;
  colors_ = {};
  leavesSeen_ = {};
  counts_.reset();
  previousCount_ = nullptr;
  previousNode_ = nullptr;
}

Integer TOctree::KeptDepth(Integer colorCount) const {
  if (leafCount_ <= colorCount) return colorBits_;  // nothing to merge
  // The reduction merges every node of a level while more leaves are left
  // than wanted even with the whole level merged, that is while the level
  // has more nodes than colorCount. It stops within the deepest level that
  // has at most colorCount nodes.
  std::vector<std::uint64_t> seen;
  for (Integer level = colorBits_ - 1; level >= 1; --level) {
    seen.assign(((size_t{1} << (3 * level)) + 63) / 64, 0);
    Integer nodes = 0;
    for (ARGB color : colors_) {
      std::uint32_t key = Interleaved(color) >> (3 * (8 - level));
      std::uint64_t bit = std::uint64_t{1} << (key & 63);
      if (seen[key >> 6] & bit) continue;
      seen[key >> 6] |= bit;
      if (++nodes > colorCount) break;
    }
    if (nodes <= colorCount) return level + 1;
  }
  return colorCount >= 1 ? 1 : 0;  // the root level has one node
}

const TOctreeNode* TOctree::Root() {
  if (!built_) Build(colorBits_);
  return root_;
}

std::vector<ARGB> TOctree::MakePalette(Integer colorCount) {
  if (!built_) Build(KeptDepth(colorCount));
  while (leafCount_ > colorCount) {
    Integer level = colorBits_ - 1;
    while (level >= 0 && !reducible_[level]) --level;
    if (level < 0) break;
    TOctreeNode* node = reducible_[level];
    reducible_[level] = node->NextReducible;
    // The deeper levels are merged already: the children are leaves.
    UInt64 red = 0, green = 0, blue = 0;
    Cardinal count = 0;
    Integer children = 0;
    for (TOctreeNode*& child : node->Children) {
      if (!child) continue;
      red += child->RedSum;
      green += child->GreenSum;
      blue += child->BlueSum;
      count += child->PixelCount;
      ++children;
      child = nullptr;  // its storage goes with the tree
    }
    node->RedSum = red;
    node->GreenSum = green;
    node->BlueSum = blue;
    node->PixelCount = count;
    node->Leaf = true;
    leafCount_ -= children - 1;
    previousNode_ = nullptr;
  }
  std::vector<ARGB> colors;
  colors.reserve(static_cast<size_t>(std::max<Integer>(leafCount_, 0)));
  NumberLeaves(root_, colors);
  paletteMade_ = true;
  return colors;
}

void TOctree::NumberLeaves(TOctreeNode* node, std::vector<ARGB>& colors) {
  if (node->Leaf) {
    node->PaletteIndex = static_cast<Integer>(colors.size());
    node->Color = node->Average();
    colors.push_back(node->Color);
    return;
  }
  for (TOctreeNode* child : node->Children)
    if (child) NumberLeaves(child, colors);
}

Integer TOctree::FindColor(ARGB pixel, ARGB& color) {
  if (!built_) Build(colorBits_);
  const TOctreeNode* node = root_;
  for (Integer level = 0;; ++level) {
    // Leaves have no children: the leaf flag is looked at only where the
    // way down ends (at the latest at level 8, where every node is a leaf).
    const TOctreeNode* next = level < 8 ? node->Children[ChildIndex(pixel, level)] : nullptr;
    if (!next) {
      if (node->Leaf) {
        color = paletteMade_ ? node->Color : node->Average();
        return node->PaletteIndex;
      }
      // Missing (the colour was not in the image): the existing child with
      // the highest index.
      for (int i = 7; !next && i >= 0; --i) next = node->Children[i];
      if (!next) return node->PaletteIndex;
    }
    node = next;
  }
}

// ---- TOctreeQuantizer ----------------------------------------------------------------------

TOctreeQuantizer::TOctreeQuantizer(Integer maxColors, Integer colorBits) : TQuantizer(false), maxColors_(maxColors) {
  if (maxColors >= 256) throw Exception(u"The number of colors should be less than 256");
  if (colorBits <= 0 || colorBits >= 9) throw Exception(u"This should be between 1 and 8");
  octree_ = std::make_unique<TOctree>(colorBits);
}

TOctreeQuantizer::~TOctreeQuantizer() = default;

void TOctreeQuantizer::BuildPalette(TGPColorPalette& palette) {
  std::vector<ARGB> colors = octree_->MakePalette(maxColors_ - 1);
  size_t n = std::min(colors.size(), palette.Entries.size());
  std::copy_n(colors.begin(), n, palette.Entries.begin());
  if (maxColors_ >= 0 && static_cast<size_t>(maxColors_) < palette.Entries.size())
    palette.Entries[static_cast<size_t>(maxColors_)] = 0xFF000000;  // opaque black, not a transparent entry
}

// ---- Colour lookup ---------------------------------------------------------------------------

Integer TOctreeColorLookup::FindNearest(Integer red, Integer green, Integer blue, Integer& outRed,
                                        Integer& outGreen, Integer& outBlue) {
  ARGB color = OpaqueRgb(red, green, blue);
  Integer index = quantizer_->PixelIndex(color, color);
  outRed = static_cast<Integer>((color >> 16) & 0xFF);
  outGreen = static_cast<Integer>((color >> 8) & 0xFF);
  outBlue = static_cast<Integer>(color & 0xFF);
  return index;
}

// ---- Ditherers ---------------------------------------------------------------------------------

Integer TDitherEngine::DitherPixel(Integer red, Integer green, Integer blue, Integer& outRed, Integer& outGreen,
                                   Integer& outBlue) {
  Integer index = lookup_->FindNearest(red, green, blue, outRed, outGreen, outBlue);
  StepColumn();
  return index;
}

void TDitherEngine::NextRow() {
  direction_ = -direction_;
  column_ = direction_ > 0 ? 0 : width_ - 1;
}

T5by3Ditherer::T5by3Ditherer(Integer width, TColorLookup* lookup)
    : TDitherEngine(width, lookup), doubleDirection_(2 * direction_) {
  for (auto& channel : rows_)
    for (auto& row : channel) row.assign(static_cast<size_t>(std::max<Integer>(width, 0)) + 4, 0);
  PlacePointers();
}

void T5by3Ditherer::PlacePointers() {
  // Entry 2 is column 0; the walk right to left starts at column width - 1.
  size_t start = direction_ > 0 ? 2 : static_cast<size_t>(width_) + 1;
  for (auto c = 0; c < 3; ++c)
    for (auto r = 0; r < 3; ++r) at_[c][r] = rows_[c][r].data() + start;
}

Integer T5by3Ditherer::DitherPixel(Integer red, Integer green, Integer blue, Integer& outRed, Integer& outGreen,
                                   Integer& outBlue) {
  Integer r = Clamp255(red + Carried(*at_[0][0], divisor_));
  Integer g = Clamp255(green + Carried(*at_[1][0], divisor_));
  Integer b = Clamp255(blue + Carried(*at_[2][0], divisor_));
  Integer index = lookup_->FindNearest(r, g, b, outRed, outGreen, outBlue);
  Spread(at_[0][0], at_[0][1], at_[0][2], r - outRed);
  Spread(at_[1][0], at_[1][1], at_[1][2], g - outGreen);
  Spread(at_[2][0], at_[2][1], at_[2][2], b - outBlue);
  for (auto& channel : at_)
    for (Integer*& p : channel) p += direction_;
  StepColumn();
  return index;
}

void T5by3Ditherer::NextRow() {
  for (auto& channel : rows_) {
    std::fill(channel[0].begin(), channel[0].end(), 0);
    std::swap(channel[0], channel[1]);  // current := next
    std::swap(channel[1], channel[2]);  // next := second next, second next := the cleared row
  }
  TDitherEngine::NextRow();
  doubleDirection_ = 2 * direction_;
  PlacePointers();
}

TStuckiDitherer::TStuckiDitherer(Integer width, TColorLookup* lookup) : T5by3Ditherer(width, lookup) {
  divisor_ = 42;
}

void TStuckiDitherer::Spread(Integer* e0, Integer* e1, Integer* e2, Integer error) {
  if (error == 0) return;
  const Integer d = direction_, d2 = doubleDirection_;
  e0[d] += 8 * error;
  e0[d2] += 4 * error;
  // The two rows below are weighted alike on both sides, whichever way the
  // row runs.
  e1[-2] += 2 * error;
  e1[-1] += 4 * error;
  e1[0] += 8 * error;
  e1[1] += 4 * error;
  e1[2] += 2 * error;
  e2[-2] += error;
  e2[-1] += 2 * error;
  e2[0] += 4 * error;
  e2[1] += 2 * error;
  e2[2] += error;
}
