#pragma once
// The connectivity rules: whether the net that joining some contacts would make is electrically
// allowed. Reached through Singleton<WireConnectivity>.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Contact;

struct ConnectivityRule
{
    int totalLimit = -1;
    std::array<int, 36> limits{};
    std::optional<std::string> totalMessage;
    std::array<std::optional<std::string>, 36> messages;
};

class WireConnectivity
{
public:
    static constexpr const char* kInvalid = "Invalid Connection.";
    static constexpr const char* kMoreThanOneOutput =
        "Cannot connect more than one output contact to the same equipotential.";

    WireConnectivity();
    virtual ~WireConnectivity() = default;

    // Empty when the connection is allowed, else the one message that says why not.
    std::string CheckConnection(const std::vector<Contact*>& contacts) const;

    std::string CheckChipBoundaries(const std::vector<Contact*>& contacts) const;
    std::string CheckSingleDriver(const std::vector<Contact*>& contacts) const;
    // The check of one rule against the contact types.
    static std::string CheckRule(const std::vector<int>& types, const ConnectivityRule& rule);
    std::string CheckRules(const std::vector<int>& types) const;

    bool SelectRuleSet(int index);
    int AppendRuleSet();
    const std::vector<ConnectivityRule>& GetCurrentRules() const { return *m_Current; }

private:
    std::vector<std::unique_ptr<std::vector<ConnectivityRule>>> m_RuleSets;
    std::unique_ptr<std::vector<ConnectivityRule>> m_Current;
};
