#include "game/shell/Internet.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <fstream>
#include <sstream>
#include <string>

using namespace engine;

namespace game {
namespace {

std::string ReadAll(const char* path) {
    std::ifstream in(path);
    std::stringstream s;
    if (in) s << in.rdbuf();
    return s.str();
}

constexpr unsigned kRouteUp = 0x1;  // RTF_UP

}  // namespace

bool Internet::HasDefaultRoute(std::string_view ipv4Routes, std::string_view ipv6Routes) {
    // IPv4: "Iface Destination Gateway Flags ..." with hexadecimal fields, one header line.
    std::istringstream v4{std::string(ipv4Routes)};
    std::string line;
    std::getline(v4, line);
    while (std::getline(v4, line)) {
        std::istringstream f(line);
        std::string iface, dest, gateway, flags;
        if (!(f >> iface >> dest >> gateway >> flags)) continue;
        if (iface == "lo") continue;
        unsigned long fl = std::strtoul(flags.c_str(), nullptr, 16);
        if (dest == "00000000" && (fl & kRouteUp)) return true;
    }
    // IPv6: "dest prefixlen src srclen nexthop metric refcnt use flags iface", no header.
    std::istringstream v6{std::string(ipv6Routes)};
    while (std::getline(v6, line)) {
        std::istringstream f(line);
        std::string dest, plen, src, slen, hop, metric, ref, use, flags, iface;
        if (!(f >> dest >> plen >> src >> slen >> hop >> metric >> ref >> use >> flags >> iface)) continue;
        if (iface == "lo" || plen != "00" || dest != std::string(32, '0')) continue;
        unsigned long fl = std::strtoul(flags.c_str(), nullptr, 16);
        // The kernel keeps an unreachable default entry on "lo"; a real one is up and not a reject.
        constexpr unsigned long kReject = 0x0200;
        if ((fl & kRouteUp) && !(fl & kReject)) return true;
    }
    return false;
}

bool Internet::NetworkReachable() {
#ifdef __EMSCRIPTEN__
    // A page has no routing table to read; the browser knows whether it is online.
    return EM_ASM_INT({ return navigator.onLine ? 1 : 0; }) != 0;
#endif
    return HasDefaultRoute(ReadAll("/proc/net/route"), ReadAll("/proc/net/ipv6_route"));
}

void Internet::FixedUpdate() {
    if (Continuar) Continuar->SetActive(!NetworkReachable());
}

void Internet::MudaCena() {
    SceneManager::LoadScene(kLaunchScene);
}

}  // namespace game
