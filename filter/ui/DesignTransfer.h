#pragma once
// Sending the designed filter to VEMO through the automation link, and checking what its CAMs realised.
#include "filter/design/FilterDesign.h"

#include <cstdint>
#include <functional>
#include <string>

class AutoServerLink;
class QWidget;

// The link operations the transfer uses (tests script them).
class DesignerLink
{
public:
    virtual ~DesignerLink() = default;
    virtual int GetCommandServerVersion(std::string& version) = 0;
    virtual int GetCommandServerName(std::string& name) = 0;
    virtual int SendCommandGetResponse(const std::string& text, int timeoutMs, std::string& response) = 0;
    virtual int GetServerWindowHandle(uint32_t& handle) = 0;
    virtual int SendCommandAndWait(const std::string& text, int timeoutMs) = 0;
};

// The automation link in client mode behind that interface.
class AutoServerDesignerLink : public DesignerLink
{
public:
    explicit AutoServerDesignerLink(AutoServerLink& link) : link_(link) {}
    int GetCommandServerVersion(std::string& version) override;
    int GetCommandServerName(std::string& name) override;
    int SendCommandGetResponse(const std::string& text, int timeoutMs, std::string& response) override;
    int GetServerWindowHandle(uint32_t& handle) override;
    int SendCommandAndWait(const std::string& text, int timeoutMs) override;

private:
    AutoServerLink& link_;
};

constexpr int kDesignerTimeoutMs = 600000;
inline constexpr const char* kDirtyFlagQuery = "CAMQueryDirtyFlag;\n END;";
inline constexpr const char* kParameterQuery = "CAMQueryParameters;\n END;";

// 1 when the transfer must stop (not the design tool), else 0.
int CheckDesignerIdentity(const std::string& version, const std::string& name, QWidget* parent);
// -1 when the reply is malformed, else 1; shows the parameters VEMO did not meet and, for a design, the
// designer's own notes on its circuit (CircuitNotes) under their own heading below them, in one box whose
// caption is the parameter errors' where there are any.
int CheckParameterReply(const std::string& reply, QWidget* parent, const FilterDesign* design = nullptr);
// The whole transfer; nothing happens while an input is in error. link may be null (no bus).
void SendDesignToDesigner(DesignerLink* link, const FilterDesign& design, int targetChip,
                          bool existingDesignWarning, QWidget* parent);

// Brings the window with the given handle to the front; the default asks the X server
// (vemo::BringWindowToFront). Returns the previous one.
using ForegroundRaiser = std::function<void(uint32_t handle)>;
ForegroundRaiser SetForegroundRaiser(ForegroundRaiser raiser);
