/*
 * Chooses the framing session for a connection; a protocol value other than V2 gets the V1
 * session.
 */
#include "tests/sim/link_session.hpp"

namespace sim {

std::unique_ptr<LinkSession> makeV1Session(DeviceSimulator& sim);
std::unique_ptr<LinkSession> makeV2Session(DeviceSimulator& sim);

std::unique_ptr<LinkSession> makeSession(DeviceSimulator& sim, Protocol protocol) {
    return protocol == Protocol::V2 ? makeV2Session(sim) : makeV1Session(sim);
}

}  // namespace sim
