/*
 * Runs the emitter in steps: frame time gathers until a step is due, then the step ages and moves
 * living particles, drops the expired ones and emits new ones from bursts and rate. Drawing and
 * change detection both read particles through the same computed view, so the bounds match what is
 * drawn. Random choices come from one seeded generator, so the order of the draws is part of what
 * makes a run repeat.
 */
#include "platform/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/SceneObject.h"
#include "platform/Texture.h"
#include "platform/Time.h"

namespace cascade {
namespace {

constexpr float kDegrees = 3.14159265358979f / 180.f;

Color mix(Color a, Color b, float t) {
    return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}

// Piecewise-linear value of a key list at t (keys in ascending t).
template <class Key, class Value, class Get, class Mix>
Value curveAt(const std::vector<Key>& keys, float t, Value fallback, Get get, Mix blend) {
    if (keys.empty()) return fallback;
    if (t <= keys.front().t) return get(keys.front());
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].t) {
            const float span = keys[i].t - keys[i - 1].t;
            return blend(get(keys[i - 1]), get(keys[i]), span > 0 ? (t - keys[i - 1].t) / span : 1.f);
        }
    }
    return get(keys.back());
}

}  // namespace

void ParticleSystem::Awake() {
    if (playOnAwake) Play();
}

void ParticleSystem::Update() {
    unsimulated_ += Time::deltaTime;
    // A small tolerance, so that frame times adding up to the interval step on that very frame.
    if (unsimulated_ + 1e-4f < stepInterval) return;
    // The whole gathered time goes into one step, so steps can exceed the interval: with 0.1 and
    // frames of 0.03, the fourth frame simulates 0.12.
    simulate(unsimulated_);
    unsimulated_ = 0;
}

// Particles already alive stay; call Clear as well for an empty start. The bursts are sorted
// because simulate walks them with a single forward index, so ones added later must keep the time
// order.
void ParticleSystem::Play(uint32_t seed) {
    rng_.seed(seed);
    unsimulated_ = 0;
    cycleTime_ = 0;
    rateDebt_ = 0;
    nextBurst_ = 0;
    emitting_ = true;
    std::sort(bursts.begin(), bursts.end(), [](const Burst& a, const Burst& b) { return a.time < b.time; });
}

float ParticleSystem::pick(Range range) {
    // A fixed value uses up no random number, so widening a range shifts every later draw of a
    // seeded run.
    if (range.max <= range.min) return range.min;
    return std::uniform_real_distribution<float>(range.min, range.max)(rng_);
}

void ParticleSystem::Emit(int count) {
    const Vec2 origin = gameObject().position().xy();
    // Particles beyond maxParticles are dropped, not postponed.
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
        Particle p;
        if (shapeRadius > 0) {
            // Uniform over the disc: the square root spreads the radius evenly over the area.
            const float r = shapeRadius * std::sqrt(pick({0, 1})), a = pick({0, 360}) * kDegrees;
            p.position = origin + Vec2{r * std::cos(a), r * std::sin(a)};
        } else {
            p.position = origin;
        }
        // The cone is centred on direction: 90 with a spread of 40 gives angles from 70 to 110.
        const float angle = (direction + pick({-spread / 2, spread / 2})) * kDegrees;
        const float speed = pick(startSpeed);
        p.velocity = {speed * std::cos(angle), speed * std::sin(angle)};
        // The floor keeps the lifetime above zero, since particle() divides by it.
        p.lifetime = std::max(1e-3f, pick(startLifetime));
        p.size = pick(startSize);
        p.rotation = pick(startRotation);
        p.spin = pick(angularVelocity);
        p.color = startColors.empty()
                      ? Color{}
                      : startColors[std::uniform_int_distribution<size_t>(0, startColors.size() - 1)(rng_)];
        // An index into textures, with -1 for a plain square; draw checks it again because the
        // public list can change while the particle lives.
        p.texture =
            textures.empty()
                ? -1
                : static_cast<int>(std::uniform_int_distribution<size_t>(0, textures.size() - 1)(rng_));
        particles_.push_back(p);
    }
}

