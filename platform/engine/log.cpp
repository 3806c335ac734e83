/*
 * Delivers each log entry to stderr, when enabled, and to the registered sinks, whose list is
 * process-wide and guarded by one mutex. Write takes a snapshot of that state, then delivers with
 * the mutex released. LogCapture is built on the same sinks: it registers on construction, gathers
 * entries under its own mutex and unregisters on destruction, and its queries return results
 * worked out under that mutex.
 */
#include "log.h"

#include <cstdio>
#include <map>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    std::map<int, Debug::Sink> sinks;
    int next_id = 1;
    bool stderr_enabled = true;
};

LogState& State() {
    static LogState state;
    return state;
}

}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

void Debug::Write(LogLevel level, std::string_view text) {
    LogEntry entry{level, std::string(text)};
    std::vector<Sink> sinks;
    bool to_stderr;
    {
        // The sinks are copied so they can be called after the lock ends; a sink that itself logs
        // or removes a sink would otherwise lock this non-recursive mutex again and could hang.
        std::lock_guard lock(State().mutex);
        for (auto& [id, sink] : State().sinks) sinks.push_back(sink);
        to_stderr = State().stderr_enabled;
    }
    if (to_stderr) {
        std::fprintf(stderr, "[%s] %s\n", LogLevelName(level), entry.text.c_str());
    }
    for (auto& sink : sinks) sink(entry);
}

int Debug::AddSink(Sink sink) {
    std::lock_guard lock(State().mutex);
    int id = State().next_id++;
    State().sinks.emplace(id, std::move(sink));
    return id;
}

void Debug::RemoveSink(int id) {
    std::lock_guard lock(State().mutex);
    State().sinks.erase(id);
}

void Debug::SetStderrEnabled(bool on) {
    std::lock_guard lock(State().mutex);
    State().stderr_enabled = on;
}

LogCapture::LogCapture() {
    // The sink holds a pointer to this object, which is why the destructor has to unregister it.
    sink_id_ = Debug::AddSink([this](const LogEntry& e) {
        std::lock_guard lock(mutex_);
        entries_.push_back(e);
    });
}

LogCapture::~LogCapture() {
    Debug::RemoveSink(sink_id_);
}

std::vector<LogEntry> LogCapture::Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<std::string> LogCapture::Lines() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (auto& e : entries_) out.push_back(e.text);
    return out;
}

std::vector<std::string> LogCapture::Lines(LogLevel level) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (auto& e : entries_)
        if (e.level == level) out.push_back(e.text);
    return out;
}

bool LogCapture::Contains(std::string_view fragment) const {
    // No lock is taken here because Count locks the same non-recursive mutex.
    return Count(fragment) > 0;
}

bool LogCapture::Contains(LogLevel level, std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    for (auto& e : entries_)
        if (e.level == level && e.text.find(fragment) != std::string::npos) return true;
    return false;
}

// Counts entries, not occurrences: an entry "a a" adds one for the fragment "a". An empty fragment
// matches every entry.
size_t LogCapture::Count(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (auto& e : entries_)
        if (e.text.find(fragment) != std::string::npos) ++n;
    return n;
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

}  // namespace engine
