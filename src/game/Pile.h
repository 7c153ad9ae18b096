#pragma once
// An ordered stack of cards, bottom card first, with a frame on the table. The kinds (stock, waste, column,
// foundation, drag pile) lay their cards out differently.
#include <memory>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/SceneObject.h"

namespace cascade {

class Card;
class Texture;
class GameScript;

class Pile {
public:
    // What the pile is on the table. Code tells piles apart by their kind; the names ("PileTable3",
    // "PileDiamond") are for the driver, the hint lists and the logs.
    enum class Kind { Deck, Waste, Table, Suit, Drag };

    // A pile with its frame (from "Prefabs/Pile") under "Cards", at a world position.
    Pile(GameScript& game, Kind kind, Vec3 position, const std::string& name);
    // A data-only copy of a pile of this kind: an empty list and nothing else.
    explicit Pile(Kind kind);
    virtual ~Pile();
    Pile(const Pile&) = delete;
    Pile& operator=(const Pile&) = delete;

    SceneObject* frame() const { return gameobject.get(); }
    Handle<SceneObject> gameobject;
    std::shared_ptr<Texture> texture;
    std::vector<Card*> cards;

    virtual void drawDeck();

    void addCard(Card* card);
    void addCards(const std::vector<Card*>& addList);
    // The top card (the one drawn over the others), or null when empty.
    Card* getCard() const { return cards.empty() ? nullptr : cards.back(); }
    Card* lastCard() const { return getCard(); }
    // The bottom card, or null when empty.
    Card* firstCard() const { return cards.empty() ? nullptr : cards.front(); }
    // Despite its name, the bottom card, like firstCard but for a pile known not to be empty.
    Card* getTopCard() const { return cards.front(); }
    // The lowest face-up card (null: none).
    Card* getLastCardVisible() const;
    // The card and every card on it, bottom first (empty when the card is not in the pile).
    std::vector<Card*> ListToMove(const Card* card) const;
    // Removes the card and every card on it.
    void RemoveCards(const Card* card);
    void removeCard(const Card* card);
    void removeCards();
    void Clear() { cards.clear(); }
    int count() const { return static_cast<int>(cards.size()); }
    std::vector<Card*>& getCardList() { return cards; }
    const std::string& getPileName() const { return name_; }
    Kind kind() const { return kind_; }
    bool contains(const Card* card) const;
    // Data-only piles own their cards: adds a new data-only card on top.
    Card* addCopy(int suit, int rank, bool faceUp);

protected:
    // Starts the glide of a card to a world position and gives it a drawing position among the children of
    // "Cards".
    static void placeCard(Card& card, Vec3 position, int drawingIndex);
    // The drawing position of the bottom card, or 0 when empty.
    int startIndex() const;
    void showFrameImage(bool on);

    GameScript* game_ = nullptr;
    std::string name_;
    Kind kind_;

private:
    std::vector<std::unique_ptr<Card>> ownedCopies_;
};

}  // namespace cascade
