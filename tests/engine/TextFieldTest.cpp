/*
 * Checks text from line breaking down to drawn pixels, with real font files and no visible window.
 * The first tests call the layout and rendering functions directly, the next ones look up faces by
 * family, bold and italic, and the last ones drive whole fields through a painter. Font folders,
 * the default family and the text resolution are process-wide, so tests that change them put them
 * back through guards or the fixture. Most picture checks compare a field's surface with another
 * field's or with its reported text bounds, so no reference images are needed.
 */
#include "engine/display/TextField.h"

#include "engine/core/EngineLog.h"
#include "engine/display/Sprite.h"
#include "engine/render/FontLibrary.h"
#include "engine/render/Painter.h"
#include "engine/render/TextRenderer.h"
#include "support/Files.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <SDL.h>
#include <cmath>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace engine {
namespace {

// Pixels per layout unit. Box and text coordinates are multiplied by it to reach pixels, so a box
// 40 units high has a texture 80 pixels high.
constexpr double kRes = 2;

// Leaves the rest of the format at its defaults, so a test shows just the settings it is about.
TextFormat formatOfSize(double size) {
    TextFormat f;
    f.size = size;
    return f;
}

// The width a text takes on one line.
double widthOf(const std::string& text, const TextFormat& format) {
    // The box is 10000 units wide so that the short strings measured here do not wrap, and the
    // width of the bounds is then that of the unbroken line.
    return TextRenderer::layout(text, format, 10000, 1000, kRes).bounds.width;
}

std::vector<std::string> lineTexts(const TextRenderer::Layout& layout) {
    std::vector<std::string> out;
    for (const auto& line : layout.lines)
        out.push_back(line.text);
    return out;
}

// Rows are pitch bytes apart, which can be more than four times the width, so the row offset is
// added to a byte pointer before the cast. The surface must have 32-bit pixels and the caller
// keeps x and y inside it, as nothing is checked here.
Uint32 pixelAt(const SDL_Surface* s, int x, int y) {
    return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch)[x];
}

// The smallest rectangle holding every pixel with alpha above `threshold` (ARGB8888).
SDL_Rect inkBounds(const SDL_Surface* s, Uint32 threshold = 0) {
    // The edges start inverted, left and top past the far side and right and bottom at -1, so the
    // first matching pixel sets all four.
    int l = s->w, t = s->h, r = -1, b = -1;
    for (int y = 0; y < s->h; ++y) {
        for (int x = 0; x < s->w; ++x) {
            if ((pixelAt(s, x, y) >> 24) > threshold) {
                l = std::min(l, x);
                t = std::min(t, y);
                r = std::max(r, x);
                b = std::max(b, y);
            }
        }
    }
    // A right edge still at -1 means no pixel passed the threshold. The edges are inclusive, hence
    // the + 1: ink in columns 3 to 7 is 5 wide.
    return r < 0 ? SDL_Rect{0, 0, 0, 0} : SDL_Rect{l, t, r - l + 1, b - t + 1};
}

// Sizes are compared first because the loops run over a's dimensions and index b with them. Both
// surfaces must be non-null, which the tests assert before calling where a texture could be
// lacking.
bool samePixels(const SDL_Surface* a, const SDL_Surface* b) {
    if (a->w != b->w || a->h != b->h) return false;
    for (int y = 0; y < a->h; ++y) {
        for (int x = 0; x < a->w; ++x) {
            if (pixelAt(a, x, y) != pixelAt(b, x, y)) return false;
        }
    }
    return true;
}

// Null when the field has no texture. The surface is borrowed from the texture's page, so callers
// do not free it and use it while the field is alive.
SDL_Surface* pixelsOf(const TextField& field) {
    const TexturePtr& t = field.texture();
    return t ? t->page()->pixels() : nullptr;
}

// Draws through a painter without a renderer: the field prepares its texture as in a frame.
void drawHeadless(const DisplayObject& object) {
    Painter painter(nullptr);
    painter.begin({});
    painter.drawObject(object);
    painter.finish();
}

// Collects log lines for the duration of a test.
// ---- layout ----

