#pragma once
// A player for the DVD folders the tests make (libdvdnav): it plays until it
// is somewhere new (a title, or a menu page showing its buttons) and presses
// buttons there; and the colour table of a menu page (libdvdread). One
// player per thread; each opens its folder of its own.
#include <dvdnav/dvdnav.h>
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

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
        palette.assign(pgcit->pgci_srp[page - 1].pgc->palette, pgcit->pgci_srp[page - 1].pgc->palette + 16);
    }
    ifoClose(vmg);
  }
  DVDClose(dvd);
  return palette;
}

}  // namespace dvdtest
