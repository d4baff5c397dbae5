#pragma once
// The file an operator names for the log lines (log_line.h). The name is never trusted to be a
// file: only a regular file is written, appended to and never shortened; anything else (a link,
// a folder, a FIFO, a pipe, a device) gets no lines. A file about to pass its size limit is
// renamed NAME.1, replacing only a NAME.1 that the client wrote itself (a regular file whose
// first bytes are the start of the client's own lines), and NAME starts afresh.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/native/os_services.h"

namespace win {

class LogFile {
  public:
    explicit LogFile(std::uint64_t limit) : limit_(limit) {}

    // Appends `line` (a whole line) to the file named `path`. `ownStart` begins every line the
    // client writes (its program name and ": "); a file that begins otherwise is someone else's.
    // Returns the text of one line saying why, the first time a name takes no lines; that name
    // is not tried again. Empty otherwise.
    std::string Append(const native::PathString& path, std::string_view line,
                       std::string_view ownStart);

  private:
    // Renames the full file to NAME.1; empty when done, otherwise why not.
    static std::string MakeRoom(const native::PathString& path, std::string_view ownStart);

    std::uint64_t limit_;
    native::PathString refused_;
};

}  // namespace win
