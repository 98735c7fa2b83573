/*
 * Checks how an authored child, a JSON object, becomes the flat array the package stores. The
 * compiler is built on a symbol table that supplies a symbol's kind and, where given, its size.
 * compile() turns one child into a record or into nothing, compileList() does so for a list, and
 * apply() merges a partial object into a ChildState that the caller carries from key to key.
 * Faulty children must raise a CompileError whose text names the child and the problem.
 */
#include "tools/assetc/ChildCompiler.h"

#include "tools/assetc/CompileError.h"

#include <gtest/gtest.h>

using assetc::ChildCompiler;
using assetc::SymbolInfo;
using nlohmann::json;

namespace {

// The static table lives until the program ends and so outlasts the compilers built on it.
// Sprites, clips and buttons give no size and keep the defaults of SymbolInfo.
const std::map<std::string, SymbolInfo>& symbols() {
    static const std::map<std::string, SymbolInfo> table = {
        {"img_a", {"img", 100, 50}}, {"spr_b", {"spr"}},         {"mc_c", {"mc"}},
        {"btn_d", {"btn"}},          {"s9_e", {"s9", 200, 100}},
    };
    return table;
}

} // namespace

TEST(ChildCompilerTest, WritesRecordsInPackageUnits) {
    struct Case {
        const char* what;
        json child;
        json record;
    };
    // A record runs symbol, kind, x, y, scaleX, scaleY, skewX, skewY, alpha, name, then fields of
    // its kind, then filter and blend. A scale-9 inserts width and height; text inserts width,
    // height, font, colour, size, alignment, italic, bold and the string. Worked values: a scale-9
    // width of 300 at scale 2 gives 300 × 2 × 0.7 = 420 while its record scale stays 1; a text box
    // keeps 200 × 50 though its x goes from 10 to 7; #5A3300 becomes 0x5A3300 = 5911296.
    const Case cases[] = {
        {"defaults", {{"use", "img_a"}}, json::parse(R"(["img_a","img",0,0,1,1,0,0,1,"",null,null])")},
        {"positions × 0.7, kind from the symbol",
         {{"use", "spr_b"}, {"x", 100}, {"y", -30}, {"name", "b"}},
         json::parse(R"(["spr_b","spr",70,-21,1,1,0,0,1,"b",null,null])")},
        {"rotation on both skews, added to a skew",
         {{"use", "mc_c"}, {"rotation", 30}, {"skewX", 10}},
         json::parse(R"(["mc_c","mc",0,0,1,1,40,30,1,"",null,null])")},
        {"scale sets both axes",
         {{"use", "btn_d"}, {"scale", 2}, {"alpha", 0.5}},
         json::parse(R"(["btn_d","btn",0,0,2,2,0,0,0.5,"",null,null])")},
        {"mirrored",
         {{"use", "img_a"}, {"scaleX", -1}, {"scaleY", 0.25}},
         json::parse(R"(["img_a","img",0,0,-1,0.25,0,0,1,"",null,null])")},
        {"blur × 7 for the runtime's ÷ 10, blend kept",
         {{"use", "img_a"}, {"blur", {2, 0.5}}, {"blend", "add"}},
         json::parse(R"(["img_a","img",0,0,1,1,0,0,1,"",{"blur":{"blurX":14,"blurY":3.5}},"add"])")},
        {"scale-9 takes its picture's size",
         {{"use", "s9_e"}},
         json::parse(R"(["s9_e","s9",0,0,1,1,0,0,1,"",140,70,null,null])")},
        {"scale-9 scale goes into its size",
         {{"use", "s9_e"}, {"width", 300}, {"height", 40}, {"scale", 2}},
         json::parse(R"(["s9_e","s9",0,0,1,1,0,0,1,"",420,56,null,null])")},
        {"text keeps authored box and size",
         {{"text", "你好"},
          {"name", "t"},
          {"x", 10},
          {"width", 200},
          {"height", 50},
          {"size", 32},
          {"color", "#5A3300"},
          {"bold", true},
          {"align", "left"}},
         json::parse(
             R"(["t","text",7,0,1,1,0,0,1,"t",200,50,"Noto Sans CJK SC",5911296,32,"left",false,true,"你好",null,null])")},
        {"text defaults",
         {{"text", "x"}, {"width", 20}, {"height", 10}, {"italic", true}, {"font", "Other"}},
         json::parse(
             R"(["text","text",0,0,1,1,0,0,1,"",20,10,"Other",0,20,"center",true,false,"x",null,null])")},
    };
    const ChildCompiler compiler(symbols());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty optional means an invisible child, so the value has to be there before it is
        // read. The comparison below treats whole and floating numbers alike, so 70 matches 70.0.
        const std::optional<json> record = compiler.compile(c.child, "child");
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(*record, c.record) << record->dump();
    }
}

