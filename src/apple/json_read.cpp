#include "apple/json_read.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace vantle::apple {

using nlohmann::json;

namespace {

// Past this depth the rest is left to nlohmann's parser, which keeps its own stack.
constexpr int kDeepest = 512;

// A reader that gives up on anything it does not take on itself: the caller then asks nlohmann.
class Reader {
 public:
  explicit Reader(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

  // The whole text as one value, blanks allowed around it.
  bool document(json& out) {
    blanks();
    if (!value(out, 0)) return false;
    blanks();
    return at_ == end_;
  }

 private:
  const char* at_;
  const char* end_;

  void blanks() {
    while (at_ < end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\n' || *at_ == '\r')) ++at_;
  }

  bool word(const char* literal, std::size_t size) {
    if (static_cast<std::size_t>(end_ - at_) < size || std::memcmp(at_, literal, size) != 0) return false;
    at_ += size;
    return true;
  }

  bool value(json& out, int depth) {
    if (at_ == end_) return false;
    switch (*at_) {
      case '{': return object(out, depth + 1);
      case '[': return array(out, depth + 1);
      case '"': {
        std::string text;
        if (!string(text)) return false;
        out = std::move(text);
        return true;
      }
      case 't': out = true; return word("true", 4);
      case 'f': out = false; return word("false", 5);
      case 'n': out = nullptr; return word("null", 4);
      default: return number(out);
    }
  }

  bool object(json& out, int depth) {
    if (depth > kDeepest) return false;
    ++at_;
    out = json::object();
    auto& members = *out.get_ptr<json::object_t*>();
    blanks();
    if (at_ < end_ && *at_ == '}') {
      ++at_;
      return true;
    }
    for (;;) {
      blanks();
      std::string key;
      if (at_ == end_ || *at_ != '"' || !string(key)) return false;
      blanks();
      if (at_ == end_ || *at_ != ':') return false;
      ++at_;
      blanks();
      json member;
      if (!value(member, depth)) return false;
      // A name given twice keeps its last value, as nlohmann's parser does.
      members.insert_or_assign(std::move(key), std::move(member));
      blanks();
      if (at_ == end_) return false;
      if (*at_ == ',') {
        ++at_;
        continue;
      }
      if (*at_ != '}') return false;
      ++at_;
      return true;
    }
  }

  bool array(json& out, int depth) {
    if (depth > kDeepest) return false;
    ++at_;
    out = json::array();
    auto& items = *out.get_ptr<json::array_t*>();
    blanks();
    if (at_ < end_ && *at_ == ']') {
      ++at_;
      return true;
    }
    for (;;) {
      blanks();
      items.emplace_back();
      if (!value(items.back(), depth)) return false;
      blanks();
      if (at_ == end_) return false;
      if (*at_ == ',') {
        ++at_;
        continue;
      }
      if (*at_ != ']') return false;
      ++at_;
      return true;
    }
  }

  // Whole numbers only, read as nlohmann reads them: unsigned when they have no sign and fit, signed
  // when they have one and fit. A fraction, an exponent or a whole number too large for either is a
  // floating-point number, which is left to nlohmann.
  bool number(json& out) {
    const char* p = at_;
    const bool negative = p < end_ && *p == '-';
    if (negative) ++p;
    if (p == end_ || *p < '0' || *p > '9') return false;
    if (*p == '0' && p + 1 < end_ && p[1] >= '0' && p[1] <= '9') return false;
    std::uint64_t magnitude = 0;
    for (; p < end_ && *p >= '0' && *p <= '9'; ++p) {
      const auto digit = static_cast<std::uint64_t>(*p - '0');
      if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return false;
      magnitude = magnitude * 10 + digit;
    }
    if (p < end_ && (*p == '.' || *p == 'e' || *p == 'E')) return false;
    if (!negative) {
      out = magnitude;
    } else {
      constexpr auto kMostNegative = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
      if (magnitude > kMostNegative) return false;
      out = magnitude == kMostNegative ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
    }
    at_ = p;
    return true;
  }

  static int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Four hex digits after "\u", or -1.
  int unit() {
    if (end_ - at_ < 4) return -1;
    int value = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = hex(at_[i]);
      if (digit < 0) return -1;
      value = value * 16 + digit;
    }
    at_ += 4;
    return value;
  }

  static void append_utf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  // The length of the well-formed UTF-8 sequence at `p` that starts with a byte of 0x80 or more, or 0.
  std::size_t utf8_length(const unsigned char* p) const {
    const auto left = static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(end_) - p);
    const auto follows = [&](std::size_t i, unsigned char low, unsigned char high) { return i < left && p[i] >= low && p[i] <= high; };
    const unsigned char c = p[0];
    if (c >= 0xC2 && c <= 0xDF) return follows(1, 0x80, 0xBF) ? 2 : 0;
    if (c == 0xE0) return follows(1, 0xA0, 0xBF) && follows(2, 0x80, 0xBF) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return follows(1, 0x80, 0xBF) && follows(2, 0x80, 0xBF) ? 3 : 0;
    if (c == 0xED) return follows(1, 0x80, 0x9F) && follows(2, 0x80, 0xBF) ? 3 : 0;
    if (c == 0xF0) return follows(1, 0x90, 0xBF) && follows(2, 0x80, 0xBF) && follows(3, 0x80, 0xBF) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3) return follows(1, 0x80, 0xBF) && follows(2, 0x80, 0xBF) && follows(3, 0x80, 0xBF) ? 4 : 0;
    if (c == 0xF4) return follows(1, 0x80, 0x8F) && follows(2, 0x80, 0xBF) && follows(3, 0x80, 0xBF) ? 4 : 0;
    return 0;
  }

  // A string from its opening quote: runs of plain characters are copied whole, escapes decoded, and
  // anything nlohmann refuses (a control character, bytes that are not UTF-8, a lone surrogate) ends
  // the try.
  bool string(std::string& out) {
    ++at_;
    const auto* p = reinterpret_cast<const unsigned char*>(at_);
    const auto* end = reinterpret_cast<const unsigned char*>(end_);
    const unsigned char* run = p;
    for (;;) {
      while (p < end && *p >= 0x20 && *p < 0x80 && *p != '"' && *p != '\\') ++p;
      if (p == end || *p < 0x20) return false;
      if (*p >= 0x80) {
        const std::size_t length = utf8_length(p);
        if (length == 0) return false;
        p += length;
        continue;
      }
      out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
      if (*p == '"') {
        at_ = reinterpret_cast<const char*>(p + 1);
        return true;
      }
      // A backslash.
      if (p + 1 == end) return false;
      at_ = reinterpret_cast<const char*>(p + 2);
      switch (p[1]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          const int first = unit();
          if (first < 0 || (first >= 0xDC00 && first <= 0xDFFF)) return false;
          std::uint32_t code = static_cast<std::uint32_t>(first);
          if (first >= 0xD800 && first <= 0xDBFF) {
            if (end_ - at_ < 2 || at_[0] != '\\' || at_[1] != 'u') return false;
            at_ += 2;
            const int second = unit();
            if (second < 0xDC00 || second > 0xDFFF) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + static_cast<std::uint32_t>(second - 0xDC00);
          }
          append_utf8(out, code);
          break;
        }
        default: return false;
      }
      p = run = reinterpret_cast<const unsigned char*>(at_);
    }
  }
};

}  // namespace

std::optional<json> read_json(std::string_view text) {
  json value;
  if (Reader(text).document(value)) return value;
  json parsed = json::parse(text, nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

}  // namespace vantle::apple
