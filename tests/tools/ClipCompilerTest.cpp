/*
 * Compiles small JSON timelines and checks the list of frames they expand to. A layer's keys
 * become one entry per frame, moving towards the next key if the key has an "ease" and held if it
 * has none. An entry pairs an instance number with a child record, and the number tells whether
 * two frames show the same object or a new one. The remaining tests cover labels, events, looping,
 * clip length, the range of alpha and the messages for faulty sources.
 */
#include "tools/assetc/ClipCompiler.h"

#include "engine/anim/Easing.h"
#include "tools/assetc/CompileError.h"

#include <gtest/gtest.h>

using assetc::ChildCompiler;
using assetc::ClipCompiler;
using assetc::SymbolInfo;
using nlohmann::json;

namespace {

const std::map<std::string, SymbolInfo> kSymbols = {
    {"img_a", {"img", 10, 10}}, {"img_b", {"img", 10, 10}}, {"mc_inner", {"mc"}}, {"s9_box", {"s9", 20, 20}}};

// The clip compiler works on the child compiler it is given, so that one is declared first and
// lives until the result has been returned by value. Messages start with the context "clip
// mc_test", which the fault cases rely on.
json compile(const std::string& source) {
    const ChildCompiler children(kSymbols);
    return ClipCompiler(children).compile(json::parse(source), "clip mc_test");
}

// Index into a frame's [instanceKey, record] entry.
constexpr int kRecord = 1;
// Positions inside a record, whose first fields are symbol and kind; index 7 would be skewY. The
// tests read rotation from kSkewX, since a rotation is written to both skews.
constexpr int kX = 2, kScaleX = 4, kSkewX = 6, kAlpha = 8, kName = 9;

} // namespace

TEST(ClipCompilerTest, EasedKeysTweenAndPlainKeysHold) {
    // A key states only what changes: the later keys name no symbol and go on showing img_a, and a
    // property left out keeps the value of the key before.
    const json clip = compile(R"({"frames": 31, "layers": [{"name": "a", "keys": [
        {"frame": 0, "use": "img_a", "x": 0, "ease": "linear"},
        {"frame": 10, "x": 100, "alpha": 0.5},
        {"frame": 20, "x": 0, "rotation": 90, "ease": "easeIn"},
        {"frame": 30, "x": 100, "rotation": 0, "scale": 2}]}]})");
    const json& frames = clip["frames"];
    ASSERT_EQ(frames.size(), 31u);
    // The clip has one layer, so entry 0 of a frame is that layer's. Reading as double also
    // accepts values stored as whole numbers.
    const auto at = [&](int f, int field) {
        return frames[f][0][kRecord][field].get<double>();
    };

    // Linear from 0 to 100 (70 canvas units) over frames 0..10; alpha changes only at the next key,
    // but moves along with the tween as it differs between the two keys.
    EXPECT_DOUBLE_EQ(at(0, kX), 0);
    // Frame 5 is halfway from key 0 to key 10: x is half of 70, and alpha lies midway between its
    // default of 1 and 0.5.
    EXPECT_DOUBLE_EQ(at(5, kX), 35);
    EXPECT_DOUBLE_EQ(at(5, kAlpha), 0.75);
    EXPECT_DOUBLE_EQ(at(10, kX), 70);
    // Frame 10's key has no ease: held until frame 20.
    EXPECT_DOUBLE_EQ(at(15, kX), 70);
    EXPECT_DOUBLE_EQ(at(19, kX), 70);
    // Alpha too waits at the value of frame 10, as a key without an ease holds all of its
    // properties.
    EXPECT_DOUBLE_EQ(at(19, kAlpha), 0.5);
    // easeIn from frame 20 to 30, every changed property along the same curve.
    const double e = engine::Easing::get("easeIn")(0.3);
    // Frame 23 is 3 of 10 frames into the tween, hence the 0.3 above. From there x runs 0 to 70,
    // the skew 90 to 0 and the scale 1 to 2, so the curve's value e enters each of them directly.
    EXPECT_NEAR(at(23, kX), 70 * e, 1e-4);
    EXPECT_NEAR(at(23, kSkewX), 90 - 90 * e, 1e-4);
    EXPECT_NEAR(at(23, kScaleX), 1 + e, 1e-4);
    EXPECT_DOUBLE_EQ(at(30, kX), 70);
    EXPECT_DOUBLE_EQ(at(30, kScaleX), 2);
}

