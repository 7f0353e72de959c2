#pragma once
// Photo-like JPEGs for the benchmarks that need many real photos: smooth
// light with a checker texture and a little noise, each picture its own,
// written with libjpeg-turbo (the benchmark links it).
#include <turbojpeg.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace benchphotos {

// Writes count pictures of w x h as folder/IMG_nnnn.jpg and appends their
// paths to out; ends the process with a message when one cannot be written.
inline void MakePhotos(int count, int w, int h, const std::string& folder, std::vector<std::string>& out) {
  std::filesystem::create_directories(folder);
  std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
  tjhandle handle = tjInitCompress();
  for (int i = 0; i < count; ++i) {
    std::uint32_t s = 0x9E3779B9u * static_cast<std::uint32_t>(i + 1);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        const int noise = static_cast<int>(s & 15) - 8;
        unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
        p[0] = static_cast<unsigned char>((x * 255 / w + i * 37 + noise) & 0xFF);
        p[1] = static_cast<unsigned char>((y * 255 / h + ((x / 64 + y / 64) % 2) * 30 + noise) & 0xFF);
        p[2] = static_cast<unsigned char>(((x + y) * 128 / (w + h) + 64 + noise) & 0xFF);
      }
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    tjCompress2(handle, rgb.data(), w, 0, h, TJPF_RGB, &jpeg, &size, TJSAMP_420, 88, 0);
    char name[32];
    std::snprintf(name, sizeof name, "/IMG_%04d.jpg", i);
    const std::string path = folder + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(jpeg, 1, size, f) != size) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      std::exit(1);
    }
    std::fclose(f);
    tjFree(jpeg);
    out.push_back(path);
  }
  tjDestroy(handle);
}

}  // namespace benchphotos
