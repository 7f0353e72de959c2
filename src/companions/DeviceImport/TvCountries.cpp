// DeviceImport.so: the countries and channel plans of the TV tuners.
#include "companions/DeviceImport/TvCountries.h"

#include <mutex>

#include "core/xml/KXxmldom.h"
#include "core/ComMgr.h"
#include "core/SettingsFile.h"
#include "core/WideFileUtils.h"

namespace deviceimport {

namespace {

// The fallback also covers text that TryTextToSettingInt refuses, whatever it may have left in
// value.
Integer IntAttribute(const IXMLNodePtr& node, const char16_t* name, Integer fallback) {
  Integer value = fallback;
  return TryTextToSettingInt(node->GetAttribute(name), value) ? value : fallback;
}

// The UTF-8 form of the text must equal a row of kAtvStandards exactly. No match gives 0, which
// makes ReadTvCountries drop the country.
Integer StandardBits(const UnicodeString& text) {
  for (const TAtvStandardRow& row : kAtvStandards)
    if (UTF8Encode(text) == row.Text) return static_cast<Integer>(row.Standard);
  return 0;
}

}  // namespace

// A bad entry is skipped alone, while a missing file, a failed load or an exception gives an empty
// table.
TTvCountries ReadTvCountries(const std::u16string& path) {
  TTvCountries table;
  if (!WideFileExists(path)) return table;
  try {
    IXMLDocumentPtr document = NewXmlDocument();
    if (!document->LoadFromFile(path)) return table;
    IXMLNodePtr root = document->GetDocumentElement();
    for (IXMLNodePtr node = root ? root->GetFirstChild() : nullptr; node; node = node->GetNextSibling()) {
      // Type 1 is an element; text and comments between the elements are passed over.
      if (node->GetNodeType() != 1) continue;
      if (node->GetNodeName() == u"Plan") {
        const Integer index = IntAttribute(node, u"Index", -1);
        // The index is the position in plans, so its limit also bounds the resize below. Numbers
        // left out of the file become empty plans.
        if (index < 0 || index > 255) continue;
        if (static_cast<size_t>(index) >= table.plans.size()) table.plans.resize(index + 1);
        TTvPlan& plan = table.plans[index];
        for (IXMLNodePtr run = node->GetFirstChild(); run; run = run->GetNextSibling()) {
          if (run->GetNodeType() != 1) continue;
          const bool cable = run->GetNodeName() == u"Cable";
          if (!cable && run->GetNodeName() != u"Broadcast") continue;
          const Integer first = IntAttribute(run, u"First", 0), kHz = IntAttribute(run, u"KHz", 0);
          const Integer step = IntAttribute(run, u"Step", 0), count = IntAttribute(run, u"Count", 0);
          // A missing KHz or Count reads as 0 and drops the run; a missing Step leaves all its
          // channels on one frequency.
          if (kHz <= 0 || step < 0 || count <= 0 || count > 200) continue;
          // First 2, KHz 55250, Step 6000 and Count 3 give channels 2, 3 and 4 at 55250, 61250 and
          // 67250 kHz.
          for (Integer i = 0; i < count; ++i) (cable ? plan.cable : plan.broadcast).push_back({first + i, kHz + i * step});
        }
      } else if (node->GetNodeName() == u"Country") {
        TTvCountry country;
        country.code = node->GetAttribute(u"Code");
        country.name = node->GetAttribute(u"Name");
        country.callingCode = IntAttribute(node, u"CallingCode", 0);
        country.standard = StandardBits(node->GetAttribute(u"Standard"));
        country.plan = IntAttribute(node, u"Plan", -1);
        // Whether the plan exists is checked after the loop, since a country may stand before its
        // plan in the file.
        if (!country.name.empty() && country.standard != 0 && country.plan >= 0)
          table.countries.push_back(std::move(country));
      }
    }
    // A country whose plan is not in the file is left out.
    std::erase_if(table.countries,
                  [&](const TTvCountry& c) { return static_cast<size_t>(c.plan) >= table.plans.size(); });
  } catch (...) {
    // What was read before the exception is dropped too, so no half table is used.
    table = {};
  }
  return table;
}

const TTvCountries& TvCountries() {
  // The static is filled on the first call and const afterwards, which keeps pointers into its
  // texts valid.
  static const TTvCountries table = ReadTvCountries(ComMgrProgramFolder() + u"Resource/Capture/Countries.xml");
  return table;
}

// Code and Name point into the shared table and are not copied. On false the record is left
// untouched.
bool CountryRecord(Integer index, ATV_COUNTRY_STANDARD& record) {
  const auto& countries = TvCountries().countries;
  if (index < 0 || static_cast<size_t>(index) >= countries.size()) return false;
  const TTvCountry& country = countries[index];
  record.Index = index;
  record.Standard = country.standard;
  record.CountryCode = country.callingCode;
  record.ChannelPlan = country.plan;
  record.Code = country.code.c_str();
  record.Name = country.name.c_str();
  return true;
}

// The caller gets a copy of its own; an unknown plan gives an empty list.
std::vector<TTvChannel> PlanChannels(Integer plan, Integer source) {
  const auto& plans = TvCountries().plans;
  if (plan < 0 || static_cast<size_t>(plan) >= plans.size()) return {};
  return source == atvSourceCable ? plans[plan].cable : plans[plan].broadcast;
}

}  // namespace deviceimport
