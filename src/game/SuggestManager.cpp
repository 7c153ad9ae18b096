/*
 * Watches for idle time and marks one possible move with outline and particle objects. Update
 * restarts the clock on a press or while the deal runs, and past the limit calls TurnEffectOn,
 * which asks Suggest for a list of names and hands them to setBoder. That finds the object to
 * mark, and addBoder attaches the effects and stores their handles in _suggestCards for
 * TurnEffectOff to destroy. _isLoad keeps the search from running again until it is cleared.
 */
#include "game/SuggestManager.h"

#include "game/Card.h"
#include "game/DragCheck.h"
#include "game/GameScript.h"
#include "game/Pile.h"
#include "platform/EventSystem.h"
#include "platform/Log.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"

namespace cascade {
namespace {

// Suggest numbers the foundations by their index in GetSuitPile, so this order has to match that
// one.
const char* const kFoundations[4] = {"PileDiamond", "PileHeart", "PileSpade", "PileClub"};

std::string rangName(const Card& c) {
    // Ranks start at 1, so entry 0 is only a filler; these names go to the log, not into a hint.
    static const char* names[14] = {"",       "As",   "Zwei", "Drei", "Vier", "Fuenf", "Sechs",
                                    "Sieben", "Acht", "Neun", "Zehn", "Bube", "Dame",  "Koenig"};
    return names[c.rankValue()];
}
std::string suitName(const Card& c) {
    static const char* names[4] = {"Diamond", "Heart", "Spade", "Club"};
    return names[c.suitValue()];
}
std::string sr(const Card& c) {
    return std::to_string(c.suitValue()) + "-" + std::to_string(c.rankValue());
}

}  // namespace

void SuggestManager::Start() {
    _suggestCards.clear();
    _isLoad = false;
    _gameScript = GameScript::instance.get();
}

void SuggestManager::Update() {
    if (Input::pointerPressed) {
        TurnEffectOff();
        timeWaitSuggest = Time::time;
        Log::info("Button 0 Down!");
    }
    // While the deal runs there is nothing to hint at yet: the idle time starts when play starts.
    if (GameScript::IsGameState(GameScript::GameState::begin)) {
        timeWaitSuggest = Time::time;
        return;
    }
    // This holds on every further idle frame, and the _isLoad test in TurnEffectOn makes the
    // repeated calls do nothing.
    if (Time::time - timeWaitSuggest > duration) TurnEffectOn();
}

// Returns the first move found, in a fixed order: waste to foundation, waste to column, column
// tops, column to column, then the stock. Nothing is returned without a game, or when no move fits
// and the stock is empty. The loops count on four foundations and seven columns.
std::optional<std::vector<std::string>> SuggestManager::Suggest() const {
    GameScript* game = _gameScript ? _gameScript : GameScript::instance.get();
    if (!game) return std::nullopt;
    const Pile* waste = game->getPile("PileWaste");
    const Pile* stock = game->getPile("PileDraw");
    std::string wasteText;
    if (waste)
        for (const Card* c : waste->cards) wasteText += c->name() + " ";
    Log::info("aloha " + wasteText);
    const auto columns = game->GetTablePile();
    const auto foundations = game->GetSuitPile();
    for (const auto& f : foundations) Log::info("items _suitPile: " + std::to_string(f->count()));

    // The waste's top card to a foundation, then to a column.
    if (const Card* w = waste ? waste->getCard() : nullptr) {
        for (size_t i = 0; i < 4; ++i) {
            if (!DragCheck::fitsFoundation(*foundations[i], *w)) continue;
            if (const Card* top = foundations[i]->getCard()) {
                Log::info("WastePile -> _suitPile: " + sr(*w) + " :: " + std::to_string(top->suitValue()) +
                          "-" + rangName(*top));
                return std::vector<std::string>{top->name(), w->name()};
            }
            Log::info("WastePile -> _suitPile: " + sr(*w));
            // An empty foundation has no card to name, so its number stands in: index 1 gives "2".
            return std::vector<std::string>{std::to_string(i + 1), w->name()};
        }
        for (size_t k = 0; k < 7; ++k) {
            if (!DragCheck::fitsColumn(*columns[k], *w)) continue;
            if (const Card* top = columns[k]->getCard()) {
                Log::info("WastePile -> _tablePile: " + sr(*w) + "::" + sr(*top));
                return std::vector<std::string>{w->name(), top->name()};
            }
            Log::info("WastePile -> _tablePle: " + sr(*w));
            // Column numbers follow the four foundations: index 2 gives "7", which setBoder turns
            // back into PileTable3.
            return std::vector<std::string>{std::to_string(k + 5), w->name()};
        }
    }
    // Column tops: a face-down top card to turn up, or a top card to a foundation, leftmost column first.
    for (size_t k = 0; k < 7; ++k) {
        const Card* t = columns[k]->getCard();
        if (!t) continue;
        if (!t->isVisible()) return std::vector<std::string>{"0", t->name()};
        for (size_t i = 0; i < 4; ++i) {
            if (!DragCheck::fitsFoundation(*foundations[i], *t)) continue;
            if (const Card* top = foundations[i]->getCard()) {
                Log::info("TablePile -> suitPile: " + std::to_string(t->rankValue()) +
                          " :: " + rangName(*top) + " - " + std::to_string(top->suitValue()));
                return std::vector<std::string>{top->name(), t->name()};
            }
            Log::info("TablePile -> suitPile: " + std::to_string(t->rankValue()) + "-" +
                      std::to_string(t->suitValue()));
            return std::vector<std::string>{std::to_string(i + 1), t->name()};
        }
    }
    // Column to column: a run onto a target's face-up top card, or a top king onto an empty target.
    for (size_t k = 0; k < 7; ++k) {
        const Pile& target = *columns[k];
        const Card* t = target.getCard();
        if (!t) {
            for (const auto& source : columns) {
                const Card* king = source->getCard();
                if (king && king->isVisible() && DragCheck::fitsColumn(target, *king)) {
                    Log::info("direction + target" + suitName(*king) + "-" + rangName(*king));
                    return std::vector<std::string>{std::to_string(k + 5), king->name()};
                }
            }
            continue;
        }
        if (!t->isVisible()) continue;
        for (const auto& source : columns) {
            const Card* sourceTop = source->getCard();
            // The equal-rank test also rules out the target itself as a source, as its top card is
            // t.
            if (!sourceTop || !sourceTop->isVisible() || sourceTop->rankValue() == t->rankValue()) continue;
            // Starting at the bottom finds the longest face-up run that fits, not just its top
            // card.
            for (size_t m = 0; m < source->cards.size(); ++m) {
                const Card* card = source->cards[m];
                if (!card->isVisible()) continue;
                if (DragCheck::fitsColumn(target, *card)) {
                    Log::info("direction + target" + sr(*card) + "::" + sr(*t));
                    std::vector<std::string> hint{t->name()};
                    // Counts down from the last card to m: with 6 cards and m = 4 it adds cards 5
                    // and 4.
                    for (size_t j = source->cards.size(); j-- > m;) hint.push_back(source->cards[j]->name());
                    return hint;
                }
            }
        }
    }
    if (!stock || stock->count() == 0) return std::nullopt;
    return std::vector<std::string>{"12", "PileDraw"};
}

void SuggestManager::TurnEffectOn() {
    if (_isLoad) return;
    // Set before the search, so a search that finds nothing is not repeated each frame.
    _isLoad = true;
    const auto hint = Suggest();
    if (!hint || hint->empty()) {
        Log::error("Input null");
        return;
    }
    const std::string& first = hint->front();
    // Card names have the form suit_rank, at least three characters, so a shorter first entry must
    // be a position.
    if (first.size() <= 2) {
        Log::info("input[0]:" + first);
        const int n = std::stoi(first);
        // Positions 1 to 11 mark a pile frame as well as the named card; 0 and 12 mark only the
        // named object.
        if (n != 0 && n != 12) {
            setBoder(nullptr, n);
            for (size_t i = 1; i < hint->size(); ++i) setBoder(SceneObject::Find((*hint)[i]), -1);
        } else if (hint->size() > 1) {
            setBoder(SceneObject::Find((*hint)[1]), n);
        }
        return;
    }
    for (const auto& name : *hint)
        if (SceneObject* object = SceneObject::Find(name)) setBoder(object, -1);
}

void SuggestManager::TurnEffectOff() {
    for (const auto& handle : _suggestCards)
        if (SceneObject* object = handle.get()) SceneObject::Destroy(object);
    _suggestCards.clear();
    _isLoad = false;
}

// Values outside 1 to 11, such as -1, 0 and 12, leave the given object as the one to mark. A null
// object, as when Find has no match, is skipped at the end.
void SuggestManager::setBoder(SceneObject* card, int positionSuitAndTable) {
    Log::info("positionSuitAndTable: " + std::to_string(positionSuitAndTable));
    SceneObject* object = card;
    if (positionSuitAndTable >= 1 && positionSuitAndTable <= 4) {
        Log::info("positionSuitAndTable: " + std::to_string(positionSuitAndTable));
        object = SceneObject::Find(kFoundations[positionSuitAndTable - 1]);
    } else if (positionSuitAndTable >= 5 && positionSuitAndTable <= 11) {
        object = SceneObject::Find("PileTable" + std::to_string(positionSuitAndTable - 4));
    }
    if (object) addBoder(object, positionSuitAndTable);
}

void SuggestManager::addBoder(SceneObject* card, int positionSuitAndTable) {
    SceneObject* outline = Templates::Instantiate("Prefab/boderLastCard", card);
    SceneObject* particles = Templates::Instantiate("Prefab/boderParticle", card);
    // Both handles are stored before the null test: outlinedNames expects outline and particles in
    // pairs, and TurnEffectOff can still remove the one that was made.
    _suggestCards.emplace_back(outline);
    _suggestCards.emplace_back(particles);
    if (!outline || !particles) return;
    // The outline covers its object; on the stock's frame, drawn at 0.7, it is grown back to a card's size.
    // (145 against 101: the ratio of the two outline scales.)
    const float grow = positionSuitAndTable == 12 ? 145.f / 101.f : 1.f;
    // On the stock 0.7 * 145 / 101 comes to about 1.005, practically full size.
    outline->localScale = outline->localScale * grow;
    outline->setPosition(card->position());
    particles->localScale = {1, 1, 1};
    particles->setPosition(card->position());
}

std::vector<std::string> SuggestManager::outlinedNames() const {
    std::vector<std::string> names;
    // Outlines sit at the even indexes, particles at the odd ones.
    for (size_t i = 0; i < _suggestCards.size(); i += 2)
        if (SceneObject* outline = _suggestCards[i].get(); outline && outline->parent())
            names.push_back(outline->parent()->name);
    return names;
}

}  // namespace cascade
