#pragma once
// A player for the DVD folders the tests make (libdvdnav): it plays until it
// is somewhere new (a title, or a menu page showing its buttons) and presses
// buttons there; the colour table of a menu page (libdvdread); and the
// first menu page as a player shows it with a button chosen (its picture
// and subpicture read back with ffmpeg, the subpicture decoded here, the
// button's highlight colours applied). One player per thread; each opens
// its folder of its own.
#include <dvdnav/dvdnav.h>
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/ChildProcess.h"

namespace dvdtest {

// Where the player is: a title (from 1), or a page of the disc's menu.
struct TWhere {
  int title = 0;
  int menu = 0;
  bool operator==(const TWhere&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const TWhere& w) {
  if (w.title > 0) return out << "title " << w.title;
  if (w.menu > 0) return out << "menu " << w.menu;
  return out << "stopped";
}
inline TWhere AtTitle(int title) { return {title, 0}; }
inline TWhere AtMenu(int menu) { return {0, menu}; }

// A player on a DVD folder: plays until it is somewhere new (a title, or a
// menu page showing its buttons), presses buttons there.
class TPlayer {
public:
  explicit TPlayer(const std::string& folder) : block_(DVD_VIDEO_LB_LEN) {
    if (dvdnav_open(&nav_, folder.c_str()) != DVDNAV_STATUS_OK) nav_ = nullptr;
    if (nav_) dvdnav_set_readahead_flag(nav_, 0);
    // Which sectors of the menu movies each page plays.
    if (dvd_reader_t* dvd = DVDOpen(folder.c_str())) {
      if (ifo_handle_t* vmg = ifoOpen(dvd, 0)) {
        if (vmg->pgci_ut && vmg->pgci_ut->nr_of_lus > 0 && vmg->pgci_ut->lu[0].pgcit) {
          const pgcit_t* pgcit = vmg->pgci_ut->lu[0].pgcit;
          for (int i = 0; i < pgcit->nr_of_pgci_srp; ++i) {
            const pgc_t* pgc = pgcit->pgci_srp[i].pgc;
            if (pgc && pgc->nr_of_cells > 0)
              pages_.push_back({uint32_t(pgc->cell_playback[0].first_sector),
                                uint32_t(pgc->cell_playback[pgc->nr_of_cells - 1].last_sector)});
            else
              pages_.push_back({1, 0});
          }
        }
        ifoClose(vmg);
      }
      DVDClose(dvd);
    }
  }
  ~TPlayer() {
    if (nav_) dvdnav_close(nav_);
  }
  TWhere Next() {
    if (!nav_) return {};
    for (int n = 0; n < 100000; ++n) {
      int event = 0, length = 0;
      if (dvdnav_get_next_block(nav_, block_.data(), &event, &length) != DVDNAV_STATUS_OK) break;
      if (event == DVDNAV_STOP) break;
      if (event == DVDNAV_STILL_FRAME) dvdnav_still_skip(nav_);
      if (event == DVDNAV_WAIT) dvdnav_wait_skip(nav_);
      TWhere now;
      int32_t title = 0, part = 0;
      if (event == DVDNAV_CELL_CHANGE && dvdnav_is_domain_vts(nav_) &&
          dvdnav_current_title_info(nav_, &title, &part) == DVDNAV_STATUS_OK && title > 0)
        now = AtTitle(title);
      if (event == DVDNAV_NAV_PACKET && dvdnav_is_domain_vmgm(nav_)) {
        pci_t* pci = dvdnav_get_current_nav_pci(nav_);
        dsi_t* dsi = dvdnav_get_current_nav_dsi(nav_);
        if (pci && dsi && pci->hli.hl_gi.btn_ns > 0) now = AtMenu(PageAt(dsi->dsi_gi.nv_pck_lbn));
      }
      if ((now.title || now.menu) && !(now == where_)) return where_ = now;
    }
    return where_ = TWhere();
  }
  pci_t* Pci() { return nav_ ? dvdnav_get_current_nav_pci(nav_) : nullptr; }
  void Press(int button) { dvdnav_button_select_and_activate(nav_, Pci(), button); }
  // The highlighted button of the page shown (from 1; 0 when none).
  int Highlight() {
    int32_t button = 0;
    return nav_ && dvdnav_get_current_highlight(nav_, &button) == DVDNAV_STATUS_OK ? int(button) : 0;
  }

private:
  int PageAt(uint32_t sector) const {
    for (std::size_t i = 0; i < pages_.size(); ++i)
      if (sector >= pages_[i].first && sector <= pages_[i].second) return int(i) + 1;
    return -1;
  }
  dvdnav_t* nav_ = nullptr;
  std::vector<uint8_t> block_;
  std::vector<std::pair<uint32_t, uint32_t>> pages_;
  TWhere where_;
};

// The colour table of a menu page (0x00YYCrCb entries).
inline std::vector<uint32_t> MenuPalette(const std::string& folder, int page) {
  std::vector<uint32_t> palette;
  dvd_reader_t* dvd = DVDOpen(folder.c_str());
  if (!dvd) return palette;
  if (ifo_handle_t* vmg = ifoOpen(dvd, 0)) {
    if (vmg->pgci_ut && vmg->pgci_ut->nr_of_lus > 0) {
      pgcit_t* pgcit = vmg->pgci_ut->lu[0].pgcit;
      if (pgcit && page >= 1 && page <= pgcit->nr_of_pgci_srp)
        for (int i = 0; i < 16; ++i) palette.push_back(pgcit->pgci_srp[page - 1].pgc->palette[i]);
    }
    ifoClose(vmg);
  }
  DVDClose(dvd);
  return palette;
}

// ---- The chosen button as a player shows it ------------------------------------------------------

inline bool RunProgram(const std::string& name, const std::vector<std::string>& args) {
  TChildProcess child;
  std::string error;
  return child.Start({FindProgram(name), args}, nullptr, error) && child.Wait() == 0;
}

// A decoded subpicture: pixel values 0 to 3, and the colours and contrasts
// it shows them with when no button is chosen.
struct TSubpicture {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> pixels;
  uint8_t color[4] = {}, contrast[4] = {};
  uint8_t At(int x, int y) const {
    x -= left;
    y -= top;
    return x < 0 || y < 0 || x >= width || y >= height ? 0 : pixels[std::size_t(y) * width + x];
  }
};

// Decodes one subpicture unit (its run-length coded fields and the first
// control sequence).
inline bool DecodeSubpicture(const std::vector<uint8_t>& unit, TSubpicture& sp) {
  if (unit.size() < 4) return false;
  const std::size_t control = std::size_t(unit[2]) << 8 | unit[3];
  std::size_t fields[2] = {0, 0};
  bool area = false;
  for (std::size_t i = control + 4; i < unit.size();) {
    const uint8_t command = unit[i++];
    if (command == 0xFF) break;
    if (command <= 0x02) continue;
    if (command == 0x03 || command == 0x04) {
      if (i + 2 > unit.size()) return false;
      uint8_t* into = command == 0x03 ? sp.color : sp.contrast;
      into[3] = unit[i] >> 4, into[2] = unit[i] & 0xF, into[1] = unit[i + 1] >> 4, into[0] = unit[i + 1] & 0xF;
      i += 2;
    } else if (command == 0x05) {
      if (i + 6 > unit.size()) return false;
      const int x1 = unit[i] << 4 | unit[i + 1] >> 4, x2 = (unit[i + 1] & 0xF) << 8 | unit[i + 2];
      const int y1 = unit[i + 3] << 4 | unit[i + 4] >> 4, y2 = (unit[i + 4] & 0xF) << 8 | unit[i + 5];
      sp.left = x1, sp.top = y1, sp.width = x2 - x1 + 1, sp.height = y2 - y1 + 1;
      area = sp.width > 0 && sp.height > 0;
      i += 6;
    } else if (command == 0x06) {
      if (i + 4 > unit.size()) return false;
      fields[0] = std::size_t(unit[i]) << 8 | unit[i + 1];
      fields[1] = std::size_t(unit[i + 2]) << 8 | unit[i + 3];
      i += 4;
    } else {
      return false;
    }
  }
  if (!area) return false;
  sp.pixels.assign(std::size_t(sp.width) * sp.height, 0);
  for (int field = 0; field < 2; ++field) {
    std::size_t nibble = fields[field] * 2;
    const auto next = [&]() -> unsigned {
      const std::size_t byte = nibble / 2;
      const unsigned v = byte < unit.size() ? (nibble % 2 ? unit[byte] & 0xF : unit[byte] >> 4) : 0;
      ++nibble;
      return v;
    };
    for (int y = field; y < sp.height; y += 2) {
      int x = 0;
      while (x < sp.width) {
        // One to four nibbles: the more leading zero bits, the longer.
        unsigned v = next();
        for (unsigned limit = 0x4; v < limit && limit <= 0x40; limit <<= 2) v = v << 4 | next();
        const int run = v >> 2 ? int(v >> 2) : sp.width - x;
        for (int k = 0; k < run && x < sp.width; ++k) sp.pixels[std::size_t(y) * sp.width + x++] = v & 3;
      }
      if (nibble % 2) ++nibble;  // lines start on a byte
    }
  }
  return true;
}

// The first menu page with a button chosen: 0xRRGGBB pixels.
struct TMenuPicture {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
  int visible = 0;  // highlight pixels inside the button, opaque enough and away from black
};

inline uint32_t YCrCbToRgb(uint32_t entry) {
  const double y = (entry >> 16) & 0xFF, cr = ((entry >> 8) & 0xFF) - 128.0, cb = (entry & 0xFF) - 128.0;
  const auto c = [](double v) { return uint32_t(std::clamp(v, 0.0, 255.0)); };
  const double l = 1.164 * (y - 16);
  return c(l + 1.596 * cr) << 16 | c(l - 0.813 * cr - 0.391 * cb) << 8 | c(l + 2.018 * cb);
}

// The first menu page as read back from the disc: its first picture
// (0xRRGGBB) and its subpicture; work is a folder for ffmpeg's files.
struct TMenuFrame {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
  TSubpicture subpicture;
};

inline bool ReadMenuFrame(const std::string& folder, const std::string& work, int width, int height,
                          TMenuFrame& menu) {
  const std::string vob = folder + "/VIDEO_TS/VIDEO_TS.VOB", raw = work + "/menu.rgb", spu = work + "/menu.spu";
  // One run for both (a run of the tool costs more than the reading).
  if (!RunProgram("ffmpeg", {"-v", "error", "-i", vob, "-map", "0:v:0", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
                             "rgb24", "-s", std::to_string(width) + "x" + std::to_string(height), "-y", raw, "-map",
                             "0:s:0", "-c", "copy", "-f", "data", "-y", spu}))
    return false;
  std::ifstream rawFile(raw, std::ios::binary), spuFile(spu, std::ios::binary);
  const std::vector<uint8_t> frame((std::istreambuf_iterator<char>(rawFile)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> unit((std::istreambuf_iterator<char>(spuFile)), std::istreambuf_iterator<char>());
  if (frame.size() != std::size_t(width) * height * 3 || unit.size() < 2) return false;
  unit.resize(std::min(unit.size(), std::size_t(unit[0]) << 8 | unit[1]));
  if (!DecodeSubpicture(unit, menu.subpicture)) return false;
  menu.width = width;
  menu.height = height;
  menu.rgb.resize(std::size_t(width) * height);
  for (std::size_t i = 0; i < menu.rgb.size(); ++i)
    menu.rgb[i] = uint32_t(frame[i * 3]) << 16 | uint32_t(frame[i * 3 + 1]) << 8 | frame[i * 3 + 2];
  return true;
}

// The page with the button of `area` chosen: its highlight colours over the
// subpicture inside the area (palette: the page's colour table). Written to
// png (through ffmpeg, work its folder) when that is not empty.
inline TMenuPicture ShowChosenButton(const TMenuFrame& menu, const dvdnav_highlight_area_t& area,
                                     const std::vector<uint32_t>& palette, const std::string& work = std::string(),
                                     const std::string& png = std::string()) {
  TMenuPicture picture;
  picture.width = menu.width;
  picture.height = menu.height;
  picture.rgb = menu.rgb;
  if (palette.size() != 16) return picture;
  const TSubpicture& sp = menu.subpicture;
  for (int y = 0; y < menu.height; ++y)
    for (int x = 0; x < menu.width; ++x) {
      uint32_t& out = picture.rgb[std::size_t(y) * menu.width + x];
      const uint8_t value = sp.At(x, y);
      const bool inside = x >= area.sx && x <= area.ex && y >= area.sy && y <= area.ey;
      const unsigned color = inside ? (area.palette >> (16 + 4 * value)) & 0xF : sp.color[value];
      const unsigned contrast = inside ? (area.palette >> (4 * value)) & 0xF : sp.contrast[value];
      if (contrast == 0) continue;
      const uint32_t over = YCrCbToRgb(palette[color]);
      const double a = contrast / 15.0;
      const auto mix = [&](int shift) {
        return uint32_t(((over >> shift) & 0xFF) * a + ((out >> shift) & 0xFF) * (1 - a) + 0.5) << shift;
      };
      out = mix(16) | mix(8) | mix(0);
      if (inside && contrast >= 8 && ((palette[color] >> 16) & 0xFF) >= 80) ++picture.visible;
    }
  if (!png.empty()) {
    const std::string raw = work + "/chosen.rgb";
    {
      std::ofstream rgb(raw, std::ios::binary | std::ios::trunc);
      for (uint32_t v : picture.rgb) {
        const char bytes[3] = {char(v >> 16), char(v >> 8), char(v)};
        rgb.write(bytes, 3);
      }
    }
    RunProgram("ffmpeg", {"-v", "error", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s",
                          std::to_string(menu.width) + "x" + std::to_string(menu.height), "-i", raw, "-y", png});
  }
  return picture;
}

}  // namespace dvdtest
