/*
 * Draws the ad layer's state over the game and turns taps on it into calls on the ads. Each frame
 * the layer is pumped first, then Sync reads what should be on screen, stops or resumes the game,
 * and copies texts, colours and visibility into a canvas built the first time something needs
 * drawing. The full-screen ad and the form have one fixed set of widgets switched on and off,
 * while banner slots are added on demand and reused by index. Click handlers ask MobileAds for the
 * current ad or form when the tap arrives, so one that has already gone is not called.
 */
#include "ads/view/AdOverlay.h"

#include <algorithm>
#include <cmath>

#include "ads/BannerView.h"
#include "ads/Consent.h"
#include "ads/FullScreenAd.h"
#include "ads/MobileAds.h"
#include "engine/audio/AudioModule.h"
#include "engine/core/Utf8.h"
#include "engine/ui/UiFactory.h"

using namespace engine;

namespace ads::view {
namespace {

// Characters (not bytes) of a UTF-8 text; a malformed byte counts as one, as the font shows it.
size_t Utf8Length(const std::string& text) {
    size_t n = 0;
    char32_t cp;
    // The body moves i by the bytes decoded while the loop header counts one character. "Anúncio"
    // is 8 bytes and gives 7, because the ú moves i by two. The minimum of one keeps the loop from
    // standing still when Decode returns zero.
    for (size_t i = 0; i < text.size(); ++n) i += std::max<size_t>(1, engine::utf8::Decode(text, i, cp));
    return n;
}


constexpr const char* kCanvasName = "AdOverlay";

Color ColourOf(const Creative& c, float a = 1) {
    return {c.colour[0], c.colour[1], c.colour[2], a};
}

ui::Text* Label(Transform* parent, const std::string& name, float size, Vector2 anchor, Vector2 box,
                Vector2 at) {
    auto* t = ui::CreateText(parent, name, "", size);
    t->rectTransform()->Place(anchor, box, at);
    return t;
}

// A small bike drawn in plain shapes: two wheels, the frame and the seat, inside `parent`.
void DrawBike(Transform* parent, float scale) {
    auto circle = [&](const char* name, Vector2 at, float d) {
        auto* w = ui::CreateImage(parent, name, {0.08f, 0.08f, 0.1f, 1});
        w->rectTransform()->Place({0.5f, 0.5f}, {d, d}, at);
        // A radius of half the side turns the square into a circle. At scale 1 a wheel is 80 wide,
        // with a radius of 40 and an outline of 9.6.
        w->cornerRadius = d / 2;
        w->outline = {0.85f, 0.87f, 0.9f, 1};
        w->outlineWidth = d * 0.12f;
        w->raycastTarget = false;
    };
    circle("RodaTraseira", {-70 * scale, -25 * scale}, 80 * scale);
    circle("RodaDianteira", {70 * scale, -25 * scale}, 80 * scale);
    auto* frame = ui::CreateImage(parent, "Quadro", {0.95f, 0.95f, 0.97f, 1});
    frame->rectTransform()->Place({0.5f, 0.5f}, {130 * scale, 34 * scale}, {0, 12 * scale});
    frame->cornerRadius = 14 * scale;
    frame->raycastTarget = false;
    auto* seat = ui::CreateImage(parent, "Banco", {0.1f, 0.1f, 0.12f, 1});
    seat->rectTransform()->Place({0.5f, 0.5f}, {70 * scale, 14 * scale}, {-30 * scale, 34 * scale});
    seat->cornerRadius = 7 * scale;
    seat->raycastTarget = false;
    auto* bars = ui::CreateImage(parent, "Guidao", {0.95f, 0.95f, 0.97f, 1});
    bars->rectTransform()->Place({0.5f, 0.5f}, {14 * scale, 50 * scale}, {62 * scale, 36 * scale});
    bars->cornerRadius = 7 * scale;
    bars->raycastTarget = false;
}

}  // namespace

AdOverlay::AdOverlay(Engine& e) : Module(e) {
    // The returned id is kept because the destructor needs it to remove this listener.
    focusListener_ = Application::focusChanged().AddListener(
        [](bool focused) { MobileAds::SetAppState(focused ? AppState::Foreground : AppState::Background); });
}

AdOverlay::~AdOverlay() {
    // Without this the event would keep the listener after the module is gone, and a later overlay
    // would make each focus change be reported twice.
    Application::focusChanged().RemoveListener(focusListener_);
}

void AdOverlay::BeginFrame() {
    Engine::Scope scope(engine());
    // Pump must come before Sync: an ad that a timer or a queued event opens or closes here is
    // then shown or hidden in this same frame, not the next.
    MobileAds::Pump();
    Sync();
}

void AdOverlay::Build() {
    ui::Canvas* canvas = ui::CreateCanvas(kCanvasName);
    canvas->sortingOrder = 1000;  // over every scene's interface
    // The canvas has to outlive scene changes, since an ad can stay up while the game loads
    // another scene.
    engine().DontDestroyOnLoad(canvas->gameObject());
    canvas_ = canvas;
    // Sync calls Build whenever the canvas is missing. Slots left from an earlier canvas would
    // refer to its objects, so the list starts empty and Sync fills it again under the new one.
    banners_.clear();
    Transform* root = canvas->transform();

    // The full-screen ad: a dark cover that takes every touch, and the creative's card on it.
    auto* cover = ui::CreateImage(root, "AnuncioTelaCheia", {0.02f, 0.03f, 0.05f, 0.96f});
    cover->rectTransform()->Stretch();
    fullScreen_ = cover->gameObject();
    auto* card = ui::CreateImage(cover->transform(), "AnuncioCartao", Color::white());
    card->rectTransform()->Place({0.5f, 0.5f}, {820, 560}, {0, -10});
    card->cornerRadius = 28;
    card_ = card;
    Transform* c = card->transform();
    // This label, the close button and the countdown hang on the cover, not the card, so their
    // anchors are the edges of the screen.
    fsKind_ = Label(cover->transform(), "AnuncioTipo", 22, {0, 1}, {300, 40}, {24, -18});
    fsKind_->alignment = ui::TextAlign::Left;
    fsTitle_ = Label(c, "AnuncioTitulo", 52, {0.5f, 1}, {760, 70}, {0, -30});
    fsTitle_->bold = true;
    auto* picture = ui::CreateImage(c, "AnuncioFigura", {1, 1, 1, 0.18f});
    picture->rectTransform()->Place({0.5f, 0.5f}, {360, 200}, {0, 40});
    picture->cornerRadius = 100;
    picture->raycastTarget = false;
    DrawBike(picture->transform(), 1.0f);
    fsBody_ = Label(c, "AnuncioTexto", 28, {0.5f, 0}, {740, 90}, {0, 120});
    fsBody_->wrap = true;
    fsAction_ = ui::CreateButton(c, "AnuncioAcao", "Ver agora");
    fsAction_->rectTransform()->Place({0.5f, 0}, {320, 80}, {0, 28});
    fsAction_->color = {0.1f, 0.1f, 0.12f, 1};
    fsAction_->onClick.AddListener([] {
        // The local shared pointer keeps the ad alive until the call returns, even if the call
        // makes the layer let go of it.
        if (auto ad = MobileAds::fullScreenAd()) ad->UserClick();
    });
    fsClose_ =
        ui::CreateButton(cover->transform(), "FecharAnuncio", "Fechar  X", ui::Button::Style::Secondary);
    fsClose_->rectTransform()->Place({1, 1}, {200, 64}, {-20, -16});
    fsClose_->onClick.AddListener([] {
        if (auto ad = MobileAds::fullScreenAd()) ad->UserClose();
    });
    fsCountdown_ = Label(cover->transform(), "AnuncioContagem", 26, {0.5f, 0}, {800, 44}, {0, 24});
    // Starts hidden; Sync switches it on when it finds an ad.
    fullScreen_->SetActive(false);

    // The consent form.
    auto* formCover = ui::CreateImage(root, "FormularioConsentimento", {0, 0, 0, 0.7f});
    formCover->rectTransform()->Stretch();
    form_ = formCover->gameObject();
    auto* panel = ui::CreateImage(formCover->transform(), "FormularioCartao", {0.97f, 0.97f, 0.99f, 1});
    panel->rectTransform()->Place({0.5f, 0.5f}, {860, 520});
    panel->cornerRadius = 24;
    Transform* p = panel->transform();
    auto* title = Label(p, "FormularioTitulo", 40, {0.5f, 1}, {780, 60}, {0, -30});
    title->text = "Anúncios e os seus dados";
    title->bold = true;
    title->color = {0.08f, 0.1f, 0.16f, 1};
    title->shadow = false;
    auto* text = Label(p, "FormularioTexto", 27, {0.5f, 1}, {780, 220}, {0, -110});
    text->text =
        "Nós e os nossos parceiros usamos dados do seu aparelho para mostrar anúncios de acordo com os seus "
        "interesses e medir o seu desempenho. Você pode consentir ou recusar; anúncios não personalizados "
        "aparecem de qualquer forma.";
    text->wrap = true;
    text->color = {0.15f, 0.17f, 0.22f, 1};
    text->shadow = false;
    auto* yes = ui::CreateButton(p, "ConsentirAnuncios", "Consentir");
    yes->rectTransform()->Place({0.5f, 0}, {330, 84}, {-180, 40});
    yes->onClick.AddListener([] {
        if (auto f = MobileAds::shownForm()) f->Answer(true);
    });
    auto* no = ui::CreateButton(p, "NaoConsentirAnuncios", "Não consentir", ui::Button::Style::Secondary);
    no->rectTransform()->Place({0.5f, 0}, {330, 84}, {180, 40});
    no->onClick.AddListener([] {
        if (auto f = MobileAds::shownForm()) f->Answer(false);
    });
    form_->SetActive(false);
}

void AdOverlay::Sync() {
    auto fs = MobileAds::fullScreenAd();
    auto form = MobileAds::shownForm();
    // This comes before the early return below, so game time is given back once the cover is gone
    // even if there is no canvas to update.
    PauseWhileCovered(fs != nullptr || form != nullptr);
    auto views = MobileAds::banners();
    bool anyBanner = false;
    for (BannerView* b : views) anyBanner = anyBanner || b->visible();
    if (!canvas_) {
        // Only a missing canvas allows leaving here. Once it exists, the rest must run even with
        // nothing to show, because that is what hides the widgets of the last ad.
        if (!fs && !form && !anyBanner) return;  // nothing to draw yet
        Build();
    }
    ui::Canvas* canvas = canvas_.get();
    const ui::Rect whole = canvas->rect();
    const float heightDp = MobileAds::settings().screenHeightDp;
    // Banners are laid out in dp and the canvas in its own units, and the height setting links the
    // two. With a canvas of 1920 by 1080 and a height of 360 dp, one dp is 3 units and the screen
    // is 640 dp wide. The setting must be above zero.
    const float unitsPerDp = whole.height / heightDp;
    const float widthDp = whole.width / unitsPerDp;

    // Banners: one slot per banner view on screen.
    // A full-screen ad or the form covers the whole screen, banners too.
    std::vector<BannerView*> shown;
    for (BannerView* b : views)
        if (b->visible() && !fs && !form) shown.push_back(b);
    // Slots are added but not removed. After three banners and then one, three slots remain: the
    // first is in use and the other two are switched off below.
    while (banners_.size() < shown.size()) {
        BannerSlot slot;
        auto* face = ui::CreateImage(canvas->transform(), "AnuncioBannerFundo", Color::white());
        face->cornerRadius = 6;
        slot.root = face->gameObject();
        slot.face = face;
        auto* tap = ui::CreateButton(face->transform(), "AnuncioBanner", "", ui::Button::Style::Riding);
        tap->rectTransform()->Stretch();
        tap->color = Color::clear();
        tap->hiddenInDraw = true;
        // The handler captures the slot's index, not its address, because a later push_back may
        // move the slots in memory.
        const size_t index = banners_.size();
        tap->onClick.AddListener([this, index] {
            if (index >= banners_.size()) return;
            // The stored view may belong to a banner that no longer exists, so it is only compared
            // with the live ones and the call goes through the live pointer. The loop runs over
            // the layer's returned copy of the list, so a click that changes the banners does not
            // disturb it.
            for (BannerView* live : MobileAds::banners())
                if (live == banners_[index].view) live->UserClick();
        });
        auto* tag = ui::CreateText(face->transform(), "AnuncioBannerTag", "Anúncio", 14);
        tag->rectTransform()->Place({0, 1}, {90, 20}, {6, -2});
        tag->alignment = ui::TextAlign::Left;
        slot.title = ui::CreateText(face->transform(), "AnuncioBannerTitulo", "", 26);
        slot.title->bold = true;
        slot.title->alignment = ui::TextAlign::Left;
        slot.body = ui::CreateText(face->transform(), "AnuncioBannerTexto", "", 18);
        slot.body->alignment = ui::TextAlign::Left;
        slot.cta = ui::CreateText(face->transform(), "AnuncioBannerAcao", "", 20);
        slot.cta->bold = true;
        banners_.push_back(slot);
    }
    for (size_t i = 0; i < banners_.size(); ++i) {
        BannerSlot& s = banners_[i];
        if (!s.root) continue;
        const bool on = i < shown.size();
        if (s.root->activeSelf() != on) s.root->SetActive(on);
        if (!on) {
            // A hidden slot forgets its banner, so its handler can no longer match one.
            s.view = nullptr;
            continue;
        }
        BannerView* b = shown[i];
        s.view = b;
        RectDp r = b->Rect(widthDp, heightDp);
        const Vector2 size{r.width * unitsPerDp, r.height * unitsPerDp};
        // The banner's y runs down from the top while the canvas counts up from the bottom, hence
        // the flip. At 3 units per dp on a canvas 1080 high, a banner 50 dp high at y 310 gets
        // 1080 - 360 * 3 = 0 and sits on the bottom edge.
        const Vector2 at{r.x * unitsPerDp, whole.height - (r.y + r.height) * unitsPerDp};
        s.face->rectTransform()->Place({0, 0}, size, at);
        s.face->color = ColourOf(b->creative());
        const float pad = size.y * 0.12f;
        s.title->rectTransform()->Place({0, 1}, {size.x * 0.66f, size.y * 0.45f}, {pad + 4, -size.y * 0.18f});
        s.title->text = b->creative().title;
        // A long title gets a smaller size rather than running into the call to action (a bold
        // character is at most about 0.62 of the size wide).
        s.title->fontSize = std::min(size.y * 0.3f, size.x * 0.66f / (0.62f * std::max<size_t>(1, Utf8Length(s.title->text))));
        s.body->rectTransform()->Place({0, 0}, {size.x * 0.66f, size.y * 0.35f}, {pad + 4, pad});
        s.body->text = b->creative().body;
        // The size is a fifth of the banner's height unless the text would be too wide, taking
        // 0.55 of the size per character. In a slot of 960 by 150 the limit is 30, and 48
        // characters bring it down to 633.6 / 26.4 = 24. Counting at least one character avoids
        // dividing by zero on an empty text.
        s.body->fontSize = std::min(size.y * 0.2f, size.x * 0.66f / (0.55f * std::max<size_t>(1, Utf8Length(s.body->text))));
        s.cta->rectTransform()->Place({1, 0.5f}, {size.x * 0.3f, size.y * 0.6f}, {-pad, 0});
        s.cta->fontSize = size.y * 0.24f;
        s.cta->text = b->creative().callToAction + " >";
    }

    // The full-screen ad.
    const bool fsOn = fs != nullptr;
    if (fullScreen_ && fullScreen_->activeSelf() != fsOn) fullScreen_->SetActive(fsOn);
    if (fsOn) {
        const Creative& cr = fs->creative();
        card_->color = ColourOf(cr);
        fsTitle_->text = cr.title;
        fsBody_->text = cr.body;
        if (ui::Text* l = fsAction_->label()) l->text = cr.callToAction;
        const double shownFor = MobileAds::Now() - fs->shownAt();
        const bool rewarded = fs->format() == AdFormat::Rewarded;
        fsKind_->text = rewarded ? "Anúncio com recompensa" : "Anúncio";
        if (rewarded) {
            const double left = MobileAds::settings().rewardSeconds - shownFor;
            // Rounding up means 0.2 s left still reads 1 s. The floor at zero keeps a negative
            // number off the screen if the time has run out but the ad does not report the reward
            // as earned yet. The promise of a reward follows rewardEarned, not this clock.
            fsCountdown_->text =
                fs->rewardEarned()
                    ? Str("Recompensa garantida: ", fs->reward().amount, " ", fs->reward().type)
                    : Str("Recompensa em ", static_cast<int>(std::ceil(std::max(0.0, left))), " s");
            // Until the reward is earned the button offers to skip, which tells the player that
            // leaving now is not the same as closing afterwards.
            if (ui::Text* l = fsClose_->label()) l->text = fs->rewardEarned() ? "Fechar  X" : "Pular  X";
        } else {
            const double left = MobileAds::settings().closeDelaySeconds - shownFor;
            // With 2.3 s left this shows 3; from zero on the line is empty.
            fsCountdown_->text =
                left > 0 ? Str("Pode fechar em ", static_cast<int>(std::ceil(left)), " s") : "";
            if (ui::Text* l = fsClose_->label()) l->text = "Fechar  X";
        }
        // The ad itself decides when it may be closed; the countdown is only text and does not
        // unlock the button.
        fsClose_->interactable = fs->closable();
    }

    // The consent form.
    const bool formOn = form != nullptr;
    if (form_ && form_->activeSelf() != formOn) form_->SetActive(formOn);
}

void AdOverlay::PauseWhileCovered(bool covered) {
    // A phone stops the game while an ad's full-screen page is in front of it: the bike must not
    // ride on with nobody watching. Game time stops (physics, game-time waits) and the game's
    // sound is silenced; real-time work (the network, the ad's own timers) goes on. The time
    // scale comes back as it was, unless something else changed it meanwhile.
    TimeState& t = engine().time;
    // Sync calls this every frame, so only a change may act. Without the paused_ test the second
    // covered frame would save a time scale of 0 and the game would never get its own back. If the
    // form follows an ad with no uncovered frame between, nothing happens here and the first saved
    // scale stays.
    if (covered && !paused_) {
        paused_ = true;
        scaleBefore_ = t.timeScale;
        t.timeScale = 0;
        // The engine may have no audio module; then only time stops.
        if (auto* audio = engine().findModule<AudioModule>()) audio->SetMuted(true);
        Debug::Log("house ads: a full-screen ad covers the game; game time and sound stop until it closes");
    } else if (!covered && paused_) {
        paused_ = false;
        // A scale of 0 is taken as the one set above. If the game ran at 0.5, it returns to 0.5;
        // if something set it to 1 while covered, it stays 1.
        if (t.timeScale == 0) t.timeScale = scaleBefore_;
        if (auto* audio = engine().findModule<AudioModule>()) audio->SetMuted(false);
        Debug::Log("house ads: the full-screen ad closed; game time runs again");
    }
}

bool AdOverlay::BannerRect(Vector2& min, Vector2& size) const {
    // Gives the first active slot only, even with several banners up, placed as the last Sync left
    // it. When none is active, min and size are left untouched.
    for (const BannerSlot& s : banners_)
        if (s.root && s.root->activeSelf()) {
            ui::Rect r = s.face->rectTransform()->canvasRect();
            min = r.min();
            size = r.size();
            return true;
        }
    return false;
}

}  // namespace ads::view
