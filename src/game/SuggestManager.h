#pragma once
// The idle hint: after `duration` seconds without a press, searches the table (through data-only copies) for
// one move and outlines it; the next press anywhere removes the outline.
//
// A hint is a list of names. It starts either with a card name (a move between cards: every named card is
// outlined), or with a position of one or two characters: "1".."4" an empty foundation (PileDiamond,
// PileHeart, PileSpade, PileClub) that takes the named ace, "5".."11" an empty column (PileTable1..7) that
// takes the named king, "0" a face-down column card to turn up, "12" the stock "PileDraw" to draw from.
#include <optional>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Object.h"

namespace cascade {

class GameScript;
class SceneObject;

class SuggestManager : public Component {
public:
    float duration = 10;
    double timeWaitSuggest = 0;

    void Start() override;
    void Update() override;

    std::optional<std::vector<std::string>> Suggest() const;
    void TurnEffectOn();
    void TurnEffectOff();
    void setBoder(SceneObject* card, int positionSuitAndTable);
    void addBoder(SceneObject* card, int positionSuitAndTable);

    // The objects that carry an outline now.
    std::vector<std::string> outlinedNames() const;
    bool hasHint() const { return _isLoad; }

private:
    GameScript* _gameScript = nullptr;
    std::vector<Handle<SceneObject>> _suggestCards;
    bool _isLoad = false;
};

}  // namespace cascade
