#pragma once
// Server-bound calls: a networked component declares them as members with their numeric id,
// a name for the log and the handler the server runs:
//
//   net::ServerCall<engine::Vector3, int32_t> placeFlag{this, 1234567u, "PlaceFlag",
//       [this](const net::ServerCallParams& p, engine::Vector3 at, int32_t colour) { ... }};
//   ...
//   placeFlag(transform()->position(), 2);   // on the owner
//
// Parameters travel in order in their full wire form (vectors and quaternions as raw floats,
// integers as variable-length integers). By default only the owner of the object may call: a
// call from anyone else is refused where it is made and, should one arrive anyway, where it is
// received, with an error in the log. On the host the handler runs at once; from a client it
// runs on the server when the message arrives (calls go out in order, ahead of the variable
// changes of the same tick).
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "net/protocol/Protocol.h"
#include "net/wire/ValueCodec.h"

namespace net {

class NetworkBehaviour;

struct ServerCallParams {
    ClientId senderClientId = kServerClientId;  // who made the call
};

class ServerCallBase {
public:
    ServerCallBase(NetworkBehaviour* owner, uint32_t id, std::string name, bool requireOwnership);
    virtual ~ServerCallBase() = default;
    ServerCallBase(const ServerCallBase&) = delete;
    ServerCallBase& operator=(const ServerCallBase&) = delete;

    uint32_t id() const { return id_; }
    const std::string& name() const { return name_; }
    bool requireOwnership() const { return requireOwnership_; }
    NetworkBehaviour* behaviour() const { return owner_; }

    // Server side: reads the parameters (all of them, exactly) and runs the handler. False when
    // the parameters are malformed; nothing runs then.
    virtual bool Invoke(ByteReader& parameters, const ServerCallParams& params) = 0;

protected:
    enum class Route { Refused, Local, Remote };
    // Checks that this peer may make the call (logging a refusal) and says where it runs.
    Route Prepare() const;
    ClientId localClientId() const;
    void SendToServer(std::span<const uint8_t> parameters) const;

private:
    NetworkBehaviour* owner_;
    uint32_t id_;
    std::string name_;
    bool requireOwnership_;
};

template <class... Args>
class ServerCall final : public ServerCallBase {
    static_assert((IsReplicable<Args>::value && ...), "a parameter type cannot be sent");
    static_assert((std::is_same_v<Args, std::decay_t<Args>> && ...),
                  "declare parameters as plain value types");

public:
    using Handler = std::function<void(const ServerCallParams&, Args...)>;

    ServerCall(NetworkBehaviour* owner, uint32_t id, std::string name, Handler handler,
               bool requireOwnership = true)
        : ServerCallBase(owner, id, std::move(name), requireOwnership), handler_(std::move(handler)) {}

    void operator()(const Args&... args) const {
        switch (Prepare()) {
            case Route::Refused:
                return;
            case Route::Local:
                if (handler_) handler_(ServerCallParams{localClientId()}, args...);
                return;
            case Route::Remote: {
                ByteWriter w;
                (ValueCodec<Args>::Write(w, args), ...);
                SendToServer(w.data());
                return;
            }
        }
    }

    bool Invoke(ByteReader& r, const ServerCallParams& params) override {
        std::tuple<Args...> values{};
        bool ok = std::apply(
            [&](auto&... v) { return (ValueCodec<std::decay_t<decltype(v)>>::Read(r, v) && ...); }, values);
        if (!ok) return false;
        if (!r.atEnd()) return r.Fail("unexpected bytes after the call's parameters");
        if (handler_) std::apply([&](auto&... v) { handler_(params, v...); }, values);
        return true;
    }

private:
    Handler handler_;
};

}  // namespace net
