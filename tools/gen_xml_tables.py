#!/usr/bin/env python3
"""Writes src/core/xml/XMLLookupTables.cpp.

The XML parser classifies every UTF-16 code unit with one byte of class bits
(the character classes of XML 1.0, Appendix B). The table is stored as runs of
(class byte, run length) over the codes 0 to 0xFFFD and expanded when the
program is compiled. This script computes the runs from the class ranges
below, so the ranges are the single source of truth.

Usage: tools/gen_xml_tables.py [output file]
"""
import os
import re
import sys

BASE_CHAR = """
[#x0041-#x005A] [#x0061-#x007A] [#x00C0-#x00D6] [#x00D8-#x00F6] [#x00F8-#x00FF]
[#x0100-#x0131] [#x0134-#x013E] [#x0141-#x0148] [#x014A-#x017E] [#x0180-#x01C3]
[#x01CD-#x01F0] [#x01F4-#x01F5] [#x01FA-#x0217] [#x0250-#x02A8] [#x02BB-#x02C1]
#x0386 [#x0388-#x038A] #x038C [#x038E-#x03A1] [#x03A3-#x03CE] [#x03D0-#x03D6]
#x03DA #x03DC #x03DE #x03E0 [#x03E2-#x03F3] [#x0401-#x040C] [#x040E-#x044F]
[#x0451-#x045C] [#x045E-#x0481] [#x0490-#x04C4] [#x04C7-#x04C8] [#x04CB-#x04CC]
[#x04D0-#x04EB] [#x04EE-#x04F5] [#x04F8-#x04F9] [#x0531-#x0556] #x0559
[#x0561-#x0586] [#x05D0-#x05EA] [#x05F0-#x05F2] [#x0621-#x063A] [#x0641-#x064A]
[#x0671-#x06B7] [#x06BA-#x06BE] [#x06C0-#x06CE] [#x06D0-#x06D3] #x06D5
[#x06E5-#x06E6] [#x0905-#x0939] #x093D [#x0958-#x0961] [#x0985-#x098C]
[#x098F-#x0990] [#x0993-#x09A8] [#x09AA-#x09B0] #x09B2 [#x09B6-#x09B9]
[#x09DC-#x09DD] [#x09DF-#x09E1] [#x09F0-#x09F1] [#x0A05-#x0A0A] [#x0A0F-#x0A10]
[#x0A13-#x0A28] [#x0A2A-#x0A30] [#x0A32-#x0A33] [#x0A35-#x0A36] [#x0A38-#x0A39]
[#x0A59-#x0A5C] #x0A5E [#x0A72-#x0A74] [#x0A85-#x0A8B] #x0A8D [#x0A8F-#x0A91]
[#x0A93-#x0AA8] [#x0AAA-#x0AB0] [#x0AB2-#x0AB3] [#x0AB5-#x0AB9] #x0ABD #x0AE0
[#x0B05-#x0B0C] [#x0B0F-#x0B10] [#x0B13-#x0B28] [#x0B2A-#x0B30] [#x0B32-#x0B33]
[#x0B36-#x0B39] #x0B3D [#x0B5C-#x0B5D] [#x0B5F-#x0B61] [#x0B85-#x0B8A]
[#x0B8E-#x0B90] [#x0B92-#x0B95] [#x0B99-#x0B9A] #x0B9C [#x0B9E-#x0B9F]
[#x0BA3-#x0BA4] [#x0BA8-#x0BAA] [#x0BAE-#x0BB5] [#x0BB7-#x0BB9] [#x0C05-#x0C0C]
[#x0C0E-#x0C10] [#x0C12-#x0C28] [#x0C2A-#x0C33] [#x0C35-#x0C39] [#x0C60-#x0C61]
[#x0C85-#x0C8C] [#x0C8E-#x0C90] [#x0C92-#x0CA8] [#x0CAA-#x0CB3] [#x0CB5-#x0CB9]
#x0CDE [#x0CE0-#x0CE1] [#x0D05-#x0D0C] [#x0D0E-#x0D10] [#x0D12-#x0D28]
[#x0D2A-#x0D39] [#x0D60-#x0D61] [#x0E01-#x0E2E] #x0E30 [#x0E32-#x0E33]
[#x0E40-#x0E45] [#x0E81-#x0E82] #x0E84 [#x0E87-#x0E88] #x0E8A #x0E8D
[#x0E94-#x0E97] [#x0E99-#x0E9F] [#x0EA1-#x0EA3] #x0EA5 #x0EA7 [#x0EAA-#x0EAB]
[#x0EAD-#x0EAE] #x0EB0 [#x0EB2-#x0EB3] #x0EBD [#x0EC0-#x0EC4] [#x0F40-#x0F47]
[#x0F49-#x0F69] [#x10A0-#x10C5] [#x10D0-#x10F6] #x1100 [#x1102-#x1103]
[#x1105-#x1107] #x1109 [#x110B-#x110C] [#x110E-#x1112] #x113C #x113E #x1140
#x114C #x114E #x1150 [#x1154-#x1155] #x1159 [#x115F-#x1161] #x1163 #x1165
#x1167 #x1169 [#x116D-#x116E] [#x1172-#x1173] #x1175 #x119E #x11A8 #x11AB
[#x11AE-#x11AF] [#x11B7-#x11B8] #x11BA [#x11BC-#x11C2] #x11EB #x11F0 #x11F9
[#x1E00-#x1E9B] [#x1EA0-#x1EF9] [#x1F00-#x1F15] [#x1F18-#x1F1D] [#x1F20-#x1F45]
[#x1F48-#x1F4D] [#x1F50-#x1F57] #x1F59 #x1F5B #x1F5D [#x1F5F-#x1F7D]
[#x1F80-#x1FB4] [#x1FB6-#x1FBC] #x1FBE [#x1FC2-#x1FC4] [#x1FC6-#x1FCC]
[#x1FD0-#x1FD3] [#x1FD6-#x1FDB] [#x1FE0-#x1FEC] [#x1FF2-#x1FF4] [#x1FF6-#x1FFC]
#x2126 [#x212A-#x212B] #x212E [#x2180-#x2182] [#x3041-#x3094] [#x30A1-#x30FA]
[#x3105-#x312C] [#xAC00-#xD7A3]
"""

