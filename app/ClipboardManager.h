#pragma once
// The clipboard manager of the design sheet. Copy, cut and paste come with the clipboard work; what
// exists now is the start-up registration of the private format.
class ClipboardManager
{
public:
    static constexpr const char* kFormatName = "QuorlexDesigner2 Data";
    virtual ~ClipboardManager() = default;
    // Registers the private clipboard format; not built yet, so nothing is registered (false).
    bool RegisterFormat() { return false; }
    // Whether the clipboard holds a selection to paste; without the private format nothing does.
    bool CanPaste() const { return false; }
};