TEST(TextLayout, BreaksLinesAtNewlinesAndWrapsAtTheBoxWidth) {
    const TextFormat fmt = formatOfSize(20);
    struct Case {
        const char* name;
        std::string text;
        std::string widest; // the box is just wider than this; empty: a wide box
        std::vector<std::string> lines;
    };
    // The box is measured from the widest text, so the expected lines hold whatever the font's
    // exact advances. With room for three characters, ten Chinese ones break as 3, 3, 3 and 1. In
    // the comma case the box holds two characters, but the comma may not start a line, so the
    // character before it moves down with it.
    const Case cases[] = {
        {"newline", "one\ntwo", "", {"one", "two"}},
        {"blank line kept", "a\n\nb", "", {"a", "", "b"}},
        {"crlf is one break", "a\r\nb", "", {"a", "b"}},
        {"trailing newline", "a\n", "", {"a", ""}},
        {"chinese between any characters",
         "乐乐的冒险乐乐的冒险",
         "乐乐的",
         {"乐乐的", "冒险乐", "乐的冒", "险"}},
        {"latin at spaces", "word word word word word", "word word", {"word word", "word word", "word"}},
        {"word moves whole to the next line", "a verylongword", "verylongword", {"a", "verylongword"}},
        {"word wider than the box is split", "x aaaaaaaaaa", "aaaa", {"x", "aaaa", "aaaa", "aa"}},
        {"latin inside chinese", "乐乐hello乐乐", "乐乐hello", {"乐乐hello", "乐乐"}},
        {"no line starts with a comma", "你好，世界", "你好", {"你", "好，", "世界"}},
        {"wrapping inside a paragraph", "word word\nword", "word", {"word", "word", "word"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The half unit of slack keeps rounding from pushing out a text that fits exactly, and is
        // far too small to let in another character at size 20.
        double box = c.widest.empty() ? 1000 : widthOf(c.widest, fmt) + 0.5;
        TextRenderer::Layout layout = TextRenderer::layout(c.text, fmt, box, 1000, kRes);
        EXPECT_EQ(lineTexts(layout), c.lines);
        for (const auto& line : layout.lines)
            EXPECT_LE(line.bounds.width, box) << line.text;
        // Lines stack downwards without overlapping.
        for (std::size_t i = 1; i < layout.lines.size(); ++i) {
            EXPECT_GE(layout.lines[i].bounds.y, layout.lines[i - 1].bounds.bottom());
        }
    }
}

TEST(TextLayout, LeadingAddsSpaceBetweenLines) {
    TextFormat fmt = formatOfSize(20);
    double plain = TextRenderer::layout("a\nb", fmt, 200, 200, kRes).bounds.height;
    fmt.leading = 5;
    // Two lines have one gap between them, so a leading of 5 adds 5 to the height, not 10.
    EXPECT_DOUBLE_EQ(TextRenderer::layout("a\nb", fmt, 200, 200, kRes).bounds.height, plain + 5);
}

TEST(TextLayout, BadInputGivesAnEmptyOrClippedResult) {
    struct Case {
        const char* name;
        std::string text;
        double size, width, height, resolution;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"malformed utf-8", "ab\xff\xfe\xc3", 12, 100, 40, 2},
        {"zero box", "text", 12, 0, 0, 2},
        {"negative box", "text", 12, -5, -5, 2},
        {"nan everywhere", "text", nan, nan, nan, nan},
        {"zero size", "text", 0, 100, 40, 2},
        {"huge size", "text", 1e12, 100, 40, 2},
        {"huge box", "text", 12, 1e12, 1e12, 2},
    };
    // The cases pass if rendering returns at all and any surface stays within the 4096 limit on
    // each side. No surface is an accepted result too, so nothing is asserted when it is null.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextRenderer::Result r =
            TextRenderer::render(c.text, formatOfSize(c.size), c.width, c.height, c.resolution);
        if (r.surface) {
            EXPECT_LE(r.surface->w, 4096);
            EXPECT_LE(r.surface->h, 4096);
        }
    }
    // The JSON library throws on dumping a string that is not UTF-8, so this passes only if the
    // bad bytes were replaced. The last two bytes are a two-byte lead followed by a plain bracket,
    // a sequence cut short in the middle of a text.
    EXPECT_NO_THROW((void)nlohmann::json(TextRenderer::validUtf8("ab\xff\xc3(")).dump());
    // The literal is split because a hex escape takes in all hex digits that follow, and the
    // letter a would become part of it. One bad byte gives one replacement character, and the
    // letter after it survives.
    EXPECT_EQ(TextRenderer::validUtf8("乐\xff"
                                      "a"),
              "乐\uFFFD"
              "a");
}

// ---- fonts ----

