#pragma once
// Replicated variables. A networked component declares them as members, each constructed with
// the component and a name:
//
//   class Lamp : public net::NetworkBehaviour {
//   public:
//       net::NetworkVariable<bool> on{this, "on", false};
//       net::NetworkVariable<engine::Color> colour{this, "colour", engine::Color::white()};
//   };
//
// They register in declaration order; that order and their types are the component's wire
// layout. Every peer reads them; only the owner of the object writes them (before the object is
// spawned, anyone may, to set it up). A change raises OnValueChanged(previous, current) at once
// on the writer and, when the change arrives, on every other peer; writing the value already
// held raises nothing. Changes go out on the next network tick, the latest value only.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Event.h"
#include "net/wire/ValueCodec.h"

namespace net {

class NetworkBehaviour;

class NetworkVariableBase {
public:
    NetworkVariableBase(NetworkBehaviour* owner, std::string name);
    virtual ~NetworkVariableBase() = default;
    NetworkVariableBase(const NetworkVariableBase&) = delete;
    NetworkVariableBase& operator=(const NetworkVariableBase&) = delete;

    const std::string& name() const { return name_; }
    NetworkBehaviour* behaviour() const { return owner_; }
    virtual const char* typeName() const = 0;

    // Session plumbing. Deltas are written against what this peer sent before (its last two
    // sent values) and read against what it received before; the channel is reliable and
    // ordered, so both ends hold the same history.
    virtual bool changedSinceSent() const = 0;
    // The current value is now sent.
    virtual void MarkSent() = 0;
    // Forgets the history: the current value is all there is (when the object is spawned).
    virtual void ResetHistory() = 0;
    virtual void WriteFull(ByteWriter& w) const = 0;
    virtual void WriteDelta(ByteWriter& w) const = 0;
    // Spawn form: the value and the sent history a late joiner needs to read later deltas.
    virtual void WriteSpawn(ByteWriter& w) const = 0;
    // Parse without applying (to check a whole message before any of it takes effect).
    virtual bool CheckSpawn(ByteReader& r) const = 0;
    virtual bool CheckDelta(ByteReader& r) const = 0;
    // Steps over a delta of this variable's type (for a component that no longer exists here).
    using Skipper = bool (*)(ByteReader&);
    virtual Skipper deltaSkipper() const = 0;
    // Spawn state: sets value and history, raises nothing.
    virtual bool ReadSpawn(ByteReader& r) = 0;
    // A change from the network: sets the value and raises OnValueChanged when it differs.
    virtual bool ApplyDelta(ByteReader& r) = 0;

protected:
    // True when this peer may write; otherwise logs the refusal.
    bool CanWrite() const;

private:
    NetworkBehaviour* owner_;
    std::string name_;
};

template <class T>
class NetworkVariable final : public NetworkVariableBase {
    static_assert(IsReplicable<T>::value, "this type cannot be replicated");
    using Codec = ValueCodec<T>;

public:
    NetworkVariable(NetworkBehaviour* owner, std::string name, T initial = T{})
        : NetworkVariableBase(owner, std::move(name)),
          value_(initial),
          sent_(initial),
          sentPrev_(initial),
          receivedPrev_(initial) {}

    const T& value() const { return value_; }
    operator const T&() const { return value_; }

    // Returns false when the write was refused (this peer does not own the object).
    bool setValue(const T& v) {
        if (!CanWrite()) return false;
        if (Codec::Equal(v, value_)) return true;
        T previous = value_;
        value_ = v;
        OnValueChanged.Invoke(previous, value_);
        return true;
    }
    NetworkVariable& operator=(const T& v) {
        setValue(v);
        return *this;
    }

    // (previous, current)
    engine::Event<T, T> OnValueChanged;

    const char* typeName() const override { return Codec::kName; }
    bool changedSinceSent() const override { return !Codec::Equal(value_, sent_); }
    void MarkSent() override {
        sentPrev_ = sent_;
        sent_ = value_;
    }
    void ResetHistory() override { sent_ = sentPrev_ = receivedPrev_ = value_; }
    void WriteFull(ByteWriter& w) const override { Codec::Write(w, value_); }
    void WriteDelta(ByteWriter& w) const override { Codec::WriteDelta(w, sentPrev_, sent_, value_); }
    void WriteSpawn(ByteWriter& w) const override {
        Codec::Write(w, value_);
        if constexpr (Codec::kPredicted) Codec::Write(w, sentPrev_);
    }
    bool CheckSpawn(ByteReader& r) const override {
        T tmp{};
        if (!Codec::Read(r, tmp)) return false;
        if constexpr (Codec::kPredicted) return Codec::Read(r, tmp);
        return true;
    }
    bool CheckDelta(ByteReader& r) const override {
        T tmp{};
        return Codec::ReadDelta(r, receivedPrev_, value_, tmp);
    }
    Skipper deltaSkipper() const override { return &Codec::SkipDelta; }
    bool ReadSpawn(ByteReader& r) override {
        T v{}, prev{};
        if (!Codec::Read(r, v)) return false;
        if constexpr (Codec::kPredicted) {
            if (!Codec::Read(r, prev)) return false;
        } else {
            prev = v;
        }
        value_ = sent_ = v;
        sentPrev_ = receivedPrev_ = prev;
        return true;
    }
    bool ApplyDelta(ByteReader& r) override {
        T v{};
        if (!Codec::ReadDelta(r, receivedPrev_, value_, v)) return false;
        receivedPrev_ = value_;
        if (Codec::Equal(v, value_)) return true;
        T previous = value_;
        value_ = v;
        OnValueChanged.Invoke(previous, value_);
        return true;
    }

private:
    T value_;
    T sent_;          // last value sent
    T sentPrev_;      // the one sent before it
    T receivedPrev_;  // the value held before the last received change
};

}  // namespace net
