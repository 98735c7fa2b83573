// Symbol libraries from a small package written here: an atlas page of coloured rectangles, its
// description and zlib-compressed symbol data. What scene code relies on: children found by
// instance name with the authored transforms, texts at the content scale, pivots, trimmed
// regions, buttons, damaged data that never takes the game down, and requirement checks.
#include "engine/assets/SymbolLibrary.h"

#include "engine/assets/Inflate.h"
#include "engine/assets/SymbolRequirements.h"
#include "engine/core/EngineLog.h"
#include "engine/display/Quad.h"
#include "engine/display/Stage.h"
#include "engine/display/TextField.h"
#include "engine/render/BlurFilter.h"
#include "support/Files.h"
#include "support/LogCapture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <numbers>
#include <unistd.h>
#include <zlib.h>

using namespace engine;

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json; // written in order: "the first filter" is the first written

// The records give skews in degrees while skewX(), skewY() and setRotation() work in radians, so
// an expected angle is multiplied by this, for example 30 * kDeg ≈ 0.5236.
constexpr double kDeg = std::numbers::pi / 180;

// One rectangle of a page, in pixels. The same list paints the PNG and writes its description, so
// the two can't disagree. A frameW of 0 marks an untrimmed region. For a trimmed one frameX and
// frameY are negative: -4, -2 with a 20×16 frame means the pixels sit at (4, 2) inside that frame.
struct Region {
    const char* name;
    int x, y, w, h;
    std::uint32_t argb;
    int frameX = 0, frameY = 0, frameW = 0, frameH = 0;
};

// Paints the regions on a transparent page and saves it, making the folders on the way. An empty
// list gives a blank page that still has the asked size, which is all
// BigImagesAreDecodedOnFirstUse needs.
void writePng(const fs::path& path, int w, int h, const std::vector<Region>& regions) {
    fs::create_directories(path.parent_path());
    // The ARGB8888 layout matches how Region::argb is written, so the colours go to SDL_FillRect
    // as they are, with no SDL_MapRGBA step.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, 0);
    for (const Region& r : regions) {
        SDL_Rect rect{r.x, r.y, r.w, r.h};
        SDL_FillRect(s, &rect, r.argb);
    }
    IMG_SavePNG(s, path.string().c_str());
    SDL_FreeSurface(s);
}

// Builds the page's description by joining strings. Names and the page name are not escaped, so
// they must not hold quotes, & or <. The scale comes out with six decimals, 2 as "2.000000".
std::string atlasXml(const std::string& page, double scale, const std::vector<Region>& regions) {
    std::string xml = "<TextureAtlas imagePath=\"" + page + "\" scale=\"" + std::to_string(scale) + "\">\n";
    for (const Region& r : regions) {
        xml += "  <SubTexture name=\"" + std::string(r.name) + "\" x=\"" + std::to_string(r.x) + "\" y=\"" +
               std::to_string(r.y) + "\" width=\"" + std::to_string(r.w) + "\" height=\"" +
               std::to_string(r.h) + "\"";
        // The frame attributes are written as a group or not at all, so an untrimmed region has
        // none of them.
        if (r.frameW > 0)
            xml += " frameX=\"" + std::to_string(r.frameX) + "\" frameY=\"" + std::to_string(r.frameY) +
                   "\" frameWidth=\"" + std::to_string(r.frameW) + "\" frameHeight=\"" +
                   std::to_string(r.frameH) + "\"";
        xml += "/>\n";
    }
    return xml + "</TextureAtlas>\n";
}

// A child record: symbol, kind, x, y, scaleX, scaleY, skewX, skewY, alpha, name, then by kind.
Json rec(const char* symbol, const char* kind, double x, double y, const char* name,
         Json tail = Json::array(), double sx = 1, double sy = 1, double kx = 0, double ky = 0,
         double alpha = 1) {
    // Ten fields shared by every kind come first, in this fixed order. What follows is read by
    // position, so the tail is appended value by value and not as one nested list: the first tail
    // value lands at index 10.
    Json r = Json::array({symbol, kind, x, y, sx, sy, kx, ky, alpha, name});
    for (const auto& v : tail)
        r.push_back(v);
    return r;
}

// The tail of a record with neither filter nor blend mode: the filter slot comes first, the blend
// mode second, as "turned" and "inner" in sceneData() show.
const Json kNoFilterNoBlend = Json::array({nullptr, nullptr});

// 64×64 pixels at 2 pixels per point.
const std::vector<Region> kRegions = {
    {"img_red", 0, 0, 20, 10, 0xFFFF0000},        {"img_trim", 20, 0, 10, 10, 0xFF00FF00, -4, -2, 20, 16},
    {"s9_panel", 0, 20, 30, 30, 0xFF0000FF},      {"img_btn_up", 32, 0, 20, 10, 0xFFFFFF00},
    {"img_btn_down", 32, 10, 20, 10, 0xFF888800},
};

