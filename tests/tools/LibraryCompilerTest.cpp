/*
 * Compiles whole library folders into package files and checks them from the outside: file names,
 * PNG sizes, atlas XML and symbol data. The tests that expect success share one compiled copy of
 * the Fixture library through fixture() and only read it. The fault test writes a small library
 * into a temporary folder for each case and looks for a fragment of the message. symbolData()
 * turns the compiled files back into JSON, so those checks see what the package really holds.
 */
#include "tools/assetc/LibraryCompiler.h"

#include "support/TempFolder.h"
#include "tools/assetc/CompileError.h"

#include <gtest/gtest.h>
#include <regex>
#include <set>

using assetc::CompileOptions;
using assetc::LibraryCompiler;
using assetc::PackageFiles;
using nlohmann::json;

namespace {

const std::filesystem::path kFixtures = ASSETC_FIXTURES;

// The three members are the library's source folder, the kit folder and the icon folder. The fault
// test passes its own source but keeps the same kit and icons.
CompileOptions fixtureOptions(const std::filesystem::path& source) {
    return {source, kFixtures / "kit", ASSETC_ICON_DIR};
}

// The Fixture library, compiled once for all the tests that only read it.
const PackageFiles& fixture() {
    // Compiled on the first call and kept for the rest of the run. If the compile throws, the
    // static stays uninitialised and the next caller tries again, so each test that needs it fails
    // by itself.
    static const PackageFiles files =
        LibraryCompiler(fixtureOptions(kFixtures / "libraries" / "Fixture")).compile();
    return files;
}

std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Width and height from a PNG's header.
std::pair<int, int> pngSize(const std::vector<std::uint8_t>& png) {
    // PNG stores its numbers with the highest byte first: the bytes 0, 0, 2, 90 give 2 × 256 + 90
    // = 602.
    const auto word = [&](std::size_t at) {
        return png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
    };
    // The 8-byte signature and the length and type of the first chunk, 4 bytes each, come before
    // the width at 16; the height follows at 20.
    return {word(16), word(20)};
}

// Field 9 of a record is the instance name. Unnamed children all fall together into one empty
// string, so the set tells which names occur but not how many children there are.
std::set<std::string> instanceNames(const json& records) {
    std::set<std::string> out;
    for (const json& r : records)
        out.insert(r[9].get<std::string>());
    return out;
}

} // namespace

TEST(LibraryCompilerTest, FixtureHasEveryFileOfTheFormat) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : fixture())
        names.push_back(name);
    // The whole list is compared, so an additional file fails the test just as an absent one does.
    EXPECT_EQ(names, (std::vector<std::string>{"Fixture.bytes", "Fixture.png", "Fixture.xml",
                                               "big_images/img_backdrop.png", "tips.xml"}));
    // The tips file has to arrive byte for byte. It is read in binary mode, as text mode would
    // change line ends on some platforms.
    EXPECT_EQ(fixture().at("tips.xml"), [] {
        std::ifstream in(kFixtures / "libraries/Fixture/tips.xml", std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }());
    // The big image is drawn untrimmed at 1.4 pixels an authored unit (430 × 620).
    EXPECT_EQ(pngSize(fixture().at("big_images/img_backdrop.png")), (std::pair{602, 868}));
}

TEST(LibraryCompilerTest, AtlasDescribesEveryAtlasPictureOnThePage) {
    const json data = LibraryCompiler::symbolData(fixture(), "Fixture");
    const auto [pageWidth, pageHeight] = pngSize(fixture().at("Fixture.png"));
    EXPECT_LE(pageWidth, 2048);
    EXPECT_LE(pageHeight, 2048);

    const std::string xml = text(fixture().at("Fixture.xml"));
    EXPECT_NE(xml.find("<TextureAtlas imagePath=\"Fixture.png\" scale=\"2\">"), std::string::npos);
    // Groups 1 to 5 are name, x, y, width and height. The four frame attributes form one optional
    // group, so an entry with only some of them does not match and its name is then absent from
    // the list compared below.
    const std::regex sub(
        R"re(<SubTexture name="(\w+)" x="(\d+)" y="(\d+)" width="(\d+)" height="(\d+)"((?: frameX="-?\d+" frameY="-?\d+" frameWidth="(\d+)" frameHeight="(\d+)")?)/>)re");
    std::vector<std::string> described;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), sub); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        described.push_back(m[1]);
        EXPECT_LE(std::stoi(m[2]) + std::stoi(m[4]), pageWidth) << m[1];
        EXPECT_LE(std::stoi(m[3]) + std::stoi(m[5]), pageHeight) << m[1];
    }
    // Every picture but the big one, and the scale-9 beside its part, sorted by name.
    std::vector<std::string> expected;
    for (const auto& [name, pivot] : data["img"].items()) {
        if (name != "img_backdrop") expected.push_back(name);
    }
    // The scale-9 has an atlas entry of its own name but is not listed under "img", so it is added
    // by hand before sorting.
    expected.push_back("s9_panel");
    std::sort(expected.begin(), expected.end());
    // Only the expected names were sorted; equality therefore also shows that the XML itself is in
    // order.
    EXPECT_EQ(described, expected);
    // A picture with a clear margin is trimmed; its frame keeps the authored size × 1.4.
    EXPECT_TRUE(std::regex_search(
        xml,
        std::regex(
            R"(name="img_square"[^/]* width="140" height="140" frameX="-14" frameY="-14" frameWidth="168" frameHeight="168")")));
}

