#include "platform/core/json.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

#include "platform/core/text_encoding.h"

namespace win {
namespace {

class JsonReader {
  public:
    explicit JsonReader(std::string_view text) : text_(text) {}

    std::optional<Json> ReadDocument() {
        std::optional<Json> value = ReadValue(0);
        SkipBlanks();
        if (pos_ != text_.size()) return std::nullopt;
        return value;
    }

  private:
    static constexpr int kMaxDepth = 8;

    void SkipBlanks() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                       text_[pos_] == '\n' || text_[pos_] == '\r'))
            ++pos_;
    }
    bool Take(char c) {
        SkipBlanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool TakeWord(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    std::optional<Json> ReadValue(int depth) {
        if (depth > kMaxDepth) return std::nullopt;
        SkipBlanks();
        if (pos_ >= text_.size()) return std::nullopt;
        Json value;
        const char c = text_[pos_];
        if (c == '{') {
            ++pos_;
            value.type = Json::Type::Object;
            if (Take('}')) return value;
            do {
                SkipBlanks();
                std::optional<std::wstring> key = ReadString();
                if (!key || !Take(':')) return std::nullopt;
                std::optional<Json> member = ReadValue(depth + 1);
                if (!member) return std::nullopt;
                value.names.push_back(std::move(*key));
                value.values.push_back(std::move(*member));
            } while (Take(','));
            if (!Take('}')) return std::nullopt;
        } else if (c == '[') {
            ++pos_;
            value.type = Json::Type::Array;
            if (Take(']')) return value;
            do {
                std::optional<Json> item = ReadValue(depth + 1);
                if (!item) return std::nullopt;
                value.items.push_back(std::move(*item));
            } while (Take(','));
            if (!Take(']')) return std::nullopt;
        } else if (c == '"') {
            std::optional<std::wstring> text = ReadString();
            if (!text) return std::nullopt;
            value.type = Json::Type::String;
            value.string = std::move(*text);
        } else if (TakeWord("true")) {
            value.type = Json::Type::Boolean;
            value.boolean = true;
        } else if (TakeWord("false")) {
            value.type = Json::Type::Boolean;
        } else if (TakeWord("null")) {
            value.type = Json::Type::Null;
        } else {
            const char* first = text_.data() + pos_;
            const char* last = text_.data() + text_.size();
            const auto [end, error] = std::from_chars(first, last, value.number);
            if (error != std::errc() || end == first) return std::nullopt;
            pos_ += static_cast<std::size_t>(end - first);
            value.type = Json::Type::Number;
        }
        return value;
    }

    std::optional<unsigned> ReadHex4() {
        if (pos_ + 4 > text_.size()) return std::nullopt;
        unsigned u = 0;
        const auto [end, error] =
            std::from_chars(text_.data() + pos_, text_.data() + pos_ + 4, u, 16);
        if (error != std::errc() || end != text_.data() + pos_ + 4) return std::nullopt;
        pos_ += 4;
        return u;
    }

    std::optional<std::wstring> ReadString() {
        if (pos_ >= text_.size() || text_[pos_] != '"') return std::nullopt;
        ++pos_;
        std::wstring out;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '"') {
                ++pos_;
                return out;
            }
            if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
            if (c != '\\') {
                AppendWide(out, DecodeUtf8At(text_, pos_));
                continue;
            }
            if (++pos_ >= text_.size()) return std::nullopt;
            const char e = text_[pos_++];
            switch (e) {
                case '"':
                    out += L'"';
                    break;
                case '\\':
                    out += L'\\';
                    break;
                case '/':
                    out += L'/';
                    break;
                case 'b':
                    out += L'\b';
                    break;
                case 'f':
                    out += L'\f';
                    break;
                case 'n':
                    out += L'\n';
                    break;
                case 'r':
                    out += L'\r';
                    break;
                case 't':
                    out += L'\t';
                    break;
                case 'u': {
                    std::optional<unsigned> u = ReadHex4();
                    if (!u) return std::nullopt;
                    char32_t cp = *u;
                    // A surrogate pair is one character; a lone half becomes U+FFFD.
                    if (cp >= 0xD800 && cp < 0xDC00 && text_.substr(pos_, 2) == "\\u") {
                        const std::size_t back = pos_;
                        pos_ += 2;
                        std::optional<unsigned> low = ReadHex4();
                        if (low && *low >= 0xDC00 && *low < 0xE000)
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
                        else
                            pos_ = back;
                    }
                    AppendWide(out, cp);
                    break;
                }
                default:
                    return std::nullopt;
            }
        }
        return std::nullopt;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

std::string JsonString(std::wstring_view text) {
    std::string out = "\"";
    auto unit = [&out](unsigned u) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", u & 0xFFFF);
        out += buf;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto cp = static_cast<uint32_t>(text[i]);
        if (cp >= 0x20 && cp < 0x7F && cp != '"' && cp != '\\' && cp != '<' && cp != '>' &&
            cp != '@') {
            out += static_cast<char>(cp);
        } else if (cp > 0xFFFF && cp <= 0x10FFFF) {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unit(cp > 0x10FFFF ? 0xFFFD : cp);
        }
    }
    return out + "\"";
}

std::string JsonString(std::string_view utf8) {
    return JsonString(FromUtf8(utf8));
}

const Json* Json::Member(std::wstring_view name) const {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return &values[i];
    return nullptr;
}

std::optional<Json> ParseJson(std::string_view text) {
    return JsonReader(text).ReadDocument();
}

}  // namespace win
