/*
 * Derives a short digest from a text by seeding a pseudo-random generator with a sum over the text
 * and mixing its output with the characters. Digest calls Seed first, then NextWord once for each
 * of up to 100 characters, so earlier draws do not affect the result. The generator state, its
 * index and the result buffer are shared by every crypto object: a digest restarts the sequence
 * and overwrites the previous digest.
 */
#include "foundation/core/crypto.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kN = 624;
constexpr int kM = 397;
constexpr uint32_t kMatrixA = 0x9908b0dfU;
constexpr uint32_t kUpperMask = 0x80000000U;
constexpr uint32_t kLowerMask = 0x7fffffffU;
constexpr uint32_t kSeedMultiplier = 69069U;
constexpr uint32_t kDefaultSeed = 4357U;

// Shift modulus of the digest seed and the letters of nibble values 10 to 15.
constexpr int kSeedShiftModulus = 11;
const char kDigestLetters[] = "KLMNOP";

constexpr int kDigestChars = 100;

uint32_t gState[kN];
int gIndex = kN + 1; // kN + 1: never seeded
char gDigest[17];

char nibbleChar(uint32_t v)
{
    v &= 0xF;
    return v < 10 ? static_cast<char>('0' + v) : kDigestLetters[v - 10];
}

} // namespace

void crypto::Seed(uint32_t seed)
{
    gState[0] = seed;
    for (int i = 1; i < kN; ++i)
        gState[i] = kSeedMultiplier * gState[i - 1];
    gIndex = kN;
}

uint32_t crypto::NextWord()
{
    static const uint32_t mag01[2] = {0x0U, kMatrixA};
    if (gIndex >= kN) {
        if (gIndex == kN + 1)
            Seed(kDefaultSeed);
        int k = 0;
        uint32_t y;
        for (; k < kN - kM; ++k) {
            y = (gState[k] & kUpperMask) | (gState[k + 1] & kLowerMask);
            gState[k] = gState[k + kM] ^ (y >> 1) ^ mag01[y & 0x1];
        }
        // The offset kM - kN is -227, so k = 227 reads word 0, which the first loop has already
        // renewed; the loops must run in this order.
        for (; k < kN - 1; ++k) {
            y = (gState[k] & kUpperMask) | (gState[k + 1] & kLowerMask);
            gState[k] = gState[k + (kM - kN)] ^ (y >> 1) ^ mag01[y & 0x1];
        }
        y = (gState[kN - 1] & kUpperMask) | (gState[0] & kLowerMask);
        gState[kN - 1] = gState[kM - 1] ^ (y >> 1) ^ mag01[y & 0x1];
        gIndex = 0;
    }
    uint32_t y = gState[gIndex++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680U;
    y ^= (y << 15) & 0xefc60000U;
    y ^= y >> 18;
    return y;
}

const char* crypto::Digest(const std::string& text)
{
    uint32_t seed = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // The signed char step fixes the result for bytes of 128 or more whatever the platform's
        // plain char is: 0xE9 becomes 0xFFFFFFE9.
        uint32_t code = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(text[i])));
        seed += code << (i % kSeedShiftModulus);
    }
    Seed(seed);

    std::memset(gDigest, 0, sizeof gDigest);
    size_t n = std::min<size_t>(text.size(), kDigestChars);
    for (size_t i = 0; i < n; ++i) {
        uint32_t code = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(text[i])));
        uint32_t v = NextWord() ^ code;
        // Eight pairs are reused in turn, so character 8 overwrites the pair of character 0.
        size_t pos = 2 * (i % 8);
        gDigest[pos] = nibbleChar(v);
        gDigest[pos + 1] = nibbleChar(v >> 4);
        if (i < 8)
            gDigest[pos + 2] = '\0';
    }
    return gDigest;
}
