/*
 * Draws the betting app's pictures from plain triangles, circles and rectangles, with no image
 * files. Draw first copies the transform's position into the widget's rectangle, then scales that
 * rectangle about its centre. The banner and the window are painted directly and return early; the
 * card faces and the spin mark go through DrawFace, which works in unit coordinates that a Pen
 * turns, scales and moves to the screen.
 */
#include "game/phone/PhonePicture.h"

#include <cmath>

#include "engine/core/Mathf.h"
#include "engine/ui/DrawContext.h"

using namespace engine;
using namespace engine::ui;

namespace game {
namespace {

// Draws in a square of side `s` around `c`, turned by `turn` radians, from unit coordinates
// (-0.5..0.5 across the square, y up).
struct Pen {
    const DrawContext& dc;
    Vector2 c;
    float s;
    float cosT, sinT;

    // Rotates first, then scales and shifts to the centre. With a quarter turn (cosT 0, sinT 1)
    // the point (0.5, 0) becomes (0, 0.5) and lands half a side from c along y.
    Vector2 P(float x, float y) const {
        float rx = x * cosT - y * sinT, ry = x * sinT + y * cosT;
        return {c.x + rx * s, c.y + ry * s};
    }
    void Circle(float x, float y, float r, Color col) const { dc.FillCircle(P(x, y), r * s, col); }
    void Tri(Vector2 a, Vector2 b, Vector2 d, Color col) const {
        dc.Triangle(P(a.x, a.y), P(b.x, b.y), P(d.x, d.y), col);
    }
    // Split along the diagonal from a to d, so the corners must be given in order around the
    // outline; a crossed order would draw a bow tie.
    void Quad(Vector2 a, Vector2 b, Vector2 d, Vector2 e, Color col) const {
        Tri(a, b, d, col);
        Tri(a, d, e, col);
    }
    // A thick line from a to b.
    void Line(Vector2 a, Vector2 b, float w, Color col) const {
        Vector2 dir = b - a;
        float len = std::sqrt(dir.x * dir.x + dir.y * dir.y);
        // A line of no length has no direction, and the division below would be by zero.
        if (len <= 0) return;
        // The normal to the line, half the width long; adding and subtracting it gives the four
        // corners. The ends are cut square at a and b.
        Vector2 n(-dir.y / len * w * 0.5f, dir.x / len * w * 0.5f);
        Quad(a + n, b + n, b - n, a - n, col);
    }
    // A ring from angle a0 to a1 (radians, counter-clockwise from +x).
    void Arc(float x, float y, float r0, float r1, float a0, float a1, Color col) const {
        // The number of pieces is fixed whatever the span, so a long arc gets coarser pieces. With
        // r0 at 0 the ring becomes a filled sector, which the bell uses for its dome.
        const int n = 24;
        for (int i = 0; i < n; ++i) {
            float t0 = a0 + (a1 - a0) * static_cast<float>(i) / n,
                  t1 = a0 + (a1 - a0) * static_cast<float>(i + 1) / n;
            Vector2 i0(x + std::cos(t0) * r0, y + std::sin(t0) * r0),
                o0(x + std::cos(t0) * r1, y + std::sin(t0) * r1);
            Vector2 i1(x + std::cos(t1) * r0, y + std::sin(t1) * r0),
                o1(x + std::cos(t1) * r1, y + std::sin(t1) * r1);
            Quad(i0, o0, o1, i1, col);
        }
    }
    void Star(float x, float y, float r0, float r1, Color col) const {
        for (int i = 0; i < 5; ++i) {
            // Tips are 72 degrees apart starting straight up, with the inner corners 36 degrees to
            // either side: the first tip is at 90 degrees, its corners at 54 and 126. One triangle
            // makes the point and a second fills the wedge back to the centre.
            float a = Mathf::PI * 0.5f + i * 2 * Mathf::PI / 5;
            float l = a - Mathf::PI / 5, rr = a + Mathf::PI / 5;
            Vector2 tip(x + std::cos(a) * r1, y + std::sin(a) * r1);
            Vector2 left(x + std::cos(l) * r0, y + std::sin(l) * r0),
                right(x + std::cos(rr) * r0, y + std::sin(rr) * r0);
            Tri(tip, left, right, col);
            Tri({x, y}, left, right, col);
        }
    }
};

constexpr Color kRed{0.86f, 0.1f, 0.12f, 1};
constexpr Color kDarkRed{0.55f, 0.04f, 0.06f, 1};
constexpr Color kGreen{0.18f, 0.62f, 0.2f, 1};
constexpr Color kDarkGreen{0.08f, 0.38f, 0.12f, 1};
constexpr Color kGold{0.98f, 0.76f, 0.12f, 1};
constexpr Color kDarkGold{0.72f, 0.48f, 0.05f, 1};
constexpr Color kSteel{0.58f, 0.62f, 0.68f, 1};
constexpr Color kDarkSteel{0.28f, 0.3f, 0.34f, 1};
constexpr Color kYellow{1.0f, 0.9f, 0.2f, 1};
constexpr Color kWhite{1, 1, 1, 1};

// Shapes are painted back to front, so the order of the calls matters: a dark shape goes first and
// a slightly smaller bright one over it leaves the dark edge showing.
void DrawFace(const Pen& p, PhonePicture::Kind k, const DrawContext& dc) {
    using K = PhonePicture::Kind;
    switch (k) {
        case K::Cereja:
            p.Line({-0.16f, -0.1f}, {0.04f, 0.3f}, 0.04f, kDarkGreen);
            p.Line({0.16f, -0.16f}, {0.04f, 0.3f}, 0.04f, kDarkGreen);
            p.Tri({0.04f, 0.3f}, {0.3f, 0.34f}, {0.16f, 0.2f}, kGreen);
            p.Circle(-0.16f, -0.14f, 0.15f, kDarkRed);
            p.Circle(-0.17f, -0.13f, 0.13f, kRed);
            p.Circle(0.16f, -0.2f, 0.15f, kDarkRed);
            p.Circle(0.15f, -0.19f, 0.13f, kRed);
            p.Circle(-0.21f, -0.08f, 0.03f, kWhite);
            p.Circle(0.11f, -0.14f, 0.03f, kWhite);
            break;
        case K::Limao:
            p.Tri({0.12f, 0.22f}, {0.34f, 0.36f}, {0.28f, 0.14f}, kGreen);
            p.Circle(0, -0.02f, 0.3f, kDarkGold);
            p.Circle(0, -0.01f, 0.27f, kYellow);
            p.Circle(-0.3f, -0.02f, 0.05f, kYellow);
            p.Circle(0.3f, -0.02f, 0.05f, kYellow);
            p.Circle(-0.08f, 0.08f, 0.06f, {1, 1, 0.7f, 1});
            break;
        case K::Sino:
            p.Circle(0, 0.3f, 0.05f, kDarkGold);
            p.Arc(0, 0.06f, 0, 0.2f, 0, Mathf::PI, kGold);
            p.Quad({-0.2f, 0.06f}, {0.2f, 0.06f}, {0.3f, -0.2f}, {-0.3f, -0.2f}, kGold);
            p.Quad({-0.34f, -0.2f}, {0.34f, -0.2f}, {0.34f, -0.26f}, {-0.34f, -0.26f}, kDarkGold);
            p.Circle(0, -0.32f, 0.07f, kDarkGold);
            p.Line({-0.1f, 0.14f}, {-0.16f, -0.14f}, 0.04f, {1, 0.93f, 0.6f, 1});
            break;
        case K::Estrela:
            p.Star(0, -0.02f, 0.17f, 0.4f, kDarkGold);
            p.Star(0, -0.02f, 0.13f, 0.33f, kGold);
            break;
        case K::Ferradura:
            // An upturned horseshoe: a thick ring open at the top, nail holes along it.
            p.Arc(0, 0.02f, 0.17f, 0.33f, Mathf::PI * 0.5f + 0.55f, Mathf::PI * 2.5f - 0.55f, kDarkSteel);
            // Inset by 0.03 on both radii and by 0.05 rad at both ends, so the dark ring shows as
            // a rim all round.
            p.Arc(0, 0.02f, 0.2f, 0.3f, Mathf::PI * 0.5f + 0.6f, Mathf::PI * 2.5f - 0.6f, kSteel);
            for (int i = 0; i < 6; ++i) {
                // Six holes have five gaps between them: the arc left after 0.9 rad on each side
                // of the opening is about 4.48 rad, so they sit about 0.9 rad apart. Radius 0.25
                // is the middle of the ring.
                float a = Mathf::PI * 0.5f + 0.9f + i * (2 * Mathf::PI - 1.8f) / 5;
                p.Circle(std::cos(a) * 0.25f, 0.02f + std::sin(a) * 0.25f, 0.022f, kDarkSteel);
            }
            break;
        case K::Sete: {
            // A bold seven: top bar and slanted stem, with a dark edge.
            Color edge = kDarkRed;
            p.Quad({-0.28f, 0.36f}, {0.3f, 0.36f}, {0.3f, 0.2f}, {-0.28f, 0.2f}, edge);
            p.Quad({0.3f, 0.36f}, {0.3f, 0.2f}, {-0.06f, -0.38f}, {-0.24f, -0.38f}, edge);
            p.Quad({-0.25f, 0.33f}, {0.27f, 0.33f}, {0.27f, 0.23f}, {-0.25f, 0.23f}, kRed);
            p.Quad({0.27f, 0.33f}, {0.26f, 0.22f}, {-0.08f, -0.35f}, {-0.21f, -0.35f}, kRed);
            break;
        }
        case K::Trevo:
            p.Line({0, -0.02f}, {0.12f, -0.38f}, 0.06f, kDarkGreen);
            for (int i = 0; i < 4; ++i) {
                // Leaves point along the diagonals, at 45, 135, 225 and 315 degrees. Two
                // overlapping circles, set 0.6 rad to either side of that direction, give each
                // leaf its notch.
                float a = Mathf::PI * 0.25f + i * Mathf::PI * 0.5f;
                float x = std::cos(a) * 0.15f, y = 0.04f + std::sin(a) * 0.15f;
                p.Circle(x + std::cos(a + 0.6f) * 0.06f, y + std::sin(a + 0.6f) * 0.06f, 0.11f, kGreen);
                p.Circle(x + std::cos(a - 0.6f) * 0.06f, y + std::sin(a - 0.6f) * 0.06f, 0.11f, kGreen);
            }
            p.Circle(0, 0.04f, 0.05f, kDarkGreen);
            break;
        case K::Spin:
            // The ring leaves a gap of 0.7 rad around +x, and the arrow head sits there, centred
            // on the ring's middle radius of 0.33.
            p.Arc(0, 0, 0.26f, 0.4f, 0.5f, Mathf::PI * 2 - 0.2f, kWhite);
            p.Tri({0.5f, 0.12f}, {0.16f, 0.12f}, {0.33f, -0.12f}, kWhite);
            break;
        case K::Banner:
        // Draw paints these two itself and returns before it reaches this function.
        case K::Window:
            break;
    }
    (void)dc;
}

}  // namespace

// While followTransform is set the transform decides the place, so a value written straight to
// anchoredPosition is overwritten here.
void PhonePicture::Follow() {
    if (!followTransform) return;
    Vector3 p = transform()->localPosition();
    rectTransform()->anchoredPosition = {p.x, p.y};
}

void PhonePicture::LateUpdate() {
    Follow();
}

void PhonePicture::Draw(DrawContext& dc) {
    // Repeated before screenRect() is read, so a move made after LateUpdate is already in
    // anchoredPosition.
    Follow();
    Rect r = screenRect();
    // Only the x scale counts: 1.5 with a reference of 0.5 draws at three times the size. A
    // reference of 0 falls back to 1 instead of dividing by it.
    float scale = scaleReference != 0 ? transform()->localScale().x / scaleReference : 1.0f;
    // Written as a negated test so that a NaN scale is turned away together with zero and negative
    // ones.
    if (!(scale > 0)) return;
    Vector2 c = r.center();
    Rect shown(c.x - r.width * scale * 0.5f, c.y - r.height * scale * 0.5f, r.width * scale,
               r.height * scale);
    float turn = transform()->localEulerAngles().z * Mathf::Deg2Rad;
    if (picture == Kind::Banner) {
        dc.FillRect(shown, kDarkGold, 24 * scale);
        Rect inner(shown.x + 6 * dc.scale * scale, shown.y + 6 * dc.scale * scale,
                   shown.width - 12 * dc.scale * scale, shown.height - 12 * dc.scale * scale);
        dc.FillRect(inner, kGold, 20 * scale);
        // Half the banner's height with dc.scale divided out: 80 high at a dc.scale of 2 gives a
        // size of 20.
        float size = shown.height / dc.scale * 0.5f;
        dc.Text(shown, caption, size, {0.45f, 0.05f, 0.05f, 1}, TextAlign::Center, true);
        return;
    }
    if (picture == Kind::Window) {
        // Uses the unscaled rectangle r, so the scale does not resize the window's background.
        dc.FillRect(r, {0.05f, 0.06f, 0.1f, 1}, 12);
        return;
    }
    if (picture != Kind::Spin) {
        // The card: a white face with a soft rim.
        dc.FillRect(shown, {0.82f, 0.8f, 0.76f, 1}, 10 * scale);
        Rect face(shown.x + 3 * dc.scale, shown.y + 3 * dc.scale, shown.width - 6 * dc.scale,
                  shown.height - 6 * dc.scale);
        dc.FillRect(face, {0.99f, 0.98f, 0.95f, 1}, 8 * scale);
    }
    // Only the pen takes the turn, so the card's rectangle stays upright while its drawing
    // rotates. The shorter side sets the unit square, which keeps the drawing's proportions on a
    // card that is not square.
    Pen pen{dc, c, std::min(shown.width, shown.height), std::cos(turn), std::sin(turn)};
    DrawFace(pen, picture, dc);
}

void PhonePicture::Describe(WidgetInfo& info) const {
    info.hasText = true;
    // Indexed by the enum's number, so kNames must keep the order of Kind and gain an entry with
    // every new one.
    info.text = picture == Kind::Banner ? caption : kNames[static_cast<int>(picture)];
}

}  // namespace game
