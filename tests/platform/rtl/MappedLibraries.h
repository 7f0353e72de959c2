#pragma once
// Whether a shared library whose file name contains `name` is mapped into
// this process: for the tests that a library opened on first use is not
// mapped before.
#include <link.h>

#include <string>

inline bool LibraryMapped(const std::string& name) {
  struct Search {
    std::string name;
    bool found = false;
  } search{name};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        if (info->dlpi_name && std::string(info->dlpi_name).find(s->name) != std::string::npos) s->found = true;
        return 0;
      },
      &search);
  return search.found;
}
