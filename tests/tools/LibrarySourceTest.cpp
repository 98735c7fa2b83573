/*
 * Checks how a library document and its kit imports become one set of named symbols, and that
 * faults in it are reported in words that lead to the place. The documents are inline JSON, while
 * the imported kit groups come from the fixture folder. Good input is read back through the merged
 * names and through each symbol's folder and origin. Bad input has to throw a CompileError, whose
 * text is searched for a fragment. Repeated keys are tested on raw text through SourceCheck,
 * because a parsed JSON value no longer shows them.
 */
#include "tools/assetc/LibrarySource.h"

#include "tools/assetc/CompileError.h"
#include "tools/assetc/SourceCheck.h"

#include <gtest/gtest.h>

using assetc::LibrarySource;
using assetc::SymbolKind;
using nlohmann::json;

namespace {

const std::filesystem::path kKit = std::filesystem::path(ASSETC_FIXTURES) / "kit";

// Every test library gets "/lib" as its own folder, so a symbol whose baseDir is "/lib" came from
// the document and one under kKit was imported.
LibrarySource load(const std::string& doc) {
    return LibrarySource::fromJson("Lib", json::parse(doc), "/lib", kKit);
}

} // namespace

TEST(LibrarySourceTest, ImportMergesAKitGroupWithItsOwnFolder) {
    // The group is listed twice on purpose: a repeated import must not count as defining
    // img_diamond twice.
    const LibrarySource lib =
        load(R"({"import": ["shapes", "shapes"], "parts": {"img_own": {"svg": "own.svg"}},
                                      "sprites": {"spr_own": []}})");
    EXPECT_EQ(lib.names(SymbolKind::Part), (std::vector<std::string>{"img_diamond", "img_own"}));
    EXPECT_EQ(lib.names(SymbolKind::Sprite), (std::vector<std::string>{"spr_diamonds", "spr_own"}));
    // An imported part's "svg" is relative to its kit group.
    EXPECT_EQ(lib.find("img_diamond")->baseDir, kKit / "shapes");
    EXPECT_EQ(lib.find("img_diamond")->origin, "kit group shapes");
    EXPECT_EQ(lib.find("img_own")->baseDir, "/lib");
    // An unknown name gives a null pointer, so code that looks up a name from input has to test
    // the result before using it.
    EXPECT_EQ(lib.find("img_none"), nullptr);
}

TEST(LibrarySourceTest, ShapeAndNameFaults) {
    struct Case {
        const char* doc;
        const char* message;
    };
    const Case cases[] = {
        {R"({"part": {}})", "library.json: unknown key \"part\""},
        {R"([1, 2])", "library.json: must be a JSON object"},
        {R"({"parts": []})", "\"parts\": must be a JSON object"},
        {R"({"sprites": {"img_wrong": []}})", "sprite img_wrong: its name must start with spr_"},
        {R"({"clips": {"spr_walk": {}}})", "clip spr_walk: its name must start with mc_"},
        {R"({"parts": {"img_a b": {}}})", "part img_a b: a name may hold only letters"},
        {R"({"parts": {"img_../x": {}}})", "a name may hold only letters"},
        {R"({"import": ["shapes"], "parts": {"img_diamond": {"svg": "d.svg"}}})",
         "img_diamond is defined twice (library.json and kit group shapes)"},
        {R"({"import": ["nowhere"]})", "import nowhere: no file"},
        {R"({"import": ["../shapes"]})", "import ../shapes: not a kit group name"},
        {R"({"import": "shapes"})", "\"import\" must be an array of kit group names"},
    };
    // A document that is wrongly accepted is recorded as a failure without leaving the loop, so
    // one run shows all the cases that went wrong. The fragment may stand anywhere in the message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc);
        try {
            load(c.doc);
            ADD_FAILURE() << "accepted";
        } catch (const assetc::CompileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(SourceCheckTest, AKeyGivenTwiceIsAnError) {
    struct Case {
        const char* text;
        const char* message;
    };
    // JSON readers keep the last of two equal keys; here that would hide a whole symbol.
    const Case cases[] = {
        {R"({"parts": {"img_a": {"svg": "a.svg"}, "img_a": {"svg": "b.svg"}}})",
         "img_a is defined twice (library.json)"},
        {R"({"sprites": {"spr_a": [{"use": "img_a", "x": 1, "x": 2}]}})",
         "library.json: the key \"x\" is given twice in one object"},
        {R"({"parts": {}, "parts": {}})", "the key \"parts\" is given twice"},
        {R"({"parts": {)", "library.json: not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            assetc::SourceCheck::parse(c.text, "library.json");
            ADD_FAILURE() << "accepted";
        } catch (const assetc::CompileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // Equal keys in different objects are fine.
    EXPECT_NO_THROW(
        assetc::SourceCheck::parse(R"({"a": {"x": 1}, "b": {"x": 2}, "c": [{"x": 1}, {"x": 2}]})", "f"));
}
