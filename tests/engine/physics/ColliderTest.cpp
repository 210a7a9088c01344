/*
 * Builds small scenes through the fixture's helpers, lets simulated time pass where bodies have to
 * move, and compares the outcome with numbers worked out by hand from the shapes' sizes. Ray and
 * shape queries run mostly straight after the objects are placed; collision and trigger tests step
 * the world and then read positions or the counts a Recorder on the object has gathered. Distances
 * follow from two facts: a box with no size set is 1 m wide, and the floor's top is at y = 0.
 * Bounds on positions sit between the right outcome and the one a failure would give, so they
 * tolerate solver error but still tell the two apart.
 */
#include "PhysicsFixture.h"

namespace engine::test {
namespace {

// --- Raycasts ----------------------------------------------------------------------------------

struct RayCase {
    // Shown when a check fails. It holds spaces and commas, so it cannot serve as the test's own
    // name.
    const char* name;
    Vector3 origin, direction;
    // In metres along the direction; Mathf::Infinity sets no limit.
    float maxDistance;
    const char* expected;  // object hit, or nullptr
    float distance;        // m, when hit
};
class Raycasts : public PhysicsTest, public ::testing::WithParamInterface<RayCase> {
protected:
    // Lines the targets up on the z axis at y = 0.5. From the origin, a ray towards +z meets the
    // trigger at 1.5, Near at 4.5 and Far at 9.5, while one towards -z meets the ball at 4.5.
    // Moving any of these changes the distances in the table.
    void SetUp() override {
        CreateFloor();
        GameObject* near = engine.CreateObject("Near");
        near->transform()->setPosition({0, 0.5f, 5});
        near->AddComponent<BoxCollider>();
        GameObject* far = engine.CreateObject("Far");
        far->transform()->setPosition({0, 0.5f, 10});
        far->AddComponent<BoxCollider>();
        GameObject* zone = engine.CreateObject("Zone");
        zone->transform()->setPosition({0, 0.5f, 2});
        zone->AddComponent<BoxCollider>()->setIsTrigger(true);
        CreateSphere("Ball", {0, 0.5f, -5});
    }
};

TEST_P(Raycasts, FindTheNearestHitWithinTheDistance) {
    const RayCase& c = GetParam();
    RaycastHit hit;
    bool got = Physics::Raycast(c.origin, c.direction, hit, c.maxDistance);
    // A row that expects a miss ends here, because the hit holds no result to compare.
    if (!c.expected) {
        EXPECT_FALSE(got) << c.name;
        return;
    }
    ASSERT_TRUE(got) << c.name;
    // Stops the row before the collider is used by the next line.
    ASSERT_TRUE(hit.collider) << c.name;
    EXPECT_EQ(hit.collider->name(), c.expected) << c.name;
    EXPECT_NEAR(hit.distance, c.distance, 3e-3f) << c.name;  // Bullet's convex ray cast is good to ~1 mm
    // The reported point must agree with the reported distance: it lies that many metres from the
    // origin along the unit direction. Normalizing here keeps the check right for a row whose
    // direction is not of length 1.
    EXPECT_NEAR((hit.point - (c.origin + c.direction.normalized() * c.distance)).magnitude(), 0, 3e-3f);
    EXPECT_LT(Vector3::Dot(hit.normal, c.direction), 0) << "the normal faces the ray";
}
// Test names may hold only letters, digits and underscores, so the rows are lettered by their
// position, A for the first to H for the eighth. Inserting a row shifts the letters after it.
INSTANTIATE_TEST_SUITE_P(
    Table, Raycasts,
    ::testing::Values(RayCase{"nearest of two, trigger skipped", {0, 0.5f, 0}, {0, 0, 1}, Mathf::Infinity, "Near", 4.5f},
                      RayCase{"max distance short of it", {0, 0.5f, 0}, {0, 0, 1}, 4.4f, nullptr, 0},
                      RayCase{"max distance just reaching", {0, 0.5f, 0}, {0, 0, 1}, 4.6f, "Near", 4.5f},
                      RayCase{"down onto the floor", {3, 10, 0}, {0, -1, 0}, Mathf::Infinity, "Floor", 10},
                      RayCase{"from inside a box, the box is not hit", {0, 0.5f, 5}, {0, 0, 1}, Mathf::Infinity, "Far", 4.5f},
                      RayCase{"a rigid body", {0, 0.5f, 0}, {0, 0, -1}, 100, "Ball", 4.5f},
                      RayCase{"from a wheel's centre down: the ground, not the wheel", {0, 0.5f, -5}, {0, -1, 0}, Mathf::Infinity, "Floor", 0.5f},
                      RayCase{"nothing up there", {0, 5, 0}, {0, 1, 0}, Mathf::Infinity, nullptr, 0}),
    [](const auto& info) { return std::string(1, static_cast<char>('A' + info.index)); });

// The box is centred on the origin, so its near face is at z = -0.5, 4.5 m from the ray's start.
// The same ray misses with the default arguments and hits with Collide, which shows that the
// argument alone makes the difference.
TEST_F(PhysicsTest, RaycastHitsTriggersOnlyWhenAsked) {
    GameObject* zone = engine.CreateObject("Zone");
    zone->AddComponent<BoxCollider>()->setIsTrigger(true);
    EXPECT_FALSE(Physics::Raycast({0, 0, -5}, {0, 0, 1}));
    RaycastHit hit;
    EXPECT_TRUE(Physics::Raycast({0, 0, -5}, {0, 0, 1}, hit, 100, Physics::DefaultRaycastLayers,
                                 QueryTriggerInteraction::Collide));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
}

TEST_F(PhysicsTest, RaycastAllSphereCastAndOverlapSphere) {
    CreateFloor();
    for (int i = 1; i <= 3; ++i) {
        GameObject* b = engine.CreateObject("B" + std::to_string(i));
        b->transform()->setPosition({0, 0.5f, 3.0f * i});
        b->AddComponent<BoxCollider>();
    }
    // The boxes are centred at z = 3, 6 and 9. The checks below rely on the hits being ordered
    // from nearest to farthest.
    auto hits = Physics::RaycastAll({0, 0.5f, 0}, {0, 0, 1});
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].collider->name(), "B1");
    EXPECT_EQ(hits[2].collider->name(), "B3");
    RaycastHit hit;
    // The distance is how far the sphere's centre travels: the near face of B1 is at z = 2.5, less
    // the radius of 0.4, gives 2.1. With its centre at y = 0.6 the sphere clears the floor by 0.2,
    // so the floor cannot be the first hit.
    ASSERT_TRUE(Physics::SphereCast({0, 0.6f, 0}, 0.4f, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider->name(), "B1");
    EXPECT_NEAR(hit.distance, 2.1f, 0.05f);
    // The sphere reaches from z = 3.4 to 5.4. B1 ends at 3.5 and is touched, B2 begins at 5.5 and
    // is not, and the floor lies 0.5 below the centre.
    auto near = Physics::OverlapSphere({0, 0.5f, 4.4f}, 1.0f);
    ASSERT_EQ(near.size(), 2u);  // B1 and the floor
}

// The default mask leaves the ignored layer out; AllLayers brings it back for the same ray.
TEST_F(PhysicsTest, LayerMaskSkipsOtherLayers) {
    GameObject* b = engine.CreateObject("Hidden");
    b->layer = Physics::IgnoreRaycastLayer;
    b->AddComponent<BoxCollider>();
    EXPECT_FALSE(Physics::Raycast({0, 0, -5}, {0, 0, 1}));
    EXPECT_TRUE(Physics::Raycast({0, 0, -5}, {0, 0, 1}, 100, Physics::AllLayers));
}

// A ray cast from inside a body it may not report (a bike's ground probe from inside its own
// wheel) goes through to what lies beyond; a body with one reportable collider among others on
// the ignored layer is still hit, on that collider.
TEST_F(PhysicsTest, RaysPassBodiesOnTheIgnoredLayerAndHitTheirReportableParts) {
    CreateFloor();
    GameObject* wheel = CreateSphere("Wheel", {0, 0.3f, 0}, 0.3f);
    wheel->layer = Physics::IgnoreRaycastLayer;
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0.3f, 0}, Vector3::down(), hit));
    EXPECT_EQ(hit.collider->name(), "Floor");
    EXPECT_NEAR(hit.distance, 0.3f, 1e-4f);

    GameObject* bike = CreateBox("Bike", {3, 1, 0}, {1, 0.2f, 1});
    bike->layer = Physics::IgnoreRaycastLayer;
    // The seat has no Rigidbody of its own, so its collider belongs to the bike's body, yet it
    // keeps its own layer. The filter therefore has to judge each collider, not the body as a
    // whole.
    GameObject* seat = engine.CreateObject("Seat", bike->transform());
    seat->transform()->setLocalPosition({0, 0.5f, 0});
    seat->AddComponent<BoxCollider>()->setSize({0.4f, 0.2f, 0.4f});
    Simulate(dt());
    ASSERT_TRUE(Physics::Raycast({3, 3, 0}, Vector3::down(), hit));
    EXPECT_EQ(hit.collider->name(), "Seat");
    // The body spans x from 2.5 to 3.5 and the seat from 2.8 to 3.2, so at 3.45 the ray crosses
    // the body alone and must carry on to the floor.
    ASSERT_TRUE(Physics::Raycast({3.45f, 3, 0}, Vector3::down(), hit));  // beside the seat, over the body
    EXPECT_EQ(hit.collider->name(), "Floor");
}