// The symbol tables that SetUp() packs into Scene.bytes, one per kind. The tests' expected numbers
// come from here, so a change to a record has to be carried over to them.
Json sceneData() {
    // Written glow first: the first entry counts, not the first in alphabetical order.
    Json glowFirst = {{"glow", {{"blurX", 40}, {"blurY", 20}}}, {"blur", {{"blurX", 5}, {"blurY", 5}}}};
    Json data;
    // Each entry is a pivot in points. img_btn_up has no entry and so ends up with pivot (0, 0),
    // while img_bg has one though it is not on the atlas page.
    data["img"] = {{"img_red", {3, 2}}, {"img_trim", {0, 0}}, {"img_bg", {10, 10}}};
    data["spr"] = {
        {"spr_scene",
         {
             rec("img_red", "img", 10, 20, "red", kNoFilterNoBlend, 2, 0.5),
             rec("img_red", "img", 100, 50, "turned", {glowFirst, "add"}, 1, 1, 30, 30, 0.5),
             rec("spr_inner", "spr", 5, 6, "inner", {nullptr, "sparkle"}, 1, 1, 10, -20),
             rec("title", "text", 7, 8, "title",
                 {200, 50, "Noto Sans CJK SC", 0x5A3300, 32, "right", true, true, "摘苹果", nullptr,
                  nullptr}),
             rec("s9_panel", "s9", 1, 2, "panel", {40, 30, nullptr, nullptr}, 3, 3),
             rec("btn_ok", "btn", 200, 300, "ok", kNoFilterNoBlend),
             rec("img_nowhere", "img", 0, 0, "ghost", kNoFilterNoBlend),
             rec("comp_slider", "comp", 0, 0, "slider", {Json{{"value", 3}}, nullptr, nullptr}),
             rec("mc_blink", "mc", 50, 60, "blinker", kNoFilterNoBlend),
             rec("img_bg", "img", 0, 0, "bg", kNoFilterNoBlend),
         }},
        {"spr_inner", {rec("img_trim", "img", 0, 0, "trim", kNoFilterNoBlend)}},
    };
    // A button holds a list of child records for each state, so a skin is built from the same kind
    // of record as a sprite's children.
    data["btn"] = {{"btn_ok",
                    {{"up", {rec("img_btn_up", "img", 0, 0, "", kNoFilterNoBlend)}},
                     {"down", {rec("img_btn_down", "img", 0, 0, "", kNoFilterNoBlend)}}}}};
    // The grid as x, y, width, height. It shares its name with an atlas region, which supplies the
    // picture.
    data["s9"] = {{"s9_panel", {5, 5, 5, 5}}};
    Json frames = Json::array();
    // Three frames with one piece each, the same "eye" shifted to x = 0, 1 and 2. An entry is a
    // pair of a number and an ordinary child record.
    for (int i = 0; i < 3; ++i)
        frames.push_back(
            Json::array({Json::array({1, rec("img_red", "img", i, 0, "eye", kNoFilterNoBlend)})}));
    data["mc"] = {{"mc_blink", {{"frames", frames}, {"labels", {{"open", 0}}}, {"loop", true}}}};
    // A clip in a second table, with a single empty frame. It is there to show that "mc" lookups
    // search "bdc" as well.
    data["bdc"] = {{"mc_bones", {{"frames", Json::array({Json::array()})}}}};
    return data;
}

// Writes a complete package to disk for each test and removes it afterwards. Loading is left to
// the test through load() or scene(), so a test can start a LogCapture first and catch messages
// from loading, or change the files between loading and first use.
struct SceneLibrary : ::testing::Test {
    fs::path root;
    // Null until load() runs. Tests that use lib directly must call load() or scene() first.
    std::shared_ptr<SymbolLibrary> lib;

