#include "platform/core/page_log.h"

#include <mutex>

#include "platform/core/log_line.h"

namespace win {

std::vector<std::string> PageLineLimiter::Admit(std::string_view kind, std::string_view detail) {
    const auto now = clock_();
    std::vector<std::string> lines;
    for (auto it = windows_.begin(); it != windows_.end();) {
        if (now - it->second.start < kWindow) {
            ++it;
            continue;
        }
        if (it->second.leftOut > 0)
            lines.push_back(std::to_string(it->second.leftOut) + " more lines \"" + it->first +
                            "\" were left out");
        it = windows_.erase(it);
    }
    auto found = windows_.find(kind);
    if (found == windows_.end()) found = windows_.emplace(std::string(kind), Window{now}).first;
    Window& window = found->second;
    if (window.logged < kBudget) {
        ++window.logged;
        lines.push_back(detail.empty() ? std::string(kind)
                                       : std::string(kind) + ": " + std::string(detail));
    } else if (window.leftOut++ == 0) {
        lines.push_back("pages caused too many lines \"" + std::string(kind) +
                        "\"; more of them this minute are counted, not logged");
    }
    return lines;
}

void LogPageLine(std::string_view kind, std::string_view detail) {
    static std::mutex guard;
    static PageLineLimiter limiter([] { return std::chrono::steady_clock::now(); });
    std::vector<std::string> lines;
    {
        const std::lock_guard<std::mutex> lock(guard);
        lines = limiter.Admit(kind, detail);
    }
    for (const std::string& line : lines) LogLine(line);
}

}  // namespace win