TEST(LibraryCompilerTest, SymbolDataHoldsTheFixturesSymbols) {
    const json data = LibraryCompiler::symbolData(fixture(), "Fixture");
    EXPECT_EQ(data["img"]["img_circle"], json::parse("[28, 28]"));
    EXPECT_EQ(data["s9"]["s9_panel"], json::parse("[16.8, 16.8, 36.4, 36.4]"));
    EXPECT_EQ(instanceNames(data["spr"]["spr_scene"]),
              (std::set<std::string>{"", "square", "arrow", "pair", "title", "ok", "panel", "star", "nest"}));
    // Index 3 is the fourth child, and field 0 of its record is the symbol it shows.
    EXPECT_EQ(data["spr"]["spr_pair"][3][0], "spr_diamonds") << "an imported sprite";
    EXPECT_EQ(data["btn"]["btn_ok"]["up"].size(), 2u);
    EXPECT_EQ(data["btn"]["btn_ok"]["down"][0][0], "img_btn_down");

    const json& walk = data["mc"]["mc_walk"];
    EXPECT_EQ(walk["frames"].size(), 40u);
    EXPECT_EQ(walk["labels"], json::parse(R"({"stand": 0, "walk": 10, "jump": 30})"));
    EXPECT_EQ(walk["loop"], true);
    const json& once = data["mc"]["mc_once"];
    EXPECT_EQ(once["loop"], false);
    EXPECT_EQ(once["frameEvents"], json::parse(R"({"20": "done"})"));
    // The nested clip is one object on every frame, so it keeps playing.
    std::set<int> walkerKeys;
    // In a frame entry, [0][0] is the instance number of the first layer and [0][1][0] the symbol
    // in its record. A new number on some frame would mean a new object, and the set would then
    // hold more than one.
    for (const json& frame : data["mc"]["mc_nest"]["frames"]) {
        ASSERT_EQ(frame[0][1][0], "mc_walk");
        walkerKeys.insert(frame[0][0].get<int>());
    }
    EXPECT_EQ(walkerKeys.size(), 1u);
}

TEST(LibraryCompilerTest, LibraryFaultsStopTheBuild) {
    struct Case {
        const char* what;
        const char* library;
        const char* message;
    };
    // Numbers behind some cases: 2000 × 10 units at 1.4 make the 2800 × 14 pixels in the message,
    // and a grid from x = 5 with a width of 20 ends at 25 in a picture 20 wide. The cycles are
    // given as a path that ends at the symbol it began with, also when a clip uses itself
    // directly.
    const Case cases[] = {
        {"a sprite that contains itself",
         R"({"sprites": {"spr_a": [{"use": "spr_b"}], "spr_b": [{"use": "spr_a"}]}})",
         "contains itself (spr_a → spr_b → spr_a)"},
        {"a clip that contains itself",
         R"({"clips": {"mc_a": {"layers": [{"keys": [{"frame": 0, "use": "mc_a"}]}]}}})",
         "mc_a contains itself (mc_a → mc_a)"},
        {"two origins", R"({"parts": {"img_a": {"svg": "dot.svg", "icon": "x"}}})",
         "part img_a: give exactly one of \"svg\", \"kit\" and \"icon\""},
        {"a kit file that is not there", R"({"parts": {"img_a": {"kit": "shapes/none.svg"}}})",
         "part img_a: no kit file shapes/none.svg"},
        {"no size", R"({"parts": {"img_a": {"svg": "nosize.svg"}}})", "part img_a: nosize.svg gives no size"},
        {"a part key typo", R"({"parts": {"img_a": {"svg": "dot.svg", "pivto": [0, 0]}}})",
         "part img_a: unknown key \"pivto\""},
        {"a part too large to draw", R"({"parts": {"img_a": {"svg": "dot.svg", "size": [9000, 10]}}})",
         "too large to draw"},
        {"a part too large for the atlas", R"({"parts": {"img_wide": {"svg": "wide.svg"}}})",
         "the largest are img_wide (2800 × 14 px); give large pictures \"big\": true"},
        {"a scale-9 of no part", R"({"scale9": {"s9_a": {"part": "img_none", "grid": [1, 1, 1, 1]}}})",
         "scale-9 s9_a: uses part img_none, which does not exist"},
        {"a scale-9 grid outside", R"({"parts": {"img_a": {"svg": "dot.svg"}},
                                        "scale9": {"s9_a": {"part": "img_a", "grid": [5, 5, 20, 5]}}})",
         "scale-9 s9_a: \"grid\" [x, y, width, height] must lie inside"},
        {"a scale-9 of a big part", R"({"parts": {"img_a": {"svg": "dot.svg", "big": true}},
                                        "scale9": {"s9_a": {"part": "img_a", "grid": [1, 1, 1, 1]}}})",
         "part img_a is big"},
        {"a button without up", R"({"buttons": {"btn_a": {"down": []}}})",
         "button btn_a: needs an \"up\" skin"},
        {"a button skin fault", R"({"buttons": {"btn_a": {"up": [{"use": "img_x"}]}}})",
         "button btn_a up child 1: uses img_x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Created anew for each case, so no case sees the library.json of the one before.
        TempFolder folder;
        const std::filesystem::path source = folder.path() / "Lib";
        folder.write("Lib/library.json", c.library);
        // The same pictures are written for all cases, though a case uses at most one. An SVG
        // without shapes is enough here because only its size matters to these faults.
        folder.write("Lib/dot.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20"/>)");
        folder.write("Lib/wide.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="2000" height="10">
                                         <rect width="2000" height="10"/></svg>)");
        // Has neither width, height nor viewBox, so nothing in it tells a size, and the part that
        // uses it gives none either.
        folder.write("Lib/nosize.svg", R"(<svg xmlns="http://www.w3.org/2000/svg"/>)");
        try {
            LibraryCompiler(fixtureOptions(source)).compile();
            ADD_FAILURE() << "accepted";
        } catch (const assetc::CompileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}
