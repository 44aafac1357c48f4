#include "base/jsontext/parse.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <new>

#include "base/text/key_path.h"

namespace tarvix::jsontext {
namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

// A number as a document holds it: an integer that fits 64 bits as one,
// anything else as a double, refused where even a double cannot hold it.
template <class Json>
Result<Json> numberValue(const Place& at, const std::string& text) {
  const bool integral = text.find_first_of(".eE") == std::string::npos;
  if (integral) {
    const char* end = text.data() + text.size();
    if (text.starts_with('-')) {
      int64_t v = 0;
      if (auto [p, ec] = std::from_chars(text.data(), end, v); ec == std::errc() && p == end) return Json(v);
    } else {
      uint64_t v = 0;
      if (auto [p, ec] = std::from_chars(text.data(), end, v); ec == std::errc() && p == end) return Json(v);
    }
  }
  const double v = std::strtod(text.c_str(), nullptr);
  if (!std::isfinite(v)) return FaultAt(at, "a number is out of range");
  return Json(v);
}

// Builds the document as the reader hands it the values.
template <class Json>
class builder : public Handler {
 public:
  explicit builder(Json* root) : root_(root) {}

  Error BeginObject(const Place&) override { return open(Json::object()); }
  Error Key(const Place&, std::string&& key) override {
    if (root_ != nullptr) key_ = std::move(key);
    return nullptr;
  }
  Error EndObject(size_t) override { return close(); }
  Error BeginArray(const Place&) override { return open(Json::array()); }
  Error EndArray(size_t) override { return close(); }
  Error Scalar(const Place& at, size_t, ScalarKind kind, std::string&& text) override {
    switch (kind) {
      case ScalarKind::kString:
        put(Json(std::move(text)));
        return nullptr;
      case ScalarKind::kNumber: {
        auto v = numberValue<Json>(at, text);
        if (!v.ok()) return v.error();
        put(std::move(v).value());
        return nullptr;
      }
      case ScalarKind::kTrue:
        put(Json(true));
        return nullptr;
      case ScalarKind::kFalse:
        put(Json(false));
        return nullptr;
      case ScalarKind::kNull:
        put(Json(nullptr));
        return nullptr;
    }
    return nullptr;
  }

 private:
  // Where the value goes: the top, the end of the open list, or the member
  // of the last key (the last of a key given twice counts).
  Json* put(Json&& v) {
    if (root_ == nullptr) return nullptr;
    if (stack_.empty()) {
      *root_ = std::move(v);
      return root_;
    }
    Json& top = *stack_.back();
    if (top.is_array()) {
      top.push_back(std::move(v));
      return &top.back();
    }
    Json& slot = top[key_];
    slot = std::move(v);
    return &slot;
  }
  Error open(Json&& v) {
    if (root_ != nullptr) stack_.push_back(put(std::move(v)));
    return nullptr;
  }
  Error close() {
    if (root_ != nullptr) stack_.pop_back();
    return nullptr;
  }

  Json* root_;  // null: only check
  std::vector<Json*> stack_;
  std::string key_;
};

template <class Json>
Result<Json> parse(std::string_view text, const ParseOptions& options) {
  try {
    Json doc;
    builder<Json> b(&doc);
    TARVIX_RETURN_IF_ERROR(Read(text, b, options));
    return doc;
  } catch (const std::bad_alloc&) {
    return errors::OutOfMemory("the text");
  }
}

// Follows the path of every value and keeps the text of the members that
// MemberTexts asks for.
class memberTexts : public Handler {
 public:
  memberTexts(std::string_view text, const std::vector<std::string>& listPath, std::string_view key)
      : text_(text), path_(listPath), key_(key) {}

  std::vector<std::optional<std::string>> found;

  Error BeginObject(const Place& at) override {
    before(at.offset);
    frames_.push_back({true, "", 0});
    return nullptr;
  }
  Error Key(const Place&, std::string&& key) override {
    frames_.back().key = std::move(key);
    return nullptr;
  }
  Error EndObject(size_t end) override { return ended(end); }
  Error BeginArray(const Place& at) override {
    const bool target = atPrefix() && frames_.size() == path_.size();
    before(at.offset);
    frames_.push_back({false, "", 0});
    if (target) list_ = frames_.size();
    return nullptr;
  }
  Error EndArray(size_t end) override { return ended(end); }
  Error Scalar(const Place& at, size_t end, ScalarKind, std::string&&) override {
    before(at.offset);
    after(end);
    return nullptr;
  }

