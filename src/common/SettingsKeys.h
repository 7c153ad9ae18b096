#pragma once
// The keys of the stored settings. A key never written reads 0, false or the empty text, except the player's
// choices below, which read as the defaults the first run writes: a game started straight into a scene,
// before any menu has run, plays with the same sound and win animations as one started from the menu.

namespace cascade::Keys {

inline constexpr const char* play_again = "play_again";          // bool: the first run has taken place
inline constexpr const char* policyClosed = "policyClosed";      // bool: the privacy-policy panel was closed
inline constexpr const char* drawCards = "drawCards";            // int: 0 draw one card, otherwise three
inline constexpr const char* sound = "sound";                    // bool: sound effects on
inline constexpr const char* endAnimation = "endAnimation";      // bool: win animations on
inline constexpr const char* soVanBaiDaChoi = "soVanBaiDaChoi";  // int: games begun
inline constexpr const char* score = "score";                    // long: total of the positive game scores
inline constexpr const char* playerName = "playerName";          // string: the nickname
inline constexpr const char* cancelUpdate = "cancelUpdate";      // bool: an update offer was cancelled
inline constexpr const char* soVanUpdate = "soVanUpdate";        // int: games after which the offer returns
inline constexpr const char* rate_us = "rate_us";                // bool: the rating request is answered
inline constexpr const char* soVanReview = "soVanReview";        // int: games from which the request shows
// string: the game in progress as JSON (its table, clock, draw mode and number of undo steps), written after
// every move and when the app ends; absent when no game is left to continue.
inline constexpr const char* savedGame = "savedGame";
// strings: the kept game's undo steps, one key each, the index after the prefix ("savedGameStep0" the first);
// each is written once, with the move that makes it, so a save costs the same however long the game is.
inline constexpr const char* savedGameStepPrefix = "savedGameStep";
inline constexpr const char* orientation = "orientation";  // int: 0 automatic, 1 landscape, 2 portrait
inline constexpr const char* uniqueId = "unique-id";       // string: the device identity
inline constexpr const char* myId = "myId";                // string: the backend user id
inline constexpr const char* nowVersionAndroid = "nowVersionAndroid";
inline constexpr const char* nowVersionIOS = "nowVersionIOS";
inline constexpr const char* newFeatures = "newFeatures";
inline constexpr const char* country = "country";
inline constexpr const char* city = "city";
inline constexpr const char* flag = "flag";
inline constexpr const char* infoUser = "info-user";

// The first-run defaults of the player's choices; a reader passes these for a key never written.
inline constexpr int drawCardsDefault = 0;
inline constexpr bool soundDefault = true;
inline constexpr bool endAnimationDefault = true;

}  // namespace cascade::Keys
