#pragma once

#include <optional>
#include <string_view>

namespace zephyra {

struct Context;

// F4: asks for the search string and searches from the page (or the byte after the edit cell).
void findPrompt(Context& ctx);
// F5: the same string again, after the last match while the view still starts at its row.
void findAgain(Context& ctx);
// Called by the viewer before it waits while findState is ToShow.
void showFoundMessage(Context& ctx);

// The first occurrence of needle in the viewed file that begins at start + skip - 1 or later. The
// file is read in chunks of 5,000 bytes from the multiple of 10 at or below start; the chunks
// overlap by the needle's length less one, so that an occurrence across a chunk boundary is found
// too. ctx.find.searchPos follows the chunk being read.
std::optional<long long> searchViewedFile(Context& ctx, std::string_view needle, long long start,
                                          int skip);

}  // namespace zephyra
