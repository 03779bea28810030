// The command framework: the radiation, planes, the crystal of --cell and the
// three output formats.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include <nlohmann/json.hpp>

#include "commands/options.h"
#include "commands/table.h"

namespace xtalyx {
namespace {

TEST(ResolveRadiation, LinesEnergiesAndWavelengths) {
    RadiationOptions energy;
    energy.energy = "8keV:10keV:1keV,8048eV";
    const auto e = resolveRadiation(energy);
    ASSERT_TRUE(e.ok());
    ASSERT_EQ(e->size(), 4u);
    EXPECT_EQ(e->at(1).energy, 9000);
    EXPECT_EQ(e->at(3).energy, 8048);
    EXPECT_DOUBLE_EQ(e->at(0).wavelength, 12398.419843320026 / 8000); // CODATA 2018 hc

    RadiationOptions lines;
    lines.line = "cu-kalfa1, Mo-Kalfa1";
    const auto l = resolveRadiation(lines);
    ASSERT_TRUE(l.ok());
    ASSERT_EQ(l->size(), 2u);
    EXPECT_EQ(l->at(0).wavelength, 1.540562);
    EXPECT_EQ(l->at(1).wavelength, 0.7093);

    RadiationOptions wavelength;
    wavelength.wavelength = "1.5A";
    EXPECT_EQ(resolveRadiation(wavelength)->front().wavelength, 1.5);

    const struct {
        RadiationOptions options;
        const char* message;
    } bad[] = {
        {{"", "", "8048", {}}, "--energy '8048' has no unit"},
        {{"", "", "8keV:7keV:1keV", {}}, "start not above stop"},
        {{"", "-1", "", {}}, "--wavelength '-1': expected a positive wavelength"},
        {{"Cu-Kalfa7", "", "", {}}, "--line 'Cu-Kalfa7' (did you mean"},
        {{}, "no radiation given"},
    };
    for (const auto& c : bad) {
        const auto r = resolveRadiation(c.options);
        ASSERT_FALSE(r.ok()) << c.message;
        EXPECT_EQ(r.error().status, STATUS_USAGE);
        EXPECT_NE(r.error().message.find(c.message), std::string::npos) << r.error().message;
    }
}

TEST(ParsePlane, CompactListedAndMillerBravais) {
    const struct {
        const char* text;
        CrystalSystem system;
        Miller expected;
    } good[] = {
        {"111", CrystalSystem::Cubic, {1, 1, 1}},
        {"1-10", CrystalSystem::Cubic, {1, -1, 0}},
        {"1,-1,0", CrystalSystem::Cubic, {1, -1, 0}},
        {"12 0 -3", CrystalSystem::Cubic, {12, 0, -3}},
        {"11-20", CrystalSystem::Hexagonal, {1, 1, 0}},
        {"1,0,-1,1", CrystalSystem::Hexagonal, {1, 0, 1}},
    };
    for (const auto& c : good) {
        const auto m = parsePlane(c.text, c.system);
        ASSERT_TRUE(m.ok()) << c.text;
        EXPECT_EQ(m->h, c.expected.h) << c.text;
        EXPECT_EQ(m->k, c.expected.k) << c.text;
        EXPECT_EQ(m->l, c.expected.l) << c.text;
    }
    for (const char* text : {"000", "1,1", "1,1,x", "11-20", "1,1,-1,0", "3000000000,0,0"}) {
        const CrystalSystem system =
            std::string(text) == "1,1,-1,0" ? CrystalSystem::Hexagonal : CrystalSystem::Cubic;
        EXPECT_FALSE(parsePlane(text, system).ok()) << text;
    }
}

TEST(ResolveCrystal, CellOfEverySystemAndItsErrors) {
    CrystalOptions o;
    o.cell = "4.9134,5.4052";
    o.system = "hexagonal";
    const auto quartz = resolveCrystal(o, CommandContext{});
    ASSERT_TRUE(quartz.ok());
    EXPECT_EQ(quartz->cell.parameters.gamma, 120);
    EXPECT_EQ(quartz->cell.parameters.c, 5.4052);
    EXPECT_TRUE(quartz->content.empty());

    const struct {
        const char* cell;
        const char* system;
        const char* message;
    } bad[] = {
        {"5.4309,5", "cubic", "expected 1 number (a) for a cubic cell"},
        {"5,5,5,100,100,170", "triclinic", "these cell angles make no cell"},
        {"0", "cubic", "cell lengths must lie between 0.001 and 10000 A"},
        {"5", "hex", "--system 'hex'"},
    };
    for (const auto& c : bad) {
        CrystalOptions b;
        b.cell = c.cell;
        b.system = c.system;
        const auto r = resolveCrystal(b, CommandContext{});
        ASSERT_FALSE(r.ok()) << c.cell;
        EXPECT_EQ(r.error().status, STATUS_USAGE);
        EXPECT_NE(r.error().message.find(c.message), std::string::npos) << r.error().message;
    }
    CrystalOptions two;
    two.cell = "5";
    two.crystal = "Si";
    EXPECT_FALSE(resolveCrystal(two, CommandContext{}).ok());
}

TEST(RenderTable, TableCsvAndJson) {
    ResultTable t;
    t.columns = {{"d_A", "d", "A", 4}, {"m", "m", "", 0}, {"note", "note", "", 0, true}};
    t.rows = {{3.1355321, 8LL, std::string("a, \"b\"")}, {Value(), 6LL, Value()}};
    EXPECT_EQ(renderTable(t, OutputFormat::Table), "    d  m  note\n"
                                                   "    A\n"
                                                   "3.136  8  a, \"b\"\n"
                                                   "    -  6\n");
    // CSV: the shortest text that reads back to the same double, texts quoted
    // as RFC 4180 asks.
    EXPECT_EQ(renderTable(t, OutputFormat::Csv), "d_A,m,note\n"
                                                 "3.1355321,8,\"a, \"\"b\"\"\"\n"
                                                 ",6,\n");
    EXPECT_EQ(renderTable(t, OutputFormat::Json), "[\n"
                                                  "  {\n"
                                                  "    \"d_A\": 3.1355321,\n"
                                                  "    \"m\": 8,\n"
                                                  "    \"note\": \"a, \\\"b\\\"\"\n"
                                                  "  },\n"
                                                  "  {\n"
                                                  "    \"d_A\": null,\n"
                                                  "    \"m\": 6,\n"
                                                  "    \"note\": null\n"
                                                  "  }\n"
                                                  "]\n");
    OutputFormat f{};
    EXPECT_FALSE(outputFormatFromName("xml", f));
    EXPECT_EQ(resolveFormat(FormatOptions{"xml", "", false}).error().message,
              "--format 'xml': expected table, csv or json");
}

// A table shows its narrow columns unless --wide; --columns chooses in every
// format; a name the table lacks is refused with the names it has.
TEST(RenderTable, ColumnsShown) {
    ResultTable t;
    t.columns = {{"d_A", "d", "A", 4}, {"m", "m", "", 0}, {"F2", "F2", "", 3}};
    t.rows = {{3.1355321, 8LL, 12.5}};
    t.narrow = {"F2", "d_A", "absent_here"};
    const struct {
        FormatOptions options;
        std::string text;
    } cases[] = {
        {{"table", "", false}, "    d    F2\n    A\n3.136  12.5\n"},
        {{"table", "", true}, "    d  m    F2\n    A\n3.136  8  12.5\n"},
        {{"csv", "", false}, "d_A,m,F2\n3.1355321,8,12.5\n"},
        {{"csv", "F2, m", false}, "F2,m\n12.5,8\n"},
        {{"table", "m", false}, "m\n\n8\n"},
    };
    for (const auto& c : cases) {
        const Outcome<TableFormat, Failure> format = resolveFormat(c.options);
        ASSERT_TRUE(format.ok()) << c.options.columns;
        const CommandResult text = renderTable(t, *format);
        ASSERT_TRUE(text.ok()) << c.options.columns;
        EXPECT_EQ(*text, c.text) << c.options.format << " " << c.options.columns;
    }
    const CommandResult unknown = renderTable(t, *resolveFormat(FormatOptions{"csv", "d", false}));
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error().message,
              "--columns: 'd' is no column here (did you mean m?): expected some of d_A, m, F2");
    for (const FormatOptions& wrong :
         {FormatOptions{"csv", "d_A,,m", false}, FormatOptions{"table", "d_A", true}}) {
        EXPECT_EQ(resolveFormat(wrong).error().status, STATUS_USAGE) << wrong.columns;
    }
}

// Rows made as they are written are the rows a table holds, in every format
// and choice of columns: the notes every row has said once below an aligned
// table, an empty note column dropped, and beyond the cells an aligned table
// holds as texts (its rows then made twice, for the widths and for the text).
TEST(RenderTable, MadeRowsAsHeldRows) {
    for (const std::size_t count : {3, 1, 70001}) {
        for (const bool notes : {true, false}) {
            ResultTable held;
            held.columns = {{"x", "x", "", 5}, {"n", "n", "", 0}, {"note", "note", "", 0, true}};
            held.narrow = {"x", "note"};
            const auto rowOf = [notes](std::size_t i) {
                const Value note = !notes       ? Value()
                                   : i % 2 == 0 ? Value(std::string("shared; even"))
                                                : Value(std::string("shared"));
                return std::vector<Value>{1.0 / static_cast<double>(i + 1),
                                          static_cast<long long>(i), note};
            };
            for (std::size_t i = 0; i < count; ++i) {
                held.rows.push_back(rowOf(i));
            }
            ResultTable made = held;
            made.rows.clear();
            made.source.count = count;
            made.source.fill = [&rowOf](std::size_t i, std::vector<Value>& row) { row = rowOf(i); };
            for (const FormatOptions& options :
                 {FormatOptions{"table", "", false}, FormatOptions{"table", "", true},
                  FormatOptions{"table", "note, n", false}, FormatOptions{"csv", "", false},
                  FormatOptions{"json", "", false}}) {
                const TableFormat format = *resolveFormat(options);
                const CommandResult a = renderTable(held, format), b = renderTable(made, format);
                ASSERT_TRUE(a.ok() && b.ok());
                EXPECT_EQ(*b, *a) << count << " rows, " << options.format << " " << options.columns
                                  << (options.wide ? " wide" : "");
            }
        }
    }
    ResultTable three;
    three.columns = {{"n", "n", "", 0}, {"note", "note", "", 0, true}};
    three.source.count = 3;
    three.source.fill = [](std::size_t i, std::vector<Value>& row) {
        row = {static_cast<long long>(i), std::string(i == 1 ? "shared; one" : "shared")};
    };
    EXPECT_EQ(*renderTable(three, *resolveFormat(FormatOptions{"table", "", false})),
              "n  note\n\n0\n1  one\n2\nnote: shared\n");
}

// The three formats against the libraries that define them, for values of
// every size and kind: the table's digits as printf's %.*g, CSV as
// std::to_chars (fixed from 1e-4 to 1e15, else scientific), JSON as
// nlohmann's dump of the same rows.
TEST(RenderTable, EveryValueAsPrintfToCharsAndNlohmannWriteIt) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<int> exponent(-320, 308), digits(1, 17);
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1e-4,
                                  9.999999999999999e-5,
                                  1e15,
                                  9.999999999999998e14,
                                  1e16,
                                  123456789012345.67,
                                  0.30000000000000004,
                                  8000,
                                  1.00000001,
                                  100000001.5,
                                  1.0000000000000002,
                                  12345678.000000002,
                                  10000000000000002.0,
                                  1.2000000000000002e-7,
                                  1.5e-61,
                                  std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN()};
    for (int i = 0; i < 20000; ++i) {
        values.push_back(mantissa(random) *
                         std::pow(10.0, exponent(random) / (i % 4 == 0 ? 1 : 20)));
    }
    ResultTable t;
    t.columns = {{"x", "x", "", 6}, {"n", "n", "", 0}, {"note", "note", "", 0, true}};
    const std::string texts[] = {"plain",          "a,b",           "quote \" and \\ slash",
                                 "line\nend",      "tab\there",     "\x01control",
                                 "\xce\xb8 theta", "bad \xff byte", ""};
    for (size_t i = 0; i < values.size(); ++i) {
        t.rows.push_back({values[i], static_cast<long long>(i) * (i % 2 ? -977 : 1013),
                          i % 3 == 0 ? Value(texts[i % 9]) : Value()});
    }
    const std::string csv = renderTable(t, OutputFormat::Csv);
    // Each number's text as the reference writes it, row by row.
    std::string expectedCsv = "x,n,note\n";
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const std::vector<Value>& row : t.rows) {
        const double x = std::get<double>(row[0]);
        char text[400];
        const double size = std::fabs(x);
        const auto form = (size >= 1e-4 && size < 1e15) || size == 0
                              ? std::chars_format::fixed
                              : std::chars_format::scientific;
        // A number that is infinite or none is an empty field (null in JSON, - in a table).
        if (std::isfinite(x)) {
            expectedCsv += std::string(text, std::to_chars(text, text + sizeof text, x, form).ptr);
        }
        expectedCsv += "," + std::to_string(std::get<long long>(row[1])) + ",";
        const std::string* note = std::get_if<std::string>(&row[2]);
        if (note != nullptr) {
            const bool quote = note->find_first_of(",\"\n") != std::string::npos;
            std::string field;
            for (char c : *note) {
                field += c == '"' ? std::string("\"\"") : std::string(1, c);
            }
            expectedCsv += quote ? "\"" + field + "\"" : field;
        }
        expectedCsv += "\n";
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        object["x"] = x;
        object["n"] = std::get<long long>(row[1]);
        object["note"] = note != nullptr ? nlohmann::ordered_json(*note) : nullptr;
        rows.push_back(object);
    }
    EXPECT_EQ(csv, expectedCsv);
    EXPECT_EQ(renderTable(t, OutputFormat::Json),
              rows.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
    // The table: printf's texts at each column's digits, right-aligned.
    for (int d : {1, 3, 6, 7, 12, 17}) {
        ResultTable one;
        one.columns = {{"x", "x", "", d}};
        std::string expected = "x\n";
        for (double x : values) {
            one.rows.push_back({x});
        }
        const std::string got = renderTable(one, OutputFormat::Table);
        std::vector<std::string> texts;
        size_t widest = 1;
        for (double x : values) {
            char text[64];
            std::snprintf(text, sizeof text, "%.*g", d, x);
            texts.emplace_back(std::isfinite(x) ? text : "-");
            widest = std::max(widest, texts.back().size());
        }
        expected = std::string(widest - 1, ' ') + "x\n\n";
        for (const std::string& text : texts) {
            expected += std::string(widest - text.size(), ' ') + text + "\n";
        }
        EXPECT_EQ(got, expected) << d << " digits";
    }
}

} // namespace
} // namespace xtalyx
