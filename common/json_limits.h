#pragma once

#include <cstddef>
#include <string_view>

namespace tarvex {

// How deeply nested JSON from outside may be. Parsers recurse once per level, so an unchecked
// document of a few hundred kilobytes nested a hundred thousand levels deep ends the process.
inline constexpr int kMaxJsonDepth = 32;

// Whether the arrays and objects in `text` nest no deeper than `maxDepth`. Brackets inside
// strings do not count. Cheap enough to run before every parse.
bool jsonNestingWithin(std::string_view text, int maxDepth = kMaxJsonDepth);

}  // namespace tarvex
