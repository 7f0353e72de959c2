#pragma once
// Owners for the handles of the drawing libraries: cairo contexts, surfaces,
// patterns, font options and paths; pango layouts, contexts, fonts, font
// descriptions and metrics, attribute and tab lists; fontconfig patterns,
// font sets and object sets. Each owner is a std::unique_ptr that gives its
// handle back to the library (destroy, unref or free) when it goes; a
// reference-counted handle is owned for one reference. An owner belongs to
// the thread that uses the handle, as the handle does.
//
// The types are only declared here, so including this costs no library
// header; the release functions live in CairoOwners.cpp.
#include <memory>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_pattern cairo_pattern_t;
typedef struct _cairo_font_options cairo_font_options_t;
typedef struct cairo_path cairo_path_t;
typedef struct _PangoLayout PangoLayout;
typedef struct _PangoContext PangoContext;
typedef struct _PangoFont PangoFont;
typedef struct _PangoFontDescription PangoFontDescription;
typedef struct _PangoFontMetrics PangoFontMetrics;
typedef struct _PangoAttrList PangoAttrList;
typedef struct _PangoTabArray PangoTabArray;
typedef struct _FcPattern FcPattern;
typedef struct _FcFontSet FcFontSet;
typedef struct _FcObjectSet FcObjectSet;

// Gives a handle back to its library; nil is never passed.
struct DrawingHandleRelease {
  void operator()(cairo_t* p) const noexcept;
  void operator()(cairo_surface_t* p) const noexcept;
  void operator()(cairo_pattern_t* p) const noexcept;
  void operator()(cairo_font_options_t* p) const noexcept;
  void operator()(cairo_path_t* p) const noexcept;
  void operator()(PangoLayout* p) const noexcept;
  void operator()(PangoContext* p) const noexcept;
  void operator()(PangoFont* p) const noexcept;
  void operator()(PangoFontDescription* p) const noexcept;
  void operator()(PangoFontMetrics* p) const noexcept;
  void operator()(PangoAttrList* p) const noexcept;
  void operator()(PangoTabArray* p) const noexcept;
  void operator()(FcPattern* p) const noexcept;
  void operator()(FcFontSet* p) const noexcept;
  void operator()(FcObjectSet* p) const noexcept;
};

using CairoPtr = std::unique_ptr<cairo_t, DrawingHandleRelease>;
using CairoSurfacePtr = std::unique_ptr<cairo_surface_t, DrawingHandleRelease>;
using CairoPatternPtr = std::unique_ptr<cairo_pattern_t, DrawingHandleRelease>;
using CairoFontOptionsPtr = std::unique_ptr<cairo_font_options_t, DrawingHandleRelease>;
using CairoPathPtr = std::unique_ptr<cairo_path_t, DrawingHandleRelease>;
using PangoLayoutPtr = std::unique_ptr<PangoLayout, DrawingHandleRelease>;
using PangoContextPtr = std::unique_ptr<PangoContext, DrawingHandleRelease>;
using PangoFontPtr = std::unique_ptr<PangoFont, DrawingHandleRelease>;
using PangoFontDescriptionPtr = std::unique_ptr<PangoFontDescription, DrawingHandleRelease>;
using PangoFontMetricsPtr = std::unique_ptr<PangoFontMetrics, DrawingHandleRelease>;
using PangoAttrListPtr = std::unique_ptr<PangoAttrList, DrawingHandleRelease>;
using PangoTabArrayPtr = std::unique_ptr<PangoTabArray, DrawingHandleRelease>;
using FcPatternPtr = std::unique_ptr<FcPattern, DrawingHandleRelease>;
using FcFontSetPtr = std::unique_ptr<FcFontSet, DrawingHandleRelease>;
using FcObjectSetPtr = std::unique_ptr<FcObjectSet, DrawingHandleRelease>;
