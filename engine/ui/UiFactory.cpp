/*
 * Assembles widgets in code: each builder makes an object with a RectTransform, sets a starting
 * size where the widget has one, adds child labels, then attaches the widget component and links
 * the children to it. All of them go through NewRectObject, and the compound widgets reuse
 * CreateText for their labels. Child names are derived from the parent's name, so code that finds
 * objects by name depends on these suffixes.
 */
#include "engine/ui/UiFactory.h"

#include "engine/core/GameObject.h"

namespace engine::ui {

namespace {
// The RectTransform goes on before any widget component, so builders can use
// GetComponent<RectTransform>() without a null check. A null parent creates the object without
// one.
GameObject* NewRectObject(Transform* parent, const std::string& name) {
    GameObject* go = parent ? GameObject::Create(name, parent) : GameObject::Create(name);
    go->AddComponent<RectTransform>();
    return go;
}
}  // namespace

Canvas* CreateCanvas(const std::string& name, Transform* parent) {
    GameObject* go = NewRectObject(parent, name);
    go->GetComponent<RectTransform>()->Stretch();
    return go->AddComponent<Canvas>();
}

// Dereferences `canvas` at once, so it must not be null, unlike the parent of the other builders.
Transform* CreateSafeArea(Canvas* canvas, const std::string& name) {
    GameObject* go = NewRectObject(canvas->transform(), name);
    auto* r = go->GetComponent<RectTransform>();
    r->Stretch();
    r->fitsSafeArea = true;
    return go->transform();
}

Image* CreatePanel(Transform* parent, const std::string& name) {
    Image* img = CreateImage(parent, name, theme::kPanel);
    img->cornerRadius = theme::kCornerRadius * 1.4f;
    img->outline = theme::kPanelBorder;
    img->outlineWidth = 3;
    return img;
}

Image* CreateImage(Transform* parent, const std::string& name, Color color) {
    Image* img = NewRectObject(parent, name)->AddComponent<Image>();
    img->color = color;
    return img;
}

// Sets no size or stretch, so the caller has to place the text; the builders below do this for
// their own labels.
Text* CreateText(Transform* parent, const std::string& name, const std::string& text, float fontSize) {
    Text* t = NewRectObject(parent, name)->AddComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    return t;
}

Button* CreateButton(Transform* parent, const std::string& name, const std::string& label,
                     Button::Style style) {
    GameObject* go = NewRectObject(parent, name);
    go->GetComponent<RectTransform>()->sizeDelta = {320, Canvas::kTouchTarget};
    Button* b = go->AddComponent<Button>();
    b->style = style;
    // An empty label creates no child at all, so code looking up the label must expect none. With
    // name "Play" and label "Go" the child is "PlayLabel".
    if (!label.empty()) {
        Text* t = CreateText(go->transform(), name + "Label", label, theme::kFontSize);
        t->rectTransform()->Stretch();
        t->bold = true;
    }
    return b;
}

InputField* CreateInputField(Transform* parent, const std::string& name, const std::string& placeholder) {
    GameObject* go = NewRectObject(parent, name);
    go->GetComponent<RectTransform>()->sizeDelta = {420, Canvas::kTouchTarget};
    Text* shown = CreateText(go->transform(), name + "Text", "");
    shown->rectTransform()->Stretch(16, 0, 16, 0);
    shown->alignment = TextAlign::Left;
    shown->color = theme::kFieldText;
    shown->shadow = false;
    Text* hint = CreateText(go->transform(), name + "Placeholder", placeholder);
    // Same insets and alignment as the typed text above, so the hint sits exactly where typing
    // will appear. Change both together.
    hint->rectTransform()->Stretch(16, 0, 16, 0);
    hint->alignment = TextAlign::Left;
    hint->color = Color(0.45f, 0.48f, 0.55f, 1);
    hint->shadow = false;
    InputField* f = go->AddComponent<InputField>();
    f->textComponent = shown;
    f->placeholder = hint;
    return f;
}

Slider* CreateSlider(Transform* parent, const std::string& name, float min, float max, float value) {
    GameObject* go = NewRectObject(parent, name);
    go->GetComponent<RectTransform>()->sizeDelta = {420, 64};
    Slider* s = go->AddComponent<Slider>();
    // Both limits are in place before the value is stored, so the value never meets the slider's
    // default range.
    s->setMinValue(min);
    s->setMaxValue(max);
    s->SetValueWithoutNotify(value);
    return s;
}

Dropdown* CreateDropdown(Transform* parent, const std::string& name,
                         const std::vector<std::string>& options) {
    GameObject* go = NewRectObject(parent, name);
    go->GetComponent<RectTransform>()->sizeDelta = {360, 80};
    Text* caption = CreateText(go->transform(), name + "Label", "");
    caption->rectTransform()->Stretch(20, 0, 80, 0);
    caption->alignment = TextAlign::Left;
    Dropdown* d = go->AddComponent<Dropdown>();
    // Linked before the options are added, so the caption is already available while AddOptions
    // runs.
    d->captionText = caption;
    d->AddOptions(options);
    return d;
}

ScrollRect* CreateScrollList(Transform* parent, const std::string& name) {
    GameObject* go = NewRectObject(parent, name);
    go->GetComponent<RectTransform>()->sizeDelta = {520, 400};
    GameObject* content = NewRectObject(go->transform(), name + "Content");
    auto* rt = content->GetComponent<RectTransform>();
    // Both anchors lie on the list's top edge and the pivot is at the content's top centre, so the
    // content spans the list's width and extra height extends downwards, keeping the first row at
    // the top.
    rt->anchorMin = {0, 1};
    rt->anchorMax = {1, 1};
    rt->pivot = {0.5f, 1};
    // Zero width delta means exactly the list's width. The zero height is only a start: the layout
    // group's fitHeight, on by default, sets it from the rows.
    rt->sizeDelta = {0, 0};
    auto* layout = content->AddComponent<VerticalLayoutGroup>();
    // In the default 520-unit list, rows come out 520 - 12 - 12 = 496 units wide.
    layout->paddingLeft = layout->paddingRight = 12;
    layout->paddingTop = layout->paddingBottom = 12;
    ScrollRect* s = go->AddComponent<ScrollRect>();
    s->content = rt;
    return s;
}

ColorPicker* CreateColorPicker(Transform* parent, const std::string& name) {
    GameObject* go = NewRectObject(parent, name);
    go->GetComponent<RectTransform>()->sizeDelta = {360, 320};
    return go->AddComponent<ColorPicker>();
}

FloatingJoystick* CreateJoystick(Transform* parent, const std::string& name) {
    GameObject* go = NewRectObject(parent, name);
    go->GetComponent<RectTransform>()->sizeDelta = {560, 560};
    return go->AddComponent<FloatingJoystick>();
}

// No size is set here, so the area covers nothing useful until the caller places it.
TouchDragArea* CreateDragArea(Transform* parent, const std::string& name) {
    return NewRectObject(parent, name)->AddComponent<TouchDragArea>();
}

}  // namespace engine::ui