void ParticleSystem::simulate(float dt) {
    if (dt <= 0) return;
    ++steps_;
    // Age and move the living particles first, so the ones emitted in this step start where the emitter is.
    const float keep = drag > 0 ? std::max(0.f, 1.f - drag * dt) : 1.f;
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity = (p.velocity + gravity * dt) * keep;
        p.position = p.position + p.velocity * dt;
        p.rotation += p.spin * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    if (!emitting_) return;
    const float from = cycleTime_;
    cycleTime_ += dt;
    // Nothing is emitted for time past the end of the cycle, and a burst timed later than duration
    // does not fire.
    const float until = std::min(cycleTime_, duration);
    while (nextBurst_ < bursts.size() && bursts[nextBurst_].time <= until) Emit(bursts[nextBurst_++].count);
    if (rateOverTime > 0 && until > from) {
        // The fraction of a particle is carried over: at 10 a second, steps of 0.25 s emit 2, then
        // 3, instead of losing half a particle each time.
        rateDebt_ += rateOverTime * (until - from);
        const int n = static_cast<int>(rateDebt_);
        rateDebt_ -= static_cast<float>(n);
        Emit(n);
    }
    if (cycleTime_ >= duration) {
        if (looping) {
            // Subtracting keeps the overshoot, so cycles do not drift: 1.02 in a cycle of 1
            // continues at 0.02.
            cycleTime_ -= duration;
            nextBurst_ = 0;
        } else {
            emitting_ = false;
        }
    }
}

Color ParticleSystem::colorAt(float t) const {
    return curveAt(
        colorOverLife, t, Color{}, [](const ColorKey& k) { return k.color; }, mix);
}

float ParticleSystem::sizeAt(float t) const {
    return curveAt(
        sizeOverLife, t, 1.f, [](const SizeKey& k) { return k.scale; },
        [](float a, float b, float f) { return lerp(a, b, f); });
}

// The index must be below particleCount(); it is not checked. Curves are read at the share of life
// passed: age 0.5 of lifetime 2 reads them at 0.25.
ParticleSystem::View ParticleSystem::particle(int index) const {
    const Particle& p = particles_[static_cast<size_t>(index)];
    const float t = std::clamp(p.age / p.lifetime, 0.f, 1.f);
    return {p.position, p.size * sizeAt(t), p.rotation, color * p.color * colorAt(t)};
}

void ParticleSystem::draw(Renderer& renderer, const Affine& /*world: particles live in world space*/,
                          float alpha) {
    for (int i = 0; i < particleCount(); ++i) {
        const View v = particle(i);
        if (v.size <= 0) continue;
        const Color tint = v.color.withAlpha(v.color.a * alpha);
        const Affine at = Affine::trs(v.position, v.rotation, {1, 1});
        // Centred on the origin, so the particle turns about its own middle.
        const Rect quad{-v.size / 2, -v.size / 2, v.size, v.size};
        const int texture = particles_[static_cast<size_t>(i)].texture;
        if (texture >= 0 && texture < static_cast<int>(textures.size()) &&
            textures[static_cast<size_t>(texture)])
            renderer.drawTexture(*textures[static_cast<size_t>(texture)], quad, at, tint, blend);
        else
            renderer.fillRect(quad, at, tint);
    }
}

bool ParticleSystem::hashMotion(uint64_t& hash, Rect& bounds) const {
    // The count goes in even when it is 0, so the death of the last particle changes the hash;
    // after that an idle emitter hashes the same each time.
    hashCombine(hash, particles_.size());
    bounds = {};
    if (particles_.empty()) return true;
    // Living particles move every step, so each step is a new picture.
    hashCombine(hash, steps_);
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (int i = 0; i < particleCount(); ++i) {
        const View v = particle(i);
        const float reach = std::fabs(v.size) * 0.75f;  // half the diagonal of a turned square, and a little
        // Starts the box at the first particle; starting from zeros would stretch it to the world
        // origin.
        if (i == 0) {
            x0 = x1 = v.position.x;
            y0 = y1 = v.position.y;
        }
        x0 = std::min(x0, v.position.x - reach);
        y0 = std::min(y0, v.position.y - reach);
        x1 = std::max(x1, v.position.x + reach);
        y1 = std::max(y1, v.position.y + reach);
    }
    bounds = {x0, y0, x1 - x0, y1 - y0};
    return true;
}

}  // namespace cascade
