// The handle table, stock objects, pens, brushes, system colours and the
// generic object calls (SelectObject, DeleteObject, GetObject ...).
#include <cstring>
#include <deque>

#include "platform/gdi/GdiInternal.h"

namespace gdi {

namespace {

// Handles are (generation << 20) | slot: 31 bits, never 0, and a slot's
// generation changes whenever its object goes, so stale handles fail. Freed
// slots wait in a queue before reuse to keep generations apart.
constexpr std::uint32_t kSlotBits = 20;
constexpr std::uint32_t kSlotMask = (1u << kSlotBits) - 1;
constexpr std::uint32_t kMaxGeneration = 0x7FF;
constexpr std::size_t kReuseAfter = 1024;

struct Slot {
  std::shared_ptr<Object> obj;
  std::uint32_t gen = 1;
};

struct Table {
  std::mutex lock;
  std::vector<Slot> slots;
  std::deque<std::uint32_t> freed;
};

Table& TheTable() {
  static Table* table = new Table;  // outlives static destruction on purpose
  return *table;
}

bool Decode(const void* handle, std::uint32_t& slot, std::uint32_t& gen) {
  auto v = reinterpret_cast<std::uintptr_t>(handle);
  if (v == 0 || v > 0x7FFFFFFF) return false;
  slot = static_cast<std::uint32_t>(v) & kSlotMask;
  gen = static_cast<std::uint32_t>(v) >> kSlotBits;
  return gen != 0;
}

// ---- System colours ---------------------------------------------------------------
constexpr int kSysColorCount = 31;
COLORREF g_sysColors[kSysColorCount] = {
    RGB(212, 208, 200),  // COLOR_SCROLLBAR
    RGB(58, 110, 165),   // COLOR_BACKGROUND
    RGB(10, 36, 106),    // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(212, 208, 200),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(212, 208, 200),  // COLOR_ACTIVEBORDER
    RGB(212, 208, 200),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(10, 36, 106),    // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(212, 208, 200),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(212, 208, 200),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(64, 64, 64),     // COLOR_3DDKSHADOW
    RGB(212, 208, 200),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(181, 181, 181),  // 25: alternate button face
    RGB(0, 0, 128),      // COLOR_HOTLIGHT
    RGB(166, 202, 240),  // COLOR_GRADIENTACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(10, 36, 106),    // COLOR_MENUHILIGHT
    RGB(212, 208, 200),  // COLOR_MENUBAR
};
std::mutex g_sysColorLock;

struct StockSet {
  std::shared_ptr<Object> objects[DC_PEN + 1];
  std::shared_ptr<Brush> sysBrushes[kSysColorCount];
  std::shared_ptr<Bitmap> bitmap;
};

LOGFONTW MakeLogFont(LONG height, LONG weight, const char16_t* face, BYTE pitch) {
  LOGFONTW lf;
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfPitchAndFamily = pitch;
  for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
  return lf;
}

StockSet& Stocks() {
  static StockSet* set = [] {
    auto* s = new StockSet;
    auto brush = [](COLORREF c, UINT style) {
      auto b = std::make_shared<Brush>();
      b->style = style;
      b->color = c;
      b->stock = true;
      Register(b);
      return b;
    };
    auto pen = [](COLORREF c, int style) {
      auto p = std::make_shared<Pen>();
      p->style = style;
      p->color = c;
      p->stock = true;
      Register(p);
      return p;
    };
    auto font = [](const LOGFONTW& lf) {
      auto f = std::make_shared<Font>();
      f->lf = lf;
      f->stock = true;
      Register(f);
      return f;
    };
    s->objects[WHITE_BRUSH] = brush(RGB(255, 255, 255), BS_SOLID);
    s->objects[LTGRAY_BRUSH] = brush(RGB(192, 192, 192), BS_SOLID);
    s->objects[GRAY_BRUSH] = brush(RGB(128, 128, 128), BS_SOLID);
    s->objects[DKGRAY_BRUSH] = brush(RGB(64, 64, 64), BS_SOLID);
    s->objects[BLACK_BRUSH] = brush(RGB(0, 0, 0), BS_SOLID);
    s->objects[NULL_BRUSH] = brush(0, BS_NULL);
    s->objects[WHITE_PEN] = pen(RGB(255, 255, 255), PS_SOLID);
    s->objects[BLACK_PEN] = pen(RGB(0, 0, 0), PS_SOLID);
    s->objects[NULL_PEN] = pen(0, PS_NULL);
    s->objects[OEM_FIXED_FONT] = font(MakeLogFont(12, FW_NORMAL, u"Courier", FIXED_PITCH | FF_MODERN));
    s->objects[ANSI_FIXED_FONT] = font(MakeLogFont(12, FW_NORMAL, u"Courier", FIXED_PITCH | FF_MODERN));
    s->objects[ANSI_VAR_FONT] = font(MakeLogFont(-11, FW_NORMAL, u"MS Sans Serif", VARIABLE_PITCH | FF_SWISS));
    s->objects[SYSTEM_FONT] = font(MakeLogFont(16, FW_BOLD, u"System", VARIABLE_PITCH | FF_SWISS));
    s->objects[DEVICE_DEFAULT_FONT] = font(MakeLogFont(16, FW_BOLD, u"System", VARIABLE_PITCH | FF_SWISS));
    s->objects[SYSTEM_FIXED_FONT] = font(MakeLogFont(16, FW_NORMAL, u"Fixedsys", FIXED_PITCH | FF_MODERN));
    s->objects[DEFAULT_GUI_FONT] = font(MakeLogFont(-11, FW_NORMAL, u"Tahoma", VARIABLE_PITCH | FF_SWISS));
    auto pal = std::make_shared<Palette>();
    pal->entries = 20;
    pal->stock = true;
    Register(pal);
    s->objects[DEFAULT_PALETTE] = pal;
    auto dcBrush = brush(RGB(255, 255, 255), BS_SOLID);
    dcBrush->isDcBrush = true;
    s->objects[DC_BRUSH] = dcBrush;
    auto dcPen = pen(RGB(0, 0, 0), PS_SOLID);
    dcPen->isDcPen = true;
    s->objects[DC_PEN] = dcPen;
    for (int i = 0; i < kSysColorCount; ++i) s->sysBrushes[i] = brush(g_sysColors[i], BS_SOLID);
    s->bitmap = NewBitmap(1, 1, 1);
    s->bitmap->stock = true;
    Register(s->bitmap);
    return s;
  }();
  return *set;
}

}  // namespace

std::uint32_t Register(std::shared_ptr<Object> obj) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> g(t.lock);
  std::uint32_t slot;
  if (t.freed.size() > kReuseAfter) {
    slot = t.freed.front();
    t.freed.pop_front();
  } else {
    if (t.slots.size() > kSlotMask) return 0;
    slot = static_cast<std::uint32_t>(t.slots.size());
    t.slots.emplace_back();
  }
  Slot& s = t.slots[slot];
  std::uint32_t h = (s.gen << kSlotBits) | slot;
  obj->handle = h;
  s.obj = std::move(obj);
  return h;
}

