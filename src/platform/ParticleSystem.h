#pragma once
// A particle emitter: a steady rate and timed bursts per cycle; each particle gets a lifetime, a speed in a
// cone around a direction, a size, a spin, a start colour and a texture, is pulled by gravity and slowed by
// drag, and follows size and colour curves over its life. Particles live in world units and world space, so
// moving the emitter leaves those already emitted behind. Update advances it by the frame time; it draws with
// alpha or additive blending.
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "platform/Graphic.h"
#include "platform/Renderer.h"

namespace cascade {

class Texture;

class ParticleSystem : public Graphic {
public:
    struct Range {
        float min = 0, max = 0;
    };
    struct Burst {
        float time = 0;  // seconds into the cycle
        int count = 0;
    };
    struct ColorKey {
        float t = 0;  // fraction of the particle's life
        Color color;
    };
    struct SizeKey {
        float t = 0;
        float scale = 1;
    };

    ParticleSystem() { raycastTarget = false; }

    // ---- emission
    float duration = 1;  // seconds of one emission cycle
    bool looping = false;
    bool playOnAwake = true;
    float rateOverTime = 0;  // particles per second while the cycle runs
    std::vector<Burst> bursts;
    int maxParticles = 1000;
    float shapeRadius = 0;  // particles start anywhere in a disc of this radius around the emitter
    // Seconds between two simulation steps (0: one step a frame). A slow step lets a quiet, long-running
    // effect change the picture, and so cost a redraw, only a few times a second.
    float stepInterval = 0;

    // ---- each particle
    Range startLifetime{1, 1};
    Range startSpeed{1, 1};       // world units per second
    float direction = 90;         // degrees, counter-clockwise from +x (90 is up)
    float spread = 360;           // width of the cone in degrees
    Range startSize{0.2f, 0.2f};  // world units
    Range startRotation{0, 0};    // degrees
    Range angularVelocity{0, 0};  // degrees per second
    Vec2 gravity{0, 0};           // world units per second squared
    float drag = 0;               // share of the speed lost per second
    std::vector<Color>
        startColors;  // one at random per particle (white when empty), times the graphic's colour
    std::vector<ColorKey> colorOverLife{{0, {1, 1, 1, 1}}, {1, {1, 1, 1, 0}}};
    std::vector<SizeKey> sizeOverLife{{0, 1}, {1, 1}};
    std::vector<std::shared_ptr<Texture>> textures;  // one at random per particle; none: a plain square
    BlendMode blend = BlendMode::Alpha;

    // Restarts the cycle (its bursts and rate) from time 0; the generator is seeded so a run repeats.
    void Play(uint32_t seed = 1);
    // Stops emitting; living particles finish their lives.
    void Stop() { emitting_ = false; }
    // Emits particles at once, whether the cycle runs or not.
    void Emit(int count);
    void Clear() { particles_.clear(); }
    bool isEmitting() const { return emitting_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    // Emitting, or particles still alive.
    bool IsAlive() const { return emitting_ || !particles_.empty(); }

    // Advances emission and every particle by dt seconds (Update does this with the frame time).
    void simulate(float dt);

    // One particle as drawn now.
    struct View {
        Vec2 position;
        float size = 0;
        float rotation = 0;
        Color color;
    };
    View particle(int index) const;

    void Awake() override;
    void Update() override;
    void draw(Renderer& renderer, const Affine& world, float alpha) override;
    bool hashMotion(uint64_t& hash, Rect& bounds) const override;

private:
    struct Particle {
        Vec2 position, velocity;
        float age = 0, lifetime = 1, size = 1, rotation = 0, spin = 0;
        Color color;
        int texture = -1;
    };
    float pick(Range range);
    Color colorAt(float t) const;
    float sizeAt(float t) const;

    std::vector<Particle> particles_;
    std::minstd_rand rng_{1};
    float cycleTime_ = 0;
    float rateDebt_ = 0;
    size_t nextBurst_ = 0;
    bool emitting_ = false;
    uint64_t steps_ = 0;
    float unsimulated_ = 0;  // frame time not yet simulated, while stepInterval holds steps back
};

}  // namespace cascade
