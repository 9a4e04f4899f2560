#pragma once
// Scoped trace timers: a timer made on entry to a function records its running time in the one
// process-wide table when it goes out of scope. Nothing reads the records but tests and debuggers.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class Vu_timer_Entry
{
public:
    std::string name; // commas removed
    std::uint32_t hitCount = 0;
    double totalMs = 0.0;
    double largestMs = 0.0;
};

class Seq_trace_entry
{
public:
    std::string name; // commas removed
    std::uint32_t sequence = 0;
    std::uint32_t startTick = 0;
};

class debug_table
{
public:
    static constexpr std::size_t kSequenceLimit = 25000;

    // The one table; null once it has been destroyed at exit.
    static debug_table* Global();
    static void DestroyGlobal();

    debug_table();

    // A millisecond tick count (wraps at 32 bits).
    static std::uint32_t Tick();

    void TimerStarted(const std::string& name, std::uint32_t startTick);
    void TimerStopped(const std::string& name, std::uint32_t startTick);

    const std::vector<Vu_timer_Entry>& GetEntries() const { return entries_; }
    const std::deque<Seq_trace_entry>& GetSequence() const { return sequence_; }
    bool IsSequenceTraceOn() const { return sequenceTraceOn_; }
    void SetSequenceTrace(bool on) { sequenceTraceOn_ = on; }
    void Clear();

private:
    std::vector<Vu_timer_Entry> entries_;
    std::deque<Seq_trace_entry> sequence_;
    std::uint32_t createdTick_ = 0;
    bool sequenceTraceOn_ = true;
    std::uint32_t lastSequence_ = 0;
};

class Vu_timer_Object
{
public:
    explicit Vu_timer_Object(const std::string& name);
    ~Vu_timer_Object();
    Vu_timer_Object(const Vu_timer_Object&) = delete;
    Vu_timer_Object& operator=(const Vu_timer_Object&) = delete;

private:
    std::string m_Name;
    std::uint32_t m_StartTick;
};