    void SetUp() override {
        // The process id and the test name together keep tests that run at the same time in
        // separate processes out of each other's folders.
        root = fs::temp_directory_path() / ("wugo_symbols_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier run that was cut short could bear the same name, so it is
        // cleared before writing.
        fs::remove_all(root);
        const fs::path dir = root / "Scene";
        writePng(dir / "Scene.png", 64, 64, kRegions);
        writeFile(dir / "Scene.xml", atlasXml("Scene.png", 2, kRegions));
        writeFile(dir / "Scene.bytes", zlib(sceneData().dump()));
        // Stored as a file of its own and not listed in Scene.xml. At 40×20 pixels it should
        // measure 20×10 points.
        writePng(dir / "big_images" / "img_bg.png", 40, 20, {{"img_bg", 0, 0, 40, 20, 0xFF336699}});
    }
    void TearDown() override { fs::remove_all(root); }

    // Stores the library as well as returning it. The 30 is the frame rate, which
    // ClipsComeWithTheLibrarysFrameRateAndPieces finds again on a clip.
    std::shared_ptr<SymbolLibrary> load() {
        return lib = SymbolLibrary::loadFolder(root.string(), "Scene", 30);
    }
    // Loads the package only if the test hasn't done so, then builds a new scene on each call.
    SpritePtr scene() { return (lib ? lib : load())->createSprite("spr_scene"); }
};

TEST_F(SceneLibrary, ChildrenCarryTheirInstanceNamesAndTransforms) {
    // Has to exist before scene(), which both loads the library and builds the sprite; the
    // messages checked at the end come out of those steps.
    LogCapture log;
    auto s = scene();
    ASSERT_TRUE(s);
    struct Case {
        const char* name;
        const char* cls;
        double x, y, scaleX, scaleY, skewXDeg, skewYDeg, alpha;
    };
    const Case cases[] = {
        {"red", "Image", 10, 20, 2, 0.5, 0, 0, 1},       {"turned", "Image", 100, 50, 1, 1, 30, 30, 0.5},
        {"inner", "Sprite", 5, 6, 1, 1, 10, -20, 1},     {"title", "TextField", 7, 8, 1, 1, 0, 0, 1},
        {"panel", "Scale9Image", 1, 2, 1, 1, 0, 0, 1}, // a scale-9 child takes a size, not a scale
        {"ok", "Button", 200, 300, 1, 1, 0, 0, 1},       {"slider", "Sprite", 0, 0, 1, 1, 0, 0, 1},
        {"blinker", "MovieClip", 50, 60, 1, 1, 0, 0, 1}, {"bg", "Image", 0, 0, 1, 1, 0, 0, 1},
    };
    // Ten records but nine children, because "ghost" names a picture that doesn't exist. Counting
    // them also catches an extra child that no row below would notice.
    EXPECT_EQ(s->numChildren(), static_cast<int>(std::size(cases)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto child = s->getChildByName(c.name);
        ASSERT_TRUE(child);
        EXPECT_EQ(child->className(), c.cls);
        EXPECT_DOUBLE_EQ(child->x(), c.x);
        EXPECT_DOUBLE_EQ(child->y(), c.y);
        EXPECT_DOUBLE_EQ(child->scaleX(), c.scaleX);
        EXPECT_DOUBLE_EQ(child->scaleY(), c.scaleY);
        // The stored angle has been converted from degrees, so it is compared with a small
        // tolerance and not for equality.
        EXPECT_NEAR(child->skewX(), c.skewXDeg * kDeg, 1e-12);
        EXPECT_NEAR(child->skewY(), c.skewYDeg * kDeg, 1e-12);
        EXPECT_DOUBLE_EQ(child->alpha(), c.alpha);
    }
    // Children keep the drawing order of the records.
    EXPECT_EQ(s->getChildIndex(s->getChildByName("red").get()), 0);
    // Being last among nine also shows that the dropped record left no gap in the order.
    EXPECT_EQ(s->getChildIndex(s->getChildByName("bg").get()), s->numChildren() - 1);
    // The record naming a symbol nobody has is left out, and said so.
    EXPECT_FALSE(s->getChildByName("ghost"));
    EXPECT_TRUE(log.mentions("img_nowhere"));
    // Unlike the ghost, the component is kept: it becomes a plain Sprite under its instance name,
    // so code looking for "slider" still finds a child, and its symbol is named in the log.
    EXPECT_TRUE(log.mentions("comp_slider"));
}

// Compares the whole matrix of a child with skews 30, 30 against that of an object rotated by 30
// degrees. Position and pivot enter tx and ty, so the reference must have the child's (100, 50)
// and the pivot (3, 2) of img_red.
TEST_F(SceneLibrary, ARotationWrittenAsEqualSkewsTurnsLikeARotation) {
    auto turned = scene()->getChildByName("turned");
    ASSERT_TRUE(turned);
    auto reference = Quad::create(10, 5);
    reference->setPosition(100, 50);
    reference->setPivot(3, 2);
    reference->setRotation(30 * kDeg);
    const Matrix& m = turned->transformationMatrix();
    const Matrix& r = reference->transformationMatrix();
    const double got[] = {m.a, m.b, m.c, m.d, m.tx, m.ty}, want[] = {r.a, r.b, r.c, r.d, r.tx, r.ty};
    // Six fields in the order a, b, c, d, tx, ty; the index in a failure message counts in that
    // order.
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-9) << "matrix field " << i;
    // Clockwise on screen: the x axis turns down.
    EXPECT_GT(m.b, 0);
}

TEST_F(SceneLibrary, FiltersTakeTheFirstEntryAndBlendModesTheirName) {
    auto s = scene();
    auto turned = s->getChildByName("turned");
    // The cast gives null both for a missing filter and for one of another type, so the assertion
    // after it covers both.
    auto* blur = dynamic_cast<BlurFilter*>(turned->filter().get());
    ASSERT_TRUE(blur);
    // 40 ÷ 10 = 4 and 20 ÷ 10 = 2. Had the "blur" entry been taken, its 5 would have given 0.5 for
    // both.
    EXPECT_DOUBLE_EQ(blur->blurX(), 4); // the "glow" entry ÷ 10, not the "blur" after it
    EXPECT_DOUBLE_EQ(blur->blurY(), 2);
    EXPECT_EQ(turned->blendMode(), BlendMode::Add);
    EXPECT_FALSE(s->getChildByName("red")->filter());
    // An unknown mode name costs only the mode; the child itself stays in the scene. A mode that
    // isn't a string costs the record, as "badblend" shows further down.
    EXPECT_EQ(s->getChildByName("inner")->blendMode(), BlendMode::Auto); // "sparkle" is ignored
}

// Box and font size are multiplied by 0.7: 200 × 50 becomes 140 × 35 and size 32 becomes 22.4. The
// position is not: the first test finds this text at (7, 8), as written in the record.
TEST_F(SceneLibrary, TextChildrenAreMadeAtTheContentScale) {
    auto title = scene()->getChild<TextField>("title");
    ASSERT_TRUE(title);
    EXPECT_DOUBLE_EQ(title->boxWidth(), 140);
    EXPECT_DOUBLE_EQ(title->boxHeight(), 35);
    EXPECT_DOUBLE_EQ(title->fontSize(), 32 * 0.7);
    EXPECT_EQ(title->text(), "摘苹果");
    EXPECT_EQ(title->color(), 0x5A3300u);
    EXPECT_EQ(title->hAlign(), "right");
    EXPECT_EQ(title->font(), "Noto Sans CJK SC");
    EXPECT_TRUE(title->bold());
    EXPECT_TRUE(title->italic());
}

// At 2 pixels per point a 20×10 region measures 10×5 points. For img_trim the size comes from the
// frame, 20×16 pixels to 10×8 points, and its 10×10 pixels at (4, 2) become the content rectangle
// 5×5 at (2, 1).
TEST_F(SceneLibrary, ImagesTakeThePivotAndTheRegionsSizeInPoints) {
    load();
    struct Case {
        const char* name;
        double pivotX, pivotY, width, height;
        Rectangle content; // where the pixels sit in the texture's points
        Rectangle pixels;
    };
    const Case cases[] = {
        {"img_red", 3, 2, 10, 5, {0, 0, 10, 5}, {0, 0, 20, 10}},
        // Trimmed: 10×10 pixels at (4, 2) of a 20×16 frame.
        {"img_trim", 0, 0, 10, 8, {2, 1, 5, 5}, {20, 0, 10, 10}},
        {"img_btn_up", 0, 0, 10, 5, {0, 0, 10, 5}, {32, 0, 20, 10}},
        // A big image is not in the atlas; it is at the package's 2 pixels per point too.
        {"img_bg", 10, 10, 20, 10, {0, 0, 20, 10}, {0, 0, 40, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = lib->createImage(c.name);
        ASSERT_TRUE(image);
        EXPECT_DOUBLE_EQ(image->pivotX(), c.pivotX);
        EXPECT_DOUBLE_EQ(image->pivotY(), c.pivotY);
        EXPECT_DOUBLE_EQ(image->texture()->width(), c.width);
        EXPECT_DOUBLE_EQ(image->texture()->height(), c.height);
        Rectangle content = image->texture()->contentRect();
        EXPECT_DOUBLE_EQ(content.x, c.content.x);
        EXPECT_DOUBLE_EQ(content.y, c.content.y);
        EXPECT_DOUBLE_EQ(content.width, c.content.width);
        EXPECT_DOUBLE_EQ(content.height, c.content.height);
        // This one stays in pixels of the page the picture was cut from and is not divided by the
        // scale, so img_trim keeps its (20, 0).
        Rectangle px = image->texture()->pixelRegion();
        EXPECT_DOUBLE_EQ(px.x, c.pixels.x);
        EXPECT_DOUBLE_EQ(px.y, c.pixels.y);
        EXPECT_DOUBLE_EQ(px.width, c.pixels.width);
        EXPECT_DOUBLE_EQ(px.height, c.pixels.height);
        // The image's bounds are the untrimmed frame.
        Rectangle b = image->bounds();
        EXPECT_DOUBLE_EQ(b.width, c.width);
        EXPECT_DOUBLE_EQ(b.height, c.height);
    }
    // The names are sorted, not in the order of the description, and img_bg is absent because it
    // never was on the page.
    EXPECT_EQ(lib->atlas()->names(),
              (std::vector<std::string>{"img_btn_down", "img_btn_up", "img_red", "img_trim", "s9_panel"}));
}

TEST_F(SceneLibrary, BigImagesAreDecodedOnFirstUse) {
    load();
    // Replaced after loading and before first use: what is shown is the file as it is then.
    writePng(root / "Scene" / "big_images" / "img_bg.png", 60, 20, {});
    auto first = lib->createImage("img_bg");
    ASSERT_TRUE(first);
    // 60 pixels at 2 per point. A width of 20 would mean that the 40-pixel file had already been
    // read during load().
    EXPECT_DOUBLE_EQ(first->texture()->width(), 30);
    // The second request must hand out the same texture object, so the file is decoded once and
    // shared.
    EXPECT_EQ(lib->createImage("img_bg")->texture(), first->texture());
}

// The size is the 40 × 30 from the record's tail. The record's scale of 3, 3 is dropped, which the
// first test checks as a scale of 1.
TEST_F(SceneLibrary, ScaleNineChildrenTakeTheirSizeAndGrid) {
    auto panel = scene()->getChild<Scale9Image>("panel");
    ASSERT_TRUE(panel);
    EXPECT_DOUBLE_EQ(panel->boxWidth(), 40);
    EXPECT_DOUBLE_EQ(panel->boxHeight(), 30);
    const Rectangle& g = panel->scale9Grid();
    // Comparing lists makes a failure print all four grid values at once.
    EXPECT_EQ(std::vector<double>({g.x, g.y, g.width, g.height}), std::vector<double>({5, 5, 5, 5}));
    // The texture keeps its own size, 30 pixels ÷ 2 = 15 points; only the box is stretched to 40.
    EXPECT_DOUBLE_EQ(panel->texture()->width(), 15);
}

TEST_F(SceneLibrary, CreateDispatchesOnThePrefixAndMissingSymbolsAreLoggedOnce) {
    load();
    // Started after load(), so messages from loading don't enter the counts.
    LogCapture log;
    struct Case {
        const char* name;
        const char* cls; // null: nothing
    };
    const Case cases[] = {
        {"spr_scene", "Sprite"},  {"mc_blink", "MovieClip"}, {"mc_bones", "MovieClip"}, // "bdc" clips too
        {"img_red", "Image"},     {"btn_ok", "Button"},      {"s9_panel", "Scale9Image"},
        {"spr_missing", nullptr}, {"mc_missing", nullptr},   {"img_missing", nullptr},
        {"btn_missing", nullptr}, {"s9_missing", nullptr},   {"what_is_this", nullptr},
    };
    // The second round asks for everything again: existing symbols must still build, and the count
    // for a missing one must stay at 1.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            auto o = lib->create(c.name);
            if (c.cls) {
                ASSERT_TRUE(o);
                EXPECT_EQ(o->className(), c.cls);
            } else {
                EXPECT_FALSE(o);
                EXPECT_EQ(log.count(c.name), 1); // once, however often asked
            }
        }
    }
}

TEST_F(SceneLibrary, HasAndNamesCoverEveryTable) {
    load();
    struct Case {
        const char* kind;
        const char* name;
        bool has;
    };
    // The kind matters as well as the name: img_red exists, yet it is not there as a "spr".
    const Case cases[] = {
        {"spr", "spr_scene", true},  {"spr", "img_red", false}, {"img", "img_red", true},
        {"img", "img_btn_up", true},                           // in the atlas only
        {"img", "img_bg", true},                               // a big image
        {"mc", "mc_blink", true},    {"mc", "mc_bones", true}, // "mc" searches "bdc" too
        {"btn", "btn_ok", true},     {"s9", "s9_panel", true},  {"s9", "s9_other", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lib->has(c.kind, c.name), c.has) << c.kind << " " << c.name;
    // One sorted list joined from the "mc" and "bdc" tables.
    EXPECT_EQ(lib->symbolNames("mc"), (std::vector<std::string>{"mc_blink", "mc_bones"}));
    EXPECT_EQ(lib->symbolNames("spr"), (std::vector<std::string>{"spr_inner", "spr_scene"}));
    // Joined from the atlas, the pivot table and the big images, with each name listed once.
    // s9_panel is a region of the atlas too but is not listed as an "img".
    EXPECT_EQ(lib->symbolNames("img"),
              (std::vector<std::string>{"img_bg", "img_btn_down", "img_btn_up", "img_red", "img_trim"}));
}

TEST_F(SceneLibrary, ClipsComeWithTheLibrarysFrameRateAndPieces) {
    auto blinker = scene()->getChild<MovieClip>("blinker");
    ASSERT_TRUE(blinker);
    EXPECT_DOUBLE_EQ(blinker->frameRate(), 30);
    EXPECT_EQ(blinker->totalFrames(), 3);
    // The label sits on frame 0, so a new clip already reports it before anything has moved it.
    EXPECT_EQ(blinker->currentLabel(), "open");
    auto eye = blinker->getChild<Image>("eye");
    ASSERT_TRUE(eye);
    // Pieces inside a clip use the library's shared texture and get the pivot from the "img"
    // table, just like children of a sprite.
    EXPECT_EQ(eye->texture(), lib->textureFor("img_red"));
    EXPECT_DOUBLE_EQ(eye->pivotX(), 3);
}

TEST_F(SceneLibrary, AButtonFromTheLibraryRaisesTriggered) {
    auto stage = Stage::create(400, 800);
    auto s = scene();
    stage->addChild(s);
    auto ok = s->getChild<Button>("ok");
    ASSERT_TRUE(ok);
    ASSERT_TRUE(ok->downSkin());
    std::vector<std::string> triggered;
    // Listens on the stage and not on the button, so the event has to travel up through the scene.
    // Its data is the button's instance name, which tells a shared listener which button it was.
    stage->addEventListener(EventType::Triggered, [&](Event& e) { triggered.push_back(e.data()); });
    // Run after each enqueued touch, touches first and then events; the button's state and the
    // collected names are only looked at afterwards.
    auto deliver = [&] {
        stage->touches().advance();
        stage->deliverQueuedEvents();
    };
    // The up skin is 10 × 5 points at (200, 300).
    stage->touches().enqueue(0, TouchPhase::Began, 205, 302);
    deliver();
    EXPECT_TRUE(ok->isPressed());
    stage->touches().enqueue(0, TouchPhase::Ended, 205, 302);
    deliver();
    // Comparing the whole list also shows that a press and release raise the event once, not
    // twice.
    EXPECT_EQ(triggered, std::vector<std::string>{"ok"});
}

// A good library is loaded first, so the first case also shows that failing data removes the
// symbols already there instead of leaving the old ones in place. Each later case must fail in the
// same way, with one log line naming both the library and the source.
TEST_F(SceneLibrary, DamagedSymbolDataIsLoggedAndLeavesALibraryWithoutSymbols) {
    load();
    const std::string valid = zlib(sceneData().dump());
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"not zlib at all", "this is not compressed"},
        {"truncated", valid.substr(0, valid.size() / 2)},
        {"a flipped byte",
         [&] {
             std::string b = valid;
             // XOR with a non-zero value changes the byte whatever it was, so the case can't turn
             // into valid data by chance.
             b[b.size() / 2] = static_cast<char>(b[b.size() / 2] ^ 0x5A);
             return b;
         }()},
        {"broken JSON", zlib("{\"spr\": {\"spr_a\": [")},
        {"not UTF-8", zlib("{\"spr\": \"\xff\xfe\"}")},
        {"a list at the top", zlib("[1, 2, 3]")},
        {"deeply nested", zlib(std::string(200000, '[') + std::string(200000, ']'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh capture per case keeps the line count to this one failure.
        LogCapture log;
        EXPECT_FALSE(lib->setSymbolData(c.bytes, "Scene/Scene.bytes"));
        // Counted before createSprite() below, since asking for a missing symbol logs a line of
        // its own.
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_TRUE(log.mentions("library Scene"));
        EXPECT_TRUE(log.mentions("Scene/Scene.bytes"));
        EXPECT_TRUE(lib->symbolNames("spr").empty());
        EXPECT_FALSE(lib->createSprite("spr_scene"));
        // The atlas is untouched: pictures still come.
        EXPECT_TRUE(lib->createImage("img_red"));
    }
}

// The JSON itself is fine here, but single entries have the wrong type or length. Damage stays
// local: a bad table, symbol, record or label is dropped and its neighbours remain.
TEST_F(SceneLibrary, RecordsOfTheWrongShapeAreLeftOutAndTheRestKept) {
    load();
    Json data;
    data["img"] = Json::array({1, 2}); // not a table
    // The pivots are lost with this table, but img_red still comes from the atlas, so sprites
    // using it can be built.
    data["spr"] = {
        {"spr_ok", {rec("img_red", "img", 1, 2, "a", kNoFilterNoBlend)}},
        {"spr_bad", 5},
        {"spr_mixed",
         {rec("img_red", "img", 1, 2, "kept", kNoFilterNoBlend), Json::array({"img_red", "img", "two", 3}),
          Json::array({"img_red", "hologram", 0, 0}), Json::array({"img_red"}), 17,
          rec("img_red", "img", 0, 0, "badblend", {nullptr, 12})}},
    };
    // mc_flat has no list of frames at all. mc_odd has one frame whose two entries are both
    // unreadable, a label past the end, a label that isn't a number and an event key that isn't
    // one either.
    data["mc"] = {{"mc_flat", {{"frames", "many"}}},
                  {"mc_odd",
                   {{"frames", Json::array({Json::array({Json::array({"key", Json::array()}), 4})})},
                    {"labels", {{"far", 99}, {"none", "x"}}},
                    {"frameEvents", {{"zero", "x"}, {"0", "ok"}}}}}};
    LogCapture log;
    // False means that something was left out, not that nothing was loaded: the checks below still
    // find symbols.
    EXPECT_FALSE(lib->setSymbolData(zlib(data.dump()), "odd.bytes"));
    EXPECT_FALSE(log.lines.empty());
    EXPECT_EQ(lib->symbolNames("spr"), (std::vector<std::string>{"spr_mixed", "spr_ok"}));
    auto mixed = lib->createSprite("spr_mixed");
    ASSERT_TRUE(mixed);
    // Only "kept" survives. The others fail on a position given as text, an unknown kind, a record
    // that is too short, an entry that isn't a list, and a blend mode given as a number.
    EXPECT_EQ(mixed->numChildren(), 1);
    EXPECT_TRUE(mixed->getChildByName("kept"));
    // A clip whose frames are unreadable is a clip of no frames; clamped labels still work.
    auto flat = lib->createMovieClip("mc_flat");
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->totalFrames(), 0);
    // There is no frame to go to, so the call only has to return without harm.
    flat->gotoAndPlay(3);
    auto odd = lib->createMovieClip("mc_odd");
    ASSERT_TRUE(odd);
    // The frame counts even though none of its entries could be read.
    EXPECT_EQ(odd->totalFrames(), 1);
    EXPECT_TRUE(odd->hasLabel("far"));
    EXPECT_FALSE(odd->hasLabel("none"));
    odd->gotoAndStop("far");
    // Label "far" points at frame 99 and is clamped to the last frame, which is 0 in a clip of one
    // frame.
    EXPECT_EQ(odd->currentFrame(), 0);
}

TEST_F(SceneLibrary, SymbolsThatContainThemselvesAreLeftOut) {
    load();
    Json data;
    // spr_a and spr_b contain each other, a loop of two steps. spr_fine only leads into that loop
    // and is not part of it, so it must not be dropped.
    data["spr"] = {{"spr_a", {rec("spr_b", "spr", 0, 0, "b", kNoFilterNoBlend)}},
                   {"spr_b", {rec("spr_a", "spr", 0, 0, "a", kNoFilterNoBlend)}},
                   {"spr_fine", {rec("spr_b", "spr", 0, 0, "b", kNoFilterNoBlend)}}};
    // The shortest loop, a clip that is its own piece. The button on the next line does the same
    // through its up skin, so the check has to follow frames and button states as well as sprite
    // children.
    data["mc"] = {{"mc_self", {{"frames", {{{1, rec("mc_self", "mc", 0, 0, "again", kNoFilterNoBlend)}}}}}}};
    data["btn"] = {{"btn_self", {{"up", {rec("btn_self", "btn", 0, 0, "", kNoFilterNoBlend)}}}}};
    LogCapture log;
    lib->setSymbolData(zlib(data.dump()), "loops.bytes");
    EXPECT_TRUE(log.mentions("contains itself"));
    EXPECT_FALSE(lib->has("mc", "mc_self"));
    EXPECT_FALSE(lib->has("btn", "btn_self"));
    // One of the pair goes, which breaks the loop; the other still builds.
    EXPECT_NE(lib->has("spr", "spr_a"), lib->has("spr", "spr_b"));
    auto fine = lib->createSprite("spr_fine");
    // Only its existence is checked: its child spr_b may be the one that was removed.
    ASSERT_TRUE(fine);
}

TEST(Inflate, ReadsWholeStreamsAndRefusesDamagedOrOversizedOnes) {
    const std::string big(300000, 'w'); // several output chunks
    const std::string packed = zlib(big);
    struct Case {
        const char* what;
        std::string input;
        std::size_t cap;
        bool ok;
        const char* error;
    };
    // The cap is inclusive: 300000 bytes pass with a cap of 300000 and fail with 299999. Cutting 6
    // bytes takes the 4-byte checksum at the end and 2 bytes of data before it. Skipping the first
    // 2 removes the zlib header, so compressed data gets read as a header.
    const Case cases[] = {
        {"whole", packed, kMaxInflatedSize, true, ""},
        {"exactly at the cap", packed, big.size(), true, ""},
        {"one byte over the cap", packed, big.size() - 1, false, "more than"},
        {"trailing bytes are ignored", packed + "junk", kMaxInflatedSize, true, ""},
        {"truncated", packed.substr(0, packed.size() - 6), kMaxInflatedSize, false, "truncated"},
        {"raw deflate without the zlib header", packed.substr(2), kMaxInflatedSize, false, "damaged"},
        {"empty", "", kMaxInflatedSize, false, "truncated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto out = inflateZlib(c.input, c.cap, error);
        EXPECT_EQ(out.has_value(), c.ok);
        if (c.ok)
            EXPECT_EQ(*out, big);
        else
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(TextureAtlasTest, BadDescriptionsAreLoggedAndLeaveOutOnlyWhatIsBad) {
    // 64×64 pixels at scale 2. Region "in" ends at 56 + 8 = 64, exactly on the edge, and is kept;
    // "out" ends at 60 + 8 = 68 and is dropped.
    auto page = Texture::solid(64, 64, 0xFFFFFFFF, 2);
    struct Case {
        const char* what;
        std::string xml;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"not XML", "<TextureAtlas><SubTexture name=", {}},
        {"another root", "<Atlas/>", {}},
        {"bad numbers",
         R"(<TextureAtlas scale="2"><SubTexture name="a" x="0" y="0" width="8" height="8"/>
                           <SubTexture name="b" x="zero" y="0" width="8" height="8"/>
                           <SubTexture name="c" x="0" y="0" width="-8" height="8"/></TextureAtlas>)",
         {"a"}},
        {"outside the page",
         R"(<TextureAtlas scale="2"><SubTexture name="in" x="56" y="0" width="8" height="8"/>
                                <SubTexture name="out" x="60" y="0" width="8" height="8"/></TextureAtlas>)",
         {"in"}},
        {"a bad scale",
         R"(<TextureAtlas scale="-1"><SubTexture name="a" x="0" y="0" width="8" height="8"/>
                           </TextureAtlas>)",
         {"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        TextureAtlas atlas;
        // The description is read before the page is set, so a region can be held against the page
        // size only once both are known.
        atlas.parseXml(c.xml, "Broken/Broken.xml");
        atlas.setPage(page, "Broken/Broken.png");
        EXPECT_EQ(atlas.names(), c.names);
        // The prefix ends at the dot, so it accepts a message that names either the .xml or the
        // .png.
        EXPECT_TRUE(log.mentions("Broken/Broken."));
    }
    LogCapture log;
    auto missing = TextureAtlas::fromFiles("/nonexistent/None.xml");
    // A file that can't be read still gives an atlas object, just an empty one, so callers can ask
    // it for names without a null check.
    EXPECT_TRUE(missing->empty());
    EXPECT_TRUE(log.mentions("/nonexistent/None.xml"));
}

TEST_F(SceneLibrary, RequirementsReportWhatTheLibraryLacks) {
    load();
    // The first entry mixes met and unmet demands. Frames count from 0, so in a clip of 3 frames
    // number 2 exists and 7 does not. The last two entries ask only that the symbol exists and add
    // no message.
    SymbolRequirements needs("Scene", {
                                          {.symbol = "mc_blink",
                                           .labels = {"open", "shut"},
                                           .minFrames = 5,
                                           .frames = {2, 7},
                                           .children = {"eye", "lid"}},
                                          {.symbol = "spr_scene", .children = {"red", "ok", "nobody"}},
                                          {.symbol = "spr_absent"},
                                          {.symbol = "spr_inner", .labels = {"go"}},
                                          {.symbol = "btn_ok"},
                                          {.symbol = "img_red"},
                                      });
    // Messages follow the order of the entries and, within one, go through labels, frame count,
    // single frames and children. The comparison fixes both order and wording.
    EXPECT_EQ(needs.check(*lib), (std::vector<std::string>{
                                     "Scene: mc_blink has no label 'shut'",
                                     "Scene: mc_blink has 3 frames, fewer than 5",
                                     "Scene: mc_blink has no frame 7 (frames 0 to 2)",
                                     "Scene: mc_blink has no child named 'lid'",
                                     "Scene: spr_scene has no child named 'nobody'",
                                     "Scene: spr_absent is missing",
                                     "Scene: spr_inner is not a clip, but labels or frames are asked of it",
                                 }));
    SymbolRequirements satisfied("Scene", {{.symbol = "mc_blink", .labels = {"open"}, .frames = {0, 2}}});
    EXPECT_TRUE(satisfied.check(*lib).empty());
    // A library without symbols gives one message for the missing clip, not one more for each
    // label and frame asked of it.
    EXPECT_EQ(satisfied.check(*SymbolLibrary::create("Other", 30)).size(), 1u);
}

TEST(SymbolRequirementsTest, DeclarationsJoinTheRegistryForTheirLifetime) {
    // Other declarations in the program may already be registered, so the test measures against
    // the count it finds and not against zero.
    const std::size_t before = SymbolRequirements::all().size();
    {
        SymbolRequirements a("A", {{.symbol = "mc_a"}});
        SymbolRequirements b("B", {{.symbol = "mc_b"}});
        ASSERT_EQ(SymbolRequirements::all().size(), before + 2);
        // The registry holds pointers to the declared objects themselves, with new ones added at
        // the end.
        EXPECT_EQ(SymbolRequirements::all()[before], &a);
        EXPECT_EQ(SymbolRequirements::all()[before + 1], &b);
    }
    // Leaving the block destroys both objects, and each must take itself out, or the registry
    // would keep pointers to dead objects.
    EXPECT_EQ(SymbolRequirements::all().size(), before);
}

} // namespace
