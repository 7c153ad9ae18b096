// The effects of hints and wins: the hint's sparkle, the suit bursts, the falling cards' borders and
// fireworks, and the firework show.
#include <string>

#include "game/DestroyFirework.h"
#include "platform/Image.h"
#include "platform/ParticleSystem.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "platform/Texture.h"
#include "scenes/Scenes.h"

namespace cascade {
namespace {

const std::vector<Color> kBright = {Color::rgba(0xff, 0xd2, 0x3f), Color::rgba(0xff, 0x4d, 0x6d),
                                    Color::rgba(0x4d, 0xd8, 0xff), Color::rgba(0x9d, 0xff, 0x5c),
                                    Color::rgba(0xff, 0x8a, 0x2b), Color::rgba(0xd0, 0x7b, 0xff)};

std::shared_ptr<Texture> tex(const char* name) {
    return TextureCache::get(std::string("Textures/Particles/") + name);
}

// A radial burst that fades and falls: the shell of a firework.
ParticleSystem& shell(SceneObject& object, int count, float burstAt) {
    auto& p = object.AddComponent<ParticleSystem>();
    p.textures = {tex("spark"), tex("spark"), tex("star")};
    p.blend = BlendMode::Additive;
    p.duration = 2.4f;
    p.bursts = {{burstAt, count}};
    p.startLifetime = {1.1f, 1.9f};
    p.startSpeed = {2.2f, 5.6f};
    p.startSize = {0.16f, 0.4f};
    p.angularVelocity = {-180, 180};
    p.gravity = {0, -1.6f};
    p.drag = 1.3f;
    p.colorOverLife = {{0, {1, 1, 1, 1}}, {0.7f, {1, 1, 1, 0.8f}}, {1, {1, 1, 1, 0}}};
    p.sizeOverLife = {{0, 1}, {1, 0.35f}};
    return p;
}

}  // namespace

void registerEffectTemplates() {
    // The hint's sparkle: a few twinkles around the outlined card or frame, for as long as the hint shows.
    // It steps every eighth of a second (every eighth frame at 60 frames a second), so an idle table with a
    // hint redraws at that rate rather than every frame; each such redraw still shows the whole kept picture,
    // some 5 ms of a software rasteriser.
    Templates::registerTemplate("Prefab/boderParticle", [](SceneObject& object) {
        auto& p = object.AddComponent<ParticleSystem>();
        p.stepInterval = 0.125f;
        p.textures = {tex("star"), tex("spark")};
        p.blend = BlendMode::Alpha;  // seen over a cream card as well as over the felt
        p.looping = true;
        p.duration = 1;
        p.rateOverTime = 16;
        p.shapeRadius = 0.8f;
        p.startLifetime = {0.7f, 1.3f};
        p.startSpeed = {0.05f, 0.35f};
        p.startSize = {0.2f, 0.42f};
        p.angularVelocity = {-90, 90};
        p.startColors = {Color::rgba(0xff, 0xc4, 0x2e), Color::rgba(0x2e, 0xc8, 0xff),
                         Color::rgba(0xff, 0xe7, 0x8a)};
        p.colorOverLife = {{0, {1, 1, 1, 0}}, {0.3f, {1, 1, 1, 1}}, {1, {1, 1, 1, 0}}};
        p.sizeOverLife = {{0, 0.4f}, {0.4f, 1}, {1, 0.2f}};
    });
    // A suit burst: a fountain of suit symbols shot up from the bottom edge and, when it peaks, an explosion
    // of them ("Explosion") that spreads over most of the screen. Both glow (additive) in bright colours, so
    // they read over the felt as the other win animations do over their dark backdrop.
    Templates::registerTemplate("Prefabs/Firework", [](SceneObject& object) {
        auto& fountain = object.AddComponent<ParticleSystem>();
        fountain.blend = BlendMode::Additive;
        fountain.duration = 1.4f;
        fountain.rateOverTime = 22;
        fountain.direction = 90;
        fountain.spread = 30;
        fountain.startLifetime = {1.5f, 2.1f};
        fountain.startSpeed = {6.0f, 8.2f};
        fountain.startSize = {0.38f, 0.6f};
        fountain.startRotation = {-25, 25};
        fountain.angularVelocity = {-60, 60};
        fountain.gravity = {0, -3.6f};
        fountain.startColors = kBright;
        fountain.colorOverLife = {{0, {1, 1, 1, 1}}, {0.75f, {1, 1, 1, 1}}, {1, {1, 1, 1, 0}}};
        fountain.sizeOverLife = {{0, 0.6f}, {0.2f, 1}, {1, 0.8f}};
        SceneObject& explosion = object.CreateChild("Explosion");
        explosion.anchoredPosition = {0, 4.6f, 0};
        auto& burst = explosion.AddComponent<ParticleSystem>();
        burst.blend = BlendMode::Additive;
        burst.duration = 4;
        burst.bursts = {{1.1f, 48}, {2.3f, 36}};
        burst.shapeRadius = 0.3f;
        burst.startLifetime = {1.6f, 2.5f};
        burst.startSpeed = {3.0f, 6.5f};
        burst.startSize = {0.36f, 0.62f};
        burst.angularVelocity = {-120, 120};
        burst.gravity = {0, -1.4f};
        burst.drag = 0.7f;
        burst.startColors = kBright;
        burst.colorOverLife = {{0, {1, 1, 1, 1}}, {0.7f, {1, 1, 1, 0.9f}}, {1, {1, 1, 1, 0}}};
        burst.sizeOverLife = {{0, 0.7f}, {0.15f, 1.15f}, {1, 0.8f}};
    });
    // One card's firework, coloured by the caller; it cleans itself up.
    Templates::registerTemplate("fireWork", [](SceneObject& object) {
        shell(object, 64, 0);
        object.AddComponent<DestroyFirework>().timeLife = 2.2f;
    });
    // The firework show over the dark backdrop: shells of several colours bursting in turn, over and over.
    Templates::registerTemplate("Prefab/PhaoHoa", [](SceneObject& object) {
        object.rect.anchorMin = {0, 0};
        object.rect.anchorMax = {1, 1};
        struct Shot {
            Vec2 where;  // fraction of the screen from its centre
            float at;
        };
        const Shot shots[6] = {{{-0.28f, 0.18f}, 0},     {{0.26f, 0.24f}, 0.4f},  {{0.02f, 0.32f}, 0.8f},
                               {{-0.12f, -0.02f}, 1.2f}, {{0.32f, -0.04f}, 1.6f}, {{-0.34f, 0.34f}, 2.0f}};
        int i = 0;
        for (const Shot& shot : shots) {
            SceneObject& child = object.CreateChild("Shell" + std::to_string(i));
            child.rect.anchorMin = child.rect.anchorMax = {0.5f + shot.where.x, 0.5f + shot.where.y};
            ParticleSystem& p = shell(child, 90, shot.at);
            p.looping = true;
            p.startColors = {kBright[static_cast<size_t>(i) % kBright.size()], {1, 1, 1, 1}};
            ++i;
        }
    });
    // The border of a falling card.
    Templates::registerTemplate("Boder", [](SceneObject& border) {
        auto& image = border.AddComponent<Image>();
        image.sprite = TextureCache::get("Textures/Border");
        image.raycastTarget = false;
        border.localScale = {420.f / 360.f, 564.f / 504.f, 1};
    });
}

}  // namespace cascade
