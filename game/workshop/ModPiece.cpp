/*
 * Keeps a piece's slot materials and its two replicated colours in step. On the owner, colour
 * flows from material to network: the setters paint locally and ColorsUpdate publishes what the
 * materials hold. On other peers it flows back, from a change of the variable through Apply to the
 * material. Start joins the two by finding the slot materials, and stored colours that arrive
 * earlier wait in the pending fields until then.
 */
#include "game/workshop/ModPiece.h"

#include <cmath>

#include "engine/render/MeshFilter.h"
#include "game/workshop/Category.h"
#include "game/workshop/PieceThumbnail.h"

using namespace engine;

namespace game {

bool ModPiece::IsPaintable(Color c) {
    // NaN fails isfinite, which matters because it would pass the comparison with 0.
    for (float v : {c.r, c.g, c.b, c.a})
        if (!std::isfinite(v) || v < 0) return false;
    return true;
}

Category* ModPiece::category() const {
    Transform* parent = transform()->parent();
    // Only the direct parent is looked at, so a piece nested deeper finds no group.
    return parent ? parent->gameObject()->GetComponent<Category>() : nullptr;
}

void ModPiece::Start() {
    primaryListener_ =
        primary.OnValueChanged.AddListener([this](Color l, Color c) { OnChangedPrimary(l, c); });
    secondaryListener_ =
        secondary.OnValueChanged.AddListener([this](Color l, Color c) { OnChangedSecondary(l, c); });
    thisMr = GetComponent<MeshRenderer>();
    if (!thisMr && (PrimaryColor.enabled || SecondaryColor.enabled))
        Debug::LogError(Str(Describe(), " has paint slots but no MeshRenderer; give the piece its mesh"));
    // Pending colours must be used before they are reset below; from here on Restore paints
    // directly.
    SetUpSlot(PrimaryColor, kPrimaryName, primary, pendingPrimary_);
    SetUpSlot(SecondaryColor, kSecondaryName, secondary, pendingSecondary_);
    pendingPrimary_.reset();
    pendingSecondary_.reset();
    // Another player's bike: show what its owner published.
    if (!IsOwner()) {
        // Changes that came before the slots had materials were ignored by Apply, so the current
        // values are read once here.
        Apply(PrimaryColor, "primary", primary.value());
        Apply(SecondaryColor, "secondary", secondary.value());
    }
}

void ModPiece::SetUpSlot(MaterialWithName& slot, const char* name, net::NetworkVariable<Color>& colour,
                         const std::optional<Color>& pending) {
    if (!slot.enabled) return;
    // Everything that paints tests this pointer, so a slot with a wrong index stays null and is
    // passed over from then on.
    slot.material = thisMr ? thisMr->materialAt(slot.index) : nullptr;
    if (!slot.material) {
        if (thisMr)
            Debug::LogError(Str(Describe(), ": paint slot ", slot.index, " is not a material of '",
                                gameObject()->name, "'; the slot stays unpainted"));
        return;
    }
    slot.name = name;
    if (!IsOwner()) return;
    if (pending) slot.material->setColor(*pending);
    // Reading back from the material covers both cases: a stored red is painted and then
    // published, while without a stored colour the template's own is published.
    colour.setValue(slot.material->color());
}

void ModPiece::OnDestroy() {
    primary.OnValueChanged.RemoveListener(primaryListener_);
    secondary.OnValueChanged.RemoveListener(secondaryListener_);
}

void ModPiece::Apply(MaterialWithName& slot, const char* which, Color current) {
    if (!slot.enabled || !slot.material) return;  // not set up yet, or never painted
    if (!IsPaintable(current)) {
        Debug::LogError(Str(Describe(), ": refused ", which, " colour (", current.r, ", ", current.g, ", ",
                            current.b, ", ", current.a, "); colours must be finite and not negative"));
        return;
    }
    slot.material->setColor(current);
}

void ModPiece::OnChangedPrimary(Color, Color current) {
    Apply(PrimaryColor, "primary", current);
}
void ModPiece::OnChangedSecondary(Color, Color current) {
    Apply(SecondaryColor, "secondary", current);
}

void ModPiece::ColorsUpdate() {
    if (!IsOwner()) return;
    // A slot without a material is skipped, so its replicated colour keeps its last value.
    if (PrimaryColor.enabled && PrimaryColor.material) primary.setValue(PrimaryColor.material->color());
    if (SecondaryColor.enabled && SecondaryColor.material)
        secondary.setValue(SecondaryColor.material->color());
}

void ModPiece::SetColorPrimary(Color c) {
    if (PrimaryColor.material && IsPaintable(c)) PrimaryColor.material->setColor(c);
}
void ModPiece::SetColorSecondary(Color c) {
    if (SecondaryColor.material && IsPaintable(c)) SecondaryColor.material->setColor(c);
}

MaterialWithName* ModPiece::Slot(int slot) {
    // Any number other than 1 means the primary slot, here and in SlotColor.
    MaterialWithName& s = slot == 1 ? SecondaryColor : PrimaryColor;
    return s.enabled ? &s : nullptr;
}

Color ModPiece::SlotColor(int slot) const {
    const MaterialWithName& s = slot == 1 ? SecondaryColor : PrimaryColor;
    if (s.material) return s.material->color();
    return slot == 1 ? secondary.value() : primary.value();
}

void ModPiece::Restore(std::optional<Color> p, std::optional<Color> s) {
    // An unpaintable stored colour is treated as absent, so the other one is still restored.
    if (p && !IsPaintable(*p)) p.reset();
    if (s && !IsPaintable(*s)) s.reset();
    if (!started()) {
        // Only a colour that was given replaces the waiting one; a later call with just a
        // secondary keeps the earlier primary.
        if (p && PrimaryColor.enabled) pendingPrimary_ = p;
        if (s && SecondaryColor.enabled) pendingSecondary_ = s;
        // Other players see the stored colours even before the owner first shows the piece.
        if (pendingPrimary_) primary.setValue(*pendingPrimary_);
        if (pendingSecondary_) secondary.setValue(*pendingSecondary_);
        return;
    }
    if (p) SetColorPrimary(*p);
    if (s) SetColorSecondary(*s);
    // Publishes both slots, so a local edit not yet published in the other slot goes out too.
    ColorsUpdate();
}

void ModPiece::RenderThumbnail(int sizePx) {
    auto* filter = GetComponent<MeshFilter>();
    auto* renderer = GetComponent<MeshRenderer>();
    if (!filter || !filter->sharedMesh() || !renderer) return;
    std::vector<Color> colours;
    // A renderer without materials of its own is read through the shared ones. A missing material
    // still adds a gray entry, which keeps list positions equal to slot indexes.
    const auto& mats = renderer->hasOwnMaterials() ? renderer->materials() : renderer->sharedMaterials();
    for (const auto& m : mats) colours.push_back(m ? m->color() : Color::gray());
    // Before the piece has started it will show its template colours, or the stored ones.
    auto pending = [&](const MaterialWithName& slot, const std::optional<Color>& c) {
        // The index is set from outside and may not fit: index 2 on a renderer with two materials
        // is skipped.
        if (slot.enabled && c && slot.index >= 0 && slot.index < static_cast<int>(colours.size()))
            colours[static_cast<size_t>(slot.index)] = *c;
    };
    if (!started()) {
        pending(PrimaryColor, pendingPrimary_);
        pending(SecondaryColor, pendingSecondary_);
    }
    pieceImg = RenderPieceThumbnail(*filter->sharedMesh(), colours, sizePx);
    // The picture may be null, so it is tested before it takes the piece's label as its name.
    if (pieceImg) pieceImg->name = pieceName;
}

}  // namespace game
