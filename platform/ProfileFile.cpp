/*
 * Keeps an ini file as an ordered list of lines, each holding its text and, for headers and keys,
 * the name and value read from it. Lookups go by the names, while serialize() writes the texts, so
 * comments and unrecognised lines keep their place through an edit. The free functions load the
 * file for each call and save it at once after a change. While a ProfileWriteBatch is open they
 * work instead on one shared copy per path, which the batch writes on Commit or when it ends.
 */
#include "platform/ProfileFile.h"

#include <QFile>
#include "platform/WholeFile.h"
#include <QString>

#include <cctype>
#include <map>
#include <memory>

namespace vemo {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string trim(const std::string& s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Only bytes below 0x80 are folded: "KEY" equals "key", but 0xC9 and 0xE9 differ. Higher bytes
// stay away from tolower, whose answer for them depends on the locale.
bool equalNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x < 0x80)
            x = static_cast<unsigned char>(std::tolower(x));
        if (y < 0x80)
            y = static_cast<unsigned char>(std::tolower(y));
        if (x != y)
            return false;
    }
    return true;
}

// Takes off one pair of equal quotes. A lone quote or a mixed pair stays, and two quotes with
// nothing between give an empty value.
std::string unquote(const std::string& v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

bool hasBreakOrNul(const std::string& s)
{
    // The length 3 is needed: without it the string would end at its NUL and that byte would not
    // be searched for.
    return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

QString qPath(const std::string& path)
{
    return QString::fromLocal8Bit(path.data(), qsizetype(path.size()));
}

} // namespace

ProfileFile ProfileFile::parse(const std::string& bytes)
{
    ProfileFile pf;
    std::size_t pos = 0;
    const std::size_t n = bytes.size();
    // A UTF-8 byte-order mark is not part of the first line.
    if (n >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        pos = 3;
    while (pos < n) {
        // A line ends at LF, CR LF or a bare CR (which would otherwise hide the next key).
        std::size_t nl = bytes.find_first_of("\r\n", pos);
        std::size_t end = nl == std::string::npos ? n : nl;
        std::string text = bytes.substr(pos, end - pos);
        pos = nl == std::string::npos ? n : nl + 1;
        // CR LF is one break. In "a\r\nb" the CR is at 1 and pos becomes 2, then 3; without this
        // step an empty line would appear after "a" and be written back on saving.
        if (nl != std::string::npos && bytes[nl] == '\r' && pos < n && bytes[pos] == '\n')
            ++pos;
        std::size_t nul = text.find('\0');
        if (nul != std::string::npos)
            text.resize(nul);

        Line line;
        // The text is kept with its blanks because serialize() writes it; the trimmed copy serves
        // only to recognise the line.
        line.text = text;
        std::string t = trim(text);
        if (!t.empty() && t[0] == '[') {
            // The last ']' closes the name and what follows it is ignored, so "[a]b] x" names
            // "a]b". A line that opens with '[' but has no ']' is not tried as a key either.
            std::size_t close = t.rfind(']');
            if (close != std::string::npos) {
                line.kind = Kind::Section;
                line.name = trim(t.substr(1, close - 1));
            }
        } else if (!t.empty() && t[0] != ';') {
            // The first '=' splits the line: "a = b=c" is key "a" with value "b=c". A ';' counts
            // as a comment only at the start, so "a=1 ;x" has the value "1 ;x".
            std::size_t eq = t.find('=');
            if (eq != std::string::npos && eq > 0) {
                std::string key = trim(t.substr(0, eq));
                if (!key.empty()) {
                    line.kind = Kind::Key;
                    line.name = key;
                    // Trimming comes before unquoting, so blanks inside the quotes survive.
                    line.value = unquote(trim(t.substr(eq + 1)));
                }
            }
        }
        pf.lines_.push_back(std::move(line));
    }
    return pf;
}

ProfileFile ProfileFile::load(const std::string& path)
{
    QFile f(qPath(path));
    // A file that cannot be opened reads as an empty profile: lookups find nothing and set()
    // starts from no lines.
    if (!f.open(QIODevice::ReadOnly))
        return ProfileFile();
    QByteArray data = f.read(qint64(kMaxFileBytes));
    return parse(std::string(data.constData(), std::size_t(data.size())));
}

// Among sections of the same name the first is found; keys under a later one are not reached by
// name.
std::size_t ProfileFile::findSection(const std::string& section) const
{
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Kind::Section && equalNoCase(lines_[i].name, section))
            return i;
    return std::string::npos;
}

// h must be the index of a header. The result is one past the section's last line, either the next
// header or the end of the list.
std::size_t ProfileFile::sectionEnd(std::size_t h) const
{
    std::size_t i = h + 1;
    while (i < lines_.size() && lines_[i].kind != Kind::Section)
        ++i;
    return i;
}

// The first of duplicate keys wins. With "a=1" above "a=2", get() gives 1, and after one
// removeKey() it gives 2.
std::size_t ProfileFile::findKey(std::size_t h, const std::string& key) const
{
    std::size_t end = sectionEnd(h);
    for (std::size_t i = h + 1; i < end; ++i)
        if (lines_[i].kind == Kind::Key && equalNoCase(lines_[i].name, key))
            return i;
    return std::string::npos;
}

std::optional<std::string> ProfileFile::get(const std::string& section, const std::string& key) const
{
    std::size_t h = findSection(trim(section));
    if (h == std::string::npos)
        return std::nullopt;
    std::size_t k = findKey(h, trim(key));
    if (k == std::string::npos)
        return std::nullopt;
    return lines_[k].value;
}

// The text takes the value as given, while the stored value is trimmed and unquoted as parse()
// does it. So get() answers the same before and after a reload: a value set as " x " reads as "x",
// and blanks that matter need quotes.
ProfileFile::Line ProfileFile::makeKeyLine(const std::string& key, const std::string& value)
{
    Line line;
    line.kind = Kind::Key;
    line.name = trim(key);
    line.text = key + "=" + value;
    line.value = unquote(trim(value));
    return line;
}

bool ProfileFile::set(const std::string& section, const std::string& key, const std::string& value)
{
    const std::string sec = trim(section);
    const std::string k = trim(key);
    // A break inside a name or value would split the line when the file is read again, and a NUL
    // would cut it short. The untrimmed arguments are tested.
    if (sec.empty() || k.empty() || hasBreakOrNul(section) || hasBreakOrNul(key) || hasBreakOrNul(value))
        return false;
    // parse() would read such keys differently: "a=b" would come back as key "a", and a leading
    // '[' or ';' would make the line no key at all.
    if (sec.find(']') != std::string::npos || k.find('=') != std::string::npos || k[0] == '[' || k[0] == ';')
        return false;

    std::size_t h = findSection(sec);
    if (h == std::string::npos) {
        // One blank line sets the new section off, unless the file is empty or already ends in a
        // blank line.
        if (!lines_.empty() && !trim(lines_.back().text).empty())
            lines_.push_back(Line());
        Line header;
        header.kind = Kind::Section;
        header.name = sec;
        header.text = "[" + sec + "]";
        lines_.push_back(header);
        lines_.push_back(makeKeyLine(k, value));
        return true;
    }
    std::size_t found = findKey(h, k);
    // The whole line is rebuilt, so blanks around '=' go: "Width = 3" set to 5 becomes "Width=5".
    if (found != std::string::npos) {
        // The key keeps the spelling it has in the file.
        lines_[found] = makeKeyLine(lines_[found].name, value);
        return true;
    }
    // After the last non-blank line of the section.
    std::size_t at = h + 1;
    std::size_t end = sectionEnd(h);
    // Blank lines that end the section stay below the new key. With the header at 4, keys at 5 and
    // 6, a blank at 7 and the next header at 8, at ends as 7. A section without other lines gets
    // the key right under its header.
    for (std::size_t i = h + 1; i < end; ++i)
        if (!trim(lines_[i].text).empty())
            at = i + 1;
    lines_.insert(lines_.begin() + std::ptrdiff_t(at), makeKeyLine(k, value));
    return true;
}

bool ProfileFile::removeKey(const std::string& section, const std::string& key)
{
    std::size_t h = findSection(trim(section));
    if (h == std::string::npos)
        return false;
    std::size_t k = findKey(h, trim(key));
    if (k == std::string::npos)
        return false;
    lines_.erase(lines_.begin() + std::ptrdiff_t(k));
    return true;
}

bool ProfileFile::removeSection(const std::string& section)
{
    std::size_t h = findSection(trim(section));
    if (h == std::string::npos)
        return false;
    // The comments and blank lines up to the next header go too.
    lines_.erase(lines_.begin() + std::ptrdiff_t(h), lines_.begin() + std::ptrdiff_t(sectionEnd(h)));
    return true;
}

// Names come in file order, and a section that occurs twice is listed twice.
std::vector<std::string> ProfileFile::sectionNames() const
{
    std::vector<std::string> names;
    for (const Line& l : lines_)
        if (l.kind == Kind::Section)
            names.push_back(l.name);
    return names;
}

std::vector<std::string> ProfileFile::keys(const std::string& section) const
{
    std::vector<std::string> names;
    std::size_t h = findSection(trim(section));
    if (h == std::string::npos)
        return names;
    std::size_t end = sectionEnd(h);
    for (std::size_t i = h + 1; i < end; ++i)
        if (lines_[i].kind == Kind::Key)
            names.push_back(lines_[i].name);
    return names;
}

std::string ProfileFile::serialize() const
{
    std::string out;
    // A first line that itself starts with a byte-order mark keeps it: the reader takes one mark away.
    if (!lines_.empty() && lines_.front().text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        out = "\xEF\xBB\xBF";
    // Lines read with a bare LF or CR are written with CR LF as well. The last line also gets its
    // break, for which parse() makes no extra line, so saving again and again does not lengthen
    // the file.
    for (const Line& l : lines_) {
        out += l.text;
        out += "\r\n";
    }
    return out;
}

bool ProfileFile::save(const std::string& path, std::string* error) const
{
    std::string reason;
    if (SaveWholeFile(qPath(path), serialize(), reason))
        return true;
    if (error)
        *error = reason;
    return false;
}

namespace {

struct BatchedFile
{
    ProfileFile profile;
    // Set by changeFile and cleared by Commit, which passes over files that were only read.
    bool changed = false;
};

// The files of the open batch, by path; none while no batch is open.
std::unique_ptr<std::map<std::string, BatchedFile>>& batchFiles()
{
    static std::unique_ptr<std::map<std::string, BatchedFile>> files;
    return files;
}

// The batched copy of a file, read on first use; null outside a batch.
BatchedFile* batched(const std::string& file)
{
    auto& files = batchFiles();
    if (!files)
        return nullptr;
    // Files are told apart by the text of their path, so a file must be spelled the same way
    // throughout a batch.
    auto it = files->find(file);
    if (it == files->end())
        it = files->emplace(file, BatchedFile{ProfileFile::load(file), false}).first;
    // Adding to a map does not move its other elements, so the pointer stays good until the
    // batch's map is reset.
    return &it->second;
}

// Hands out a copy. Inside a batch it already shows changes that are not yet on disk.
ProfileFile current(const std::string& file)
{
    if (BatchedFile* b = batched(file))
        return b->profile;
    return ProfileFile::load(file);
}

// Applies a change to the file: kept for the batch's commit, or saved at once.
template <typename Change>
bool changeFile(const std::string& file, Change change, bool unchangedResult)
{
    // change returns false when it altered nothing; the file is then neither marked nor saved, and
    // the caller's unchangedResult is the answer.
    if (BatchedFile* b = batched(file)) {
        if (!change(b->profile))
            return unchangedResult;
        // True here means only that the change is held in memory; a failed save shows in Commit.
        b->changed = true;
        return true;
    }
    ProfileFile pf = ProfileFile::load(file);
    if (!change(pf))
        return unchangedResult;
    return pf.save(file);
}

} // namespace

// The first batch opened creates the map and owns it. One opened inside it joins the same copies
// and leaves the writing to the owner.
ProfileWriteBatch::ProfileWriteBatch()
{
    if (!batchFiles()) {
        batchFiles() = std::make_unique<std::map<std::string, BatchedFile>>();
        outer = true;
    }
}

ProfileWriteBatch::~ProfileWriteBatch()
{
    // Must come before the reset, which destroys the copies. The result is dropped here, so a
    // caller who needs to know about a failed save calls Commit() itself first.
    Commit();
    if (outer)
        batchFiles().reset();
}

bool ProfileWriteBatch::Commit()
{
    // For an inner batch true means that it has nothing to write itself, not that the changes are
    // on disk.
    if (!outer || !batchFiles())
        return true;
    bool ok = true;
    for (auto& [path, f] : *batchFiles())
        if (f.changed) {
            // Saving comes before the test of ok, so one failure does not stop the other files.
            // The batch stays open, and a later Commit writes only files changed since.
            ok = f.profile.save(path) && ok;
            f.changed = false;
        }
    return ok;
}

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& file)
{
    std::optional<std::string> v = current(file).get(section, key);
    // The default is for a missing key only; "a=" gives the empty string.
    return v ? *v : defaultValue;
}

int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& file)
{
    std::optional<std::string> v = current(file).get(section, key);
    if (!v)
        return defaultValue;
    const std::string& s = *v;
    std::size_t i = 0;
    // Reads a leading number and ignores the rest: "12px" gives 12. A value without leading digits
    // gives 0, not the default.
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        neg = s[i++] == '-';
    long long n = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        // n stops growing once it reaches 2^32, so it stays below 43 thousand million and cannot
        // overflow. Further digits are stepped over.
        if (n < 0x100000000LL)
            n = n * 10 + (s[i] - '0');
        ++i;
    }
    // The sign is applied at full width, before the cut to 32 bits: "-1" gives -1, and so does
    // "4294967295".
    if (neg)
        n = -n;
    // Wraps to 32 bits as the platform's conversion does.
    return static_cast<int>(static_cast<unsigned int>(static_cast<unsigned long long>(n)));
}

bool WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& file)
{
    // An unchanged profile means that set() refused a name or value, hence false.
    return changeFile(file, [&](ProfileFile& pf) { return pf.set(section, key, value); }, false);
}

bool DeletePrivateProfileKey(const std::string& section, const std::string& key, const std::string& file)
{
    // A key that is not there counts as deleted and causes no save, so false comes only from a
    // failed save.
    return changeFile(file, [&](ProfileFile& pf) { return pf.removeKey(section, key); }, true);
}

bool DeletePrivateProfileSection(const std::string& section, const std::string& file)
{
    return changeFile(file, [&](ProfileFile& pf) { return pf.removeSection(section); }, true);
}

std::vector<std::string> GetPrivateProfileSectionNames(const std::string& file)
{
    return current(file).sectionNames();
}

} // namespace vemo
