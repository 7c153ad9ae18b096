#pragma once
// The nickname panel's component: a text input, a confirm button and a note line. The panel is built shown
// and hides itself when a nickname is stored, so it returns with every menu until one is saved; saving a
// nickname stores it and uploads the player record at once.
#include "platform/Component.h"

namespace cascade {

class InputField;
class Text;

class InputName : public Component {
public:
    // Nickname length of the input: with the three separators and a flag name the record always fits the
    // server's 128 characters, even beside a long city and country (those are shortened, never the nickname).
    static constexpr int kCharacterLimit = 24;

    InputField* InputFieldName = nullptr;
    Text* Note = nullptr;

    void Awake() override;
    // The confirm button's action.
    void ChangeNickName();
};

}  // namespace cascade
