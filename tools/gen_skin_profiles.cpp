// The pictures of the output profiles family: the profile pictures of the
// profile chooser's rows (ProfileIcons.png, 35 x 35 each) and the category
// pictures of its category column (ProfileMenuIcons.png, 16 x 16 each), each
// a strip in the order of the parts of the skin items "ProfileIcons" and
// "ProfileMenuIcons" (Controls.xml).
#include <cmath>
#include <cstring>
#include <string>

#include "gen_skin.h"

namespace genskin {
namespace {

constexpr int kIcon = 35;
constexpr int kMenu = 16;

// A file picture: a page with a folded corner, a coloured band with the
// format's name and a film strip above it.
void FilePicture(cairo_t* cr, double x, Rgb band, const char* text) {
  const double l = x + 4.5, t = 1.5, w = 26, h = 32, fold = 7;
  cairo_move_to(cr, l, t);
  cairo_line_to(cr, l + w - fold, t);
  cairo_line_to(cr, l + w, t + fold);
  cairo_line_to(cr, l + w, t + h);
  cairo_line_to(cr, l, t + h);
  cairo_close_path(cr);
  Set(cr, Hex(0xFFFFFF));
  cairo_fill_preserve(cr);
  Set(cr, kBorder);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  cairo_move_to(cr, l + w - fold, t);
  cairo_line_to(cr, l + w - fold, t + fold);
  cairo_line_to(cr, l + w, t + fold);
  cairo_stroke(cr);
  // Film strip.
  Set(cr, Hex(0x4A5360));
  cairo_rectangle(cr, l + 4, t + 6, 14, 9);
  cairo_fill(cr);
  Set(cr, Hex(0xFFFFFF));
  for (int i = 0; i < 4; ++i) {
    cairo_rectangle(cr, l + 5 + i * 3.5, t + 7, 2, 1.5);
    cairo_rectangle(cr, l + 5 + i * 3.5, t + 12.5, 2, 1.5);
  }
  cairo_fill(cr);
  // Band with the name.
  Set(cr, band);
  cairo_rectangle(cr, x + 2, t + 18, 31, 11);
  cairo_fill(cr);
  CenteredText(cr, text, x + 17.5, t + 23.5, std::strlen(text) > 4 ? 7.5 : 8.5, Hex(0xFFFFFF));
}

// A screen picture: a television or monitor with a resolution label.
void ScreenPicture(cairo_t* cr, double x, Rgb band, const char* text) {
  Face(cr, x + 1, 5, 33, 22, 2, Hex(0x2F3640), Hex(0x1E2329));
  Set(cr, band);
  cairo_rectangle(cr, x + 3, 7, 29, 18);
  cairo_fill(cr);
  CenteredText(cr, text, x + 17.5, 16, std::strlen(text) > 3 ? 8 : 9, Hex(0xFFFFFF));
  Set(cr, Hex(0x4A5360));
  cairo_rectangle(cr, x + 14, 27, 7, 3);
  cairo_rectangle(cr, x + 9, 30, 17, 2);
  cairo_fill(cr);
}

// A hand-held device: w x h body centred in the cell, a screen inside.
void DevicePicture(cairo_t* cr, double cx, double cy, double w, double h, double radius, double bezel, Rgb screen) {
  Face(cr, std::floor(cx - w / 2), std::floor(cy - h / 2), w, h, radius, Hex(0x2F3640), Hex(0x1E2329));
  Set(cr, screen);
  RoundRect(cr, std::floor(cx - w / 2) + bezel, std::floor(cy - h / 2) + bezel * 1.6, w - 2 * bezel,
            h - 3.2 * bezel, radius / 3);
  cairo_fill(cr);
  // A play mark on the screen.
  Set(cr, Hex(0xFFFFFF), 0.9);
  cairo_move_to(cr, cx - 2.5 * w / 16, cy - 3.5 * w / 16);
  cairo_line_to(cr, cx + 4 * w / 16, cy);
  cairo_line_to(cr, cx - 2.5 * w / 16, cy + 3.5 * w / 16);
  cairo_close_path(cr);
  cairo_fill(cr);
}

constexpr Rgb kBlue = Hex(0x3D7BD0), kGreen = Hex(0x3E9A5C), kOrange = Hex(0xD9822B), kPurple = Hex(0x7A5BC2),
              kRed = Hex(0xC8504B), kTeal = Hex(0x2E8C95), kSlate = Hex(0x5A6675);

bool ProfileIcons(const std::string& dir) {
  // Order: mp4 mkv webm mpeg2 avi hd720 hd1080 uhd4k iphone ipod ipad phone tablet.
  constexpr int count = 13;
  cairo_surface_t* s = NewSurface(kIcon * count, kIcon);
  cairo_t* cr = cairo_create(s);
  FilePicture(cr, 0 * kIcon, kBlue, "MP4");
  FilePicture(cr, 1 * kIcon, kGreen, "MKV");
  FilePicture(cr, 2 * kIcon, kOrange, "WEBM");
  FilePicture(cr, 3 * kIcon, kPurple, "MPEG");
  FilePicture(cr, 4 * kIcon, kRed, "AVI");
  ScreenPicture(cr, 5 * kIcon, kTeal, "720");
  ScreenPicture(cr, 6 * kIcon, kBlue, "1080");
  ScreenPicture(cr, 7 * kIcon, kPurple, "4K");
  DevicePicture(cr, 8 * kIcon + 17.5, 17.5, 16, 31, 4, 1.5, kBlue);     // iPhone
  DevicePicture(cr, 9 * kIcon + 17.5, 17.5, 14, 27, 3, 1.5, kTeal);     // iPod touch
  DevicePicture(cr, 10 * kIcon + 17.5, 17.5, 26, 33, 3, 2, kPurple);    // iPad
  DevicePicture(cr, 11 * kIcon + 17.5, 17.5, 17, 31, 3, 1.5, kGreen);   // phone
  DevicePicture(cr, 12 * kIcon + 17.5, 17.5, 32, 24, 3, 2, kOrange);    // tablet (landscape)
  cairo_destroy(cr);
  return SavePng(s, dir + "/ProfileIcons.png");
}

bool ProfileMenuIcons(const std::string& dir) {
  // Order: all recent computer classic hd iphone ipod ipad phone tablet.
  constexpr int count = 10;
  cairo_surface_t* s = NewSurface(kMenu * count, kMenu);
  cairo_t* cr = cairo_create(s);
  cairo_set_line_width(cr, 1);
  double x = 0;
  // all: a 2 x 2 grid of tiles.
  for (int i = 0; i < 4; ++i) {
    Set(cr, i % 3 == 0 ? kBlue : kSlate);
    RoundRect(cr, x + 2 + (i % 2) * 6.5, 2 + (i / 2) * 6.5, 5.5, 5.5, 1);
    cairo_fill(cr);
  }
  // recent: a clock.
  x += kMenu;
  cairo_arc(cr, x + 8, 8, 6, 0, 2 * M_PI);
  Set(cr, Hex(0xFFFFFF));
  cairo_fill_preserve(cr);
  Set(cr, kSlate);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  cairo_move_to(cr, x + 8, 4.5);
  cairo_line_to(cr, x + 8, 8);
  cairo_line_to(cr, x + 10.5, 9.5);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 1);
  // computer: a monitor.
  x += kMenu;
  Face(cr, x + 1, 2, 14, 10, 1, kBlue, Hex(0x1E2329));
  Set(cr, kSlate);
  cairo_rectangle(cr, x + 6, 12, 4, 2);
  cairo_rectangle(cr, x + 4, 14, 8, 1);
  cairo_fill(cr);
  // classic: a film reel.
  x += kMenu;
  cairo_arc(cr, x + 8, 8, 6.5, 0, 2 * M_PI);
  Set(cr, kSlate);
  cairo_fill(cr);
  Set(cr, Hex(0xFFFFFF));
  for (int i = 0; i < 5; ++i) {
    const double a = i * 2 * M_PI / 5 - M_PI / 2;
    cairo_arc(cr, x + 8 + 3.6 * std::cos(a), 8 + 3.6 * std::sin(a), 1.5, 0, 2 * M_PI);
    cairo_fill(cr);
  }
  // hd: a screen with "HD".
  x += kMenu;
  Face(cr, x + 0.5, 2.5, 15, 11, 1.5, kTeal, Hex(0x1E2329));
  CenteredText(cr, "HD", x + 8, 8, 6.5, Hex(0xFFFFFF));
  // iphone, ipod, ipad, phone, tablet: small devices.
  x += kMenu;
  DevicePicture(cr, x + 8, 8, 8, 15, 2, 1, kBlue);
  x += kMenu;
  DevicePicture(cr, x + 8, 8, 7, 13, 1.5, 1, kTeal);
  x += kMenu;
  DevicePicture(cr, x + 8, 8, 12, 15, 1.5, 1, kPurple);
  x += kMenu;
  DevicePicture(cr, x + 8, 8, 9, 15, 2, 1, kGreen);
  x += kMenu;
  DevicePicture(cr, x + 8, 8, 15, 11, 1.5, 1, kOrange);
  cairo_destroy(cr);
  return SavePng(s, dir + "/ProfileMenuIcons.png");
}

const bool kIcons = RegisterSkinImage("ProfileIcons.png", &ProfileIcons);
const bool kMenuIcons = RegisterSkinImage("ProfileMenuIcons.png", &ProfileMenuIcons);

}  // namespace
}  // namespace genskin
