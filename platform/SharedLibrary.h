#pragma once
// A shared library opened when it is first needed, so the program starts without it and the libraries
// it brings. Its functions are looked up by name into pointers of their declared types.
#include <initializer_list>
#include <string>

namespace vemo {

class SharedLibrary
{
public:
    // The first of the names that opens; none opens: the library is missing.
    explicit SharedLibrary(std::initializer_list<const char*> names);
    ~SharedLibrary() = default; // kept open until the program ends
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool IsOpen() const { return myHandle != nullptr; }
    const std::string& GetName() const { return myName; }

    // The function of that name into fn; false (fn null) when the library has none.
    template <typename F> bool Bind(F& fn, const char* symbol) const
    {
        fn = reinterpret_cast<F>(find(symbol));
        return fn != nullptr;
    }

private:
    void* find(const char* symbol) const;

    void* myHandle = nullptr;
    std::string myName;
};

} // namespace vemo
