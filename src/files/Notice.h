#pragma once

#include <initializer_list>
#include <string_view>

namespace zephyra {

struct Context;

// One line of a message window, at its screen position.
struct NoticeLine {
    int row, column;
    std::string_view text;
};

// A message window in the window colours with the short tone; the caller waits and closes it.
void openNotice(Context& ctx, int top, int left, int height, int width,
                std::initializer_list<NoticeLine> lines);
// The same window for a message that any key dismisses: it is closed again after the key.
void showNoticeUntilKey(Context& ctx, int top, int left, int height, int width,
                        std::initializer_list<NoticeLine> lines);

}  // namespace zephyra
