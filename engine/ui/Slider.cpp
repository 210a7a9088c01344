/*
 * Keeps a number within a range and maps it to and from a position along a track. Pointer input
 * becomes a fraction of the rectangle, then a value, and passes through Set like changes from
 * code, so constraint and notification happen in one place. Draw reads the value back as a
 * fraction to place the fill and knob.
 */
#include "engine/ui/Slider.h"

#include "engine/ui/DrawContext.h"
#include "engine/ui/Theme.h"

namespace engine::ui {

float Slider::Constrain(float v) const {
    // The bounds may be given in reverse, such as 10 to 0; sorting them keeps the clamp valid.
    float lo = Mathf::Min(min_, max_), hi = Mathf::Max(min_, max_);
    v = Mathf::Clamp(v, lo, hi);
    if (whole_) v = Mathf::Round(v);
    return v;
}

void Slider::Set(float v, bool notify) {
    // NaN and infinities are ignored, leaving the value as it was.
    if (!Mathf::IsFinite(v)) return;
    float c = Constrain(v);
    if (c == value_) return;
    value_ = c;
    if (notify) onValueChanged.Invoke(value_);
}

void Slider::setValue(float v) {
    Set(v, true);
}
void Slider::SetValueWithoutNotify(float v) {
    Set(v, false);
}

float Slider::normalizedValue() const {
    // An empty range has no fraction; 0 avoids dividing by zero.
    return max_ == min_ ? 0 : Mathf::InverseLerp(min_, max_, value_);
}
void Slider::setNormalizedValue(float t) {
    setValue(Mathf::Lerp(min_, max_, t));
}

void Slider::setMinValue(float v) {
    min_ = v;
    // Runs the present value through the new range: with value 0, a minimum of 0.5 moves it to 0.5
    // and notifies.
    Set(value_, true);
}
void Slider::setMaxValue(float v) {
    max_ = v;
    Set(value_, true);
}
void Slider::setWholeNumbers(bool on) {
    whole_ = on;
    Set(value_, true);
}

void Slider::SetFromPointer(Vector2 p) {
    Rect r = screenRect();
    float t = direction == Direction::LeftToRight ? (r.width > 0 ? (p.x - r.x) / r.width : 0)
                                                  : (r.height > 0 ? (p.y - r.y) / r.height : 0);
    setNormalizedValue(Mathf::Clamp01(t));
}

void Slider::OnPointerDown(const PointerEventData& e) {
    if (!interactable) return;
    // The latest press takes over the slider; drags from other fingers are then ignored.
    pointer_ = e.pointerId;
    SetFromPointer(e.position);
}

void Slider::OnDrag(const PointerEventData& e) {
    if (interactable && e.pointerId == pointer_) SetFromPointer(e.position);
}

void Slider::OnPointerUp(const PointerEventData& e) {
    // Released even when disabled, so the finger's id does not linger. INT32_MIN stands for no
    // pointer, as presses from code also use negative ids.
    if (e.pointerId == pointer_) pointer_ = INT32_MIN;
}

void Slider::Draw(DrawContext& dc) {
    Rect r = screenRect();
    float t = normalizedValue();
    bool horizontal = direction == Direction::LeftToRight;
    float thick =
        horizontal ? Mathf::Min(r.height * 0.32f, dc.Px(22)) : Mathf::Min(r.width * 0.32f, dc.Px(22));
    // A tall touch area keeps a knob of finger size, not one as tall as the area.
    float knob = Mathf::Min(horizontal ? r.height * 0.5f : r.width * 0.5f, dc.Px(64));
    // Half a knob is left free at each end so the knob stays inside the rectangle. With width 300
    // and knob 40, the track is 260 long and t 0.25 puts the centre 85 from the left.
    Rect track = horizontal ? Rect(r.x + knob * 0.5f, r.center().y - thick * 0.5f, r.width - knob, thick)
                            : Rect(r.center().x - thick * 0.5f, r.y + knob * 0.5f, thick, r.height - knob);
    // FillRect takes its radius in units, so the pixel thickness is divided by the scale.
    float radiusUnits = thick * 0.5f / dc.scale;
    dc.FillRect(track, theme::kTrack, radiusUnits);
    Rect fill = track;
    if (horizontal)
        fill.width *= t;
    else
        fill.height *= t;
    Color accent = interactable ? theme::kAccent : theme::kDisabled;
    if (t > 0) dc.FillRect(fill, accent, radiusUnits);
    Vector2 c = horizontal ? Vector2(track.x + track.width * t, track.center().y)
                           : Vector2(track.center().x, track.y + track.height * t);
    dc.FillCircle(c + Vector2(0, -dc.Px(3)), knob * 0.46f, Color(0, 0, 0, 0.3f));
    dc.FillCircle(c, knob * 0.46f, Color::white());
    dc.FillCircle(c, knob * 0.22f, accent);
}

void Slider::Describe(WidgetInfo& info) const {
    info.hasValue = true;
    info.value = value_;
}

}  // namespace engine::ui
