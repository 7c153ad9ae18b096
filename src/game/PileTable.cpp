/*
 * Places a column's cards from the frame downward, choosing wide or narrow steps from the card
 * count and the active scene's name on each redraw.
 */
#include "game/PileTable.h"

#include "game/Card.h"
#include "game/DragCard.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"

namespace cascade {

PileTable::PileTable(GameScript& game, Vec3 position, const std::string& name)
    : Pile(game, Kind::Table, position, name) {
    if (SceneObject* object = frame()) object->AddComponent<DragCard>();
}

bool PileTable::usesWideSteps(int cardCount, const std::string& sceneName) {
    if (sceneName.find("Landscape") != std::string::npos && cardCount <= 9) return true;
    return sceneName.find("Portrait") != std::string::npos && cardCount <= 11;
}

void PileTable::drawDeck() {
    SceneObject* object = frame();
    if (!object) return;
    Vec3 p = object->position();
    const int s = startIndex();
    const bool wide = usesWideSteps(count(), SceneManager::activeSceneName());
    for (size_t k = 0; k < cards.size(); ++k) {
        placeCard(*cards[k], p, s + static_cast<int>(k));
        // The step belongs to the card just placed: in a wide column a face-down card puts the
        // next one 0.2 lower, a face-up card 0.37.
        p.y -= stepAfter(cards[k]->isVisible(), wide);
    }
}

}  // namespace cascade