TEST(ChildCompilerTest, InvisibleChildrenAreLeftOut) {
    const ChildCompiler compiler(symbols());
    const json list = json::parse(R"([{"use":"img_a","name":"one"},{"use":"img_a","visible":false},
                                      {"use":"spr_b","name":"three"}])");
    const json out = compiler.compileList(list, "sprite spr_x");
    // The hidden child leaves no gap or null behind: the third child moves up to index 1. Field 9
    // is the name.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0][9], "one");
    EXPECT_EQ(out[1][9], "three");
}

TEST(ChildCompilerTest, ApplyChangesOnlyWhatTheKeyNames) {
    const ChildCompiler compiler(symbols());
    assetc::ChildState state;
    // The state keeps authored units, so x reads back as 10 here; the factor 0.7 is applied only
    // when a record is written.
    compiler.apply({{"use", "img_a"}, {"x", 10}, {"rotation", 5}, {"name", "a"}}, state, "key 1");
    compiler.apply({{"y", 20}}, state, "key 2");
    EXPECT_EQ(state.x, 10);
    EXPECT_EQ(state.y, 20);
    EXPECT_EQ(state.rotation, 5);
    EXPECT_EQ(state.name, "a");
    // A swap keeps the transform but not a box size meant for another kind.
    compiler.apply({{"use", "s9_e"}, {"width", 50}}, state, "key 3");
    compiler.apply({{"use", "img_a"}}, state, "key 4");
    compiler.apply({{"use", "s9_e"}}, state, "key 5");
    // The width of 50 from key 3 was dropped when key 4 showed a plain picture. Key 5 therefore
    // starts from the symbol's own 200, while x still comes from key 1.
    EXPECT_EQ(state.width, 200);
    EXPECT_EQ(state.x, 10);
}

TEST(ChildCompilerTest, FaultsNameTheChildAndTheProblem) {
    struct Case {
        json child;
        const char* message;
    };
    // Each message is a fragment that must occur in the error text, so it need not give the whole
    // sentence. "#12345G" has the right length and fails on its last digit, unlike "red"; the bare
    // array has no keys to look at and must fail as a whole.
    const Case cases[] = {
        {{{"use", "img_a"}, {"rotaton", 4}}, "child: unknown key \"rotaton\""},
        {{{"use", "img_nothing"}}, "child: uses img_nothing, which does not exist"},
        {{{"x", 4}}, "child: names nothing to show"},
        {{{"use", "img_a"}, {"text", "x"}}, "not both"},
        {{{"use", "img_a"}, {"width", 10}}, "\"width\" and \"height\" apply to s9_ and text children only"},
        {{{"use", "img_a"}, {"size", 10}}, "\"size\" applies to text fields only"},
        {{{"use", "img_a"}, {"scale", 2}, {"scaleX", 1}}, "give \"scale\" or"},
        {{{"use", "img_a"}, {"x", "10"}}, "\"x\" must be a number"},
        {{{"use", "img_a"}, {"y", 1e300}}, "\"y\" must be a number from -1000000 to 1000000"},
        {{{"use", "img_a"}, {"blur", {1, 1e9}}}, "\"blur\" must be an array of 2 numbers from"},
        {{{"use", "img_a"}, {"alpha", 1.5}}, "\"alpha\" must be between 0 and 1"},
        {{{"use", "img_a"}, {"blend", "lighten"}}, "unknown blend mode \"lighten\""},
        {{{"use", "img_a"}, {"blur", {1}}}, "\"blur\" must be an array of 2 numbers"},
        {{{"use", "img_a"}, {"blur", {-1, 1}}}, "\"blur\" must not be negative"},
        {{{"use", "s9_e"}, {"scaleX", -1}}, "a scale-9 cannot be mirrored"},
        {{{"text", "x"}, {"width", 10}}, "a text field needs a width and a height"},
        {{{"text", "x"}, {"width", 10}, {"height", 10}, {"color", "red"}}, "\"color\" must be \"#RRGGBB\""},
        {{{"text", "x"}, {"width", 10}, {"height", 10}, {"color", "#12345G"}},
         "\"color\" must be \"#RRGGBB\""},
        {{{"text", "x"}, {"width", 10}, {"height", 10}, {"align", "middle"}}, "unknown alignment \"middle\""},
        {json::array(), "child: must be a JSON object"},
    };
    const ChildCompiler compiler(symbols());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.child.dump());
        try {
            compiler.compile(c.child, "child");
            // Reached only if nothing was thrown. An exception of another type is not caught here
            // and fails the test as well.
            ADD_FAILURE() << "accepted";
        } catch (const assetc::CompileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}
