/*
 * Plays a falling-card animation with coroutines. BeginFall goes round the four suits, taking each
 * from rank 13 down, and for each card schedules its destruction and starts a LetFallCard. That
 * routine moves the card along a curve until the card is gone, then puts a firework where it was
 * last. Cards are found by name, so their scene objects must still carry the names Card::nameOf
 * gives.
 */
#include "game/EndGameEffect.h"

#include <array>
#include <cmath>

#include "game/Card.h"
#include "platform/Log.h"
#include "platform/ParticleSystem.h"
#include "platform/Random.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"

namespace cascade {

Routine EndGameEffect::BeginFall() {
    // The next rank to drop from each suit; it counts down from the king, and 0 means the suit is
    // used up.
    std::array<int, 4> suitPilePos{13, 13, 13, 13};
    int randomNumb = 0;
    const float timeLife = 0.5f;
    int dem = 0;
    while (dem < 52) {
        bool isLoaded = false;
        co_await WaitForSeconds{Random::Range(0.2f, 0.4f)};
        while (!isLoaded) {
            if (suitPilePos[static_cast<size_t>(randomNumb)] > 0) {
                const std::string name =
                    Card::nameOf(randomNumb, suitPilePos[static_cast<size_t>(randomNumb)]);
                if (SceneObject* card = SceneObject::Find(name)) {
                    // The destruction is delayed by 0.5 to 0.7 seconds, and that delay is what
                    // sets the length of the fall: LetFallCard has no time limit of its own.
                    SceneObject::Destroy(card, Random::Range(timeLife, timeLife + 0.2f));
                    StartCoroutine(LetFallCard(card));
                    --suitPilePos[static_cast<size_t>(randomNumb)];
                    ++dem;
                    isLoaded = true;
                } else {
                    Log::info("Can't find gameObject " + name);
                }
            }
            // This wait also runs when the suit is used up or the card was not found, so the inner
            // loop always gives way to other work before trying the next suit.
            co_await WaitForSeconds{0.15f};
            randomNumb = (randomNumb + 1) % 4;
        }
    }
}

Routine EndGameEffect::LetFallCard(Handle<SceneObject> card) {
    float x = 0, y = 0;
    const float mau = Random::Range(3.f, 6.f);
    const Vec3 start = card ? card->position() : Vec3{};
    const Color color =
        firworkColor.empty()
            ? Color{1, 1, 1, 1}
            : firworkColor[static_cast<size_t>(Random::Range(0, static_cast<int>(firworkColor.size())))];
    const float directionFall = Random::Range(1, 3) == 1 ? -1.f : 1.f;
    float fireWorkX = 0, fireWorkY = 0;
    if (SceneObject* c = card.get()) {
        c->SetAsLastSibling();
        setBoder(*c);
    }
    while (true) {
        co_await WaitForSeconds{0.02f};
        // The handle is read again after every wait, since the card can be destroyed while this
        // routine sleeps.
        SceneObject* c = card.get();
        if (!c || c->isDestroying()) break;
        // The spin scales with the frame time, while the sideways step below is a fixed amount per
        // pass.
        c->rotation += Time::deltaTime * speed;
        x += scale * directionFall;
        // A downward parabola from the start point: with mau = 4, an x offset of 2 in either
        // direction gives y = -1. A larger mau makes the fall flatter.
        y = -(x * x) / mau;
        c->setPosition({start.x + x, start.y + y, c->position().z});
        // Kept outside the card because the firework is placed after the card can no longer be
        // asked for its position.
        fireWorkX = start.x + x;
        fireWorkY = start.y + y;
    }
    if (SceneObject* firework = Templates::Instantiate("fireWork")) {
        firework->setPosition({fireWorkX, fireWorkY, 0});
        if (auto* particles = firework->GetComponent<ParticleSystem>()) particles->startColors = {color};
    }
}

void EndGameEffect::setBoder(SceneObject& card) {
    SceneObject* border = Templates::Instantiate("Boder", &card);
    if (!border) return;
    // Anchors on opposite corners with a zero size delta stretch the border to exactly the card's
    // size.
    border->rect.anchorMin = {0, 0};
    border->rect.anchorMax = {1, 1};
    border->rect.sizeDelta = {0, 0};
    border->anchoredPosition = {0, 0, 0};
}

}  // namespace cascade
