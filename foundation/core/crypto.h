#pragma once
// Text digest: a 16-character digest of a text that data-file checks compare with a stored value.
// It draws on one process-wide MT19937 generator (the 1998 reference form) seeded from the text.
#include <cstdint>
#include <string>

class crypto
{
public:
    crypto() = default;
    virtual ~crypto() = default;

    // Fills the shared state from the seed by the reference seeding (multiplier 69069).
    void Seed(uint32_t seed);
    // Next output of the shared generator; an unseeded generator seeds itself with 4357 first.
    uint32_t NextWord();
    // The digest of the text in the shared 17-byte buffer, valid until the next digest.
    const char* Digest(const std::string& text);
};
