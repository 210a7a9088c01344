/*
 * Draws a string in the widget's screen rectangle, over an offset dark copy when the shadow is on.
 */
#include "engine/ui/Text.h"

namespace engine::ui {

void Text::Draw(DrawContext& dc) {
    if (text.empty()) return;
    Rect r = screenRect();
    if (shadow) {
        float o = dc.Px(2);
        // Scaled by the text's own alpha, so the shadow fades along with it.
        Color s(0, 0, 0, 0.45f * color.a);
        dc.Text(Rect(r.x + o, r.y - o, r.width, r.height), text, fontSize, s, alignment, bold, wrap);
    }
    dc.Text(r, text, fontSize, color, alignment, bold, wrap);
}

void Text::Describe(WidgetInfo& info) const {
    info.hasText = true;
    info.text = text;
}

}  // namespace engine::ui
