#include "content/rider/Skeleton.h"

using namespace engine;

namespace content {
namespace {

Vector3 Along(float length, Vector3 dir) {
    return dir.normalized() * length;
}

struct Builder {
    std::vector<BoneDef> bones;
    int Add(const std::string& shortName, int parent, Vector3 offset, Vector3 euler = Vector3::zero()) {
        bones.push_back({Bone(shortName), parent, offset, euler});
        return static_cast<int>(bones.size()) - 1;
    }

    // side: -1 left, +1 right. The thumb sits on the inner side of the hand (towards the bike's
    // centre line) with the palm down on the grip.
    void Arm(const std::string& s, float side, int spine2) {
        int shoulder = Add(s + "Shoulder", spine2, {side * 0.03f, 0.12f, 0.0f});
        int arm = Add(s + "Arm", shoulder, {side * 0.14f, 0.01f, 0.04f});  // shoulders rolled forwards
        // Upper arm 0.31 m, forearm 0.27 m (wrist), reaching forwards and down to the bars.
        int fore = Add(s + "ForeArm", arm, Along(0.31f, {side * 0.05f, -0.55f, 0.83f}));
        int hand = Add(s + "Hand", fore, Along(0.27f, {-side * 0.05f, 0.25f, 0.97f}));
        struct Finger {
            const char* name;
            Vector3 base;  // m, from the wrist, for the left hand
            float l2, l3;  // m, second and third joint from the one before
            Vector3 curl;  // degrees per joint: fingers wrapped round the grip
        };
        const Finger fingers[] = {
            {"Thumb", {0.025f, -0.015f, 0.025f}, 0.035f, 0.03f, {20, 0, 0}},
            {"Index", {0.025f, 0.0f, 0.09f}, 0.04f, 0.025f, {35, 0, 0}},
            {"Middle", {0.008f, 0.0f, 0.095f}, 0.045f, 0.028f, {35, 0, 0}},
            {"Ring", {-0.01f, 0.0f, 0.09f}, 0.04f, 0.025f, {35, 0, 0}},
            {"Pinky", {-0.027f, 0.0f, 0.08f}, 0.03f, 0.02f, {35, 0, 0}},
        };
        for (const Finger& f : fingers) {
            // The left hand's inner side is +x; mirror for the right.
            Vector3 base{-side * f.base.x, f.base.y, f.base.z};
            Vector3 thumbYaw = f.name == std::string("Thumb") ? Vector3{0, side * 20.0f, 0} : Vector3::zero();
            int j1 = Add(s + "Hand" + f.name + "1", hand, base, f.curl + thumbYaw);
            int j2 = Add(s + "Hand" + f.name + "2", j1, {0, 0, f.l2}, f.curl);
            Add(s + "Hand" + f.name + "3", j2, {0, 0, f.l3}, f.curl);
        }
    }

    void Leg(const std::string& s, float side, int hips) {
        int up = Add(s + "UpLeg", hips, {side * 0.09f, -0.03f, 0.02f});
        // Thigh 0.43 m forwards along the seat, shin 0.43 m down to the ankle.
        int knee = Add(s + "Leg", up, Along(0.43f, {side * 0.05f, -0.25f, 0.97f}));
        int foot = Add(s + "Foot", knee, Along(0.43f, {0, -0.97f, -0.25f}));
        Add(s + "ToeBase", foot, {0, -0.06f, 0.13f});
    }
};

}  // namespace

const std::vector<BoneDef>& RiderBones() {
    static const std::vector<BoneDef> table = [] {
        Builder b;
        // Hip joints 9 cm above the seat top; hips to the neck 0.52 m.
        int hips = b.Add("Hips", -1, {0, 0.09f, 0});
        int spine = b.Add("Spine", hips, {0, 0.10f, 0});
        int spine1 = b.Add("Spine1", spine, {0, 0.12f, 0});
        int spine2 = b.Add("Spine2", spine1, {0, 0.13f, 0});
        int neck = b.Add("Neck", spine2, {0, 0.17f, 0});
        b.Add("Head", neck, {0, 0.09f, 0.01f});
        b.Arm("Left", -1, spine2);
        b.Arm("Right", 1, spine2);
        b.Leg("Left", -1, hips);
        b.Leg("Right", 1, hips);
        return b.bones;
    }();
    return table;
}

std::vector<Transform*> BuildSkeleton(Transform* parent) {
    const auto& table = RiderBones();
    std::vector<Transform*> bones;
    bones.reserve(table.size());
    for (const BoneDef& b : table) {
        Transform* p = b.parent < 0 ? parent : bones[static_cast<size_t>(b.parent)];
        GameObject* go = GameObject::Create(b.name, p);
        go->transform()->SetLocalPositionAndRotation(b.offset, Quaternion::Euler(b.euler));
        bones.push_back(go->transform());
    }
    return bones;
}

}  // namespace content
