#pragma once
// The stored form of a design text made of the version line and one piece written many times, deflated
// and scrambled a megabyte at a time as the program's writer does, so that the inflated text is never
// held: the small files that inflate to more than a design holds.
#include "foundation/core/Compression.h"

#include <algorithm>
#include <string>

namespace designtext {

// Empty when the compression fails.
inline std::string storedPieces(const std::string& piece, size_t count)
{
    std::string stored, out;
    int produced = 0, counter = 0;
    auto add = [&] {
        ScrambleBytes(out.data(), int(out.size()), counter);
        stored += out;
    };
    const std::string version = "VEMO_VERSION: \"2.2.3\" \n";
    if (DeflateBegin() != 0 || DeflateChunk(version.data(), out, int(version.size()), produced) != 0)
        return std::string();
    add();
    const size_t perBlock = std::max<size_t>(1, (size_t(1) << 20) / piece.size());
    std::string block;
    for (size_t i = 0; i < perBlock; ++i)
        block += piece;
    for (size_t done = 0; done < count; done += perBlock) {
        const size_t n = std::min(perBlock, count - done);
        if (DeflateChunk(block.data(), out, int(n * piece.size()), produced) != 0)
            return std::string();
        add();
    }
    if (DeflateFinish(out, produced) != 0)
        return std::string();
    add();
    return stored;
}

} // namespace designtext
