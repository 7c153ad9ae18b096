// The particle emitter of the engine layer: emission by bursts and rate, lifetimes, motion and curves.
#include <gtest/gtest.h>

#include "platform/ParticleSystem.h"
#include "platform/SceneObject.h"

namespace cascade::test {
namespace {

struct Emitter {
    SceneObject object{"Emitter"};
    ParticleSystem& system = object.AddComponent<ParticleSystem>();
    Emitter() { system.playOnAwake = false; }
    void run(float seconds, float dt = 0.01f) {
        for (float t = 0; t < seconds - 1e-4f; t += dt) system.simulate(dt);
    }
};

TEST(ParticleSystem, BurstsAndRateEmitWithinTheCycleOnly) {
    Emitter e;
    e.system.duration = 1;
    e.system.bursts = {{0.5f, 7}, {0, 10}};
    e.system.rateOverTime = 8;
    e.system.startLifetime = {10, 10};
    e.system.Play();
    e.system.simulate(0.25f);
    EXPECT_EQ(e.system.particleCount(), 10 + 2);
    e.system.simulate(0.25f);
    EXPECT_EQ(e.system.particleCount(), 10 + 4 + 7);
    e.system.simulate(0.75f);  // the cycle ends at 1 s: a quarter second of it is left over
    EXPECT_EQ(e.system.particleCount(), 10 + 8 + 7);
    EXPECT_FALSE(e.system.isEmitting());
    e.system.simulate(1);
    EXPECT_EQ(e.system.particleCount(), 25);
    EXPECT_TRUE(e.system.IsAlive());
}

TEST(ParticleSystem, LoopingRepeatsTheBurstsAndStopLetsParticlesFinish) {
    Emitter e;
    e.system.duration = 0.5f;
    e.system.looping = true;
    e.system.bursts = {{0, 4}};
    e.system.startLifetime = {0.75f, 0.75f};
    e.system.Play();
    e.run(1.2f);  // bursts at 0, 0.5 and 1.0; the first four died at 0.75
    EXPECT_EQ(e.system.particleCount(), 8);
    e.system.Stop();
    e.run(0.8f);
    EXPECT_EQ(e.system.particleCount(), 0);
    EXPECT_FALSE(e.system.IsAlive());
}

TEST(ParticleSystem, GravityDragAndTheEmittersPlace) {
    Emitter e;
    e.object.setPosition({2, 3, 0});
    e.system.startSpeed = {0, 0};
    e.system.gravity = {0, -2};
    e.system.startLifetime = {5, 5};
    e.system.Emit(1);
    EXPECT_EQ(e.system.particle(0).position, (Vec2{2, 3}));
    e.object.setPosition({-4, 0, 0});  // particles already out stay in world space
    e.run(1, 0.001f);
    EXPECT_NEAR(e.system.particle(0).position.x, 2, 1e-4);
    EXPECT_NEAR(e.system.particle(0).position.y, 3 - 1, 0.01);  // half of g t squared

    Emitter slowed;
    slowed.system.startSpeed = {4, 4};
    slowed.system.direction = 0;
    slowed.system.spread = 0;
    slowed.system.drag = 1;
    slowed.system.startLifetime = {5, 5};
    slowed.system.Emit(1);
    slowed.run(0.5f, 0.001f);
    // dv/dt = -v: x = 4 (1 - e^-t).
    EXPECT_NEAR(slowed.system.particle(0).position.x, 4 * (1 - std::exp(-0.5f)), 0.01);
    EXPECT_NEAR(slowed.system.particle(0).position.y, 0, 1e-5);
}

TEST(ParticleSystem, SizeAndColourFollowTheirCurvesOverLife) {
    Emitter e;
    e.system.startSize = {2, 2};
    e.system.startLifetime = {1, 1};
    e.system.startSpeed = {0, 0};
    e.system.startColors = {{1, 0.5f, 0, 1}};
    e.system.color = {1, 1, 1, 0.5f};
    e.system.colorOverLife = {{0, {1, 1, 1, 1}}, {0.5f, {1, 1, 1, 1}}, {1, {0, 0, 1, 0}}};
    e.system.sizeOverLife = {{0, 0}, {0.25f, 1}, {1, 0.5f}};
    e.system.Emit(1);
    EXPECT_NEAR(e.system.particle(0).size, 0, 1e-5);
    e.system.simulate(0.25f);
    EXPECT_NEAR(e.system.particle(0).size, 2, 1e-4);
    EXPECT_NEAR(e.system.particle(0).color.a, 0.5f, 1e-4);
    e.system.simulate(0.5f);  // three quarters of its life
    const auto v = e.system.particle(0);
    EXPECT_NEAR(v.size, 2 * (1 - 0.5f * 2 / 3), 1e-4);  // two thirds of the way from 1 to 0.5
    EXPECT_NEAR(v.color.r, 0.5f, 1e-4);
    EXPECT_NEAR(v.color.g, 0.25f, 1e-4);
    EXPECT_NEAR(v.color.b, 0, 1e-4);
    EXPECT_NEAR(v.color.a, 0.25f, 1e-4);
    e.system.simulate(0.25f);
    EXPECT_EQ(e.system.particleCount(), 0);
}

TEST(ParticleSystem, CapSeedAndRedrawSignature) {
    const auto run = [](uint32_t seed) {
        Emitter e;
        e.system.maxParticles = 25;
        e.system.bursts = {{0, 100}};
        e.system.startSpeed = {1, 3};
        e.system.startLifetime = {0.5f, 1};
        e.system.shapeRadius = 0.5f;
        e.system.Play(seed);
        e.run(0.1f);
        EXPECT_EQ(e.system.particleCount(), 25);
        std::vector<Vec2> at;
        at.reserve(static_cast<size_t>(e.system.particleCount()));
        for (int i = 0; i < e.system.particleCount(); ++i) at.push_back(e.system.particle(i).position);
        return at;
    };
    EXPECT_EQ(run(5), run(5));
    EXPECT_NE(run(5), run(6));

    Emitter e;
    e.system.startLifetime = {0.2f, 0.2f};
    e.system.Emit(3);
    uint64_t before = 0, moving = 0, after = 0, idle = 0, still = 0, stillLater = 0;
    Rect box;
    e.system.hashInto(still);
    EXPECT_TRUE(e.system.hashMotion(before, box));
    e.system.simulate(0.05f);
    EXPECT_TRUE(e.system.hashMotion(moving, box));
    EXPECT_NE(before, moving);  // living particles change the picture every step
    // Their box holds every particle's quad, turned any way.
    EXPECT_GT(box.w, 0);
    for (int i = 0; i < e.system.particleCount(); ++i) {
        const auto v = e.system.particle(i);
        const float half = v.size * 0.7072f;
        EXPECT_TRUE(box.contains(v.position + Vec2{-half, -half}) &&
                    box.contains(v.position + Vec2{half, half}));
    }
    e.system.hashInto(stillLater);
    EXPECT_EQ(still, stillLater);  // the motion is kept out of the rest of the picture
    e.system.simulate(0.5f);
    e.system.hashMotion(after, box);
    EXPECT_EQ(box.w, 0);  // nothing left to draw
    e.system.simulate(0.5f);
    e.system.hashMotion(idle, box);
    EXPECT_EQ(after, idle);  // nothing left: nothing to redraw
}

}  // namespace
}  // namespace cascade::test