// --- Collisions ------------------------------------------------------------------------------

struct IgnoreCase {
    bool ignore;
};
class IgnoredPair : public PhysicsTest, public ::testing::WithParamInterface<IgnoreCase> {};

// The table's top is at y = 2.1, so a ball of radius 0.3 ends with its centre at 2.4 on the table
// or at 0.3 on the floor. Three seconds leave ample time to settle after a fall that takes about
// one.
TEST_P(IgnoredPair, PassesThrough) {
    CreateFloor();
    GameObject* table = engine.CreateObject("Table");
    table->transform()->setPosition({0, 2, 0});
    table->AddComponent<BoxCollider>()->setSize({4, 0.2f, 4});
    GameObject* ball = CreateSphere("Ball", {0, 5, 0}, 0.3f);
    if (GetParam().ignore)
        Physics::IgnoreCollision(ball->GetComponent<Collider>(), table->GetComponent<Collider>());
    Simulate(3);
    float y = ball->transform()->position().y;
    if (GetParam().ignore) EXPECT_NEAR(y, 0.3f, 0.02f) << "fell through the table onto the floor";
    else EXPECT_NEAR(y, 2.1f + 0.3f, 0.02f) << "rests on the table";
    EXPECT_EQ(Physics::GetIgnoreCollision(ball->GetComponent<Collider>(), table->GetComponent<Collider>()),
              GetParam().ignore);
}
INSTANTIATE_TEST_SUITE_P(Pairs, IgnoredPair, ::testing::Values(IgnoreCase{true}, IgnoreCase{false}));

