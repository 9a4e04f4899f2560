#pragma once
// The private clipboard format "QuorlexDesigner2 Data": the compressed length C and the text length U
// (both int32, little-endian), then the clipboard text deflated as one stream and scrambled from
// counter 0. The clipboard text is a line array, each line followed by "_\r\n_".
#include "app/DesignFile.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vemo::clip {

inline constexpr const char* kMimeType = "application/x-quorlexdesigner2-data";
inline constexpr const char* kLineSeparator = "_\r\n_";
// The longest text a block holds: a copy of every object of the largest design the reader takes, each of
// its lines followed by the separator. A longer one is neither written nor read (any program can put a
// block on the clipboard), and the text's length fits the block's header.
inline constexpr size_t kMaxTextLength =
    kMaxInflatedDesignBytes + std::char_traits<char>::length(kLineSeparator) * kMaxDesignLines;
static_assert(kMaxTextLength <= size_t(INT32_MAX));

// The lines, each followed by the separator.
std::string JoinLines(const std::vector<std::string>& lines);
// The pieces before each separator, as they stand; what follows the last separator is dropped. The
// paste cuts each piece into lines by the rule of the design file's reader (foundation/core/TextLines.h).
std::vector<std::string> SplitLines(const std::string& text);

// The block of a text; false when the text is longer than kMaxTextLength or compression fails (block left
// empty).
bool EncodeBlock(const std::string& text, std::string& block);
// The text of a block. False, with the reason, for a block that is too short, states a negative or
// oversized length, claims more compressed bytes than it holds, or whose stream does not end properly
// or yields other than exactly U bytes.
bool DecodeBlock(const std::string& block, std::string& text, std::string& error);

} // namespace vemo::clip
