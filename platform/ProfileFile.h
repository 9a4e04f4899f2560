#pragma once
// The private profile file ("VEMO.ini"): sections of key=value lines, read and written with the
// semantics of the platform's profile functions. Section and key names compare without regard to
// ASCII case, the first matching section and the first matching key win, values come back as written
// (blanks around them trimmed, one pair of enclosing quotes removed), and an absent key gives the
// caller's default. The file is rewritten whole, with CR LF line ends, through a temporary file that
// replaces the old one only when it is complete.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vemo {

class ProfileFile
{
public:
    // Files larger than this are read up to this size.
    static constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;

    ProfileFile() = default;

    // Parses the bytes of a file as far as they can be read: lines end at LF (a CR before it is
    // dropped), a NUL byte ends the text of its line, lines that are neither a section header nor a
    // key are kept but never match.
    static ProfileFile parse(const std::string& bytes);

    // Reads a file; a missing or unreadable file gives an empty profile.
    static ProfileFile load(const std::string& path);

    // The value of the first matching key of the first matching section.
    std::optional<std::string> get(const std::string& section, const std::string& key) const;

    // Replaces the value of the first matching key, or adds the key at the end of the section, or adds
    // the section at the end. False (nothing changed) for names or values that cannot be written
    // without breaking the file: empty names, line breaks or NUL anywhere, "=" in a key, "]" in a
    // section name.
    bool set(const std::string& section, const std::string& key, const std::string& value);

    // Removes the first matching key; false when there is none.
    bool removeKey(const std::string& section, const std::string& key);
    // Removes the first matching section with all its lines; false when there is none.
    bool removeSection(const std::string& section);

    std::vector<std::string> sectionNames() const;
    // The key names of the first matching section, in file order.
    std::vector<std::string> keys(const std::string& section) const;

    // The file text, every line ended by CR LF.
    std::string serialize() const;

    // Writes the file through a temporary file and a rename; on failure the old file is untouched.
    bool save(const std::string& path, std::string* error = nullptr) const;

private:
    enum class Kind { Other, Section, Key };
    struct Line
    {
        Kind kind = Kind::Other;
        std::string text;  // the line as it is written back
        std::string name;  // section or key name, trimmed
        std::string value; // key value as returned
    };

    static Line makeKeyLine(const std::string& key, const std::string& value);
    // Index of the header of the first matching section, or npos.
    std::size_t findSection(const std::string& section) const;
    // One past the last line of the section whose header is at index h.
    std::size_t sectionEnd(std::size_t h) const;
    std::size_t findKey(std::size_t h, const std::string& key) const;

    std::vector<Line> lines_;
};

// While one lives, the profile functions below keep each file they touch in memory: a file is read
// once and written once, by Commit (or the destructor). Batches nest: an inner one joins the outer.
class ProfileWriteBatch
{
public:
    ProfileWriteBatch();
    ~ProfileWriteBatch();
    ProfileWriteBatch(const ProfileWriteBatch&) = delete;
    ProfileWriteBatch& operator=(const ProfileWriteBatch&) = delete;

    // Saves every changed file; false when one could not be saved (the others are still saved).
    bool Commit();

private:
    bool outer = false;
};

// The platform's profile functions over one file.
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& file);
// The value read as a decimal integer (leading blanks, optional sign, digits; 0 when there is no
// digit); the default when the key is absent.
int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& file);
// Writes one value; false when the value cannot be written (see ProfileFile::set) or the file cannot
// be saved.
bool WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& file);
bool DeletePrivateProfileKey(const std::string& section, const std::string& key, const std::string& file);
bool DeletePrivateProfileSection(const std::string& section, const std::string& file);
std::vector<std::string> GetPrivateProfileSectionNames(const std::string& file);

} // namespace vemo