TEST(FontLibraryTest, PicksTheInstalledFaceAndAddsOnlyWhatItLacks) {
    // The first two flags are the request, the last two describe the file found. They differ for
    // italic: the face reports false, which tells the drawing code that the slant is still to be
    // added.
    struct Case {
        bool bold, italic;
        const char* file;
        bool faceBold, faceItalic;
    };
    const Case cases[] = {
        {false, false, "NotoSansCJK-Regular.ttc", false, false},
        {true, false, "NotoSansCJK-Bold.ttc", true, false},
        // The family has no italic face: the rasteriser slants the upright one.
        {false, true, "NotoSansCJK-Regular.ttc", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        FontLibrary::Face face = FontLibrary::find("Noto Sans CJK SC", c.bold, c.italic);
        ASSERT_TRUE(face.valid());
        // Only the file name is matched, because the folder the fonts are installed in depends on
        // the machine.
        EXPECT_NE(face.file.find(c.file), std::string::npos) << face.file;
        EXPECT_EQ(face.bold, c.faceBold);
        EXPECT_EQ(face.italic, c.faceItalic);
    }
    // Family names ignore case and blanks, as fontconfig's do.
    EXPECT_EQ(FontLibrary::find("noto sans cjksc", false, false).file,
              FontLibrary::find("Noto Sans CJK SC", false, false).file);
}

TEST(FontLibraryTest, MissingFontFallsBackToTheDefault) {
    FontLibrary::clear(); // forget earlier lookups so each miss is reported here
    LogCapture log;
    const TextFormat reference = formatOfSize(16);
    TextField expected(160, 40, "乐乐的冒险 ok", reference);
    ASSERT_NE(pixelsOf(expected), nullptr);
    // A family name, a file path and an empty name all have to end at the default font, so each
    // field must match the reference pixel for pixel.
    for (const char* name : {"No Such Font 123", "/no/such/dir/font.ttf", ""}) {
        SCOPED_TRACE(name);
        TextFormat fmt = reference;
        fmt.font = name;
        TextField field(160, 40, "乐乐的冒险 ok", fmt);
        drawHeadless(field);
        ASSERT_NE(pixelsOf(field), nullptr);
        EXPECT_TRUE(samePixels(pixelsOf(field), pixelsOf(expected)));
        // The name is looked for together with its quotes, so the logged message has to quote the
        // requested font exactly.
        EXPECT_TRUE(log.mentions("\"" + std::string(name) + "\""));
    }
}

TEST(FontLibraryTest, WithoutAnyFontTextDrawsNothingButKeepsItsBox) {
    // The default family is process-wide, so the destructor puts it back however the test ends.
    // Otherwise later tests would have no fallback font.
    struct DefaultGuard {
        ~DefaultGuard() { FontLibrary::setDefaultFamily(FontLibrary::kDefaultFamily); }
    } guard;
    LogCapture log;
    // Both the default and the field's own font must be missing, since with either one present the
    // text would be drawn.
    FontLibrary::setDefaultFamily("No Such Default Font");
    TextFormat fmt = formatOfSize(16);
    fmt.font = "Also Missing";
    TextField field(120, 30, "hello", fmt);
    drawHeadless(field);
    // No face means no texture and no lines, but size and hit testing come from the box: the point
    // (60, 15) is the middle of 120 by 30 and still hits the field.
    EXPECT_EQ(field.texture(), nullptr);
    EXPECT_EQ(field.lineCount(), 0);
    EXPECT_DOUBLE_EQ(field.width(), 120);
    EXPECT_DOUBLE_EQ(field.height(), 30);
    EXPECT_EQ(field.hitTest({60, 15}), &field);
    EXPECT_TRUE(log.mentions("No Such Default Font"));
}

// The package's fonts: a cut-down copy of the installed family with the texts of
// tests/fixtures/fonts/texts.json, as the build makes for the game.
const std::string kAddedFonts = std::string(WUGO_TEST_ASSET_DIR) + "/fonts";

// Forgets added folders when a test ends, so the next one sees the installed fonts.
struct AddedFontsGuard {
    // A destructor also runs when a failed ASSERT returns from the test early, which a call on the
    // last line would not.
    ~AddedFontsGuard() { FontLibrary::shutdown(); }
};

TEST(FontLibraryTest, AddedFontsComeFirstAndDrawAsTheInstalledFamily) {
    AddedFontsGuard guard;
    // Starts from the installed fonts alone, whatever an earlier test looked up or added.
    FontLibrary::shutdown();
    const std::string text = "乐乐的字体";
    TextFormat bold = formatOfSize(20);
    bold.bold = true;
    // These two must be drawn before the folder is added, because afterwards the same family name
    // leads to the added files and there would be nothing to compare with.
    TextField installedRegular(200, 40, text, formatOfSize(20)), installedBold(200, 40, text, bold);
    drawHeadless(installedRegular);
    drawHeadless(installedBold);
    ASSERT_NE(pixelsOf(installedRegular), nullptr);
    ASSERT_NE(pixelsOf(installedBold), nullptr);
    ASSERT_EQ(FontLibrary::find("Noto Sans CJK SC", false, false).file.find(kAddedFonts), std::string::npos);

    // The result counts newly added font files: the regular and the bold one here, and none when
    // the same folder is added again.
    EXPECT_EQ(FontLibrary::addFolder(kAddedFonts), 2);
    EXPECT_EQ(FontLibrary::addFolder(kAddedFonts), 0); // nothing twice
    struct Case {
        bool bold, italic;
        const char* file;
        bool faceBold;
    };
    const Case cases[] = {
        {false, false, "NotoSansCJKsc-Regular.otf", false},
        {true, false, "NotoSansCJKsc-Bold.otf", true},
        {false, true, "NotoSansCJKsc-Regular.otf", false}, // slanted by the rasteriser
        {true, true, "NotoSansCJKsc-Bold.otf", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const FontLibrary::Face face = FontLibrary::find("noto sans cjksc", c.bold, c.italic);
        // The whole path is compared, not just the name, to show that the added file wins over an
        // installed face of the same family.
        EXPECT_EQ(face.file, kAddedFonts + "/" + c.file);
        EXPECT_EQ(face.bold, c.faceBold);
        EXPECT_FALSE(face.italic);
    }
    // The same glyphs as the installed family's, pixel for pixel.
    TextField addedRegular(200, 40, text, formatOfSize(20)), addedBold(200, 40, text, bold);
    drawHeadless(addedRegular);
    drawHeadless(addedBold);
    ASSERT_NE(pixelsOf(addedRegular), nullptr);
    ASSERT_NE(pixelsOf(addedBold), nullptr);
    EXPECT_TRUE(samePixels(pixelsOf(addedRegular), pixelsOf(installedRegular)));
    EXPECT_TRUE(samePixels(pixelsOf(addedBold), pixelsOf(installedBold)));
    // Regular and bold must differ, or the two checks above could also pass with one face drawn
    // for both weights.
    EXPECT_FALSE(samePixels(pixelsOf(addedRegular), pixelsOf(addedBold)));
    // A family the folder lacks is still found among the installed fonts.
    const FontLibrary::Face other = FontLibrary::find("sans-serif", false, false);
    EXPECT_TRUE(other.valid());
    EXPECT_EQ(other.file.find(kAddedFonts), std::string::npos);

    FontLibrary::shutdown();
    // Shutting down is not final: the next lookup works again and sees only the installed fonts,
    // which is what the guard relies on.
    EXPECT_EQ(FontLibrary::find("Noto Sans CJK SC", false, false).file.find(kAddedFonts), std::string::npos);
}

TEST(FontLibraryTest, AddingAFolderSkipsWhatIsNotAFont) {
    AddedFontsGuard guard;
    FontLibrary::shutdown();
    LogCapture log;
    EXPECT_EQ(FontLibrary::addFolder("/no/such/folder"), 0);
    TempFolder folder;
    // Neither text file holds a font, but one is named like a font. That one is reported in the
    // log, while the other is passed over silently, so a readme in a font folder makes no noise.
    writeFile(folder.path() / "broken.otf", "not a font at all");
    writeFile(folder.path() / "notes.txt", "not a font either");
    std::filesystem::copy_file(kAddedFonts + "/NotoSansCJKsc-Regular.otf", folder.path() / "NotoSansCJKsc-Regular.otf");
    // One bad file does not stop the scan: the real font beside it is still added and counted, and
    // the lookup below returns this copy.
    EXPECT_EQ(FontLibrary::addFolder(folder.path().string()), 1);
    EXPECT_TRUE(log.mentions("broken.otf"));
    EXPECT_FALSE(log.mentions("notes.txt"));
    EXPECT_EQ(FontLibrary::find("Noto Sans CJK SC", false, false).file,
              (folder.path() / "NotoSansCJKsc-Regular.otf").string());
}

// ---- the field ----

// The app sets the text resolution from its screen; these tests draw at a known one.
class TextFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The resolution is static and shared by all fields, so it has to be read before it is
        // overwritten. TearDown puts the saved value back for tests outside this fixture.
        _appResolution = TextField::resolution();
        TextField::setResolution(kRes);
    }
    void TearDown() override { TextField::setResolution(_appResolution); }
    double _appResolution = 0;
};

