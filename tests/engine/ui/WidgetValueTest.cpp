// Value widgets driven through their operations: slider, dropdown, text entry, colour picker.
#include <cmath>

#include "engine/ui/UiControl.h"
#include "engine/ui/Utf8.h"
#include "tests/engine/ui/UiFixture.h"

namespace uitest {
namespace {

using SliderTest = UiTest;

// Each call starts from the value the last one left, so the three notifications are 5 to 7, 7 to
// 10 and 10 to 0. Reordering the calls changes which of them count as unchanged.
TEST_F(SliderTest, NotifiesOnlyWhenTheValueChanges) {
    Slider* s = CreateSlider(root, "Volume", 0, 10, 5);
    std::vector<float> seen;
    s->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    s->setValue(5);  // unchanged
    s->setValue(7);
    s->setValue(7);   // unchanged
    s->setValue(50);  // clamped to 10
    s->setValue(11);  // clamps to 10 again: unchanged
    s->setValue(-3);
    // NaN needs its own case: it compares unequal even to itself, so a test for "differs from the
    // current value" would let it through.
    s->setValue(NAN);  // ignored
    // Stores 4 without calling the listener, which is why 4 is missing from the expected list
    // while value() returns it.
    s->SetValueWithoutNotify(4);
    EXPECT_EQ(seen, (std::vector<float>{7, 10, 0}));
    EXPECT_FLOAT_EQ(s->value(), 4);
    EXPECT_FLOAT_EQ(s->normalizedValue(), 0.4f);
}

// The value runs 4, 6, 6, 5, 5. Turning whole numbers on leaves 4 as it is and so reports nothing;
// 6.4 rounds to 6, and lowering the maximum to 5 notifies just as a direct set would.
TEST_F(SliderTest, WholeNumbersAndRangeChangesReclamp) {
    Slider* s = CreateSlider(root, "Players", 2, 10, 4);
    std::vector<float> seen;
    s->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    s->setWholeNumbers(true);
    s->setValue(6.4f);
    s->setValue(5.8f);  // rounds to 6: unchanged
    s->setMaxValue(5);  // pulls the value down
    s->setMinValue(1);  // leaves it
    EXPECT_EQ(seen, (std::vector<float>{6, 5}));
}

TEST_F(SliderTest, FollowsTheFingerAlongTheTrack) {
    // Starts at the maximum, so the first touch at the left edge has to move the value to 100.
    Slider* s = CreateSlider(root, "Distance", 100, 1000, 1000);
    Rect r = s->screenRect();
    Touch(0, {r.x, r.center().y});
    EXPECT_FLOAT_EQ(s->value(), 100);
    Move(0, {r.x + r.width * 0.5f, r.center().y + 40});  // off the track vertically still drags
    // Position maps linearly onto the range: 100 + 0.5 * (1000 - 100) = 550.
    EXPECT_FLOAT_EQ(s->value(), 550);
    Move(0, {r.xMax() + 300, r.center().y});
    EXPECT_FLOAT_EQ(s->value(), 1000);
    Lift(0);
    s->interactable = false;
    // On an interactable slider this touch would give 100, as the first one did.
    Touch(1, {r.x, r.center().y});
    EXPECT_FLOAT_EQ(s->value(), 1000);
}

using DropdownTest = UiTest;

TEST_F(DropdownTest, SelectionCaptionAndClearing) {
    Dropdown* d = CreateDropdown(root, "Slot", {"Primary", "Secondary"});
    Text* caption = d->captionText.get();
    std::vector<int> seen;
    d->onValueChanged.AddListener([&](int v) { seen.push_back(v); });
    EXPECT_EQ(caption->text, "Primary");
    d->setValue(1);
    d->setValue(1);
    d->setValue(9);  // clamps to 1: unchanged
    EXPECT_EQ(caption->text, "Secondary");
    EXPECT_EQ(d->selectedText(), "Secondary");

    d->ClearOptions();  // back to position 0, silently
    EXPECT_EQ(d->value(), 0);
    EXPECT_EQ(d->selectedText(), "");
    EXPECT_EQ(caption->text, "");
    // An empty list has no index to clamp to, so the value stays at 0 and no listener runs.
    d->setValue(1);  // no options: nothing to select
    EXPECT_EQ(d->value(), 0);
    d->AddOptions({"Secondary"});
    // The caption is refreshed from position 0 although the value did not change; waiting for a
    // change of value would leave it blank.
    EXPECT_EQ(caption->text, "Secondary");
    EXPECT_EQ(seen, (std::vector<int>{1}));
}

TEST_F(DropdownTest, OpensOnTapAndChoosesTheTappedOption) {
    Dropdown* d = CreateDropdown(root, "Players", {"2", "4", "6", "8"});
    d->rectTransform()->Place({0.5f, 0.8f}, {300, 80});
    int changes = 0;
    d->onValueChanged.AddListener([&](int) { ++changes; });
    TapAt(At(d));
    ASSERT_TRUE(d->isExpanded());
    // The list has to be open before its row is tapped. Rows count from 0, so row 2 is the third
    // label, "6".
    TapAt(d->OptionRect(2).center());
    EXPECT_FALSE(d->isExpanded());
    EXPECT_EQ(d->value(), 2);
    EXPECT_EQ(d->captionText->text, "6");
    // A tap outside an open list closes it and changes nothing.
    TapAt(At(d));
    TapAt({5, 5});
    EXPECT_FALSE(d->isExpanded());
    EXPECT_EQ(d->value(), 2);
    EXPECT_EQ(changes, 1);

    LogCapture log;
    EXPECT_TRUE(ChooseOption("Players", "8"));
    EXPECT_EQ(d->value(), 3);
    // An int argument is a position, not a label: "4" is among the labels, but positions run from
    // 0 to 3, so 4 is refused.
    EXPECT_FALSE(ChooseOption("Players", 4));
    EXPECT_FALSE(ChooseOption("Players", "10"));
    EXPECT_TRUE(log.HasError("has no option 4"));
    EXPECT_TRUE(log.HasError("has no option \"10\""));
}

using InputFieldTest = UiTest;

TEST_F(InputFieldTest, DisplayedTextEndsWithZeroWidthSpace) {
    InputField* f = CreateInputField(root, "ServerName", "Nome da sala");
    Frame();
    EXPECT_EQ(f->textComponent->text, "\u200B");
    EXPECT_TRUE(f->placeholder->gameObject()->activeSelf());
    f->setText("A");
    EXPECT_EQ(f->text(), "A");
    EXPECT_EQ(f->textComponent->text, "A\u200B");
    // U+200B is a single UTF-16 unit, so "A" plus the mark makes 2. In UTF-8 it takes three bytes,
    // E2 80 8B, hence the last byte checked below.
    EXPECT_EQ(utf8::Utf16Length(f->textComponent->text), 2u);
    EXPECT_EQ(static_cast<unsigned char>(f->textComponent->text.back()), 0x8B);
    EXPECT_FALSE(f->placeholder->gameObject()->activeSelf());
}

TEST_F(InputFieldTest, LimitCountsCharactersAndCutsAtTheirBoundaries) {
    struct Case {
        int limit;
        std::string typed;
        std::string kept;
    };
    // The limit counts code points, not bytes: "€€€" cut to 2 keeps 6 of its 9 bytes, and the
    // motorcycle, four bytes long, fits a limit of 1. A limit of 0 means no limit.
    const Case cases[] = {
        {5, "Não é", "Não é"},  // 5 characters, 7 bytes
        {3, "ação", "açã"},      {2, "€€€", "€€"},
        {1, "🏍️x", "🏍"}, {0, "Não foi possível", "Não foi possível"},
    };
    for (const Case& c : cases) {
        InputField* f = CreateInputField(root, "F");
        f->characterLimit = c.limit;
        f->Type(c.typed);
        EXPECT_EQ(f->text(), c.kept) << c.typed;
        EXPECT_TRUE(utf8::Valid(f->text()));
        // A second, fresh field takes the same string through setText, because both ways of
        // entering text must cut at the same place.
        InputField* g = CreateInputField(root, "G");
        g->characterLimit = c.limit;
        g->setText(c.typed);
        EXPECT_EQ(g->text(), c.kept) << "set: " << c.typed;
    }
}

TEST_F(InputFieldTest, EditingNotifiesAndEndsOnReturn) {
    InputField* f = CreateInputField(root, "Chat");
    std::vector<std::string> changed, ended;
    f->onValueChanged.AddListener([&](const std::string& s) { changed.push_back(s); });
    f->onEndEdit.AddListener([&](const std::string& s) { ended.push_back(s); });
    f->Type("Olá");
    f->Backspace();  // removes the whole "á"
    f->Type("\t!");  // control characters are dropped
    // The newline ends the edit and the rest of the string is dropped. Nothing was inserted before
    // it, so onEndEdit fires with "Ol!" and onValueChanged stays silent.
    f->Type("\nignored");
    EXPECT_EQ(changed, (std::vector<std::string>{"Olá", "Ol", "Ol!"}));
    EXPECT_EQ(ended, (std::vector<std::string>{"Ol!"}));
    EXPECT_FALSE(f->isFocused());
    f->setText("Ol!");  // unchanged: no notification
    EXPECT_EQ(changed.size(), 3u);

    // Typing appends to the text already in the field, and the final true ends the edit, so
    // onEndEdit receives the whole text and not just the new part.
    EXPECT_TRUE(TypeText("Chat", " bom dia", true));
    EXPECT_EQ(ended.back(), "Ol! bom dia");
}

TEST_F(InputFieldTest, MalformedUtf8IsRefusedAndLosesNothing) {
    InputField* f = CreateInputField(root, "Name");
    f->setText("Zé");
    LogCapture log;
    // In order: a lead byte without its continuation, a sequence cut short, an encoded surrogate,
    // an overlong form, and a valid start followed by a byte UTF-8 never uses. The last shows that
    // a string is refused whole: "ok" is not kept.
    for (std::string bad : {"\xC3(", "\xE2\x82", "\xED\xA0\x80", "\xC0\xAF", "ok\xFF"}) {
        EXPECT_FALSE(f->setText(bad));
        EXPECT_EQ(f->Type(bad), 0);
    }
    EXPECT_EQ(f->text(), "Zé");
    // Five strings, each refused once by setText and once by Type, give 10 errors.
    EXPECT_EQ(log.Count(LogLevel::Error, "not valid UTF-8"), 10);
}

using ColorPickerTest = UiTest;

TEST_F(ColorPickerTest, CurrentAndStartingColours) {
    ColorPicker* p = CreateColorPicker(root, "Picker");
    std::vector<Color> seen;
    p->onColorChanged.AddListener([&](Color c) { seen.push_back(c); });
    p->startingColor = Color(0.2f, 0.3f, 0.4f);
    p->setColor(Color::red());
    p->setColor(Color::red());           // unchanged
    p->setColor(Color(2, -1, 0.5f, 1));  // clamped
    p->SetColorWithoutNotify(Color::blue());
    // Hue runs from 0 to 1, so 0.5 is 180 degrees. The silent change to blue just before makes no
    // entry, so cyan is the third colour seen.
    p->SetHSV(0.5f, 1, 1);  // cyan
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], Color::red());
    EXPECT_EQ(seen[1], Color(1, 0, 0.5f, 1));
    EXPECT_EQ(seen[2], Color(0, 1, 1, 1));
    EXPECT_EQ(p->startingColor, Color(0.2f, 0.3f, 0.4f));
    EXPECT_TRUE(PickColor("Picker", Color::green()));
    EXPECT_EQ(p->color(), Color::green());
}

}  // namespace
}  // namespace uitest
