#pragma once
// One alternative piece of a bike's piece group (an exhaust, a seat...), with up to two paint
// slots. The owner's two colours are replicated; every peer paints its own copies of the slot
// materials from them, so painting one bike never changes another built from the same template.
//
// Local paint edits (SetColorPrimary / SetColorSecondary) stay on the owner's screen until
// ColorsUpdate publishes the slot colours. A piece that has not been shown yet has not set up its
// slots: colour changes reaching it are ignored and it takes the replicated colours (or, on the
// owner, publishes its own) when it is first shown. Received colours that are not finite or are
// negative are refused with a logged error.
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "net/NetworkBehaviour.h"
#include "net/NetworkVariable.h"

namespace game {

class Category;

// One paint slot of a piece.
struct MaterialWithName {
    std::shared_ptr<engine::Material> material;  // the renderer's own copy, set before the first frame
    std::string name;                            // the slot's label, set before the first frame when enabled
    int index = 0;                               // position in the piece renderer's materials
    bool enabled = false;                        // the slot can be painted
};

class ModPiece : public net::NetworkBehaviour {
public:
    static constexpr const char* kPrimaryName = "Primária";
    static constexpr const char* kSecondaryName = "Secundária";

    std::string pieceName;                      // the label in the workshop's piece list
    std::shared_ptr<engine::Texture> pieceImg;  // the thumbnail, drawn from the piece (RenderThumbnail)
    float value = 0;                            // price in reais; 0: every player owns it
    net::NetworkVariable<engine::Color> primary{this, "primary", engine::Color::white()};
    net::NetworkVariable<engine::Color> secondary{this, "secondary", engine::Color::white()};
    MaterialWithName PrimaryColor;
    MaterialWithName SecondaryColor;
    engine::Ref<engine::MeshRenderer> thisMr;  // found before the first frame

    void Start() override;
    void OnDestroy() override;

    void OnChangedPrimary(engine::Color last, engine::Color current);
    void OnChangedSecondary(engine::Color last, engine::Color current);
    // Owner: the replicated colours take the enabled slots' material colours (primary first).
    void ColorsUpdate();
    // This peer only: paints the slot's material (nothing is replicated until ColorsUpdate).
    void SetColorPrimary(engine::Color c);
    void SetColorSecondary(engine::Color c);
    // The slot `slot` (0 primary, 1 secondary) when it is enabled, else null.
    MaterialWithName* Slot(int slot);
    // The colour the slot's material shows now; the replicated one before the piece has started.
    engine::Color SlotColor(int slot) const;

    // Owner: colours of a stored loadout. Applied now (and published) when the piece has started,
    // else kept for its first frame, where they replace the template's colours.
    void Restore(std::optional<engine::Color> primaryColor, std::optional<engine::Color> secondaryColor);

    // Draws `pieceImg` from the piece's own mesh and current material colours.
    void RenderThumbnail(int sizePx = 96);

    // The group this piece belongs to (the Category on its parent), or null.
    Category* category() const;

    // A colour a slot may take: every component finite and not negative.
    static bool IsPaintable(engine::Color c);

private:
    void SetUpSlot(MaterialWithName& slot, const char* name, net::NetworkVariable<engine::Color>& colour,
                   const std::optional<engine::Color>& pending);
    void Apply(MaterialWithName& slot, const char* which, engine::Color current);
    uint64_t primaryListener_ = 0, secondaryListener_ = 0;
    std::optional<engine::Color> pendingPrimary_, pendingSecondary_;
};

}  // namespace game