TEST_F(TextFieldTest, ChineseTextRendersRealGlyphsTheSameEveryTime) {
    TextFormat fmt = formatOfSize(24);
    TextField first(200, 40, "乐乐的冒险", fmt), again(200, 40, "乐乐的冒险", fmt);
    ASSERT_NE(pixelsOf(first), nullptr);
    // Two separate fields with the same text and format must give identical pixels, which the
    // comparisons in the other tests depend on.
    EXPECT_TRUE(samePixels(pixelsOf(first), pixelsOf(again)));
    EXPECT_EQ(first.lineCount(), 1);

    // A font without these characters would draw the same empty box for each of them.
    TextField le(40, 40, "乐", fmt), xian(40, 40, "险", fmt);
    EXPECT_FALSE(samePixels(pixelsOf(le), pixelsOf(xian)));

    fmt.bold = true;
    TextField bold(200, 40, "乐乐的冒险", fmt);
    EXPECT_FALSE(samePixels(pixelsOf(first), pixelsOf(bold)));
}

TEST_F(TextFieldTest, AlignmentPlacesTheTextInTheBox) {
    struct Case {
        const char* h;
        const char* v;
        double fx, fy; // where the text sits in the free space: 0 start, 0.5 middle, 1 end
    };
    // Names that are not known alignments, such as sideways, place the text in the middle, as
    // center does.
    const Case cases[] = {
        {"left", "top", 0, 0},    {"center", "center", 0.5, 0.5}, {"right", "bottom", 1, 1},
        {"left", "bottom", 0, 1}, {"right", "top", 1, 0},         {"middle", "sideways", 0.5, 0.5},
    };
    const double w = 200, h = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.h) + "/" + c.v);
        TextFormat fmt = formatOfSize(20);
        fmt.hAlign = c.h;
        fmt.vAlign = c.v;
        TextField field(w, h, "乐乐的冒险", fmt);
        Rectangle tb = field.textBounds();
        // The free space is the box minus the text, and fx says how much of it lies to the left: a
        // text 90 wide in the 200 box starts at 0, 55 or 110. The tolerance of 1 / kRes is one
        // pixel in layout units.
        EXPECT_NEAR(tb.x, c.fx * (w - tb.width), 1 / kRes);
        EXPECT_NEAR(tb.y, c.fy * (h - tb.height), 1 / kRes);
        // The pixels are where the layout says (glyphs sit inside their advance, give or take a pixel).
        SDL_Rect ink = inkBounds(pixelsOf(field));
        // Ink is measured in pixels and the bounds in units, so the bounds are scaled by kRes
        // before comparing. The 2 is slack in pixels.
        EXPECT_GE(ink.x, tb.x * kRes - 2);
        EXPECT_LE(ink.x + ink.w, tb.right() * kRes + 2);
        EXPECT_GE(ink.y, tb.y * kRes - 2);
        EXPECT_LE(ink.y + ink.h, tb.bottom() * kRes + 2);
    }
}

