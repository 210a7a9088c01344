#pragma once
// Shows a notice while the device has no network. Reachability is read from the machine's own
// routing table: no traffic is sent anywhere.
#include <string_view>

#include "engine/core/Engine.h"

namespace game {

class Internet : public engine::MonoBehaviour {
public:
    engine::Ref<engine::GameObject> Continuar;  // shown while the network is not reachable

    static constexpr int kLaunchScene = 0;

    void FixedUpdate() override;
    void MudaCena();

    // A route to somewhere beyond this machine exists (an IPv4 or IPv6 default route that is up).
    static bool NetworkReachable();
    // The same test over the text of /proc/net/route and /proc/net/ipv6_route.
    static bool HasDefaultRoute(std::string_view ipv4Routes, std::string_view ipv6Routes);
};

}  // namespace game
