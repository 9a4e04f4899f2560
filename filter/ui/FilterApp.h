#pragma once
// QuorlexFilter's application object: start-up in order, the automation link, the main frame.
#include <functional>
#include <memory>
#include <string>
#include <vector>

class AutoServerLink;
class MainFrame;

class FilterApp
{
public:
    FilterApp();
    ~FilterApp();

    // Start-up after the QApplication exists; false ends the program.
    bool InitInstance(const std::vector<std::string>& arguments);
    void ExitInstance();

    MainFrame* Frame() const { return frame_.get(); }
    AutoServerLink* Link() const { return link_.get(); }

    // Test seam: whether a session bus can be reached (the default asks D-Bus).
    using BusCheck = std::function<bool()>;
    static BusCheck SetBusCheck(BusCheck check);

private:
    std::unique_ptr<AutoServerLink> link_;
    std::unique_ptr<MainFrame> frame_;
};