TEST_F(TextFieldTest, BoundsAreTheBoxWhateverTheText) {
    for (const char* text :
         {"", "hi", "a much longer text that wraps over several lines and overflows the box"}) {
        SCOPED_TRACE(text);
        TextField field(120, 40, text);
        Rectangle b = field.getBounds(&field);
        EXPECT_DOUBLE_EQ(b.x, 0);
        EXPECT_DOUBLE_EQ(b.y, 0);
        EXPECT_DOUBLE_EQ(b.width, 120);
        EXPECT_DOUBLE_EQ(b.height, 40);
        EXPECT_EQ(field.hitTest({1, 1}), &field);
        EXPECT_EQ(field.hitTest({119, 39}), &field);
        // One unit past the right edge misses, even for the long text that overflows the box.
        EXPECT_EQ(field.hitTest({121, 20}), nullptr);
    }
}

TEST_F(TextFieldTest, SettingTheSizeResizesTheBoxNotTheScale) {
    auto parent = Sprite::create();
    auto fieldPtr = TextField::create(400, 100, "word word word word", formatOfSize(20));
    TextField& field = *fieldPtr;
    parent->addChild(fieldPtr);
    EXPECT_EQ(field.lineCount(), 1);
    // Room for two of the four words, so the text set on one line before must now wrap onto two.
    field.setWidth(widthOf("word word", field.format()) + 0.5);
    EXPECT_DOUBLE_EQ(field.scaleX(), 1);
    EXPECT_DOUBLE_EQ(field.width(), field.boxWidth());
    EXPECT_EQ(field.lineCount(), 2);

    field.setScale(2);
    // Width and height are set as seen by the parent, scale included. At scale 2 a width of 100
    // becomes a box of 50 and a height of 60 a box of 30, while the scale itself stays.
    field.setWidth(100);
    field.setHeight(60);
    EXPECT_DOUBLE_EQ(field.scaleX(), 2);
    EXPECT_DOUBLE_EQ(field.scaleY(), 2);
    EXPECT_DOUBLE_EQ(field.boxWidth(), 50);
    EXPECT_DOUBLE_EQ(field.boxHeight(), 30);
    EXPECT_DOUBLE_EQ(field.width(), 100);
    EXPECT_DOUBLE_EQ(field.height(), 60);
    // The texture is sized from the box and the text resolution, not from the field's scale: 50
    // units at 2 pixels each give 100 pixels.
    EXPECT_EQ(field.texture()->page()->width(), static_cast<int>(50 * kRes));
}

