#pragma once
// Doubles of a saved-variable block held, as the block is read, to what the block can be written back
// with: a value that is no number takes a fallback (or is left out, so that the reader keeps what it
// has), one outside its range or too large for its saved line is held at the range's end, a size is
// made positive. Each change is named in the notes with the value's line.
#include <optional>
#include <string>
#include <vector>

class GenericVariableCollection;

namespace vemo {

// The largest magnitude a double saved under name can have for its line ("%s %.10f %s\n") to fit a
// reader that keeps at most maxLine characters of a line.
double savedDoubleLimit(const std::string& name, int maxLine);

class RecordValueHold
{
public:
    // block holds the variable lines, the first of them at line firstLine of the file; object names the
    // record's object in the notes.
    RecordValueHold(GenericVariableCollection& vars, std::string object,
                    const std::vector<std::string>& block, int firstLine, int maxLine,
                    std::vector<std::string>& notes);

    // Within lo..hi; no number gives fallback (without one the value is left out).
    void Range(const std::string& name, double lo, double hi, std::optional<double> fallback = {});
    // Any value its line can hold.
    void Any(const std::string& name, std::optional<double> fallback = {});
    // Above 0 and at most hi; 0 or less, or no number, gives fallback.
    void Positive(const std::string& name, double hi, double fallback);
    // A size: a negative one is made positive; no number gives fallback; at most hi.
    void Size(const std::string& name, double hi, std::optional<double> fallback = {});

    // The file's line of the variable (the line before the block when it is not there).
    int LineOf(const std::string& name) const;

private:
    bool read(const std::string& name, double& value) const;
    void held(const std::string& name, double read, std::optional<double> value);

    GenericVariableCollection& myVars;
    std::string myObject;
    const std::vector<std::string>& myBlock;
    int myFirstLine;
    int myMaxLine;
    std::vector<std::string>& myNotes;
};

} // namespace vemo