std::shared_ptr<Object> LookupAny(const void* handle) {
  std::uint32_t slot, gen;
  if (!Decode(handle, slot, gen)) return nullptr;
  Table& t = TheTable();
  std::lock_guard<std::mutex> g(t.lock);
  if (slot >= t.slots.size()) return nullptr;
  const Slot& s = t.slots[slot];
  if (s.gen != gen || !s.obj) return nullptr;
  return s.obj;
}

std::shared_ptr<Object> Lookup(const void* handle, Kind kind) {
  auto o = LookupAny(handle);
  if (!o || o->kind != kind) return nullptr;
  return o;
}

std::shared_ptr<Object> Unregister(const void* handle) {
  std::uint32_t slot, gen;
  if (!Decode(handle, slot, gen)) return nullptr;
  Table& t = TheTable();
  std::lock_guard<std::mutex> g(t.lock);
  if (slot >= t.slots.size()) return nullptr;
  Slot& s = t.slots[slot];
  if (s.gen != gen || !s.obj) return nullptr;
  std::shared_ptr<Object> o = std::move(s.obj);
  s.obj.reset();
  s.gen = s.gen % kMaxGeneration + 1;
  t.freed.push_back(slot);
  return o;
}

std::shared_ptr<Object> Stock(int index) {
  if (index < 0 || index > DC_PEN) return nullptr;
  return Stocks().objects[index];
}

std::shared_ptr<Bitmap> StockBitmap() { return Stocks().bitmap; }

std::shared_ptr<Brush> ResolveBrush(HBRUSH brush) {
  auto v = reinterpret_cast<std::uintptr_t>(brush);
  if (v >= 1 && v <= static_cast<std::uintptr_t>(kSysColorCount)) return Stocks().sysBrushes[v - 1];
  return GetBrush(brush);
}

std::shared_ptr<Brush> CurrentBrush(DC& dc) { return dc.st.brush; }
std::shared_ptr<Pen> CurrentPen(DC& dc) { return dc.st.pen; }

}  // namespace gdi

using namespace gdi;

// ---- System colours ---------------------------------------------------------------------
DWORD GetSysColor(int index) {
  if (index < 0 || index >= kSysColorCount) return 0;
  std::lock_guard<std::mutex> g(g_sysColorLock);
  return g_sysColors[index];
}

HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index >= kSysColorCount) return nullptr;
  return static_cast<HBRUSH>(ToHandle(Stocks().sysBrushes[index]->handle));
}

BOOL SetSysColors(int count, const int* indexes, const COLORREF* values) {
  if (count < 0 || (count > 0 && (!indexes || !values))) return FALSE;
  StockSet& s = Stocks();
  std::lock_guard<std::mutex> g(g_sysColorLock);
  for (int i = 0; i < count; ++i) {
    int k = indexes[i];
    if (k < 0 || k >= kSysColorCount) continue;
    g_sysColors[k] = PlainColor(values[i]);
    s.sysBrushes[k]->color = g_sysColors[k];
  }
  return TRUE;
}

// ---- Stock and generic object calls -------------------------------------------------------
HGDIOBJ GetStockObject(int index) {
  auto o = Stock(index);
  return o ? ToHandle(o->handle) : nullptr;
}

DWORD GetObjectType(HGDIOBJ object) {
  auto o = LookupAny(object);
  if (!o) return 0;
  switch (o->kind) {
    case Kind::Pen: return OBJ_PEN;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::DC: return static_cast<DC*>(o.get())->memory ? OBJ_MEMDC : OBJ_DC;
    case Kind::Palette: return OBJ_PAL;
    case Kind::Font: return OBJ_FONT;
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::Region: return OBJ_REGION;
    default: return 0;
  }
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  auto dc = GetDC(hdc);
  auto o = LookupAny(object);
  if (!dc || !o) return nullptr;
  switch (o->kind) {
    case Kind::Pen: {
      auto old = dc->st.pen;
      dc->st.pen = std::static_pointer_cast<Pen>(o);
      return old ? ToHandle(old->handle) : nullptr;
    }
    case Kind::Brush: {
      auto old = dc->st.brush;
      dc->st.brush = std::static_pointer_cast<Brush>(o);
      return old ? ToHandle(old->handle) : nullptr;
    }
    case Kind::Font: {
      auto old = dc->st.font;
      dc->st.font = std::static_pointer_cast<Font>(o);
      return old ? ToHandle(old->handle) : nullptr;
    }
    case Kind::Bitmap: {
      if (!dc->memory) return nullptr;
      auto bmp = std::static_pointer_cast<Bitmap>(o);
      if (!bmp->stock && bmp->selectedIn && bmp->selectedIn != dc.get()) return nullptr;
      auto old = dc->st.bitmap;
      if (old && !old->stock && old->selectedIn == dc.get()) old->selectedIn = nullptr;
      if (!bmp->stock) bmp->selectedIn = dc.get();
      dc->st.bitmap = bmp;
      InvalidateClip(*dc);
      return old ? ToHandle(old->handle) : nullptr;
    }
    case Kind::Region: {
      int r = SelectClipRgn(hdc, static_cast<HRGN>(object));
      return reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(r));
    }
    default: return nullptr;
  }
}

BOOL DeleteObject(HGDIOBJ object) {
  auto o = LookupAny(object);
  if (!o) return FALSE;
  if (o->kind == Kind::DC || o->kind == Kind::Icon) return FALSE;
  if (o->stock) return TRUE;  // the platform answers TRUE and keeps stock objects
  if (o->kind == Kind::Bitmap && static_cast<Bitmap*>(o.get())->selectedIn) return FALSE;
  return Unregister(object) ? TRUE : FALSE;
}

namespace {

void FillBitmapInfo(const Bitmap& b, BITMAP& bm) {
  bm.bmType = 0;
  bm.bmWidth = b.width;
  bm.bmHeight = b.height;
  bm.bmPlanes = 1;
  bm.bmBitsPixel = static_cast<WORD>(b.bpp);
  if (b.isDib) {
    bm.bmWidthBytes = static_cast<LONG>(DibStride(b.width, b.bpp));
    bm.bmBits = b.header.biHeight > 0 ? b.Row(b.height - 1) : b.top;
  } else {
    bm.bmWidthBytes = static_cast<LONG>(((static_cast<std::size_t>(b.width) * b.bpp + 15) / 16) * 2);
    bm.bmBits = nullptr;
  }
}

}  // namespace