TEST_F(TextFieldTest, RendersAgainOnlyWhenWhatItShowsChanges) {
    TextField field(200, 60, "hello", formatOfSize(16));
    drawHeadless(field);
    drawHeadless(field);
    ASSERT_EQ(field.renderCount(), 1);

    struct Case {
        const char* name;
        std::function<void()> change;
        bool redraws;
    };
    // The cases run in order on one field, each starting from what the earlier ones left. The
    // unchanged text has to come before the new one, and the last case undoes the resolution set
    // just before it.
    const Case cases[] = {
        {"move", [&] { field.setPosition(10, 20); }, false},
        {"fade", [&] { field.setAlpha(0.5); }, false},
        {"same text", [&] { field.setText("hello"); }, false},
        {"same format", [&] { field.setFormat(field.format()); }, false},
        {"text", [&] { field.setText("world"); }, true},
        {"colour", [&] { field.setColor(0xFF0000); }, true},
        {"bold", [&] { field.setBold(true); }, true},
        {"size", [&] { field.setFontSize(18); }, true},
        {"alignment", [&] { field.setHAlign("left"); }, true},
        {"leading", [&] { field.setLeading(3); }, true},
        {"font", [&] { field.setFont("Noto Serif CJK SC"); }, true},
        {"box", [&] { field.setHeight(80); }, true},
        {"auto scale", [&] { field.setAutoScale(true); }, true},
        {"resolution", [&] { TextField::setResolution(3); }, true},
        {"resolution back", [&] { TextField::setResolution(kRes); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int before = field.renderCount();
        auto revision = DisplayObject::revision();
        c.change();
        // The revision is read before drawing, so the change itself must raise it. The other cases
        // make no claim about it, as moving or fading may alter the picture without a new text
        // texture.
        if (c.redraws) {
            EXPECT_GT(DisplayObject::revision(), revision);
        }
        // Drawing twice shows that a change costs one render and that the second draw reuses it.
        drawHeadless(field);
        drawHeadless(field);
        EXPECT_EQ(field.renderCount(), before + (c.redraws ? 1 : 0));
    }
}

TEST_F(TextFieldTest, TextureMatchesTheResolution) {
    for (double res : {1.0, 2.0, 2.7}) {
        SCOPED_TRACE(res);
        // Set before the field is made, so its first texture already has this resolution.
        TextField::setResolution(res);
        TextField field(101, 33, "乐乐 ok", formatOfSize(12));
        const TexturePtr& t = field.texture();
        ASSERT_NE(t, nullptr);
        EXPECT_DOUBLE_EQ(t->scale(), res);
        // Partial pixels round up so the box is covered: 101 units at 2.7 are 272.7, hence 273
        // pixels. The tiny amount taken off stops floating-point error from turning an exact
        // product into one pixel more.
        EXPECT_EQ(t->page()->width(), static_cast<int>(std::ceil(101 * res - 1e-6)));
        EXPECT_EQ(t->page()->height(), static_cast<int>(std::ceil(33 * res - 1e-6)));
        // The texture covers the box (up to the last partial pixel).
        EXPECT_NEAR(t->width(), 101, 1 / res);
        // Rounding up adds less than one pixel: 33 units at 2.7 need 90 pixels, which are 33.33
        // units, within the 0.37 allowed.
        EXPECT_NEAR(t->height(), 33, 1 / res);
    }
}

TEST_F(TextFieldTest, TallTextIsClippedUnlessAutoScaleShrinksIt) {
    const std::string text = "one\ntwo\nthree\nfour\nfive\nsix";
    TextField clipped(100, 40, text, formatOfSize(16));
    EXPECT_DOUBLE_EQ(clipped.renderedFontSize(), 16);
    // The bounds report the full height of the text even where it runs out of the box. The texture
    // below stays at the box height, which is what clips it.
    EXPECT_GT(clipped.textBounds().height, 40);
    EXPECT_EQ(clipped.texture()->page()->height(), static_cast<int>(40 * kRes));

    TextField shrunk(100, 40, text, formatOfSize(16));
    shrunk.setAutoScale(true);
    EXPECT_LT(shrunk.renderedFontSize(), 16);
    Rectangle tb = shrunk.textBounds();
    EXPECT_GE(tb.y, 0);
    EXPECT_LE(tb.bottom(), 40);
    // The six lines come from the newlines, so shrinking must make them smaller without dropping
    // one.
    EXPECT_EQ(shrunk.lineCount(), 6);

    // Text that already fits keeps its size.
    TextField fits(100, 40, "ok", formatOfSize(16));
    fits.setAutoScale(true);
    EXPECT_DOUBLE_EQ(fits.renderedFontSize(), 16);
}

TEST_F(TextFieldTest, DrawsAtItsBoxSizeThroughTheRenderer) {
    // Stage units -> pixels at the text resolution, as the app's projection does.
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 400, 120, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(target, nullptr);
    // A white ground lets the dark text be found by brightness alone when the pixels are read
    // back.
    SDL_FillRect(target, nullptr, 0xFFFFFFFF);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(renderer, nullptr);
    RenderContext::setRenderer(renderer);

    TextFormat fmt = formatOfSize(20);
    fmt.hAlign = "left";
    fmt.vAlign = "top";
    auto field = TextField::create(150, 40, "乐乐的冒险", fmt);
    field->setPosition(25, 10);
    Painter painter(renderer);
    painter.begin({kRes, 0, 0, kRes, 0, 0});
    painter.drawObject(*field);
    painter.finish();
    // Drawing commands may still be queued in the renderer, and presenting flushes them into the
    // target before its pixels are read.
    SDL_RenderPresent(renderer);

    // Dark pixels only inside the laid-out text, moved by the field's position.
    Rectangle tb = field->textBounds();
    int inside = 0, outside = 0;
    for (int y = 0; y < target->h; ++y) {
        for (int x = 0; x < target->w; ++x) {
            // The low byte of an ARGB8888 pixel is blue, which is 255 on the white ground, so
            // values under 128 are mostly covered by text.
            bool dark = (pixelAt(target, x, y) & 0xFF) < 128;
            // Undoes the projection and the field's position: pixel column 60 is stage unit 30,
            // which is 5 units into the field.
            double ux = x / kRes - 25, uy = y / kRes - 10;
            bool in = ux >= tb.x - 1 && ux <= tb.right() + 1 && uy >= tb.y - 1 && uy <= tb.bottom() + 1;
            if (dark) ++(in ? inside : outside);
        }
    }
    // A blank target would also have no dark pixels outside, so a fair number inside is required
    // as well.
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);

    // The shared context must let go of the renderer before it is destroyed, and the surface goes
    // last because the software renderer draws into it.
    RenderContext::setRenderer(nullptr);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}

TEST_F(TextFieldTest, DescribeAddsTheText) {
    // The stray byte is kept out of the description: it appears there as a replacement character,
    // without which dumping the node would throw.
    TextField field(100, 20, "乐乐 \xff");
    nlohmann::json node;
    field.describe(node);
    EXPECT_EQ(node["text"], "乐乐 \uFFFD");
    EXPECT_NO_THROW((void)node.dump());
    EXPECT_EQ(field.className(), "TextField");
}

} // namespace
} // namespace engine