IDEOGRAPHIC = "[#x4E00-#x9FA5] #x3007 [#x3021-#x3029]"

COMBINING_CHAR = """
[#x0300-#x0345] [#x0360-#x0361] [#x0483-#x0486] [#x0591-#x05A1] [#x05A3-#x05B9]
[#x05BB-#x05BD] #x05BF [#x05C1-#x05C2] #x05C4 [#x064B-#x0652] #x0670
[#x06D6-#x06DC] [#x06DD-#x06DF] [#x06E0-#x06E4] [#x06E7-#x06E8] [#x06EA-#x06ED]
[#x0901-#x0903] #x093C [#x093E-#x094C] #x094D [#x0951-#x0954] [#x0962-#x0963]
[#x0981-#x0983] #x09BC #x09BE #x09BF [#x09C0-#x09C4] [#x09C7-#x09C8]
[#x09CB-#x09CD] #x09D7 [#x09E2-#x09E3] #x0A02 #x0A3C #x0A3E #x0A3F
[#x0A40-#x0A42] [#x0A47-#x0A48] [#x0A4B-#x0A4D] [#x0A70-#x0A71] [#x0A81-#x0A83]
#x0ABC [#x0ABE-#x0AC5] [#x0AC7-#x0AC9] [#x0ACB-#x0ACD] [#x0B01-#x0B03] #x0B3C
[#x0B3E-#x0B43] [#x0B47-#x0B48] [#x0B4B-#x0B4D] [#x0B56-#x0B57] [#x0B82-#x0B83]
[#x0BBE-#x0BC2] [#x0BC6-#x0BC8] [#x0BCA-#x0BCD] #x0BD7 [#x0C01-#x0C03]
[#x0C3E-#x0C44] [#x0C46-#x0C48] [#x0C4A-#x0C4D] [#x0C55-#x0C56] [#x0C82-#x0C83]
[#x0CBE-#x0CC4] [#x0CC6-#x0CC8] [#x0CCA-#x0CCD] [#x0CD5-#x0CD6] [#x0D02-#x0D03]
[#x0D3E-#x0D43] [#x0D46-#x0D48] [#x0D4A-#x0D4D] #x0D57 #x0E31 [#x0E34-#x0E3A]
[#x0E47-#x0E4E] #x0EB1 [#x0EB4-#x0EB9] [#x0EBB-#x0EBC] [#x0EC8-#x0ECD]
[#x0F18-#x0F19] #x0F35 #x0F37 #x0F39 #x0F3E #x0F3F [#x0F71-#x0F84]
[#x0F86-#x0F8B] [#x0F90-#x0F95] #x0F97 [#x0F99-#x0FAD] [#x0FB1-#x0FB7] #x0FB9
[#x20D0-#x20DC] #x20E1 [#x302A-#x302F] #x3099 #x309A
"""

DIGIT = """
[#x0030-#x0039] [#x0660-#x0669] [#x06F0-#x06F9] [#x0966-#x096F] [#x09E6-#x09EF]
[#x0A66-#x0A6F] [#x0AE6-#x0AEF] [#x0B66-#x0B6F] [#x0BE7-#x0BEF] [#x0C66-#x0C6F]
[#x0CE6-#x0CEF] [#x0D66-#x0D6F] [#x0E50-#x0E59] [#x0ED0-#x0ED9] [#x0F20-#x0F29]
"""