 private:
  struct Frame {
    bool object;
    std::string key;  // of an object: the member being read
    size_t index;     // of a list: the item being read
  };

  // Whether a value that starts now stands on the path to the list: a new
  // value there replaces whatever the path held before.
  bool atPrefix() const {
    if (frames_.size() > path_.size()) return false;
    for (size_t i = 0; i < frames_.size(); ++i) {
      if (!frames_[i].object || frames_[i].key != path_[i]) return false;
    }
    return true;
  }

  void before(size_t offset) {
    if (atPrefix()) {
      found.clear();
      list_ = kNone;
    }
    if (list_ == kNone) return;
    if (frames_.size() == list_) found.resize(frames_.back().index + 1);
    if (frames_.size() == list_ + 1 && frames_.back().object && frames_.back().key == key_ && capture_ == kNone) {
      capture_ = offset;
      captureDepth_ = frames_.size();
      item_ = frames_[list_ - 1].index;
    }
  }

  void after(size_t end) {
    if (capture_ != kNone && frames_.size() == captureDepth_) {
      found[item_] = std::string(text_.substr(capture_, end - capture_));
      capture_ = kNone;
    }
    if (!frames_.empty() && !frames_.back().object) ++frames_.back().index;
  }

  Error ended(size_t end) {
    frames_.pop_back();
    if (list_ != kNone && frames_.size() < list_) list_ = kNone;
    after(end);
    return nullptr;
  }

  std::string_view text_;
  const std::vector<std::string>& path_;
  std::string_view key_;
  std::vector<Frame> frames_;
  size_t list_ = kNone;  // frames open inside the list, while it is open
  size_t capture_ = kNone;
  size_t captureDepth_ = 0;
  size_t item_ = 0;
};

// Follows the path of every value and refuses the first key given again in
// one object, keys compared as read (after their escapes).
class uniqueKeys : public Handler {
 public:
  Error BeginObject(const Place&) override {
    enter();
    frames_.push_back({true, path_.size(), {}, 0});
    return nullptr;
  }
  Error Key(const Place& at, std::string&& key) override {
    Frame& f = frames_.back();
    path_.resize(f.pathSize);
    text::AppendKeyStep(path_, key);
    const text::Place here{at.line, at.column};
    if (auto [first, fresh] = f.keys.emplace(std::move(key), here); !fresh) {
      return text::GivenTwice(path_, first->second, here);
    }
    return nullptr;
  }
  Error EndObject(size_t) override { return leave(); }
  Error BeginArray(const Place&) override {
    enter();
    frames_.push_back({false, path_.size(), {}, 0});
    return nullptr;
  }
  Error EndArray(size_t) override { return leave(); }
  Error Scalar(const Place&, size_t, ScalarKind, std::string&&) override {
    enter();
    return nullptr;
  }

 private:
  struct Frame {
    bool object;
    size_t pathSize;  // of the path to the object or list itself
    std::map<std::string, text::Place> keys;
    size_t index;
  };

  // A value starts: an item of a list takes its index as the last step.
  void enter() {
    if (frames_.empty() || frames_.back().object) return;
    Frame& f = frames_.back();
    path_.resize(f.pathSize);
    text::AppendIndexStep(path_, f.index++);
  }
  Error leave() {
    path_.resize(frames_.back().pathSize);
    frames_.pop_back();
    return nullptr;
  }

  std::vector<Frame> frames_;
  std::string path_;
};

}  // namespace

Error CheckSyntax(std::string_view text, const ParseOptions& options) {
  builder<nlohmann::json> b(nullptr);
  return Read(text, b, options);
}

Error CheckUniqueKeys(std::string_view text) {
  uniqueKeys check;
  return Read(text, check);
}

Result<nlohmann::json> Parse(std::string_view text, const ParseOptions& options) {
  return parse<nlohmann::json>(text, options);
}

Result<nlohmann::ordered_json> ParseOrdered(std::string_view text, const ParseOptions& options) {
  return parse<nlohmann::ordered_json>(text, options);
}

Result<std::vector<std::optional<std::string>>> MemberTexts(std::string_view text,
                                                           const std::vector<std::string>& listPath,
                                                           std::string_view key, const ParseOptions& options) {
  memberTexts m(text, listPath, key);
  TARVIX_RETURN_IF_ERROR(Read(text, m, options));
  return std::move(m.found);
}

}  // namespace tarvix::jsontext