TEST(ClipCompilerTest, InstanceKeysFollowTheObjectAndChangeOnASwap) {
    // Instance numbers are given layer by layer, not by first appearance. The bottom layer takes
    // 0, the face layer 1, 2 and 3 for img_a, img_b and img_a again, and the box takes 4 although
    // it appears at frame 2, before img_b does. Going back to img_a does not bring number 1 back.
    const json clip = compile(R"({"frames": 8, "layers": [
        {"name": "bottom", "keys": [{"frame": 0, "use": "mc_inner"}, {"frame": 4, "x": 10}]},
        {"name": "face", "keys": [
            {"frame": 1, "use": "img_a"},
            {"frame": 3, "use": "img_b"},
            {"frame": 5, "use": "img_b", "y": 3},
            {"frame": 6, "use": "img_a"}]},
        {"name": "box", "keys": [{"frame": 2, "use": "s9_box"}]}]})");
    const json& frames = clip["frames"];
    // Reduces a frame to its pairs of instance number and symbol, in drawing order.
    const auto keysAt = [&](int f) {
        std::vector<std::pair<int, std::string>> out;
        for (const json& entry : frames[f])
            out.emplace_back(entry[0].get<int>(), entry[kRecord][0].get<std::string>());
        return out;
    };
    using V = std::vector<std::pair<int, std::string>>;
    // In layer order, the first layer first (bottom); a layer shows nothing before its first key.
    EXPECT_EQ(keysAt(0), (V{{0, "mc_inner"}}));
    EXPECT_EQ(keysAt(1), (V{{0, "mc_inner"}, {1, "img_a"}}));
    EXPECT_EQ(keysAt(2), (V{{0, "mc_inner"}, {1, "img_a"}, {4, "s9_box"}}));
    EXPECT_EQ(keysAt(3), (V{{0, "mc_inner"}, {2, "img_b"}, {4, "s9_box"}}));
    // Naming the symbol it already shows keeps the object; a new one makes a new object.
    EXPECT_EQ(keysAt(5), (V{{0, "mc_inner"}, {2, "img_b"}, {4, "s9_box"}}));
    EXPECT_EQ(keysAt(7), (V{{0, "mc_inner"}, {3, "img_a"}, {4, "s9_box"}}));
    EXPECT_EQ(frames[7][0][kRecord][kName], "bottom");
    // Lists each instance number with its kind and a count, so img_a stands here twice, as 1 and
    // as 3.
    EXPECT_EQ(clip["objCount"], json::parse(R"({"0":["mc",1],"1":["img",1],"2":["img",1],"3":["img",1],
                                               "4":["s9",1]})"));
}

TEST(ClipCompilerTest, HiddenKeysLeaveTheLayerOutUntilShownAgain) {
    // The second key only hides the layer and the third only shows it; neither names a symbol, so
    // the picture has to be carried through the hidden frames. A hidden layer adds no entry at
    // all, which makes frames 2 and 3 empty.
    const json clip = compile(R"({"frames": 6, "layers": [{"keys": [
        {"frame": 0, "use": "img_a"}, {"frame": 2, "visible": false}, {"frame": 4, "visible": true}]}]})");
    std::vector<std::size_t> counts;
    for (const json& frame : clip["frames"])
        counts.push_back(frame.size());
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 1, 0, 0, 1, 1}));
    EXPECT_EQ(clip["frames"][0][0][0], clip["frames"][5][0][0]) << "the same object after showing again";
}

