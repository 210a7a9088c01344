#pragma once
// The one reader of the game's JSON data files (bikes, town, rider styles; workshop pieces,
// missions and odds next). Every fault names the file, the field's path in it and the rule the
// value breaks, in one format:
//     <file>: <path>: <rule>      e.g.  bikes/sport600.json: engine.numOfGears: must be at least 1
// Paths join object keys with dots and list items with [i]: ramps[2].length.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/AnimationCurve.h"
#include "engine/core/Color.h"
#include "engine/core/Vector.h"

namespace content {

struct DataError {
    std::string file;
    std::string path;  // empty for the file as a whole
    std::string rule;
    std::string Text() const;
};

class DataNode;

class DataReader {
public:
    explicit DataReader(std::string file) : file_(std::move(file)) {}

    // Parses a file's text: false, with a fault, when it is not JSON or its top is not an object.
    bool Parse(std::string_view text);
    // Reads and parses the file at `path`.
    bool Load(const std::string& path);
    // The top object (empty when parsing failed).
    DataNode Root();

    bool ok() const { return errors_.empty(); }
    const std::vector<DataError>& errors() const { return errors_; }
    // The first fault as text, or "" when there is none.
    std::string FirstError() const { return errors_.empty() ? std::string() : errors_.front().Text(); }
    const std::string& file() const { return file_; }

    // Records a fault at `path`; always false, so a check can `return reader.Fail(...)`.
    bool Fail(std::string path, std::string rule);

private:
    std::string file_;
    nlohmann::json doc_ = nlohmann::json::object();
    std::vector<DataError> errors_;
};

// One object of a data file. Its reads take optional fields: a missing field leaves `out` as it
// is; a field that breaks its rule records a fault and leaves `out` too. Every read and check
// returns false when it recorded a fault.
class DataNode {
public:
    DataNode(DataReader& reader, const nlohmann::json& j, std::string path)
        : reader_(&reader), j_(&j), path_(std::move(path)) {}

    const std::string& path() const { return path_; }
    std::string PathOf(std::string_view key) const;
    bool Has(const char* key) const { return j_->contains(key); }
    const nlohmann::json& raw() const { return *j_; }  // for rules the reads below do not cover

    // A member object; a missing one reads as empty, so every read inside keeps its default.
    DataNode Object(const char* key);
    bool Number(const char* key, float& out);  // any finite number
    bool Integer(const char* key, int& out);   // a whole number
    bool Bool(const char* key, bool& out);
    bool Text(const char* key, std::string& out);
    bool Vec2(const char* key, engine::Vector2& out);  // [x, y]
    bool Vec3(const char* key, engine::Vector3& out);  // [x, y, z]
    bool Rgb(const char* key, engine::Color& out);     // [r, g, b], opaque
    bool Cell(const char* key, int (&out)[2]);         // [column, row], whole numbers
    // A list of keys: [time, value] (straight segments between keys) or [time, value, in, out].
    bool Curve(const char* key, engine::AnimationCurve& out);

    bool Required(const char* key);
    // A rule on a value already read: a fault naming `key` unless it holds.
    bool Check(bool holds, const char* key, const std::string& rule);
    bool InRange(const char* key, float value, float lo, float hi, const char* unit = "");

    // A list of objects: its length (0 when missing, with a fault when it is not a list), and item i.
    size_t ListSize(const char* key);
    DataNode Item(const char* key, size_t i);
    // The members of this object, in file order, each as an object node.
    std::vector<std::pair<std::string, DataNode>> Members();

    bool Fail(std::string_view key, const std::string& rule);

private:
    bool Numbers(const char* key, float* out, size_t n, const char* shape);

    DataReader* reader_;
    const nlohmann::json* j_;
    std::string path_;
};

}  // namespace content
