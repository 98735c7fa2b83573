// The game's services without a screen: the level catalogue, unlocking and coins, the play-time
// accounting and the save store's kinds across a restart.
#include "game/Game.h"

#include "Config.h"
#include "engine/app/Application.h"
#include "game/utils/LoadingPicture.h"
#include "support/TempFolder.h"

#include "GameTestSupport.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <SDL.h>
#include <cstring>

using namespace wugo;
using engine::StoreValue;

namespace {

// Exercises the game's static services directly: catalogue look-ups, unlocking, coins, hints, play
// time and saved values. A small XML text becomes the catalogue handed to Game, and the save store
// lies in a temporary folder. Restarting ends Game and begins it again on the same folder, so what
// is read afterwards must have come from disk. The play-time tests add a headless application,
// whose frames move the clock that Game reads. The shipped catalogue and the boot picture are
// checked without that fixture.
std::shared_ptr<pugi::xml_document> catalogue(const std::string& xml) {
    auto doc = std::make_shared<pugi::xml_document>();
    EXPECT_TRUE(doc->load_string(xml.c_str()));
    return doc;
}

// Four rows but three classes: the last repeats the second row's class, and the third lacks its
// texts, for the look-ups of duplicates and missing attributes.
const char* kThreeLevels = R"(<levels>
  <level name="独角兽" class="GameSceneHorse" message="m1" tips="" winShowOff="w1" help="h1"/>
  <level name="预言师" class="GameScenePrecog" message="m2" tips="" winShowOff="w2" help="h2"/>
  <level name="变异蚊子" class="GameSceneMosquitoes"/>
  <level name="重复" class="GameScenePrecog"/>
</levels>)";

// A run of the game's services on a store folder of its own; the folder outlives restarts.
class GameServices : public ::testing::Test {
protected:
    void SetUp() override { start(); }
    void TearDown() override { Game::end(); }
    // The asset store gets the temporary folder too, since these tests load no assets. The
    // catalogue is handed over anew at each start.
    void start() {
        Game::begin(std::make_shared<engine::AssetStore>(folder.path().string()), folder.path().string());
        Game::initLevelConfig(catalogue(kThreeLevels));
    }
    void restart() {
        Game::end();
        start();
    }
    TempFolder folder;
};

TEST_F(GameServices, CatalogueLookUps) {
    EXPECT_EQ(Game::getLevelCount(), 4);
    EXPECT_EQ(Game::getLevelIndex("GameScenePrecog"), 1); // the first row of a class counts
    EXPECT_EQ(Game::getLevelIndex("GameSceneNone"), -1);
    EXPECT_EQ(Game::getLevelNameFormIndex(2), "GameSceneMosquitoes");
    // Four rows make 3 the last index, so 4 is the first one outside.
    EXPECT_EQ(Game::getLevelNameFormIndex(4), std::nullopt);
    EXPECT_EQ(Game::getLevelNameFormIndex(-1), std::nullopt);
    EXPECT_EQ(Game::getLevelName("GameScenePrecog"), "预言师");
    EXPECT_EQ(Game::getLevelData("GameScenePrecog", "help"), "h2");
    EXPECT_EQ(Game::getLevelData("GameSceneMosquitoes", "help"), ""); // the row lacks it
    // An unknown class gives no value, while a known class without the attribute gives an empty
    // text, as above.
    EXPECT_EQ(Game::getLevelData("GameSceneNone", "help"), std::nullopt);

    Game::initLevelConfig(nullptr); // no catalogue at all
    EXPECT_EQ(Game::getLevelCount(), 0);
    EXPECT_EQ(Game::getLevelIndex("GameSceneHorse"), -1);
    EXPECT_EQ(Game::getLevelNameFormIndex(0), std::nullopt);
}