EXTENDER = """
#x00B7 #x02D0 #x02D1 #x0387 #x0640 #x0E46 #x0EC6 #x3005 [#x3031-#x3035]
[#x309D-#x309E] [#x30FC-#x30FE]
"""

CHAR = "#x0009 #x000A #x000D [#x0020-#xD7FF] [#xE000-#xFFFD]"

# Class bits, one byte per code unit.
BASE_CHAR_BIT = 0x01
COMBINING_CHAR_BIT = 0x02
DIGIT_BIT = 0x04
IDEOGRAPHIC_BIT = 0x08
LETTER_BIT = 0x10
EXTENDER_BIT = 0x20
CHAR_BIT = 0x40
NAME_CHAR_BIT = 0x80

LAST_CODE = 0xFFFD  # 0xFFFE and 0xFFFF have no class
EXPECTED_RUNS = 613


def parse_ranges(text):
    ranges = []
    for token in text.split():
        m = re.fullmatch(r"\[#x([0-9A-F]{4})-#x([0-9A-F]{4})\]", token)
        if m:
            lo, hi = int(m.group(1), 16), int(m.group(2), 16)
        else:
            m = re.fullmatch(r"#x([0-9A-F]{4})", token)
            if not m:
                raise SystemExit("bad range token: " + token)
            lo = hi = int(m.group(1), 16)
        if lo > hi:
            raise SystemExit("reversed range: " + token)
        ranges.append((lo, hi))
    return ranges


def mark(table, text, bit):
    for lo, hi in parse_ranges(text):
        for code in range(lo, hi + 1):
            table[code] |= bit


def build_table():
    table = [0] * (LAST_CODE + 1)
    mark(table, BASE_CHAR, BASE_CHAR_BIT | LETTER_BIT)
    mark(table, IDEOGRAPHIC, IDEOGRAPHIC_BIT | LETTER_BIT)
    mark(table, COMBINING_CHAR, COMBINING_CHAR_BIT)
    mark(table, DIGIT, DIGIT_BIT)
    mark(table, EXTENDER, EXTENDER_BIT)
    mark(table, CHAR, CHAR_BIT)
    name_bits = LETTER_BIT | DIGIT_BIT | COMBINING_CHAR_BIT | EXTENDER_BIT
    for code in range(len(table)):
        if table[code] & name_bits or chr(code) in ".-_:":
            table[code] |= NAME_CHAR_BIT
    return table


def build_runs(table):
    runs = []
    for value in table:
        if runs and runs[-1][0] == value and runs[-1][1] < 0x7FFF:
            runs[-1][1] += 1
        else:
            runs.append([value, 1])
    return runs


HEADER = """\
// Generated by tools/gen_xml_tables.py from the character classes of XML 1.0
// (Appendix B). Do not edit: change the generator and run it again.
#include "core/xml/XMLLookupTables.h"

#include <array>

namespace {{

constexpr TXmlCharClassRun kRuns[XmlCharClassRunCount] = {{
{runs}
}};

}}  // namespace

constexpr std::array<Byte, 0x10000> InitXmlCharClassTable() {{
  std::array<Byte, 0x10000> table{{}};
  int code = 0;
  for (const TXmlCharClassRun& run : kRuns) {{
    for (int i = 0; i < run.Length; ++i) table[static_cast<size_t>(code++)] = run.Class;
  }}
  return table;
}}

// Built while the program is compiled, so no code that runs before the
// table is filled can see it empty.
constinit const std::array<Byte, 0x10000> XmlCharClassTable = InitXmlCharClassTable();

const TXmlCharClassRun* XmlCharClassRuns() {{ return kRuns; }}
"""


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_out = os.path.join(here, "..", "src", "Common", "VCLComponents", "KXControls",
                               "XMLLookupTables.cpp")
    out = sys.argv[1] if len(sys.argv) > 1 else default_out
    runs = build_runs(build_table())
    if len(runs) != EXPECTED_RUNS:
        raise SystemExit("expected %d runs, computed %d" % (EXPECTED_RUNS, len(runs)))
    lines = []
    per_line = 6
    for i in range(0, len(runs), per_line):
        chunk = runs[i:i + per_line]
        lines.append("    " + " ".join("{0x%02X, %d}," % (c, n) for c, n in chunk))
    with open(out, "w", newline="\n") as f:
        f.write(HEADER.format(runs="\n".join(lines)))
    print("wrote %s (%d runs)" % (os.path.normpath(out), len(runs)))


if __name__ == "__main__":
    main()
