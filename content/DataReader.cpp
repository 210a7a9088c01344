/*
 * Turns JSON text into a tree that callers walk through nodes, collecting faults in a list instead
 * of throwing or stopping at the first. A successful parse stores the document in the reader;
 * nodes then hold pointers to the reader and into that document, plus the path that led to them.
 * Faults found by nodes go through the reader's single list, so sibling reads can carry on after a
 * failure. Nodes depend on the reader staying in place and on its document not being replaced by
 * another parse.
 */
#include "content/DataReader.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"

using engine::Str;
using nlohmann::json;

namespace content {
namespace {

const json& EmptyObject() {
    static const json empty = json::object();
    return empty;
}

// The type test comes first because get<double>() throws on a value such as text or a list.
bool Finite(const json& v) {
    return v.is_number() && std::isfinite(v.get<double>());
}

}  // namespace

std::string DataError::Text() const {
    return path.empty() ? Str(file, ": ", rule) : Str(file, ": ", path, ": ", rule);
}

bool DataReader::Parse(std::string_view text) {
    // The last two arguments mean no callback and no exceptions: bad syntax comes back as a
    // discarded value, tested next.
    json doc = json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) return Fail("", "not valid JSON");
    if (!doc.is_object()) return Fail("", "the top level must be an object");
    // Stored only after both checks, so a failed parse leaves the previous document, at first an
    // empty object, for Root().
    doc_ = std::move(doc);
    return true;
}

// Faults carry the file name given to the constructor, not the path opened here.
bool DataReader::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail("", "could not be opened");
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str());
}

DataNode DataReader::Root() {
    return DataNode(*this, doc_, "");
}

bool DataReader::Fail(std::string path, std::string rule) {
    errors_.push_back({file_, std::move(path), std::move(rule)});
    return false;
}

// With path "ramps[2]", key "length" gives "ramps[2].length"; an empty key means the object
// itself. A key starting with "[" is joined without a dot.
std::string DataNode::PathOf(std::string_view key) const {
    if (key.empty()) return path_;
    if (path_.empty() || key.front() == '[') return path_ + std::string(key);
    return path_ + "." + std::string(key);
}

bool DataNode::Fail(std::string_view key, const std::string& rule) {
    return reader_->Fail(PathOf(key), rule);
}

DataNode DataNode::Object(const char* key) {
    // Absence is no fault here, but the empty node keeps its full path, so a Required() inside it
    // still names the right field.
    if (!Has(key)) return DataNode(*reader_, EmptyObject(), PathOf(key));
    const json& v = (*j_)[key];
    if (!v.is_object()) {
        Fail(key, "must be an object");
        return DataNode(*reader_, EmptyObject(), PathOf(key));
    }
    return DataNode(*reader_, v, PathOf(key));
}

bool DataNode::Number(const char* key, float& out) {
    // The presence test must come before the lookup: operator[] on a const json object requires
    // the key to exist.
    if (!Has(key)) return true;
    const json& v = (*j_)[key];
    if (!v.is_number()) return Fail(key, "must be a number");
    if (!Finite(v)) return Fail(key, "must be finite");
    out = static_cast<float>(v.get<double>());
    return true;
}

bool DataNode::Integer(const char* key, int& out) {
    if (!Has(key)) return true;
    const json& v = (*j_)[key];
    // Judged by how the number is written: 3 passes, while 3.0 is parsed as floating point and
    // refused.
    if (!v.is_number_integer()) return Fail(key, "must be a whole number");
    out = v.get<int>();
    return true;
}

bool DataNode::Bool(const char* key, bool& out) {
    if (!Has(key)) return true;
    const json& v = (*j_)[key];
    if (!v.is_boolean()) return Fail(key, "must be true or false");
    out = v.get<bool>();
    return true;
}

bool DataNode::Text(const char* key, std::string& out) {
    if (!Has(key)) return true;
    const json& v = (*j_)[key];
    if (!v.is_string()) return Fail(key, "must be text");
    out = v.get<std::string>();
    return true;
}

// Needs the key to be present, which the callers check first. All items are tested before any is
// written, so `out` is never half filled.
bool DataNode::Numbers(const char* key, float* out, size_t n, const char* shape) {
    const json& a = (*j_)[key];
    bool ok = a.is_array() && a.size() == n;
    for (size_t i = 0; ok && i < n; ++i) ok = Finite(a[i]);
    if (!ok) return Fail(key, Str("must be ", shape, ": a list of ", n, " finite numbers"));
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<float>(a[i].get<double>());
    return true;
}

bool DataNode::Vec2(const char* key, engine::Vector2& out) {
    float f[2];
    if (!Has(key)) return true;
    if (!Numbers(key, f, 2, "[x, y]")) return false;
    out = {f[0], f[1]};
    return true;
}

bool DataNode::Vec3(const char* key, engine::Vector3& out) {
    float f[3];
    if (!Has(key)) return true;
    if (!Numbers(key, f, 3, "[x, y, z]")) return false;
    out = {f[0], f[1], f[2]};
    return true;
}