TEST(ClipCompilerTest, LabelsEventsLoopAndLength) {
    // The only key stands at frame 0, so the given length of 12 has to stretch its hold to the
    // end. Event frames are JSON object keys and therefore strings, also in the result.
    const json clip = compile(R"({"frames": 12, "loop": false, "labels": {"in": 0, "out": 6},
        "events": {"5": "half", "11": "end"}, "layers": [{"keys": [{"frame": 0, "use": "img_a"}]}]})");
    EXPECT_EQ(clip["frames"].size(), 12u);
    EXPECT_EQ(clip["labels"], json::parse(R"({"in":0,"out":6})"));
    EXPECT_EQ(clip["frameEvents"], json::parse(R"({"5":"half","11":"end"})"));
    EXPECT_EQ(clip["loop"], false);

    // Without "frames" the clip ends at its last key; it loops unless told otherwise.
    const json shorter =
        compile(R"({"layers": [{"keys": [{"frame": 0, "use": "img_a"}, {"frame": 7, "x": 1}]}]})");
    // Frames count from 0, so a last key at frame 7 makes 8 frames.
    EXPECT_EQ(shorter["frames"].size(), 8u);
    EXPECT_EQ(shorter["loop"], true);
    EXPECT_EQ(shorter["labels"], json::object());
    EXPECT_EQ(shorter["frameEvents"], json::object());
}

TEST(ClipCompilerTest, AnOvershootingTweenKeepsAlphaInRange) {
    // easeOutBack runs past its end value before it settles there, so a plain tween from 0 to 1
    // would put alpha above 1 on some frames.
    const json clip = compile(R"({"layers": [{"keys": [
        {"frame": 0, "use": "img_a", "alpha": 0, "ease": "easeOutBack"}, {"frame": 10, "alpha": 1}]}]})");
    for (const json& frame : clip["frames"]) {
        const double alpha = frame[0][kRecord][kAlpha].get<double>();
        EXPECT_GE(alpha, 0);
        EXPECT_LE(alpha, 1);
    }
}

TEST(ClipCompilerTest, FaultsNameTheClipLayerAndKey) {
    struct Case {
        const char* source;
        const char* message;
    };
    // Layers and keys are counted from 1 in the messages, frames from 0: a clip of 4 frames
    // accepts 0 to 3, and a limit of 100000 frames makes 99999 the highest frame. That bound
    // matters without "frames", where the last key sets the length and a key at 500000000 would
    // ask for as many frames.
    const Case cases[] = {
        {R"({"frames": 5})", "clip mc_test: needs \"layers\""},
        {R"({"layers": [], "fps": 30})", "clip mc_test: unknown key \"fps\""},
        {R"({"layers": [{"name": "a"}]})", "clip mc_test layer 1: needs \"keys\""},
        {R"({"layers": [{"keys": [{"frame": 0, "use": "img_a"}], "visible": true}]})",
         "layer 1: unknown key \"visible\""},
        {R"({"layers": [{"keys": [{"use": "img_a"}]}]})", "layer 1 key 1: needs \"frame\""},
        {R"({"layers": [{"keys": [{"frame": 2, "use": "img_a"}, {"frame": 2}]}]})",
         "layer 1 key 2: frame 2 must come after the key before (frame 2)"},
        {R"({"layers": [{"keys": [{"frame": 1.5, "use": "img_a"}]}]})", "\"frame\" must be a whole number"},
        {R"({"layers": [{"keys": [{"frame": 0}]}]})", "layer 1 key 1: names nothing to show"},
        {R"({"layers": [{"keys": [{"frame": 0, "use": "img_a", "ease": "easeInn"}]}]})",
         "key 1: unknown easing \"easeInn\""},
        {R"({"layers": [{"keys": [{"frame": 0, "use": "img_zz"}]}]})",
         "key 1: uses img_zz, which does not exist"},
        {R"({"frames": 4, "layers": [{"keys": [{"frame": 0, "use": "img_a"}, {"frame": 4}]}]})",
         "a key at frame 4 lies past the last frame (3)"},
        {R"({"frames": 100001, "layers": []})", "\"frames\" must be from 1 to 100000"},
        {R"({"layers": [{"keys": [{"frame": 500000000, "use": "img_a"}]}]})",
         "\"frame\" must be from 0 to 99999"},
        {R"({"frames": 4, "labels": {"end": 4}, "layers": []})", "label end: must be a frame from 0 to 3"},
        {R"({"frames": 4, "events": {"x": "go"}, "layers": []})", "\"x\" is not a frame from 0 to 3"},
        {R"({"frames": 4, "events": {"2": ""}, "layers": []})", "frame 2 needs an event name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        try {
            compile(c.source);
            ADD_FAILURE() << "accepted";
        } catch (const assetc::CompileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}