TEST_F(PhysicsTest, UnignoringAPairMakesItCollideAgain) {
    CreateFloor();
    GameObject* table = engine.CreateObject("Table");
    table->transform()->setPosition({0, 2, 0});
    table->AddComponent<BoxCollider>()->setSize({4, 0.2f, 4});
    GameObject* ball = CreateSphere("Ball", {0, 1.5f, 0}, 0.3f);
    // Without gravity the ball moves at exactly the speed it is given, which makes its place after
    // each stretch of time predictable.
    ball->GetComponent<Rigidbody>()->setUseGravity(false);
    Physics::IgnoreCollision(ball->GetComponent<Collider>(), table->GetComponent<Collider>());
    ball->GetComponent<Rigidbody>()->setVelocity({0, 1, 0});
    // Rising at 1 m/s from y = 1.5 brings the centre to 2.0, in the middle of a table that spans
    // 1.9 to 2.1.
    Simulate(0.5f);  // now inside the table's bounds
    Physics::IgnoreCollision(ball->GetComponent<Collider>(), table->GetComponent<Collider>(), false);
    // Lifted clear before the next step, so that the pair meets from above instead of starting in
    // deep overlap. At 2 m/s downwards the ball would be at y = 1 after a second if still ignored;
    // on the table it stays near 2.4.
    ball->transform()->setPosition({0, 3, 0});
    ball->GetComponent<Rigidbody>()->setVelocity({0, -2, 0});
    Simulate(1);
    EXPECT_GT(ball->transform()->position().y, 2.3f);
}

// Between two bodies the filter's answer is remembered: it must be asked again once the pair is
// unignored, and once a body gains a collider the ignored pair does not cover.
struct BodyIgnoreCase {
    // Used as the test's name, so it must hold no spaces.
    const char* name;
    bool unignore;  // else: a plate is added to the body above the ball
};
class IgnoredBodies : public PhysicsTest, public ::testing::WithParamInterface<BodyIgnoreCase> {};

