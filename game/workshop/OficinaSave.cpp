/*
 * Reads and writes the workshop's progress as one JSON document in the player preferences. Each
 * public operation loads the document and works on the entry of one bike; the writing ones then
 * pass it to Save, which skips the write when the text is unchanged. Readers check the type of a
 * value before using it, so a missing or wrongly shaped part counts as absent. Store and Restore
 * mirror each other and meet through the group and piece names.
 */
#include "game/workshop/OficinaSave.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/workshop/Category.h"
#include "game/workshop/OficinaController.h"

using nlohmann::json;
using namespace engine;

namespace game {

namespace {

// The one key format for both the owned list and the colours; changing it would cut off what
// players have already stored.
std::string PieceKey(const std::string& group, const std::string& piece) {
    return group + "/" + piece;
}

// The stored document; an empty object when there is none or it cannot be read (logged, once
// per text).
json Load() {
    std::string text = PlayerPrefs::GetString(OficinaSave::kKey, "");
    if (text.empty()) return json::object();
    // With exceptions switched off a parse failure yields a discarded value, which the next test
    // catches.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        // Load runs on each ownership query, so the last bad text is remembered to keep it from
        // being logged every time; a different bad text is logged again.
        static std::string reported;
        if (reported != text) {
            Debug::LogError(Str("Stored workshop progress \"", OficinaSave::kKey,
                                "\" is not a JSON object; the workshop starts from the bikes' first pieces"));
            reported = text;
        }
        return json::object();
    }
    return doc;
}

bool Save(const json& doc) {
    std::string old = PlayerPrefs::GetString(OficinaSave::kKey, "");
    // The default json type keeps object keys sorted, so equal documents give equal text whatever
    // the order in which keys were added.
    std::string text = doc.dump();
    if (text == old) return true;  // nothing changed: no write
    if (!old.empty()) {
        // Load turned an unreadable text into an empty object, so this is the last point at which
        // the old text can still be copied aside.
        json check = json::parse(old, nullptr, false);
        if (check.is_discarded() || !check.is_object())
            PlayerPrefs::SetString(OficinaSave::kUnreadableKey, old);
    }
    return PlayerPrefs::SetString(OficinaSave::kKey, text);
}

// The bike's entry, made an object when it is missing or of the wrong kind.
json& BikeEntry(json& doc, const std::string& bikeId) {
    // For an unknown bike operator[] adds a null entry, which the next line turns into an object.
    // The reference points into doc and must not outlive it.
    json& b = doc[bikeId];
    if (!b.is_object()) b = json::object();
    return b;
}

// Accepts exactly four numbers that also pass IsPaintable; [1, 0.5, 0] fails on its size and gives
// no colour.
std::optional<Color> ReadColor(const json& j) {
    if (!j.is_array() || j.size() != 4) return std::nullopt;
    float v[4];
    for (size_t i = 0; i < 4; ++i) {
        if (!j[i].is_number()) return std::nullopt;
        v[i] = j[i].get<float>();
    }
    Color c{v[0], v[1], v[2], v[3]};
    if (!ModPiece::IsPaintable(c)) return std::nullopt;
    return c;
}

}  // namespace

bool OficinaSave::IsOwned(const std::string& bikeId, const std::string& group, const std::string& piece) {
    json doc = Load();
    auto b = doc.find(bikeId);
    if (b == doc.end() || !b->is_object()) return false;
    auto owned = b->find("owned");
    if (owned == b->end() || !owned->is_array()) return false;
    const std::string key = PieceKey(group, piece);
    for (const json& o : *owned)
        if (o.is_string() && o.get<std::string>() == key) return true;
    return false;
}

bool OficinaSave::MarkOwned(const std::string& bikeId, const std::string& group, const std::string& piece) {
    // Keeps duplicates out of the list: marking an owned piece again succeeds without a write.
    if (IsOwned(bikeId, group, piece)) return true;
    json doc = Load();
    json& b = BikeEntry(doc, bikeId);
    // A missing key comes back as null from operator[], so absent and wrongly typed values are
    // replaced alike.
    if (!b["owned"].is_array()) b["owned"] = json::array();
    b["owned"].push_back(PieceKey(group, piece));
    return Save(doc);
}

void OficinaSave::Store(const OficinaController& bike) {
    if (bike.bikeId.empty()) return;
    json doc = Load();
    json& b = BikeEntry(doc, bike.bikeId);
    if (!b["active"].is_object()) b["active"] = json::object();
    if (!b["colors"].is_object()) b["colors"] = json::object();
    for (const auto& c : bike.categories) {
        if (!c) continue;
        // When the group has no such piece, the choice stored earlier is left in place.
        if (ModPiece* shown = c->piece(c->active.value())) b["active"][c->categoryName] = shown->pieceName;
        for (const auto& p : c->pieces) {
            if (!p || !p->started()) continue;  // never shown here: its stored colours stay as they are
            json colours = json::object();
            auto put = [&](const char* name, int slot) {
                if (!p->Slot(slot)) return;
                Color v = p->SlotColor(slot);
                // Four numbers in braces become a JSON array, the form ReadColor expects.
                colours[name] = {v.r, v.g, v.b, v.a};
            };
            put("primary", 0);
            put("secondary", 1);
            // A piece that offers no slots writes nothing, so colours stored for it before
            // survive.
            if (!colours.empty()) b["colors"][PieceKey(c->categoryName, p->pieceName)] = colours;
        }
    }
    Save(doc);
}

void OficinaSave::Restore(const std::string& bikeId, const std::vector<Ref<Category>>& categories) {
    if (bikeId.empty()) return;
    json doc = Load();
    auto b = doc.find(bikeId);
    if (b == doc.end() || !b->is_object()) return;
    // Takes the place of a missing or wrongly typed section, so the lookups below simply find
    // nothing. It is a named object because active and colors may refer to it until the end.
    const json empty = json::object();
    const json& active = b->contains("active") && (*b)["active"].is_object() ? (*b)["active"] : empty;
    const json& colors = b->contains("colors") && (*b)["colors"].is_object() ? (*b)["colors"] : empty;
    for (const auto& c : categories) {
        if (!c) continue;
        for (size_t i = 0; i < c->pieces.size(); ++i) {
            ModPiece* p = c->pieces[i].get();
            if (!p) continue;
            auto col = colors.find(PieceKey(c->categoryName, p->pieceName));
            if (col != colors.end() && col->is_object()) {
                std::optional<Color> primary, secondary;
                if (col->contains("primary")) primary = ReadColor((*col)["primary"]);
                if (col->contains("secondary")) secondary = ReadColor((*col)["secondary"]);
                p->Restore(primary, secondary);
            }
            // Colours were applied above whether or not the piece is the chosen one. The choice is
            // matched by name, and a piece whose value is 0 or less needs no entry in the owned
            // list.
            auto a = active.find(c->categoryName);
            bool chosen = a != active.end() && a->is_string() && a->get<std::string>() == p->pieceName;
            // Only a piece the player owns goes back on the bike.
            if (chosen && (p->value <= 0 || IsOwned(bikeId, c->categoryName, p->pieceName)))
                c->Show(static_cast<int>(i));
        }
    }
}

}  // namespace game
