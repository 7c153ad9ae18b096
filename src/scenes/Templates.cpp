#include "game/DragCard.h"
#include "game/RisingText.h"
#include "platform/DropShadow.h"
#include "platform/Image.h"
#include "platform/ParticleSystem.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "platform/Text.h"
#include "platform/Texture.h"
#include "scenes/Scenes.h"

namespace cascade {
namespace {

// The selection glow: Textures/Border is a 420 x 564 halo around a centred 360 x 504 card, so it covers the
// card's rectangle scaled by those ratios and follows the card's size.
void buildBorder(SceneObject& border) {
    auto& image = border.AddComponent<Image>();
    image.sprite = TextureCache::get("Textures/Border");
    image.raycastTarget = false;
    border.rect.anchorMin = {0, 0};
    border.rect.anchorMax = {1, 1};
    border.rect.sizeDelta = {0, 0};
    border.localScale = {420.f / 360.f, 564.f / 504.f, 1};
}

// The keyboard's focus ring: laid out as the selection glow, in blue so it reads apart from a selection.
void buildFocusRing(SceneObject& ring) {
    buildBorder(ring);
    ring.GetComponent<Image>()->sprite = TextureCache::get("Textures/Focus");
}

// A short golden burst with a lingering shimmer where a foundation opens. Alpha blending keeps the sparks
// visible over the cream card as well as over the felt.
void buildSparkles(SceneObject& object) {
    auto& sparks = object.AddComponent<ParticleSystem>();
    sparks.textures = {TextureCache::get("Textures/Particles/spark"),
                       TextureCache::get("Textures/Particles/star"),
                       TextureCache::get("Textures/Particles/star")};
    sparks.duration = 0.7f;
    sparks.bursts = {{0, 30}};
    sparks.rateOverTime = 26;
    sparks.shapeRadius = 0.35f;
    sparks.startLifetime = {0.6f, 1.3f};
    sparks.startSpeed = {1.0f, 3.4f};
    sparks.startSize = {0.16f, 0.42f};
    sparks.startRotation = {0, 360};
    sparks.angularVelocity = {-220, 220};
    sparks.gravity = {0, -2.4f};
    sparks.drag = 1.4f;
    sparks.startColors = {Color::rgba(0xff, 0xc4, 0x2e), Color::rgba(0xff, 0xe7, 0x8a),
                          Color::rgba(0xff, 0x9a, 0x1a)};
    sparks.colorOverLife = {{0, {1, 1, 1, 1}}, {0.6f, {1, 1, 1, 0.9f}}, {1, {1, 1, 1, 0}}};
    sparks.sizeOverLife = {{0, 0.5f}, {0.15f, 1}, {1, 0.4f}};
}

// A score change: bold gold figures with a soft shadow, left edge at the object's position.
void buildRisingText(SceneObject& object) {
    object.rect.pivot = {0, 0.5f};
    object.setSize({2.6f, 0.8f});
    auto& text = object.AddComponent<Text>();
    text.fontSize = 0.46f;
    text.bold = true;
    // A dark ring and a soft shadow: the gold reads over a cream card as well as over the felt.
    text.outlineWidth = 0.07f;
    text.outlineColor = {0.2f, 0.09f, 0, 1};
    text.shadow = true;
    text.shadowColor = {0, 0, 0, 0.55f};
    text.wrap = false;
    text.alignment = TextAnchor::MiddleLeft;
    object.AddComponent<RisingText>().color = Color::rgba(0xff, 0xc9, 0x3c);
}

}  // namespace

void registerTemplates() {
    // A card: its drop shadow (shown while dragged) under the face or back image, and the input handler.
    Templates::registerTemplate("Prefabs/Card", [](SceneObject& card) {
        auto& shadow = card.AddComponent<DropShadow>();
        shadow.sprite = TextureCache::get("Textures/Shadow");
        shadow.enabled = false;
        auto& face = card.AddComponent<Image>();
        face.raycastTarget = true;
        face.atScreenSize = true;
        card.AddComponent<DragCard>();
    });
    // A pile's frame on the table.
    Templates::registerTemplate("Prefabs/Pile", [](SceneObject& pile) {
        pile.AddComponent<Image>().sprite = TextureCache::get("Textures/frame1");
    });
    Templates::registerTemplate("Prefab/BorderCard1", buildBorder);
    Templates::registerTemplate("Prefab/boderLastCard", buildBorder);
    Templates::registerTemplate("Prefab/FocusRing", buildFocusRing);
    Templates::registerTemplate("Prefabs/risingText", buildRisingText);
    Templates::registerTemplate("Particles/Sparkles/Partikelsystem", buildSparkles);
}

}  // namespace cascade