TEST_P(IgnoredBodies, CollideAgainOnceTheIgnoreNoLongerCoversThem) {
    GameObject* block = engine.CreateObject("Block");
    block->transform()->setPosition({0, 0.5f, 0});
    block->AddComponent<BoxCollider>();
    // Makes the block a body of its own, one that gravity and the ball cannot move. A collider
    // added to a child later then joins this body.
    block->AddComponent<Rigidbody>()->setIsKinematic(true);
    GameObject* ball = CreateSphere("Ball", {0, 0.5f, 0}, 0.2f);
    auto* body = ball->GetComponent<Rigidbody>();
    body->setUseGravity(false);
    body->setVelocity({0, 1, 0});
    // The pair names the block's box and no other collider, so it does not cover the plate added
    // further down.
    Physics::IgnoreCollision(ball->GetComponent<Collider>(), block->GetComponent<Collider>());
    Simulate(0.3f);  // rising inside the block: the pair is found and judged ignored
    ASSERT_NEAR(ball->transform()->position().y, 0.8f, 0.05f) << "passed through the ignored block";
    if (GetParam().unignore) {
        Physics::IgnoreCollision(ball->GetComponent<Collider>(), block->GetComponent<Collider>(), false);
        // Coming down at 1 m/s for 3 s, the ball would reach y = 0 if still ignored. The block's
        // top is at 1, so a ball of radius 0.2 comes to rest at 1.2.
        ball->transform()->setPosition({0, 3, 0});
        body->setVelocity({0, -1, 0});
        Simulate(3);
        EXPECT_GT(ball->transform()->position().y, 1.15f) << "fell through the block it no longer ignores";
    } else {
        GameObject* plate = engine.CreateObject("Plate");
        plate->transform()->SetParent(block->transform(), false);
        // Local height 2 above the block's centre at 0.5 puts the plate at y = 2.5 with its
        // underside at 2.45. The ball is still rising at 1 m/s from 0.8 and would reach 3.8
        // unhindered; the plate stops its centre at about 2.25.
        plate->transform()->setLocalPosition({0, 2, 0});
        plate->AddComponent<BoxCollider>()->setSize({2, 0.1f, 2});
        Simulate(3);
        EXPECT_LT(ball->transform()->position().y, 2.3f) << "rose through the plate added to the block";
    }
}
INSTANTIATE_TEST_SUITE_P(Cases, IgnoredBodies,
                         ::testing::Values(BodyIgnoreCase{"Unignored", true}, BodyIgnoreCase{"NewCollider", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, TenStackedBoxesStayUp) {
    CreateFloor();
    std::vector<GameObject*> boxes;
    // Each box starts exactly on the one below, so nothing has to fall into place: the tenth is
    // centred at 0.5 + 9 = 9.5.
    for (int i = 0; i < 10; ++i) boxes.push_back(CreateBox("Box" + std::to_string(i), {0, 0.5f + 1.0f * i, 0}));
    Simulate(5);
    GameObject* top = boxes.back();
    EXPECT_NEAR(top->transform()->position().y, 9.5f, 0.1f);
    // Height alone would miss a stack that leans, so sideways drift and tilt are bounded as well.
    EXPECT_LT(Vector3(top->transform()->position().x, 0, top->transform()->position().z).magnitude(), 0.1f);
    EXPECT_LT(Vector3::Angle(top->transform()->up(), Vector3::up()), 2.0f);
}

TEST_F(PhysicsTest, CollisionEventsCarryImpulseAndRelativeVelocity) {
    CreateFloor();
    GameObject* ball = CreateSphere("Ball", {0, 2, 0}, 0.5f, 2);
    Recorder* rec = ball->AddComponent<Recorder>();
    // Both sides of the contact are recorded: the floor, which has no Rigidbody, must get the call
    // too.
    Recorder* floorRec = GameObject::Find("Floor")->AddComponent<Recorder>();
    Simulate(1.5f);
    EXPECT_EQ(rec->collisionEnters, 1);
    EXPECT_EQ(floorRec->collisionEnters, 1);
    EXPECT_GT(rec->collisionStays, 10);
    const Collision& c = rec->lastEnter;
    ASSERT_TRUE(c.collider);
    EXPECT_EQ(c.collider->name(), "Floor");
    // Empty because the other side, the floor, has no body.
    EXPECT_FALSE(c.rigidbody);
    // Falling 1.5 m: about 5.4 m/s at impact; the floor's velocity minus the ball's points up.
    EXPECT_GT(c.relativeVelocity.y, 4.5f);
    // The ball has mass 2, so stopping it from about 5.4 m/s takes an impulse of about 10.8; the
    // bound of 8 leaves room for solver differences.
    EXPECT_GT(c.impulse.y, 2 * 4.0f) << "stops about m·v";
    ASSERT_GE(c.contactCount(), 1);
    // The normal points from the other collider towards the one receiving the event, here up out
    // of the floor.
    EXPECT_NEAR(c.GetContact(0).normal.y, 1, 1e-3f);
    EXPECT_NEAR(c.GetContact(0).point.y, 0, 0.05f);
    ball->GetComponent<Rigidbody>()->setVelocity({0, 5, 0});
    Simulate(0.3f);
    EXPECT_EQ(rec->collisionExits, 1);
}

// Behaviours that keep the empty collision calls are found out by their first call of each kind
// and left out after it; behaviours that take a kind keep getting it, also one added later.
TEST_F(PhysicsTest, CollisionCallsKeepReachingTheBehavioursThatTakeThem) {
    struct Plain : MonoBehaviour {};
    struct EntersOnly : MonoBehaviour {
        int enters = 0;
        void OnCollisionEnter(Collision&) override { ++enters; }
    };
    CreateFloor();
    GameObject* ball = CreateSphere("Ball", {0, 1, 0}, 0.5f, 2);
    Plain* plain = ball->AddComponent<Plain>();
    EntersOnly* enters = ball->AddComponent<EntersOnly>();
    Simulate(1);
    EXPECT_EQ(enters->enters, 1);
    // The ball has landed and rested but not left the floor, so the exit call has not been tried
    // yet and its flag is still unset.
    EXPECT_EQ(plain->ignoredCollisions(), MonoBehaviour::kCollisionEnter | MonoBehaviour::kCollisionStay);
    EXPECT_EQ(enters->ignoredCollisions(), MonoBehaviour::kCollisionStay);
    // Added while the ball is already resting, so its stay calls must start even though both
    // earlier behaviours have been dropped from that kind.
    Recorder* rec = ball->AddComponent<Recorder>();
    Simulate(0.5f);
    EXPECT_GT(rec->collisionStays, 10);
    ball->GetComponent<Rigidbody>()->setVelocity({0, 5, 0});
    Simulate(0.3f);
    EXPECT_EQ(rec->collisionExits, 1);
    // The Recorder takes every kind that has reached it, so none is marked as ignored.
    EXPECT_EQ(rec->ignoredCollisions(), 0);
}

TEST_F(PhysicsTest, MaterialsSetFrictionAndBounce) {
    CreateFloor();
    auto ice = std::make_shared<PhysicMaterial>("Ice", 0, 0);
    auto rubber = std::make_shared<PhysicMaterial>("Rubber", 1, 1, 1);
    rubber->bounceCombine = PhysicMaterialCombine::Maximum;
    GameObject* slider = CreateBox("Slider", {0, 0.5f, 0});
    slider->GetComponent<Collider>()->setSharedMaterial(ice);
    // Minimum lets the ice's friction of 0 win over whatever the floor has.
    slider->GetComponent<Collider>()->material().frictionCombine = PhysicMaterialCombine::Minimum;
    GameObject* grippy = CreateBox("Grippy", {5, 0.5f, 0});
    grippy->GetComponent<Collider>()->setSharedMaterial(rubber);
    GameObject* ball = CreateSphere("Ball", {-5, 3, 0});
    ball->GetComponent<Collider>()->setSharedMaterial(rubber);
    // Lets the boxes settle into contact before they are pushed, so that friction acts from the
    // start.
    Simulate(0.3f);
    slider->GetComponent<Rigidbody>()->setVelocity({0, 0, 5});
    grippy->GetComponent<Rigidbody>()->setVelocity({0, 0, 5});
    Simulate(1);
    // Without friction 5 m/s carries the slider 5 m in a second. Stopping within 2 m takes a
    // friction coefficient of about 0.64, from 25 / (2 · 9.81 · 0.64).
    EXPECT_GT(slider->transform()->position().z, 4.5f);
    EXPECT_LT(grippy->transform()->position().z, 2.0f);
    // The ball bounced (a bounciness of 1, combined by maximum, against the floor's 0).
    Simulate(0.5f);
    // Speed plus height stays large through the whole bounce, at the top as well as near the
    // floor, so the moment of reading does not matter. A ball at rest would give just its radius,
    // 0.5.
    EXPECT_GT(ball->GetComponent<Rigidbody>()->velocity().magnitude() + ball->transform()->position().y, 1.0f);
}

// Rolling across the inner edges between triangles must not kick the ball up or let it sink.
TEST_F(PhysicsTest, ASphereRollsOverAFlatTriangleMeshAsOverAPlane) {
    CreateMeshFloor(100, 1.0f);  // 20,000 triangles
    GameObject* ball = CreateSphere("Wheel", {0, 0.3f, -40}, 0.3f, 10);
    Rigidbody* rb = ball->GetComponent<Rigidbody>();
    // Keeps a limit on spin from cutting down the 100 rad/s set below, which would make the ball
    // skid.
    rb->setMaxAngularVelocity(Mathf::Infinity);
    rb->setSleepThreshold(0);
    Steps(2);
    rb->setVelocity({3, 0, 30});
    // Matches rolling without slipping at a radius of 0.3: 30 / 0.3 = 100 about x and -3 / 0.3 =
    // -10 about z. Any other spin would bring friction into the result.
    rb->setAngularVelocity({100, 0, -10});
    float worstVy = 0, worstGap = 0;
    // The worst value over single steps is kept, since a bump at one edge would be gone again by
    // the end.
    for (int i = 0; i < 100; ++i) {
        Steps(1);
        worstVy = std::max(worstVy, std::fabs(rb->velocity().y));
        worstGap = std::max(worstGap, std::fabs(ball->transform()->position().y - 0.3f));
    }
    EXPECT_LT(worstVy, 0.05f);
    EXPECT_LT(worstGap, 0.01f);
}

// --- Triggers --------------------------------------------------------------------------------

TEST_F(PhysicsTest, TriggerEnterAndExitFireOnceEachWithTheTag) {
    GameObject* zone = engine.CreateObject("Zone");
    zone->tag = "Finish";
    zone->transform()->setPosition({0, 0, 5});
    zone->AddComponent<BoxCollider>()->setSize({4, 4, 2});
    zone->GetComponent<Collider>()->setIsTrigger(true);
    Recorder* zoneRec = zone->AddComponent<Recorder>();
    GameObject* ball = CreateSphere("Ball", {0, 0, 0});
    ball->tag = "Player";
    Recorder* ballRec = ball->AddComponent<Recorder>();
    Rigidbody* rb = ball->GetComponent<Rigidbody>();
    rb->setUseGravity(false);
    rb->setVelocity({0, 0, 5});
    // The zone spans z from 4 to 6. At 5 m/s the ball is at its centre after one second, entered
    // but not left; after 2.5 s it is at 12.5, well past it.
    Simulate(1.0f);
    EXPECT_EQ(ballRec->triggerEnters, 1);
    EXPECT_EQ(zoneRec->triggerEnters, 1);
    EXPECT_EQ(ballRec->triggerExits, 0);
    Simulate(1.5f);
    EXPECT_EQ(ballRec->triggerEnters, 1);
    EXPECT_EQ(ballRec->triggerExits, 1);
    EXPECT_EQ(zoneRec->triggerExits, 1);
    // One tag is recorded on entering and one on leaving, each being the tag of the other object.
    EXPECT_EQ(ballRec->tags, (std::vector<std::string>{"Finish", "Finish"}));
    EXPECT_EQ(zoneRec->tags, (std::vector<std::string>{"Player", "Player"}));
    EXPECT_EQ(ballRec->collisionEnters, 0) << "a trigger does not collide";
    EXPECT_GT(ball->transform()->position().z, 10) << "and does not slow the ball";
}

TEST_F(PhysicsTest, ATriggerOnAMovingBodyReportsTheGroundItTouches) {
    CreateFloor();
    GameObject* bike = CreateBox("Bike", {0, 0.5f, 0});
    GameObject* sensor = engine.CreateObject("Sensor", bike->transform());
    // Puts the sensor's centre at floor height, so it reaches 0.2 below the surface. It also
    // overlaps the bike's own box, and the single enter expected below shows that a body does not
    // report itself.
    sensor->transform()->setLocalPosition({0, -0.5f, 0});
    sensor->AddComponent<SphereCollider>()->setRadius(0.2f);
    sensor->GetComponent<Collider>()->setIsTrigger(true);
    Recorder* rec = sensor->AddComponent<Recorder>();
    Simulate(1);
    EXPECT_EQ(rec->triggerEnters, 1);
    ASSERT_FALSE(rec->tags.empty());
    EXPECT_EQ(rec->tags[0], "Ground");
    bike->GetComponent<Rigidbody>()->setVelocity({0, 6, 0});
    // At 6 m/s upwards the bike climbs about 1.6 m in this time, far more than the 0.2 needed to
    // lift the sensor clear.
    Simulate(0.4f);
    EXPECT_EQ(rec->triggerExits, 1);
}

// --- 2D triggers -----------------------------------------------------------------------------

TEST_F(PhysicsTest, FlatCardsEnterAndLeaveCells) {
    // Makes a 100 by 100 trigger without a Rigidbody2D and returns the Recorder that counts what
    // enters it.
    auto cell = [this](const char* name, Vector2 at) {
        GameObject* go = engine.CreateObject(name);
        go->tag = "Cell";
        go->transform()->setPosition(Vector3(at));
        auto* c = go->AddComponent<BoxCollider2D>();
        c->size = {100, 100};
        c->isTrigger = true;
        return go->AddComponent<Recorder>();
    };
    Recorder* a = cell("A", {0, 0});
    Recorder* b = cell("B", {90, 0});  // overlaps A, but two static cells never report each other
    GameObject* card = engine.CreateObject("Card");
    card->tag = "Cherry";
    card->transform()->setPosition({0, 300, 0});
    card->AddComponent<BoxCollider2D>()->size = {80, 80};
    card->AddComponent<Rigidbody2D>();
    Recorder* cardRec = card->AddComponent<Recorder>();
    // The card starts at y = 300, its lower edge at 260 and well above the cells, so any enter
    // counted here would come from the two cells meeting each other.
    Steps(2);
    EXPECT_EQ(a->triggerEnters2D + b->triggerEnters2D, 0);
    // Moves of 20 are small enough not to jump over a cell. The card overlaps A while its centre
    // is within 90 of it, so it enters at y = 80 and has left by y = -100.
    for (int i = 0; i < 30; ++i) {
        card->transform()->setPosition({0, 300 - 20.0f * i, 0});
        Steps(1);
    }
    EXPECT_EQ(a->triggerEnters2D, 1);
    EXPECT_EQ(a->triggerExits2D, 1);
    EXPECT_EQ(a->tags, (std::vector<std::string>{"Cherry", "Cherry"}));
    EXPECT_EQ(cardRec->triggerEnters2D, 1);
    // The card's right edge and B's left edge are both at x = 40: touching without overlapping is
    // not an enter.
    EXPECT_EQ(b->triggerEnters2D, 0);
    // Destroying a card inside a cell tells the cell it left.
    card->transform()->setPosition({90, 0, 0});
    Steps(1);
    EXPECT_EQ(b->triggerEnters2D, 1);
    engine.Destroy(card);
    // Destroy is deferred to the end of a frame; a frame of zero length carries it out without
    // advancing time.
    engine.Frame(0);
    EXPECT_EQ(b->triggerExits2D, 1);
}

// Static boxes of any size are hit exactly (Bullet's own ray test misses parts of a 4 km box).
TEST_F(PhysicsTest, RaycastAgainstStaticBoxesIsExactAtAnySize) {
    GameObject* huge = CreateFloor(4000);
    GameObject* wall = engine.CreateObject("Wall");
    wall->transform()->SetPositionAndRotation({50, 2, 0}, Quaternion::Euler(0, 30, 0));
    wall->AddComponent<BoxCollider>()->setSize({1, 4, 20});
    engine.Frame(dt());
    // A distance of 0 on a row that hits means its distance and normal are left to the separate
    // check after the loop.
    struct Case {
        Vector3 origin, dir;
        bool hit;
        float distance;
        Vector3 normal;
    } cases[] = {
        {{0, 1, 0}, Vector3::down(), true, 1, Vector3::up()},
        {{0.4f, 1, 0.66f}, Vector3::down(), true, 1, Vector3::up()},
        {{1500, 3, -1700}, Vector3::down(), true, 3, Vector3::up()},
        {{0, -0.5f, 0}, Vector3::down(), false, 0, {}},   // starts inside the floor
        {{0, 1, 0}, Vector3::up(), false, 0, {}},
        {{40, 2, 0}, Vector3::right(), true, 0, {}},      // the turned wall, distance checked below
    };
    for (const Case& c : cases) {
        RaycastHit h;
        bool got = Physics::Raycast(c.origin, c.dir, h, 100);
        EXPECT_EQ(got, c.hit) << c.origin.ToString();
        if (!got || c.distance == 0) continue;
        EXPECT_NEAR(h.distance, c.distance, 1e-4) << c.origin.ToString();
        EXPECT_NEAR(Vector3::Dot(h.normal, c.normal), 1, 1e-4);
        EXPECT_EQ(h.collider->gameObject(), huge);
    }
    RaycastHit h;
    ASSERT_TRUE(Physics::Raycast({40, 2, 0}, Vector3::right(), h, 100));
    EXPECT_EQ(h.collider->gameObject(), wall);
    // The wall's face towards -x, turned by 30 degrees, 0.5 m from its centre.
    float expected = 10.0f - 0.5f / std::cos(30.0f * Mathf::Deg2Rad);
    // Measured along x, the slanted face is 0.5 / cos 30° = 0.577 m from the centre, which is 10 m
    // away, so the hit is at about 9.423.
    EXPECT_NEAR(h.distance, expected, 1e-3);
    EXPECT_NEAR(Vector3::Dot(h.normal, Quaternion::Euler(0, 30, 0) * Vector3::left()), 1, 1e-4);
}

// Static colliders are skipped while nothing above or around them moves, yet every way of moving
// one reaches the physics world (checked by what lands on it, not by queries, which read the
// transforms themselves): its own transform, its parent, an ancestor further up, a new parent and
// that parent moving; a dynamic body moving under the same root changes nothing.
TEST_F(PhysicsTest, StaticCollidersFollowEveryWayTheyAreMoved) {
    GameObject* town = engine.CreateObject("Town");
    GameObject* block = engine.CreateObject("Block");
    block->transform()->SetParent(town->transform());
    GameObject* wall = engine.CreateObject("Wall");
    wall->transform()->SetParent(block->transform());
    wall->AddComponent<BoxCollider>()->setSize({2, 4, 2});
    // Has a body and nothing beneath it, so it keeps falling under the same root as the wall. It
    // is 30 m off along z, out of the way of the dropped balls.
    GameObject* crate = CreateBox("Crate", {0, 10, 30});
    crate->transform()->SetParent(town->transform());
    GameObject* other = engine.CreateObject("OtherRoot");
    // Whether a ball dropped above x comes to rest on the wall's top (y = 2).
    auto landsAt = [&](float x) {
        GameObject* ball = CreateSphere("Ball", {x, 3, 0}, 0.25f);
        Simulate(0.6f);
        // There is no floor here: a ball that misses has fallen about 1.8 m to y = 1.2 by now,
        // while one on the wall rests at 2.25.
        bool on = ball->transform()->position().y > 1.5f;
        engine.Destroy(ball);
        // Removes the ball before the next drop, which may be at the same place.
        engine.Frame(0);
        return on;
    };
    // Brings the wall into the physics world at its first place, so that the cases below test
    // moves and not creation.
    engine.Frame(dt());
    EXPECT_TRUE(landsAt(0));
    // The moves add up, so the order of the rows matters: the wall goes to 5, then 5 + 3 = 8, then
    // 8 - 10 = -2. Under the new parent at 0 it keeps its local 5, and moving that parent by 20
    // gives 25. Each row's old place is the previous row's new one.
    struct Case {
        const char* how;
        std::function<void()> move;
        float x, was;
    } cases[] = {
        {"its own transform",
         [&] {
             wall->transform()->setLocalPosition({5, 0, 0});
         },
         5, 0},
        {"its parent",
         [&] {
             block->transform()->setLocalPosition({3, 0, 0});
         },
         8, 5},
        {"an ancestor above the parent",
         [&] {
             town->transform()->setPosition({-10, 0, 0});
         },
         -2, 8},
        {"a new parent", [&] { wall->transform()->SetParent(other->transform(), false); }, 5, -2},
        {"the new parent moving",
         [&] {
             other->transform()->setPosition({20, 0, 0});
         },
         25, 5},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.how);
        c.move();
        EXPECT_TRUE(landsAt(c.x));
        // A ball dropped at the old place must fall through, which shows that the collider moved
        // and left nothing behind.
        EXPECT_FALSE(landsAt(c.was));
    }
}

}  // namespace
}  // namespace engine::test
