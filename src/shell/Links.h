#pragma once
// The web pages the app opens. These defaults are the build's; a config file or the command line replaces
// them at start-up (see Options).

#include <string>

namespace cascade {

struct Links {
    static inline std::string privacyPolicy = "https://cascade-game.example/privacy";
    static inline std::string storePage = "https://cascade-game.example/store";
    static inline std::string feedbackForm = "https://cascade-game.example/feedback";
};

}  // namespace cascade
