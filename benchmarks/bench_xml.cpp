// Reading and writing a settings-sized XML document of about 5 MB.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "core/xml/KXxmldom.h"
#include "platform/rtl/Classes.h"

namespace {

// A catalogue-like document: nested elements, attributes, text with
// references, comments and non-ASCII text, about `bytes` long in UTF-8.
const std::string& Document() {
  // Built on the first call and kept, so the benchmarks share one text and none of them may change
  // it.
  static const std::string text = [] {
    const size_t bytes = 5 * 1024 * 1024;
    std::string xml = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Catalogue Version=\"3\">\r\n";
    // The size is checked only between groups, so the text passes 5,242,880 bytes by up to one
    // group and the closing tag.
    for (int group = 0; xml.size() < bytes; ++group) {
      xml += "  <Group name=\"Group " + std::to_string(group) + "\" kind=\"transition\">\r\n";
      xml += "    <!-- group " + std::to_string(group) + " -->\r\n";
      for (int item = 0; item < 20; ++item) {
        // Ids never repeat, as a group has 20 items and a step of 100: group 3 has 300 to 319.
        const std::string id = std::to_string(group * 100 + item);
        xml += "    <Item id=\"" + id + "\" file=\"Resource/Effects/effect" + id +
               ".png\" width=\"640\" height=\"480\" enabled=\"True\">\r\n";
        xml += "      <Caption>Effect &amp; caption " + id + " \xC3\xBC\xC3\xA9</Caption>\r\n";
        xml += "      <Hint>First line&#10;Second line &lt;" + id + "&gt;</Hint>\r\n";
        xml += "      <Empty />\r\n";
        xml += "    </Item>\r\n";
      }
      xml += "  </Group>\r\n";
    }
    xml += "</Catalogue>";
    return xml;
  }();
  return text;
}

// The document is released inside the loop, so each pass times the teardown of the tree along with
// the parse.
void BM_ParseUtf8(benchmark::State& state) {
  const std::string& xml = Document();
  for (auto _ : state) {
    IXMLDocumentPtr doc = LoadXmlFromUtf8(xml);
    benchmark::DoNotOptimize(doc.get());
    if (doc->GetParseError()->GetErrorCode() != 0) state.SkipWithError("parse failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(xml.size()));
}
BENCHMARK(BM_ParseUtf8)->Unit(benchmark::kMillisecond);

// The parse happens once before the loop; only the writing is timed.
void BM_SaveUtf8Indented(benchmark::State& state) {
  IXMLDocumentPtr doc = LoadXmlFromUtf8(Document());
  int64_t written = 0;
  for (auto _ : state) {
    // A new stream for each pass starts empty, so its size is exactly what this pass wrote.
    TMemoryStream stream;
    // 65001 is the code page number of UTF-8.
    doc->SaveToStream(stream, xofIndent, 65001);
    written += stream.Size();
  }
  state.SetBytesProcessed(written);
}
BENCHMARK(BM_SaveUtf8Indented)->Unit(benchmark::kMillisecond);

void BM_SaveFile(benchmark::State& state) {
  IXMLDocumentPtr doc = LoadXmlFromUtf8(Document());
  const UnicodeString file = u"/tmp/lumivo-bench-xml.xml";
  for (auto _ : state) SaveXmlFileUtf8(doc, file);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Document().size()));
  // Each pass writes to the same path, so one removal after the timed loop is enough.
  std::remove("/tmp/lumivo-bench-xml.xml");
}
BENCHMARK(BM_SaveFile)->Unit(benchmark::kMillisecond);

void BM_ParseUtf16String(benchmark::State& state) {
  // Drops the three bytes of the UTF-8 byte order mark and converts outside the loop, so the
  // conversion is not timed.
  const UnicodeString xml = UTF8ToString(Document().substr(3));
  for (auto _ : state) {
    IXMLDocumentPtr doc = LoadXmlFromString(xml);
    benchmark::DoNotOptimize(doc.get());
  }
  // A UTF-16 unit takes two bytes, hence the doubling.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(xml.size() * 2));
}
BENCHMARK(BM_ParseUtf16String)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
