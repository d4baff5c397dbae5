#pragma once
// Lines that pages cause (an address a page may not open, a frame that may not replace the
// page): a page can cause them as fast as its script runs and push everything else out of the
// log file. Each kind of line gets a budget per minute; past it, lines of that kind are only
// counted, one line says so, and once the minute is over one line says how many were left out.
// Every web engine logs such lines through LogPageLine.
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace win {

class PageLineLimiter {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr int kBudget = 20;
    static constexpr std::chrono::seconds kWindow{60};

    explicit PageLineLimiter(Clock clock) : clock_(std::move(clock)) {}

    // The lines to log now for a line "kind: detail": none, that line, or notes on the lines
    // left out (of this kind or of others whose minute is over) before it.
    std::vector<std::string> Admit(std::string_view kind, std::string_view detail);

  private:
    struct Window {
        std::chrono::steady_clock::time_point start;
        int logged = 0;
        unsigned long long leftOut = 0;
    };
    Clock clock_;
    std::map<std::string, Window, std::less<>> windows_;
};

// Logs "kind: detail", or `kind` alone without a detail (log_line.h), within the budget of
// `kind`, a fixed text of the caller's.
void LogPageLine(std::string_view kind, std::string_view detail = {});

}  // namespace win
