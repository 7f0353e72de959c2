#pragma once
// Inside DeviceImport.so: the countries and channel plans of the TV tuners,
// read once from the program's Resource/Capture/Countries.xml and kept for
// the module's life (the texts handed out in country records stay valid).
#include <string>
#include <vector>

#include "companions/include/DeviceImport_TLB.h"

namespace deviceimport {

struct TTvCountry {
  std::u16string code;
  std::u16string name;
  Integer callingCode = 0;
  Integer standard = 0;  // V4L2 bits
  Integer plan = 0;
};

struct TTvChannel {
  Integer number = 0;
  Integer kHz = 0;
};

struct TTvPlan {
  std::vector<TTvChannel> broadcast;
  std::vector<TTvChannel> cable;
};

struct TTvCountries {
  std::vector<TTvCountry> countries;
  std::vector<TTvPlan> plans;
};

// The table of the program's folder (empty when the file is missing).
const TTvCountries& TvCountries();
// The table of a countries file (for tests of the reader).
TTvCountries ReadTvCountries(const std::u16string& path);
// The country's record; false for an index outside the table.
bool CountryRecord(Integer index, ATV_COUNTRY_STANDARD& record);
// The channels a scan tries for a plan and source (6 cable, else broadcast).
std::vector<TTvChannel> PlanChannels(Integer plan, Integer source);

}  // namespace deviceimport
