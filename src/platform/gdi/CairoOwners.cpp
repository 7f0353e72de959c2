/*
 * Picks the library call that gives up a handle by overload resolution on the pointer type, when
 * one of the header's unique_ptr owners is reset or destroyed.
 */
#include "platform/gdi/CairoOwners.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pango.h>

// Drops one reference; the context holds its own on its target surface, so the two owners may go
// in either order.
void DrawingHandleRelease::operator()(cairo_t* p) const noexcept { cairo_destroy(p); }
void DrawingHandleRelease::operator()(cairo_surface_t* p) const noexcept { cairo_surface_destroy(p); }
void DrawingHandleRelease::operator()(cairo_pattern_t* p) const noexcept { cairo_pattern_destroy(p); }
void DrawingHandleRelease::operator()(cairo_font_options_t* p) const noexcept { cairo_font_options_destroy(p); }
void DrawingHandleRelease::operator()(cairo_path_t* p) const noexcept { cairo_path_destroy(p); }
// Layouts, contexts and fonts are GObjects, hence the shared unref.
void DrawingHandleRelease::operator()(PangoLayout* p) const noexcept { g_object_unref(p); }
void DrawingHandleRelease::operator()(PangoContext* p) const noexcept { g_object_unref(p); }
void DrawingHandleRelease::operator()(PangoFont* p) const noexcept { g_object_unref(p); }
// Not reference-counted: a description borrowed from a layout must be copied before it is owned.
void DrawingHandleRelease::operator()(PangoFontDescription* p) const noexcept { pango_font_description_free(p); }
void DrawingHandleRelease::operator()(PangoFontMetrics* p) const noexcept { pango_font_metrics_unref(p); }
void DrawingHandleRelease::operator()(PangoAttrList* p) const noexcept { pango_attr_list_unref(p); }
void DrawingHandleRelease::operator()(PangoTabArray* p) const noexcept { pango_tab_array_free(p); }
void DrawingHandleRelease::operator()(FcPattern* p) const noexcept { FcPatternDestroy(p); }
// Also destroys the patterns in the set, so one taken from it needs its own reference before an
// FcPatternPtr owns it.
void DrawingHandleRelease::operator()(FcFontSet* p) const noexcept { FcFontSetDestroy(p); }
void DrawingHandleRelease::operator()(FcObjectSet* p) const noexcept { FcObjectSetDestroy(p); }