TEST(ShippedCatalogue, HasTheTwentyFourLevelsInOrderWithTheirTexts) {
    auto doc = game_test::shippedCatalogue();
    ASSERT_TRUE(doc);
    Game::initLevelConfig(doc);
    const char* classes[] = {"GameSceneHorse", "GameScenePrecog", "GameSceneMosquitoes", "GameSceneRainBow",
                             "GameSceneDoomsday", "GameSceneMagnifier", "GameSceneThunder", "GameSceneFlyBroom",
                             "GameSceneTheSmile", "GameSceneKillFish", "GameSceneStatue", "GameSceneWarriors",
                             "GameSceneSmallCountry", "GameSceneAntigravity", "GameSceneET", "GameSceneTheVampire",
                             "GameSceneBaiMu", "GameSceneWaterproofFoam", "GameSceneBath", "GameSceneCupid",
                             "GameSceneElevator", "GameSceneTheCloudLadder", "GameSceneMagicalPen",
                             "GameSceneMermaid"};
    ASSERT_EQ(Game::getLevelCount(), 24);
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(Game::getLevelNameFormIndex(i), classes[i]);
        // A missing value is turned into an empty text, so that both fail the check alike.
        for (const char* text : {"name", "message", "winShowOff", "help"})
            EXPECT_NE(Game::getLevelData(classes[i], text).value_or(""), "") << classes[i] << " " << text;
        // These must be present and empty: a missing class would give no value, which does not
        // equal "".
        for (const char* empty : {"tips", "winTitle", "helpTitle"})
            EXPECT_EQ(Game::getLevelData(classes[i], empty), "") << classes[i] << " " << empty;
    }
    EXPECT_EQ(Game::getLevelName("GameSceneHorse"), "独角兽");
    EXPECT_NE(Game::getLevelData("GameSceneMermaid", "help")->find("4"), std::string::npos);
    // The catalogue is static and no fixture ends Game here, so it is cleared for the tests that
    // follow.
    Game::initLevelConfig(nullptr);
}

TEST_F(GameServices, OnlyTheFirstLevelIsOpenUntilUnlockedAndUnlockingLasts) {
    EXPECT_TRUE(Game::isUnlock("GameSceneHorse"));
    EXPECT_FALSE(Game::isUnlock("GameScenePrecog"));
    Game::unlock("GameScenePrecog");
    restart();
    EXPECT_TRUE(Game::isUnlock("GameScenePrecog"));
    // Unlocking the second level does not open the third.
    EXPECT_FALSE(Game::isUnlock("GameSceneMosquitoes"));
}

TEST_F(GameServices, CoinsAreSpentOnlyWhenThereAreEnough) {
    struct Case {
        int balance, price;
        bool paid;
        int after;
    };
    // A balance one short stays untouched, a price equal to the balance is paid down to 0, and a
    // price of 0 is paid even from nothing.
    const Case cases[] = {{99, 100, false, 99}, {100, 100, true, 0}, {120, 5, true, 115}, {0, 0, true, 0}};
    for (const Case& c : cases) {
        Game::save("gold", c.balance);
        EXPECT_EQ(Game::consumeGold(c.price), c.paid) << c.balance << " - " << c.price;
        EXPECT_EQ(Game::readInt("gold"), c.after) << c.balance << " - " << c.price;
    }
    Game::addGold(10);
    restart();
    // The last case left 0, so the 10 added are the whole balance.
    EXPECT_EQ(Game::readInt("gold"), 10);
}

TEST_F(GameServices, TheHintCountStartsAtThreeAndNeverGoesBelowZero) {
    EXPECT_EQ(Game::getTips(), 3);
    // 3 - 5 would be -2; the count is held at 0, both as returned and as saved. Adding 4 below
    // therefore gives 4 and not 2.
    Game::addTips(-5);
    EXPECT_EQ(Game::getTips(), 0);
    EXPECT_EQ(Game::readInt("tipsCount"), 0);
    Game::addTips(4);
    restart();
    EXPECT_EQ(Game::getTips(), 4);
}

TEST_F(GameServices, EveryKindOfValueSurvivesARestart) {
    const std::vector<std::int64_t> hints = {1, 0, 3};
    Game::save("fristOpen", true);
    Game::save("gold", 100);
    // Far too large for 32 bits, as a total in milliseconds can be.
    Game::save("gameTime", 9.5e12);
    Game::save("effectVolume", 0.25);
    Game::save("currentLevelClass", std::string("GameSceneHorse"));
    Game::save("tipsUnlockState", hints);
    restart();
    EXPECT_TRUE(Game::readBoolean("fristOpen"));
    EXPECT_EQ(Game::readInt("gold"), 100);
    EXPECT_EQ(Game::readNumber("gameTime"), 9.5e12);
    EXPECT_EQ(Game::getEffectVolume(), 0.25);
    EXPECT_EQ(Game::getBGVolume(), 1); // absent: the default
    EXPECT_EQ(Game::readString("currentLevelClass"), "GameSceneHorse");
    // Asserted, because the next line dereferences the value.
    ASSERT_TRUE(Game::read("tipsUnlockState"));
    EXPECT_EQ(Game::read("tipsUnlockState")->intArray(), hints);
    // A key never saved reads as no value at all, but as false through the typed reader.
    EXPECT_FALSE(Game::read("isAllPass"));
    EXPECT_FALSE(Game::readBoolean("isAllPass"));
}