bool DataNode::Rgb(const char* key, engine::Color& out) {
    float f[3];
    if (!Has(key)) return true;
    if (!Numbers(key, f, 3, "[r, g, b]")) return false;
    out = {f[0], f[1], f[2], 1};
    return true;
}

bool DataNode::Cell(const char* key, int (&out)[2]) {
    if (!Has(key)) return true;
    const json& a = (*j_)[key];
    // The size test guards the two item lookups after it, and both items are checked before `out`
    // changes.
    if (!a.is_array() || a.size() != 2 || !a[0].is_number_integer() || !a[1].is_number_integer())
        return Fail(key, "must be [column, row]: a list of 2 whole numbers");
    out[0] = a[0].get<int>();
    out[1] = a[1].get<int>();
    return true;
}

// Works in two passes: the first checks and gathers the keys, the second fills in tangents, since
// an outgoing slope needs the key that follows. `out` is assigned only at the end, so a bad key
// leaves the old curve whole.
bool DataNode::Curve(const char* key, engine::AnimationCurve& out) {
    if (!Has(key)) return true;
    const json& a = (*j_)[key];
    if (!a.is_array() || a.empty()) return Fail(key, "must be a list of [time, value] keys");
    std::vector<engine::Keyframe> keys;
    std::vector<bool> explicitTangents;
    for (size_t i = 0; i < a.size(); ++i) {
        const json& k = a[i];
        bool ok = k.is_array() && (k.size() == 2 || k.size() == 4);
        for (size_t e = 0; ok && e < k.size(); ++e) ok = Finite(k[e]);
        if (!ok) return Fail(Str(key, "[", i, "]"), "must be [time, value] or [time, value, in, out]");
        engine::Keyframe kf(k[0].get<float>(), k[1].get<float>());
        if (k.size() == 4) {
            kf.inTangent = k[2].get<float>();
            kf.outTangent = k[3].get<float>();
        }
        // Strictly increasing times also keep the divisor in `slope` from being zero; two keys at
        // the same time are refused.
        if (!keys.empty() && kf.time <= keys.back().time)
            return Fail(Str(key, "[", i, "]"), "key times must increase");
        keys.push_back(kf);
        explicitTangents.push_back(k.size() == 4);
    }
    // Keys without tangents join their neighbours with straight segments.
    auto slope = [&](size_t p, size_t q) {
        return (keys[q].value - keys[p].value) / (keys[q].time - keys[p].time);
    };
    // For [0,0], [2,4], [3,10] the middle key gets an in tangent of 4/2 = 2 and an out tangent of
    // 6/1 = 6. The first key's in tangent and the last key's out tangent have no neighbour and
    // become 0. A key with its own tangents keeps them, though its neighbours still slope towards
    // its value.
    for (size_t i = 0; i < keys.size(); ++i) {
        if (explicitTangents[i]) continue;
        keys[i].inTangent = i > 0 ? slope(i - 1, i) : 0;
        keys[i].outTangent = i + 1 < keys.size() ? slope(i, i + 1) : 0;
    }
    out = engine::AnimationCurve(keys);
    return true;
}

// A key holding null counts as present, so it passes here and is refused by the typed read.
bool DataNode::Required(const char* key) {
    return Has(key) || Fail(key, "is missing");
}

bool DataNode::Check(bool holds, const char* key, const std::string& rule) {
    return holds || Fail(key, rule);
}

bool DataNode::InRange(const char* key, float value, float lo, float hi, const char* unit) {
    // Both bounds are allowed. Written as a positive test so that NaN, which fails every
    // comparison, is reported as a fault.
    if (value >= lo && value <= hi) return true;
    return Fail(key, Str("is ", value, unit, "; it must be between ", lo, " and ", hi, unit));
}

size_t DataNode::ListSize(const char* key) {
    if (!Has(key)) return 0;
    const json& a = (*j_)[key];
    if (!a.is_array()) {
        Fail(key, "must be a list");
        // Zero makes a caller's loop over the items simply not run.
        return 0;
    }
    return a.size();
}

DataNode DataNode::Item(const char* key, size_t i) {
    const std::string at = Str(key, "[", i, "]");
    auto a = j_->find(key);
    // The order matters: each test makes the next one valid, ending with the item lookup. A bad
    // index or item yields an empty node with a path like "ramps[2]", so the caller can go on
    // reading defaults.
    if (a == j_->end() || !a->is_array() || i >= a->size() || !(*a)[i].is_object()) {
        Fail(at, "must be an object");
        return DataNode(*reader_, EmptyObject(), PathOf(at));
    }
    return DataNode(*reader_, (*a)[i], PathOf(at));
}

std::vector<std::pair<std::string, DataNode>> DataNode::Members() {
    std::vector<std::pair<std::string, DataNode>> members;
    for (auto it = j_->begin(); it != j_->end(); ++it) {
        if (it.value().is_object())
            members.emplace_back(it.key(), DataNode(*reader_, it.value(), PathOf(it.key())));
        else {
            Fail(it.key(), "must be an object");
            // A faulty member still gets an entry, with an empty node, so its name is not lost to
            // the caller.
            members.emplace_back(it.key(), DataNode(*reader_, EmptyObject(), PathOf(it.key())));
        }
    }
    return members;
}

}  // namespace content
