#pragma once
// One playing card: suit, rank, face-up flag, pile link, the score-once mark and, for a live card, its scene
// object. Data-only copies (no scene object) serve the hint search and the auto-complete.
#include <map>
#include <memory>
#include <string>

#include "platform/Object.h"

namespace cascade {

class SceneObject;
class Texture;
class Pile;
class GameScript;

class Card {
public:
    enum class Suit { Diamond = 0, Heart = 1, Spade = 2, Club = 3, back = 4, leer = 5 };
    enum class Rang { As = 1, Zwei, Drei, Vier, Fuenf, Sechs, Sieben, Acht, Neun, Zehn, Bube, Dame, Koenig };

    // A live card: made from the card template under "Cards", face down.
    Card(int suit, int rank, GameScript& gameScript);
    // A data-only copy.
    Card(int suit, int rank, bool frontVisible);

    Handle<SceneObject> gameobject;  // null for a data-only copy and once the object is gone
    std::shared_ptr<Texture> front;
    std::shared_ptr<Texture> back;
    Pile* pile = nullptr;
    bool frontVisible = false;
    Suit suit = Suit::Diamond;
    bool cardHasScored = false;
    Rang rang = Rang::As;

    Suit hasSuit() const { return suit; }
    Rang hasRang() const { return rang; }
    int suitValue() const { return static_cast<int>(suit); }
    int rankValue() const { return static_cast<int>(rang); }
    bool isRed() const { return static_cast<int>(suit) < 2; }
    // "{suit}_{rank}", e.g. 0_1 for the ace of diamonds.
    std::string name() const;
    static std::string nameOf(int suit, int rank);

    static void LoadSpriteCards();
    void setDeck(int deck);
    void setTexture();
    void hasScored(bool score) { cardHasScored = score; }
    bool didCardScore() const { return cardHasScored; }
    bool isVisible() const { return frontVisible; }
    void setPile(Pile* p) { pile = p; }
    Pile* getPile() const { return pile; }
    void flip();

    // The shared cache of face images (filled once per run) and the common back.
    static std::map<std::string, std::shared_ptr<Texture>>& spriteCards();
    static std::shared_ptr<Texture>& backSprite();
};

}  // namespace cascade
