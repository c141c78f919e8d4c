#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "linkwork/io_layer.hpp"

namespace linkwork {

// TLS client transport. Connect, handshake, reads and writes are each bounded by the transport
// timeout, so a server that accepts and then stays silent cannot hold the caller. The server
// certificate is checked against the CA file and the expected name unless `verify` is off.
class SslSocketIO : public IoLayer {
  public:
    // `cnHost` is the name the certificate must carry; empty means `host`.
    SslSocketIO(std::string host, std::uint16_t port, std::string caPath, bool verify,
                std::string cnHost);
    ~SslSocketIO() override;

    bool supportsPlainTransfer() const override;

  protected:
    bool doOpen() override;
    void doClose() override;
    std::int64_t writeSome(const std::uint8_t* data, std::size_t length) override;
    std::int64_t readSome(std::uint8_t* data, std::size_t length) override;

  private:
    struct TlsState;

    bool openWithin(TlsState& tls);

    bool connected = false;
    std::string host;
    std::uint16_t port;
    std::string caPath;
    bool verify;
    std::string cnHost;
    std::unique_ptr<TlsState> tlsState;
};

}  // namespace linkwork
