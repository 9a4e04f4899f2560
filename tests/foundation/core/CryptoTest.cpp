#include "foundation/core/crypto.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace {

// The reference 1998 seeding loaded into the standard engine, whose generation and tempering are the
// same as the reference implementation's.
std::mt19937 referenceEngine(uint32_t seed)
{
    std::stringstream state;
    uint32_t x = seed;
    for (int i = 0; i < 624; ++i) {
        state << x << ' ';
        x *= 69069u;
    }
    state << 624;
    std::mt19937 engine;
    state >> engine;
    return engine;
}

// The digest written out from its description, on the reference engine.
std::string referenceDigest(const std::string& text)
{
    uint32_t seed = 0;
    for (size_t i = 0; i < text.size(); ++i)
        seed += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(text[i]))) << (i % 11);
    std::mt19937 engine = referenceEngine(seed);
    char buf[17] = {};
    auto enc = [](uint32_t v) { return v < 10 ? static_cast<char>('0' + v) : "KLMNOP"[v - 10]; };
    for (size_t i = 0; i < std::min<size_t>(text.size(), 100); ++i) {
        uint32_t v = static_cast<uint32_t>(engine()) ^
                     static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(text[i])));
        buf[2 * (i % 8)] = enc(v & 0xF);
        buf[2 * (i % 8) + 1] = enc((v >> 4) & 0xF);
    }
    return buf;
}

} // namespace

TEST(Crypto, GeneratorFollowsTheReferenceImplementation)
{
    crypto c;
    // First outputs of the reference implementation with its default seed 4357.
    c.Seed(4357);
    EXPECT_EQ(c.NextWord(), 3510405877u);
    EXPECT_EQ(c.NextWord(), 4290933890u);
    EXPECT_EQ(c.NextWord(), 2191955339u);

    for (uint32_t seed : {0u, 1u, 4357u, 0xFFFFFFFFu, 123456789u}) {
        std::mt19937 ref = referenceEngine(seed);
        c.Seed(seed);
        for (int i = 0; i < 2000; ++i) // crosses two regenerations
            ASSERT_EQ(c.NextWord(), static_cast<uint32_t>(ref())) << "seed " << seed << " draw " << i;
    }
}

TEST(Crypto, FixedDigests)
{
    struct Case
    {
        std::string text;
        const char* digest;
    } cases[] = {
        {"", ""},
        {"a", "NK"},
        {"abc", "827M47"},
        {"2.2.3", "K342872P9L"},
        {"abcdefgh", "617PM639K3NPO341"},
        {"The quick brown fox jumps over the lazy dog", "8M0KNM515NL501M2"},
        {std::string("\xB5V micro"), "453P8106L88N4M25"},
    };
    crypto c;
    for (const Case& k : cases)
        EXPECT_EQ(std::string(c.Digest(k.text)), k.digest) << k.text;
}

TEST(Crypto, DigestMatchesItsDescription)
{
    crypto c;
    std::string text;
    for (int n = 0; n <= 130; ++n) {
        std::string got = c.Digest(text);
        EXPECT_EQ(got, referenceDigest(text)) << "length " << n;
        EXPECT_EQ(got.size(), n < 8 ? 2u * n : 16u) << "length " << n;
        text += static_cast<char>(n % 2 ? 'a' + n % 26 : 0x80 + n);
    }
}

TEST(Crypto, DigestIsRepeatableAndUsesTheWholeTextForTheSeed)
{
    crypto c;
    const std::string text = "VEMO_VERSION: 2.2.3";
    std::string first = c.Digest(text);
    c.Digest("something else");
    c.NextWord();
    EXPECT_EQ(std::string(c.Digest(text)), first);

    // A character after the hundredth changes the digest only through the seed.
    std::string a(120, 'x'), b(120, 'x');
    b[110] = 'y';
    EXPECT_NE(std::string(c.Digest(a)), std::string(c.Digest(b)));
    EXPECT_EQ(std::string(c.Digest(b)), referenceDigest(b));

    // Each digest restarts the shared sequence from its text.
    c.Digest(text);
    uint32_t after1 = c.NextWord();
    c.Digest(text);
    EXPECT_EQ(c.NextWord(), after1);
}
