/*
 * Builds the pile as kind Drag and hides its frame image.
 */
#include "game/PileDrag.h"

namespace cascade {

PileDrag::PileDrag(GameScript& game, Vec3 position, const std::string& name)
    : Pile(game, Kind::Drag, position, name) {
    showFrameImage(false);
}

}  // namespace cascade
