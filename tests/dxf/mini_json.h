// A small JSON reader for the corpus readings beside each drawing: objects, arrays, strings,
// numbers, true, false, null. Enough for the test, not a general parser.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelk::test {

// Reads JSON text into a tree of nodes by recursive descent. The parser keeps one cursor into the
// text, and each helper moves it past what it accepted; value() picks a branch from the next
// character and calls itself for members and elements. The type tag tells which field of a node
// holds its value, the others keeping their defaults.
struct Json {
    enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<Json> array;
    std::map<std::string, Json> object;

    // A missing key, or a node that is no object, gives one shared null node, so a chained lookup
    // such as j["a"]["b"] needs no check at each step.
    const Json& operator[](const std::string& key) const {
        static const Json null;
        const auto it = object.find(key);
        return it == object.end() ? null : it->second;
    }
    // Tells a key whose value is null from one that is absent, which operator[] alone can't.
    bool has(const std::string& key) const { return object.count(key) != 0; }
    // Drops the fraction, so 2.9 gives 2; a node that isn't a number gives 0.
    int as_int() const { return static_cast<int>(number); }
};

class JsonParser {
public:
    // Holds only a view: the text must outlive the parser.
    explicit JsonParser(std::string_view text) : s_(text) {}
    // Pass a fresh node, since null and false rely on its defaults and arrays are appended to. On
    // failure it may be left partly filled. The cursor isn't rewound, so use one parser per text.
    bool parse(Json& out) {
        const bool ok = value(out);
        space();
        // Anything but blanks after the value fails: "1 2" stops at the 2.
        return ok && i_ == s_.size();
    }

private:
    void space() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
    }
    // Leaves the cursor alone on a mismatch, so value() can try one word after another.
    bool literal(std::string_view word) {
        if (s_.substr(i_, word.size()) != word) return false;
        i_ += word.size();
        return true;
    }
    bool str(std::string& out) {
        if (i_ >= s_.size() || s_[i_] != '"') return false;
        ++i_;
        while (i_ < s_.size() && s_[i_] != '"') {
            char c = s_[i_++];
            if (c == '\\' && i_ < s_.size()) {
                // Taking the escaped character here keeps an escaped quote from ending the loop.
                const char e = s_[i_++];
                switch (e) {
                    case 'n': c = '\n'; break;
                    case 't': c = '\t'; break;
                    case 'u':
                        // Non-ASCII escapes do not matter for the counts: keep a placeholder.
                        i_ += 4;
                        c = '?';
                        break;
                    default: c = e;
                }
            }
            out.push_back(c);
        }
        // The text ended before the closing quote.
        if (i_ >= s_.size()) return false;
        ++i_;
        return true;
    }
    bool value(Json& v) {
        space();
        if (i_ >= s_.size()) return false;
        const char c = s_[i_];
        if (c == '{') {
            v.type = Json::Type::Object;
            ++i_;
            space();
            if (i_ < s_.size() && s_[i_] == '}') return ++i_, true;
            for (;;) {
                space();
                std::string key;
                if (!str(key)) return false;
                space();
                if (i_ >= s_.size() || s_[i_++] != ':') return false;
                if (!value(v.object[key])) return false;
                space();
                if (i_ < s_.size() && s_[i_] == ',') { ++i_; continue; }
                if (i_ < s_.size() && s_[i_] == '}') return ++i_, true;
                return false;
            }
        }
        if (c == '[') {
            v.type = Json::Type::Array;
            ++i_;
            space();
            if (i_ < s_.size() && s_[i_] == ']') return ++i_, true;
            for (;;) {
                // The element is parsed in place; nested arrays grow their own vectors, so the
                // reference to it stays valid.
                v.array.emplace_back();
                if (!value(v.array.back())) return false;
                space();
                if (i_ < s_.size() && s_[i_] == ',') { ++i_; continue; }
                if (i_ < s_.size() && s_[i_] == ']') return ++i_, true;
                return false;
            }
        }
        if (c == '"') {
            v.type = Json::Type::String;
            return str(v.string);
        }
        if (literal("true")) return v.type = Json::Type::Bool, v.boolean = true, true;
        if (literal("false")) return v.type = Json::Type::Bool, true;
        if (literal("null")) return true;
        const std::size_t start = i_;
        while (i_ < s_.size() && (std::string_view("+-.eE0123456789").find(s_[i_]) != std::string_view::npos)) ++i_;
        // No value starts here, as at the ] of "[1,]", so a trailing comma is refused.
        if (i_ == start) return false;
        v.type = Json::Type::Number;
        v.number = std::stod(std::string(s_.substr(start, i_ - start)));
        return true;
    }
    std::string_view s_;
    std::size_t i_ = 0;
};

}  // namespace zelk::test
