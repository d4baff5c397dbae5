#include "platform/core/log_file.h"

#include <optional>

#include "platform/core/system_path.h"
#include "platform/core/text_encoding.h"
#include "platform/native/append_file.h"

namespace win {
namespace {

std::string Shown(const native::PathString& path) {
    return ToUtf8(FromSystemPath(path));
}

}  // namespace

std::string LogFile::Append(const native::PathString& path, std::string_view line,
                            std::string_view ownStart) {
    if (path.empty() || path == refused_) return {};
    std::string why;
    std::optional<native::AppendFile> file = native::AppendFile::Open(path, why);
    if (file && file->Size() > 0 && file->Size() + line.size() > limit_) {
        file.reset();  // the next line goes to the new file of that name
        why = MakeRoom(path, ownStart);
        if (why.empty()) file = native::AppendFile::Open(path, why);
    }
    if (file && !file->Append(line)) why = "cannot be written";
    if (why.empty()) return {};
    refused_ = path;
    return "the log file " + Shown(path) + " " + why + "; its lines go only to the usual places";
}

std::string LogFile::MakeRoom(const native::PathString& path, std::string_view ownStart) {
    native::PathString older = path;
    older.push_back('.');
    older.push_back('1');
    if (!native::NothingNamed(older)) {
        const std::optional<std::string> start = native::ReadFileStart(older, ownStart.size());
        if (ownStart.empty() || start != ownStart)
            return "is full, and " + Shown(older) +
                   " is not an earlier log of the client's to replace";
    }
    if (!native::RenameReplacing(path, older))
        return "is full and cannot be renamed to " + Shown(older);
    return {};
}

}  // namespace win
