// Writes the pictures of the template downloads into the shipped data:
// Resource/DownloadIcon.png (the icon over a template that can be
// downloaded) and Resource/PreLoader.swf (the spinner scene the overlay
// plays hidden and shows while a template arrives). Run by hand:
//   lumivo_gen_download_assets <source>/data/Resource
// Its output is kept in the repository.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

void Color(cairo_t* cr, unsigned rgb, double a = 1) {
  cairo_set_source_rgba(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0, a);
}

// A round blue badge with a white arrow down onto a tray.
bool DownloadIcon(const std::string& path) {
  const int size = 24;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(s);
  cairo_arc(cr, 12, 12, 11, 0, 2 * M_PI);
  Color(cr, 0x1E6FD9);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 1);
  Color(cr, 0x0B3F86);
  cairo_stroke(cr);
  Color(cr, 0xFFFFFF);
  cairo_rectangle(cr, 10, 5, 4, 7);
  cairo_fill(cr);
  cairo_move_to(cr, 6.5, 11);
  cairo_line_to(cr, 17.5, 11);
  cairo_line_to(cr, 12, 16.5);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_rectangle(cr, 6, 17.5, 12, 2);
  cairo_fill(cr);
  cairo_destroy(cr);
  const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

// Eight dots around the centre, each fading in turn: a scene of one
// second that the movie host loops.
bool PreLoader(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<effect version=\"1\" name=\"PreLoader\" duration=\"1\" scenewidth=\"80\" sceneheight=\"60\">\n"
         "  <layer type=\"gradient\" color=\"#2A3A4F\" color2=\"#101820\" angle=\"90\"/>\n";
  const int dots = 8;
  for (int i = 0; i < dots; ++i) {
    const double angle = 2 * M_PI * i / dots;
    char layer[512];
    std::snprintf(layer, sizeof layer,
                  "  <layer type=\"solid\" color=\"#FFFFFF\" x=\"%.2f\" y=\"%.2f\" width=\"6\" height=\"6\" "
                  "opacity=\"0.25\">\n",
                  40 + 16 * std::sin(angle), 26 - 16 * std::cos(angle));
    out << layer;
    // The sweep lights dot i at i/8 s; it fades to a quarter until the sweep
    // comes round again (keys of equal time make the jump).
    const double lit = static_cast<double>(i) / dots;
    const double atEnds = 1 - 0.75 * (1 - lit);
    char keys[512];
    std::snprintf(keys, sizeof keys,
                  "    <key time=\"0\" opacity=\"%.3f\"/>\n"
                  "    <key time=\"%.3f\" opacity=\"0.25\"/>\n"
                  "    <key time=\"%.3f\" opacity=\"1\"/>\n"
                  "    <key time=\"1\" opacity=\"%.3f\"/>\n",
                  atEnds, lit, lit, atEnds);
    out << keys << "  </layer>\n";
  }
  out << "</effect>\n";
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <source>/data/Resource\n", argv[0]);
    return 2;
  }
  const std::string root = argv[1];
  bool ok = DownloadIcon(root + "/DownloadIcon.png");
  ok = PreLoader(root + "/PreLoader.swf") && ok;
  if (!ok) std::fprintf(stderr, "cannot write into %s\n", root.c_str());
  return ok ? 0 : 1;
}
