#include "launcher/json_first_key.h"

#include <deque>
#include <string>
#include <vector>

namespace launcher {
namespace {

using json = nlohmann::json;

// Builds the document from the parser's events. A repeated key's value is
// built into a throw-away slot, so the first one stays.
class FirstKeyWinsBuilder : public nlohmann::json_sax<json> {
  public:
    json root;

    bool null() override { return Put(nullptr); }
    bool boolean(bool v) override { return Put(v); }
    bool number_integer(number_integer_t v) override { return Put(v); }
    bool number_unsigned(number_unsigned_t v) override { return Put(v); }
    bool number_float(number_float_t v, const string_t&) override { return Put(v); }
    bool string(string_t& v) override { return Put(v); }
    bool binary(binary_t& v) override { return Put(json::binary(v)); }
    bool start_object(std::size_t) override {
        if (stack_.size() >= static_cast<std::size_t>(kMaxJsonDepth)) return false;
        stack_.push_back(Put(json::object()) ? last_ : nullptr);
        return true;
    }
    bool key(string_t& k) override {
        key_ = k;
        return true;
    }
    bool end_object() override {
        stack_.pop_back();
        return true;
    }
    bool start_array(std::size_t) override {
        if (stack_.size() >= static_cast<std::size_t>(kMaxJsonDepth)) return false;
        stack_.push_back(Put(json::array()) ? last_ : nullptr);
        return true;
    }
    bool end_array() override {
        stack_.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    bool Put(json value) {
        if (stack_.empty()) {
            root = std::move(value);
            last_ = &root;
            return true;
        }
        json* parent = stack_.back();
        if (parent->is_array()) {
            parent->push_back(std::move(value));
            last_ = &parent->back();
        } else if (parent->contains(key_)) {
            discarded_.push_back(std::move(value));
            last_ = &discarded_.back();
        } else {
            last_ = &((*parent)[key_] = std::move(value));
        }
        return true;
    }

    std::vector<json*> stack_;
    std::deque<json> discarded_;  // stable addresses
    json* last_ = nullptr;
    std::string key_;
};

}  // namespace

std::optional<nlohmann::json> ParseJsonFirstKeyWins(std::string_view text) {
    FirstKeyWinsBuilder builder;
    bool ok = false;
    try {
        ok = json::sax_parse(text, &builder, json::input_format_t::json, true, false);
    } catch (const json::exception&) {
        ok = false;
    }
    if (!ok) return std::nullopt;
    return std::move(builder.root);
}

}  // namespace launcher
