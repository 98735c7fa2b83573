// Level 7's shelters as the rules see them: each shelter is drawn from its registration point, so
// the formulas that send 乐乐 there put his feet where the picture says: beside the near tree's
// trunk under its crown, where the falling trunk lands, on the building's doorstep, and at the
// foot of the far tree under its crown.
#include "game/level/GameSceneThunder.h"

#include "LevelFixture.h"

#include <functional>
#include <gtest/gtest.h>

using namespace engine;
using wugo::GameSceneThunder;

namespace {

DisplayObjectPtr child(const DisplayObjectPtr& o, const std::string& name) {
    auto s = std::dynamic_pointer_cast<Sprite>(o);
    return s ? s->getChildByName(name) : nullptr;
}

class Thunder : public game_test::LevelFixture {
public:
    void SetUp() override {
        LevelFixture::SetUp();
        level = start(std::make_shared<GameSceneThunder>());
        for (const auto& [name, slot] : {std::pair{"lele", &lele}, {"tree1", &tree1}, {"tree2", &tree2}, {"lou", &lou}}) {
            *slot = findNamed(level, name);
            ASSERT_TRUE(*slot) << name;
        }
        scene = lele->parent();
    }
    Rectangle inScene(const DisplayObjectPtr& o) { return o->getBounds(scene); }

    std::shared_ptr<GameSceneThunder> level;
    DisplayObjectPtr lele, tree1, tree2, lou;
    const DisplayObject* scene = nullptr;
};

// The rules take a shelter's x, y as the top-left corner of what is drawn.
TEST_F(Thunder, EveryShelterIsDrawnFromItsRegistrationPoint) {
    for (const auto& shelter : {tree1, tree2, lou}) {
        SCOPED_TRACE(shelter->name());
        const Rectangle drawn = inScene(shelter);
        EXPECT_NEAR(drawn.x, shelter->x(), 2);
        EXPECT_NEAR(drawn.y, shelter->y(), 2);
    }
}

TEST_F(Thunder, EachShelterPutsHisFeetOnItsGround) {
    struct Case {
        const char* shelter;
        const char* aim;
        // Where his feet (his registration point) must be, from the shelter's parts.
        std::function<void(const Point&, const DisplayObjectPtr&)> check;
    };
    const Case cases[] = {
        {"tree1", "crown",
         [this](const Point& feet, const DisplayObjectPtr& tree) {
             const Rectangle trunk = inScene(child(tree, "trunk")), crown = inScene(child(tree, "crown"));
             EXPECT_GT(feet.x, trunk.right()) << "beside the trunk";
             EXPECT_LT(feet.x, crown.right()) << "under the crown";
             EXPECT_NEAR(feet.y, trunk.bottom(), 3) << "on the ground at its foot";
         }},
        {"lou", "door",
         [this](const Point& feet, const DisplayObjectPtr& building) {
             const Rectangle door = inScene(child(building, "door"));
             EXPECT_GT(feet.x, door.x);
             EXPECT_LT(feet.x, door.right());
             EXPECT_NEAR(feet.y, door.bottom(), 3) << "on the threshold";
         }},
        {"tree2", "crown",
         [this](const Point& feet, const DisplayObjectPtr& tree) {
             const Rectangle trunk = inScene(child(tree, "trunk")), crown = inScene(child(tree, "crown"));
             EXPECT_GT(feet.x, crown.x + crown.width / 2) << "under the right of the crown";
             EXPECT_LT(feet.x, crown.right()) << "under the crown";
             EXPECT_NEAR(feet.y, trunk.bottom(), 3) << "on the ground at its foot";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shelter);
        // A fresh level for each shelter.
        TearDown();
        SetUp();
        const DisplayObjectPtr shelter = findNamed(level, c.shelter);
        tap(child(shelter, c.aim));
        // Both walks take 2 s.
        run(125);
        c.check({lele->x(), lele->y()}, shelter);
    }
}

} // namespace