int GetObjectW(HGDIOBJ object, int size, void* buffer) {
  auto o = LookupAny(object);
  if (!o || size < 0) return 0;
  auto put = [&](const void* data, int bytes) -> int {
    if (!buffer) return bytes;
    if (size < bytes) return 0;
    std::memcpy(buffer, data, static_cast<std::size_t>(bytes));
    return bytes;
  };
  switch (o->kind) {
    case Kind::Bitmap: {
      auto* b = static_cast<Bitmap*>(o.get());
      if (b->isDib && (!buffer || size >= static_cast<int>(sizeof(DIBSECTION)))) {
        DIBSECTION ds;
        FillBitmapInfo(*b, ds.dsBm);
        ds.dsBmih = b->header;
        ds.dsBmih.biSizeImage = static_cast<DWORD>(DibStride(b->width, b->bpp) * b->height);
        if (b->header.biCompression == BI_BITFIELDS) {
          ds.dsBitfields[0] = 0x00FF0000;
          ds.dsBitfields[1] = 0x0000FF00;
          ds.dsBitfields[2] = 0x000000FF;
        }
        return put(&ds, sizeof(ds));
      }
      BITMAP bm;
      FillBitmapInfo(*b, bm);
      return put(&bm, sizeof(bm));
    }
    case Kind::Pen: {
      auto* p = static_cast<Pen*>(o.get());
      LOGPEN lp;
      lp.lopnStyle = static_cast<UINT>(p->style);
      lp.lopnWidth.x = p->width;
      lp.lopnColor = p->color;
      return put(&lp, sizeof(lp));
    }
    case Kind::Brush: {
      auto* b = static_cast<Brush*>(o.get());
      LOGBRUSH lb;
      lb.lbStyle = b->style;
      lb.lbColor = b->color;
      lb.lbHatch = b->style == BS_HATCHED  ? static_cast<ULONG_PTR>(b->hatch)
                   : b->style == BS_PATTERN ? reinterpret_cast<ULONG_PTR>(b->patternHandle)
                                            : 0;
      return put(&lb, sizeof(lb));
    }
    case Kind::Font: return put(&static_cast<Font*>(o.get())->lf, sizeof(LOGFONTW));
    case Kind::Palette: {
      WORD n = static_cast<Palette*>(o.get())->entries;
      return put(&n, sizeof(n));
    }
    default: return 0;
  }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT kind) {
  auto dc = GetDC(hdc);
  if (!dc) return nullptr;
  std::shared_ptr<Object> o;
  switch (kind) {
    case OBJ_PEN: o = dc->st.pen; break;
    case OBJ_BRUSH: o = dc->st.brush; break;
    case OBJ_FONT: o = dc->st.font; break;
    case OBJ_PAL: o = Stock(DEFAULT_PALETTE); break;
    case OBJ_BITMAP: o = dc->memory ? std::static_pointer_cast<Object>(dc->st.bitmap) : nullptr; break;
    default: return nullptr;
  }
  return o ? ToHandle(o->handle) : nullptr;
}

BOOL GdiFlush() { return TRUE; }

// ---- Pens and brushes ---------------------------------------------------------------------
HPEN CreatePen(int style, int width, COLORREF color) {
  int s = style & PS_STYLE_MASK;
  if (s > PS_INSIDEFRAME) return nullptr;
  auto p = std::make_shared<Pen>();
  p->style = s;
  p->width = width < 1 ? 1 : width;
  p->color = PlainColor(color);
  return static_cast<HPEN>(ToHandle(Register(p)));
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
  if (!pen) return nullptr;
  return CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto b = std::make_shared<Brush>();
  b->style = BS_SOLID;
  b->color = PlainColor(color);
  return static_cast<HBRUSH>(ToHandle(Register(b)));
}

HBRUSH CreateHatchBrush(int style, COLORREF color) {
  if (style < HS_HORIZONTAL || style > HS_DIAGCROSS) return nullptr;
  auto b = std::make_shared<Brush>();
  b->style = BS_HATCHED;
  b->color = PlainColor(color);
  b->hatch = style;
  return static_cast<HBRUSH>(ToHandle(Register(b)));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  auto src = GetBitmap(bitmap);
  if (!src) return nullptr;
  auto copy = NewBitmap(src->width, src->height, src->bpp);
  if (!copy) return nullptr;
  if (src->isDib && src->bpp == 1) {
    copy->isDib = true;
    copy->colors[0] = src->colors[0];
    copy->colors[1] = src->colors[1];
  }
  std::size_t rowBytes = DibStride(src->width, src->bpp);
  for (int y = 0; y < src->height; ++y) std::memcpy(copy->Row(y), src->Row(y), rowBytes);
  auto b = std::make_shared<Brush>();
  b->style = BS_PATTERN;
  b->pattern = copy;
  b->patternHandle = bitmap;
  return static_cast<HBRUSH>(ToHandle(Register(b)));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) return nullptr;
  switch (brush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(brush->lbColor);
    case BS_NULL: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(brush->lbHatch), brush->lbColor);
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
    default: return nullptr;
  }
}
