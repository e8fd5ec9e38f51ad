#pragma once

#include <string>

#include "platform/Key.h"

namespace zephyra {

enum class NamePurpose { Load = 1, Create = 2, Extract = 3 };

// How the last name field or path prompt ended.
enum class PromptResult {
    Accepted = 0,
    Cancelled = 1,        // Esc
    SelectionWanted = 2,  // F1 in the name field of an extract target
};

// The names the prompts share: the current file's name and how the last prompt ended.
struct NameState {
    static constexpr int fieldWidth = 60;
    std::string fileName = std::string(fieldWidth, ' ');
    NamePurpose namePurpose = NamePurpose::Load;
    PromptResult promptResult = PromptResult::Accepted;
    bool pickedFromList = false;
    Key lastKey;  // the key that ended the path field

    // The name field, kept between calls so that it can be re-entered as it was left.
    std::string nameText = std::string(12, ' ');
    int nameCol = 27;
    int nameDotCol = 0;
    bool nameMessageOpen = false;
};

}  // namespace zephyra
