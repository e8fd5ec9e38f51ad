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

// Whether the searching window is on the terminal when the search begins, or is to be put there
// (with whatever else the screen holds) once the search goes on past its first chunk.
enum class SearchWindow { Shown, WhenLong };

// After its first chunk a search reads the file in blocks of this size, which find the same
// matches as the chunks: what counts is that an occurrence across a block's end is in the next.
inline constexpr long long searchBlockSize = 256 * 1024;

// The first occurrence of needle in the viewed file that begins at start + skip - 1 or later, as
// chunks of 5,000 bytes find it from the multiple of 10 at or below start: they overlap by the
// needle's length less one, so that an occurrence across a chunk boundary is found too.
// ctx.find.searchPos is start, and after a search that found nothing the start of the last chunk.
std::optional<long long> searchViewedFile(Context& ctx, std::string_view needle, long long start,
                                          int skip, SearchWindow window = SearchWindow::Shown);

}  // namespace zephyra