TEST_F(GameServices, AnUnflushedValueReachesTheDiskWithTheNextSave) {
    Game::set("currentLevelClass", std::string("GameScenePrecog"));
    // Read straight from the file: nothing written yet.
    EXPECT_FALSE(engine::KeyValueStore::open(CONFIG::STORE_NAME, folder.path())->has("currentLevelClass"));
    // Saving one key writes the whole store, so the value that was only set goes along with it.
    Game::save("gold", 5);
    EXPECT_EQ(engine::KeyValueStore::open(CONFIG::STORE_NAME, folder.path())->readString("currentLevelClass"),
              "GameScenePrecog");
}

// The play clock of a headless application, which a test can move on.
class PlayTime : public GameServices {
protected:
    engine::Application app{game_test::headless()};
    // In milliseconds, the unit of Game::now(): 3,600,000.
    static constexpr double Hour = 3600.0 * 1000.0;
};

TEST_F(PlayTime, AccumulatesAcrossManyLongRunsBeyondThirtyTwoBits) {
    // Twenty runs of a hundred hours each; boot stores initTime a hundred hours back.
    double expected = 0;
    for (int run = 0; run < 20; ++run) {
        // Putting the start back makes a hundred hours pass without stepping the clock. Each round
        // then adds 360,000,000 ms to the total that the last restart read back.
        Game::save("initTime", Game::now() - 100 * Hour);
        Game::accountPlayTime();
        expected += 100 * Hour;
        restart();
    }
    // Millisecond timestamps are exact in doubles; only the clock's fractions of a frame round.
    EXPECT_NEAR(Game::readNumber("gameTime"), expected, 0.01);
    // The total is 7,200,000,000 ms, beyond the 4,294,967,296 that an unsigned 32-bit count can
    // hold.
    EXPECT_GT(expected, 4294967296.0);
    // Accounting moves the start up to now, so that no span is counted twice. The values match
    // exactly because no frame is stepped in this test.
    EXPECT_EQ(Game::readNumber("initTime"), Game::now());
}

TEST_F(PlayTime, StartsFromNowWithoutAStartAndStopsForGoodOnceAllIsCleared) {
    // The call still stores the present as the start, which is what the next accounting measures
    // from.
    Game::accountPlayTime(); // no initTime: nothing is counted
    EXPECT_EQ(Game::readNumber("gameTime"), 0);
    app.step();
    app.step();
    Game::accountPlayTime();
    // Two frames at 60 a second last 2000 / 60, about 33.33 ms.
    EXPECT_NEAR(Game::readNumber("gameTime"), 2000.0 / 60, 1e-3);
    Game::save("isAllPass", true);
    // An hour is waiting to be counted, yet once isAllPass is set the total stays at 33.33 ms.
    Game::save("initTime", Game::now() - Hour);
    Game::accountPlayTime();
    EXPECT_NEAR(Game::readNumber("gameTime"), 2000.0 / 60, 1e-3);
}

// A window decodes the boot picture on the loader while it opens; the picture it gets is the
// one decoded on the spot, and a second boot of the run decodes it again.
TEST(BootPicture, DecodedAheadOnTheLoaderItIsThePictureDecodedAtOnce) {
    // Loaded before the prefetch, so it is decoded on the spot and serves as the reference.
    auto atOnce = loadBootPicture();
    prefetchBootPicture();
    auto ahead = loadBootPicture();
    // The prefetched picture was handed out by the call before, so this one has to decode afresh.
    auto again = loadBootPicture();
    ASSERT_TRUE(atOnce && ahead && again);
    SDL_Surface* a = atOnce->page()->pixels();
    SDL_Surface* b = ahead->page()->pixels();
    ASSERT_TRUE(a && b);
    // Sizes must agree before the rows are compared, because a's height and width decide how much
    // of b is read.
    ASSERT_EQ(a->w, b->w);
    ASSERT_EQ(a->h, b->h);
    EXPECT_DOUBLE_EQ(ahead->scale(), atOnce->scale());
    // Every 97th row is enough of a sample and keeps the test quick.
    for (int y = 0; y < a->h; y += 97)
        EXPECT_EQ(std::memcmp(static_cast<const char*>(a->pixels) + y * a->pitch,
                              static_cast<const char*>(b->pixels) + y * b->pitch, static_cast<std::size_t>(a->w) * 4),
                  0)
            << "row " << y;
    EXPECT_EQ(again->page()->width(), a->w);
}

} // namespace
