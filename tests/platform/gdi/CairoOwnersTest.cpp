// The owners of drawing-library handles give back exactly the reference they
// hold: once when they go, once when moved, and never for what they released.
#include "platform/gdi/CairoOwners.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <type_traits>
#include <utility>

namespace {

unsigned ObjectRefs(gpointer object) { return G_OBJECT(object)->ref_count; }

// `keep` holds the caller's reference to the handle; an extra reference
// owned, moved to another owner and dropped with it must leave just that one.
template <class Ptr, class Reference, class Count>
void ExpectOwnsOneReference(const Ptr& keep, Reference reference, Count count) {
  auto* handle = keep.get();
  ASSERT_NE(handle, nullptr);
  const auto before = count(handle);
  {
    Ptr extra(reference(handle));
    EXPECT_EQ(count(handle), before + 1);
    Ptr moved = std::move(extra);
    EXPECT_FALSE(extra);
    EXPECT_EQ(count(handle), before + 1);
  }
  EXPECT_EQ(count(handle), before);
  Ptr released(reference(handle));
  released.reset();
  EXPECT_EQ(count(handle), before);
}

TEST(CairoOwners, CairoHandlesGiveBackTheirReference) {
  CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4));
  ExpectOwnsOneReference(surface, cairo_surface_reference, cairo_surface_get_reference_count);
  CairoPtr context(cairo_create(surface.get()));
  ExpectOwnsOneReference(context, cairo_reference, cairo_get_reference_count);
  CairoPatternPtr pattern(cairo_pattern_create_for_surface(surface.get()));
  ExpectOwnsOneReference(pattern, cairo_pattern_reference, cairo_pattern_get_reference_count);
}

TEST(CairoOwners, PangoObjectsGiveBackTheirReference) {
  CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4));
  CairoPtr cr(cairo_create(surface.get()));
  PangoLayoutPtr layout(pango_cairo_create_layout(cr.get()));
  auto ref = [](auto* object) { return static_cast<std::remove_pointer_t<decltype(object)>*>(g_object_ref(object)); };
  ExpectOwnsOneReference(layout, ref, ObjectRefs);
  PangoContextPtr context(pango_font_map_create_context(pango_cairo_font_map_get_default()));
  ExpectOwnsOneReference(context, ref, ObjectRefs);
  PangoFontDescriptionPtr description(pango_font_description_from_string("DejaVu Sans 12"));
  PangoFontPtr font(pango_context_load_font(context.get(), description.get()));
  ExpectOwnsOneReference(font, ref, ObjectRefs);
}

// The handles without a reference count are freed by their owners; the
// sanitizer builds catch a wrong release here.
TEST(CairoOwners, OwnersFreeWhatTheyHold) {
  CairoFontOptionsPtr options(cairo_font_options_create());
  CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4));
  CairoPtr cr(cairo_create(surface.get()));
  cairo_rectangle(cr.get(), 0, 0, 2, 2);
  CairoPathPtr path(cairo_copy_path(cr.get()));
  EXPECT_GT(path->num_data, 0);
  PangoAttrListPtr attributes(pango_attr_list_new());
  pango_attr_list_insert(attributes.get(), pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  PangoTabArrayPtr tabs(pango_tab_array_new_with_positions(1, TRUE, PANGO_TAB_LEFT, 40));
  PangoContextPtr context(pango_font_map_create_context(pango_cairo_font_map_get_default()));
  PangoFontDescriptionPtr description(pango_font_description_from_string("DejaVu Sans 12"));
  PangoFontMetricsPtr metrics(pango_context_get_metrics(context.get(), description.get(), nullptr));
  EXPECT_GT(pango_font_metrics_get_ascent(metrics.get()), 0);
  FcPatternPtr pattern(FcPatternCreate());
  FcObjectSetPtr objects(FcObjectSetBuild(FC_FAMILY, nullptr));
  FcFontSetPtr fonts(FcFontList(nullptr, pattern.get(), objects.get()));
  ASSERT_NE(fonts, nullptr);
  EXPECT_GT(fonts->nfont, 0);
}

}  // namespace
